/*
 * Answers the debugger windows' questions by forwarding them to the debug command group, its
 * transfers, the debug views or the frame. Expression, symbol and function tree calls fetch the
 * debug target anew on each call, because there may be none; they then answer with null, false or
 * an empty result. Reads and writes of target memory go through the group, while fills, downloads
 * and uploads go through the transfers' memory commands. Little is kept here: the classes hold
 * references only, so the frame and the debug side must outlive them.
 */
#include "ide/shell/debug_window_services.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "ide/debug/xtensa_debugger.h"
#include "ide/shell/frame_debug.h"
#include "ide/shell/project_viewer.h"

namespace nwb {

namespace {
// Can be null, so callers test the result before using it and don't hold it beyond the call.
NrCommonDebugger* Target(FrameDebug& debug) { return debug.Group().GetDebugger(); }
}  // namespace

std::unique_ptr<ExprValue> FrameWindowServices::EvaluateExpression(const std::string& text) {
    NrCommonDebugger* target = Target(debug_);
    return target ? target->EvaluateExpression(text) : nullptr;
}

// False covers both a missing target and an assignment the target refused; the caller cannot tell
// them apart.
bool FrameWindowServices::AssignExpression(const std::string& path, const std::string& value, bool hex) {
    NrCommonDebugger* target = Target(debug_);
    return target && target->AssignExpression(path, value, hex);
}

void FrameWindowServices::RefreshAfterValueEdit() { debug_.Windows().RefreshAfterValueEdit(); }

bool FrameWindowServices::ReadWatchVariable(WATCHVARIABLE* variable) {
    return debug_.Group().ReadWatchVariable(variable);
}

void FrameWindowServices::WriteWatchVariable(const WATCHVARIABLE& variable) {
    debug_.Group().WriteWatchVariable(variable);
}

void FrameWindowServices::ShowSourceOfAddress(int64_t address) { debug_.Group().ShowSourceOfAddress(address); }

std::vector<std::string> FrameWindowServices::SymbolNames() {
    std::vector<std::string> names;
    if (NrCommonDebugger* target = Target(debug_)) target->GetFunctionList(&names);
    return names;
}

bool FrameWindowServices::OpenSourceAt(const std::string& file, int line) {
    FrameDebugViews& views = debug_.Views();
    if (!views.OpenSourceFile(file)) return false;
    views.GoToLine(line - 1);
    return true;
}

// The emulator's family row picks the way: a family whose listing does not come from the target
// has the text of `line` parsed, the others ignore the text and ask the target by `index`. Nullopt
// means that the entry has no source position to go to.
std::optional<StackLinePosition> FrameWindowServices::CallStackLinePosition(int index, const std::string& line) {
    NrDebugCommands& group = debug_.Group();
    if (!FamilyRowOf(group.GetEmulatorType()).listingFromTarget) return ParseCallStackLine(line);
    // The outside debugger's lines have a form of their own, which the target reads by index.
    NrCommonDebugger* target = group.GetDebugger();
    StackLinePosition at;
    // at.line serves both ways in the call below: it carries the entry's index in and the source
    // line out. It is therefore meaningful as a line only once FindSourceLine has succeeded.
    at.line = index;
    std::string file;
    if (!target || !target->FindSourceLine(0, file, at.line) || file.empty()) return std::nullopt;
    // The debugger names a project source by its bare name, as a stop's line does.
    frame_.GetProject().ResolveSourcePath(at.file, file);
    return at;
}

void FrameWindowServices::ShowMessage(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

int FrameWindowServices::WatchColumnWidth(int column) { return frame_.GetWatchColumnWidth(column); }

void FrameWindowServices::SetWatchColumnWidth(int column, int width) { frame_.SetWatchColumnWidth(column, width); }

uint32_t FrameDisassemblyServices::ReadPC() { return debug_.Group().ReadPC(); }

bool FrameDisassemblyServices::IsDebugging() { return debug_.Group().IsSessionOpen(); }

int FrameDisassemblyServices::GetEmulatorType() { return debug_.Group().GetEmulatorType(); }

// Replaces whatever `lines` held and returns the group's row count. The row buffer is sized to the
// debugger's own maximum before the call, as the group gets a bare pointer with no capacity.
int FrameDisassemblyServices::DisassembleXtensa(std::vector<DisassemblyLine>& lines, uint32_t address,
                                                const uint16_t* units, uint32_t count) {
    // The group's rows, the frame's one listing of the debug target, as the view's lines.
    std::vector<toolhost::XT_DISASM> rows(NrXtensaDebugger::kMaxDisassemblyLines);
    const int filled = debug_.Group().DisassembleXtensa(rows.data(), address, units, count);
    lines.clear();
    for (int i = 0; i < filled; ++i) {
        const toolhost::XT_DISASM& row = rows[static_cast<size_t>(i)];
        DisassemblyLine line;
        line.address = row.address;
        line.text = row.text;
        line.length = row.length;
        // Copies no more code than the row's array holds, even when the row reports a greater
        // length; line.length above still keeps the reported value.
        const size_t kept = std::min<size_t>(row.length, std::size(row.code));
        line.code.assign(row.code, row.code + kept);
        lines.push_back(std::move(line));
    }
    return filled;
}

bool FrameMemoryServices::ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) {
    return debug_.Group().ReadTargetMemory(out, address, count, spaceCode);
}

bool FrameMemoryServices::WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) {
    return debug_.Group().WriteTargetMemory(in, address, count, spaceCode);
}

bool FrameMemoryServices::FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) {
    return debug_.Transfers().Memory().FillTargetMemory(value, start, end, writeCode);
}

void FrameMemoryServices::DownloadFileToMemory(const MemoryDownloadRequest& request) {
    debug_.Transfers().Memory().DownloadFileToMemory(request);
}

void FrameMemoryServices::UploadToHexFile(const UploadRequest& request) {
    debug_.Transfers().Memory().UploadToHexFile(request);
}

void FrameMemoryServices::UploadToBinaryFile(const UploadRequest& request) {
    debug_.Transfers().Memory().UploadToBinaryFile(request);
}

void FrameMemoryServices::RefreshDebugWindows() { debug_.Windows().RefreshDebugWindows(); }

// MakeAbsolutePath rewrites its argument in place, so the folder comes back through the local.
std::string FrameMemoryServices::ProjectFolder() {
    std::string path;
    frame_.MakeAbsolutePath(path);
    return path;
}

std::string FrameMemoryServices::UploadExtension() {
    constexpr int kIhxOutputFormat = 4;
    // IsProjectOpen is tested first so that the target settings are read only from an open
    // project; with none open the answer is ".hex".
    const bool ihx = frame_.IsProjectOpen() && frame_.GetProject().GetTarget().outputFormat == kIhxOutputFormat;
    return ihx ? ".ihx" : ".hex";
}

// The error_code overload keeps a failed lookup from throwing. A missing path, a folder or a path
// that cannot be examined all answer false.
bool FrameMemoryServices::FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void FrameMemoryServices::ShowWarning(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

void ViewerFunctionView::ShowFunctionViewTab() { bar_.AddFunctionTab(); }

// The tree is emptied before the target is asked, so functions of an earlier session don't linger
// when there is no target or it has no file list.
void ViewerFunctionView::FillFunctionTree() {
    CFuncView& view = bar_.GetFuncView();
    view.DeleteAllItems();
    if (NrCommonDebugger* target = group_.GetDebugger())
        if (auto files = target->GetFileList()) view.FillTree(*files);
}

void ViewerFunctionView::HideFunctionViewTab() { bar_.RemoveFunctionTab(); }

}  // namespace nwb
