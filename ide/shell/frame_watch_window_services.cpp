/*
 * Answers the watch and call-stack windows by passing each request to its owner: expressions and
 * symbol names to the debugger target, watch variables to the command group, sources to the
 * editor, and column widths and messages to the frame. The target is fetched anew on each call and
 * may be null, so each use is guarded.
 */
#include "ide/shell/frame_watch_window_services.h"

#include "ide/debug/family_rows.h"
#include "ide/shell/frame_debug_side.h"

namespace nwb {

namespace {
NrCommonDebugger* Target(FrameDebugSide& debug) { return debug.Group().GetDebugger(); }
}  // namespace

std::unique_ptr<ExprValue> FrameWatchWindowServices::EvaluateExpression(const std::string& text) {
    NrCommonDebugger* target = Target(debug_);
    return target ? target->EvaluateExpression(text) : nullptr;
}

AssignResult FrameWatchWindowServices::AssignExpression(const std::string& path, const std::string& value, bool hex) {
    NrCommonDebugger* target = Target(debug_);
    // Without a target the edit comes back as a failed result carrying a message, not as a silent
    // no-op.
    if (!target) return {false, kMsgNoTarget};
    return target->AssignExpression(path, value, hex);
}

void FrameWatchWindowServices::RefreshAfterValueEdit() { debug_.Windows().RefreshAfterValueEdit(); }

void FrameWatchWindowServices::ReportRefusedEdit(const std::string& text) { frame_.OutputDebug(text + "\n"); }

bool FrameWatchWindowServices::ReadWatchVariable(WATCHVARIABLE* variable) {
    return debug_.Group().ReadWatchVariable(variable);
}

bool FrameWatchWindowServices::WriteWatchVariable(const WATCHVARIABLE& variable) {
    return debug_.Group().WriteWatchVariable(variable);
}

void FrameWatchWindowServices::ShowSourceOfAddress(int64_t address) { debug_.Group().ShowSourceOfAddress(address); }

std::vector<std::string> FrameWatchWindowServices::SymbolNames() {
    std::vector<std::string> names;
    if (NrCommonDebugger* target = Target(debug_)) target->GetFunctionList(&names);
    return names;
}

bool FrameWatchWindowServices::OpenSourceAt(const std::string& file, int line) {
    EditorMarks& editor = debug_.Editor();
    if (!editor.OpenSourceFile(file)) return false;
    editor.GoToLine(line - 1);
    return true;
}

// Turns a call-stack line into a source position in one of two ways, chosen by the emulator
// family: parse the line's text, or ask the target by index.
std::optional<StackLinePosition> FrameWatchWindowServices::CallStackLinePosition(int index, const std::string& line) {
    NrDebugCommands& group = debug_.Group();
    if (!FamilyRowOf(group.GetEmulatorType()).listingFromTarget) return ParseCallStackLine(line);
    // The outside debugger's lines have a form of their own, which the target reads by index.
    NrCommonDebugger* target = group.GetDebugger();
    StackLinePosition at;
    // The field serves both directions: it goes in as the index of the stack line and is
    // overwritten with the source line found.
    at.line = index;
    std::string file;
    // An empty file name counts as not found even when the call succeeds, so no position without a
    // source gets out.
    if (!target || !target->FindSourceLine(0, file, at.line) || file.empty()) return std::nullopt;
    // The debugger names a project source by its bare name, as a stop's line does.
    frame_.GetProject().ResolveSourcePath(at.file, file);
    return at;
}

void FrameWatchWindowServices::ShowMessage(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
}

int FrameWatchWindowServices::WatchColumnWidth(int column) { return frame_.GetWatchColumnWidth(column); }

void FrameWatchWindowServices::SetWatchColumnWidth(int column, int width) { frame_.SetWatchColumnWidth(column, width); }

}  // namespace nwb
