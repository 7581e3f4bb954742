// Shared pieces of the debug command tests: a user interface, views and a
// build side that record what they were asked and answer from a script; a
// scripted connection; the device database with a few rows more; a project
// in a scratch folder; the program of programs.h assembled and linked; and
// the group with its transfer side installed, as the program has it.
#pragma once
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/remembered_runs.h"
#include "common/scratch_folder.h"
#include "common/simulator_ports.h"
#include "fixture.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/null_debug_views.h"
#include "ide/debug/commands/transfer_commands.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/debug/processor_debuggers.h"
#include "ide/project/build_service.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/res/strings.h"
#include "platform/paths.h"
#include "programs.h"
#include "project_fixture.h"

namespace nwb {
// Puts the group into a state without a target.
class DebugCommandsTestAccess {
public:
    struct State {
        bool connected = false, session = false, debugMode = false, halted = false, watch = false, otp = false;
        bool menusConnected = false;
        bool commandUnderWay = false;  // a step waits between its runs or instructions
    };
    static void Set(NrDebugCommands& g, const State& s) {
        // The state through the session's own transitions; only the watch thread is pretended.
        TargetSession& t = g.session_;
        t.LinkClosed();
        if (s.connected) {
            t.LinkOpened();
            if (s.session || s.debugMode) {
                t.SessionEntered();
                if (!s.halted) t.RunBegan();
            }
        }
        t.watchRunning_ = s.watch;
        t.watchStop_ = false;
        t.commandDepth_ = s.commandUnderWay ? 1 : 0;
        g.otpRunning_ = s.otp;
        g.menusConnected_ = s.menusConnected;
    }
    static void Clear(NrDebugCommands& g) { Set(g, {}); }
    // A run's own breakpoint, as Run to Cursor places it.
    static bool PlaceTemporaryBreakpoint(NrDebugCommands& g, uint32_t address) {
        return g.session_.PlaceTemporaryBreakpoint(address);
    }
    // The session's own watch thread, which reports the stops its connection raises (a pretended
    // one reports none), and its end.
    static void StartWatch(NrDebugCommands& g) { g.session_.StartWatch(); }
    static void StopWatch(NrDebugCommands& g) { g.session_.StopWatch(); }
    // A run began, as a Go marks it.
    static void RunBegan(NrDebugCommands& g) { g.session_.RunBegan(); }
    // Waits until the watch thread has reported every stop raised so far.
    static void DrainStops(NrDebugCommands& g) { g.session_.DrainStops(); }
    // The step rounds the run control has begun so far.
    static unsigned long StepRounds(const NrDebugCommands& g) { return g.stepRounds_; }
};
}  // namespace nwb

namespace cmdtest {

namespace code = targetconn::code;
using nwb::MsgAnswer;
using nwb::MsgButtons;
using nwb::MsgIcon;

inline std::string Text(unsigned id) { return nwb::res::LoadString(id); }

struct Box {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
};

class Progress : public nwb::NullProgressDialog {
public:
    Progress(bool& cancel, const std::function<void()>& onPosition) : cancel_(cancel), onPosition_(onPosition) {}
    bool CheckCancelButton() override { return cancel_; }
    int SetPos(int pos) override {
        // A copy: the hook may replace itself.
        if (const std::function<void()> hook = onPosition_) hook();
        return NullProgressDialog::SetPos(pos);
    }

private:
    bool& cancel_;
    const std::function<void()>& onPosition_;
};

class Ui : public nwb::NullUiServices {
public:
    MsgAnswer MessageBox(const std::string& text, MsgIcon icon, MsgButtons buttons) override {
        boxes.push_back({text, icon, buttons});
        if (!answers.empty()) {
            const MsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? MsgAnswer::Ok : MsgAnswer::Yes;
    }
    void MessageBeep(unsigned kind) override { beeps.push_back(kind); }
    std::unique_ptr<nwb::ProgressDialog> CreateProgressDialog(const std::string& caption) override {
        captions.push_back(caption);
        return std::make_unique<Progress>(cancelProgress, onProgressPosition);
    }
    void BeginWaitCursor() override { ++cursor; }
    void EndWaitCursor() override { --cursor; }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }

