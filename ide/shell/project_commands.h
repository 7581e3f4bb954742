// The main frame's project commands: open, save and close the project, add,
// create and remove its files, rescan its dependencies, open any file; and
// the commands that decide what a project is built for (New Project, Target)
// with the device's template files and linker defaults. They tie the frame's
// project to the device database, the tool drivers, the debug windows and
// the project viewer. User-interface thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ide/project/machine_profile.h"
#include "ide/project/project.h"
#include "ide/project/project_dialogs.h"
#include "ide/project/records.h"
#include "ide/res/command_group.h"
#include "ide/shell/project_command_debug.h"
#include "ide/shell/project_command_frame.h"
#include "ide/shell/document_stamp.h"
#include "ide/shell/project_debug_records.h"
#include "ide/shell/shell_dialogs.h"

namespace nwb {

// The project viewer as the commands fill and read it.
class ProjectView {
public:
    virtual ~ProjectView() = default;
    // The project skeleton for the workspace file at `workspacePath`.
    virtual void ShowProject(const std::string& workspacePath, bool webFiles) = 0;
    virtual void ShowNoProject() = 0;
    virtual void SetSourceFiles(const std::vector<std::string>& list) = 0;
    virtual void SetDependencies(const std::vector<std::string>& list) = 0;
    virtual void SetWebFiles(const std::vector<std::string>& list) = 0;
    // Selected source and web files (never dependencies or folders).
    virtual void GetSelectedFiles(std::vector<std::string>& list) const = 0;
    virtual bool FileViewHasFocus() const = 0;
};

// The kernel wizard's answers.
inline constexpr int kWizardBack = 12323;
inline constexpr int kWizardFinish = 12325;
inline constexpr int kKernelMissing = 2;

// The profile value that has the window states and the docking layout kept with the workspace.
inline constexpr const char* kWorkspaceProfileSection = "Workspace";
inline constexpr const char* kSaveWorkspaceProfileKey = "Save Workspace";

// The question before a write of the project file another program changed since
// it was read or last written: "<file>" kProjectChangedBeforeSave, then what
// Reload drops (kProjectReloadDropsUnsaved or kProjectReloadDropsNothing).
inline constexpr const char* kProjectChangedBeforeSave =
    "\n\nThis project file has been modified outside of NWB since the project was opened or last saved.\n\n"
    "Write Over: replace it with the project as NWB holds it.\n";
inline constexpr const char* kProjectReloadDropsUnsaved =
    "Reload: keep that file and open the project again from it; the project's changes not saved yet (its files, "
    "settings, breakpoints and watches) will be lost. Open source windows stay open.\n";
inline constexpr const char* kProjectReloadDropsNothing =
    "Reload: keep that file and open the project again from it; the project holds no unsaved changes, only its "
    "breakpoints and watches as they stand now are not written. Open source windows stay open.\n";
// While closing, Reload keeps their file and closes the project without writing it.
inline constexpr const char* kProjectReloadWhileClosing =
    "Reload: keep that file and close the project without writing it; the project's changes not saved yet will be "
    "lost.\n";
// The check when the program gets the focus back: "<file>" kProjectChangedOutside, then
// kProjectReloadLosesUnsaved when the project holds unsaved changes.
inline constexpr const char* kProjectChangedOutside =
    "\n\nThis project file has been modified outside of NWB.\nDo you want to open the project again from it?\n";
inline constexpr const char* kProjectReloadLosesUnsaved =
    "The project's changes not saved yet (its files, settings, breakpoints and watches) will be lost.\n";
// Reload of a project file that cannot be read: "<file>" kProjectReloadFailed, why, kProjectReloadFailedTail.
// The project is left as it was, and its file is still not written over without asking.
inline constexpr const char* kProjectReloadFailed = "\n\nThe project could not be opened again from this file: ";
inline constexpr const char* kProjectReloadFailedTail =
    ".\n\nThe project stays open as NWB holds it; its file is not written over without asking.";

// The ports that can be opened, the project's port kept when it is one of them.
std::string ChooseSerialPort(const std::string& projectPort, const std::vector<std::string>& openable);

class NrProjectCommands final : public CommandGroup, public ProjectDebugRecords {
public:
    explicit NrProjectCommands(ProjectCommandFrame& frame);

