#include "ide/debug/commands/transfer_commands.h"

#include "ide/debug/commands/debug_commands.h"
#include "ide/res/strings.h"

namespace nwb {

void NrTransferCommands::Install(NrDebugCommands& group) {
    m_group = &group;
    group.SetTransfers(this);
}

void NrTransferCommands::DownloadFirmwareAtConnect() {
    m_download.DownloadFirmware(m_host.Chip().FirmwareName, res::IDS_DOWNLOADING_PANDEX_FIRMWARE, kFirmwareModeImage);
}

bool NrTransferCommands::Run(unsigned id) {
    switch (id) {
        case res::ID_UPGRADE_FIRMWARE: m_download.OnUpgradeFirmware(); return true;
        case res::ID_UPGRADE_BOOT_ROM: m_download.OnUpgradeBootRom(); return true;
        case res::ID_UPGRADE_ALTERNATIVE_ROM: m_download.OnUpgradeAlternativeRom(); return true;
        case res::ID_OTP_BLANK_CHECK: m_otp.OnOtpBlankCheck(); return true;
        case res::ID_OTP_PROGRAM: m_otp.OnOtpProgram(); return true;
        case res::ID_OTP_VERIFY: m_otp.OnOtpVerify(); return true;
        case res::ID_OTP_EXAMINE: m_otp.OnOtpExamine(); return true;
        case res::ID_OTP_CANCEL: m_otp.OnCancelOtp(); return true;
        case res::ID_OTP_SHEET_STATE: return true;  // a command with nothing to do
        default: return false;
    }
}

bool NrTransferCommands::Query(unsigned id, CommandState& state) {
    const bool debugMode = m_group != nullptr && m_group->IsDebugMode();
    if (m_group != nullptr) m_download.SetUpgradeFlags(m_group->IsFirmwareUpgrade(), m_group->IsRomUpgrade());
    switch (id) {
        case res::ID_UPGRADE_FIRMWARE: state.enabled = m_download.CanUpgradeFirmware(); return true;
        case res::ID_UPGRADE_BOOT_ROM:
        case res::ID_UPGRADE_ALTERNATIVE_ROM: state.enabled = m_download.CanUpgradeRom(); return true;
        case res::ID_OTP_BLANK_CHECK:
        case res::ID_OTP_VERIFY:
        case res::ID_OTP_EXAMINE: state.enabled = m_otp.IsOtpOperationAllowed(); return true;
        case res::ID_OTP_PROGRAM: state.enabled = m_otp.CanProgram(); return true;
        case res::ID_OTP_CANCEL: state.enabled = m_otp.CanCancel(); return true;
        case res::ID_OTP_SHEET_STATE: state.enabled = m_otp.CanSheetCommand(); return true;
        case res::ID_OTP_OPTIONS:
            state.enabled = m_otp.CanOpenOptions(debugMode);
            state.text = m_otp.OptionsMenuText();
            return true;
        case res::ID_DOWNLOAD_PROGRAM_MEMORY: state.enabled = m_otp.CanDownloadProgramMemory(); return true;
        case res::ID_DOWNLOAD_CGROM_MEMORY: state.enabled = m_otp.CanDownloadCgromMemory(); return true;
        default: return false;
    }
}

}  // namespace nwb
