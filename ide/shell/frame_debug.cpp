#include "ide/shell/frame_debug.h"

#include "ide/debug/connection/command_codes.h"
#include "ide/project/error.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/main_frame.h"
#include "ide/views/window_commands.h"

namespace nwb {
namespace {
// The Raw Command pane's longest answer.
constexpr int kRawAnswerSize = 256;
}  // namespace

// ---- views ----

void FrameDebugViews::AppendDebug(const std::string& text) { m_frame.OutputDebug(text); }
void FrameDebugViews::ClearDebug() { m_frame.GetOutputBar().ClearDebug(); }
void FrameDebugViews::AppendOtp(const std::string& text) { m_frame.OutputOTP(text); }
void FrameDebugViews::ResetRawCommand() { m_frame.GetOutputBar().ResetRawCommand(); }
void FrameDebugViews::ShowRawCommandPane() { m_frame.GetOutputBar().ShowRawCommandPane(); }
void FrameDebugViews::ShowToolPane() { m_frame.GetOutputBar().ShowToolPane(); }
void FrameDebugViews::UpdateConnectionIndicator(bool) { m_frame.UpdateConnectionIndicator(); }

void FrameDebugViews::UpdateStatusBar() {
    // Each status pane repaints as it is set; the connection pane is the one the group changes.
    m_frame.UpdateConnectionIndicator();
}

void FrameDebugViews::BringToFront() {
    // The frame's window is the only top-level window the debug commands use; it stays where it is.
}

void FrameDebugViews::InsertDebugMenu() {
    if (FrameWindow* window = m_frame.Window()) window->InsertDebugMenu();
    UpdateDebugToolbars();
}

void FrameDebugViews::SetViewMenu(int resource) {
    FrameWindow* window = m_frame.Window();
    if (!window) return;
    std::vector<unsigned> ids = DebugWindowMenuCommands(resource, m_frame.ProjectCommands().GetDebugMenu());
    // A window the factory did not make (not built for this front end) gets no item: its toggle
    // would do nothing.
    std::erase_if(ids, [&](unsigned id) {
        const auto command = WindowCommandOf(id);
        return !command || !m_windows.Window(command->slot);
    });
    window->SetViewMenu(resource, ids);
}

void FrameDebugViews::UpdateDebugToolbars() {
    if (FrameWindow* window = m_frame.Window()) window->UpdateToolbar(res::IDW_DEBUG_BAR);
}

void FrameDebugViews::SetStopButtonState(int) {
    // The bar asks the group's rule, which already answers Stop Running while a step pumps.
    UpdateDebugToolbars();
}

void DocumentMarks::SaveModifiedDocuments() { m_frame.SaveModifiedDocuments(); }

std::optional<std::string> DocumentMarks::ActiveDocumentPath() {
    std::string path;
    m_frame.GetActiveDocumentPath(path);
    if (path.empty()) return std::nullopt;
    return path;
}

std::vector<std::string> DocumentMarks::OpenDocumentPaths() {
    std::vector<std::string> out;
    DocumentList& documents = m_frame.Documents();
    for (int i = 0; i < documents.Count(); ++i) out.push_back(documents.PathAt(i));
    return out;
}

bool DocumentMarks::OpenSourceFile(const std::string& path) {
    std::string opened = path;
    return m_frame.OpenSourceFile(opened);
}

// ---- the group ----

FrameDebug::FrameDebug(CMainFrame& frame)
    : m_frame(frame),
      m_windowHost(frame),
      m_windowServices(frame),
      m_memoryServices(frame),
      m_disassemblyServices(frame),
      m_windows(m_windowHost),
      m_views(frame, m_windows),
      m_group(std::make_unique<NrDebugCommands>(frame.GetUi(), m_views, frame.GetDispatcher())),
      m_transfers(std::make_unique<NrTransferCommands>(*m_group)),
      m_registers(std::make_unique<FrameRegisterAccess>(*m_group, m_windows)) {
    m_windowHost.SetGroup(m_group.get());
    m_transfers->Install(*m_group);
    m_group->SetProgramFolder(frame.GetProgramFolder());
    m_group->SetDatabase(&frame.GetMcuDatabase());
    m_group->SetBuildService(&frame.Build());
    m_group->SetFrameServices(&frame.GetFrameServices());
    m_group->SetPadSettings(&frame.ProjectCommands().GetPadSettings());
    // The build side's factory is the one creator of the debug target; its
    // connection is the group's.
    DebugTargetParts parts;
    parts.host = m_group.get();
    parts.norvaneConnection = [this] { return m_group->MakeTargetConnection(); };
    parts.xtensaConnection = [this] { return m_group->MakeXtensaConnection(); };
    parts.targetChanged = [this](NrCommonDebugger* target) { m_group->SetDebugger(target); };
    frame.Build().Tools().SetDebugTargetParts(std::move(parts));
    frame.Build().SetIcspDownload([this] { return m_group->ProjectState().icspOnly; },
                                  [this] { m_group->OnDownload(); });
}

FrameDebug::~FrameDebug() {
    // The target names the group as its host and talks through its connection.
    m_group->ReleaseTargetConnection();
    m_frame.Build().Tools().DeleteDebugger();
    m_frame.Build().Tools().SetDebugTargetParts({});
}

void FrameDebug::ProjectOpened() {
    m_group->SetProject(&m_frame.GetProject());
    m_group->OnProjectOpened();
}

void FrameDebug::ProjectClosed() {
    m_group->OnProjectClosed();
    m_group->SetProject(nullptr);
}

bool FrameDebug::Query(unsigned id, CommandState& state) {
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        state = {};
        state.enabled = CanConfigureEmulator();
        return true;
    }
    return m_group->Query(id, state) || m_transfers->Query(id, state) || m_windows.QueryCommand(id, state);
}

