// The debugger windows' services as the frame answers them: the debug
// target evaluates and assigns, the debug command group reads and writes
// watch variables, the documents open sources, the frame keeps the widths.
// And the project bar's function view as the debug commands drive it.
#pragma once
#include "ide/debug/commands/function_view.h"
#include "ide/shell/debug_window_frame.h"
#include "ide/views/debug_window_services.h"
#include "ide/views/code_mem_mask.h"
#include "ide/views/memory_services.h"

namespace nwb {

class FrameDebug;
class NrProjectViewerBar;
class NrDebugCommands;

class FrameWindowServices final : public DebugWindowServices {
public:
    FrameWindowServices(DebugWindowFrame& frame, FrameDebug& debug) : frame_(frame), debug_(debug) {}
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) override;
    bool AssignExpression(const std::string& path, const std::string& value, bool hex) override;
    void RefreshAfterValueEdit() override;
    bool ReadWatchVariable(WATCHVARIABLE* variable) override;
    void WriteWatchVariable(const WATCHVARIABLE& variable) override;
    void ShowSourceOfAddress(int64_t address) override;
    std::vector<std::string> SymbolNames() override;
    bool OpenSourceAt(const std::string& file, int line) override;
    std::optional<StackLinePosition> CallStackLinePosition(int index, const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    int WatchColumnWidth(int column) override;
    void SetWatchColumnWidth(int column, int width) override;

private:
    DebugWindowFrame& frame_;
    FrameDebug& debug_;
};

// What the memory windows ask of the frame: target memory through the debug command group, the
// transfers through the transfer commands, the project folder and output form, messages.
class FrameMemoryServices final : public MemoryServices {
public:
    FrameMemoryServices(DebugWindowFrame& frame, FrameDebug& debug) : frame_(frame), debug_(debug) {}
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) override;
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) override;
    bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) override;
    void DownloadFileToMemory(const MemoryDownloadRequest& request) override;
    void UploadToHexFile(const UploadRequest& request) override;
    void UploadToBinaryFile(const UploadRequest& request) override;
    void RefreshDebugWindows() override;
    std::string ProjectFolder() override;
    std::string UploadExtension() override;
    bool FileExists(const std::string& path) override;
    void ShowWarning(const std::string& text) override;

private:
    DebugWindowFrame& frame_;
    FrameDebug& debug_;
};

// What the disassembly view asks of the frame: the PC and the session through the debug command
// group, the Xtensa simulator's listing through the debug target.
class FrameDisassemblyServices final : public DisassemblyServices {
public:
    explicit FrameDisassemblyServices(FrameDebug& debug) : debug_(debug) {}
    uint32_t ReadPC() override;
    bool IsDebugging() override;
    int GetEmulatorType() override;
    int DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address, const uint16_t* units,
                          uint32_t count) override;

private:
    FrameDebug& debug_;
};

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
