/*
 * Joins the debug command group to the main frame. FrameDebug offers each menu command to the
 * group, the transfer commands and the debug windows in turn, while the views, document marks and
 * window host are thin adapters through which those parts reach the frame's panes, menus,
 * documents and project. The debug target itself is made by the frame's build tools from parts
 * registered in the constructor, and the destructor withdraws those parts while the group still
 * exists.
 */
#include "ide/shell/frame_debug.h"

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

// ---- views ----

void FrameDebugViews::AppendDebug(const std::string& text) { frame_.OutputDebug(text); }
void FrameDebugViews::ClearDebug() { frame_.GetOutputBar().ClearDebug(); }
void FrameDebugViews::AppendOtp(const std::string& text) { frame_.OutputOTP(text); }
void FrameDebugViews::ResetRawCommand() { frame_.GetOutputBar().ResetRawCommand(); }
void FrameDebugViews::ShowRawCommandPane() { frame_.GetOutputBar().ShowRawCommandPane(); }
void FrameDebugViews::ShowToolPane() { frame_.GetOutputBar().ShowToolPane(); }
void FrameDebugViews::UpdateConnectionIndicator(bool) { frame_.UpdateConnectionIndicator(); }

void FrameDebugViews::UpdateStatusBar() {
    // Each status pane repaints as it is set; the connection pane is the one the group changes.
    frame_.UpdateConnectionIndicator();
}

void FrameDebugViews::BringToFront() {
    // The frame's window is the only top-level window the debug commands use; it stays where it is.
}

void FrameDebugViews::InsertDebugMenu() {
    // The frame may have no window, in which case the menu and toolbar steps are skipped.
    if (FrameWindow* window = frame_.Window()) window->InsertDebugMenu();
    UpdateDebugToolbars();
}

void FrameDebugViews::SetViewMenu(int resource) {
    FrameWindow* window = frame_.Window();
    if (!window) return;
    std::vector<unsigned> ids = DebugWindowMenuCommands(resource, frame_.ProjectCommands().GetDebugMenu());
    // A window the factory did not make (not built for this front end) gets no item: its toggle
    // would do nothing.
    std::erase_if(ids, [&](unsigned id) {
        // An id that maps to no window command is dropped as well. That test must come first,
        // because the slot is read from the result.
        const auto command = WindowCommandOf(id);
        return !command || !windows_.Window(command->slot);
    });
    window->SetViewMenu(resource, ids);
}

void FrameDebugViews::UpdateDebugToolbars() {
    if (FrameWindow* window = frame_.Window()) window->UpdateToolbar(res::IDW_DEBUG_BAR);
}

void FrameDebugViews::SetStopButtonState(int) {
    // The bar asks the group's rule, which already answers Stop Running while a step pumps.
    UpdateDebugToolbars();
}

void DocumentMarks::SaveModifiedDocuments() { frame_.SaveModifiedDocuments(); }

std::optional<std::string> DocumentMarks::ActiveDocumentPath() {
    std::string path;
    frame_.GetActiveDocumentPath(path);
    // The frame reports the path through a string; one left empty means there is no path to give.
    if (path.empty()) return std::nullopt;
    return path;
}

std::vector<std::string> DocumentMarks::OpenDocumentPaths() {
    std::vector<std::string> out;
    DocumentList& documents = frame_.Documents();
    for (int i = 0; i < documents.Count(); ++i) out.push_back(documents.PathAt(i));
    return out;
}

bool DocumentMarks::OpenSourceFile(const std::string& path) {
    // The frame works on a copy, so whatever it does to the string does not reach the caller.
    std::string opened = path;
    return frame_.OpenSourceFile(opened);
}

// ---- the group ----

