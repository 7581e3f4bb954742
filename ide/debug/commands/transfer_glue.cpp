// The group's use of the transfer side: the program download of a session,
// the start address, the start-up registers and the reset sequence of the
// emulator type. The owner may install its own operations (the hooks); the
// plain forms here serve the simulators.
#include <cstdio>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {
constexpr int kResetSecondStepMs = 40000;
constexpr int kPumpSliceMs = 5;
}  // namespace

bool NrDebugCommands::TrackDownload(ProgressDialog& dialog) {
    while (comm_ && comm_->IsBusy()) {
        if (dialog.CheckCancelButton()) {
            comm_->SetExternalBreak(1);
            while (comm_->IsBusy()) dispatcher_.Pump(kPumpSliceMs);
            return false;
        }
        const uint32_t size = comm_->GetProgressSize();
        if (size > 0) dialog.SetPos(static_cast<int>(uint64_t{comm_->GetProgressStatus()} * 100 / size));
        dispatcher_.Pump(kPumpSliceMs);
    }
    dialog.SetPos(100);
    return true;
}

void NrDebugCommands::DownloadProgram() {
    if (downloadProgram) return downloadProgram(*this);
    if (!project_ || !debugger_ || !comm_) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION);
    comm_->SetAppPadOptions(GetPadSettings().mode, GetPadSettings().value, project_->GetRomEnd(), chip_.AddressMode);
    const std::string path = project_->GetProjectFolder() + project_->GetProjectName() + project_->GetLoadFileExtension();
    if (!debugger_->Load(path)) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION);
    int status = 0;
    {
        std::unique_ptr<ProgressDialog> dialog = ui_.CreateProgressDialog(res::LoadString(res::IDS_DOWNLOAD_CAPTION));
        dialog->SetRange(0, 100);
        status = TrackDownload(*dialog) ? comm_->GetCommStatus() : 0;
    }
    views_.ReloadMemoryWindows();
    if (status == 0) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION);
    OutputDebug(res::LoadString(res::IDS_APPLICATION_DOWNLOADED));
}

void NrDebugCommands::SetStartAddress() {
    if (setStartAddress) return setStartAddress(*this);
    if (comm_) comm_->Config().SetStartAddress(comm_->Config().GetVectorAddress());
}

void NrDebugCommands::WriteStartupAtSessionStart() {
    if (writeStartupRegisters) writeStartupRegisters(*this, 0);
}

void NrDebugCommands::ResetSequence() {
    if (resetPeripheralType) return resetPeripheralType(*this);
    const bool simulatorOrvoN = GetEmulatorType() == emu::kOrvoN && projectState_.simulator;
    if (!simulatorOrvoN) SendCommand(code::kPrepareReset, kDefaultTimeoutMs);
    SendCommand(code::kReset, kResetSecondStepMs);
}

void NrDebugCommands::DownloadFirmwareAtConnect() {
    // No simulator takes a firmware image: without the transfer side there is nothing to send.
    if (downloadFirmwareAtConnect) downloadFirmwareAtConnect(*this);
}

}  // namespace nwb