    std::vector<Box> boxes;
    std::deque<MsgAnswer> answers;
    std::vector<unsigned> beeps;
    std::vector<std::string> captions;
    // The status bar's first pane, each text shown in order.
    std::vector<std::string> statusTexts;
    bool cancelProgress = false;
    // Runs at each position a progress dialog shows, on the thread that follows the transfer.
    std::function<void()> onProgressPosition;
    int cursor = 0;
};

class Views : public nwb::NullDebugViews {
public:
    void AppendDebug(const std::string& text) override { pane += text, log += text; }
    void ClearDebug() override { pane.clear(); }
    void SetViewMenu(int resource) override { viewMenus.push_back(resource); }
    void UpdateConnectionIndicator(bool connected) override { indicator = connected; }
    std::optional<std::string> ActiveDocumentPath() override { return active; }
    int CaretLine() override { return caret; }
    std::vector<std::string> OpenDocumentPaths() override {
        std::vector<std::string> out;
        for (const auto& [path, lines] : marks) out.push_back(path);
        return out;
    }
    std::vector<int> BreakpointMarks(const std::string& path) override {
        const auto it = marks.find(path);
        return it == marks.end() ? std::vector<int>{} : std::vector<int>(it->second.begin(), it->second.end());
    }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        if (on)
            marks[path].insert(line0 + 1);
        else
            marks[path].erase(line0 + 1);
    }
    void ClearBreakpointMarks(const std::string& path) override { marks[path].clear(); }
    void HideDebugWindows() override { ++hidden; }
    void ShowDebugWindows() override { ++shown; }
    void RefreshDebugWindows() override { ++refreshed; }
    void ReloadMemoryWindows() override { ++reloaded; }
    bool OpenSourceFile(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    void GoToLine(int line0) override { goneTo = line0; }
    void ShowRawCommandPane() override { ++rawPanes; }
    void ResetRawCommand() override { ++rawResets; }
    int ExternalRegisterBankCount() override { return bankCount; }
    bool ExternalRegisterBankRange(int bank, uint32_t& start, uint32_t& size) override {
        const auto it = bankRanges.find(bank);
        if (it == bankRanges.end()) return false;
        start = it->second.first;
        size = it->second.second;
        return true;
    }
    bool RunBreakpointsDialog(nwb::NrDebugCommands& group, uint32_t romSize, std::string& file, int& line) override {
        dialogRomSize = romSize;
        return dialog ? dialog(group, file, line) : false;
    }

    std::string pane, log;
    std::vector<int> viewMenus;
    bool indicator = false;
    std::optional<std::string> active;
    int caret = 0;
    std::map<std::string, std::set<int>> marks;
    int hidden = 0, shown = 0, refreshed = 0, reloaded = 0, rawPanes = 0, rawResets = 0;
    std::vector<std::string> opened;
    int goneTo = -1;
    uint32_t dialogRomSize = 0;
    int bankCount = 0;
    std::map<int, std::pair<uint32_t, uint32_t>> bankRanges;  // bank -> start, size
    std::function<bool(nwb::NrDebugCommands&, std::string&, int&)> dialog;
};

class Build : public nwb::BuildService {
public:
    void BuildProject(int mode) override {
        builds.push_back(mode);
        if (onBuild) onBuild();
    }
    bool IsBuildThreadRunning() const override { return false; }
    int GetCompilerErrorCount() const override { return 0; }
    int GetAssemblerErrorCount() const override { return assemblerErrors; }
    int GetLinkerErrorCount() const override { return linkerErrors; }
    bool IsCompilerSettingsModified() const override { return false; }
    bool IsAssemblerSettingsModified() const override { return false; }
    bool IsLinkerSettingsModified() const override { return settingsModified; }
    void GetOutOfDateValues(bool& hexOutput, bool& absoluteAssembly, bool& bothOutputs) const override {
        hexOutput = absoluteAssembly = bothOutputs = false;
    }
    bool NothingToLink() const override { return nothingToLink; }
    bool HasAssembler() const override { return assembler; }
    bool HasLinker() const override { return linker; }
    bool LinkerOverlaySupport() const override { return overlays; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() const override { return definitions; }
    void ClearSourceMarkers() override { ++sourceMarkerClears; }
    void ClearErrorMarkers() override { ++errorMarkerClears; }
    void OpenFileAtLine(std::string& path, int line0, int marker) override {
        openedAt.push_back({path, line0, marker});
    }
    struct Opened {
        std::string path;
        int line0;
        int marker;
    };
    // The last line shown with the current-position marker (1-based), 0 none.
    int CurrentLine() const {
        for (auto it = openedAt.rbegin(); it != openedAt.rend(); ++it)
            if (it->marker == kCurrentPositionMarker) return it->line0 + 1;
        return 0;
    }

    std::vector<int> builds;
    std::function<void()> onBuild;
    int assemblerErrors = 0, linkerErrors = 0;
    bool settingsModified = false;
    bool nothingToLink = false;
    bool assembler = true, linker = true;
    bool overlays = false;
    std::vector<std::pair<std::string, std::string>> definitions;
    int sourceMarkerClears = 0, errorMarkerClears = 0;
    std::vector<Opened> openedAt;
};

// A connection that answers from a script and records each command.
class ScriptedComm : public targetconn::NrCommonComm {
public:
    int StartComm() override { return startResult; }
    std::string SaidAtStart() const override { return {}; }
    void StopComm() override { ++stops; }
    int SendCommand(int code, void* data, int, int timeoutMs) override {
        sent.push_back({code, timeoutMs});
        if (code == targetconn::code::kRawCommand && data) {
            auto* raw = static_cast<targetconn::RawCommand*>(data);
            rawRequest.assign(raw->data, raw->data + raw->count);
            raw->data = rawAnswer.data();
            raw->count = static_cast<int>(rawAnswer.size());
        }
        return Answer(code);
    }
    int SendCommand(int code, int timeoutMs) override {
        sent.push_back({code, timeoutMs});
        if ((code == targetconn::code::kIdentify || code == targetconn::code::kEmulatorId) && !ids.empty()) {
            config_.SetEmulatorId(ids.front());
            ids.pop_front();
        }
        if (code == targetconn::code::kReadBreakpoints) held = breakpointsHeld;
        return Answer(code);
    }
    int SendCommand(int code) override { return SendCommand(code, 0); }
    int GetCommStatus(int = 0) const override { return status; }
    void SetCommStatus(int s) override { status = s; }
    int GetCommError() const override { return commError; }
    void SetEmulatorMode(int emulator) override { emulatorMode = emulator; }
    uint32_t GetPCAddress() const override { return pc; }
    void SetPCAddress(uint32_t value) override { pc = value; }
    void SetStatusRegister(uint32_t) override {}
    uint32_t GetStatusRegister() const override { return 0; }
    uint32_t GetBreakPointPC() const override { return 0; }
    void AddBreakPoint(uint32_t address) override { added.push_back(address); }
    void ReceiveBreakPoint(std::vector<uint32_t>& addresses) const override { addresses = held; }
    void SetMemory(const targetconn::MEMSTR* m) override { written = *m; }
    void GetMemory(targetconn::MEMSTR& m) const override { m = memory; }
    void SetMemoryParams(const targetconn::MEMSTR* m) override { asked = *m; }
    void SetFillMemoryParams(const targetconn::FILLMEM*) override {}
    void SetAppPadOptions(int, uint16_t, uint32_t, int) override {}
    uint16_t GetChecksum() const override { return checksum; }
    uint32_t GetByteCount() const override { return byteCount; }
    int GetExternalBreak() const override { return externalBreak; }
    void SetExternalBreak(int v) override {
        externalBreak = v;
        busy = false;
    }
    uint32_t GetProgressStatus() const override { return 0; }
    uint32_t GetProgressSize() const override { return 0; }
    void SetProgressStatus(uint32_t) override {}
    void SetProgressSize(uint32_t) override {}
    int StartLog(const std::string& file) override {
        logs.push_back("start " + file);
        return 1;
    }
    void StopLog() override { logs.push_back("stop"); }
    std::string GetFirmwareVersion() const override { return firmware; }
    void SetApplicationName(const std::string& path) override { application = path; }
    void SetDataFileNames(std::vector<std::string> paths) override { dataFiles = std::move(paths); }
    void ProcessMsgWhileWaiting() override {}
    void Set32BitPCAddrSupport(int) override {}
    bool IsBusy() const override { return busy; }
    int GetTaskStatus() const override { return busy ? 0 : 1; }
    void SetTaskStatus(int) override {}
    bool HasStoppedInBreakPoint() const override { return false; }
    bool HasPcChanged() const override { return false; }
    void ClearStopFlags() override {}
    targetconn::StopFlags TakeStopFlags() override { return {}; }
    int TakeRefusal() override { return std::exchange(refusal, 0); }
    std::string TaskRefusal() const override { return {}; }
    // The fake keeps no record of what a download wrote.
    std::vector<targetconn::LoadedRun> LoadedProgram() const override { return {}; }
    std::vector<targetconn::LoadedRun> LoadedProgramData() const override { return {}; }
    // The scripted emulator keeps no register records and reads no register groups.
    targetconn::RegisterSetLink* RegisterSets() override { return nullptr; }
    targetconn::RegisterGroupLink* RegisterGroups() override { return nullptr; }

    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const auto& s : sent) out.push_back(s.first);
        return out;
    }
    int Count(int code) const {
        const std::vector<int> codes = Codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }
    int Answer(int code) {
        if (failOn.count(code)) {
            if (loseLinkOnFailure) status = 0;
            return 0;
        }
        return 1;
    }

