// A register window as the frame drives it: the debug-bar operations over
// its model and the register transfers, the device tables after Connect,
// typing into the mask in view and the choice of a tab. A front end shows
// the model whenever it changes; a headless window shows nothing.
#pragma once
#include <string>

#include "ide/views/debug_bar.h"
#include "ide/views/mask_model.h"
#include "ide/views/register_access.h"
#include "ide/views/register_windows.h"
#include "ide/views/target_writes.h"
#include "ide/views/window_command_gate.h"

namespace nwb {

class RegisterWindow : public virtual DebugBar {
public:
    RegisterWindow(RegisterWindowKind kind, RegisterAccess& access, int slot = -1)
        : model_(kind, slot), access_(access) {}

    RegisterWindowModel& Model() { return model_; }
    const RegisterWindowModel& Model() const { return model_; }
    RegisterAccess& Access() { return access_; }
    // What says whether the user's own actions may run now (null: they may). Inside another
    // command's wait a tab, a resize or a focus reads nothing, as inside the window's own.
    void SetCommandGate(const WindowCommandGate* gate) { gate_ = gate; }

    // DebugBar
    void ClearValues() override;
    void SetValuesValid(bool valid) override { model_.SetValuesValid(valid); }
    void SetOffline(bool offline) override;
    void Refresh() override;
    void SetShowInDebug(bool show) override { model_.SetShowInDebug(show); }
    bool GetShowInDebug() const override { return model_.GetShowInDebug(); }
    void SetTargetWrites(TargetWrites* writes) override { writes_ = writes; }

    // A transfer of one of the window's masks is under way (its wait for the target lets the
    // user's input in): typing, a tab, a resize or a refresh then reads and writes nothing.
    bool Busy() const;

    void Configure(const RegisterWindowConfig& config);
    void RebuildBankTabs();
    void SaveActiveTab() { model_.SaveActiveTab(); }
    // A digit typed at a position of the mask in view; false when refused. A write the target took
    // is told to the window's TargetWrites, so that the other windows show it.
    bool TypeCharacter(int position, char c);
    // A mask's control after an edit (its model's edited flag set): the cells it shows changed are
    // written, those the mask refuses show their values again; the model is shown anew, and a
    // write the target took is told as a typed digit's is.
    bool WriteShownText(int mask, const std::u32string& text);
    // The user chose a tab: its bank is read at once; inside a wait the tab in view stays.
    void SelectTab(int index);
    // The window was resized to a width in characters (0: unknown, the width stays): every mask
    // it shows read again.
    void Resize(int chars);
    // A mask's control took the focus (the kinds that read on focus read that bank again).
    void FocusMask(int mask);

protected:
    // The model changed: the front end shows it anew.
    virtual void ShowModel() = 0;

private:
    // Whether the user's action may read the target now: neither the window's own transfer nor
    // another command waits for it.
    bool MayRead() const;
    // The other windows read what the target holds after this window's write.
    void Written();

    RegisterWindowModel model_;
    RegisterAccess& access_;
    const WindowCommandGate* gate_ = nullptr;
    TargetWrites* writes_ = nullptr;
};

// A mask control's model shows the mask's picture: the mask definition and its values, the
// selection kept where it was, nothing edited or modified. Styles are the control's.
void LoadMaskModel(MaskModel& model, const RegisterMask& mask);
// Typing in a mask control reaches only the cells the mask accepts (digits of writable registers
// while online): Backspace, Delete and typing over a selection leave the others as they are.
void FilterByMask(MaskModel& model, const RegisterMask& mask);

}  // namespace nwb
