// The frame's bars as the debug command group asks them: the output bar's
// panes, the status bar's connection pane, the Debug toolbar and the menu
// bar's mode popup and View menu. What the group asks of the frame itself;
// every other face of the group is answered by the object that owns it.
#pragma once
#include <string>

#include "ide/debug/commands/debug_menus.h"
#include "ide/debug/commands/debug_panes.h"
#include "ide/debug/commands/debug_status.h"
#include "ide/shell/debug_side_frame.h"
#include "ide/views/debug_window_set.h"

namespace nwb {

class FrameDebugBars final : public DebugPanes, public DebugStatus, public DebugMenus {
public:
    FrameDebugBars(DebugSideFrame& frame, DebugWindowSet& windows) : frame_(frame), windows_(windows) {}

    // DebugPanes
    void AppendDebug(const std::string& text) override;
    void ClearDebug() override;
    void AppendOtp(const std::string& text) override;
    void ResetRawCommand() override;
    void ShowRawCommandPane() override;
    void ShowToolPane() override;
    // DebugStatus
    void UpdateConnectionIndicator(bool connected) override;
    void UpdateStatusBar() override;
    void BringToFront() override;
    // DebugMenus
    void InsertDebugMenu() override;
    void InsertBuildMenu() override;
    void SetViewMenu(int resource) override;
    void UpdateDebugToolbars() override;
    void SetStopButtonState(int state) override;

private:
    DebugSideFrame& frame_;
    DebugWindowSet& windows_;
};

}  // namespace nwb