    // ---- wiring ----
    void SetProjectView(ProjectView* view) { view_ = view; }
    void SetDebugSide(ProjectCommandDebug* debug) { debug_ = debug ? debug : &noDebug_; }
    void SetShellDialogs(ShellDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &noDialogs_; }
    void SetProjectDialogs(ProjectDialogs* dialogs) { projectDialogs_ = dialogs; }
    void SetPortLister(std::function<std::vector<std::string>()> lister) { listPorts_ = std::move(lister); }
    void SetRecentProjectList(std::function<void(const std::string&)> add) { addRecent_ = std::move(add); }
    void SetMachineProfile(const MachineProfile* profile) { machine_ = profile; }
    // The kernel configuration wizard (mode in, its answer out); until it is
    // set, an installed kernel counts as one whose wizard cannot be loaded.
    void SetKernelConfigurator(std::function<int(int)> configure) { configureKernel_ = std::move(configure); }

    // The frame's command routing: false for ids that are not project commands.
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    // ---- open, close, save ----
    void OnOpenProject();
    bool OpenProject(const std::string& path);
    // What a killed save left for the one source at `path`, cleared or said in one box: run
    // before any source's document opens, whichever command opens it (swept_documents.h).
    void SayWriteLeftoversOf(const std::string& path);
    // The kept copies of files no longer where they were, said in one box at the start.
    void SayOrphanedCopies();
    bool CloseProject();
    bool CloseProjectForExit();
    void OnSaveProject() { SaveProject(); }
    bool SaveProject();
    void OnSaveAll();
    // Writes the workspace; when it cannot be written a box names it.
    bool WriteWorkspaceOrSay();
    // The check at focus: a project file another program changed since it was
    // last seen is said once, with the choice to open the project again from it.
    void CheckWorkspaceOnDisk();
    // What the file at `path` is to the open project (its workspace, its
    // layout, or a file its next build writes), none when nothing or no project is open.
    std::optional<std::string> OwnFileRole(const std::string& path);

    // ---- files ----
    void OnAddFiles();
    void OnAddNewFile();
    void OnEditDelete();
    void OnUpdateAllDependencies();
    void OnOpenFile();
    bool AddFileToProject(const std::string& path, bool refresh);
    void RefreshProjectView(const std::string& workspacePath);
    // What saves killed half way left beside the project's files: cleared, the rest said by name.
    void SayWriteLeftovers();

    // ---- new project and target ----
    void OnNewProject();
    bool CreateProjectFile(const std::string& path);
    void OnProjectTarget();
    bool IsKivoInstalled();
    bool LoadDefaultLinkerSettings(bool overlay, bool keepLibraries, const std::optional<std::string>& option);
    void RunProjectWizard();

    // ---- update rules ----
    bool CanAddFiles() const;
    bool CanAddNewFile() const;
    bool CanSaveAll() const;
    // none: leave the state as it is (Remove from Project while no window holds the focus).
    std::optional<bool> CanRemove(bool deleteKey) const;

