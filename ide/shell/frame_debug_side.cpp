/*
 * Joins the debug command group, the transfer commands and the debugger windows into one object
 * that the frame drives. The constructor wires them together and hands the build side callbacks
 * into the group; the destructor undoes that link. Command ids pass through Query and Run, which
 * answer two dialog commands here and offer the rest to the group, the transfers and the windows
 * in turn. The remaining methods mostly forward project, window layout and close requests to the
 * group or the windows. The group's session state is shared by all of them and decides menus,
 * dialog access and raw sends.
 */
#include "ide/shell/frame_debug_side.h"

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/family_rows.h"
#include "ide/project/error.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/views/window_commands.h"

namespace nwb {
namespace {
// The Raw Command pane's longest answer.
constexpr int kRawAnswerSize = 256;
}  // namespace

// ---- the group ----

FrameDebugSide::FrameDebugSide(DebugSideFrame& frame, DebugWindowFrame& windowFrame, FrameDocuments& documents)
    : frame_(frame),
      windowHost_(windowFrame, frame.DebugRecords()),
      windowServices_(windowFrame, *this),
      memoryServices_(windowFrame, *this),
      disassemblyServices_(*this),
      windows_(windowHost_),
      bars_(frame, windows_),
      documents_(documents),
      group_(std::make_unique<NrDebugCommands>(frame.GetUi(),
                                               DebugFaces{&bars_, &bars_, &bars_, &documents_, &windows_, &windows_,
                                                          &windows_, &windows_, &noFunctionView_, &noDialogs_},
                                               frame.GetDispatcher())),
      transfers_(std::make_unique<NrTransferCommands>(*group_)),
      registers_(std::make_unique<FrameRegisterAccess>(*group_, windows_)) {
    // The group needs the windows as faces and the windows need their host, so the host is built
    // first without a group and gets it here.
    windowHost_.SetGroup(group_.get());
    transfers_->Install(*group_);
    group_->SetProgramFolder(frame.GetProgramFolder());
    group_->SetDatabase(&frame.GetMcuDatabase());
    group_->SetBuildService(&frame.GetBuildService());
    group_->SetFrameServices(&frame.GetFrameServices());
    group_->SetPadSettings(&frame.DebugRecords().GetPadSettings());
    // The build side's factory is the one creator of the debug target; its
    // connection is the group's.
    DebugTargetParts parts;
    parts.host = group_.get();
    // These callbacks capture this and look up the group when called, so they must not run after
    // this object is gone; the destructor leaves the build side for that reason.
    parts.norvaneConnection = [this] { return group_->MakeTargetConnection(); };
    parts.xtensaConnection = [this] { return group_->MakeXtensaConnection(); };
    parts.targetChanged = [this](NrCommonDebugger* target) { group_->SetDebugger(target); };
    // The ICSP-only flag is read anew at each call, so a later change in the project state is
    // seen.
    frame.JoinBuildSide(std::move(parts), [this] { return group_->ProjectState().icspOnly; },
                        [this] { group_->OnDownload(); });
}

// Both steps run in the body, while the group member still exists.
FrameDebugSide::~FrameDebugSide() {
    // The target names the group as its host and talks through its connection.
    group_->ReleaseTargetConnection();
    frame_.LeaveBuildSide();
}

// Swaps the face pointer inside the group. The editor is not owned here, so its owner must pass
// null before destroying it; the document face then takes over.
void FrameDebugSide::SetEditor(EditorMarks* editor) {
    group_->Faces().editor = editor ? editor : &documents_;
}

void FrameDebugSide::SetFunctionView(FunctionView* view) {
    group_->Faces().functions = view ? view : &noFunctionView_;
}

void FrameDebugSide::SetDialogs(DebugDialogs* dialogs) { group_->Faces().dialogs = dialogs ? dialogs : &noDialogs_; }

// The group must hold the project before its open handler runs; ProjectClosed mirrors this and
// clears the pointer only after the close handler.
void FrameDebugSide::ProjectOpened() {
    group_->SetProject(&frame_.GetProject());
    group_->OnProjectOpened();
}

void FrameDebugSide::ProjectClosed() {
    group_->OnProjectClosed();
    group_->SetProject(nullptr);
}

bool FrameDebugSide::Query(unsigned id, CommandState& state) {
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        state = {};
        state.enabled = CanConfigureEmulator();
        return true;
    }
    // The first one that knows the id fills the state, and the later ones are not asked.
    return group_->Query(id, state) || transfers_->Query(id, state) || windows_.QueryCommand(id, state);
}

bool FrameDebugSide::Run(unsigned id) {
    // The windows own the OTP sheet and the emulator dialog: only their rules are the groups'.
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        // The rule is tested again because Run can be called without a Query. A refused command
        // still counts as handled.
        if (CanConfigureEmulator()) OnEmulatorConfiguration();
        return true;
    }
    if (id == res::ID_OTP_OPTIONS) {
        CommandState state;
        if (transfers_->Query(id, state) && state.enabled) group_->Faces().dialogs->OnOtpOptions();
        return true;
    }
    // Taken before the command runs so the two states can be compared: open before and closed
    // after restores the Build menu, while closed before and open after does not.
    const bool session = IsDebugSession();
    const bool handled = group_->Run(id) || transfers_->Run(id) || windows_.OnCommand(id);
    // The end of a debug session puts the Build menu back.
    if (session && !IsDebugSession())
        if (FrameWindow* window = frame_.Window()) window->InsertBuildMenu();
    return handled;
}

