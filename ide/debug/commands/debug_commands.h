// The main window's debug command group as a plain class: the command layer
// every target command goes through, Connect and the debug session, run
// control over its TargetSession (the connection, the target-watch thread and
// the stop protocol: target_session.h), the breakpoint commands over its
// BreakpointList (ide/debug/breakpoints.h) and the further debug commands,
// each id's rule and run a row of command_map.cpp. It is the debug targets'
// DebugHost, the transfer side's TransferHost and one CommandGroup: the plain
// CMainFrame's FrameDebugSide owns one and asks it by command id. The group
// reaches the windows only through its DebugFaces, each by itself, the user
// through UiServices and the UI thread through a FrameDispatcher. Tests script
// all three.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ide/debug/breakpoints.h"
#include "ide/debug/commands/debug_ids.h"
#include "ide/debug/commands/debug_faces.h"
#include "ide/debug/commands/disassembly.h"
#include "ide/debug/commands/register_sets.h"
#include "ide/debug/commands/session_transfers.h"
#include "ide/debug/commands/target_session.h"
#include "ide/debug/commands/transfer_host.h"
#include "ide/debug/common_debugger.h"
#include "ide/debug/connection/comm.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/family_rows.h"
#include "ide/project/frame_dispatcher.h"
#include "ide/project/records.h"
#include "platform/named_event.h"
#include "toolhost/xtensa_bridge.h"

namespace targetconn {
class NrPandexComm;
class NrXtensaComm;
}

namespace nwb {

class BuildService;
class FrameServices;
class NrMcuDatabase;
class NrProject;
class NrErrorHandling;
class UiServices;

// One symbol of the watch-variables window.
struct WATCHVARIABLE {
    std::string symbol;
    uint8_t classByte = 0;
    uint8_t typeByte = 0;
    int address = 0;
    int sectionNumber = 0;
    uint8_t value[4] = {};
    std::string typeText;
    std::string sectionName;
    int sectionFlags = 0;
};

// The frame members the project opening sets (device database and project).
struct DebugProjectState {
    bool projectOpen = false;
    bool familyDebugger = false;  // the family supports debugging
    bool icspOnly = false;
    bool vexi = false;
    int maxBreakpoints = 0;
    int menuNumber = 0;
    bool simulator = false;  // the project's emulator id is 200 or more
};

class NrDebugCommands : public DebugHost, public TransferHost, public CommandGroup, private StopListener {
public:
    NrDebugCommands(UiServices& ui, DebugFaces faces, FrameDispatcher& dispatcher);
    ~NrDebugCommands() override;
    NrDebugCommands(const NrDebugCommands&) = delete;
    NrDebugCommands& operator=(const NrDebugCommands&) = delete;

    // ---- what the owner sets ----
    void SetProject(NrProject* project) { project_ = project; }
    void SetDatabase(NrMcuDatabase* database) { database_ = database; }
    void SetBuildService(BuildService* build) { build_ = build; }
    void SetFrameServices(FrameServices* frame) { frame_ = frame; }
    void SetEmulatorLink(EmulatorLink* link) { emulatorLink_ = link; }
    // The frame's pad settings, which the download reads when it starts.
    void SetPadSettings(const PadSettings* pad) { pad_ = pad; }
    // The folder of the IDE's program (simulators, disassembler modules).
    void SetProgramFolder(const std::string& folder);
    // Connection and debug target given from outside (tests' scripted ones);
    // both stay the caller's.
    void SetConnection(targetconn::NrCommonComm* comm);
    void SetDebugger(NrCommonDebugger* debugger) { debugger_ = debugger; }
    // How Reset+Go waits for the reset's stop: the event and the longest wait;
    // true when the stop came. The event's own timed wait unless a test
    // answers at once with a clock of its own.
    using BreakWait = std::function<bool(const platform::NamedEvent& inBreak, int timeoutMs)>;
    void SetBreakWait(BreakWait wait) { breakWait_ = std::move(wait); }
    // The connection a new debug target talks through: a simulator
    // connection owned here (programs looked up in the program folder),
    // replacing the last one, wrapped for the target. The build side's
    // debug-target creator calls it; the target it makes is handed back
    // through SetDebugger.
    std::unique_ptr<nwb::NrPandexComm> MakeTargetConnection();
    // The same for an Xtensa debug target: a connection over the bridge library, owned here.
    std::unique_ptr<nwb::NrXtensaComm> MakeXtensaConnection();
    // Ends the watch thread and closes and drops the owned connection.
    void ReleaseTargetConnection();
    // Reads the frame state the project opening sets (flags above) from the
    // database for the project's family and emulator.
    void OnProjectOpened();
    void OnProjectClosed();
    DebugProjectState& ProjectState() { return projectState_; }

