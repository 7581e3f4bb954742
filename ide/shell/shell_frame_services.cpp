/*
 * Carries breakpoints between the project model and the list that the breakpoints_ callback
 * returns, and refreshes the shared chip record when the target changes. The list is fetched anew
 * on each call and no reference to it is kept here.
 */
#include "ide/shell/shell_frame_services.h"

#include <utility>

#include "ide/debug/breakpoints.h"
#include "ide/project/mcu_database.h"

namespace nwb {

ShellFrameServices::ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                                       std::function<bool()> connected, std::function<BreakpointList&()> breakpoints,
                                       RestoreBreakpoint restore)
    : db_(database),
      chip_(chip),
      fileTypes_(fileTypes),
      connected_(std::move(connected)),
      breakpoints_(std::move(breakpoints)),
      restore_(std::move(restore)) {
    productVersion = kProductVersion;
}

void ShellFrameServices::TargetChanged(const TARGETINFO& target) {
    // The database reports its own failures; the record keeps what it answered.
    try {
        // chip_ refers to the caller's record, so HasWebSupport and HasInitialSettings answer from
        // whatever this call leaves in it.
        db_.GetChipInfo(chip_, target.chipId, target.familyName);
    } catch (...) {
    }
}

std::vector<FrameBreakpointFile> ShellFrameServices::GetBreakpointFiles() const {
    std::vector<FrameBreakpointFile> files;
    for (const BREAKPOINTFILE& entry : std::as_const(breakpoints_())) {
        FrameBreakpointFile& file = files.emplace_back();
        file.name = entry.file;
        for (const SBREAKPOINTLIST& b : entry.breakpoints) file.breakpoints.push_back({b.line, b.address, b.state});
    }
    return files;
}

bool ShellFrameServices::AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) {
    restore_(file, line, address, modified);
    return true;
}

void ShellFrameServices::SetBreakpointCount(int32_t count) { breakpoints_().SetBreakpointCount(count); }

// Names are matched to entries by position, so they must follow the list's own order. The shorter
// side ends the loop: with two names and three entries, the third entry keeps its file.
void ShellFrameServices::RenameBreakpointFiles(const std::vector<std::string>& names) {
    size_t i = 0;
    for (BREAKPOINTFILE& entry : breakpoints_()) {
        if (i == names.size()) break;
        entry.file = names[i++];
    }
}

}  // namespace nwb
