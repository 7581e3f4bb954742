#include "ide/shell/main_frame.h"

#include <algorithm>
#include <cstdio>

#include "ide/project/error.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/frame_debug.h"
#include "ide/shell/kernel_commands.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/settings_command.h"
#include "ide/shell/split_path.h"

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
    : m_ui(ui),
      m_dispatcher(dispatcher),
      m_profile(profile),
      m_programFolder(std::move(programFolder)),
      m_engineCheck(&NrMcuDatabase::IsJetInstalled),
      m_database(ui),
      m_projectCommands(std::make_unique<NrProjectCommands>(*this)),
      m_kernelCommands(std::make_unique<NrKernelCommands>(*this)) {
    m_projectCommands->SetKernelConfigurator([this](int mode) { return m_kernelCommands->ConfigureKernel(mode); });
    LoadWatchColumnWidths();
    // The project reads its drivers' settings through the build group's
    // factories, so a project opened here builds with them.
    m_build = std::make_unique<FrameBuild>(*this);
    m_build->SetDocumentCheck([this] { CheckDocumentsOnDisk(); });
    // One machine profile answers the tool chain, application and kernel lookups.
    m_database.SetMachineProfile(&m_machine);
    m_projectCommands->SetMachineProfile(&m_machine);
    m_build->Tools().SetToolchainSource(&m_machine, &m_services.installDir);
    m_project = std::make_unique<NrProject>(m_database, m_services, m_build->Tools(), ui);
    m_debug = std::make_unique<FrameDebug>(*this);
    m_connection = m_debug.get();
    m_projectCommands->SetDebugWindows(m_debug.get());
    m_settingsCommand = std::make_unique<NrSettingsCommand>(*this);
    m_groups = {m_build.get(), m_projectCommands.get(), m_kernelCommands.get(), m_settingsCommand.get(), m_debug.get()};
}

void CMainFrame::SetConnection(FrameConnection* connection) {
    m_connection = connection ? connection : m_debug.get();
}

NrDebugCommands& CMainFrame::DebugCommands() { return m_debug->Group(); }

NrCommonDebugger* CMainFrame::GetDebugger() { return m_bProjectOpen ? m_debug->Group().GetDebugger() : nullptr; }

ToolDrivers& CMainFrame::GetToolDrivers() { return m_tools ? *m_tools : m_build->Tools(); }

void CMainFrame::SetProjectOpen(bool open) {
    m_bProjectOpen = open;
    m_build->SetProject(open ? m_project.get() : nullptr, open ? &m_services : nullptr);
    if (open)
        m_debug->ProjectOpened();
    else
        m_debug->ProjectClosed();
}

CMainFrame::~CMainFrame() {
    // A worker still running here is asked to stop and joined: a thread must
    // never outlive the frame whose members it reads.
    m_nStopBuild = 1;
    m_nOtpCancel = 1;
    // The debug group's watch thread and connection end before the frame's members go.
    m_debug.reset();
    for (auto& slot : m_workers)
        if (slot.thread.joinable()) slot.thread.join();
    m_outputBar.Detach();
}

int CMainFrame::OnCreate() {
    try {
        m_nFormatVersions[0] = m_nFormatVersions[1] = 0;
        m_machine.Load(m_programFolder + kMachineProfileName);
        m_database.SetPath(DeviceDatabasePath(m_programFolder));
        if (!m_engineCheck()) {
            m_ui.MessageBox(res::LoadString(res::IDS_DATABASE_ENGINE_MISSING), MsgIcon::Warning, MsgButtons::Ok);
            return kCreateFailed;
        }
        m_database.Init();
        int32_t versions[2] = {0, 0};
        if (m_database.GetProjectFormatVersions(versions)) {
            m_nFormatVersions[0] = versions[0];
            m_nFormatVersions[1] = versions[1];
        }
        m_services.versions[0] = m_nFormatVersions[0];
        m_services.versions[1] = m_nFormatVersions[1];
        m_fileTypes.LoadFileTypeGroups(GetIniPath());
        if (m_window) m_window->SetConnectionPicture(false);
        return kCreateOk;
    } catch (...) {
        m_ui.MessageBox(res::LoadString(res::IDS_FATAL_RUNTIME), MsgIcon::None, MsgButtons::Ok);
        return kCreateFatal;
    }
}

void CMainFrame::SetToolDrivers(std::unique_ptr<ToolDrivers> tools) {
    if (m_bProjectOpen || !tools) throw NrErrorHandling("tool drivers replaced while a project is open");
    m_project.reset();
    m_tools = std::move(tools);
    m_project = std::make_unique<NrProject>(m_database, m_services, *m_tools, m_ui);
}

bool CMainFrame::OpenProject(const std::string& path) { return m_projectCommands->OpenProject(path); }

std::string CMainFrame::GetProjectFolder() const { return m_bProjectOpen ? m_project->GetProjectFolder() : ""; }

