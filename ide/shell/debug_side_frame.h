// What the frame's debug side (FrameDebugSide and its FrameDebugBars) uses of the main
// frame: the project, the device database, the program folder, message
// boxes and the dispatcher; the build service the debug group asks, the
// build side's making of the debug target, the project's debug records and
// the frame's services; the output panes, the status bar's connection pane
// and the window's menus. The frame implements it; the debug side sees
// nothing else of the frame.
#pragma once
#include <functional>
#include <string>

#include "ide/build/tool_factories.h"
#include "ide/project/build_service.h"

#include "ide/project/frame_dispatcher.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/output_bar.h"
#include "ide/shell/project_debug_records.h"
#include "ide/shell/shell_frame_services.h"

namespace nwb {

class DebugSideFrame {
public:
    virtual ~DebugSideFrame() = default;

    // ---- the project, the device and the program ----
    virtual NrProject& GetProject() = 0;
    virtual bool IsProjectOpen() const = 0;
    virtual NrMcuDatabase& GetMcuDatabase() = 0;
    virtual const std::string& GetProgramFolder() const = 0;
    virtual UiServices& GetUi() = 0;
    virtual FrameDispatcher& GetDispatcher() = 0;

    // ---- the sides the debug group is joined to ----
    // The build service the debug group asks (out of date, build, markers).
    virtual BuildService& GetBuildService() = 0;
    // The build side makes the debug target from `parts` and hands an ICSP-only emulator's
    // download to `download` while `icspOnly` says so; Leave deletes the target and the parts.
    virtual void JoinBuildSide(DebugTargetParts parts, std::function<bool()> icspOnly,
                               std::function<void()> download) = 0;
    virtual void LeaveBuildSide() = 0;
    virtual ProjectDebugRecords& DebugRecords() = 0;
    virtual ShellFrameServices& GetFrameServices() = 0;

    // ---- panes, status bar and window (null without one) ----
    virtual void OutputDebug(const std::string& text) = 0;
    virtual void OutputOTP(const std::string& text) = 0;
    virtual NrOutputBar& GetOutputBar() = 0;
    virtual void UpdateConnectionIndicator() = 0;
    virtual FrameWindow* Window() = 0;
};

}  // namespace nwb