    targetconn::NrCommonComm* GetComm() const { return session_.Comm(); }
    NrCommonDebugger* GetDebugger() const { return debugger_; }
    NrProject* GetProject() const { return project_; }
    UiServices& Ui() override { return ui_; }
    // The faces the group asks; their owner swaps a face it plugs in later.
    DebugFaces& Faces() { return faces_; }
    CHIPINFO& ChipInfo() { return chip_; }
    NrDisassembly& Disassembler() { return disassembly_; }
    // The emulator type of the connection settings (1 without a connection).
    int GetEmulatorType() override;
    // The code from `address` on as the debug target lists it, for a family whose target lists
    // the code (the Xtensa simulator): rows of address, length, the row's code units out of
    // `units` (`count` of them from `address` on) and text; `rows` has room for
    // NrXtensaDebugger::kMaxDisassemblyLines. Answers the rows filled; 0 for another family, and
    // without a connected target.
    int DisassembleXtensa(toolhost::XT_DISASM* rows, uint32_t address, const uint16_t* units, uint32_t count);

    // ---- command layer ----
    // 0 without an open connection; a failure reports, checks the link and
    // throws NrErrorHandling (37).
    int SendCommand(int code, int timeoutMs) override;
    int SendCommand(int code) { return SendCommand(code, kDefaultTimeoutMs); }
    // The same with a data block the command carries both ways (null: none).
    int SendCommand(int code, void* data, int size, int timeoutMs);
    bool ReadTargetMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode) override;
    bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) override;
    bool WriteTargetMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode) override;
    // Units at an address of the program (what the PC, a return or a line record holds), read or
    // written where the target places them at this stop, each span of the family's placement on
    // its own (the debug target's MemoryAddressOf).
    bool ReadProgramMemory(uint16_t* out, uint32_t address, uint32_t count, int spaceCode);
    bool WriteProgramMemory(const uint16_t* in, uint32_t address, uint32_t count, int spaceCode);
    // The PC as the program's address (the debug target's ProgramAddressAt: a bank's line, the
    // OrvoN's MB), by which its line, function and frame are found; kNoPc when none.
    uint32_t ReadPC();
    // The PC as the target's register holds it (the register and memory windows).
    uint32_t ReadTargetPc();
    bool LineFromAddress(uint32_t address, std::string& file, int* line);
    bool AddressFromLine(const std::string& file, int line, uint32_t* address);
    void ShowSourceOfAddress(int64_t address);
    uint32_t GetDeviceRomSize();
    bool ClearTargetBreakpoints();
    bool ReadWatchVariable(WATCHVARIABLE* variable);
    // False when the target did not take the value.
    bool WriteWatchVariable(const WATCHVARIABLE& variable);
    static int GetWatchUnitCount(int typeByte, int emulatorType);
    // The register windows' transfers: one read and one write a register set, by the set's row
    // (register_sets.h) through the group's link. The read answers the units read (0: failed, the
    // output zeroed); either may throw as every command does.
    int ReadRegisterSet(const RegisterTransfer& transfer, std::span<uint32_t> out);
    bool WriteRegisterSet(const RegisterTransfer& transfer, std::span<const uint32_t> units) override;
    // The chip's register, ports and timer/counter tables, read at Connect.
    const RegisterTable& SystemRegisters() const { return systemRegisters_; }
    const RegisterTable& PortRegisters() const { return portRegisters_; }
    const RegisterTable& TimerRegisters() const { return timerRegisters_; }
    // The chip's peripherals, read at Connect.
    const PeripheralTable& Peripherals() const { return peripherals_; }
    PeripheralTable& Peripherals() { return peripherals_; }

    // ---- session ----
    bool OnConnect();
    void OnDisconnect();
    void CloseConnection();
    void EndDebugSession(bool hideWindows);
    void StopProgram(bool hideWindows);
    void EnterDebugMode();
    void InsertDebugMenu();
    void UpdateViewMenu();
    // View menu resource of a device menu number.
    static int ViewMenuResource(int menuNumber);

    // The target's state, its facts and the stop counts, as the session keeps them (read only:
    // the group's commands are what change them).
    const TargetSession& Session() const { return session_; }
    // The register windows ask whether the target is a simulator.
    bool IsSimulatorConnection() override { return projectState_.simulator; }
    // What the connect read and the group's own flags.
    bool IsMenusConnected() const { return menusConnected_; }
    bool IsCheckBeforeRun() const { return checkBeforeRun_; }
    bool IsFirmwareUpgrade() const { return firmwareUpgrade_; }
    bool IsRomUpgrade() const { return romUpgrade_; }
    bool IsResetGoSupported() const { return resetGo_; }
    bool IsOtpSupported() const { return otp_; }
    // Closing or replacing the project: the OTP settings back to their
    // defaults (the transfer side's) and the emulator's OTP and Reset+Go
    // support forgotten until a connect reads them again (a connect without an
    // emulator name does not).
    void ResetOtpState();
    bool IsTraceIntoOverlay() const { return traceIntoOverlay_; }
    void SetTraceIntoOverlay(bool on) { traceIntoOverlay_ = on; }
    bool IsOtpRunning() const { return otpRunning_; }
    bool IsCommLogOn() const { return commLog_; }

    // ---- run control ----
    bool ResetTarget();
    // Stops and joins the watch thread (it ends within one poll).
    void StopWatchThread();

    // ---- breakpoints ----
    // The list itself; the functions below join it to the project, the target and the editors.
    BreakpointList& Breakpoints() { return breakpoints_; }
    const BreakpointList& Breakpoints() const { return breakpoints_; }
    // The list's add and remove with the project marked modified and a Debug-pane line. The
    // user's own breakpoint (projectModified) on a line the loaded program's line information
    // cannot reach is refused instead, said in the Debug pane: false, nothing added.
    bool AddBreakpoint(const std::string& file, int line, uint32_t address, bool projectModified);
    // The same without the Debug-pane line: a breakpoint a workspace names, which the user did not set now.
    void RestoreBreakpoint(const std::string& file, int line, uint32_t address, bool projectModified);
    void RemoveBreakpoint(const std::string& file, int line, uint32_t address);
    bool CanEditBreakpoints() const;
    void SyncBreakpoints(int mode);
    void VerifyTargetBreakpoints();
    // Remove all breakpoints, the user's command: DropAllBreakpoints, told in the Debug pane.
    void OnRemoveAllBreakpoints();
    // The target's copies cleared (while a session is open), the editors' marks and the list's
    // entries gone, told nowhere: what a project's close does once its workspace has been saved
    // with the list, which it keeps.
    void DropAllBreakpoints();
    void MarkBreakpointLine(const std::string& path, int line, bool set);

    // ---- further commands ----
    void ClearDebugOutput();
    bool IsHexOutput() const;
    int SendRawCommand(const uint8_t* data, int length, uint8_t* answer, int answerSize);
    void OnDownload();
    bool ResetGoInTarget();
    void DownloadProjectImage();

    // ---- commands by id ----
    // Runs the command; false when the id is not one of this group.
    bool Run(unsigned id) override;
    // The command's update rule; false for an id not of this group.
    bool Query(unsigned id, CommandState& state) override;
    // What the update rules read of the group, taken once per query (command_map.cpp).
    struct RuleInputs;

    // ---- the transfer side ----
    // The program download, start address, start-up registers, reset sequence, firmware at
    // connect, OTP-only image and OTP settings of the sessions; the owner installs them before
    // the first command runs (NrTransferCommands::Install).
    void SetTransfers(SessionTransfers* transfers) { transfers_ = transfers; }

    static constexpr int kDefaultTimeoutMs = kCommandTimeoutMs;

