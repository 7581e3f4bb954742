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
struct CommandState;

// The views the group reaches as the frame has them today: the output panes,
// the status bar's connection pane, the Debug toolbar and the documents. The
// debugger windows come with the windows that build them.
class FrameDebugViews final : public DebugViews {
public:
    explicit FrameDebugViews(CMainFrame& frame) : m_frame(frame) {}

    void AppendDebug(const std::string& text) override;
    void ClearDebug() override;
    void AppendOtp(const std::string& text) override;
    void ResetRawCommand() override;
    void ShowRawCommandPane() override;
    void ShowToolPane() override;
    void UpdateConnectionIndicator(bool connected) override;
    void UpdateDebugToolbars() override;
    void SetStopButtonState(int state) override;
    void SaveModifiedDocuments() override;
    std::optional<std::string> ActiveDocumentPath() override;
    std::vector<std::string> OpenDocumentPaths() override;
    bool OpenSourceFile(const std::string& path) override;

private:
    CMainFrame& m_frame;
};

class FrameDebug final : public DebugWindowManager, public FrameConnection {
public:
    explicit FrameDebug(CMainFrame& frame);
    ~FrameDebug() override;
    FrameDebug(const FrameDebug&) = delete;
    FrameDebug& operator=(const FrameDebug&) = delete;

    NrDebugCommands& Group() { return *m_group; }
    const NrDebugCommands& Group() const { return *m_group; }
    NrTransferCommands& Transfers() { return *m_transfers; }

    // The frame's project opened (its target record and pad read) or closed.
    void ProjectOpened();
    void ProjectClosed();

    // The Debug, transfer and OTP commands: false for an id of neither group.
    bool QueryCommand(unsigned id, CommandState& state) const;
    bool OnCommand(unsigned id);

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
