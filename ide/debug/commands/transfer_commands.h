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
        : m_host(host), m_download(host), m_memory(host, m_download), m_startup(host), m_otp(host) {}

    ProgramDownload& Download() { return m_download; }
    MemoryTransfer& Memory() { return m_memory; }
    StartupSettings& Startup() { return m_startup; }
    OtpEngine& Otp() { return m_otp; }

    // Makes these the group's transfer side; the group's firmware-upgrade flags and debug mode
    // then feed the upgrade and OTP commands' rules.
    void Install(NrDebugCommands& group);

    // ---- SessionTransfers ----
    void DownloadProgram() override { m_download.DownloadProgram(); }
    void SetStartAddress() override { m_download.SetStartAddress(); }
    void WriteStartupAtSessionStart() override { m_startup.WriteAtSessionStart(); }
    void ResetTarget() override { m_startup.ResetTarget(); }
    void DownloadFirmwareAtConnect() override;
    void DownloadProjectImage() override { m_download.DownloadProjectImage(); }
    void ResetOtpSettings() override { m_otp.ResetOtpSettings(); }

    // Runs a command of these groups; false for another id. The OTP sheet and the memory
    // windows' downloads belong to the windows: only their rules are here.
    bool Run(unsigned id) override;
    // The update rule (the OTP options read the installed group's debug mode); false for another id.
    bool Query(unsigned id, CommandState& state) override;

private:
    TransferHost& m_host;
    ProgramDownload m_download;
    MemoryTransfer m_memory;
    StartupSettings m_startup;
    OtpEngine m_otp;
    NrDebugCommands* m_group = nullptr;
};

}  // namespace nwb
