// The frame's transfer and OTP command groups in one place: program download and firmware
// upgrades, memory transfers, start-up registers and the OTP engine over one host, their menu
// commands by id with their update rules, and the operations the debug command group calls at a
// session start and a reset (installed into its hooks).
#pragma once

#include "ide/debug/commands/debug_ids.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/commands/otp_engine.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/commands/startup_settings.h"

namespace nwb {

class NrDebugCommands;

class NrTransferCommands final : public CommandGroup {
public:
    explicit NrTransferCommands(TransferHost& host)
        : m_host(host), m_download(host), m_memory(host, m_download), m_startup(host), m_otp(host) {}

    ProgramDownload& Download() { return m_download; }
    MemoryTransfer& Memory() { return m_memory; }
    StartupSettings& Startup() { return m_startup; }
    OtpEngine& Otp() { return m_otp; }

    // The group's session start and reset call these: the program download, the start address,
    // the start-up registers of a session start and the reset sequence of the emulator type. The
    // group's firmware-upgrade flags then feed the upgrade commands' rules.
    void Install(NrDebugCommands& group);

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