FrameDebug::FrameDebug(DebugFrame& frame, DebugWindowFrame& windowFrame, FrameDocuments& documents)
    : frame_(frame),
      windowHost_(windowFrame, frame.ProjectCommands()),
      windowServices_(windowFrame, *this),
      memoryServices_(windowFrame, *this),
      disassemblyServices_(*this),
      windows_(windowHost_),
      views_(frame, documents, windows_),
      group_(std::make_unique<NrDebugCommands>(frame.GetUi(), views_, frame.GetDispatcher())),
      transfers_(std::make_unique<NrTransferCommands>(*group_)),
      registers_(std::make_unique<FrameRegisterAccess>(*group_, windows_)) {
    // The window host is built without the group, yet its state queries go straight through this
    // pointer, so it has to be set before a window asks anything.
    windowHost_.SetGroup(group_.get());
    transfers_->Install(*group_);
    // The group gets its folder, database, services and settings before the target parts are
    // handed over below, so a target created from them finds its host already equipped.
    group_->SetProgramFolder(frame.GetProgramFolder());
    group_->SetDatabase(&frame.GetMcuDatabase());
    group_->SetBuildService(&frame.Build());
    group_->SetFrameServices(&frame.GetFrameServices());
    group_->SetPadSettings(&frame.ProjectCommands().GetPadSettings());
    // The build side's factory is the one creator of the debug target; its
    // connection is the group's.
    DebugTargetParts parts;
    // The parts hold a bare pointer to the group and callbacks that capture this object. They are
    // valid only while both live, which is why the destructor replaces them.
    parts.host = group_.get();
    // The connections are made when the factory calls these, not here, so each reflects the
    // group's state at that moment.
    parts.norvaneConnection = [this] { return group_->MakeTargetConnection(); };
    parts.xtensaConnection = [this] { return group_->MakeXtensaConnection(); };
    // Keeps the group's target pointer in step with the build tools, which create and delete the
    // target.
    parts.targetChanged = [this](NrCommonDebugger* target) { group_->SetDebugger(target); };
    frame.Build().Tools().SetDebugTargetParts(std::move(parts));
    // The first callback is asked for the project's current setting each time it is called; the
    // second runs the group's own download command.
    frame.Build().SetIcspDownload([this] { return group_->ProjectState().icspOnly; },
                                  [this] { group_->OnDownload(); });
}

FrameDebug::~FrameDebug() {
    // The target names the group as its host and talks through its connection.
    group_->ReleaseTargetConnection();
    // Members are destroyed only after this body, so the group is still there as host while the
    // target is deleted. The parts are cleared last and therefore remain in place during the
    // deletion.
    frame_.Build().Tools().DeleteDebugger();
    frame_.Build().Tools().SetDebugTargetParts({});
}

void FrameDebug::ProjectOpened() {
    // The group needs the project before it is told of the opening; closing runs the other way
    // round, so that the group can still use the project while it winds down.
    group_->SetProject(&frame_.GetProject());
    group_->OnProjectOpened();
}

void FrameDebug::ProjectClosed() {
    group_->OnProjectClosed();
    // Cleared only after the close handling, so the group does not keep a pointer to a project
    // that is no longer open.
    group_->SetProject(nullptr);
}

bool FrameDebug::Query(unsigned id, CommandState& state) {
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        // The state is reset first so that nothing left from an earlier query remains. Returning
        // true means the id is known here, even when the command is disabled.
        state = {};
        state.enabled = CanConfigureEmulator();
        return true;
    }
    // The first part that knows the id answers and the others are not asked. Run uses the same
    // order, so state and action come from the same part.
    return group_->Query(id, state) || transfers_->Query(id, state) || windows_.QueryCommand(id, state);
}

bool FrameDebug::Run(unsigned id) {
    // The windows own the OTP sheet and the emulator dialog: only their rules are the groups'.
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        // The rule is tested again at the time of running. A disabled command does nothing but
        // still counts as handled, so it is not offered to the other parts.
        if (CanConfigureEmulator()) OnEmulatorConfiguration();
        return true;
    }
    if (id == res::ID_OTP_OPTIONS) {
        // The transfer commands supply only the enabled state here; the sheet is opened through
        // the views.
        CommandState state;
        if (transfers_->Query(id, state) && state.enabled) views_.OnOtpOptions();
        return true;
    }
    // Taken before the command runs, because the command may end the session. Only a change from
    // open to closed restores the Build menu: a command that starts a session, or runs without
    // one, leaves the menu alone.
    const bool session = IsDebugSession();
    const bool handled = group_->Run(id) || transfers_->Run(id) || windows_.OnCommand(id);
    // The end of a debug session puts the Build menu back.
    if (session && !IsDebugSession())
        if (FrameWindow* window = frame_.Window()) window->InsertBuildMenu();
    return handled;
}

// Shared by Query and Run, so the menu item and the action follow one rule.
bool FrameDebug::CanConfigureEmulator() const {
    return !group_->IsConnected() && frame_.IsProjectOpen() && !group_->ProjectState().simulator;
}

