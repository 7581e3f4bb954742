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
#include "ide/shell/debug_frame.h"
#include "ide/shell/debug_window_frame.h"
#include "ide/shell/frame_documents.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/project_commands.h"

namespace nwb {


// The editor face as the frame's documents answer it until the source editor
// takes it: document paths, opening and saving; no marks, caret or lines.
class DocumentMarks final : public EditorMarks {
public:
    explicit DocumentMarks(FrameDocuments& frame) : frame_(frame) {}
    void SaveModifiedDocuments() override;
    std::optional<std::string> ActiveDocumentPath() override;
    int CaretLine() override { return 0; }
    std::vector<std::string> OpenDocumentPaths() override;
    std::vector<int> BreakpointMarks(const std::string&) override { return {}; }
    void SetBreakpointMark(const std::string&, int, bool) override {}
    void ClearBreakpointMarks(const std::string&) override {}
    bool OpenSourceFile(const std::string& path) override;
    void GoToLine(int) override {}
    void ClearMarkers(bool) override {}
    void ShowLine(int, int) override {}

private:
    FrameDocuments& frame_;
};

// The views the group reaches as the frame has them today: the output panes,
// the status bar's connection pane, the Debug toolbar, the editor face, the
// frame's debugger windows with their memory windows, the project bar's
// function view, the register windows, the disassembly view and the debug
// dialogs the program plugs in.
class FrameDebugViews final : public DebugViews {
public:
    FrameDebugViews(DebugFrame& frame, FrameDocuments& documents, FrameDebugWindows& windows)
        : frame_(frame), documents_(documents), windows_(windows) {}
    // The source editor's face; null puts the documents' back.
    void SetEditor(EditorMarks* editor) { editor_ = editor ? editor : &documents_; }
    // The project bar's function view; null: none (silent).
    void SetFunctionView(FunctionView* view) { functionView_ = view ? view : &noFunctionView_; }
    // The program's dialogs; null: none (silent).
    void SetDialogs(DebugDialogs* dialogs) { dialogs_ = dialogs ? dialogs : &noDialogs_; }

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
    void SaveModifiedDocuments() override { editor_->SaveModifiedDocuments(); }
    std::optional<std::string> ActiveDocumentPath() override { return editor_->ActiveDocumentPath(); }
    int CaretLine() override { return editor_->CaretLine(); }
    std::vector<std::string> OpenDocumentPaths() override { return editor_->OpenDocumentPaths(); }
    std::vector<int> BreakpointMarks(const std::string& path) override { return editor_->BreakpointMarks(path); }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        editor_->SetBreakpointMark(path, line0, on);
    }
    void ClearBreakpointMarks(const std::string& path) override { editor_->ClearBreakpointMarks(path); }
    bool OpenSourceFile(const std::string& path) override { return editor_->OpenSourceFile(path); }
    void GoToLine(int line0) override { editor_->GoToLine(line0); }
    void ClearMarkers(bool positionToo) override { editor_->ClearMarkers(positionToo); }
    void ShowLine(int line0, int marker) override { editor_->ShowLine(line0, marker); }
    // DebugWindows
    void ConfigureDebugWindows() override { windows_.ConfigureDebugWindows(); }
    void ClearDebugWindowValues() override { windows_.ClearDebugWindowValues(); }
    void SetDebugWindowsOffline(bool offline) override { windows_.SetDebugWindowsOffline(offline); }
    void SetDebugWindowsValuesValid(bool valid) override { windows_.SetDebugWindowsValuesValid(valid); }
    void RefreshDebugWindows() override { windows_.RefreshDebugWindows(); }
    void HideDebugWindows() override { windows_.HideDebugWindows(); }
    void ShowDebugWindows() override { windows_.ShowDebugWindows(); }
    bool IsDebugWindowVisible(unsigned commandId) override { return windows_.IsDebugWindowVisible(commandId); }
    // MemoryViews
    void RefreshMemoryWindows() override { windows_.RefreshMemoryWindows(); }
    void ReloadMemoryWindows() override { windows_.ReloadMemoryWindows(); }
    void SetCodeMemoryOnline() override { windows_.SetCodeMemoryOnline(); }
    void DownloadIntoProgramMemory() override { windows_.DownloadIntoMemoryWindow(slot::kCodeMemory); }
    void DownloadIntoCgromMemory() override { windows_.DownloadIntoMemoryWindow(slot::kCharGenerator); }
    // DisassemblyView
    bool DisassemblyWindow(uint32_t& start, uint32_t& size, bool& visible) override {
        return windows_.DisassemblyWindow(start, size, visible);
    }
    void ShowDisassemblyWindow() override { windows_.ShowDisassemblyWindow(); }
    void ShowPcInDisassembly(uint32_t pc, int mode) override { windows_.ShowPcInDisassembly(pc, mode); }
    void SetDisassemblyBinding(NrDisassembly* binding) override { windows_.SetDisassemblyBinding(binding); }
    // RegisterViews
    void KeepRegisterWindowState() override { windows_.KeepRegisterWindowState(); }
    bool IsExtRegisterDualBuffered() override { return windows_.IsExtRegisterDualBuffered(); }
    int ExternalRegisterBankCount() override { return windows_.ExternalRegisterBankCount(); }
    bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) override {
        return windows_.ExternalRegisterBankRange(bank, start, size);
    }
    // FunctionView
    void ShowFunctionViewTab() override { functionView_->ShowFunctionViewTab(); }
    void FillFunctionTree() override { functionView_->FillFunctionTree(); }
    void HideFunctionViewTab() override { functionView_->HideFunctionViewTab(); }
    // DebugDialogs
    void CloseOtpSheet() override { dialogs_->CloseOtpSheet(); }
    void OnOtpOptions() override { dialogs_->OnOtpOptions(); }
    bool RunBreakpointsDialog(NrDebugCommands& group, uint32_t romSize, std::string& goFile, int& goLine) override {
        return dialogs_->RunBreakpointsDialog(group, romSize, goFile, goLine);
    }
    bool RunEmulatorConfigDialog(targetconn::NrEmulConfig& record) override {
        return dialogs_->RunEmulatorConfigDialog(record);
    }

