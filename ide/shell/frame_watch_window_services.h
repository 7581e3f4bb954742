// What the watch, C-symbol watch and call-stack windows ask of the frame, as
// the frame answers it: the debug target evaluates and assigns, the debug
// command group reads and writes watch variables, the source editor's door
// opens sources, the frame keeps the widths.
#pragma once
#include "ide/shell/debug_window_frame.h"
#include "ide/views/watch_window_services.h"

namespace nwb {

class FrameDebugSide;

class FrameWatchWindowServices final : public WatchWindowServices {
public:
    FrameWatchWindowServices(DebugWindowFrame& frame, FrameDebugSide& debug) : frame_(frame), debug_(debug) {}
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) override;
    AssignResult AssignExpression(const std::string& path, const std::string& value, bool hex) override;
    void RefreshAfterValueEdit() override;
    void ReportRefusedEdit(const std::string& text) override;
    bool ReadWatchVariable(WATCHVARIABLE* variable) override;
    bool WriteWatchVariable(const WATCHVARIABLE& variable) override;
    void ShowSourceOfAddress(int64_t address) override;
    std::vector<std::string> SymbolNames() override;
    bool OpenSourceAt(const std::string& file, int line) override;
    std::optional<StackLinePosition> CallStackLinePosition(int index, const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    int WatchColumnWidth(int column) override;
    void SetWatchColumnWidth(int column, int width) override;

private:
    DebugWindowFrame& frame_;
    FrameDebugSide& debug_;
};

}  // namespace nwb
