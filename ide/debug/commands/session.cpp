// The connection and the debug session: Connect picks the emulator or a
// simulator from the device database, fills the connection's settings, opens
// and identifies the link; Disconnect; the start and end of a session; the
// debug mode, menus and debug windows; the disassembler binding.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/link_lost.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/commands/startup_settings.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/xtensa_comm.h"
#include "ide/debug/family_rows.h"
#include "ide/project/build_service.h"
#include "ide/project/error.h"
#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

constexpr int kIdentificationAgain = 127;  // the emulator asks to be asked again
// A family whose row has a firmware floor takes firmware at connect from this version on.
constexpr int kFirmwareVersionFloor = 2;
constexpr int kCommErrorNoFirmware = 700;
constexpr uint32_t kTwinIceLow = 0x4000, kTwinIceHigh = 0x6000, kTwinIceRom = 32768;
constexpr uint32_t kVectorBelowRomEnd = 4;
constexpr int kChipMenuCharGenBit = 0x80;

// View menu resources of the device menu numbers 2 to 19.
constexpr int kViewMenus[] = {244, 211, 213, 208, 238, 233, 239, 207, 234, 243, 232, 210, 235, 242, 241, 288, 301, 306};
constexpr int kFirstMenuNumber = 2;

std::string Format(const char* format, const std::string& a, const std::string& b) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

int FirmwareMajor(const std::string& version) {
    try {
        return version.empty() ? 0 : std::stoi(version);
    } catch (...) {
        return 0;
    }
}

}  // namespace

int NrDebugCommands::ViewMenuResource(int menuNumber) {
    const int index = menuNumber - kFirstMenuNumber;
    if (index < 0 || index >= static_cast<int>(std::size(kViewMenus))) return kViewMenuDefault;
    return kViewMenus[index];
}

// The connection's start given up by the user from inside its wait.
struct NrDebugCommands::ConnectGivenUp {};

// What one Connect learns as its steps run.
struct NrDebugCommands::ConnectRun {
    std::string emulatorName, family, chipId;
    uint32_t romEnd = 0;
    bool ok = true, supported = true, firmwareWanted = false;
};

bool NrDebugCommands::OnConnect() {
    // Not from inside a command's wait for the target: that command still holds the old link.
    if (session_.IsLinkWaiting()) return false;
    WaitCursor busy(ui_);
    session_.StepEnded();
    OutputDebug("");
    firmwareUpgrade_ = romUpgrade_ = false;
    if (!project_ || !database_ || !GetComm()) return false;
    ConnectRun run;
    run.emulatorName = project_->GetEmulatorName();
    run.family = project_->GetFamilyName();
    run.chipId = project_->GetTarget().chipId;
    chip_.EmulatorName = run.emulatorName;
    try {
        PickEmulatorOrSimulator(run);
        OpenTargetConnection();
        IdentifyEmulator(run);
        ReadEmulatorRow();
        CheckTargetSupported(run);
        if (run.supported) {
            if (run.firmwareWanted && !chip_.FirmwareName.empty()) Transfers().DownloadFirmwareAtConnect();
            NameApplication();
            ReadChipTables(run);
            SetVectorAndSizes(run);
            run.ok = ConfirmRomSize(run);
            if (run.ok) GreetTarget();
        }
    } catch (const ConnectGivenUp&) {
        // Ended by the user from inside the start's wait: said already, nothing to show.
        run.ok = false;
    } catch (const NrErrorHandling& e) {
        ShowConnectError(e);
        run.ok = false;
    } catch (const std::exception& e) {
        ui_.MessageBox(e.what(), MsgIcon::Warning, MsgButtons::Ok);
        run.ok = false;
    }
    if (!run.supported) {
        ui_.MessageBox(res::LoadString(run.firmwareWanted ? res::IDS_EMULATOR_NOT_SELECTED : res::IDS_TARGET_NOT_COMPATIBLE),
                       MsgIcon::Error, MsgButtons::Ok);
        run.ok = false;
    }
    FinishConnect(run);
    if (projectState_.icspOnly || IsOtpOnly()) DownloadAtConnect();
    return run.ok;
}