    int startResult = 1;
    int refusal = 0;  // the next TakeRefusal's code
    int stops = 0;
    int status = 1;
    int commError = 0;
    int emulatorMode = -1;
    std::deque<int> ids;
    std::set<int> failOn;
    bool loseLinkOnFailure = false;
    std::vector<std::pair<int, int>> sent;
    std::vector<uint32_t> added, held, breakpointsHeld;
    uint32_t pc = 0;
    targetconn::MEMSTR written, asked, memory;
    uint16_t checksum = 0;
    uint32_t byteCount = 0;
    int externalBreak = 0;
    bool busy = false;
    std::vector<std::string> logs;
    std::string firmware;
    std::string application;
    std::vector<std::string> dataFiles;
    std::vector<uint8_t> rawRequest, rawAnswer;
};

// A scripted emulator of the families whose register records ride beside the commands (DalenA's
// record and bank selector, which the test implements); it keeps no OrvoN or OrvoB record.
class ScriptedRecordComm : public ScriptedComm, public targetconn::RegisterSetLink {
public:
    targetconn::RegisterSetLink* RegisterSets() override { return this; }
    void GetRegOrvoB(targetconn::tagOrvoBRegs&) const override {}
    void SetRegOrvoB(const targetconn::tagOrvoBRegs*) override {}
    void GetRegOrvoN(targetconn::REGORVONCANON&) const override {}
    void SetRegOrvoN(const targetconn::REGORVONCANON*) override {}
};

