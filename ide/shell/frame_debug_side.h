// The frame's debug side: the one debug command group and the transfer
// commands over it, joined to the frame's project, database, build side,
// pad settings and dispatcher, and the group's faces joined to their owners:
// the frame's bars, the debugger window set, the documents' editor face until
// the source editor is plugged in, and the function view and dialogs the
// program plugs in. It is what the project commands drive of the debug side
// (ProjectCommandDebug) and the connection the frame's close path and Raw
// Command pane use.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/transfer_commands.h"
#include "ide/shell/debug_side_frame.h"
#include "ide/shell/debug_window_frame.h"
#include "ide/shell/document_marks.h"
#include "ide/shell/frame_debug_bars.h"
#include "ide/shell/frame_disassembly_services.h"
#include "ide/shell/frame_documents.h"
#include "ide/shell/frame_memory_services.h"
#include "ide/shell/frame_register_access.h"
#include "ide/shell/frame_watch_window_services.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/frame_window_set_host.h"
#include "ide/shell/project_command_debug.h"
#include "ide/shell/project_commands.h"
#include "ide/views/debug_window_set.h"

namespace nwb {

class FrameDebugSide final : public CommandGroup, public ProjectCommandDebug, public FrameConnection {
public:
    // `frame` is seen by the debug side as three faces: its own, the
    // windows' and the documents'.
    FrameDebugSide(DebugSideFrame& frame, DebugWindowFrame& windowFrame, FrameDocuments& documents);
    ~FrameDebugSide() override;
    FrameDebugSide(const FrameDebugSide&) = delete;
    FrameDebugSide& operator=(const FrameDebugSide&) = delete;

    NrDebugCommands& Group() { return *group_; }
    const NrDebugCommands& Group() const { return *group_; }
    NrTransferCommands& Transfers() { return *transfers_; }
    DebugWindowSet& Windows() { return windows_; }
    // The group's editor face: the source editor's door once plugged in, else the documents'.
    EditorMarks& Editor() { return *group_->Faces().editor; }

    // The faces the program plugs into the group as its windows come; null puts back the
    // documents' editor face, no function view and no dialogs (silent).
    void SetEditor(EditorMarks* editor);
    void SetFunctionView(FunctionView* view);
    void SetDialogs(DebugDialogs* dialogs);
    // What the debugger windows ask of the frame.
    WatchWindowServices& WindowServices() { return windowServices_; }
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

    // ---- ProjectCommandDebug ----
    void RestoreDebugWindows(const DEBUGMENUINFO& menu) override;
    void DestroyDebugWindows() override;
    void LoadWindowLayout(const std::string& workspacePath) override;
    void SaveWindowLayout() override;
    void SaveDebugWindowVisibility(WindowStates& states) override;
    std::optional<std::vector<std::string>> WatchDialogSymbols() override;
    std::optional<std::array<std::vector<std::string>, kWatchTabs>> CWatchTabs() override;
    void HandWatchLists() override;
    void RemoveAllBreakpoints() override;
    void DeleteBreakpointFiles() override;
    void Disconnect() override;
    void ResetOtpState() override;
    bool HasDebugTarget() const override;
    void TargetChanged() override;
    bool IsWaitingOnTarget() const override;
    // A command waits for the target: a step's run or a link exchange pumping the window.
    bool IsInTargetWait() const;

    // ---- FrameConnection ----
    bool IsConnected() const override;
    bool IsDebugSession() const override;
    void EndSessionForClose() override;
    void CloseForClose() override;
    std::vector<uint8_t> SendRaw(const std::vector<uint8_t>& bytes) override;

private:
    DebugSideFrame& frame_;
    FrameWindowSetHost windowHost_;
    FrameWatchWindowServices windowServices_;
    FrameMemoryServices memoryServices_;
    FrameDisassemblyServices disassemblyServices_;
    DebugWindowSet windows_;
    FrameDebugBars bars_;
    DocumentMarks documents_;
    NullFunctionView noFunctionView_;
    NullDebugDialogs noDialogs_;
    std::unique_ptr<NrDebugCommands> group_;
    std::unique_ptr<NrTransferCommands> transfers_;
    std::unique_ptr<FrameRegisterAccess> registers_;
};

}  // namespace nwb