// The emulator type, and the emulator or a simulator (the connection starts the simulator).
void NrDebugCommands::PickEmulatorOrSimulator(const ConnectRun& run) {
    database_->GetPandexType(chip_, run.family);
    GetComm()->Config().SetEmulatorType(chip_.EmulatorType);
    const int id = database_->GetPandexId(run.emulatorName);
    if (id < kFirstSimulatorId) {
        GetComm()->SetEmulatorMode(1);
        return;
    }
    std::string exe, machine;
    int32_t port = 0;
    database_->GetSimulatorSettings(run.family, exe, machine, port);
    GetComm()->SetEmulatorMode(0);
    GetComm()->Config().SetSimulatorExe(exe);
    GetComm()->Config().SetSimulatorMachine(machine);
    GetComm()->Config().SetSimulatorPort(port);
}

// Command 22 (and 34 when the emulator asks to be asked again); an emulator that names no id
// wants its firmware.
void NrDebugCommands::IdentifyEmulator(ConnectRun& run) {
    SendCommand(code::kIdentify, kDefaultTimeoutMs);
    faces_.status->BringToFront();

    int e = GetComm()->Config().GetEmulatorId();
    if (e == kIdentificationAgain) {
        SendCommand(code::kEmulatorId, kDefaultTimeoutMs);
        e = GetComm()->Config().GetEmulatorId();
    }
    if (e == 0) {
        database_->GetPandexId(run.emulatorName);
        run.firmwareWanted = true;
    } else {
        database_->GetPandexInfo(chip_);
        if (!chip_.FirmwareName.empty())
            run.firmwareWanted = !(FamilyRowOf(chip_.EmulatorType).firmwareVersionFloor &&
                                   FirmwareMajor(GetComm()->GetFirmwareVersion()) < kFirmwareVersionFloor);
    }
}

// The emulator row: the upgrade commands' files.
void NrDebugCommands::ReadEmulatorRow() {
    database_->GetPandexInfo(chip_);
    firmwareUpgrade_ = !chip_.FPGAName.empty();
    romUpgrade_ = !chip_.FlashUtilName.empty();
}

// Whether the emulator serves the project's chip, and the emulator's sizes and support flags.
void NrDebugCommands::CheckTargetSupported(ConnectRun& run) {
    if (run.emulatorName.empty()) {
        run.supported = false;
        return;
    }
    run.supported = database_->IsTargetInTable(run.emulatorName, run.chipId);
    database_->GetPandexRomSize(run.emulatorName, run.chipId, chip_);
    GetComm()->Config().SetRomSize(chip_.PandexRomSize);
    GetComm()->Config().SetCheckSumWord(chip_.CheckSumWord);
    otp_ = chip_.OTPSupport != 0;
    resetGo_ = chip_.ResetGoSupport != 0;
    GetComm()->Set32BitPCAddrSupport(database_->Supports32BitPC(run.emulatorName) ? 1 : 0);
}

// The file the connection names as the application: an OTP-only project's first source file,
// else the load file.
void NrDebugCommands::NameApplication() {
    std::string application;
    if (IsOtpOnly()) {
        const auto& files = project_->GetSourceFileNodes();
        if (!files.empty()) application = files.front().GetPath();
    } else {
        application = project_->GetProjectFolder() + project_->GetProjectName() + project_->GetLoadFileExtension();
    }
    GetComm()->SetApplicationName(application);
}

// The chip row, its peripherals and its register, ports and timer/counter tables.
void NrDebugCommands::ReadChipTables(const ConnectRun& run) {
    const CHIPINFO keep = chip_;
    database_->GetChipInfo(chip_, run.chipId, run.family);
    // The chip row leaves the emulator's columns alone.
    chip_.EmulatorName = keep.EmulatorName;
    database_->GetPeripherals(chip_, peripherals_);
    if (targetconn::NrXtensaComm* xtensa = session_.CurrentXtensa()) xtensa->SetRegisterGroups(XtensaGroups());
    if (chip_.RegisterMask) database_->GetRegisterTable(chip_.SystemRegisterTable, systemRegisters_);
    if (chip_.PortsRegisterMask) database_->GetRegisterTable(chip_.PortsRegisterTable, portRegisters_);
    if (chip_.TCRegisterMask) database_->GetRegisterTable(chip_.TCRegisterTable, timerRegisters_);
}

