// What the project model asks of the main frame, answered from the frame's
// own members: the chip record (which a workspace's target refreshes), the
// file-type groups, the connected flag and the project-format versions. The
// breakpoint chain is the debug command group's list: a workspace is read into
// it and written from it, so the editors and the target see the same
// breakpoints as the saved project.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"
#include "ide/shell/file_type_groups.h"

namespace nwb {

// The version text the workspace writer records.
inline constexpr const char* kProductVersion = "1.0.0.1";

class BreakpointList;

class ShellFrameServices final : public PlainFrameServices {
public:
    // The debug command group's breakpoint list and its put-back of a breakpoint a workspace
    // names (marked in an open editor at once); asked only when the project reads or writes its
    // breakpoints, after the frame made the group.
    using RestoreBreakpoint = std::function<void(const std::string& file, int32_t line, uint32_t address, bool modified)>;
    ShellFrameServices(NrMcuDatabase& database, CHIPINFO& chip, const NrFileTypeGroups& fileTypes,
                       std::function<bool()> connected, std::function<BreakpointList&()> breakpoints,
                       RestoreBreakpoint restore);

    bool IsConnected() const override { return connected_(); }
    int32_t HasWebSupport() const override { return chip_.WebSupport; }
    bool HasInitialSettings() const override { return chip_.InitialSetting != 0; }
    bool IsKnownFileType(const std::string& path) const override { return fileTypes_.IsKnownFileType(path); }
    void TargetChanged(const TARGETINFO& target) override;

    std::vector<FrameBreakpointFile> GetBreakpointFiles() const override;
    // Through the group's own add, so that an open editor marks the line at once.
    bool AddBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) override;
    void SetBreakpointCount(int32_t count) override;
    void RenameBreakpointFiles(const std::vector<std::string>& names) override;

private:
    NrMcuDatabase& db_;
    CHIPINFO& chip_;
    const NrFileTypeGroups& fileTypes_;
    std::function<bool()> connected_;
    std::function<BreakpointList&()> breakpoints_;
    RestoreBreakpoint restore_;
};

}  // namespace nwb
