#include "ide/shell/debug_window_services.h"

#include "ide/shell/frame_debug.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/project_viewer.h"

namespace nwb {

namespace {
NrCommonDebugger* Target(CMainFrame& frame) { return frame.Debug().Group().GetDebugger(); }
}  // namespace

std::unique_ptr<ExprValue> FrameWindowServices::EvaluateExpression(const std::string& text) {
    NrCommonDebugger* target = Target(m_frame);
    return target ? target->EvaluateExpression(text) : nullptr;
}

bool FrameWindowServices::AssignExpression(const std::string& path, const std::string& value, bool hex) {
    NrCommonDebugger* target = Target(m_frame);
    return target && target->AssignExpression(path, value, hex);
}

void FrameWindowServices::RefreshAfterValueEdit() { m_frame.Debug().Windows().RefreshAfterValueEdit(); }

bool FrameWindowServices::ReadWatchVariable(WATCHVARIABLE* variable) {
    return m_frame.Debug().Group().ReadWatchVariable(variable);
}

void FrameWindowServices::WriteWatchVariable(const WATCHVARIABLE& variable) {
    m_frame.Debug().Group().WriteWatchVariable(variable);
}

void FrameWindowServices::ShowSourceOfAddress(int64_t address) { m_frame.Debug().Group().ShowSourceOfAddress(address); }

std::vector<std::string> FrameWindowServices::SymbolNames() {
    std::vector<std::string> names;
    if (NrCommonDebugger* target = Target(m_frame)) target->GetFunctionList(&names);
    return names;
}

bool FrameWindowServices::OpenSourceAt(const std::string& file, int line) {
    FrameDebugViews& views = m_frame.Debug().Views();
    if (!views.OpenSourceFile(file)) return false;
    views.GoToLine(line - 1);
    return true;
}

void FrameWindowServices::ShowMessage(const std::string& text) {
    m_frame.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

int FrameWindowServices::WatchColumnWidth(int column) { return m_frame.GetWatchColumnWidth(column); }

void FrameWindowServices::SetWatchColumnWidth(int column, int width) { m_frame.SetWatchColumnWidth(column, width); }

void ViewerFunctionView::ShowFunctionViewTab() { m_bar.AddFunctionTab(); }

void ViewerFunctionView::FillFunctionTree() {
    CFuncView& view = m_bar.GetFuncView();
    view.DeleteAllItems();
    if (NrCommonDebugger* target = Target(m_frame))
        if (auto files = target->GetFileList()) view.FillTree(*files);
}

void ViewerFunctionView::HideFunctionViewTab() { m_bar.RemoveFunctionTab(); }

}  // namespace nwb
