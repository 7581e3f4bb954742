#include "ide/shell/frame_debug_bars.h"

#include "ide/res/commands.h"
#include "ide/shell/project_commands.h"
#include "ide/views/window_commands.h"

namespace nwb {

void FrameDebugBars::AppendDebug(const std::string& text) { frame_.OutputDebug(text); }
void FrameDebugBars::ClearDebug() { frame_.GetOutputBar().ClearDebug(); }
void FrameDebugBars::AppendOtp(const std::string& text) { frame_.OutputOTP(text); }
void FrameDebugBars::ResetRawCommand() { frame_.GetOutputBar().ResetRawCommand(); }
void FrameDebugBars::ShowRawCommandPane() { frame_.GetOutputBar().ShowRawCommandPane(); }
void FrameDebugBars::ShowToolPane() { frame_.GetOutputBar().ShowToolPane(); }
void FrameDebugBars::UpdateConnectionIndicator(bool) { frame_.UpdateConnectionIndicator(); }

void FrameDebugBars::UpdateStatusBar() {
    // Each status pane repaints as it is set; the connection pane is the one the group changes.
    frame_.UpdateConnectionIndicator();
}

void FrameDebugBars::BringToFront() {
    // The frame's window is the only top-level window the debug commands use; it stays where it is.
}

void FrameDebugBars::InsertDebugMenu() {
    if (FrameWindow* window = frame_.Window()) window->InsertDebugMenu();
    UpdateDebugToolbars();
}

void FrameDebugBars::InsertBuildMenu() {
    if (FrameWindow* window = frame_.Window()) window->InsertBuildMenu();
    UpdateDebugToolbars();
}

void FrameDebugBars::SetViewMenu(int resource) {
    FrameWindow* window = frame_.Window();
    if (!window) return;
    std::vector<unsigned> ids = DebugWindowMenuCommands(resource, frame_.DebugRecords().GetDebugMenu());
    // A window the docks did not make (not built for this front end) gets no item: its toggle
    // would do nothing.
    std::erase_if(ids, [&](unsigned id) {
        const auto command = WindowCommandOf(id);
        return !command || !windows_.Window(command->slot);
    });
    window->SetViewMenu(resource, ids);
}

void FrameDebugBars::UpdateDebugToolbars() {
    if (FrameWindow* window = frame_.Window()) window->UpdateToolbar(res::IDW_DEBUG_BAR);
}

void FrameDebugBars::SetStopButtonState(int) {
    // The bar asks the group's rule, which already answers Stop Running while a step pumps.
    UpdateDebugToolbars();
}

}  // namespace nwb
