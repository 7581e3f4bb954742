#include "ide/views/register_window.h"

#include <algorithm>

namespace nwb {

void RegisterWindow::ClearValues() {
    model_.ClearValues();
    ShowModel();
}

void RegisterWindow::SetOffline(bool offline) {
    model_.SetOffline(offline);
    ShowModel();
}

bool RegisterWindow::Busy() const {
    for (int m = 0; m < model_.MaskCount(); ++m)
        if (model_.Mask(m).Busy()) return true;
    return false;
}

bool RegisterWindow::MayRead() const { return !Busy() && (!gate_ || gate_->WindowCommandMayRun()); }

void RegisterWindow::Refresh() {
    // Inside the wait of the window's own transfer nothing else is read: it shows what that
    // transfer leaves.
    if (Busy()) return;
    model_.Refresh(access_);
    ShowModel();
}

void RegisterWindow::Configure(const RegisterWindowConfig& config) {
    model_.Configure(config);
    ShowModel();
}

void RegisterWindow::RebuildBankTabs() {
    model_.RebuildBankTabs();
    ShowModel();
}

bool RegisterWindow::TypeCharacter(int position, char c) {
    RegisterMask* mask = model_.CurrentMask();
    const bool typed = mask && mask->TypeCharacter(access_, position, c);
    ShowModel();
    if (typed) Written();
    return typed;
}

bool RegisterWindow::WriteShownText(int mask, const std::u32string& text) {
    std::string shown;
    shown.reserve(text.size());
    // One character per position; anything but ASCII is no digit.
    for (const char32_t c : text) shown.push_back(c < 128 ? static_cast<char>(c) : '?');
    const bool wrote = model_.Mask(mask).WriteShownCells(access_, shown);
    ShowModel();
    if (wrote) Written();
    return wrote;
}

void RegisterWindow::Written() {
    if (writes_) writes_->RefreshAfterTargetWrite(this);
}

void RegisterWindow::SelectTab(int index) {
    if (!model_.IsBanked()) return;
    if (!MayRead()) {
        // Refused until the wait has returned: the tab in view stays, showing what was read.
        ShowModel();
        return;
    }
    model_.Tabs().SetActiveIndex(index);
    // Another bank in view: read it, without marks against the bank shown before.
    if (RegisterMask* mask = model_.CurrentMask()) mask->Refresh(access_, false);
    ShowModel();
}

void RegisterWindow::Resize(int chars) {
    if (!MayRead()) {
        // The new width is taken; the banks are read again at the next refresh.
        if (chars > 0) model_.SetCharsPerRow(chars);
        ShowModel();
        return;
    }
    model_.Resize(access_, chars);
    ShowModel();
}

void RegisterWindow::FocusMask(int mask) {
    if (MayRead() && model_.FocusMask(access_, mask)) ShowModel();
}

void LoadMaskModel(MaskModel& model, const RegisterMask& mask) {
    const GridPicture& picture = mask.Picture();
    const int anchor = model.Anchor(), caret = model.Caret();
    model.SetMask(picture.mask);
    model.PutString(picture.input, 0, false);
    model.ClearEdited();
    model.SetModified(false);
    model.Select(std::min(anchor, model.Size()), std::min(caret, model.Size()));
}

void FilterByMask(MaskModel& model, const RegisterMask& mask) {
    model.SetFilter([&mask](int position) { return !mask.Accepts(position); });
}

}  // namespace nwb