bool FrameDebugSide::CanConfigureEmulator() const {
    return !group_->Session().IsConnected() && frame_.IsProjectOpen() && !group_->ProjectState().simulator;
}

void FrameDebugSide::OnEmulatorConfiguration() {
    targetconn::NrCommonComm* comm = group_->GetComm();
    if (comm == nullptr) return;
    // A reference, so the port and baud rate filled in below stay in the connection's record even
    // when the dialog returns false; only the project is then left untouched.
    targetconn::NrEmulConfig& record = comm->Config();
    // A record nothing has configured yet starts from the project's serial settings.
    if (record.GetCommPort().empty()) {
        const ConnectionSettings& project = frame_.DebugRecords().GetConnectionSettings();
        record.SetCommPort(project.port);
        record.SetBaudRate(project.baudRate);
    }
    if (!group_->Faces().dialogs->RunEmulatorConfigDialog(record)) return;
    NrProject& project = frame_.GetProject();
    project.SetComSettings(record.GetCommPort(), std::to_string(record.GetBaudRate()));
    project.SetModified(1);
}

// ---- ProjectCommandDebug ----

void FrameDebugSide::RestoreDebugWindows(const DEBUGMENUINFO& menu) { windows_.RestoreDebugWindows(menu); }
void FrameDebugSide::DestroyDebugWindows() { windows_.DestroyDebugWindows(); }
void FrameDebugSide::LoadWindowLayout(const std::string& workspacePath) { windows_.LoadWindowLayout(workspacePath); }
void FrameDebugSide::SaveWindowLayout() { windows_.SaveWindowLayout(frame_.GetProject().GetWorkspacePath()); }
void FrameDebugSide::SaveDebugWindowVisibility(WindowStates& states) { windows_.SaveDebugWindowVisibility(states); }

// No value means there is no watch window, which differs from a window with an empty list.
std::optional<std::vector<std::string>> FrameDebugSide::WatchDialogSymbols() {
    if (!windows_.Watch()) return std::nullopt;
    return windows_.Watch()->GetSymbolNames();
}

std::optional<std::array<std::vector<std::string>, kWatchTabs>> FrameDebugSide::CWatchTabs() {
    if (!windows_.CSymbolWatch()) return std::nullopt;
    return windows_.CSymbolWatch()->GetExpressions();
}

void FrameDebugSide::HandWatchLists() { windows_.HandWatchLists(); }

void FrameDebugSide::RemoveAllBreakpoints() { group_->DropAllBreakpoints(); }
void FrameDebugSide::DeleteBreakpointFiles() { group_->Breakpoints().DeleteBreakpointFiles(); }
void FrameDebugSide::Disconnect() { group_->OnDisconnect(); }
void FrameDebugSide::ResetOtpState() { group_->ResetOtpState(); }
bool FrameDebugSide::HasDebugTarget() const { return group_->GetDebugger() != nullptr; }
// Reruns the open handler for the project the group already holds, without setting it again.
void FrameDebugSide::TargetChanged() { group_->OnProjectOpened(); }
bool FrameDebugSide::IsWaitingOnTarget() const { return group_->Session().IsLinkWaiting(); }
// Wider than IsWaitingOnTarget: a command under way counts even when the link itself is not
// waiting.
bool FrameDebugSide::IsInTargetWait() const {
    return group_->Session().IsLinkWaiting() || group_->Session().IsCommandUnderWay();
}

// ---- FrameConnection ----

bool FrameDebugSide::IsConnected() const { return group_->Session().IsConnected(); }
bool FrameDebugSide::IsDebugSession() const { return group_->Session().IsSessionOpen(); }

// Only NrErrorHandling is swallowed, so a failed stop still reaches EndDebugSession.
void FrameDebugSide::EndSessionForClose() {
    try {
        group_->SendCommand(targetconn::code::kStop);
    } catch (const NrErrorHandling&) {
        // The window closes anyway; the failure was reported by the command path.
    }
    group_->EndDebugSession(false);
}

void FrameDebugSide::CloseForClose() { group_->CloseConnection(); }

std::vector<uint8_t> FrameDebugSide::SendRaw(const std::vector<uint8_t>& bytes) {
    if (!group_->Session().IsConnected()) throw NrErrorHandling(static_cast<unsigned>(res::IDS_ERR_SEND_COMMAND));
    // Sized in full beforehand because the group writes through a raw pointer; the returned count
    // then trims it, so a 3-byte answer leaves 3 of the 256 bytes.
    std::vector<uint8_t> answer(kRawAnswerSize);
    const int n = group_->SendRawCommand(bytes.data(), static_cast<int>(bytes.size()), answer.data(), kRawAnswerSize);
    answer.resize(static_cast<size_t>(n));
    return answer;
}

}  // namespace nwb