    // ---- state ----
    const FILE_DLG_STATUS& FileDialogState(int slot) const { return fileDialogs_[static_cast<size_t>(slot)]; }
    const ConnectionSettings& GetConnectionSettings() const override { return connection_; }
    const PadSettings& GetPadSettings() const override { return pad_; }
    // The settings sheet's Pad Memory page takes the record back after OK.
    PadSettings& PadRecord() { return pad_; }
    const OTPSETTINGS& GetOtpSettings() const { return otp_; }
    // Closing or replacing the project: the OTP programming settings go back
    // to their defaults (a later project must not save the last one's), and
    // the debug side forgets the emulator's OTP and Reset+Go support.
    void ResetOtpState();
    const WindowStates& GetWindowStates() const { return windows_; }
    // The records the debugger windows read and write (their open flags).
    WindowStates& WindowStateRecords() override { return windows_; }
    const std::vector<std::string>& GetWatchList() const override { return watch_; }
    std::vector<std::string>& WatchList() { return watch_; }
    const std::array<std::vector<std::string>, kWatchTabs>& GetWatchTabs() const override { return watchTabs_; }
    const DEBUGMENUINFO& GetDebugMenu() const override { return debugMenu_; }
    bool IsSimulator() const { return simulator_; }
    int32_t GetDebuggerKind() const { return debuggerKind_; }
    bool IsIcspOnly() const { return icspOnly_; }
    bool HasOnChipDebug() const { return onChipDebug_; }
    int32_t GetMaxBreakpoints() const { return maxBreakpoints_; }
    int GetSettingsSheetGeneration() const { return settingsSheets_; }

private:
    void ResetDebugWindowState();
    void ClearWindowVisibility();
    // The watch windows' lists, where the windows exist, become the frame's.
    void TakeWatchWindowLists();
    bool AskCloseDocuments();
    // Asks whether the changed project is saved before it closes; false keeps it open.
    // A save that was refused asks again whether it closes without its changes.
    bool AskSaveProject();
    enum class SaveEnd { Saved, Declined, NotWritten, Reloaded };
    SaveEnd SaveProjectNoting(bool closing);
    // Before any write of the project file: a file that is not the one read or
    // last written is asked about (reload, write over, cancel). While closing,
    // Reload keeps their file and drops the project's changes without reopening.
    enum class WriteOverChoice { Write, Reloaded, Cancel };
    WriteOverChoice CheckWorkspaceBeforeWrite(bool closing);
    // Opens the project again from its file, dropping what it held unsaved;
    // the source windows stay open. A file that cannot be read is said with
    // why, and the project stays as it was.
    enum class ReloadEnd { Reloaded, Unreadable, NotReloaded };
    ReloadEnd ReloadProject();
    // The project file as read or last written, and as last seen by the check at focus.
    void StampWorkspace();
    void ResetProjectState();
    void WriteProject(bool askWatchWindows);
    void SetSerialSettings();
    void TakeTargetConnection();
    void ReadEmulatorValues(const std::string& emulator);
    void CreateDrivers(bool linkerBeforeAssembler);
    void LoadCompilerRecord(NrCommonCompiler& compiler);
    void StoreCompilerSwitches(NrCommonCompiler& compiler);
    void ApplyTargetDialog(const NewProjectState& state, bool markModified);
    bool IsOtpOnly() const;
    bool HasCompiler() const;
    std::vector<FileFilter> SourceFilters(bool withLibraries) const;
    FileDialogRequest AddDialogRequest(unsigned titleId, const FILE_DLG_STATUS& state, bool withLibraries) const;
    std::string ProjectFolderOrCurrent() const;

    ProjectCommandFrame& frame_;
    ProjectView* view_ = nullptr;
    NullProjectCommandDebug noDebug_;
    ProjectCommandDebug* debug_ = &noDebug_;
    NoShellDialogs noDialogs_;
    ShellDialogs* dialogs_ = &noDialogs_;
    ProjectDialogs* projectDialogs_ = nullptr;
    std::function<std::vector<std::string>()> listPorts_;
    std::function<void(const std::string&)> addRecent_;
    std::function<int(int)> configureKernel_;
    const MachineProfile* machine_ = nullptr;

    std::array<FILE_DLG_STATUS, kFileDlgCount> fileDialogs_{};
    ConnectionSettings connection_;
    PadSettings pad_;
    OTPSETTINGS otp_;
    WindowStates windows_{};
    std::vector<std::string> watch_;
    std::array<std::vector<std::string>, kWatchTabs> watchTabs_;
    DEBUGMENUINFO debugMenu_;
    bool simulator_ = false;
    int32_t debuggerKind_ = 0;
    bool icspOnly_ = false;
    bool onChipDebug_ = false;
    int32_t maxBreakpoints_ = 0;
    // Each open or new project replaces the settings sheet.
    int settingsSheets_ = 0;
    std::optional<DocumentStamp> workspaceWritten_;
    std::optional<DocumentStamp> workspaceSeen_;
    // Set while a write of the project file asks and writes: the check at focus waits.
    bool writingWorkspace_ = false;
    // Remove from Project keeps its state while no window holds the focus.
    mutable bool lastRemoveState_ = false;
};

}  // namespace nwb
