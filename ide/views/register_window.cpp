#include "ide/views/register_window.h"

namespace nwb {

void RegisterWindow::ClearValues() {
    model_.ClearValues();
    ShowModel();
}

void RegisterWindow::SetOffline(bool offline) {
    model_.SetOffline(offline);
    ShowModel();
}

void RegisterWindow::Refresh() {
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
    return typed;
}

void RegisterWindow::SelectTab(int index) {
    if (!model_.IsBanked()) return;
    model_.Tabs().SetActiveIndex(index);
    // Another bank in view: read it, without marks against the bank shown before.
    if (RegisterMask* mask = model_.CurrentMask()) mask->Refresh(access_, false);
    ShowModel();
}

void RegisterWindow::Resize(int chars) {
    model_.Resize(access_, chars);
    ShowModel();
}

void RegisterWindow::FocusMask(int mask) {
    if (model_.FocusMask(access_, mask)) ShowModel();
}

}  // namespace nwb
