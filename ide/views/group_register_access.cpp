#include "ide/views/group_register_access.h"

#include <algorithm>

#include "ide/debug/commands/link_lost.h"
#include "ide/project/error.h"
#include "ide/project/ui_services.h"

namespace nwb {
namespace {

// A failed transfer reports on the command path and throws; a window's key, focus or resize
// event must never carry that throw into the event loop: its message is shown here (unless the
// link's loss or end told it already, or the transfer was refused inside another's wait) and the
// transfer answers failure.
template <class F>
bool Guarded(NrDebugCommands& group, F&& transfer) {
    try {
        return transfer();
    } catch (const NrErrorHandling& e) {
        ShowCommandError(group.Ui(), e);
        return false;
    }
}

}  // namespace

bool GroupRegisterAccess::IsSimulatorTarget() { return group_.IsSimulatorConnection(); }

int GroupRegisterAccess::Read(const RegisterTransfer& transfer, std::span<uint32_t> out) {
    int read = 0;
    if (Guarded(group_, [&] { return (read = group_.ReadRegisterSet(transfer, out)) > 0; })) return read;
    std::fill(out.begin(), out.end(), 0);
    return 0;
}

bool GroupRegisterAccess::Write(const RegisterTransfer& transfer, std::span<const uint32_t> units) {
    return Guarded(group_, [&] { return group_.WriteRegisterSet(transfer, units); });
}

}  // namespace nwb