// The installed transfer side, each transfer passed on to it; a test's own changes one.
class ForwardedTransfers : public nwb::SessionTransfers {
public:
    explicit ForwardedTransfers(nwb::SessionTransfers& installed) : installed_(installed) {}
    void DownloadProgram() override { installed_.DownloadProgram(); }
    void SetStartAddress() override { installed_.SetStartAddress(); }
    void WriteStartupAtSessionStart() override { installed_.WriteStartupAtSessionStart(); }
    void ResetTarget() override { installed_.ResetTarget(); }
    void DownloadFirmwareAtConnect() override { installed_.DownloadFirmwareAtConnect(); }
    void DownloadProjectImage() override { installed_.DownloadProjectImage(); }
    void ResetOtpSettings() override { installed_.ResetOtpSettings(); }

private:
    nwb::SessionTransfers& installed_;
};

// The installed transfer side with a hook run once as the next program download begins (a test
// holds the simulator there, so that the download itself meets the stall).
class DownloadHook final : public ForwardedTransfers {
public:
    DownloadHook(nwb::SessionTransfers& installed, std::function<void()> hook)
        : ForwardedTransfers(installed), hook_(std::move(hook)) {}
    void DownloadProgram() override {
        if (hook_) std::exchange(hook_, nullptr)();
        ForwardedTransfers::DownloadProgram();
    }

private:
    std::function<void()> hook_;
};

