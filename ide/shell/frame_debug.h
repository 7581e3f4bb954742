// The frame's debug side: the one debug command group and the transfer
// commands over it, joined to the frame's project, database, build side,
// pad settings, output panes, status bar and dispatcher. It is what the
// project commands drive of the debug side (DebugWindowManager) and the
// connection the frame's close path and Raw Command pane use.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/transfer_commands.h"
#include "ide/shell/debug_window_services.h"
#include "ide/shell/frame_debug_windows.h"
#include "ide/shell/frame_register_access.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/project_commands.h"

namespace nwb {

class CMainFrame;

// The editor face as the frame's documents answer it until the source editor
// takes it: document paths, opening and saving; no marks, caret or lines.
class DocumentMarks final : public EditorMarks {
public:
    explicit DocumentMarks(CMainFrame& frame) : m_frame(frame) {}
    void SaveModifiedDocuments() override;
    std::optional<std::string> ActiveDocumentPath() override;
    int CaretLine() override { return 0; }
    std::vector<std::string> OpenDocumentPaths() override;
    std::vector<int> BreakpointMarks(const std::string&) override { return {}; }
    void SetBreakpointMark(const std::string&, int, bool) override {}
    void ClearBreakpointMarks(const std::string&) override {}
    bool OpenSourceFile(const std::string& path) override;
    void GoToLine(int) override {}

private:
    CMainFrame& m_frame;
};

// The views the group reaches as the frame has them today: the output panes,
// the status bar's connection pane, the Debug toolbar, the editor face, the
// frame's debugger windows with their memory windows, the project bar's
// function view, the register windows, the disassembly view and the debug
// dialogs the program plugs in.
class FrameDebugViews final : public DebugViews {
public:
    FrameDebugViews(CMainFrame& frame, FrameDebugWindows& windows)
        : m_frame(frame), m_documents(frame), m_windows(windows) {}
    // The source editor's face; null puts the documents' back.
    void SetEditor(EditorMarks* editor) { m_editor = editor ? editor : &m_documents; }
    // The project bar's function view; null: none (silent).
    void SetFunctionView(FunctionView* view) { m_functionView = view ? view : &m_noFunctionView; }
    // The program's dialogs; null: none (silent).
    void SetDialogs(DebugDialogs* dialogs) { m_dialogs = dialogs ? dialogs : &m_noDialogs; }

    // DebugPanes
    void AppendDebug(const std::string& text) override;
    void ClearDebug() override;
    void AppendOtp(const std::string& text) override;
    void ResetRawCommand() override;
    void ShowRawCommandPane() override;
    void ShowToolPane() override;
    // DebugStatus
    void UpdateConnectionIndicator(bool connected) override;
    void UpdateStatusBar() override;
    void BringToFront() override;
    // DebugMenus
    void InsertDebugMenu() override;
    void SetViewMenu(int resource) override;
    void UpdateDebugToolbars() override;
    void SetStopButtonState(int state) override;
    // EditorMarks
    void SaveModifiedDocuments() override { m_editor->SaveModifiedDocuments(); }
    std::optional<std::string> ActiveDocumentPath() override { return m_editor->ActiveDocumentPath(); }
    int CaretLine() override { return m_editor->CaretLine(); }
    std::vector<std::string> OpenDocumentPaths() override { return m_editor->OpenDocumentPaths(); }
    std::vector<int> BreakpointMarks(const std::string& path) override { return m_editor->BreakpointMarks(path); }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        m_editor->SetBreakpointMark(path, line0, on);
    }
    void ClearBreakpointMarks(const std::string& path) override { m_editor->ClearBreakpointMarks(path); }
    bool OpenSourceFile(const std::string& path) override { return m_editor->OpenSourceFile(path); }
    void GoToLine(int line0) override { m_editor->GoToLine(line0); }
    // DebugWindows
    void ConfigureDebugWindows() override { m_windows.ConfigureDebugWindows(); }
    void ClearDebugWindowValues() override { m_windows.ClearDebugWindowValues(); }
    void SetDebugWindowsOffline(bool offline) override { m_windows.SetDebugWindowsOffline(offline); }
    void SetDebugWindowsValuesValid(bool valid) override { m_windows.SetDebugWindowsValuesValid(valid); }
    void RefreshDebugWindows() override { m_windows.RefreshDebugWindows(); }
    void HideDebugWindows() override { m_windows.HideDebugWindows(); }
    void ShowDebugWindows() override { m_windows.ShowDebugWindows(); }
    bool IsDebugWindowVisible(unsigned commandId) override { return m_windows.IsDebugWindowVisible(commandId); }
    // MemoryViews
    void RefreshMemoryWindows() override { m_windows.RefreshMemoryWindows(); }
    void ReloadMemoryWindows() override { m_windows.ReloadMemoryWindows(); }
    void SetCodeMemoryOnline() override { m_windows.SetCodeMemoryOnline(); }
    // DisassemblyView
    bool DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) override {
        return m_windows.DisassemblyWindow(start, size, visible);
    }
    void ShowDisassemblyWindow() override { m_windows.ShowDisassemblyWindow(); }
    void ShowPcInDisassembly(uint32_t pc, int mode) override { m_windows.ShowPcInDisassembly(pc, mode); }
    void SetDisassemblyBinding(NrDisassembly* binding) override { m_windows.SetDisassemblyBinding(binding); }
    // RegisterViews
    void KeepRegisterWindowState() override { m_windows.KeepRegisterWindowState(); }
    bool IsExtRegisterDualBuffered() override { return m_windows.IsExtRegisterDualBuffered(); }
    int ExternalRegisterBankCount() override { return m_windows.ExternalRegisterBankCount(); }
    bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) override {
        return m_windows.ExternalRegisterBankRange(bank, start, size);
    }
    // FunctionView
    void ShowFunctionViewTab() override { m_functionView->ShowFunctionViewTab(); }
    void FillFunctionTree() override { m_functionView->FillFunctionTree(); }
    void HideFunctionViewTab() override { m_functionView->HideFunctionViewTab(); }
    // DebugDialogs
    void CloseOtpSheet() override { m_dialogs->CloseOtpSheet(); }
    void OnOtpOptions() override { m_dialogs->OnOtpOptions(); }
    bool RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile, int& goLine) override {
        return m_dialogs->RunBreakpointsDialog(group, romSize, goFile, goLine);
    }
    bool RunEmulatorConfigDialog(targetconn::NrEmulConfig& record) override {
        return m_dialogs->RunEmulatorConfigDialog(record);
    }

