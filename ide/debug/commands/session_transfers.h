// What the debug command group's connect, session start, reset and project close ask of the
// transfer side: the program download with its progress and summary, the start address, the
// start-up registers and the reset sequence of the emulator type, the firmware image at connect,
// the image of an OTP-only project and the OTP settings. The transfer commands implement it and
// their owner installs them into the group (NrTransferCommands::Install); a test fake may stand in.
#pragma once

namespace nwb {

class SessionTransfers {
public:
    virtual ~SessionTransfers() = default;

    // The project's load file sent to the target, followed in a progress dialog and summarised in
    // the Debug pane; throws NrErrorHandling 40 when it failed or was cancelled.
    virtual void DownloadProgram() = 0;
    // The start address from the reset vector; throws NrErrorHandling 41.
    virtual void SetStartAddress() = 0;
    // The start-up registers a session start writes on an emulator with Vexi support.
    virtual void WriteStartupAtSessionStart() = 0;
    // The reset commands of the emulator type with its start-up registers and Debug-pane texts; a
    // failed command throws NrErrorHandling.
    virtual void ResetTarget() = 0;
    // The chip's firmware image sent at connect; throws NrErrorHandling 42 or 39.
    virtual void DownloadFirmwareAtConnect() = 0;
    // The first file of an OTP-only project sent to the target; throws NrErrorHandling 42 or 40.
    virtual void DownloadProjectImage() = 0;
    // The OTP programming settings back to their defaults.
    virtual void ResetOtpSettings() = 0;
};

}  // namespace nwb
