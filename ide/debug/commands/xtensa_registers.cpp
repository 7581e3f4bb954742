// The Xtensa register group windows' transfers: a group read (command 40) and a single
// register written (command 48), both through the connection's register groups.
#include <algorithm>
#include <memory>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/project/error.h"
#include "toolhost/xtensa_bridge.h"

namespace nwb {
namespace code = targetconn::code;

namespace {
// A group read copies at most one transfer record's data: 1024 bytes.
constexpr size_t kGroupReadUnits = static_cast<size_t>(targetconn::kMemUnits);
}  // namespace

int NrDebugCommands::ReadXtensaRegisterGroup(uint16_t* out, int units, int group) {
    targetconn::RegisterGroupLink* xtensa = GetComm() ? GetComm()->RegisterGroups() : nullptr;
    if (!session_.IsConnected() || !xtensa || !out || units <= 0) return 0;
    xtensa->SetRegisterGroupIndex(group);
    // The command's block has room for every register the debugger can list.
    auto block = std::make_unique<toolhost::XT_REGISTERS>();
    try {
        if (!SendCommand(code::kReadXtensaRegisterGroup, block.get(), static_cast<int>(sizeof *block),
                         kXtensaRegisterTimeoutMs))
            return 0;
    } catch (const NrErrorHandling&) {
        // A failed read shows as unknown, never as the data of an earlier read.
        return 0;
    }
    const std::vector<uint16_t>& data = xtensa->GetXtnsaRegData();
    const size_t n = std::min({data.size(), kGroupReadUnits, static_cast<size_t>(units)});
    std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n), out);
    return static_cast<int>(n);
}

int NrDebugCommands::WriteXtensaRegister(uint32_t value, int group, int row) {
    targetconn::RegisterGroupLink* xtensa = GetComm() ? GetComm()->RegisterGroups() : nullptr;
    if (!xtensa) return 0;
    xtensa->SetRegisterGroupIndex(group);
    xtensa->SetRegisterIndex(row);
    // The connection picks the register by group and row: the record's own name is a blank.
    toolhost::XT_SINGLE_REGISTER record{value, " "};
    return SendCommand(code::kWriteXtensaRegister, &record, static_cast<int>(sizeof record), kXtensaRegisterTimeoutMs);
}

}  // namespace nwb