void FrameDebug::OnEmulatorConfiguration() {
    targetconn::NrCommonComm* comm = group_->GetComm();
    if (comm == nullptr) return;
    // A reference, not a copy: the starting values set below go into the connection's own record
    // and stay there even when the dialog is cancelled.
    targetconn::NrEmulConfig& record = comm->Config();
    // A record nothing has configured yet starts from the project's serial settings.
    if (record.GetCommPort().empty()) {
        const ConnectionSettings& project = frame_.ProjectCommands().GetConnectionSettings();
        record.SetCommPort(project.port);
        record.SetBaudRate(project.baudRate);
    }
    if (!views_.RunEmulatorConfigDialog(record)) return;
    NrProject& project = frame_.GetProject();
    // Reached only after the dialog was accepted. The baud rate is handed over as text, so 57600
    // becomes "57600", and the project is then marked as modified.
    project.SetComSettings(record.GetCommPort(), std::to_string(record.GetBaudRate()));
    project.SetModified(1);
}

// ---- DebugWindowManager ----

void FrameDebug::RestoreDebugWindows(const DEBUGMENUINFO& menu) { windows_.RestoreDebugWindows(menu); }
void FrameDebug::DestroyDebugWindows() { windows_.DestroyDebugWindows(); }
void FrameDebug::LoadWindowLayout(const std::string& workspacePath) { windows_.LoadWindowLayout(workspacePath); }
// Loading is given its path, but saving takes it from the project that is current at the call.
void FrameDebug::SaveWindowLayout() { windows_.SaveWindowLayout(frame_.GetProject().GetWorkspacePath()); }
void FrameDebug::SaveDebugWindowVisibility(WindowStates& states) { windows_.SaveDebugWindowVisibility(states); }

std::optional<std::vector<std::string>> FrameDebug::WatchDialogSymbols() {
    // No value means there is no watch window; an empty list means the window exists but has no
    // symbols. C watch tabs make the same distinction.
    if (!windows_.Watch()) return std::nullopt;
    return windows_.Watch()->GetSymbolNames();
}

std::optional<std::array<std::vector<std::string>, kWatchTabs>> FrameDebug::CWatchTabs() {
    if (!windows_.CSymbolWatch()) return std::nullopt;
    return windows_.CSymbolWatch()->GetExpressions();
}

// ---- the windows' host ----

bool FrameWindowHost::IsDebugging() { return group_->IsSessionOpen(); }
bool FrameWindowHost::IsDebugRun() { return group_->IsDebugMode(); }
bool FrameWindowHost::IsHalted() { return group_->IsHalted(); }
bool FrameWindowHost::IsOtpRunning() { return group_->IsOtpRunning(); }
bool FrameWindowHost::IsLineStepping() { return group_->IsStepInProgress(); }

std::vector<std::string> FrameWindowHost::CallStackLines() {
    std::vector<std::string> lines;
    // Cleared before the target is checked, so that without a target no frames of an earlier stop
    // remain. Otherwise the lines are made from the frames just built, which keeps the two in
    // step.
    frames_.clear();
    NrCommonDebugger* target = group_->GetDebugger();
    if (!target) return lines;
    frames_ = target->BuildStackFrames();
    target->GetCallStack(lines, frames_);
    return lines;
}

void FrameWindowHost::HoldTargetFrame(bool hold) {
    // Without a target there is nothing to hold, and the request is dropped.
    if (NrCommonDebugger* target = group_->GetDebugger()) target->HoldTargetFrame(hold);
}

DebugWindowDevice FrameWindowHost::Device() {
    const CHIPINFO& chip = group_->ChipInfo();
    DebugWindowDevice d;
    d.addressMode = chip.AddressMode;
    // This length is the group's answer for the device, while familyProgramLength below is taken
    // directly from the chip record; the two need not be equal.
    d.programLength = group_->GetDeviceRomSize();
    // Only families whose row has this flag start their code at the reset address. With a
    // ResetAddress of 0x20 the start is 0x20 for those and 0 for the others.
    d.programStart = FamilyRowOf(group_->GetEmulatorType()).codeAtResetAddress ? chip.ResetAddress : 0;
    d.familyProgramLength = chip.ProgLength;
    d.cgRomSize = chip.CGRomMemory;
    d.scratchStart = chip.ScratchStart;
    d.scratchLength = chip.ScratchLength;
    d.eepromStart = chip.EepromStart;
    d.eepromSize = chip.EepromSize;
    d.emulatorXDataStart = chip.PandexXDataStart;
    d.emulatorXDataLength = chip.PandexXDataLength;
    d.xDataStart = chip.XDataStart;
    d.xDataLength = chip.XDataLength;
    d.romless = chip.Romless != 0;
    d.fixedXStart = chip.FixedXStart != 0;
    d.registerFileLength = chip.RFileLength;
    return d;
}

