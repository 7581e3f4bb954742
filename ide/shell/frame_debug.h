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
// the status bar's connection pane, the Debug toolbar and the editor face.
// The debugger windows, the function view and the dialogs come with the
// windows that build them; until then their faces answer silently.
class FrameDebugViews final : public DebugViews,
                              private NullDebugWindows,
                              private NullMemoryViews,
                              private NullDisassemblyView,
                              private NullRegisterViews,
                              private NullFunctionView,
                              private NullDebugDialogs {
public:
    explicit FrameDebugViews(CMainFrame& frame) : m_frame(frame), m_documents(frame) {}
    // The source editor's face; null puts the documents' back.
    void SetEditor(EditorMarks* editor) { m_editor = editor ? editor : &m_documents; }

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

private:
    CMainFrame& m_frame;
    DocumentMarks m_documents;
    EditorMarks* m_editor = &m_documents;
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

    // The group's and the transfer side's ids; the end of a session puts the
    // Build menu back.
    bool Query(unsigned id, CommandState& state) override;
    bool Run(unsigned id) override;

    // The frame's project opened (its target record and pad read) or closed.
    void ProjectOpened();
    void ProjectClosed();

    // ---- DebugWindowManager ----
    // No debugger window exists yet: these have no window to restore, destroy
    // or lay out, and record no visibility.
    void RestoreDebugWindows(const DEBUGMENUINFO& menu) override;
    void DestroyDebugWindows() override;
    void LoadWindowLayout(const std::string& workspacePath) override;
    void SaveWindowLayout() override;
    void SaveDebugWindowVisibility(WindowStates& states) override;
    std::optional<std::vector<std::string>> WatchDialogSymbols() override { return std::nullopt; }
    std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() override { return std::nullopt; }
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
    FrameDebugViews m_views;
    std::unique_ptr<NrDebugCommands> m_group;
    std::unique_ptr<NrTransferCommands> m_transfers;
};

}  // namespace nwb