// The installed transfer side with a program download that succeeds at once and is only counted:
// for a scripted link, which holds no program to download.
class CountedDownloads final : public ForwardedTransfers {
public:
    using ForwardedTransfers::ForwardedTransfers;
    void DownloadProgram() override { ++downloads; }
    int downloads = 0;
};

// The Debug-pane texts of a download of the program of programs.h (the link's check sum and byte
// count, no padding) and of a reset of the OrvoN with its start-up registers.
inline const std::string kProgramDownloaded =
    "Application downloaded.\nRom Checksum:   0x288Ch, Rom Byte Count:   0106\nMemory padding: None\n";
inline const std::string kOrvoNReset =
    "Emulator reset.\nInitializing the ADL bit\nStack Initialized\nProgram Counter Initialized\n";

// How many times a text holds a part (a message said once, or more).
inline size_t OccurrencesIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

inline std::string ProgramFolder() {
    static int anchor = 0;
    return platform::folderOfCode(&anchor);
}

// A project of the OrvoN simulator in a scratch folder, with the group over
// scripted UI, views and build.
// A family's project on its simulator, the assembler's name of its processor and the source text
// a test gives that family alone.
struct SimFamily {
    const char* name;
    const char* chip;
    const char* family;
    const char* emulator;
    int processor;
    const char* qasmProcessor;
    const char* text;
};
inline void PrintTo(const SimFamily& f, std::ostream* out) { *out << f.name; }

class CommandsTest : public ::testing::Test {
protected:
    CommandsTest()
        : scratch_("nwbdbg"),
          db_(dbUi_),
          frame_(&db_),
          project_(db_, frame_, tools_, ui_),
          group_(ui_, views_, dispatcher_),
          transfers_(group_),
          countedDownloads_(transfers_) {
        transfers_.Install(group_);
        // The programs of programs.h are 16-bit code: a reset leaves the OrvoN in its 16-bit mode
        // unless a test says otherwise.
        frame_.SetOrvoNMemorySettings(0, 0, 0);
        dir_ = scratch_.path().string() + "/";
        const std::string dbPath = dir_ + "test.nvd";
        // Each test's simulators listen on ports of its own, so that the tests can run at the
        // same time.
        simulatorPorts_ = simtest::FreshSimulatorPorts();
        const std::string ports = simtest::SimulatorPortsSql(simulatorPorts_);
        nwbtest::BuildDatabase(dbPath, nwbtest::ReadText(NV_DEVICEDB_SCHEMA_SQL) +
                                           nwbtest::ReadText(NV_DEVICEDB_ROWS_SQL) +
                                           nwbtest::ReadText(NV_COMMANDS_FIXTURE_SQL) + ports);
        db_.SetPath(dbPath);
        db_.Init();
        tools_.linker = true;
        tools_.assembler = true;
        group_.SetProject(&project_);
        group_.SetDatabase(&db_);
        group_.SetBuildService(&build_);
        group_.SetFrameServices(&frame_);
        group_.SetProgramFolder(ProgramFolder());
    }
    ~CommandsTest() override {
        group_.SetDebugger(nullptr);
        target_.reset();
        group_.ReleaseTargetConnection();
    }

