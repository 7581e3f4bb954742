// The breakpoint list: one entry per source file, kept in step with the
// editors' gutter marks and synchronised with the target before every run
// and step; the temporary breakpoint of a run or step; the editor commands.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/debug_paths.h"
#include "ide/project/error.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

bool SamePath(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool EntryHasLine(const BREAKPOINTFILE& f, int line) {
    return std::any_of(f.breakpoints.begin(), f.breakpoints.end(), [&](const SBREAKPOINTLIST& b) { return b.line == line; });
}

}  // namespace

BREAKPOINTFILE* NrDebugCommands::FindBreakpointFile(const std::string& file) const {
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next)
        if (SamePath(f->file, file)) return f;
    return nullptr;
}

bool NrDebugCommands::AddBreakpoint(const std::string& file, int line, uint32_t address, bool projectModified) {
    BREAKPOINTFILE* entry = FindBreakpointFile(file);
    if (!entry) {
        entry = new BREAKPOINTFILE;
        entry->file = file;
        BREAKPOINTFILE** tail = &breakpoints_;
        while (*tail) tail = &(*tail)->next;
        *tail = entry;
    }
    if (project_) project_->SetModified(projectModified ? 1 : 0);
    entry->breakpoints.push_back({line, kBreakpointNew, 0, address});
    entry->changed = 1;
    // The user's own breakpoints, not the ones a workspace or a step puts back.
    if (projectModified) ReportBreakpoint(res::IDS_BREAKPOINT_SET_LINE, file, line);
    return true;
}

void NrDebugCommands::RemoveBreakpoint(const std::string& file, int line, uint32_t address) {
    BREAKPOINTFILE* entry = FindBreakpointFile(file);
    if (!entry) return;
    for (SBREAKPOINTLIST& b : entry->breakpoints) {
        if (b.line != line || (line == 0 && b.address != address)) continue;
        if (project_) project_->SetModified(1);
        ReportBreakpoint(res::IDS_BREAKPOINT_REMOVED_LINE, file, b.line);
        b.line = 0;
        b.state = kBreakpointDeleted;
        entry->changed = 1;
        return;
    }
}

void NrDebugCommands::ClearBreakpoints() {
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next) {
        f->breakpoints.clear();
        f->changed = 1;
    }
}

void NrDebugCommands::MarkAllBreakpointsDeleted() {
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next) {
        for (SBREAKPOINTLIST& b : f->breakpoints) b.state = kBreakpointDeleted;
        f->changed = 1;
    }
}

void NrDebugCommands::DeleteBreakpointFiles() {
    while (breakpoints_) {
        BREAKPOINTFILE* next = breakpoints_->next;
        delete breakpoints_;
        breakpoints_ = next;
    }
}

bool NrDebugCommands::HasBreakpointAt(uint32_t address) const {
    for (const BREAKPOINTFILE* f = breakpoints_; f; f = f->next)
        for (const SBREAKPOINTLIST& b : f->breakpoints)
            if (b.address == address) return true;
    return false;
}

bool NrDebugCommands::CanEditBreakpoints() const {
    return projectState_.familyDebugger && projectState_.projectOpen && (session_.IsHalted() || !HasWatchThread());
}

void NrDebugCommands::SyncEditorBreakpoints() {
    for (const std::string& path : views_.OpenDocumentPaths()) {
        const std::vector<int> marks = views_.BreakpointMarks(path);
        BREAKPOINTFILE* entry = FindBreakpointFile(path);
        for (int line : marks) {
            if (entry && EntryHasLine(*entry, line)) continue;
            uint32_t address = 0;
            if (!AddressFromLine(path, line, &address)) address = 0;
            AddBreakpoint(path, line, address, true);
            entry = FindBreakpointFile(path);
        }
        if (!entry) continue;
        std::vector<int> stale;
        for (const SBREAKPOINTLIST& b : entry->breakpoints)
            if (b.line != 0 && b.state != kBreakpointDeleted && std::find(marks.begin(), marks.end(), b.line) == marks.end())
                stale.push_back(b.line);
        for (int line : stale) RemoveBreakpoint(path, line, 0);
    }
}

void NrDebugCommands::SyncBreakpoints(int mode) {
    SyncEditorBreakpoints();
    bool changed = false;
    int count = 0;
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next) {
        if (f->changed) {
            changed = true;
            f->changed = 0;
        }
        for (const SBREAKPOINTLIST& b : f->breakpoints)
            if (b.state != kBreakpointDeleted) ++count;
    }
    SetBreakpointCount(count);
    dispatcher_.Pump(0);
    if (changed || mode == 1) SendBreakpoints(mode);
}