RegisterWindowConfig FrameWindowHost::RegisterTables() {
    // The masks come from the chip record and the register lists from the group. Both are read in
    // one call, so they describe the same device.
    const CHIPINFO& chip = group_->ChipInfo();
    RegisterWindowConfig c;
    c.emulatorType = group_->GetEmulatorType();
    c.registerMask = chip.RegisterMask;
    c.portsMask = chip.PortsRegisterMask;
    c.timerMask = chip.TCRegisterMask;
    c.expandedBankMask = chip.ExpandedBankMask;
    c.peripheralMask = chip.PeripheralMask;
    c.system = group_->SystemRegisters();
    c.ports = group_->PortRegisters();
    c.timer = group_->TimerRegisters();
    c.peripherals = group_->Peripherals();
    return c;
}

void FrameWindowHost::ShowCreateFailure(const std::string& text) {
    frame_.GetUi().MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

bool FrameWindowHost::LayoutFileEnabled() {
    // An OTP-only project uses no layout file whatever the setting says. For other projects a
    // missing profile entry reads as 0, which leaves the feature off.
    return frame_.GetProject().GetProjectType() != kProjectOtpOnly &&
           frame_.Profile().GetInt(kWorkspaceProfileSection, kSaveWorkspaceProfileKey, 0) != 0;
}

WindowStates& FrameWindowHost::States() { return projectCommands_.WindowStateRecords(); }

// The project is handed the same records that States() gives to others, not a separate set.
void FrameWindowHost::CopyProjectWindowStates() { frame_.GetProject().GetWindowStates(States()); }

std::vector<std::string> FrameWindowHost::WatchNames() { return projectCommands_.GetWatchList(); }

CWatchTabTexts FrameWindowHost::CWatchLists() { return projectCommands_.GetWatchTabs(); }

void FrameDebug::RemoveAllBreakpoints() { group_->OnRemoveAllBreakpoints(); }
void FrameDebug::DeleteBreakpointFiles() { group_->Breakpoints().DeleteBreakpointFiles(); }
void FrameDebug::Disconnect() { group_->OnDisconnect(); }
void FrameDebug::ResetOtpState() { group_->ResetOtpState(); }
// Tells only whether a target object is set, not whether it is connected; IsConnected answers
// that.
bool FrameDebug::HasDebugTarget() const { return group_->GetDebugger() != nullptr; }

// ---- FrameConnection ----

bool FrameDebug::IsConnected() const { return group_->IsConnected(); }
bool FrameDebug::IsDebugSession() const { return group_->IsSessionOpen(); }

void FrameDebug::EndSessionForClose() {
    try {
        // The stop is sent while the session is still open. An NrErrorHandling failure is absorbed
        // so that the session is ended below all the same.
        group_->SendCommand(targetconn::code::kStop);
    } catch (const NrErrorHandling&) {
        // The window closes anyway; the failure was reported by the command path.
    }
    group_->EndDebugSession(false);
}

void FrameDebug::CloseForClose() { group_->CloseConnection(); }

std::vector<uint8_t> FrameDebug::SendRaw(const std::vector<uint8_t>& bytes) {
    // Without a connection this throws rather than answering an empty vector, so a caller can tell
    // "not connected" from "no bytes came back".
    if (!group_->IsConnected()) throw NrErrorHandling(static_cast<unsigned>(res::IDS_ERR_SEND_COMMAND));
    std::vector<uint8_t> answer(kRawAnswerSize);
    const int n = group_->SendRawCommand(bytes.data(), static_cast<int>(bytes.size()), answer.data(), kRawAnswerSize);
    // The buffer is sized to the full 256 bytes before the call and then cut to the count
    // received: 3 bytes leave a vector of 3, none an empty one.
    answer.resize(static_cast<size_t>(n));
    return answer;
}

}  // namespace nwb
