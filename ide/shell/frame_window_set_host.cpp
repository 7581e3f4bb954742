/*
 * Gives the debugger windows their view of the session, the device and the project. State
 * questions go to the group's session, and the chip record is repacked into plain structures for
 * the memory and register windows. Window states and watch lists come from the project's debug
 * records, messages go through the frame. Only the call stack leaves something behind here: its
 * frames, kept for later readers.
 */
#include "ide/shell/frame_window_set_host.h"

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/family_rows.h"
#include "ide/shell/project_commands.h"

namespace nwb {

bool FrameWindowSetHost::IsDebugging() { return group_->Session().IsSessionOpen(); }
bool FrameWindowSetHost::IsDebugRun() { return group_->Session().IsDebugMode(); }
// The windows read the target only while it stands outside any command: a step's runs and
// instruction steps leave them offline until the step has ended.
bool FrameWindowSetHost::IsHalted() { return group_->Session().IsHaltedAndIdle(); }
bool FrameWindowSetHost::IsOtpRunning() { return group_->IsOtpRunning(); }
// True during a whole step and also while any other command is under way.
bool FrameWindowSetHost::IsLineStepping() {
    return group_->Session().IsStepInProgress() || group_->Session().IsCommandUnderWay();
}

CallStackListing FrameWindowSetHost::CallStackLines() {
    CallStackListing listing;
    // Cleared before the target is asked, so that without a target no frames of an earlier stop
    // remain.
    frames_.clear();
    NrCommonDebugger* target = group_->GetDebugger();
    if (!target) return listing;
    frames_ = target->BuildStackFrames();
    // The lines are made from the frames just built, so the listing and the kept frames describe
    // the same stop.
    target->GetCallStack(listing.lines, frames_);
    // The current line is the innermost frame. With five lines listed outermost first it is index
    // 4, otherwise index 0; an empty listing keeps the default.
    if (!listing.lines.empty())
        listing.current = target->CallStackOutermostFirst() ? static_cast<int>(listing.lines.size()) - 1 : 0;
    return listing;
}

void FrameWindowSetHost::HoldTargetFrame(bool hold) {
    if (NrCommonDebugger* target = group_->GetDebugger()) target->HoldTargetFrame(hold);
}

DebugWindowDevice FrameWindowSetHost::Device() {
    const CHIPINFO& chip = group_->ChipInfo();
    DebugWindowDevice d;
    d.addressMode = chip.AddressMode;
    d.programLength = group_->GetDeviceRomSize();
    // Only families whose code lies at the reset address start there; for the others the program
    // starts at 0.
    d.programStart = FamilyRowOf(group_->GetEmulatorType()).codeAtResetAddress ? chip.ResetAddress : 0;
    d.familyProgramLength = chip.ProgLength;
    d.cgRomSize = chip.CGRomMemory;
    d.scratchStart = chip.ScratchStart;
    d.scratchLength = chip.ScratchLength;
    d.eepromStart = chip.EepromStart;
    d.eepromSize = chip.EepromSize;
    d.emulatorXDataStart = chip.PandexXDataStart;
    d.emulatorXDataLength = chip.PandexXDataLength;
    d.xDataStart = chip.XDataStart;
    d.xDataLength = chip.XDataLength;
    d.romless = chip.Romless != 0;
    d.fixedXStart = chip.FixedXStart != 0;
    d.registerFileLength = chip.RFileLength;
    return d;
}

RegisterWindowConfig FrameWindowSetHost::RegisterTables() {
    const CHIPINFO& chip = group_->ChipInfo();
    RegisterWindowConfig c;
    c.emulatorType = group_->GetEmulatorType();
    c.registerMask = chip.RegisterMask;
    c.portsMask = chip.PortsRegisterMask;
    c.timerMask = chip.TCRegisterMask;
    c.expandedBankMask = chip.ExpandedBankMask;
    c.peripheralMask = chip.PeripheralMask;
    c.system = group_->SystemRegisters();
    c.ports = group_->PortRegisters();
    c.timer = group_->TimerRegisters();
    c.peripherals = group_->Peripherals();
    return c;
}

void FrameWindowSetHost::ShowCreateFailure(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

void FrameWindowSetHost::LayoutFileIgnored(const std::string& line) { frame_.OutputDebug(line); }

void FrameWindowSetHost::LayoutFileNotWritten(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

bool FrameWindowSetHost::LayoutFileEnabled() {
    // An OTP-only project never uses the layout file. Elsewhere the profile entry must be nonzero,
    // and a missing entry reads as 0, so the file is off by default.
    return frame_.GetProject().GetProjectType() != kProjectOtpOnly &&
           frame_.Profile().GetInt(kWorkspaceProfileSection, kSaveWorkspaceProfileKey, 0) != 0;
}

WindowStates& FrameWindowSetHost::States() { return records_.WindowStateRecords(); }

// The project writes its saved states into the same records that States hands out, so the windows
// see them without a further copy.
void FrameWindowSetHost::CopyProjectWindowStates() { frame_.GetProject().GetWindowStates(States()); }

std::vector<std::string> FrameWindowSetHost::WatchNames() { return records_.GetWatchList(); }

CWatchTabTexts FrameWindowSetHost::CWatchLists() { return records_.GetWatchTabs(); }

}  // namespace nwb