void CMainFrame::MakeAbsolutePath(std::string& path) const { nwb::MakeAbsolutePath(path, GetProjectFolder()); }

void CMainFrame::CombinePath(std::string& name, const std::string& folder) { nwb::CombinePath(name, folder); }

void CMainFrame::GetActiveDocumentPath(std::string& path) const {
    int active = m_documents->ActiveIndex();
    if (active >= 0) path = m_documents->PathAt(active);
}

void CMainFrame::GetCurrentFilePath(std::string& path) const {
    path.clear();
    FocusOwner focus = m_window ? m_window->GetFocusOwner() : FocusOwner::None;
    if (focus == FocusOwner::None) return;
    if (focus == FocusOwner::FileView)
        path = m_window->SelectedFileViewPath();
    else
        GetActiveDocumentPath(path);
    if (!path.empty()) MakeAbsolutePath(path);
}

bool CMainFrame::SaveModifiedDocuments() {
    for (int i = 0; i < m_documents->Count(); ++i)
        if (m_documents->IsModified(i)) m_documents->Save(i);
    return true;
}

bool CMainFrame::CloseAllDocuments() {
    // Closing removes the document from the list, so the walk stays at the front.
    while (m_documents->Count() > 0) {
        if (!m_documents->SaveModifiedQuery(0)) return false;
        m_documents->Close(0);
    }
    return true;
}

bool CMainFrame::OpenSourceFile(std::string& path) {
    MakeAbsolutePath(path);
    return m_documents->Open(path);
}

void CMainFrame::CheckDocumentsOnDisk() {
    if (m_bCheckingDocuments) return;
    m_bCheckingDocuments = true;
    std::vector<std::string> reload;
    for (int i = 0; i < m_documents->Count();) {
        const std::string path = m_documents->PathAt(i);
        if (path.empty() || !m_documents->IsChangedOnDisk(i)) {
            ++i;
            continue;
        }
        const std::string text = path + "\n\n" + res::LoadString(res::IDS_FILE_CHANGED_OUTSIDE);
        if (m_ui.MessageBox(text, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
            ++i;
            continue;
        }
        // Reloading drops the edits: the document closes without the save question.
        m_documents->Close(i);
        reload.push_back(path);
    }
    for (const std::string& path : reload) {
        if (m_openDocument)
            m_openDocument(path);
        else
            m_documents->Open(path);
    }
    m_bCheckingDocuments = false;
}

void CMainFrame::OnSetFocus() {
    if (!m_bSuppressFocusCheck) CheckDocumentsOnDisk();
}

void CMainFrame::ClearDebugOutput() {
    m_outputBar.ClearDebug();
    m_outputBar.ResetRawCommand();
}

std::vector<uint8_t> CMainFrame::SendRawCommand(const std::vector<uint8_t>& bytes) {
    return m_connection->SendRaw(bytes);
}

void CMainFrame::UpdateConnectionIndicator() {
    if (m_window) m_window->SetConnectionPicture(IsConnected());
}

void CMainFrame::SetCaretPositionPane(int column, int line, bool show) {
    if (!m_window) return;
    if (!show) {
        m_window->SetPaneText(res::ID_INDICATOR_CARET, "");
        return;
    }
    char text[100];
    std::snprintf(text, sizeof text, "%s%d%s%s%d", res::LoadString(res::IDS_CARET_LINE).c_str(), line, ", ",
                  res::LoadString(res::IDS_CARET_COLUMN).c_str(), column);
    m_window->SetPaneText(res::ID_INDICATOR_CARET, text);
}

void CMainFrame::BeginProgress(const std::string& caption, int lower, int upper) {
    if (m_window) m_window->BeginProgress(caption, lower, upper);
}
void CMainFrame::SetProgress(int pos) {
    if (m_window) m_window->SetProgress(pos);
}
void CMainFrame::EndProgress() {
    if (m_window) m_window->EndProgress();
}

// ---- close path ----

bool CMainFrame::CanCloseWorkspace() {
    if (!m_build->CanCloseWorkspace()) return false;
    if (IsDebugSession()) {
        if (m_ui.MessageBox(res::LoadString(res::IDS_DEBUG_IN_PROGRESS), MsgIcon::Warning, MsgButtons::OkCancel) ==
            MsgAnswer::Cancel)
            return false;
    }
    return true;
}

bool CMainFrame::CanExit() {
    // While one close waits for the workers, the pumped UI may ask again (a
    // second Exit); that one is refused rather than nested.
    if (m_bExiting) return false;
    struct Guard {
        bool& flag;
        explicit Guard(bool& f) : flag(f) { flag = true; }
        ~Guard() { flag = false; }
    } guard(m_bExiting);
    if (IsWorkerRunning(Worker::Otp)) m_nOtpCancel = 1;
    if (!CanCloseWorkspace()) return false;
    if (IsDebugSession()) m_connection->EndSessionForClose();
    if (IsConnected()) {
        m_connection->CloseForClose();
        UpdateConnectionIndicator();
    }
    // Refused before anything is closed, so a refusal leaves the workspace as it was.
    if (IsWorkerRunning(Worker::Find)) {
        m_ui.MessageBox(res::LoadString(res::IDS_TOOL_RUNNING_NO_EXIT), MsgIcon::None, MsgButtons::Ok);
        return false;
    }
    // The stop flag is set; the build and watch workers end at their next poll.
    WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library, Worker::Watch});
    if (m_bProjectOpen && !m_projectCommands->CloseProjectForExit()) return false;
    return true;
}