private:
    // The commands the user runs, reached by their ids (Run, command_map.cpp): the rows of the
    // id table call them.
    friend struct CommandRows;
    void OnToggleConnection();
    void OnStopDebugging();
    void OnDebugGo();
    void OnGo();
    void OnStopRunning();
    void OnStepInto();
    void OnStepOver();
    void OnStepOut();
    void OnRunToCursor();
    void OnJumpToCursor();
    void OnReset();
    void OnUpdateValues();
    void OnToggleBreakpoint();
    void OnBreakpoints();
    void OnDownloadCode();
    void OnResetGo();
    bool ResetAndGo();
    void OnShowNextStatement();
    void OnShowRawCommandPane();
    void OnShowToolPane();
    void OnToggleCommLog();
    // Their inner steps.
    // A breakpoint at the program's address goes to the target as the PC values it runs at (the
    // debug target's RunAddressesOf); one another breakpoint still needs is left in the target.
    bool SetTargetBreakpoint(uint32_t address);
    bool RemoveTargetBreakpoint(uint32_t address);
    // The target stopped at `runPc` for a breakpoint whose code is not what runs there (another
    // bank at the same addresses holds it), `programPc` being what does: the stop is none of ours.
    bool StopIsAnotherBanks(uint32_t runPc, uint32_t programPc, uint32_t ownTarget);
    void ShowDebugWindows();
    void HideDebugWindows();
    // The exchange `code` is over: a stop owed from inside its wait goes now, from the event loop.
    void TakeOwedStop(int code);
    // A stop still owed goes now (Stop Running), unless an exchange waits or the target stands.
    void SendOwedStop();

    // The faces the group is reached through, never on the group itself: the transfer side's
    // host (TransferHost) and the debug target's (DebugHost); the state they ask of is the
    // session's (Session()).
    void ReportCommandFailure() override;
    // Set by the OTP engine while an operation runs.
    void SetOtpRunning(bool on) override { otpRunning_ = on; }
    void MoveBreakpointMarker(const std::string& file, int oldLine, int newLine) override;
    void OutputDebug(const std::string& text) override;
    bool IsConnected() override { return session_.IsConnected(); }
    bool IsSessionOpen() override { return session_.IsSessionOpen(); }
    // A step's target is its own until it ends: halted for the transfers only outside any command.
    bool IsHalted() override { return session_.IsHaltedAndIdle(); }
    targetconn::NrCommonComm* Connection() override { return session_.IsConnected() ? GetComm() : nullptr; }
    EmulatorLink* Emulator() override { return emulatorLink_; }
    NrCommonDebugger* DebugTarget() override { return debugger_; }
    FrameDispatcher& Dispatcher() override { return dispatcher_; }
    void OutputOtp(const std::string& text) override;
    NrProject* Project() override { return projectState_.projectOpen ? project_ : nullptr; }
    bool IsProjectOpen() override { return Project() != nullptr; }
    std::string ProjectLoadFile() override;
    std::vector<std::string> ProjectDataFiles(const std::string& loadFile) override;
    std::string TargetChip() override;
    std::string FamilyName() override;
    int ProjectType() override;
    CHIPINFO& Chip() override { return chip_; }
    NrMcuDatabase* Database() override { return database_; }
    FrameServices& Frame() override { return *frame_; }
    PadSettings GetPadSettings() override { return pad_ ? *pad_ : PadSettings{}; }
    bool FamilySupportsDebugging() override { return projectState_.familyDebugger; }
    void ReloadMemoryWindows() override;
    void RefreshMemoryWindows() override;
    void RefreshDebugWindows() override;
    void SetDebugWindowsOffline(bool offline) override;
    void FillFunctionTree() override;
    bool OnIdle() override { return dispatcher_.Pump(0); }
    // The OTP worker's messages run on the UI thread through the group's dispatcher.
    void PostToFrame(std::function<void()> task) override { dispatcher_.Post(std::move(task)); }
    bool PumpFrame(int waitMs) override { return dispatcher_.Pump(waitMs); }
    void Disconnect() override { OnDisconnect(); }
    std::string ExecutableFolder() override { return programFolder_; }

    bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) override;
    bool GetLibHelperImmediateBytes(const std::string& family, const std::string& function, int32_t& bytes) override;
    bool HasCompilerSwitch(const std::string& text) override;
    // The build side's linker driver answers both.
    bool LinkerOverlaySupport() override;
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override;

    // The session's and run control's inner steps.
    int CheckLinkStatus();
    bool OpenTargetConnection();
    void SaySimulatorStartWords();
    // The register names of the Xtensa groups from the chip's peripherals.
    std::vector<std::vector<std::string>> XtensaGroups() const;
    // `swallowResetReport`: Go's first-stop rule for the session's own reset.
    bool StartDebugSession(bool swallowResetReport = false);
    // What a run, step, reset or download command found when it began, taken before anything
    // waits: whether a session ran, and the links lost so far. Such a command starts a session
    // (and connects for it) only when it found none running, or when the rebuild the user asked
    // for ended it, and never after a link was lost under it: a loss ends the command.
    struct CommandOrigin {
        bool inSession = false;
        unsigned linksLost = 0;
    };
    CommandOrigin OriginOfCommand() const;
    bool MayStartSession(const CommandOrigin& origin, int built) const;
    void LoadDisassembler();
    void UnloadDisassembler();
    int BuildIfOutOfDate();
    // The target's address mode handed to the disassembler, on the families whose code reads by it.
    void ReadAddressMode();
    // WM_USER+10.
    void OnShowPcLine(int mode, uint32_t pc);
    // The pc's source line (1-based, -1 for none) and the project path of its file, as the stop display finds them.
    int PcSourceLine(uint32_t pc, std::string& path);
    // "Stopped at ..." to the Debug pane, once per stop.
    void ReportStop(uint32_t pc, const std::string& path, int line);
    // Connect's steps, in their order (session.cpp).
    struct ConnectRun;
    struct ConnectGivenUp;
    void PickEmulatorOrSimulator(const ConnectRun& run);
    void IdentifyEmulator(ConnectRun& run);
    void ReadEmulatorRow();
    void CheckTargetSupported(ConnectRun& run);
    void NameApplication();
    void ReadChipTables(const ConnectRun& run);
    void SetVectorAndSizes(ConnectRun& run);
    bool ConfirmRomSize(const ConnectRun& run);
    void GreetTarget();
    void ShowConnectError(const NrErrorHandling& e);
    void FinishConnect(const ConnectRun& run);
    void DownloadAtConnect();
    // A program whose download left the chip's reset address empty, or wrote there only the
    // middle of its code, on a target that starts there: said in the Debug pane, with what to
    // change.
    void SayWhenNothingAtReset();
    // The session start's check of a Vexi board and its start-up registers.
    void PrepareVexiTarget();
    // The steps' pieces (run_control.cpp): each takes where it starts and what it knows of the
    // code it runs in (StepScope).
    struct StepScope;
    StepScope ScopeOfStep();
    void RunTo(uint32_t target);
    void StepIntoInstruction(const StepScope& scope);
    void StepIntoLine(uint32_t pc, const StepScope& scope);
    std::optional<uint32_t> StepIntoRound(uint32_t pc, const StepScope& scope);
    std::optional<uint32_t> RunOverCall(uint32_t back, const StepScope& scope);
    std::optional<uint32_t> SettleAfterStep(const StepScope& scope);
    void StepOverLine(uint32_t pc, const StepScope& scope);
    unsigned StepOverInstruction(uint32_t pc);
    void StepOverCall(uint32_t pc, int callLength, const uint16_t* units, int64_t& returnAddress);
    bool NoLineAtOrBelow(uint32_t pc);
    void StepOutOfAssembly(uint32_t pc, const StepScope& scope);
    void StepOutOfFunction(uint32_t pc, const StepScope& scope);
    bool RunToFunctionEnd(uint32_t endLine, int64_t base0);
    // The return instruction that ends a function: where it starts and whether it ends an
    // interrupt routine.
    struct FunctionReturn {
        uint32_t at = 0;
        bool interrupt = false;
    };
    FunctionReturn ReturnOfFunction(uint32_t start, uint32_t end);
    bool LeaveByReturn(uint32_t pc, const FunctionReturn& back);
    uint32_t StepToLine(const StepScope& scope);
    void StepToCallerLine(const StepScope& scope);
    void EndStepOutQuietly();
    // Run control's shared pieces.
    bool LinkerAndAssemblerPresent();
    // `swallowResetReport`: a session it starts keeps its reset's stop untold (Go's first-stop
    // rule), for a run that goes on at once.
    bool RunPreamble(bool stepOver, int& built, bool swallowResetReport = false);
    // A run begins: the stop shown in the editor goes.
    void ClearStopShown();
    bool BuildHadErrors() const;
    bool BreakpointStopReported() const;
    uint32_t ReportedPc() const;
    uint32_t CodeReadSize() const;
    bool ReadCodeAt(uint32_t pc, uint16_t* units);
    bool AnyReturnOfTheProgram(const std::vector<uint32_t>& runValues);
    bool CallEndsAt(int64_t address);
    bool HasLineAt(uint32_t pc);
    bool IsCFileAt(uint32_t pc);
    // The debug target's frame base at a function's entry (-1 unknown).
    int64_t FrameBase();
    std::vector<uint32_t> SaveTargetBreakpointsIfFull();
    void RestoreSavedBreakpoints(const std::vector<uint32_t>& saved);
    void RunStepCommand(bool resetStopButton, const std::function<void()>& step);
    bool RunStepBody(bool resetStopButton, const std::function<void()>& step);
    // Where a command that had the target to itself ended, shown once it is over.
    void ShowCommandEnd();
    void EndStep(const std::vector<uint32_t>& saved);
    // The editor's caret: the active document's path and its 1-based line; none without one.
    struct CaretPlace {
        std::string path;
        int line = 0;
    };
    std::optional<CaretPlace> CaretLine() const;
    // The code address of the caret's line (Run to Cursor, Jump To Cursor); false without one.
    bool CaretAddress(const std::optional<CaretPlace>& caret, uint32_t& address);
    // Why the caret gave Run to Cursor no address.
    void SayNoCodeAtCaret(const std::optional<CaretPlace>& caret);
    // A run command that does nothing says why in the Debug pane (string `text`).
    void SayNothingRuns(unsigned text);
    // A stop the watch thread reports (StopListener).
    void OnTargetStop(uint32_t pc, bool quiet) override;
    // The link found lost (StopListener): the session is offline already; the views, the
    // connection and the simulator are tidied up and the loss told once.
    void OnLinkLost(targetconn::LinkLoss why, bool sessionWasOpen) override;
    // The session and the link ended from inside a command's wait for the target (Stop
    // Debugging, Disconnect, a close): the wait is given up, nothing is sent.
    void GiveUpWaitingLink();
    // The views' side of a session's end (EndDebugSession's after its transition).
    void LeaveSessionViews(bool hideWindows);
    // A closing connection's windows: the register windows' state kept, the disassembler gone.
    void KeepWindowsForNextConnection();
    void BeepQuestion();
    // The installed transfer side; a group without one is the owner's fault, not the user's.
    SessionTransfers& Transfers();
    // Sends 55 and pumps, the user's input taken, until the watch thread has reported the stop.
    // `ownTarget`: the program's address the run's own breakpoint stands at (0: none).
    void RunAndWaitForStop(uint32_t ownTarget = 0);
    // Sends 140 (a run out of the routine the target stands in) and waits as RunAndWaitForStop.
    void RunOutAndWait();
    // After a wait of a command under way: throws when the session is gone or the user broke
    // the command off (Stop Running), so that the command ends there.
    void EndWaitOn(TargetSession::Wait wait);
    // A run of instruction steps lets the user's input in before each, as a wait does.
    void LetInputIn();
    // Editors' gutter marks into the breakpoint list.
    void SyncEditorBreakpoints();
    // Whether the loaded program's line information cannot reach the file's lines: it holds lines,
    // but none of that file (an include file assembled by an older assembler, a file of macros).
    bool LinesUnreachable(const std::string& file) const;
    // With a session's program loaded: breakpoints on files its line information holds no line of
    // (none at all, a program without it) leave their marks, said; new ones leave the list, set
    // ones (lost by a new build) are cleared. None is planted without its address.
    void DropUnreachableBreakpoints();
    void SendBreakpoints(int mode);
    // The target runs a Go or Run to Cursor of the user's, no command waits on it.
    bool TargetRunsFree() const;
    // SendBreakpoints while the target runs: the run stopped, the list sent, the run resumed.
    void SendBreakpointsPausingRun(int mode);
    void KeepTemporaryBreakpoint();
    void RemoveTemporaryBreakpoint();
    void SetBreakpointsFromAddresses(const std::vector<uint32_t>& addresses);
    // A breakpoint's new state as a Debug-pane line (string `id` with the file's name and the line).
    void ReportBreakpoint(unsigned id, const std::string& file, int line);
    // The register records of the connection (null when it keeps none).
    targetconn::RegisterSetLink* RegisterLink() const;
    bool IsOtpOnly() const;
    void OpenedProjectQueries(const std::string& emulator);
    bool IsApplication() const;
    RuleInputs TakeRuleInputs() const;

    friend class DebugCommandsTestAccess;
    UiServices& ui_;
    DebugFaces faces_;
    FrameDispatcher& dispatcher_;
    NrProject* project_ = nullptr;
    NrMcuDatabase* database_ = nullptr;
    BuildService* build_ = nullptr;
    FrameServices* frame_ = nullptr;
    EmulatorLink* emulatorLink_ = nullptr;
    SessionTransfers* transfers_ = nullptr;
    const PadSettings* pad_ = nullptr;
    std::string programFolder_;
    NrCommonDebugger* debugger_ = nullptr;
    CHIPINFO chip_;
    NrDisassembly disassembly_;
    DebugProjectState projectState_;

    // The connection, the watch thread, the flags it shares with the UI thread, the stop protocol.
    TargetSession session_{dispatcher_, *this};
    // UI-thread flags.
    bool menusConnected_ = false;
    bool startingLink_ = false;  // a Connect's start of the link waits for the simulator
    bool checkBeforeRun_ = true;
    // Set while a step command runs (UI thread); the last stop told in the Debug pane, forgotten when the target runs.
    bool inStepCommand_ = false;
    // Set by a run or step that put the windows offline for itself (RunPreamble); the step's end
    // brings them back (ShowCommandEnd).
    bool commandTookTarget_ = false;
    // Set while a run is stopped for a change of its breakpoints (SendBreakpointsPausingRun): the
    // stop is not the run's end, so its own breakpoint stays.
    bool pausingRun_ = false;
    // Set when Stop Running came while an exchange of this thread waited for the target (a Go or
    // a step's run not answered yet): the stop cannot go on the link under that exchange, so it
    // is owed and sent once the exchange is over (TakeOwedStop), or as the step it broke off ends.
    bool stopOwed_ = false;
    // Set when the last session start ended at its program's download (said then): a command that
    // would start another at once (Reset and Go's Go) does not download it again.
    bool startLoadFailed_ = false;
    std::string lastStopText_;
    bool firmwareUpgrade_ = false, romUpgrade_ = false;
    bool resetGo_ = false, otp_ = false;
    bool functionView_ = false;
    bool traceIntoOverlay_ = false;
    // Set and cleared on the UI thread (the OTP worker's end comes through the dispatcher).
    bool otpRunning_ = false;
    bool rawCommandPane_ = false;
    bool commLog_ = false;
    // The rounds (an instruction, a run, a call's name looked up) the step commands have sent:
    // a count a caller can bound a step by, whatever time each round takes. UI thread only.
    unsigned long stepRounds_ = 0;
    PeripheralTable peripherals_;
    RegisterTable systemRegisters_, portRegisters_, timerRegisters_;
    BreakWait breakWait_ = [](const platform::NamedEvent& inBreak, int timeoutMs) { return inBreak.Wait(timeoutMs); };

    BreakpointList breakpoints_;
};

}  // namespace nwb
