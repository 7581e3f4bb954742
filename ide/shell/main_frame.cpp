#include "ide/shell/main_frame.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ide/project/error.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/kernel_commands.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/settings_command.h"
#include "ide/shell/split_path.h"
#include "ide/shell/tools_commands.h"
#include "platform/scoped_flag.h"

namespace nwb {
namespace {

constexpr const char* kWatchSection = "CWatchWnd";
constexpr int kDefaultWatchWidth = 80;
constexpr int kPumpWaitMs = 20;

std::string WatchKey(int index) { return std::string(kWatchSection) + std::to_string(index); }

bool IsInactive(unsigned id) {
    auto list = res::InactiveCommands();
    return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

CMainFrame::CMainFrame(UiServices& ui, FrameDispatcher& dispatcher, platform::ProfileStore& profile,
                       std::string programFolder)
    : ui_(ui),
      dispatcher_(dispatcher),
      profile_(profile),
      programFolder_(std::move(programFolder)),
      swept_(&noDocuments_, [this](const std::string& path) { projectCommands_->SayWriteLeftoversOf(path); }),
      engineCheck_(&NrMcuDatabase::IsJetInstalled),
      database_(ui),
      projectCommands_(std::make_unique<NrProjectCommands>(*this)),
      kernelCommands_(std::make_unique<NrKernelCommands>(*this, *projectCommands_)),
      toolsCommands_(std::make_unique<NrToolsCommands>(*this)) {
    projectCommands_->SetKernelConfigurator([this](int mode) { return kernelCommands_->ConfigureKernel(mode); });
    LoadWatchColumnWidths();
    // The project reads its drivers' settings through the build group's
    // factories, so a project opened here builds with them.
    build_ = std::make_unique<FrameBuild>(*this);
    build_->SetDocumentCheck([this] { CheckDocumentsOnDisk(); });
    // One machine profile answers the tool chain, application and kernel lookups.
    database_.SetMachineProfile(&machine_);
    projectCommands_->SetMachineProfile(&machine_);
    build_->Tools().SetToolchainSource(&machine_, &services_.installDir);
    project_ = std::make_unique<NrProject>(database_, services_, build_->Tools(), ui);
    debug_ = std::make_unique<FrameDebugSide>(*this, *this, *this);
    connection_ = debug_.get();
    projectCommands_->SetDebugSide(debug_.get());
    settingsCommand_ = std::make_unique<NrSettingsCommand>(*this, *projectCommands_);
    NameProjectSettings();
    groups_ = {build_.get(), projectCommands_.get(), kernelCommands_.get(), settingsCommand_.get(), debug_.get(),
                toolsCommands_.get()};
}

void CMainFrame::SetConnection(FrameConnection* connection) {
    connection_ = connection ? connection : debug_.get();
}

void CMainFrame::SetEditor(EditorMarks* editor) {
    build_->SetEditor(editor);
    debug_->SetEditor(editor);
}

NrDebugCommands& CMainFrame::DebugCommands() { return debug_->Group(); }

uint32_t CMainFrame::DeviceRomSize() { return debug_->Group().GetDeviceRomSize(); }

BuildService& CMainFrame::GetBuildService() { return *build_; }

void CMainFrame::JoinBuildSide(DebugTargetParts parts, std::function<bool()> icspOnly, std::function<void()> download) {
    build_->Tools().SetDebugTargetParts(std::move(parts));
    build_->SetIcspDownload(std::move(icspOnly), std::move(download));
}

void CMainFrame::LeaveBuildSide() {
    build_->Tools().DeleteDebugger();
    build_->Tools().SetDebugTargetParts({});
}

ProjectDebugRecords& CMainFrame::DebugRecords() { return *projectCommands_; }

BreakpointList& CMainFrame::WorkspaceBreakpoints() { return debug_->Group().Breakpoints(); }

void CMainFrame::RestoreWorkspaceBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified) {
    NrDebugCommands& group = debug_->Group();
    group.RestoreBreakpoint(file, line, address, modified);
    // An editor opened later marks its lines from the list itself.
    if (line != 0) group.MarkBreakpointLine(file, line, true);
}

NrCommonDebugger* CMainFrame::GetDebugger() { return bProjectOpen_ ? debug_->Group().GetDebugger() : nullptr; }

ToolDrivers& CMainFrame::GetToolDrivers() { return tools_ ? *tools_ : build_->Tools(); }

void CMainFrame::SetProjectOpen(bool open) {
    bProjectOpen_ = open;
    build_->SetProject(open ? project_.get() : nullptr, open ? &services_ : nullptr);
    if (open)
        debug_->ProjectOpened();
    else
        debug_->ProjectClosed();
}

CMainFrame::~CMainFrame() {
    // A worker still running here is asked to stop and joined: a thread must
    // never outlive the frame whose members it reads.
    nStopBuild_ = 1;
    nOtpCancel_ = 1;
    toolsCommands_->RequestStop();
    // The debug group's watch thread and connection end before the frame's members go.
    debug_.reset();
    for (auto& slot : workers_)
        if (slot.thread.joinable()) slot.thread.join();
    outputBar_.Detach();
}

int CMainFrame::OnCreate() {
    try {
        nFormatVersions_[0] = nFormatVersions_[1] = 0;
        machine_.Load(programFolder_ + kMachineProfileName);
        database_.SetPath(DeviceDatabasePath(programFolder_));
        if (!engineCheck_()) {
            ui_.MessageBox(res::LoadString(res::IDS_DATABASE_ENGINE_MISSING), MsgIcon::Warning, MsgButtons::Ok);
            return kCreateFailed;
        }
        database_.Init();
        int32_t versions[2] = {0, 0};
        if (database_.GetProjectFormatVersions(versions)) {
            nFormatVersions_[0] = versions[0];
            nFormatVersions_[1] = versions[1];
        }
        services_.versions[0] = nFormatVersions_[0];
        services_.versions[1] = nFormatVersions_[1];
        fileTypes_.LoadFileTypeGroups(GetIniPath());
        if (window_) window_->SetConnectionPicture(false);
        return kCreateOk;
    } catch (...) {
        ui_.MessageBox(res::LoadString(res::IDS_FATAL_RUNTIME), MsgIcon::None, MsgButtons::Ok);
        return kCreateFatal;
    }
}

void CMainFrame::SetToolDrivers(std::unique_ptr<ToolDrivers> tools) {
    if (bProjectOpen_ || !tools) throw NrErrorHandling("tool drivers replaced while a project is open");
    project_.reset();
    tools_ = std::move(tools);
    project_ = std::make_unique<NrProject>(database_, services_, *tools_, ui_);
    NameProjectSettings();
}

void CMainFrame::NameProjectSettings() {
    project_->SetSettingNamer(
        [this](const std::string& key, const std::string& item) { return settingsCommand_->SettingOfItem(key, item); });
}

bool CMainFrame::OpenProject(const std::string& path) { return projectCommands_->OpenProject(path); }

std::string CMainFrame::GetProjectFolder() const { return bProjectOpen_ ? project_->GetProjectFolder() : ""; }

void CMainFrame::MakeAbsolutePath(std::string& path) const { nwb::MakeAbsolutePath(path, GetProjectFolder()); }

void CMainFrame::CombinePath(std::string& name, const std::string& folder) { nwb::CombinePath(name, folder); }

void CMainFrame::GetActiveDocumentPath(std::string& path) const {
    int active = documents_->ActiveIndex();
    if (active >= 0) path = documents_->PathAt(active);
}

void CMainFrame::GetCurrentFilePath(std::string& path) const {
    path.clear();
    FocusOwner focus = window_ ? window_->GetFocusOwner() : FocusOwner::None;
    if (focus == FocusOwner::None) return;
    if (focus == FocusOwner::FileView)
        path = window_->SelectedFileViewPath();
    else
        GetActiveDocumentPath(path);
    if (!path.empty()) MakeAbsolutePath(path);
}

std::vector<UnsavedDocument> CMainFrame::SaveModifiedDocuments() {
    // A box of a save runs a loop of its own, where the focus coming back
    // would run the document check: it waits, so that no document is closed
    // and opened again under this walk (the changes stay to be found later).
    const platform::ScopedFlag checking(bCheckingDocuments_);
    // An untitled document left unsaved names no file a build would take in its place.
    std::vector<UnsavedDocument> unsaved;
    for (int i = 0; i < documents_->Count(); ++i)
        if (documents_->IsModified(i) && !documents_->Save(i) && !documents_->PathAt(i).empty())
            unsaved.push_back({documents_->PathAt(i), documents_->SaveFailure(i)});
    return unsaved;
}

bool CMainFrame::CloseAllDocuments() {
    // Closing removes the document from the list, so the walk stays at the front.
    while (documents_->Count() > 0) {
        if (!documents_->SaveModifiedQuery(0)) return false;
        documents_->Close(0);
    }
    return true;
}

bool CMainFrame::OpenSourceFile(std::string& path) {
    MakeAbsolutePath(path);
    return documents_->Open(path);
}

void CMainFrame::CheckDocumentsOnDisk() {
    if (bCheckingDocuments_) return;
    // A reload closes a document: never under a loop whose call may belong to its view (a Go
    // To's or Find's box) or inside a wait. Asked once the loops have returned.
    if (const NestedLoops loops = Loops(); loops.modal || loops.targetWait) {
        if (!bCheckDeferred_ && window_) {
            bCheckDeferred_ = true;
            window_->RunAfterLoops([this] {
                bCheckDeferred_ = false;
                CheckDocumentsOnDisk();
            });
        }
        return;
    }
    bCheckingDocuments_ = true;
    std::vector<std::string> reload;
    for (int i = 0; i < documents_->Count();) {
        const std::string path = documents_->PathAt(i);
        if (path.empty() || !documents_->IsChangedOnDisk(i)) {
            ++i;
            continue;
        }
        // Yes drops the unsaved edits and their Undo: the question says so.
        const unsigned question =
            documents_->IsModified(i) ? res::IDS_FILE_CHANGED_OUTSIDE_UNSAVED : res::IDS_FILE_CHANGED_OUTSIDE;
        const std::string text = path + "\n\n" + res::LoadString(question);
        if (ui_.MessageBox(text, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
            ++i;
            continue;
        }
        // Reloading drops the edits: the document closes without the save question.
        documents_->Close(i);
        reload.push_back(path);
    }
    for (const std::string& path : reload) {
        if (openDocument_)
            openDocument_(path);
        else
            documents_->Open(path);
    }
    // The project file is a document too: a change is said as a source's is.
    if (bProjectOpen_) projectCommands_->CheckWorkspaceOnDisk();
    bCheckingDocuments_ = false;
}

void CMainFrame::OnSetFocus() {
    if (!bSuppressFocusCheck_) CheckDocumentsOnDisk();
}

void CMainFrame::ClearDebugOutput() {
    outputBar_.ClearDebug();
    outputBar_.ResetRawCommand();
}

std::vector<uint8_t> CMainFrame::SendRawCommand(const std::vector<uint8_t>& bytes) {
    return connection_->SendRaw(bytes);
}

void CMainFrame::UpdateConnectionIndicator() {
    if (window_) window_->SetConnectionPicture(IsConnected());
}

void CMainFrame::SetCaretPositionPane(int column, int line, bool show) {
    if (!window_) return;
    if (!show) {
        window_->SetPaneText(res::ID_INDICATOR_CARET, "");
        return;
    }
    char text[100];
    std::snprintf(text, sizeof text, "%s%d%s%s%d", res::LoadString(res::IDS_CARET_LINE).c_str(), line, ", ",
                  res::LoadString(res::IDS_CARET_COLUMN).c_str(), column);
    window_->SetPaneText(res::ID_INDICATOR_CARET, text);
}

void CMainFrame::BeginProgress(const std::string& caption, int lower, int upper) {
    if (window_) window_->BeginProgress(caption, lower, upper);
}
void CMainFrame::SetProgress(int pos) {
    if (window_) window_->SetProgress(pos);
}
void CMainFrame::EndProgress() {
    if (window_) window_->EndProgress();
}

// ---- the nested-loop rule ----

NestedLoops CMainFrame::Loops() const {
    return {window_ && window_->InModalLoop(), debug_->IsInTargetWait(), window_ && window_->InMenuLoop()};
}

LoopAnswer CMainFrame::AnswerInLoops(unsigned id) const { return nwb::AnswerInLoops(id, Loops()); }

bool CMainFrame::EndWaitsForClose() {
    if (!CanCloseWorkspace()) return false;
    // A link exchange outside any session (or one the session's end left) is given up as
    // Disconnect gives it up: the waiting command unwinds touching nothing more.
    if (debug_->IsWaitingOnTarget()) debug_->Disconnect();
    return true;
}

// ---- close path ----

bool CMainFrame::CanCloseWorkspace() {
    if (!build_->CanCloseWorkspace()) return false;
    if (IsDebugSession()) {
        if (ui_.MessageBox(res::LoadString(res::IDS_DEBUG_IN_PROGRESS), MsgIcon::Warning, MsgButtons::OkCancel) ==
            MsgAnswer::Cancel)
            return false;
        // Every close (Close Project, another or a recent project, New Project, Exit) passes
        // here: the target is stopped and the session ended before anything of the workspace
        // goes, so what follows (the breakpoints, the disconnect) meets a target that stands
        // and no stop of the session is told after it.
        connection_->EndSessionForClose();
    }
    return true;
}

bool CMainFrame::CanExit() {
    // While one close waits for the workers, the pumped UI may ask again (a
    // second Exit); that one is refused rather than nested.
    if (bExiting_) return false;
    const platform::ScopedFlag guard(bExiting_);
    if (IsWorkerRunning(Worker::Otp)) nOtpCancel_ = 1;
    if (!CanCloseWorkspace()) return false;
    if (IsConnected()) {
        connection_->CloseForClose();
        UpdateConnectionIndicator();
    }
    // Refused before anything is closed, so a refusal leaves the workspace as it was.
    if (IsWorkerRunning(Worker::Find)) {
        ui_.MessageBox(res::LoadString(res::IDS_TOOL_RUNNING_NO_EXIT), MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    // The stop flag is set; the build and watch workers end at their next poll.
    WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library, Worker::Watch});
    if (bProjectOpen_ && !projectCommands_->CloseProjectForExit()) return false;
    return true;
}

bool CMainFrame::OnClose() {
    if (!CanExit()) return false;
    if (!CloseAllDocuments()) return false;
    if (std::string reason; !SaveWatchColumnWidths(&reason)) settingsFailures_.Add(profile_.Path(), reason);
    if (std::string reason; !fileTypes_.SaveFileTypeGroups(GetIniPath(), &reason))
        settingsFailures_.Add(GetIniPath(), reason);
    return true;
}

void CMainFrame::OnExit() {
    if (CanExit() && window_) window_->CloseWindow();
}

void CMainFrame::LoadWatchColumnWidths() {
    for (int i = 0; i < 2; ++i) {
        int w = profile_.GetInt(kWatchSection, WatchKey(i), 0);
        watchWidths_[static_cast<size_t>(i)] = w < 1 ? kDefaultWatchWidth : w;
    }
}

bool CMainFrame::SaveWatchColumnWidths(std::string* reason) {
    return profile_.Update(
        [this](platform::ProfileEdit& profile) {
            for (int i = 0; i < 2; ++i)
                profile.WriteInt(kWatchSection, WatchKey(i), watchWidths_[static_cast<size_t>(i)]);
        },
        reason);
}

// ---- workers ----

void CMainFrame::JoinFinished(WorkerSlot& slot) {
    if (!slot.running && slot.thread.joinable()) slot.thread.join();
}

void CMainFrame::StartWorker(Worker which, std::function<void()> body) {
    WorkerSlot& slot = workers_[static_cast<size_t>(which)];
    JoinFinished(slot);
    if (slot.thread.joinable()) throw NrErrorHandling("worker already running");
    slot.running = true;
    slot.thread = std::thread([&slot, body = std::move(body)] {
        try {
            body();
        } catch (...) {
            // A worker reports its own failures; nothing may escape its thread.
        }
        slot.running = false;
    });
}

bool CMainFrame::IsWorkerRunning(Worker which) const { return workers_[static_cast<size_t>(which)].running; }

bool CMainFrame::IsBuildRunning() const {
    return IsWorkerRunning(Worker::CompileProject) || IsWorkerRunning(Worker::Link) ||
           IsWorkerRunning(Worker::CompileOne) || IsWorkerRunning(Worker::Library);
}

void CMainFrame::WaitForWorkers(std::initializer_list<Worker> which) {
    auto anyRunning = [&] {
        for (Worker w : which)
            if (IsWorkerRunning(w)) return true;
        return false;
    };
    while (anyRunning()) dispatcher_.Pump(kPumpWaitMs);
    dispatcher_.Pump(0);  // what the workers posted last
    for (Worker w : which) JoinFinished(workers_[static_cast<size_t>(w)]);
}

void CMainFrame::WaitForBuild() {
    WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library});
}

FocusOwner CMainFrame::GetFocusOwner() const { return window_ ? window_->GetFocusOwner() : FocusOwner::None; }

// ---- commands ----

CommandState CMainFrame::QueryCommand(unsigned id) const {
    for (CommandGroup* group : groups_)
        if (CommandState state; group->Query(id, state)) return state;
    switch (id) {
    case res::ID_VIEW_PROJECT:
        return {true, window_ && window_->IsBarVisible(res::IDW_PROJECT_BAR)};
    case res::ID_VIEW_OUTPUT:
        return {true, window_ && window_->IsBarVisible(res::IDW_OUTPUT_BAR)};
    case res::ID_FILE_EXIT:
    case res::ID_WINDOW_CLOSE_ALL:
    case res::ID_VIEW_REFRESH:
    case res::ID_INACTIVE_ENABLED:
        return {true, false};
    default:
        // No group answers the id and the frame has no handler of its own: the command stays disabled.
        return {false, false};
    }
}

bool CMainFrame::OnCommand(unsigned id) {
    try {
        for (CommandGroup* group : groups_)
            if (group->Run(id)) return true;
    } catch (const NrErrorHandling& e) {
        // A command's own failures are reported where they happen; one that
        // escapes still reaches the user rather than the event loop.
        ui_.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
        return true;
    }
    switch (id) {
    case res::ID_VIEW_PROJECT:
    case res::ID_VIEW_OUTPUT: {
        unsigned bar = id == res::ID_VIEW_PROJECT ? res::IDW_PROJECT_BAR : res::IDW_OUTPUT_BAR;
        if (window_) window_->ShowBar(bar, !window_->IsBarVisible(bar));
        return true;
    }
    case res::ID_FILE_EXIT:
        OnExit();
        return true;
    case res::ID_WINDOW_CLOSE_ALL:
        CloseAllDocuments();
        return true;
    case res::ID_VIEW_REFRESH:
        if (window_) {
            for (unsigned bar : {unsigned(res::IDW_OUTPUT_BAR), unsigned(res::IDW_PROJECT_BAR)})
                if (window_->IsBarVisible(bar)) window_->RepaintBar(bar);
        }
        return true;
    default:
        return IsInactive(id);
    }
}

}  // namespace nwb