bool FrameDebug::Run(unsigned id) {
    // The windows own the OTP sheet and the emulator dialog: only their rules are the groups'.
    if (id == res::ID_PROJECT_EMULATOR_CONFIGURATION) {
        if (CanConfigureEmulator()) OnEmulatorConfiguration();
        return true;
    }
    if (id == res::ID_OTP_OPTIONS) {
        CommandState state;
        if (m_transfers->Query(id, state) && state.enabled) m_views.OnOtpOptions();
        return true;
    }
    const bool session = IsDebugSession();
    const bool handled = m_group->Run(id) || m_transfers->Run(id) || m_windows.OnCommand(id);
    // The end of a debug session puts the Build menu back.
    if (session && !IsDebugSession())
        if (FrameWindow* window = m_frame.Window()) window->InsertBuildMenu();
    return handled;
}

bool FrameDebug::CanConfigureEmulator() const {
    return !m_group->IsConnected() && m_frame.IsProjectOpen() && !m_group->ProjectState().simulator;
}

void FrameDebug::OnEmulatorConfiguration() {
    targetconn::NrCommonComm* comm = m_group->GetComm();
    if (comm == nullptr) return;
    targetconn::NrEmulConfig& record = comm->Config();
    // A record nothing has configured yet starts from the project's serial settings.
    if (record.GetCommPort().empty()) {
        const ConnectionSettings& project = m_frame.ProjectCommands().GetConnectionSettings();
        record.SetCommPort(project.port);
        record.SetBaudRate(project.baudRate);
    }
    if (!m_views.RunEmulatorConfigDialog(record)) return;
    NrProject& project = m_frame.GetProject();
    project.SetComSettings(record.GetCommPort(), std::to_string(record.GetBaudRate()));
    project.SetModified(1);
}

// ---- DebugWindowManager ----

void FrameDebug::RestoreDebugWindows(const DEBUGMENUINFO& menu) { m_windows.RestoreDebugWindows(menu); }
void FrameDebug::DestroyDebugWindows() { m_windows.DestroyDebugWindows(); }
void FrameDebug::LoadWindowLayout(const std::string& workspacePath) { m_windows.LoadWindowLayout(workspacePath); }
void FrameDebug::SaveWindowLayout() { m_windows.SaveWindowLayout(m_frame.GetProject().GetWorkspacePath()); }
void FrameDebug::SaveDebugWindowVisibility(WindowStates& states) { m_windows.SaveDebugWindowVisibility(states); }

std::optional<std::vector<std::string>> FrameDebug::WatchDialogSymbols() {
    if (!m_windows.Watch()) return std::nullopt;
    return m_windows.Watch()->GetSymbolNames();
}

std::optional<std::array<std::vector<std::string>, kWatchTabs>> FrameDebug::CWatchTabs() {
    if (!m_windows.CSymbolWatch()) return std::nullopt;
    return m_windows.CSymbolWatch()->GetExpressions();
}