private:
    CMainFrame& m_frame;
    DocumentMarks m_documents;
    EditorMarks* m_editor = &m_documents;
    FrameDebugWindows& m_windows;
    NullFunctionView m_noFunctionView;
    FunctionView* m_functionView = &m_noFunctionView;
    NullDebugDialogs m_noDialogs;
    DebugDialogs* m_dialogs = &m_noDialogs;
};

// What the frame's debugger windows read of the debug side, the device and the project.
class FrameWindowHost final : public DebugWindowHost {
public:
    explicit FrameWindowHost(CMainFrame& frame) : m_frame(frame) {}
    void SetGroup(NrDebugCommands* group) { m_group = group; }
    bool IsDebugging() override;
    bool IsDebugRun() override;
    bool IsHalted() override;
    bool IsOtpRunning() override;
    bool IsLineStepping() override;
    std::vector<std::string> CallStackLines() override;
    DebugWindowDevice Device() override;
    void ShowCreateFailure(const std::string& text) override;
    bool LayoutFileEnabled() override;
    WindowStates& States() override;
    void CopyProjectWindowStates() override;
    std::vector<std::string> WatchNames() override;
    CWatchTabTexts CWatchLists() override;
    RegisterWindowConfig RegisterTables() override;
    void HoldTargetFrame(bool hold) override;
    // The frames of the last call-stack refresh.
    const StackFrames& CallStackFrames() const { return m_frames; }

private:
    CMainFrame& m_frame;
    NrDebugCommands* m_group = nullptr;
    StackFrames m_frames;
};

class FrameDebug final : public CommandGroup, public DebugWindowManager, public FrameConnection {
public:
    explicit FrameDebug(CMainFrame& frame);
    ~FrameDebug() override;
    FrameDebug(const FrameDebug&) = delete;
    FrameDebug& operator=(const FrameDebug&) = delete;

    NrDebugCommands& Group() { return *m_group; }
    const NrDebugCommands& Group() const { return *m_group; }
    NrTransferCommands& Transfers() { return *m_transfers; }
    FrameDebugViews& Views() { return m_views; }
    FrameDebugWindows& Windows() { return m_windows; }
    // What the debugger windows ask of the frame.
    DebugWindowServices& WindowServices() { return m_windowServices; }
    MemoryServices& MemoryWindowServices() { return m_memoryServices; }
    DisassemblyServices& DisassemblyWindowServices() { return m_disassemblyServices; }
    // The register windows' transfers.
    RegisterAccess& Registers() { return *m_registers; }

    // The group's and the transfer side's ids; the end of a session puts the
    // Build menu back.
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    // The frame's project opened (its target record and pad read) or closed.
    void ProjectOpened();
    void ProjectClosed();

    // Project > Emulator Configuration... and a click on the status bar's
    // connection pane (the same rule): the dialog on the connection's settings;
    // a change goes into the project's serial settings.
    bool CanConfigureEmulator() const;
    void OnEmulatorConfiguration();

    // ---- DebugWindowManager ----
    void RestoreDebugWindows(const DEBUGMENUINFO& menu) override;
    void DestroyDebugWindows() override;
    void LoadWindowLayout(const std::string& workspacePath) override;
    void SaveWindowLayout() override;
    void SaveDebugWindowVisibility(WindowStates& states) override;
    std::optional<std::vector<std::string>> WatchDialogSymbols() override;
    std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() override;
    void RemoveAllBreakpoints() override;
    void DeleteBreakpointFiles() override;
    void Disconnect() override;
    void ResetOtpState() override;
    bool HasDebugTarget() const override;

    // ---- FrameConnection ----
    bool IsConnected() const override;
    bool IsDebugSession() const override;
    void EndSessionForClose() override;
    void CloseForClose() override;
    std::vector<uint8_t> SendRaw(const std::vector<uint8_t>& bytes) override;

private:
    CMainFrame& m_frame;
    FrameWindowHost m_windowHost;
    FrameWindowServices m_windowServices;
    FrameMemoryServices m_memoryServices;
    FrameDisassemblyServices m_disassemblyServices;
    FrameDebugWindows m_windows;
    FrameDebugViews m_views;
    std::unique_ptr<NrDebugCommands> m_group;
    std::unique_ptr<NrTransferCommands> m_transfers;
    std::unique_ptr<FrameRegisterAccess> m_registers;
};

}  // namespace nwb
