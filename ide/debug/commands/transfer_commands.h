// The frame's transfer and OTP command groups in one place: program download and firmware
// upgrades, memory transfers, start-up registers and the OTP engine over one host, their menu
// commands by id with their update rules, and the operations the debug command group calls at a
// connect, a session start, a reset and a project close (SessionTransfers, installed into it).
#pragma once

#include "ide/debug/commands/debug_ids.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/otp_engine.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/commands/session_transfers.h"
#include "ide/debug/commands/startup_settings.h"

namespace nwb {

class NrDebugCommands;

class NrTransferCommands final : public CommandGroup, public SessionTransfers {
public:
    explicit NrTransferCommands(TransferHost& host)
        : host_(host), download_(host), memory_(host, download_), startup_(host), otp_(host) {}

    ProgramDownload& Download() { return download_; }
    MemoryTransfer& Memory() { return memory_; }
    StartupSettings& Startup() { return startup_; }
    OtpEngine& Otp() { return otp_; }

    // Makes these the group's transfer side; the group's firmware-upgrade flags and debug mode
    // then feed the upgrade and OTP commands' rules.
    void Install(NrDebugCommands& group);

    // ---- SessionTransfers ----
    void DownloadProgram() override { download_.DownloadProgram(); }
    void SetStartAddress() override { download_.SetStartAddress(); }
    void WriteStartupAtSessionStart() override { startup_.WriteAtSessionStart(); }
    void ResetTarget() override { startup_.ResetTarget(); }
    void DownloadFirmwareAtConnect() override;
    void DownloadProjectImage() override { download_.DownloadProjectImage(); }
    void ResetOtpSettings() override { otp_.ResetOtpSettings(); }

    // Runs a command of these groups; false for another id. The OTP sheet and the memory
    // windows' downloads belong to the windows: only their rules are here.
    bool Run(unsigned id) override;
    // The update rule (the OTP options read the installed group's debug mode); false for another id.
    bool Query(unsigned id, CommandState& state) override;

private:
    TransferHost& host_;
    ProgramDownload download_;
    MemoryTransfer memory_;
    StartupSettings startup_;
    OtpEngine otp_;
    NrDebugCommands* group_ = nullptr;
};

}  // namespace nwb