void NrDebugCommands::SendBreakpoints(int mode) {
    if (!HasWatchThread() || !breakpoints_ || !session_.IsSessionOpen() || !GetComm()) return;
    std::vector<uint32_t> toSet, toClear;
    int moved = 0;
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next) {
        int movedHere = 0;
        if (debugger_) debugger_->ResolveBreakpoints(mode, &f, &movedHere);
        if (movedHere) moved = 1;
        for (auto it = f->breakpoints.begin(); it != f->breakpoints.end();) {
            if (f->file.empty()) {
                std::string file;
                int line = 0;
                if (LineFromAddress(it->address, file, &line) && !file.empty()) {
                    f->file = file;
                    const int old = it->line;
                    it->line = line;
                    MoveBreakpointMarker(file, old, line);
                }
            }
            if (it->state == kBreakpointNew || (it->state == kBreakpointSet && mode == 1)) {
                it->state = kBreakpointSet;
                toSet.push_back(it->address);
            } else if (it->state == kBreakpointDeleted) {
                toClear.push_back(it->address);
                it = f->breakpoints.erase(it);
                continue;
            }
            ++it;
        }
    }
    if (moved)
        ui_.MessageBox(res::LoadString(res::IDS_BREAKPOINTS_MOVED), MsgIcon::None, MsgButtons::Ok);
    // The connection takes one address per command.
    for (uint32_t a : toClear) RemoveTargetBreakpoint(a);
    for (uint32_t a : toSet) SetTargetBreakpoint(a);
    VerifyTargetBreakpoints();
}

void NrDebugCommands::VerifyTargetBreakpoints() {
    if (!session_.IsSessionOpen() || !GetComm()) return;
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next)
        for (SBREAKPOINTLIST& b : f->breakpoints) b.setInTarget = 0;
    SendCommand(code::kReadBreakpoints, kDefaultTimeoutMs);
    std::vector<uint32_t> held;
    GetComm()->ReceiveBreakPoint(held);
    for (BREAKPOINTFILE* f = breakpoints_; f; f = f->next) {
        for (auto it = f->breakpoints.begin(); it != f->breakpoints.end();) {
            if (std::find(held.begin(), held.end(), it->address) != held.end()) {
                it->setInTarget = 1;
                ++it;
                continue;
            }
            MarkBreakpointLine(f->file, it->line, false);
            ReportBreakpoint(res::IDS_BREAKPOINT_REFUSED_LINE, f->file, it->line);
            it = f->breakpoints.erase(it);
        }
    }
}

void NrDebugCommands::MoveBreakpointMarker(const std::string& file, int oldLine, int newLine) {
    for (const std::string& path : views_.OpenDocumentPaths()) {
        if (!SamePath(path, file)) continue;
        if (oldLine != 0) views_.SetBreakpointMark(path, oldLine - 1, false);
        if (newLine != 0) views_.SetBreakpointMark(path, newLine - 1, true);
    }
}

void NrDebugCommands::RemoveTemporaryBreakpoint() {
    const uint32_t address = session_.TakeTemporaryBreakpoint();
    if (address != 0 && !HasBreakpointAt(address)) RemoveTargetBreakpoint(address);
}

void NrDebugCommands::OnRemoveAllBreakpoints() {
    try {
        if (session_.IsConnected() && session_.IsSessionOpen()) ClearTargetBreakpoints();
    } catch (const NrErrorHandling& e) {
        ui_.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
    }
    for (const std::string& path : views_.OpenDocumentPaths()) {
        views_.ClearBreakpointMarks(path);
        if (BREAKPOINTFILE* f = FindBreakpointFile(path)) {
            for (SBREAKPOINTLIST& b : f->breakpoints) b.state = kBreakpointDeleted;
            f->changed = 1;
        }
    }
    SetBreakpointCount(0);
    MarkAllBreakpointsDeleted();
    OutputDebug(res::LoadString(res::IDS_BREAKPOINTS_ALL_REMOVED));
}

void NrDebugCommands::OnToggleBreakpoint() {
    const std::optional<std::string> path = views_.ActiveDocumentPath();
    if (!path) return;
    const int line = views_.CaretLine();
    const std::vector<int> marks = views_.BreakpointMarks(*path);
    if (std::find(marks.begin(), marks.end(), line) != marks.end()) {
        views_.SetBreakpointMark(*path, line - 1, false);
        return;
    }
    if (projectState_.maxBreakpoints > 0 && breakpointCount_ >= projectState_.maxBreakpoints) {
        char text[128];
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_BREAKPOINT_LIMIT).c_str(),
                      static_cast<unsigned long>(projectState_.maxBreakpoints));
        ui_.MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    views_.SetBreakpointMark(*path, line - 1, true);
    ++breakpointCount_;
}

void NrDebugCommands::SetBreakpointsFromAddresses(const std::vector<uint32_t>& addresses) {
    ClearBreakpoints();
    for (uint32_t a : addresses) {
        std::string file;
        int line = 0;
        LineFromAddress(a, file, &line);
        AddBreakpoint(file, line, a, false);
        if (BREAKPOINTFILE* f = FindBreakpointFile(file)) f->breakpoints.back().state = kBreakpointSet;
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
    for (const std::string& open : views_.OpenDocumentPaths())
        if (SamePath(open, path)) views_.SetBreakpointMark(open, line - 1, set);
}

}  // namespace nwb