    // The simulator port of a family in this test's database.
    std::map<std::string, uint16_t> simulatorPorts_;

    // The project's target; the group makes its debug target and reads the
    // project's frame state.
    void OpenProject(const std::string& chip = "OrvoNB", const std::string& family = "OrvoN",
                     const std::string& emulator = "OrvoN Simulator", int processor = 11) {
        project_.SetProjectFile(dir_ + "prog.nws");
        ASSERT_TRUE(project_.SetTarget(chip, family, emulator));
        tools_.CreateLinker(project_.GetTarget());
        tools_.CreateAssembler(project_.GetTarget());
        target_.reset();
        target_ = nwb::CreateNorvaneDebugger(processor, group_, group_.MakeTargetConnection());
        ASSERT_TRUE(target_);
        group_.SetDebugger(target_.get());
        group_.OnProjectOpened();
    }

    // Writes, assembles and links the program of programs.h into prog.ld.
    void OpenProject(const SimFamily& f) { OpenProject(f.chip, f.family, f.emulator, f.processor); }

    void BuildProgram() { BuildProgram(kCSource, kStartup, kCModule); }
    // The same with another program (programs.h): its C source, start-up and compiled module.
    void BuildProgram(const std::string& cSource, const std::string& startup, const std::string& module) {
        std::ofstream(dir_ + "prog.c") << cSource;
        std::ofstream(dir_ + "crt.s") << startup;
        std::ofstream(dir_ + "prog.s") << module;
        ASSERT_EQ(RunRemembered(std::string(QASM_PATH) + " -pOrvoN -o crt.s"), 0);
        ASSERT_EQ(RunRemembered(std::string(QASM_PATH) + " -pOrvoN -g -o prog.s"), 0);
        ASSERT_EQ(RunRemembered(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o"), 0);
        std::string source = dir_ + "prog.c";
        project_.AddSourceFile(source);
    }
    int Run(const std::string& command) { return std::system((command + " > tool.log 2>&1").c_str()); }
    // Run, remembered for the test program's life (remembered_runs.h): for a table whose every
    // case builds the program of its row.
    int RunRemembered(const std::string& command) {
        return nwbtest::RememberedRuns::Run(command, [this](const std::string& c) { return Run(c); });
    }
    // The program of the last BuildProgram linked again with a module of `bytes` constant bytes
    // behind its code (all of it within the chip's 64 KB of ROM), from the global label _fill on (byte i is FillByte(i)), so that its download
    // takes many requests.
    void LinkWithFill(uint32_t bytes);
    static uint8_t FillByte(uint32_t i) { return static_cast<uint8_t>(i + (i >> 8)); }
    // Where the target's code memory differs from the fill ("" when it holds it whole), read back
    // over the connection in a halted session.
    std::string FillMismatch(uint32_t bytes);
    // Starts a session stopped at the reset address with the OrvoN in its 24-bit mode, as the
    // compiled C code runs (its frames hold 3-byte addresses): the frame's start-up setting,
    // which every reset of the session writes.
    void StartInAdlMode() {
        frame_.SetOrvoNMemorySettings(0, 0, 1);
        group_.Run(nwb::res::ID_DEBUG_RESET);
        ASSERT_TRUE(group_.Session().IsSessionOpen());
        ForgetStops();
    }
    // Program downloads succeed at once and are only counted (a scripted link holds no program).
    void CountDownloads() { group_.SetTransfers(&countedDownloads_); }

    std::string Source() const { return dir_ + "prog.c"; }
    // The address of a source line of prog.c.
    uint32_t LineAddress(int line) {
        uint32_t a = 0;
        EXPECT_TRUE(group_.AddressFromLine(Source(), line, &a)) << line;
        return a;
    }
    // The address of a symbol of the program (its value in the debugger's symbol table).
    uint32_t SymbolAddress(const std::string& name) {
        char type = 0, cls = 0;
        int value = 0, section = 0, flags = 0;
        std::string sectionName;
        EXPECT_TRUE(
            group_.GetDebugger()->GetSymbolInfo(name.c_str(), &type, &cls, &value, &section, &sectionName, &flags))
            << name;
        return static_cast<uint32_t>(value);
    }
    int LineOfPc() {
        std::string file;
        int line = 0;
        group_.LineFromAddress(group_.ReadPC(), file, &line);
        return line;
    }
    // Pumps the dispatcher until the condition holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            dispatcher_.Pump(5);
        }
        return true;
    }
    // Pumps until the target stopped and the stop was shown.
    bool WaitHalted(int ms = 10000) {
        return PumpUntil([&] { return group_.Session().IsHalted() && group_.Session().StopReportCount() != reportsSeen_; }, ms) &&
               (reportsSeen_ = group_.Session().StopReportCount(), true);
    }
    // Forgets the stops reported so far (the next WaitHalted waits for a new one).
    void ForgetStops() {
        dispatcher_.Pump(0);
        reportsSeen_ = group_.Session().StopReportCount();
    }
    unsigned reportsSeen_ = 0;
    // Runs a step command; one that takes more than `roundsMax` of the run control's step rounds
    // (not time) is stopped as the user would stop it, and fails the test.
    void RunStepBounded(unsigned command, unsigned long roundsMax) {
        const unsigned long before = nwb::DebugCommandsTestAccess::StepRounds(group_);
        bool watching = true, stopped = false;
        std::function<void()> watch = [&] {
            if (!watching) return;
            if (!stopped && nwb::DebugCommandsTestAccess::StepRounds(group_) - before > roundsMax) {
                stopped = true;
                group_.Run(nwb::res::ID_DEBUG_STOP_RUNNING);
            }
            dispatcher_.Post(watch);
        };
        dispatcher_.Post(watch);
        group_.Run(command);
        watching = false;
        nwb::DebugCommandsTestAccess::DrainStops(group_);
        dispatcher_.Pump(0);
        EXPECT_FALSE(stopped) << "the step did not advance";
        ForgetStops();
    }
    // Sets breakpoint marks as the editor would, then synchronises.
    void MarkLine(int line) { views_.marks[Source()].insert(line); }
    // The caret of the active editor on a line of prog.c.
    void CaretOn(int line) {
        views_.active = Source();
        views_.caret = line;
    }
    targetconn::NrPandexComm* Sim() { return dynamic_cast<targetconn::NrPandexComm*>(group_.GetComm()); }
    // Writes a byte and a word of the program's data (the loop counts of work).
    void SetLoopCounts(uint8_t outer, uint16_t inner);

    ScratchFolder scratch_;
    std::string dir_;
    nwbtest::RecordingUi dbUi_;
    Ui ui_;
    Views views_;
    Build build_;
    nwb::QueueDispatcher dispatcher_;
    nwb::NrMcuDatabase db_;
    nwb::PlainFrameServices frame_;
    nwbtest::ChosenTools tools_;
    nwb::NrProject project_;
    nwb::NrDebugCommands group_;
    nwb::NrTransferCommands transfers_;
    CountedDownloads countedDownloads_;
    std::unique_ptr<nwb::NrCommonDebugger> target_;
};

}  // namespace cmdtest