// ---- the windows' host ----

bool FrameWindowHost::IsDebugging() { return m_group->IsSessionOpen(); }
bool FrameWindowHost::IsDebugRun() { return m_group->IsDebugMode(); }
bool FrameWindowHost::IsHalted() { return m_group->IsHalted(); }
bool FrameWindowHost::IsOtpRunning() { return m_group->IsOtpRunning(); }
bool FrameWindowHost::IsLineStepping() { return m_group->IsStepInProgress(); }

std::vector<std::string> FrameWindowHost::CallStackLines() {
    std::vector<std::string> lines;
    m_frames.clear();
    NrCommonDebugger* target = m_group->GetDebugger();
    if (!target) return lines;
    m_frames = target->BuildStackFrames();
    target->GetCallStack(lines, m_frames);
    return lines;
}

void FrameWindowHost::HoldTargetFrame(bool hold) {
    if (NrCommonDebugger* target = m_group->GetDebugger()) target->HoldTargetFrame(hold);
}

DebugWindowDevice FrameWindowHost::Device() {
    const CHIPINFO& chip = m_group->ChipInfo();
    DebugWindowDevice d;
    d.addressMode = chip.AddressMode;
    d.programLength = m_group->GetDeviceRomSize();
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
    const CHIPINFO& chip = m_group->ChipInfo();
    RegisterWindowConfig c;
    c.emulatorType = m_group->GetEmulatorType();
    c.registerMask = chip.RegisterMask;
    c.portsMask = chip.PortsRegisterMask;
    c.timerMask = chip.TCRegisterMask;
    c.expandedBankMask = chip.ExpandedBankMask;
    c.peripheralMask = chip.PeripheralMask;
    c.system = m_group->SystemRegisters();
    c.ports = m_group->PortRegisters();
    c.timer = m_group->TimerRegisters();
    c.peripherals = m_group->Peripherals();
    return c;
}

void FrameWindowHost::ShowCreateFailure(const std::string& text) {
    m_frame.GetUi().MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

bool FrameWindowHost::LayoutFileEnabled() {
    return m_frame.GetProject().GetProjectType() != kProjectOtpOnly &&
           m_frame.Profile().GetInt(kWorkspaceProfileSection, kSaveWorkspaceProfileKey, 0) != 0;
}

WindowStates& FrameWindowHost::States() { return m_frame.ProjectCommands().WindowStateRecords(); }

void FrameWindowHost::CopyProjectWindowStates() { m_frame.GetProject().GetWindowStates(States()); }

std::vector<std::string> FrameWindowHost::WatchNames() { return m_frame.ProjectCommands().GetWatchList(); }

CWatchTabTexts FrameWindowHost::CWatchLists() { return m_frame.ProjectCommands().GetWatchTabs(); }

void FrameDebug::RemoveAllBreakpoints() { m_group->OnRemoveAllBreakpoints(); }
void FrameDebug::DeleteBreakpointFiles() { m_group->DeleteBreakpointFiles(); }
void FrameDebug::Disconnect() { m_group->OnDisconnect(); }
void FrameDebug::ResetOtpState() { m_group->ResetOtpState(); }
bool FrameDebug::HasDebugTarget() const { return m_group->GetDebugger() != nullptr; }

// ---- FrameConnection ----

bool FrameDebug::IsConnected() const { return m_group->IsConnected(); }
bool FrameDebug::IsDebugSession() const { return m_group->IsSessionOpen(); }

void FrameDebug::EndSessionForClose() {
    try {
        m_group->SendCommand(targetconn::code::kStop);
    } catch (const NrErrorHandling&) {
        // The window closes anyway; the failure was reported by the command path.
    }
    m_group->EndDebugSession(false);
}

void FrameDebug::CloseForClose() { m_group->CloseConnection(); }

std::vector<uint8_t> FrameDebug::SendRaw(const std::vector<uint8_t>& bytes) {
    if (!m_group->IsConnected()) throw NrErrorHandling(static_cast<unsigned>(res::IDS_ERR_SEND_COMMAND));
    std::vector<uint8_t> answer(kRawAnswerSize);
    const int n = m_group->SendRawCommand(bytes.data(), static_cast<int>(bytes.size()), answer.data(), kRawAnswerSize);
    answer.resize(static_cast<size_t>(n));
    return answer;
}

}  // namespace nwb