private:
    DebugFrame& frame_;
    DocumentMarks documents_;
    EditorMarks* editor_ = &documents_;
    FrameDebugWindows& windows_;
    NullFunctionView noFunctionView_;
    FunctionView* functionView_ = &noFunctionView_;
    NullDebugDialogs noDialogs_;
    DebugDialogs* dialogs_ = &noDialogs_;
};

// What the frame's debugger windows read of the debug side, the device and the project.
class FrameWindowHost final : public DebugWindowHost {
public:
    FrameWindowHost(DebugWindowFrame& frame, NrProjectCommands& projectCommands)
        : frame_(frame), projectCommands_(projectCommands) {}
    void SetGroup(NrDebugCommands* group) { group_ = group; }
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
    const StackFrames& CallStackFrames() const { return frames_; }

private:
    DebugWindowFrame& frame_;
    NrProjectCommands& projectCommands_;
    NrDebugCommands* group_ = nullptr;
    StackFrames frames_;
};

class FrameDebug final : public CommandGroup, public DebugWindowManager, public FrameConnection {
public:
    // `frame` is seen by the debug side as three faces: its own, the
    // windows' and the documents'.
    FrameDebug(DebugFrame& frame, DebugWindowFrame& windowFrame, FrameDocuments& documents);
    ~FrameDebug() override;
    FrameDebug(const FrameDebug&) = delete;
    FrameDebug& operator=(const FrameDebug&) = delete;

    NrDebugCommands& Group() { return *group_; }
    const NrDebugCommands& Group() const { return *group_; }
    NrTransferCommands& Transfers() { return *transfers_; }
    FrameDebugViews& Views() { return views_; }
    FrameDebugWindows& Windows() { return windows_; }
    // What the debugger windows ask of the frame.
    DebugWindowServices& WindowServices() { return windowServices_; }
    MemoryServices& MemoryWindowServices() { return memoryServices_; }
    DisassemblyServices& DisassemblyWindowServices() { return disassemblyServices_; }
    // The register windows' transfers.
    RegisterAccess& Registers() { return *registers_; }

    // The group's, the transfer side's and the debugger windows' ids, and
    // Emulator Configuration; the end of a session puts the Build menu back.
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
    DebugFrame& frame_;
    FrameWindowHost windowHost_;
    FrameWindowServices windowServices_;
    FrameMemoryServices memoryServices_;
    FrameDisassemblyServices disassemblyServices_;
    FrameDebugWindows windows_;
    FrameDebugViews views_;
    std::unique_ptr<NrDebugCommands> group_;
    std::unique_ptr<NrTransferCommands> transfers_;
    std::unique_ptr<FrameRegisterAccess> registers_;
};

}  // namespace nwb
