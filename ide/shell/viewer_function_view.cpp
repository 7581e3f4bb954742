/*
 * Shows, fills and hides the project bar's function tab; filling empties the tree first, so
 * without a debugger or a file list it stays empty rather than stale.
 */
#include "ide/shell/viewer_function_view.h"

#include "ide/debug/commands/debug_commands.h"
#include "ide/shell/project_viewer.h"

namespace nwb {

void ViewerFunctionView::ShowFunctionViewTab() { bar_.AddFunctionTab(); }

void ViewerFunctionView::FillFunctionTree() {
    CFuncView& view = bar_.GetFuncView();
    view.DeleteAllItems();
    if (NrCommonDebugger* target = group_.GetDebugger())
        if (auto files = target->GetFileList()) view.FillTree(*files);
}

void ViewerFunctionView::HideFunctionViewTab() { bar_.RemoveFunctionTab(); }

}  // namespace nwb