// The device and address modes, the reset vector and the memory sizes for the connection.
void NrDebugCommands::SetVectorAndSizes(ConnectRun& run) {
    GetComm()->Config().SetDeviceMode(chip_.ConfigureMode);
    GetComm()->Config().SetEmulatorAddressMode(chip_.AddressMode);

    run.romEnd = project_->GetRomEnd();
    const uint32_t romEnd = run.romEnd;
    uint32_t vector = chip_.ResetAddress;
    const FamilyRow& row = FamilyRowOf(chip_.EmulatorType);
    if (romEnd != chip_.ProgLength && row.vectorBelowRomEnd) {
        vector = romEnd - kVectorBelowRomEnd;
    } else if (projectState_.vexi && (run.chipId == kOrvoBTChip || row.vectorFromStartupPc) && frame_) {
        uint32_t pc = 0, stack = 0, spl = 0;
        frame_->GetPcStackSettings(pc, stack, spl);
        vector = pc;
    }
    GetComm()->Config().SetVectorAddress(vector);

    chip_.ProgLength = romEnd;
    GetComm()->Config().SetActualRomSize(romEnd > kTwinIceLow && romEnd <= kTwinIceHigh && chip_.TwinIceChip
                                             ? kTwinIceRom
                                             : romEnd);
    GetComm()->Config().SetRamSize(chip_.RFileLength);
    GetComm()->Config().SetPandexId(chip_.PandexId);
}

// A program bigger than the emulator's memory goes on only when the user says so.
bool NrDebugCommands::ConfirmRomSize(const ConnectRun& run) {
    return !(run.romEnd > chip_.PandexRomSize &&
             ui_.MessageBox(res::LoadString(res::IDS_TARGET_MEMORY_TOO_BIG), MsgIcon::Question, MsgButtons::YesNo) ==
                 MsgAnswer::No);
}

// Command 0 (and 115 for a ROM-less chip), the disassembler and the debug windows.
void NrDebugCommands::GreetTarget() {
    SendCommand(code::kHello, kDefaultTimeoutMs);
    if (chip_.Romless) SendCommand(code::kKeepAlive, kDefaultTimeoutMs);
    // The binding knows the family even without a module of its own (the Xtensa
    // simulator's code view lists through the debug target).
    disassembly_.SetMaxInstructionSize(static_cast<uint32_t>(chip_.MaxSizeInstruction));
    disassembly_.SetEmulatorType(static_cast<uint32_t>(GetEmulatorType()));
    if (!chip_.DisassemblyDLL.empty()) LoadDisassembler();
    faces_.disassembly->SetDisassemblyBinding(&disassembly_);
    faces_.windows->ConfigureDebugWindows();
    GetComm()->Config().SetExtRegisterDualBuffered(faces_.registers->IsExtRegisterDualBuffered());
}

