// What the frame's debug side (FrameDebugSide and its FrameDebugBars) uses of the main
// frame: the project, the device database, the program folder, message
// boxes and the dispatcher; the build side, the project commands and the
// frame's services it joins the debug group to; the output panes, the
// status bar's connection pane and the window's menus. The frame implements
// it; the debug side sees nothing else of the frame.
#pragma once
#include <string>

#include "ide/project/frame_dispatcher.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/output_bar.h"
#include "ide/shell/shell_frame_services.h"

namespace nwb {

class FrameBuild;
class NrProjectCommands;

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
    virtual FrameBuild& Build() = 0;
    virtual NrProjectCommands& ProjectCommands() = 0;
    virtual ShellFrameServices& GetFrameServices() = 0;

    // ---- panes, status bar and window (null without one) ----
    virtual void OutputDebug(const std::string& text) = 0;
    virtual void OutputOTP(const std::string& text) = 0;
    virtual NrOutputBar& GetOutputBar() = 0;
    virtual void UpdateConnectionIndicator() = 0;
    virtual FrameWindow* Window() = 0;
};

}  // namespace nwb
