// CMainFrame: the IDE's main frame as a plain class. It owns the device
// database, the output bar's logic, the project with its tool drivers, the
// worker threads and the command groups of its list (build, project, kernel,
// settings, the debug side, tools); a main-window command and its update rule
// go to the one group that answers them, and the frame itself answers only the
// bar toggles, Refresh, Close All, Exit and the inactive commands. The Qt main
// window owns exactly one and implements its window, dispatcher and message
// boxes; tests drive it headless.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/project/tool_drivers.h"
#include "ide/project/ui_services.h"
#include "ide/shell/file_type_groups.h"
#include "ide/project/frame_dispatcher.h"
#include "ide/shell/build_frame.h"
#include "ide/shell/debug_side_frame.h"
#include "ide/shell/debug_window_frame.h"
#include "ide/shell/editor_frame.h"
#include "ide/shell/frame_documents.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/nested_loops.h"
#include "ide/shell/frame_worker.h"
#include "ide/shell/kernel_command_frame.h"
#include "ide/shell/output_bar.h"
#include "ide/shell/project_command_frame.h"
#include "ide/shell/settings_command_frame.h"
#include "ide/shell/tools_command_frame.h"
#include "ide/shell/settings_write_failures.h"
#include "ide/shell/shell_frame_services.h"
#include "ide/shell/swept_documents.h"
#include "ide/res/command_group.h"
#include "platform/profile_store.h"

