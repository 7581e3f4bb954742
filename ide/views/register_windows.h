// A register window without its widgets: its masks (one, or one per bank
// with the bank tabs), its header text and tab captions, what the frame's
// debug-bar operations do to it, and the device tables the frame hands it
// after Connect. The dock of the front end draws the current mask and
// passes typing back; tests drive the same model.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/records.h"
#include "ide/res/commands.h"
#include "ide/views/bank_tabs.h"
#include "ide/views/register_masks.h"
#include "ide/views/window_slots.h"

namespace nwb {

enum class RegisterWindowKind {
    OrvoNStandard,
    OrvoNInternalIo,
    OrvoBStandard,
    InternalIo,  // OrvoB and OrvoD
    DalenACpu,
    DalenAExternal,
    VelkStandard,
    VelkPlusStandard,
    VelkPorts,
    VelkTimerCounter,
    VelkWorking,
    VelkExpanded,
    OrvoDWorking,
    OrvoDSets,
    XtensaGroup,  // one per register group, slots 28-41
};

// What the frame hands the register windows after Connect: the chip's masks and tables.
struct RegisterWindowConfig {
    // The connection's emulator type: the standard masks take their fixed tables back.
    int emulatorType = 0;
    uint32_t registerMask = 0;
    uint32_t portsMask = 0;
    uint32_t timerMask = 0;
    uint32_t expandedBankMask = 0;
    uint32_t peripheralMask = 0;
    RegisterTable system, ports, timer;
    PeripheralTable peripherals;
};

// Control ids of a register window's parts.
inline constexpr int kRegisterHeaderId = 3095;
inline constexpr int kOrvoNHeaderId = 3098;
inline constexpr int kXtensaHeaderId = 3097;
inline constexpr int kRegisterMaskId = 3073;
inline constexpr int kOrvoDWorkingMaskId = 3080;
inline constexpr int kBankTabWindowId = res::IDW_FIRST_PANE;
// Answered for "no bank" by the expanded bank window and the banked windows.
inline constexpr int kNoExpandedBank = 0;
inline constexpr int kNoBank = 16;
inline constexpr int kBankCount = 16;

class RegisterWindowModel {
public:
    // slot: the window's slot, which chooses among the windows of one kind (the Xtensa groups).
    explicit RegisterWindowModel(RegisterWindowKind kind, int slot = -1);
    RegisterWindowKind Kind() const { return kind_; }
    // The register group of an Xtensa group window; -1 for every other window.
    int Group() const { return group_; }
    const std::string& Header() const { return header_; }
    int HeaderId() const;
    int MaskId(int mask) const;

    bool IsBanked() const { return tabs_.has_value(); }
    int MaskCount() const { return static_cast<int>(masks_.size()); }
    RegisterMask& Mask(int i) { return *masks_[static_cast<size_t>(i)]; }
    const RegisterMask& Mask(int i) const { return *masks_[static_cast<size_t>(i)]; }
    // The tabs (banked windows only) and a bank's caption.
    BankTabs& Tabs() { return *tabs_; }
    const BankTabs& Tabs() const { return *tabs_; }
    const std::string& Caption(int bank) const { return captions_[static_cast<size_t>(bank)]; }
    // The bank of the active tab, or the window's "no bank" answer.
    int GetCurrentBank() const;
    // The mask in view: the active tab's, or the only one; null when a banked window has no tab.
    RegisterMask* CurrentMask();

    // ---- the frame's debug-bar operations ----
    void ClearValues();
    void SetValuesValid(bool valid) { valuesValid_ = valid; }
    bool ValuesValid() const { return valuesValid_; }
    void SetOffline(bool offline);
    // Reads what is in view (every set on the OrvoD register sets window), red marks while the
    // values are valid.
    void Refresh(RegisterAccess& access);
    void SetShowInDebug(bool show) { showInDebug_ = show; }
    bool GetShowInDebug() const { return showInDebug_; }

    // The control's width in characters, for every mask.
    void SetCharsPerRow(int chars);
    // The window was resized: every mask laid out for the width (chars > 0; otherwise the width
    // stays) and each mask it shows (the only one, or every bank with a tab) read again without
    // red marks, so that a resize shows the target as it is now.
    void Resize(RegisterAccess& access, int chars);
    // A mask's control took the focus: the kinds whose masks read on focus read that bank again
    // (its bank selected before the access); true when it was read.
    bool FocusMask(RegisterAccess& access, int mask);
    bool ReadsOnFocus() const;

    // ---- configuration ----
    void Configure(const RegisterWindowConfig& config);
    // The end of debugging: every tab back (the banked windows that narrow by the chip).
    void RebuildBankTabs();
    // Remembers the active tab (the connection closes); the next configuration activates it.
    void SaveActiveTab();
    // The register face's answers.
    bool IsExtRegisterDualBuffered() const;
    int ExternalRegisterBankCount() const { return tabs_ ? tabs_->Count() : 0; }
    bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) const;

private:
    void LoadBank(int bank, const PERIPHERALINFO* peripheral);

    RegisterWindowKind kind_;
    int group_ = -1;
    std::string header_;
    std::vector<std::unique_ptr<RegisterMask>> masks_;
    std::optional<BankTabs> tabs_;
    std::vector<std::string> captions_;
    bool valuesValid_ = false;
    bool showInDebug_ = false;
    bool tabsBuilt_ = false;
};

// The window kind a slot holds; none for a slot that holds no register window of these.
std::optional<RegisterWindowKind> RegisterWindowKindOf(const SlotSpec& spec);

}  // namespace nwb
