/*
 * Routes menu command ids to the program download, the OTP engine and the debug group's memory
 * windows, and answers whether each command is enabled. Run and Query switch on the same ids,
 * except that the OTP options are known to Query alone. Both depend on group_, which stays null
 * until Install, so each tests it before use.
 */
#include "ide/debug/commands/transfer_commands.h"

#include "ide/debug/commands/debug_commands.h"
#include "ide/res/strings.h"

namespace nwb {

// Links both ways: this object reads the group's flags and windows through group_, and the group
// reaches this one as its transfer side. The group is held by address and not owned, so it must
// outlive any later Run or Query.
void NrTransferCommands::Install(NrDebugCommands& group) {
    group_ = &group;
    group.SetTransfers(this);
}

// The firmware name is read from the chip record at the moment of the call, so the record must
// describe the connected chip by then.
void NrTransferCommands::DownloadFirmwareAtConnect() {
    download_.DownloadFirmware(host_.Chip().FirmwareName, res::IDS_DOWNLOADING_PANDEX_FIRMWARE, kFirmwareModeImage);
}

// The result says only that the id belongs here. A handler's failure isn't reported through it,
// and a memory download with no group installed does nothing yet still returns true.
bool NrTransferCommands::Run(unsigned id) {
    switch (id) {
        case res::ID_UPGRADE_FIRMWARE: download_.OnUpgradeFirmware(); return true;
        case res::ID_UPGRADE_BOOT_ROM: download_.OnUpgradeBootRom(); return true;
        case res::ID_UPGRADE_ALTERNATIVE_ROM: download_.OnUpgradeAlternativeRom(); return true;
        case res::ID_OTP_BLANK_CHECK: otp_.OnOtpBlankCheck(); return true;
        case res::ID_OTP_PROGRAM: otp_.OnOtpProgram(); return true;
        case res::ID_OTP_VERIFY: otp_.OnOtpVerify(); return true;
        case res::ID_OTP_EXAMINE: otp_.OnOtpExamine(); return true;
        case res::ID_OTP_CANCEL: otp_.OnCancelOtp(); return true;
        case res::ID_OTP_SHEET_STATE: return true;  // a command with nothing to do
        case res::ID_DOWNLOAD_PROGRAM_MEMORY:
            if (group_) group_->Faces().memory->DownloadIntoProgramMemory();
            return true;
        case res::ID_DOWNLOAD_CGROM_MEMORY:
            if (group_) group_->Faces().memory->DownloadIntoCgromMemory();
            return true;
        default: return false;
    }
}

bool NrTransferCommands::Query(unsigned id, CommandState& state) {
    const bool debugMode = group_ != nullptr && group_->Session().IsDebugMode();
    // Runs before the switch, whatever the id, so that the upgrade rules below answer from the
    // group's current flags instead of those of an earlier query.
    if (group_ != nullptr) download_.SetUpgradeFlags(group_->IsFirmwareUpgrade(), group_->IsRomUpgrade());
    switch (id) {
        case res::ID_UPGRADE_FIRMWARE: state.enabled = download_.CanUpgradeFirmware(); return true;
        case res::ID_UPGRADE_BOOT_ROM:
        case res::ID_UPGRADE_ALTERNATIVE_ROM: state.enabled = download_.CanUpgradeRom(); return true;
        case res::ID_OTP_BLANK_CHECK:
        case res::ID_OTP_VERIFY:
        case res::ID_OTP_EXAMINE: state.enabled = otp_.IsOtpOperationAllowed(); return true;
        case res::ID_OTP_PROGRAM: state.enabled = otp_.CanProgram(); return true;
        case res::ID_OTP_CANCEL: state.enabled = otp_.CanCancel(); return true;
        case res::ID_OTP_SHEET_STATE: state.enabled = otp_.CanSheetCommand(); return true;
        case res::ID_OTP_OPTIONS:
            state.enabled = otp_.CanOpenOptions(debugMode);
            state.text = otp_.OptionsMenuText();
            return true;
        case res::ID_DOWNLOAD_PROGRAM_MEMORY: state.enabled = otp_.CanDownloadProgramMemory(); return true;
        case res::ID_DOWNLOAD_CGROM_MEMORY: state.enabled = otp_.CanDownloadCgromMemory(); return true;
        default: return false;
    }
}

}  // namespace nwb
