// The connection and the debug session: Connect picks the emulator or a
// simulator from the device database, fills the connection's settings, opens
// and identifies the link; Disconnect; the start and end of a session; the
// debug mode, menus and debug windows; the disassembler binding.
#include <chrono>
#include <cstdio>
#include <thread>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/startup_settings.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/xtensa_comm.h"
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
constexpr int kFirmwareVersionFloor = 2;   // type 5 takes firmware from this version on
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

class WaitCursor {
public:
    explicit WaitCursor(UiServices& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
    ~WaitCursor() { ui_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    UiServices& ui_;
};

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

bool NrDebugCommands::OnConnect() {
    WaitCursor busy(ui_);
    bool ok = true, supported = true, firmwareWanted = false;
    session_.SetStepInProgress(false);
    OutputDebug("");
    firmwareUpgrade_ = romUpgrade_ = false;
    if (!project_ || !database_ || !GetComm()) return false;
    const std::string emulatorName = project_->GetEmulatorName();
    const std::string family = project_->GetFamilyName();
    const std::string chipId = project_->GetTarget().chipId;
    chip_.EmulatorName = emulatorName;
    try {
        database_->GetPandexType(chip_, family);
        GetComm()->Config().SetEmulatorType(chip_.EmulatorType);

        const int id = database_->GetPandexId(emulatorName);
        if (id < kFirstSimulatorId) {
            GetComm()->SetEmulatorMode(1);
        } else {
            std::string exe, machine;
            int32_t port = 0;
            database_->GetSimulatorSettings(family, exe, machine, port);
            GetComm()->SetEmulatorMode(0);
            GetComm()->Config().SetSimulatorExe(exe);
            GetComm()->Config().SetSimulatorMachine(machine);
            GetComm()->Config().SetSimulatorPort(port);
        }

        OpenTargetConnection();
        SendCommand(code::kIdentify, kDefaultTimeoutMs);
        views_.BringToFront();

        int e = GetComm()->Config().GetEmulatorId();
        if (e == kIdentificationAgain) {
            SendCommand(code::kEmulatorId, kDefaultTimeoutMs);
            e = GetComm()->Config().GetEmulatorId();
        }
        if (e == 0) {
            e = database_->GetPandexId(emulatorName);
            firmwareWanted = true;
        } else {
            database_->GetPandexInfo(chip_);
            if (!chip_.FirmwareName.empty())
                firmwareWanted = !(chip_.EmulatorType == emu::kVelkPlus &&
                                   FirmwareMajor(GetComm()->GetFirmwareVersion()) < kFirmwareVersionFloor);
        }
        database_->GetPandexInfo(chip_);
        firmwareUpgrade_ = !chip_.FPGAName.empty();
        romUpgrade_ = !chip_.FlashUtilName.empty();

        if (emulatorName.empty()) {
            supported = false;
        } else {
            supported = database_->IsTargetInTable(emulatorName, chipId);
            database_->GetPandexRomSize(emulatorName, chipId, chip_);
            GetComm()->Config().SetRomSize(chip_.PandexRomSize);
            GetComm()->Config().SetCheckSumWord(chip_.CheckSumWord);
            otp_ = chip_.OTPSupport != 0;
            resetGo_ = chip_.ResetGoSupport != 0;
            GetComm()->Set32BitPCAddrSupport(database_->Supports32BitPC(emulatorName) ? 1 : 0);
        }

        if (supported) {
            if (firmwareWanted && !chip_.FirmwareName.empty()) Transfers().DownloadFirmwareAtConnect();

            std::string application;
            if (IsOtpOnly()) {
                const auto& files = project_->GetSourceFileNodes();
                if (!files.empty()) application = files.front().GetPath();
            } else {
                application = project_->GetProjectFolder() + project_->GetProjectName() + project_->GetLoadFileExtension();
            }
            GetComm()->SetApplicationName(application);

            const CHIPINFO keep = chip_;
            database_->GetChipInfo(chip_, chipId, family);
            // The chip row leaves the emulator's columns alone.
            chip_.EmulatorName = keep.EmulatorName;
            database_->GetPeripherals(chip_, peripherals_);
            if (targetconn::NrXtensaComm* xtensa = session_.CurrentXtensa()) xtensa->SetRegisterGroups(XtensaGroups());
            if (chip_.RegisterMask) database_->GetRegisterTable(chip_.SystemRegisterTable, systemRegisters_);
            if (chip_.PortsRegisterMask) database_->GetRegisterTable(chip_.PortsRegisterTable, portRegisters_);
            if (chip_.TCRegisterMask) database_->GetRegisterTable(chip_.TCRegisterTable, timerRegisters_);

            GetComm()->Config().SetDeviceMode(chip_.ConfigureMode);
            GetComm()->Config().SetEmulatorAddressMode(chip_.AddressMode);

            const uint32_t romEnd = project_->GetRomEnd();
            uint32_t vector = chip_.ResetAddress;
            if (romEnd != chip_.ProgLength && chip_.EmulatorType == emu::kDalenA) {
                vector = romEnd - kVectorBelowRomEnd;
            } else if (projectState_.vexi && (chipId == kOrvoBTChip || chip_.EmulatorType == emu::kOrvoN) && frame_) {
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

            if (romEnd > chip_.PandexRomSize &&
                ui_.MessageBox(res::LoadString(res::IDS_TARGET_MEMORY_TOO_BIG), MsgIcon::Question, MsgButtons::YesNo) ==
                    MsgAnswer::No)
                ok = false;

            if (ok) {
                SendCommand(code::kHello, kDefaultTimeoutMs);
                if (chip_.Romless) SendCommand(code::kKeepAlive, kDefaultTimeoutMs);
                // The binding knows the family even without a module of its own (the Xtensa
                // simulator's code view lists through the debug target).
                disassembly_.SetMaxInstructionSize(static_cast<uint32_t>(chip_.MaxSizeInstruction));
                disassembly_.SetEmulatorType(static_cast<uint32_t>(GetEmulatorType()));
                if (!chip_.DisassemblyDLL.empty()) LoadDisassembler();
                views_.SetDisassemblyBinding(&disassembly_);
                views_.ConfigureDebugWindows();
                GetComm()->Config().SetExtRegisterDualBuffered(views_.IsExtRegisterDualBuffered());
            }
        }
    } catch (const NrErrorHandling& e) {
        std::string text = e.GetErrorText();
        if (!e.IsDatabaseError() && GetComm()->GetCommError() == kCommErrorNoFirmware)
            text = res::LoadString(res::IDS_FIRMWARE_NOT_FOUND);
        ui_.MessageBox(text, MsgIcon::Error, MsgButtons::Ok);
        ok = false;
    } catch (const std::exception& e) {
        ui_.MessageBox(e.what(), MsgIcon::Warning, MsgButtons::Ok);
        ok = false;
    }

    if (!supported) {
        ui_.MessageBox(res::LoadString(firmwareWanted ? res::IDS_EMULATOR_NOT_SELECTED : res::IDS_TARGET_NOT_COMPATIBLE),
                       MsgIcon::Error, MsgButtons::Ok);
        ok = false;
    }
    if (!ok) {
        CloseConnection();
    } else {
        OutputDebug(Format("%s (%s).\n", res::LoadString(res::IDS_EMULATOR_CONNECTED), emulatorName));
        if (debugger_) debugger_->ClearDebugInfo();
    }
    views_.UpdateStatusBar();
    views_.UpdateConnectionIndicator(session_.IsConnected());
    if (ok) {
        menusConnected_ = true;
        UpdateViewMenu();
        session_.SetHalted(true);
    }
    const bool otpOnly = IsOtpOnly();
    if (session_.IsConnected() && ok && (otpOnly || projectState_.icspOnly)) {
        session_.SetSessionOpen(true);
        session_.SetDebugMode(true);
        session_.SetHalted(true);
    }
    if (projectState_.icspOnly || otpOnly) {
        try {
            if (otpOnly) {
                DownloadProjectImage();
            } else {
                BuildIfOutOfDate();
                Transfers().DownloadProgram();
            }
        } catch (const NrErrorHandling& e) {
            ui_.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
        }
        views_.SetCodeMemoryOnline();
        ShowDebugWindows();
        views_.RefreshMemoryWindows();
    }
    return ok;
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
    if (GetComm()->StartComm()) {
        session_.SetConnected(true);
        return true;
    }
    if (GetComm()->GetCommError() == targetconn::kCommErrorNoBridge) throw NrErrorHandling(toolhost::kXtensaNotFound);
    if (GetComm()->GetCommError() == targetconn::kCommErrorPortInUse) {
        const std::string& port = GetComm()->Config().GetCommPort();
        throw NrErrorHandling(Format("Unable to open %s. %s may be in use!!!", port, port));
    }
    throw NrErrorHandling(res::IDS_ERR_OPEN_SERIAL_PORT);
}

void NrDebugCommands::OnDisconnect() {
    WaitCursor busy(ui_);
    try {
        SendCommand(code::kStop, kDefaultTimeoutMs);
    } catch (const NrErrorHandling&) {
        ui_.MessageBox(res::LoadString(res::IDS_ERR_DISCONNECT), MsgIcon::Error, MsgButtons::Ok);
    }
    if (session_.IsSessionOpen()) EndDebugSession(true);
    CloseConnection();
    views_.CloseOtpSheet();
    OutputDebug(res::LoadString(res::IDS_EMULATOR_DISCONNECTED));
    if (debugger_) debugger_->ClearDebugInfo();
    menusConnected_ = false;
    UpdateViewMenu();
}

void NrDebugCommands::OnToggleConnection() {
    if (session_.IsConnected())
        OnDisconnect();
    else
        OnConnect();
}

void NrDebugCommands::CloseConnection() {
    if (session_.IsConnected()) {
        try {
            views_.KeepRegisterWindowState();
            UnloadDisassembler();
        } catch (const NrErrorHandling& e) {
            ui_.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
        } catch (...) {
            ui_.MessageBox(res::LoadString(res::IDS_ERR_RESTORING_WINDOWS), MsgIcon::Error, MsgButtons::Ok);
        }
    }
    session_.CloseLink();
    views_.UpdateConnectionIndicator(false);
}

void NrDebugCommands::LoadDisassembler() {
    disassembly_.SetLibraryName(chip_.DisassemblyDLL);
    if (!disassembly_.Load()) throw NrErrorHandling(res::IDS_ERR_LOAD_DISASSEMBLY);
}

void NrDebugCommands::UnloadDisassembler() {
    if (!disassembly_.Unload()) throw NrErrorHandling(res::IDS_ERR_UNLOAD_DISASSEMBLY);
}

bool NrDebugCommands::StartDebugSession() {
    ClearDebugOutput();
    if (build_) build_->ClearSourceMarkers();
    if (!session_.IsConnected() && !OnConnect()) return false;
    try {
        ClearTargetBreakpoints();
        if (projectState_.vexi) {
            if (chip_.PandexId < 0) {
                SendCommand(code::kEmulatorId, kDefaultTimeoutMs);
                if (GetComm()->Config().GetEmulatorId() != chip_.PandexId) {
                    ui_.MessageBox(res::LoadString(res::IDS_CANNOT_SOFTRESET), MsgIcon::Error, MsgButtons::Ok);
                    throw NrErrorHandling(res::IDS_ERR_SEND_COMMAND);
                }
            }
            Transfers().WriteStartupAtSessionStart();
        }
        session_.ArmInBreak();
        Transfers().DownloadProgram();
        session_.SetTemporaryBreakpoint(0);
        Transfers().SetStartAddress();
        const unsigned reportsBefore = session_.ReportsDone();
        ResetTarget();
        StartRunThread();
        functionView_ = true;
        // Wait for the reset's report to be finished (shown, or swallowed by Go's first-stop
        // rule), pumping so that it can be shown: a report still under way when the next
        // command runs would be taken for that command's stop.
        session_.WaitForReportAfter(reportsBefore);
        SyncBreakpoints(1);
        ShowDebugWindows();
        return true;
    } catch (const NrErrorHandling&) {
        return false;
    }
}

void NrDebugCommands::EnterDebugMode() {
    if (!session_.IsConnected()) return;
    session_.SetSessionOpen(true);
    InsertDebugMenu();
    UpdateViewMenu();
    session_.SetDebugMode(true);
    views_.ShowFunctionViewTab();
}

void NrDebugCommands::EndDebugSession(bool hideWindows) {
    session_.RequestWatchStop();
    session_.SetSessionOpen(false);
    if (build_) build_->ClearErrorMarkers();
    UpdateViewMenu();
    views_.HideFunctionViewTab();
    session_.SetHalted(true);
    session_.SetDebugMode(false);
    views_.ClearDebugWindowValues();
    if (build_) build_->ClearSourceMarkers();
    if (hideWindows) HideDebugWindows();
    views_.SetDebugWindowsValuesValid(false);
    try {
        RemoveTemporaryBreakpoint();
    } catch (const NrErrorHandling&) {
    }
    OutputDebug(res::LoadString(res::IDS_DEBUG_SESSION_STOPPED));
}

void NrDebugCommands::StopProgram(bool hideWindows) {
    try {
        SendCommand(code::kStop, kDefaultTimeoutMs);
        OutputDebug(res::LoadString(res::IDS_PROGRAM_STOPPED));
    } catch (const NrErrorHandling& e) {
        ui_.MessageBox(e.GetErrorText(), MsgIcon::Error, MsgButtons::Ok);
    }
    checkBeforeRun_ = true;
    EndDebugSession(hideWindows);
    functionView_ = false;
}

void NrDebugCommands::OnStopDebugging() { StopProgram(true); }

void NrDebugCommands::InsertDebugMenu() {
    if (session_.IsWatchRunning()) views_.InsertDebugMenu();
}

void NrDebugCommands::UpdateViewMenu() {
    int resource = kViewMenuDefault;
    if (session_.IsSessionOpen()) {
        resource = ViewMenuResource(projectState_.menuNumber);
    } else if (menusConnected_ && (projectState_.icspOnly || IsOtpOnly())) {
        resource = GetEmulatorType() == emu::kVelk && (chip_.ChipMenuId & kChipMenuCharGenBit) ? kViewMenuConnectedCharGen
                                                                                              : kViewMenuConnected;
    }
    views_.SetViewMenu(resource);
}

void NrDebugCommands::ShowDebugWindows() { views_.ShowDebugWindows(); }
void NrDebugCommands::HideDebugWindows() { views_.HideDebugWindows(); }

}  // namespace nwb