namespace nwb {

class NrProjectCommands;
class NrKernelCommands;
class NrSettingsCommand;
class NrToolsCommands;
class FrameDebugSide;
class NrDebugCommands;
class BreakpointList;
class NrCommonDebugger;
class EditorMarks;

class FrameBuild;

// The machine part of the settings, a read-only file beside the programs.
inline constexpr const char* kMachineProfileName = "machine.profile";

class CMainFrame final : public ProjectCommandFrame,
                         public KernelCommandFrame,
                         public SettingsCommandFrame,
                         public ToolsCommandFrame,
                         public FrameDocuments,
                         public EditorFrame,
                         public DebugWindowFrame,
                         public DebugSideFrame,
                         public BuildFrame {
public:
    // OnCreate's answers.
    static constexpr int kCreateOk = 0;
    static constexpr int kCreateFailed = -1;  // no window; the program ends
    static constexpr int kCreateFatal = -2;   // an exception escaped; string 31 was shown

    CMainFrame(UiServices& ui, FrameDispatcher& dispatcher, platform::ProfileStore& profile,
               std::string programFolder);
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // ---- wiring (UI thread, before OnCreate) ----
    void AttachWindow(FrameWindow* window) { window_ = window; }
    // Every open of a document goes through the frame's list, which sweeps what killed saves left
    // for its file first (swept_documents.h).
    void SetDocuments(DocumentList* documents) { swept_.SetInner(documents ? documents : &noDocuments_); }
    // The source editor's one door: the build's and the debugger's marks
    // reach it; null until the editor exists and after it goes.
    void SetEditor(EditorMarks* editor);
    // Replaces the debug group's connection (tests); null puts the group's back.
    void SetConnection(FrameConnection* connection);
    // Replaces the database-engine check (tests make it fail).
    void SetEngineCheck(std::function<bool()> check) { engineCheck_ = std::move(check); }

    // The database steps of window creation: the path beside the program, the
    // engine check (61321 and kCreateFailed), Init and the format versions
    // (a failure is shown and the start goes on, the versions staying 0).
    int OnCreate();
    // WM_CLOSE: false keeps the frame open. Settings files it could not
    // write (the watch widths, the file types) wait in SettingsFailures, to
    // be said with the application's at exit.
    bool OnClose();
    // The session's settings files that could not be written (said once each).
    SettingsWriteFailures& SettingsFailures() { return settingsFailures_; }
    bool CanExit();
    void OnExit();

    // ---- the nested-loop rule (nested_loops.h) ----
    // The loops the user-interface thread stands in now, and what becomes of command `id` there.
    NestedLoops Loops() const;
    LoopAnswer AnswerInLoops(unsigned id) const;
    // A close given inside a wait for the target: the build's and the session's questions asked
    // and, on yes, the session and any link exchange ended, so that every wait unwinds; false
    // when the user kept them. The close itself runs once the loops have returned.
    bool EndWaitsForClose();

    // ---- accessors ----
    NrMcuDatabase& GetMcuDatabase() override { return database_; }
    const int32_t (&GetProjectFormatVersions() const)[2] { return nFormatVersions_; }
    CHIPINFO& GetChipInfo() override { return chip_; }
    int HasWebSupport() const override { return chip_.WebSupport; }
    NrOutputBar& GetOutputBar() override { return outputBar_; }
    // The build command group (Compile, Build, Rebuild All, Stop Build).
    FrameBuild& Build() { return *build_; }
    BuildService& GetBuildService() override;
    void JoinBuildSide(DebugTargetParts parts, std::function<bool()> icspOnly, std::function<void()> download) override;
    void LeaveBuildSide() override;
    // The debug side: the debug command group and the transfer commands.
    FrameDebugSide& Debug() { return *debug_; }
    NrDebugCommands& DebugCommands();
    uint32_t DeviceRomSize() override;
    // The project's debug target; null without one.
    NrCommonDebugger* GetDebugger();
    UiServices& GetUi() override { return ui_; }
    FrameDispatcher& GetDispatcher() override { return dispatcher_; }
    platform::ProfileStore& Profile() override { return profile_; }
    const std::string& GetProgramFolder() const override { return programFolder_; }

    // The project: the frame is its one owner. Its commands (open, close,
    // save, files, new project, target) are the project commands'.
    NrProject& GetProject() override { return *project_; }
    const NrProject& GetProject() const { return *project_; }
    NrProjectCommands& ProjectCommands() { return *projectCommands_; }
    ProjectDebugRecords& DebugRecords() override;
    // View > KivoOsGen and the kernel wizard's call.
    NrKernelCommands& KernelCommands() { return *kernelCommands_; }
    // Project > Settings... and the open project's settings sheet.
    NrSettingsCommand& SettingsCommand() { return *settingsCommand_; }
    // Find in Files, Options, Customize, help, New Window and READ.
    NrToolsCommands& ToolsCommands() { return *toolsCommands_; }
    bool OpenProject(const std::string& path);
    bool IsProjectOpen() const override { return bProjectOpen_; }
    std::string GetProjectFolder() const override;
    // The tool drivers: the build group's factories, unless a test replaced them
    // (SetToolDrivers, only while no project is open, since the project holds them).
    ToolDrivers& GetToolDrivers() override;
    void SetToolDrivers(std::unique_ptr<ToolDrivers> tools);
    ShellFrameServices& GetFrameServices() override { return services_; }
    NrFileTypeGroups& GetFileTypeGroups() override { return fileTypes_; }
    std::string GetIniPath() const { return programFolder_ + "nwb.ini"; }
    DocumentList& Documents() override { return *documents_; }
    FrameWindow* Window() override { return window_; }

    void MakeAbsolutePath(std::string& path) const override;
    static void CombinePath(std::string& name, const std::string& folder);
    void GetCurrentFilePath(std::string& path) const override;
    void GetActiveDocumentPath(std::string& path) const override;
    std::vector<UnsavedDocument> SaveModifiedDocuments() override;
    bool CloseAllDocuments() override;
    bool OpenSourceFile(std::string& path) override;
    // The application's open of a file the user chose (it joins the recent
    // files); the reload of a changed document uses it.
    void SetDocumentOpener(std::function<bool(const std::string&)> open) { openDocument_ = std::move(open); }
    // WM_USER+14: asks about every document changed on disk and reopens the
    // ones the user wants reloaded (their edits are dropped).
    void CheckDocumentsOnDisk() override;
    // Set by a child window around its own check, so the focus check skips.
    void SetFocusCheckSuppressed(bool on) override { bSuppressFocusCheck_ = on; }
    bool IsFocusCheckSuppressed() const { return bSuppressFocusCheck_; }
    // WM_SETFOCUS: the check runs unless a child window runs its own.
    void OnSetFocus();

    // ---- output accessors (any thread) ----
    void OutputBuild(const std::string& text) override { outputBar_.AppendBuild(text); }
    void ClearBuildOutput() override { outputBar_.ClearBuild(); }
    void OutputDebug(const std::string& text) override { outputBar_.AppendDebug(text); }
    void ClearDebugOutput();
    void OutputFind(const std::string& text) override { outputBar_.AppendFind(text); }
    void ClearFindOutput() override { outputBar_.ClearFind(); }
    void OutputOTP(const std::string& text) override { outputBar_.AppendOTP(text); }
    void OutputToolText(const std::string& text) override { outputBar_.AppendTool(text); }
    // The Raw Command pane's exchange: throws NrErrorHandling (37) without a connection.
    std::vector<uint8_t> SendRawCommand(const std::vector<uint8_t>& bytes);

    // ---- status bar ----
    void UpdateConnectionIndicator() override;
    void SetCaretPositionPane(int column, int line, bool show) override;
    void BeginProgress(const std::string& caption, int lower, int upper);
    void SetProgress(int pos);
    void EndProgress();

    // ---- commands ----
    // The groups are asked in turn (build, project, kernel, settings, debug, tools); an id none
    // answers is the frame's own or stays disabled.
    CommandState QueryCommand(unsigned id) const;
    // Runs command `id`; false when the frame has no handler for it.
    bool OnCommand(unsigned id);
    const std::vector<CommandGroup*>& CommandGroups() const { return groups_; }

    // ---- the debug group's state, as the frame and its commands ask it ----
    bool IsConnected() const override { return connection_ && connection_->IsConnected(); }
    bool IsDebugSession() const override { return connection_ && connection_->IsDebugSession(); }
    std::atomic<int>& StopBuildFlag() override { return nStopBuild_; }
    std::atomic<int>& OtpCancelFlag() { return nOtpCancel_; }

    // ---- workers ----
    // Starts `body` on the worker's slot (which must be free). The slot counts
    // as running until the body returns.
    void StartWorker(Worker which, std::function<void()> body) override;
    bool IsWorkerRunning(Worker which) const override;
    bool IsBuildRunning() const override;
    // UI thread: pumps the dispatcher until none of the workers runs, then joins them.
    void WaitForWorkers(std::initializer_list<Worker> which) override;
    void WaitForBuild() override;
    FocusOwner GetFocusOwner() const override;

    int GetWatchColumnWidth(int index) const override { return watchWidths_[static_cast<size_t>(index)]; }
    void SetWatchColumnWidth(int index, int width) override { watchWidths_[static_cast<size_t>(index)] = width; }

private:
    // The debug group's breakpoint list and a breakpoint a workspace names put back into it
    // (the frame's services' view of them).
    BreakpointList& WorkspaceBreakpoints();
    void RestoreWorkspaceBreakpoint(const std::string& file, int32_t line, uint32_t address, bool modified);
    // The open flag, and the project the build commands work on with it.
    void SetProjectOpen(bool open) override;
    struct WorkerSlot {
        std::thread thread;
        std::atomic<bool> running{false};
    };
    bool CanCloseWorkspace() override;
    void LoadWatchColumnWidths();
    // The project's save names a setting it cannot write as the settings sheet shows it.
    void NameProjectSettings();
    // False when the profile could not be written (`reason` says why).
    bool SaveWatchColumnWidths(std::string* reason = nullptr);
    void JoinFinished(WorkerSlot& slot);

    UiServices& ui_;
    FrameDispatcher& dispatcher_;
    platform::ProfileStore& profile_;
    std::string programFolder_;
    FrameWindow* window_ = nullptr;
    NoDocuments noDocuments_;
    SweptDocuments swept_;
    DocumentList* documents_ = &swept_;
    FrameConnection* connection_ = nullptr;  // the debug group's unless a test replaced it
    std::function<bool()> engineCheck_;

    NrOutputBar outputBar_;
    bool bProjectOpen_ = false;
    bool bLinkReady_ = false;
    int32_t nFormatVersions_[2] = {0, 0};
    NrMcuDatabase database_;
    MachineProfile machine_;
    CHIPINFO chip_;
    std::atomic<int> nStopBuild_{0};
    std::atomic<int> nOtpCancel_{0};
    bool bExiting_ = false;
    bool bSuppressFocusCheck_ = false;
    bool bCheckingDocuments_ = false;
    // A document check waiting for the nested loops to return.
    bool bCheckDeferred_ = false;
    std::function<bool(const std::string&)> openDocument_;
    std::array<int, 2> watchWidths_{80, 80};
    std::array<WorkerSlot, kWorkerCount> workers_;
    std::unique_ptr<FrameBuild> build_;
    NrFileTypeGroups fileTypes_;
    SettingsWriteFailures settingsFailures_;
    ShellFrameServices services_{database_, chip_, fileTypes_, [this] { return IsConnected(); },
                                 [this]() -> BreakpointList& { return WorkspaceBreakpoints(); },
                                 [this](const std::string& file, int32_t line, uint32_t address, bool modified) {
                                     RestoreWorkspaceBreakpoint(file, line, address, modified);
                                 }};
    std::unique_ptr<ToolDrivers> tools_;
    std::unique_ptr<NrProject> project_;
    std::unique_ptr<NrProjectCommands> projectCommands_;
    std::unique_ptr<NrKernelCommands> kernelCommands_;
    std::unique_ptr<NrSettingsCommand> settingsCommand_;
    std::unique_ptr<NrToolsCommands> toolsCommands_;
    // Made last and destroyed first: it names the build side, the project
    // commands' pad settings and the frame's services.
    std::unique_ptr<FrameDebugSide> debug_;
    // The command groups in the order they are asked.
    std::vector<CommandGroup*> groups_;
};

}  // namespace nwb
