#pragma once
#include "ide/debug/commands/function_view.h"

namespace nwb {

class NrDebugCommands;
class NrProjectViewerBar;

// The "FunctionView" tab of the project bar: shown while debugging, filled from the debug
// target's files and functions.
class ViewerFunctionView final : public FunctionView {
public:
    ViewerFunctionView(NrDebugCommands& group, NrProjectViewerBar& bar) : group_(group), bar_(bar) {}
    void ShowFunctionViewTab() override;
    void FillFunctionTree() override;
    void HideFunctionViewTab() override;

private:
    NrDebugCommands& group_;
    NrProjectViewerBar& bar_;
};

}  // namespace nwb
