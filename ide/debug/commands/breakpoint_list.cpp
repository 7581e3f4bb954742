// The breakpoint list joined to the target and the editors: kept in step with
// the editors' gutter marks and synchronised with the target before every run
// and step; the temporary breakpoint of a run or step; the editor commands.
// The list itself (BreakpointList) knows neither.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/debug_paths.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "platform/scoped_flag.h"
#include "platform/text_case.h"

namespace nwb {
namespace code = targetconn::code;

bool NrDebugCommands::AddBreakpoint(const std::string& file, int line, uint32_t address, bool projectModified) {
    if (projectModified && line != 0 && LinesUnreachable(file)) {
        ReportBreakpoint(res::IDS_BREAKPOINT_NO_LINES_LINE, file, line);
        return false;
    }
    RestoreBreakpoint(file, line, address, projectModified);
    // The user's own breakpoints, not the ones a workspace or a step puts back.
    if (projectModified) ReportBreakpoint(res::IDS_BREAKPOINT_SET_LINE, file, line);
    return true;
}

void NrDebugCommands::RestoreBreakpoint(const std::string& file, int line, uint32_t address, bool projectModified) {
    if (project_) project_->SetModified(projectModified ? 1 : 0);
    breakpoints_.AddBreakpoint(file, line, address);
}

void NrDebugCommands::RemoveBreakpoint(const std::string& file, int line, uint32_t address) {
    const std::optional<int> was = breakpoints_.RemoveBreakpoint(file, line, address);
    if (!was) return;
    if (project_) project_->SetModified(1);
    ReportBreakpoint(res::IDS_BREAKPOINT_REMOVED_LINE, file, *was);
}

bool NrDebugCommands::CanEditBreakpoints() const {
    return projectState_.familyDebugger && projectState_.projectOpen && (session_.IsHaltedAndIdle() || !session_.HasWatchThread());
}

void NrDebugCommands::SyncEditorBreakpoints() {
    for (const std::string& path : faces_.editor->OpenDocumentPaths()) {
        const std::vector<int> marks = faces_.editor->BreakpointMarks(path);
        BREAKPOINTFILE* entry = breakpoints_.FindBreakpointFile(path);
        for (int line : marks) {
            if (entry && entry->HasLine(line)) continue;
            uint32_t address = 0;
            if (!AddressFromLine(path, line, &address)) address = 0;
            if (!AddBreakpoint(path, line, address, true)) {
                faces_.editor->SetBreakpointMark(path, line - 1, false);
                continue;
            }
            entry = breakpoints_.FindBreakpointFile(path);
        }
        if (!entry) continue;
        std::vector<int> stale;
        for (const SBREAKPOINTLIST& b : entry->breakpoints)
            if (b.line != 0 && b.state != kBreakpointDeleted && std::find(marks.begin(), marks.end(), b.line) == marks.end())
                stale.push_back(b.line);
        for (int line : stale) RemoveBreakpoint(path, line, 0);
    }
}

bool NrDebugCommands::LinesUnreachable(const std::string& file) const {
    return !file.empty() && debugger_ && debugger_->HasLineInfo() && !debugger_->HasDebugInfo(file);
}

void NrDebugCommands::DropUnreachableBreakpoints() {
    // Once a session has loaded the program, by the test F9 makes: a debugger that cannot tell
    // its lines ahead (the outside debugger places them itself) has its breakpoints kept.
    if (!debugger_ || !session_.IsSessionOpen()) return;
    for (BREAKPOINTFILE& f : breakpoints_) {
        if (!LinesUnreachable(f.file)) continue;
        for (auto it = f.breakpoints.begin(); it != f.breakpoints.end();) {
            if (it->state == kBreakpointDeleted) {
                ++it;
                continue;
            }
            ReportBreakpoint(res::IDS_BREAKPOINT_NO_LINES_LINE, f.file, it->line);
            MarkBreakpointLine(f.file, it->line, false);
            f.changed = 1;
            if (it->state == kBreakpointSet) {  // cleared in the target where it was
                it->state = kBreakpointDeleted;
                ++it;
            } else {
                it = f.breakpoints.erase(it);
            }
        }
    }
}

void NrDebugCommands::SyncBreakpoints(int mode) {
    SyncEditorBreakpoints();
    DropUnreachableBreakpoints();
    const bool changed = breakpoints_.TakeChanges();
    breakpoints_.SetBreakpointCount(breakpoints_.CountStanding());
    dispatcher_.Pump(0);
    if (!changed && mode != 1) return;
    if (TargetRunsFree())
        SendBreakpointsPausingRun(mode);
    else
        SendBreakpoints(mode);
}

bool NrDebugCommands::TargetRunsFree() const {
    return session_.State() == TargetState::kRunning && session_.HasWatchThread() && !session_.IsCommandUnderWay() &&
           !session_.IsLinkWaiting();
}

// The link serves a running target nothing but its stop: the run is stopped for the change (its
// stop taken in, not shown), the list sent, and the run goes on. It does not go on where it
// cannot pass unseen: when the target stands on a breakpoint it holds (reached as it was stopped,
// and a run starting there would leave it behind) or the user stopped it meanwhile; that stop is
// then shown as any other, and the user's told as Stop Running tells it.
void NrDebugCommands::SendBreakpointsPausingRun(int mode) {
    bool runsOn = false;
    bool stoppedByUser = false;
    {
        const TargetSession::CommandScope underWay(session_);
        const platform::ScopedFlag paused(pausingRun_);
        faces_.menus->UpdateDebugToolbars();
        try {
            SendCommand(code::kStop, kDefaultTimeoutMs);
            session_.DrainStops();
            if (!session_.IsSessionOpen()) return;
            SendBreakpoints(mode);
            KeepTemporaryBreakpoint();
            const uint32_t pc = ReadPC();
            stoppedByUser = session_.IsCommandBroken();
            runsOn = !stoppedByUser && pc != kNoPc && pc != session_.TemporaryBreakpoint() &&
                     !breakpoints_.HasBreakpointAt(pc);
            if (runsOn) {
                session_.RunBegan();
                SendCommand(code::kGo, kDefaultTimeoutMs);
                OutputDebug(res::LoadString(res::IDS_BREAKPOINTS_SENT_RUNNING));
            }
        } catch (const NrErrorHandling&) {
            runsOn = false;
        }
    }
    faces_.menus->UpdateDebugToolbars();
    if (runsOn || !session_.IsSessionOpen()) return;
    // The run ended here: its own breakpoint goes, and the stop is shown and told.
    try {
        RemoveTemporaryBreakpoint();
    } catch (const NrErrorHandling&) {
    }
    if (stoppedByUser) OutputDebug(res::LoadString(res::IDS_PROGRAM_STOPPED));
    commandTookTarget_ = true;
    ShowCommandEnd();
}

// A run to a place of its own (Run to Cursor) keeps its breakpoint there through the change,
// whatever user's breakpoint at that address went.
void NrDebugCommands::KeepTemporaryBreakpoint() {
    const uint32_t address = session_.TemporaryBreakpoint();
    if (address == 0 || breakpoints_.HasBreakpointAt(address) || !GetComm()) return;
    SendCommand(code::kReadBreakpoints, kDefaultTimeoutMs);
    std::vector<uint32_t> held;
    GetComm()->ReceiveBreakPoint(held);
    // The target holds the PC values the breakpoint runs at.
    const std::vector<uint32_t> runs = debugger_ ? debugger_->RunAddressesOf(address) : std::vector<uint32_t>{address};
    if (std::any_of(runs.begin(), runs.end(),
                    [&](uint32_t run) { return std::find(held.begin(), held.end(), run) == held.end(); }))
        SetTargetBreakpoint(address);
}

void NrDebugCommands::SendBreakpoints(int mode) {
    if (!session_.HasWatchThread() || breakpoints_.Empty() || !session_.IsSessionOpen() || !GetComm()) return;
    int moved = 0;
    for (BREAKPOINTFILE* f = breakpoints_.GetBreakpointFiles(); f; f = f->next) {
        int movedHere = 0;
        if (debugger_) debugger_->ResolveBreakpoints(mode, &f, &movedHere);
        if (movedHere) moved = 1;
        // Given by address alone: the entry takes the file of its first address with a source line,
        // that breakpoint the line.
        for (SBREAKPOINTLIST& b : f->breakpoints) {
            if (!f->file.empty()) break;
            std::string file;
            int line = 0;
            if (LineFromAddress(b.address, file, &line) && !file.empty()) {
                f->file = file;
                const int old = b.line;
                b.line = line;
                MoveBreakpointMarker(file, old, line);
            }
        }
    }
    std::vector<uint32_t> toSet, toClear;
    breakpoints_.TakeTargetChanges(mode == 1, toSet, toClear);
    if (moved)
        ui_.MessageBox(res::LoadString(res::IDS_BREAKPOINTS_MOVED), MsgIcon::None, MsgButtons::Ok);
    // The connection takes one address per command.
    for (uint32_t a : toClear) RemoveTargetBreakpoint(a);
    for (uint32_t a : toSet) SetTargetBreakpoint(a);
    VerifyTargetBreakpoints();
}

void NrDebugCommands::VerifyTargetBreakpoints() {
    if (!session_.IsSessionOpen() || !GetComm()) return;
    breakpoints_.ForgetTargetState();
    SendCommand(code::kReadBreakpoints, kDefaultTimeoutMs);
    std::vector<uint32_t> runs;
    GetComm()->ReceiveBreakPoint(runs);
    // The target holds PC values: a breakpoint is held when the PC its code runs at is.
    std::vector<uint32_t> held = runs;
    if (debugger_)
        for (const BREAKPOINTFILE& f : breakpoints_)
            for (const SBREAKPOINTLIST& b : f.breakpoints) {
                const std::vector<uint32_t> at = debugger_->RunAddressesOf(b.address);
                if (!at.empty() && std::find(runs.begin(), runs.end(), at.front()) != runs.end())
                    held.push_back(b.address);
            }
    for (const BreakpointLine& refused : breakpoints_.KeepHeld(held)) {
        MarkBreakpointLine(refused.file, refused.line, false);
        ReportBreakpoint(res::IDS_BREAKPOINT_REFUSED_LINE, refused.file, refused.line);
    }
}

void NrDebugCommands::MoveBreakpointMarker(const std::string& file, int oldLine, int newLine) {
    for (const std::string& path : faces_.editor->OpenDocumentPaths()) {
        if (!platform::EqualNoCase(path, file)) continue;
        if (oldLine != 0) faces_.editor->SetBreakpointMark(path, oldLine - 1, false);
        if (newLine != 0) faces_.editor->SetBreakpointMark(path, newLine - 1, true);
    }
}

void NrDebugCommands::RemoveTemporaryBreakpoint() {
    const uint32_t address = session_.TakeTemporaryBreakpoint();
    if (address != 0 && !breakpoints_.HasBreakpointAt(address)) RemoveTargetBreakpoint(address);
}

void NrDebugCommands::OnRemoveAllBreakpoints() {
    DropAllBreakpoints();
    OutputDebug(res::LoadString(res::IDS_BREAKPOINTS_ALL_REMOVED));
}

void NrDebugCommands::DropAllBreakpoints() {
    try {
        if (session_.IsConnected() && session_.IsSessionOpen()) ClearTargetBreakpoints();
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
    for (const std::string& path : faces_.editor->OpenDocumentPaths()) faces_.editor->ClearBreakpointMarks(path);
    breakpoints_.SetBreakpointCount(0);
    breakpoints_.MarkAllBreakpointsDeleted();
}

void NrDebugCommands::OnToggleBreakpoint() {
    const std::optional<std::string> path = faces_.editor->ActiveDocumentPath();
    if (!path) return;
    const int line = faces_.editor->CaretLine();
    const std::vector<int> marks = faces_.editor->BreakpointMarks(*path);
    if (std::find(marks.begin(), marks.end(), line) != marks.end()) {
        faces_.editor->SetBreakpointMark(*path, line - 1, false);
        return;
    }
    if (LinesUnreachable(*path)) {
        ReportBreakpoint(res::IDS_BREAKPOINT_NO_LINES_LINE, *path, line);
        return;
    }
    if (breakpoints_.IsFull(projectState_.maxBreakpoints)) {
        char text[128];
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_BREAKPOINT_LIMIT).c_str(),
                      static_cast<unsigned long>(projectState_.maxBreakpoints));
        ui_.MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    faces_.editor->SetBreakpointMark(*path, line - 1, true);
    breakpoints_.SetBreakpointCount(breakpoints_.GetBreakpointCount() + 1);
}

void NrDebugCommands::SetBreakpointsFromAddresses(const std::vector<uint32_t>& addresses) {
    breakpoints_.ClearBreakpoints();
    for (uint32_t a : addresses) {
        std::string file;
        int line = 0;
        LineFromAddress(a, file, &line);
        AddBreakpoint(file, line, a, false);
        if (BREAKPOINTFILE* f = breakpoints_.FindBreakpointFile(file)) f->breakpoints.back().state = kBreakpointSet;
        MarkBreakpointLine(file, line, true);
    }
}

void NrDebugCommands::ReportBreakpoint(unsigned id, const std::string& file, int line) {
    // Given by address alone, a breakpoint has no line to name until it is resolved.
    if (line == 0) return;
    const std::string name = std::filesystem::path(file).filename().string();
    char text[512];
    std::snprintf(text, sizeof text, res::LoadString(id).c_str(), name.c_str(), line);
    OutputDebug(text);
}

void NrDebugCommands::MarkBreakpointLine(const std::string& path, int line, bool set) {
    for (const std::string& open : faces_.editor->OpenDocumentPaths())
        if (platform::EqualNoCase(open, path)) faces_.editor->SetBreakpointMark(open, line - 1, set);
}

}  // namespace nwb
