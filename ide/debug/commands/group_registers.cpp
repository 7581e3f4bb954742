// The register windows' transfers of the command group: the group answers the register sets'
// host (register_host.h) from its command path, session and faces, and the sets' one reader and
// writer (register_sets.cpp) do the rest.
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/register_host.h"

namespace nwb {
namespace {

class GroupRegisterHost final : public RegisterHost {
public:
    explicit GroupRegisterHost(NrDebugCommands& group) : group_(group) {}
    targetconn::NrCommonComm* Comm() override { return group_.GetComm(); }
    bool IsConnected() override { return group_.Session().IsConnected(); }
    int Send(int code, void* data, int size, int timeoutMs) override {
        return group_.SendCommand(code, data, size, timeoutMs);
    }
    uint32_t ReadPc() override { return group_.ReadTargetPc(); }
    bool ReadMemory(uint16_t* out, uint32_t address, uint32_t count, int code) override {
        return group_.ReadTargetMemory(out, address, count, code);
    }
    bool IsStoppedInDebugMode() override { return group_.Session().State() == TargetState::kHalted; }
    int EmulatorType() override { return group_.GetEmulatorType(); }
    NrCommonDebugger* Target() override { return group_.GetDebugger(); }
    int ExternalBankCount() override { return group_.Faces().registers->ExternalRegisterBankCount(); }
    bool ExternalBankRange(int bank, uint32_t& start, uint32_t& size) override {
        return group_.Faces().registers->ExternalRegisterBankRange(bank, start, size);
    }
    const PeripheralTable& Peripherals() override { return group_.Peripherals(); }

private:
    NrDebugCommands& group_;
};

}  // namespace

int NrDebugCommands::ReadRegisterSet(const RegisterTransfer& transfer, std::span<uint32_t> out) {
    GroupRegisterHost host(*this);
    return nwb::ReadRegisterSet(host, transfer, out);
}

bool NrDebugCommands::WriteRegisterSet(const RegisterTransfer& transfer, std::span<const uint32_t> units) {
    GroupRegisterHost host(*this);
    return nwb::WriteRegisterSet(host, transfer, units);
}

}  // namespace nwb
