#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/project.h"
#include "ide/project/records.h"

namespace nwb {

// The debug side as the project commands drive it: the debug windows and
// their layout, the watch windows' lists, the breakpoints, the connection
// and the OTP state.
class ProjectCommandDebug {
public:
    virtual ~ProjectCommandDebug() = default;
    virtual void RestoreDebugWindows(const DEBUGMENUINFO& menu) = 0;
    virtual void DestroyDebugWindows() = 0;
    virtual void LoadWindowLayout(const std::string& workspacePath) = 0;
    virtual void SaveWindowLayout() = 0;
    // While a debug session runs: the windows' visibility goes into the records.
    virtual void SaveDebugWindowVisibility(WindowStates& states) = 0;
    // The watch dialog's symbol names; none while the dialog does not exist.
    virtual std::optional<std::vector<std::string>> WatchDialogSymbols() = 0;
    // The C symbol watch window's four tabs; none while it does not exist.
    virtual std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() = 0;
    // The watch windows made again for a new target show the frame's lists.
    virtual void HandWatchLists() = 0;
    // A closing project's breakpoints gone from the target, the editors and the list, untold
    // (the workspace keeps them).
    virtual void RemoveAllBreakpoints() = 0;
    virtual void DeleteBreakpointFiles() = 0;
    virtual void Disconnect() = 0;
    virtual void ResetOtpState() = 0;
    virtual bool HasDebugTarget() const = 0;
    // The open project's chip or emulator changed (Project > Target...): what the debug commands
    // know of the project's target is read again, as at its opening.
    virtual void TargetChanged() = 0;
    // A command waits for the target and this runs from inside that wait (its window pumped):
    // the debug target that command uses must not be replaced meanwhile.
    virtual bool IsWaitingOnTarget() const = 0;
};

// Nothing of the debug side exists yet: silent.
class NullProjectCommandDebug final : public ProjectCommandDebug {
public:
    void RestoreDebugWindows(const DEBUGMENUINFO&) override {}
    void DestroyDebugWindows() override {}
    void LoadWindowLayout(const std::string&) override {}
    void SaveWindowLayout() override {}
    void SaveDebugWindowVisibility(WindowStates&) override {}
    std::optional<std::vector<std::string>> WatchDialogSymbols() override { return std::nullopt; }
    std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() override { return std::nullopt; }
    void HandWatchLists() override {}
    void RemoveAllBreakpoints() override {}
    void DeleteBreakpointFiles() override {}
    void Disconnect() override {}
    void ResetOtpState() override {}
    bool HasDebugTarget() const override { return false; }
    void TargetChanged() override {}
    bool IsWaitingOnTarget() const override { return false; }
};

}  // namespace nwb
