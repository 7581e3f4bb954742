/*
 * Declares the object through which the debugger windows query the frame. The frame and the
 * records are fixed at construction, while the command group is attached afterwards through
 * SetGroup. That call must come before any session, device, register or call-stack question, since
 * those use the pointer unchecked.
 */
#pragma once
#include <string>
#include <vector>

#include "ide/debug/common_debugger.h"
#include "ide/shell/debug_window_frame.h"
#include "ide/views/window_set_host.h"

namespace nwb {

class NrDebugCommands;
class ProjectDebugRecords;

// What the frame's debugger windows read of the debug side, the device and the project.
class FrameWindowSetHost final : public WindowSetHost {
public:
    FrameWindowSetHost(DebugWindowFrame& frame, ProjectDebugRecords& records) : frame_(frame), records_(records) {}
    void SetGroup(NrDebugCommands* group) { group_ = group; }
    bool IsDebugging() override;
    bool IsDebugRun() override;
    bool IsHalted() override;
    bool IsOtpRunning() override;
    bool IsLineStepping() override;
    CallStackListing CallStackLines() override;
    DebugWindowDevice Device() override;
    void ShowCreateFailure(const std::string& text) override;
    bool LayoutFileEnabled() override;
    void LayoutFileIgnored(const std::string& line) override;
    void LayoutFileNotWritten(const std::string& text) override;
    WindowStates& States() override;
    void CopyProjectWindowStates() override;
    std::vector<std::string> WatchNames() override;
    CWatchTabTexts CWatchLists() override;
    RegisterWindowConfig RegisterTables() override;
    void HoldTargetFrame(bool hold) override;
    // The frames of the last call-stack refresh.
    const StackFrames& CallStackFrames() const { return frames_; }

private:
    DebugWindowFrame& frame_;
    ProjectDebugRecords& records_;
    // Not owned; whoever calls SetGroup must keep the group alive while the windows use this host.
    NrDebugCommands* group_ = nullptr;
    // Replaced by each CallStackLines call, so a reference got from CallStackFrames shows the new
    // contents after a refresh.
    StackFrames frames_;
};

}  // namespace nwb
