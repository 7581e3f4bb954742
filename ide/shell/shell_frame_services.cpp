#include "ide/shell/shell_frame_services.h"

#include <utility>

#include "ide/debug/commands/debug_commands.h"
#include "ide/project/mcu_database.h"

namespace nwb {

ShellFrameServices::ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                                       std::function<bool()> connected, std::function<NrDebugCommands&()> group)
    : db_(database), chip_(chip), fileTypes_(fileTypes), connected_(std::move(connected)), group_(std::move(group)) {
    productVersion = kProductVersion;
}

void ShellFrameServices::TargetChanged(const TARGETINFO& target) {
    // The database reports its own failures; the record keeps what it answered.
    try {
        db_.GetChipInfo(chip_, target.chipId, target.familyName);
    } catch (...) {
    }
}

std::vector<FrameBreakpointFile> ShellFrameServices::GetBreakpointFiles() const {
    std::vector<FrameBreakpointFile> files;
    for (const BREAKPOINTFILE& entry : std::as_const(group_().Breakpoints())) {
        FrameBreakpointFile& file = files.emplace_back();
        file.name = entry.file;
        for (const SBREAKPOINTLIST& b : entry.breakpoints) file.breakpoints.push_back({b.line, b.address, b.state});
    }
    return files;
}

bool ShellFrameServices::AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) {
    NrDebugCommands& group = group_();
    group.RestoreBreakpoint(file, line, address, modified);
    // An editor opened later marks its lines from the list itself.
    if (line != 0) group.MarkBreakpointLine(file, line, true);
    return true;
}

void ShellFrameServices::SetBreakpointCount(int32_t count) { group_().Breakpoints().SetBreakpointCount(count); }

void ShellFrameServices::RenameBreakpointFiles(const std::vector<std::string>& names) {
    size_t i = 0;
    for (BREAKPOINTFILE& entry : group_().Breakpoints()) {
        if (i == names.size()) break;
        entry.file = names[i++];
    }
}

}  // namespace nwb
