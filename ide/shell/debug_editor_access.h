// The debug command group's breakpoint list and debug state as the editor
// views use them (EditorDebugAccess). The group stays the one owner of the
// list; this only answers the views' questions from it. Header only: the
// shell links the group's library once the frame owns the group.
#pragma once
#include "ide/debug/commands/debug_commands.h"
#include "ide/shell/edit_view_logic.h"

namespace nwb {

class DebugGroupEditorAccess final : public EditorDebugAccess {
public:
    explicit DebugGroupEditorAccess(NrDebugCommands& group) : group_(group) {}

    bool CanEditBreakpoints() override { return group_.CanEditBreakpoints(); }
    int GetMaxBreakpoints() override { return group_.ProjectState().maxBreakpoints; }
    int GetBreakpointCount() override { return group_.Breakpoints().GetBreakpointCount(); }
    void SetBreakpointCount(int count) override { group_.Breakpoints().SetBreakpointCount(count); }
    std::vector<int> BreakpointLines(const std::string& path) override {
        std::vector<int> lines;
        // Paths compare exactly, as the markers do.
        for (const BREAKPOINTFILE& f : group_.Breakpoints()) {
            if (f.file != path) continue;
            for (const SBREAKPOINTLIST& b : f.breakpoints)
                if (b.state != kBreakpointDeleted && b.line != 0) lines.push_back(b.line);
        }
        return lines;
    }
    uint32_t AddressFromLine(const std::string& path, int line) override {
        uint32_t address = 0;
        return group_.AddressFromLine(path, line, &address) ? address : 0;
    }
    bool AddBreakpoint(const std::string& path, int line, uint32_t address) override {
        return group_.AddBreakpoint(path, line, address, true);
    }
    void RemoveBreakpoint(const std::string& path, int line, uint32_t address) override {
        group_.RemoveBreakpoint(path, line, address);
    }
    // The MMU manager belongs to OrvoB targets.
    // The memory manager is the section the source-level steps skip unless traced into.
    bool HasMmuManager() override { return FamilyRowOf(group_.GetEmulatorType()).skippedSection != nullptr; }
    bool IsDebugging() override { return group_.Session().IsSessionOpen(); }
    bool IsTraceIntoMmuManager() override { return group_.IsTraceIntoOverlay(); }
    void ToggleTraceIntoMmuManager() override { group_.SetTraceIntoOverlay(!group_.IsTraceIntoOverlay()); }

private:
    NrDebugCommands& group_;
};

}  // namespace nwb