bool CMainFrame::OnClose() {
    if (!CanExit()) return false;
    if (!CloseAllDocuments()) return false;
    SaveWatchColumnWidths();
    m_fileTypes.SaveFileTypeGroups(GetIniPath());
    return true;
}

void CMainFrame::OnExit() {
    if (CanExit() && m_window) m_window->CloseWindow();
}

void CMainFrame::LoadWatchColumnWidths() {
    for (int i = 0; i < 2; ++i) {
        int w = m_profile.GetInt(kWatchSection, WatchKey(i), 0);
        m_watchWidths[static_cast<size_t>(i)] = w < 1 ? kDefaultWatchWidth : w;
    }
}

void CMainFrame::SaveWatchColumnWidths() {
    m_profile.Update([this](platform::ProfileEdit& profile) {
        for (int i = 0; i < 2; ++i) profile.WriteInt(kWatchSection, WatchKey(i), m_watchWidths[static_cast<size_t>(i)]);
    });
}

// ---- workers ----

void CMainFrame::JoinFinished(WorkerSlot& slot) {
    if (!slot.running && slot.thread.joinable()) slot.thread.join();
}

void CMainFrame::StartWorker(Worker which, std::function<void()> body) {
    WorkerSlot& slot = m_workers[static_cast<size_t>(which)];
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

bool CMainFrame::IsWorkerRunning(Worker which) const { return m_workers[static_cast<size_t>(which)].running; }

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
    while (anyRunning()) m_dispatcher.Pump(kPumpWaitMs);
    m_dispatcher.Pump(0);  // what the workers posted last
    for (Worker w : which) JoinFinished(m_workers[static_cast<size_t>(w)]);
}

void CMainFrame::WaitForBuild() {
    WaitForWorkers({Worker::CompileProject, Worker::Link, Worker::CompileOne, Worker::Library});
}

FocusOwner CMainFrame::GetFocusOwner() const { return m_window ? m_window->GetFocusOwner() : FocusOwner::None; }

// ---- commands ----

CommandState CMainFrame::QueryCommand(unsigned id) const {
    for (CommandGroup* group : m_groups)
        if (CommandState state; group->Query(id, state)) return state;
    switch (id) {
    case res::ID_VIEW_PROJECT:
        return {true, m_window && m_window->IsBarVisible(res::IDW_PROJECT_BAR)};
    case res::ID_VIEW_OUTPUT:
        return {true, m_window && m_window->IsBarVisible(res::IDW_OUTPUT_BAR)};
    case res::ID_FILE_EXIT:
    case res::ID_WINDOW_CLOSE_ALL:
    case res::ID_VIEW_REFRESH:
    case res::ID_INACTIVE_ENABLED:
        return {true, false};
    default:
        // Commands whose handlers come with later parts of the IDE stay disabled.
        return {false, false};
    }
}

bool CMainFrame::OnCommand(unsigned id) {
    try {
        for (CommandGroup* group : m_groups)
            if (group->Run(id)) return true;
    } catch (const NrErrorHandling& e) {
        // A command's own failures are reported where they happen; one that
        // escapes still reaches the user rather than the event loop.
        m_ui.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
        return true;
    }
    switch (id) {
    case res::ID_VIEW_PROJECT:
    case res::ID_VIEW_OUTPUT: {
        unsigned bar = id == res::ID_VIEW_PROJECT ? res::IDW_PROJECT_BAR : res::IDW_OUTPUT_BAR;
        if (m_window) m_window->ShowBar(bar, !m_window->IsBarVisible(bar));
        return true;
    }
    case res::ID_FILE_EXIT:
        OnExit();
        return true;
    case res::ID_WINDOW_CLOSE_ALL:
        CloseAllDocuments();
        return true;
    case res::ID_VIEW_REFRESH:
        if (m_window) {
            for (unsigned bar : {unsigned(res::IDW_OUTPUT_BAR), unsigned(res::IDW_PROJECT_BAR)})
                if (m_window->IsBarVisible(bar)) m_window->RepaintBar(bar);
        }
        return true;
    default:
        return IsInactive(id);
    }
}

}  // namespace nwb
