// The register windows' transfers through the debug command group's
// register-set read and write, guarded: a failed command's message is shown
// here and the transfer fails. Every read leaves its output zeroed when it
// fails.
#pragma once
#include "ide/debug/commands/debug_commands.h"
#include "ide/views/register_access.h"

namespace nwb {

class GroupRegisterAccess : public RegisterAccess {
public:
    explicit GroupRegisterAccess(NrDebugCommands& group) : group_(group) {}

    bool IsSimulatorTarget() override;
    int EmulatorType() override { return group_.GetEmulatorType(); }
    int Read(const RegisterTransfer& transfer, std::span<uint32_t> out) override;
    // A failed write shows its message, so that nothing is thrown into the window's event; a write
    // refused because another command waits for the target shows none.
    bool Write(const RegisterTransfer& transfer, std::span<const uint32_t> units) override;

protected:
    NrDebugCommands& Group() { return group_; }

private:
    NrDebugCommands& group_;
};

}  // namespace nwb