void NrDebugCommands::ShowConnectError(const NrErrorHandling& e) {
    std::string text = e.GetErrorText();
    if (!e.IsDatabaseError() && GetComm()->GetCommError() == kCommErrorNoFirmware)
        text = res::LoadString(res::IDS_FIRMWARE_NOT_FOUND);
    ui_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

// The connect told (or the link closed again), the indicator and menus, and the session flags
// of a target that has no run control.
void NrDebugCommands::FinishConnect(const ConnectRun& run) {
    const bool ok = run.ok;
    if (!ok) {
        CloseConnection();
    } else {
        OutputDebug(Format("%s (%s).\n", res::LoadString(res::IDS_EMULATOR_CONNECTED), run.emulatorName));
        if (debugger_) debugger_->ClearDebugInfo();
    }
    faces_.status->UpdateStatusBar();
    faces_.status->UpdateConnectionIndicator(session_.IsConnected());
    if (ok) {
        menusConnected_ = true;
        UpdateViewMenu();
    }
    // A target without run control: its session is open from the connect on, without a watch
    // thread.
    if (session_.IsConnected() && ok && (IsOtpOnly() || projectState_.icspOnly)) session_.SessionEntered();
}

// An OTP-only project's image or an ICSP-only emulator's program goes down at connect, whether
// or not the connect succeeded.
void NrDebugCommands::DownloadAtConnect() {
    try {
        if (IsOtpOnly()) {
            DownloadProjectImage();
        } else {
            BuildIfOutOfDate();
            Transfers().DownloadProgram();
        }
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
    faces_.memory->SetCodeMemoryOnline();
    ShowDebugWindows();
    faces_.memory->RefreshMemoryWindows();
}
std::vector<std::vector<std::string>> NrDebugCommands::XtensaGroups() const {
    // Each group is a peripheral of the chip; its rows in table order, "null" for an empty slot.
    std::vector<std::vector<std::string>> groups(targetconn::kXtensaRegisterGroups);
    for (size_t g = 0; g < groups.size() && g < peripherals_.size(); ++g)
        for (const REGISTERDESC& row : peripherals_[g].registers) groups[g].push_back(row.name);
    return groups;
}

bool NrDebugCommands::OpenTargetConnection() {
    WaitCursor busy(ui_);
    // The start waits for the simulator with the window pumped (a held or slow one answers late):
    // the user may end the connection from there, and that connection may be let go of meanwhile
    // (kept until this wait is over), so it is asked through this pointer.
    targetconn::NrCommonComm* comm = GetComm();
    startingLink_ = true;
    const int started = comm->StartComm();
    startingLink_ = false;
    if (started) {
        session_.LinkOpened();
        SaySimulatorStartWords();
        return true;
    }
    if (comm->GetCommError() == targetconn::kCommErrorGivenUp) throw ConnectGivenUp();
    if (comm->GetCommError() == targetconn::kCommErrorNoBridge) throw NrErrorHandling(toolhost::kXtensaNotFound);
    if (comm->GetCommError() == targetconn::kCommErrorPortInUse) {
        const std::string& port = comm->Config().GetCommPort();
        throw NrErrorHandling(Format("Unable to open %s. %s may be in use!!!", port, port));
    }
    throw NrErrorHandling(res::IDS_ERR_OPEN_SERIAL_PORT);
}

// A plug-in the simulator could not load is said at Connect and at every session start on that
// link, or the session would look whole.
void NrDebugCommands::SaySimulatorStartWords() {
    if (const std::string said = GetComm()->SaidAtStart(); !said.empty())
        OutputDebug(res::LoadString(res::IDS_SIMULATOR_START_WORDS) + said);
}

void NrDebugCommands::OnDisconnect() {
    if (session_.IsLinkWaiting()) {
        GiveUpWaitingLink();
        return;
    }
    WaitCursor busy(ui_);
    try {
        SendCommand(code::kStop, kDefaultTimeoutMs);
    } catch (const NrErrorHandling&) {
        ui_.MessageBox(res::LoadString(res::IDS_ERR_DISCONNECT), MsgIcon::Error, MsgButtons::Ok);
    }
    if (session_.IsSessionOpen()) EndDebugSession(true);
    CloseConnection();
    faces_.dialogs->CloseOtpSheet();
    OutputDebug(res::LoadString(res::IDS_EMULATOR_DISCONNECTED));
    if (debugger_) debugger_->ClearDebugInfo();
    menusConnected_ = false;
    UpdateViewMenu();
}

void NrDebugCommands::GiveUpWaitingLink() {
    // Nothing can be sent: the link is the waiting command's. Its wait is given up at once (the
    // simulator ended, as at a lost link) and the command unwinds touching nothing more; the rest
    // is Disconnect's tidying. The debug information stays: code of the debug target may be up
    // the stack, and the next Connect clears it.
    if (session_.IsSessionOpen()) EndDebugSession(true);
    CloseConnection();
    faces_.dialogs->CloseOtpSheet();
    OutputDebug(res::LoadString(res::IDS_EMULATOR_DISCONNECTED));
    menusConnected_ = false;
    UpdateViewMenu();
}

void NrDebugCommands::OnLinkLost(targetconn::LinkLoss why, bool sessionWasOpen) {
    // As Disconnect, but nothing is sent: the session's end, the connection closed (the
    // simulator reaped), the connected menus gone; then the one message. A link opened again
    // before this report came is another one, left alone; so is one whose start waits for its
    // simulator (this report, pumped from that wait, is of the link before it).
    if (!session_.IsConnected() && !startingLink_) {
        if (sessionWasOpen) {
            LeaveSessionViews(true);
            faces_.menus->InsertBuildMenu();
        }
        // The link was open until it was found lost (the session is offline already).
        KeepWindowsForNextConnection();
        CloseConnection();
        faces_.dialogs->CloseOtpSheet();
        if (debugger_) debugger_->ClearDebugInfo();
        menusConnected_ = false;
        UpdateViewMenu();
    }
    const std::string text = LinkLostText(why);
    OutputDebug(text + "\n");
    ui_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
}

void NrDebugCommands::OnToggleConnection() {
    if (session_.IsConnected())
        OnDisconnect();
    else
        OnConnect();
}

void NrDebugCommands::CloseConnection() {
    if (session_.IsConnected()) KeepWindowsForNextConnection();
    session_.CloseLink();
    faces_.status->UpdateConnectionIndicator(false);
}

void NrDebugCommands::KeepWindowsForNextConnection() {
    try {
        faces_.registers->KeepRegisterWindowState();
        UnloadDisassembler();
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    } catch (...) {
        ui_.MessageBox(res::LoadString(res::IDS_ERR_RESTORING_WINDOWS), MsgIcon::Error, MsgButtons::Ok);
    }
}

void NrDebugCommands::LoadDisassembler() {
    disassembly_.SetLibraryName(chip_.DisassemblyDLL);
    if (!disassembly_.Load()) throw NrErrorHandling(res::IDS_ERR_LOAD_DISASSEMBLY);
}

void NrDebugCommands::UnloadDisassembler() {
    if (!disassembly_.Unload()) throw NrErrorHandling(res::IDS_ERR_UNLOAD_DISASSEMBLY);
}

bool NrDebugCommands::StartDebugSession(bool swallowResetReport) {
    startLoadFailed_ = false;
    ClearDebugOutput();
    if (build_) build_->ClearSourceMarkers();
    // A project with nothing to link has no program: said before anything is connected, so the
    // commands stay as they were.
    if (build_ && build_->NothingToLink()) {
        OutputDebug(res::LoadString(res::IDS_NOTHING_TO_LINK));
        return false;
    }
    // The start emptied the pane: what the simulator said at its start stands again before the
    // session's first stop (an unconnected start says it at its own connect).
    if (session_.IsConnected())
        SaySimulatorStartWords();
    else if (!OnConnect())
        return false;
    try {
        ClearTargetBreakpoints();
        if (projectState_.vexi) PrepareVexiTarget();
        session_.ArmInBreak();
        Transfers().DownloadProgram();
        SayWhenNothingAtReset();
        session_.TakeTemporaryBreakpoint();
        Transfers().SetStartAddress();
        const unsigned reportsBefore = session_.ReportsDone();
        ResetTarget();
        session_.StartWatch(swallowResetReport);
        functionView_ = true;
        // Wait for the reset's report to be finished (shown, or swallowed by Go's first-stop
        // rule), pumping so that it can be shown: a report still under way when the next
        // command runs would be taken for that command's stop.
        session_.WaitForReportAfter(reportsBefore);
        // Every session starts here, whichever command starts it: every listed breakpoint is
        // resolved against the program just loaded and planted before that command runs.
        SyncBreakpoints(1);
        ShowDebugWindows();
        return true;
    } catch (const NrErrorHandling& e) {
        // A download that failed (no load file, a program the link refused) is told nowhere else:
        // it is said, with its reason, where the session would have shown its start. Every other
        // failure was told where it arose.
        if (dynamic_cast<const DownloadFailedError*>(&e)) {
            startLoadFailed_ = true;
            const std::string& text = e.GetErrorText();
            OutputDebug(!text.empty() && text.back() == '\n' ? text : text + "\n");
        }
        // The start's facts (Go's first-stop rule) go with it; a lost link took them already.
        if (session_.IsConnected()) session_.SessionStartFailed();
        return false;
    }
}

void NrDebugCommands::SayWhenNothingAtReset() {
    if (!FamilyRowOf(GetEmulatorType()).startsAtResetAddress || GetComm() == nullptr) return;
    const std::vector<targetconn::LoadedRun> program = GetComm()->LoadedProgram();
    // Nothing known of what was written (no whole download): nothing to say.
    if (program.empty()) return;
    const uint32_t reset = chip_.ResetAddress;
    uint32_t begins = program.front().address;
    for (const targetconn::LoadedRun& run : program) begins = std::min(begins, run.address);
    const auto covering = std::find_if(program.begin(), program.end(), [&](const targetconn::LoadedRun& run) {
        return reset >= run.address && reset - run.address < run.length;
    });
    int id = res::IDS_NOTHING_AT_RESET_ADDRESS;
    if (covering != program.end()) {
        // Written there: the program starts there when a run of it, one of its sections or a
        // global label does (a reset vector, an origin, the start-up's entry). Code that only
        // passes over the address runs from its middle; a target that cannot tell says nothing.
        if (covering->address == reset || debugger_ == nullptr) return;
        const std::optional<bool> begins = debugger_->ProgramBeginsAt(reset);
        if (!begins || *begins) return;
        id = res::IDS_RESET_INSIDE_PROGRAM;
    }
    char text[512];
    std::snprintf(text, sizeof text, res::LoadString(id).c_str(), reset, begins, reset);
    OutputDebug(text);
}

// An emulator with Vexi support: the board must be the one the chip row names before its soft
// reset, and the start-up registers are written.
void NrDebugCommands::PrepareVexiTarget() {
    if (chip_.PandexId < 0) {
        SendCommand(code::kEmulatorId, kDefaultTimeoutMs);
        if (GetComm()->Config().GetEmulatorId() != chip_.PandexId) {
            ui_.MessageBox(res::LoadString(res::IDS_CANNOT_SOFTRESET), MsgIcon::Error, MsgButtons::Ok);
            throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
        }
    }
    Transfers().WriteStartupAtSessionStart();
}

void NrDebugCommands::EnterDebugMode() {
    if (!session_.IsConnected()) return;
    session_.SessionEntered();
    InsertDebugMenu();
    UpdateViewMenu();
    faces_.functions->ShowFunctionViewTab();
}

void NrDebugCommands::EndDebugSession(bool hideWindows) {
    // The watch thread is asked to end, not waited for.
    session_.SessionEnded();
    LeaveSessionViews(hideWindows);
}

void NrDebugCommands::LeaveSessionViews(bool hideWindows) {
    if (build_) build_->ClearErrorMarkers();
    UpdateViewMenu();
    faces_.functions->HideFunctionViewTab();
    faces_.windows->ClearDebugWindowValues();
    if (build_) build_->ClearSourceMarkers();
    if (hideWindows) HideDebugWindows();
    faces_.windows->SetDebugWindowsValuesValid(false);
    try {
        RemoveTemporaryBreakpoint();
    } catch (const NrErrorHandling&) {
    }
    OutputDebug(res::LoadString(res::IDS_DEBUG_SESSION_STOPPED));
}

void NrDebugCommands::StopProgram(bool hideWindows) {
    if (session_.IsLinkWaiting()) {
        // Ended from inside a command's wait for a silent target: taken at once, not after it.
        checkBeforeRun_ = true;
        GiveUpWaitingLink();
        functionView_ = false;
        return;
    }
    try {
        SendCommand(code::kStop, kDefaultTimeoutMs);
        OutputDebug(res::LoadString(res::IDS_PROGRAM_STOPPED));
    } catch (const NrErrorHandling& e) {
        ShowCommandError(ui_, e);
    }
    checkBeforeRun_ = true;
    EndDebugSession(hideWindows);
    functionView_ = false;
}

void NrDebugCommands::OnStopDebugging() { StopProgram(true); }

void NrDebugCommands::InsertDebugMenu() {
    if (session_.IsWatchRunning()) faces_.menus->InsertDebugMenu();
}

void NrDebugCommands::UpdateViewMenu() {
    int resource = kViewMenuDefault;
    if (session_.IsSessionOpen()) {
        resource = ViewMenuResource(projectState_.menuNumber);
    } else if (menusConnected_ && (projectState_.icspOnly || IsOtpOnly())) {
        resource = FamilyRowOf(GetEmulatorType()).charGenerator && (chip_.ChipMenuId & kChipMenuCharGenBit)
                       ? kViewMenuConnectedCharGen
                       : kViewMenuConnected;
    }
    faces_.menus->SetViewMenu(resource);
}

void NrDebugCommands::ShowDebugWindows() { faces_.windows->ShowDebugWindows(); }
void NrDebugCommands::HideDebugWindows() { faces_.windows->HideDebugWindows(); }

}  // namespace nwb
