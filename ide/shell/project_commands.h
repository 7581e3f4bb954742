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
#include "ide/shell/project_command_frame.h"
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

// The debug side as the project commands drive it: the debug windows and
// their layout, the watch windows' lists, the breakpoints, the connection
// and the OTP state.
class DebugWindowManager {
public:
    virtual ~DebugWindowManager() = default;
    virtual void RestoreDebugWindows(const DEBUGMENUINFO& menu) = 0;
    virtual void DestroyDebugWindows() = 0;
    virtual void LoadWindowLayout(const std::string& workspacePath) = 0;
    virtual void SaveWindowLayout() = 0;
    // While a debug session runs: the windows' visibility goes into the records.
    virtual void SaveDebugWindowVisibility(WindowStates& states) = 0;
    // The watch dialog's symbol names; none while the dialog does not exist.
    virtual std::optional<std::vector<std::string>> WatchDialogSymbols() = 0;
    // The C symbol watch window's four tabs; none while it does not exist.
    virtual std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() = 0;
    virtual void RemoveAllBreakpoints() = 0;
    virtual void DeleteBreakpointFiles() = 0;
    virtual void Disconnect() = 0;
    virtual void ResetOtpState() = 0;
    virtual bool HasDebugTarget() const = 0;
};

// Nothing of the debug side exists yet.
class NoDebugWindows final : public DebugWindowManager {
public:
    void RestoreDebugWindows(const DEBUGMENUINFO&) override {}
    void DestroyDebugWindows() override {}
    void LoadWindowLayout(const std::string&) override {}
    void SaveWindowLayout() override {}
    void SaveDebugWindowVisibility(WindowStates&) override {}
    std::optional<std::vector<std::string>> WatchDialogSymbols() override { return std::nullopt; }
    std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() override { return std::nullopt; }
    void RemoveAllBreakpoints() override {}
    void DeleteBreakpointFiles() override {}
    void Disconnect() override {}
    void ResetOtpState() override {}
    bool HasDebugTarget() const override { return false; }
};

// The debug target's connection settings the project commands set.
struct ConnectionSettings {
    std::string port;
    uint32_t baudRate = 0;
    int32_t addressMode = 0;
};

// The kernel wizard's answers.
inline constexpr int kWizardBack = 12323;
inline constexpr int kWizardFinish = 12325;
inline constexpr int kKernelMissing = 2;

// The ports that can be opened, the project's port kept when it is one of them.
std::string ChooseSerialPort(const std::string& projectPort, const std::vector<std::string>& openable);

class NrProjectCommands final : public CommandGroup {
public:
    explicit NrProjectCommands(ProjectCommandFrame& frame);

    // ---- wiring ----
    void SetProjectView(ProjectView* view) { m_view = view; }
    void SetDebugWindows(DebugWindowManager* debug) { m_debug = debug ? debug : &m_noDebug; }
    void SetShellDialogs(ShellDialogs* dialogs) { m_dialogs = dialogs ? dialogs : &m_noDialogs; }
    void SetProjectDialogs(ProjectDialogs* dialogs) { m_projectDialogs = dialogs; }
    void SetPortLister(std::function<std::vector<std::string>()> lister) { m_listPorts = std::move(lister); }
    void SetRecentProjectList(std::function<void(const std::string&)> add) { m_addRecent = std::move(add); }
    void SetMachineProfile(const MachineProfile* profile) { m_machine = profile; }
    // The kernel configuration wizard (mode in, its answer out); until it is
    // set, an installed kernel counts as one whose wizard cannot be loaded.
    void SetKernelConfigurator(std::function<int(int)> configure) { m_configureKernel = std::move(configure); }

    // The frame's command routing: false for ids that are not project commands.
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    // ---- open, close, save ----
    void OnOpenProject();
    bool OpenProject(const std::string& path);
    bool CloseProject();
    bool CloseProjectForExit();
    void OnSaveProject() { SaveProject(); }
    bool SaveProject();
    void OnSaveAll();
    // Writes the workspace; when it cannot be written a box names it.
    bool WriteWorkspaceOrSay();

    // ---- files ----
    void OnAddFiles();
    void OnAddNewFile();
    void OnEditDelete();
    void OnUpdateAllDependencies();
    void OnOpenFile();
    bool AddFileToProject(const std::string& path, bool refresh);
    void RefreshProjectView(const std::string& workspacePath);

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
    const FILE_DLG_STATUS& FileDialogState(int slot) const { return m_fileDialogs[static_cast<size_t>(slot)]; }
    const ConnectionSettings& GetConnectionSettings() const { return m_connection; }
    const PadSettings& GetPadSettings() const { return m_pad; }
    // The settings sheet's Pad Memory page takes the record back after OK.
    PadSettings& PadRecord() { return m_pad; }
    const OTPSETTINGS& GetOtpSettings() const { return m_otp; }
    // Closing or replacing the project: the OTP programming settings go back
    // to their defaults (a later project must not save the last one's), and
    // the debug side forgets the emulator's OTP and Reset+Go support.
    void ResetOtpState();
    const WindowStates& GetWindowStates() const { return m_windows; }
    const std::vector<std::string>& GetWatchList() const { return m_watch; }
    std::vector<std::string>& WatchList() { return m_watch; }
    const std::array<std::vector<std::string>, kWatchTabs>& GetWatchTabs() const { return m_watchTabs; }
    const DEBUGMENUINFO& GetDebugMenu() const { return m_debugMenu; }
    bool IsSimulator() const { return m_simulator; }
    int32_t GetDebuggerKind() const { return m_debuggerKind; }
    bool IsIcspOnly() const { return m_icspOnly; }
    bool HasOnChipDebug() const { return m_onChipDebug; }
    int32_t GetMaxBreakpoints() const { return m_maxBreakpoints; }
    int32_t GetBreakpointCount() const { return m_breakpointCount; }
    int GetSettingsSheetGeneration() const { return m_settingsSheets; }

private:
    void ResetDebugWindowState();
    bool AskCloseDocuments();
    bool AskSaveProject();
    void ResetProjectState();
    void WriteProject(bool askWatchWindows);
    void SetSerialSettings();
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

    ProjectCommandFrame& m_frame;
    ProjectView* m_view = nullptr;
    NoDebugWindows m_noDebug;
    DebugWindowManager* m_debug = &m_noDebug;
    NoShellDialogs m_noDialogs;
    ShellDialogs* m_dialogs = &m_noDialogs;
    ProjectDialogs* m_projectDialogs = nullptr;
    std::function<std::vector<std::string>()> m_listPorts;
    std::function<void(const std::string&)> m_addRecent;
    std::function<int(int)> m_configureKernel;
    const MachineProfile* m_machine = nullptr;

    std::array<FILE_DLG_STATUS, kFileDlgCount> m_fileDialogs{};
    ConnectionSettings m_connection;
    PadSettings m_pad;
    OTPSETTINGS m_otp;
    WindowStates m_windows{};
    std::vector<std::string> m_watch;
    std::array<std::vector<std::string>, kWatchTabs> m_watchTabs;
    DEBUGMENUINFO m_debugMenu;
    bool m_simulator = false;
    int32_t m_debuggerKind = 0;
    bool m_icspOnly = false;
    bool m_onChipDebug = false;
    int32_t m_maxBreakpoints = 0;
    int32_t m_breakpointCount = 0;
    // Each open or new project replaces the settings sheet.
    int m_settingsSheets = 0;
    // Remove from Project keeps its state while no window holds the focus.
    mutable bool m_lastRemoveState = false;
};

}  // namespace nwb
