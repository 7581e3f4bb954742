// The command layer and Connect's paths on a scripted connection: time-outs,
// the failure path (61281, link check, 37), a lost link, the identification
// 127, an empty emulator name, the question 88, the ROM-less chip, emulator
// and simulator mode, the reset sequence per emulator type, watch variables,
// and Go whose watch thread takes the reset's report late.
#include <atomic>
#include <chrono>
#include <thread>

#include "commands_fixture.h"
#include "platform/named_event.h"

namespace cmdtest {
namespace {

// Runs the command group against fake connections and checks what reaches them (codes and
// time-outs), the boxes shown, the views' log and the session's state. Scripted plays prepared
// answers and failures; LateWatchComm and SecondStopComm also control when the watch thread sees a
// stop. A test opens a project, installs its connection, sets the script up and only then
// connects. The connection is a member of the fixture and dies before the group in the base class,
// so each fixture's destructor closes it and takes it from the group.
class Scripted : public CommandsTest {
protected:
    ~Scripted() override {
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    // Opens the project and installs the connection but does not connect, so a test can still set
    // answers or failures in comm_ that OnConnect will meet.
    void UseScripted(const std::string& chip = "OrvoNB", const std::string& emulator = "OrvoN Simulator") {
        OpenProject(chip, "OrvoN", emulator);
        group_.SetConnection(&comm_);
    }
    ScriptedComm comm_;
};

TEST_F(Scripted, SendCommandKeepsOrLengthensTheTimeOut) {
    UseScripted();
    // Without a connection the call answers 0, as a success would, so the empty sent list is what
    // shows that nothing went out.
    EXPECT_EQ(group_.SendCommand(code::kReadPc, 20000), 0) << "nothing is sent without a connection";
    EXPECT_TRUE(comm_.sent.empty());
    ASSERT_TRUE(group_.OnConnect());
    // Connecting sends commands of its own; they are dropped so that the comparison below holds
    // just the five cases.
    comm_.sent.clear();
    const std::vector<std::pair<int, int>> cases = {{88, 20000}, {87, 100}, {3, 40000}, {56, 20000}, {12, 5}};
    for (const auto& [code, timeout] : cases) group_.SendCommand(code, timeout);
    // 88 and 87 go out with 80000 ms whether the caller gave 20000 or 100. The other three keep
    // the caller's value, even one as short as 5 ms.
    const std::vector<std::pair<int, int>> expected = {{88, 80000}, {87, 80000}, {3, 40000}, {56, 20000}, {12, 5}};
    EXPECT_EQ(comm_.sent, expected);
    EXPECT_TRUE(ui_.boxes.empty());
}

TEST_F(Scripted, AFailedCommandReportsChecksTheLinkAndThrows) {
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    comm_.failOn = {code::kReadCode};
    EXPECT_THROW(group_.SendCommand(code::kReadCode), nwb::NrErrorHandling);
    // One box only: the link check after the failure finds the link alive, so the text about lost
    // synchronism does not follow and the session stays connected.
    EXPECT_EQ(ui_.Texts(), std::vector<std::string>{"Error executing communication command."});
    EXPECT_TRUE(group_.Session().IsConnected()) << "the link is still there";
    try {
        group_.SendCommand(code::kReadCode);
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_EQ(e.GetErrorText(), "Error Sending Command.");
        EXPECT_EQ(e.GetCode(), 37);
    }
    // The accessors answer the failure instead of throwing.
    uint16_t units[4] = {};
    group_.EnterDebugMode();
    EXPECT_FALSE(group_.ReadTargetMemory(units, 0u, 4u, code::kReadCode));
}

TEST_F(Scripted, ALostLinkEndsTheSessionAndClosesTheConnection) {
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    group_.EnterDebugMode();
    ASSERT_TRUE(group_.Session().IsSessionOpen());
    comm_.failOn = {code::kReadPc};
    // With this set the link check fails too. That adds the second box, ends the session and stops
    // the connection, while ReadPC still returns kNoPc instead of letting the exception out.
    comm_.loseLinkOnFailure = true;
    views_.log.clear();
    EXPECT_EQ(group_.ReadPC(), nwb::kNoPc);
    EXPECT_EQ(ui_.Texts(), (std::vector<std::string>{"Error executing communication command.",
                                                      "Out of synchronism detected. Communication has to be restarted."}));
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_FALSE(group_.Session().IsConnected());
    EXPECT_EQ(comm_.stops, 1);
    EXPECT_EQ(views_.log, "Stopped debug session.\n");
    EXPECT_FALSE(views_.indicator);
}

TEST_F(Scripted, ReadPcWithoutASessionSendsNothing) {
    UseScripted();
    // Being connected and having a session open are two states. OnConnect brings the first, and
    // ReadPC needs the second before it sends anything.
    ASSERT_TRUE(group_.OnConnect());
    comm_.sent.clear();
    EXPECT_EQ(group_.ReadPC(), nwb::kNoPc);
    EXPECT_TRUE(comm_.sent.empty());
}

TEST_F(Scripted, ConnectAsksForTheIdentificationAgainOnce) {
    UseScripted();
    // The first answer, 127, makes Connect ask again with kEmulatorId; the second, 5, is accepted,
    // and the hello follows.
    comm_.ids = {127, 5};
    ASSERT_TRUE(group_.OnConnect());
    const std::vector<int> codes = comm_.Codes();
    // Must stop the test when it fails: begin() + 3 below would run past the end of a shorter
    // list.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3),
              (std::vector<int>{code::kIdentify, code::kEmulatorId, code::kHello}));
    EXPECT_EQ(comm_.Count(code::kEmulatorId), 1);
}

struct ConnectCase {
    const char* name;
    const char* chip;
    const char* emulator;
    std::vector<int> ids;  // identification answers
    std::deque<MsgAnswer> answers;
    // 0x30000 (196608) is more than the 131072 bytes handed over for the OrvoNB without an
    // override, and it is what brings up the memory question in the last two rows.
    uint32_t romOverride;  // 0: the chip's
    bool ok;
    // 0 for the simulator's name, 1 for the pod and also for an empty name. It is compared after
    // refused connects too, so it is set before the refusal.
    int emulatorMode;
    std::vector<int> codes;  // the commands sent, in order
    std::vector<std::string> boxes;
};

class ConnectCases : public Scripted, public testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectCases, SendsAndShows) {
    const ConnectCase& c = GetParam();
    UseScripted(c.chip, c.emulator);
    if (c.romOverride) project_.SetRomSizeOverride(c.romOverride);
    comm_.ids = std::deque<int>(c.ids.begin(), c.ids.end());
    ui_.answers = c.answers;
    EXPECT_EQ(group_.OnConnect(), c.ok);
    EXPECT_EQ(group_.Session().IsConnected(), c.ok);
    EXPECT_EQ(comm_.emulatorMode, c.emulatorMode);
    EXPECT_EQ(comm_.Codes(), c.codes);
    std::vector<std::string> boxes = ui_.Texts();
    EXPECT_EQ(boxes, c.boxes);
    // A refused connect has already started the connection, and must stop it exactly once.
    if (!c.ok) {
        EXPECT_EQ(comm_.stops, 1);
    }
}

const std::string kNotCompatible =
    "The target processor selected is not compatible with the emulator connected. Please check settings and/or "
    "connection.";
const std::string kTooBig = "Target memory size bigger than emulator's ram. Do you want to continue?";

// A refusal shows as a command list that ends at 22: the chip and memory checks come between the
// identification and the 0 that follows it. With an empty emulator name the box depends on the
// answer: 5 gives the text about compatibility, 0 the one about no emulator being selected. The
// ROM-less chip connects like the others but sends 115 as well.
INSTANTIATE_TEST_SUITE_P(
    Connect, ConnectCases,
    testing::Values(
        ConnectCase{"Simulator", "OrvoNB", "OrvoN Simulator", {5}, {}, 0, true, 0, {22, 0}, {}},
        ConnectCase{"RomLess", "OrvoNR", "OrvoN Simulator", {5}, {}, 0, true, 0, {22, 0, 115}, {}},
        ConnectCase{"Emulator", "OrvoNB", "OrvoN Pod", {5}, {}, 0, true, 1, {22, 0}, {}},
        ConnectCase{"ChipNotServed", "OrvoNZ", "OrvoN Simulator", {5}, {}, 0, false, 0, {22}, {kNotCompatible}},
        ConnectCase{"EmptyEmulatorName", "OrvoNB", "", {5}, {}, 0, false, 1, {22}, {kNotCompatible}},
        ConnectCase{"EmptyNameNoIdentification", "OrvoNB", "", {0}, {}, 0, false, 1, {22},
                    {"Emulator not selected. Please check project target setting."}},
        ConnectCase{"NoToTheBiggerMemory", "OrvoNB", "OrvoN Simulator", {5}, {MsgAnswer::No}, 0x30000, false, 0,
                    {22}, {kTooBig}},
        ConnectCase{"YesToTheBiggerMemory", "OrvoNB", "OrvoN Simulator", {5}, {MsgAnswer::Yes}, 0x30000, true, 0,
                    {22, 0}, {kTooBig}}),
    [](const testing::TestParamInfo<ConnectCase>& info) { return info.param.name; });

TEST_F(Scripted, ConnectHandsOverTheSimulatorAndTheActualRomSize) {
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    EXPECT_EQ(comm_.Config().GetSimulatorExe(), "OrvoNSim");
    EXPECT_EQ(comm_.Config().GetSimulatorPort(), simulatorPorts_.at("OrvoN"));
    EXPECT_EQ(comm_.Config().GetEmulatorType(), nwb::emu::kOrvoN);
    EXPECT_EQ(comm_.application, dir_ + "prog.ld");
    EXPECT_EQ(comm_.Config().GetActualRomSize(), 131072u);
    group_.OnDisconnect();
    // The twin chips' emulator: a ROM end within (4000h, 6000h] hands over 32768.
    project_.SetEmulatorName("OrvoN Twin");
    // The rows sit on both edges of the range: 0x5000 and 0x6000 become 32768, while 0x4000, just
    // below it, and 0x6001, just above, are handed over unchanged.
    for (const auto& [rom, actual] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0x5000, 32768}, {0x6000, 32768}, {0x4000, 0x4000}, {0x6001, 0x6001}}) {
        project_.SetRomSizeOverride(rom);
        // The size is handed over while connecting, so each row connects anew and disconnects
        // before the next override is set.
        ASSERT_TRUE(group_.OnConnect());
        EXPECT_EQ(comm_.Config().GetActualRomSize(), actual) << rom;
        group_.OnDisconnect();
    }
}

TEST_F(Scripted, AStartFailureReportsThePort) {
    UseScripted();
    // Start fails both times, and commError picks the text: port in use names the port, 0 gives
    // the general message. Nothing is sent, since the failure comes before the identification.
    comm_.startResult = 0;
    comm_.commError = targetconn::kCommErrorPortInUse;
    comm_.Config().SetCommPort("ttyS1");
    EXPECT_FALSE(group_.OnConnect());
    comm_.commError = 0;
    EXPECT_FALSE(group_.OnConnect());
    EXPECT_EQ(ui_.Texts(), (std::vector<std::string>{"Unable to open ttyS1. ttyS1 may be in use!!!",
                                                      "Error Opening Serial Port."}));
    EXPECT_TRUE(comm_.sent.empty());
}

TEST_F(Scripted, ToggleReadsDisconnectWhileConnected) {
    UseScripted();
    nwb::CommandState state;
    ASSERT_TRUE(group_.Query(nwb::res::ID_TOGGLE_CONNECTION, state));
    EXPECT_EQ(state.text, "!Co&nnect");
    // One command both connects and disconnects, by the current state, and its menu text names
    // what the next run will do. The disconnect is seen on the link as a final kStop.
    group_.Run(nwb::res::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(group_.Session().IsConnected());
    group_.Query(nwb::res::ID_TOGGLE_CONNECTION, state);
    EXPECT_EQ(state.text, "!Disco&nnect");
    group_.Run(nwb::res::ID_TOGGLE_CONNECTION);
    EXPECT_FALSE(group_.Session().IsConnected());
    EXPECT_EQ(comm_.Codes().back(), code::kStop);
}

// A connection whose watch thread takes its first stop late (a loaded machine), and whose run
// ends at once with a PC change that is no breakpoint.
class LateWatchComm : public ScriptedComm {
public:
    // Looks at the flag without clearing it; TakeStopFlags is the one that uses a change up.
    bool HasPcChanged() const override { return pcChanged_; }
    void ClearStopFlags() override { pcChanged_ = false; }
    targetconn::StopFlags TakeStopFlags() override {
        // The test's own thread fails the first condition and so leaves late_ alone. The first
        // call from another thread finds late_ false, sets it and sleeps 4500 ms; later calls do
        // not sleep.
        if (std::this_thread::get_id() != uiThread_ && !late_.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(kLateMs));
        // The exchange reads and clears in one step, so a PC change goes to a single caller even
        // when two threads ask.
        return {false, pcChanged_.exchange(false)};
    }
    int SendCommand(int code, int timeoutMs) override {
        const int result = ScriptedComm::SendCommand(code, timeoutMs);
        if (code == code::kGo) {
            // The PC is written before the flag, so a watch thread that sees the change reads the
            // run's PC and not the one before it.
            pc = kStopPc;
            pcChanged_ = true;
        }
        return result;
    }
    using ScriptedComm::SendCommand;
    // Longer than the 2000 ms a session start used to wait for the reset's report, and the
    // 2000 ms more Go gives pending reports before it runs.
    static constexpr int kLateMs = 4500;
    // Differs from the 0x0 shown after a reset, so the log tells which of the two stops was
    // reported.
    static constexpr uint32_t kStopPc = 0x1234;

private:
    // Taken when the fixture is built, on the thread that runs the test; a call with another id
    // counts as the watch thread's.
    std::thread::id uiThread_ = std::this_thread::get_id();
    mutable std::atomic<bool> late_{false};
    std::atomic<bool> pcChanged_{false};
};

class LateWatch : public CommandsTest {
protected:
    ~LateWatch() override {
        // The watch thread calls into comm_, so it has to end before the connection is closed and
        // taken away.
        group_.StopWatchThread();
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    LateWatchComm comm_;
};

TEST_F(LateWatch, GoSwallowsOnlyTheResetsReportAndShowsTheRunsStop) {
    OpenProject();
    group_.SetConnection(&comm_);
    CountDownloads();
    ASSERT_TRUE(group_.OnConnect());
    // Taken after the connect, so that the comparison below counts just the refreshes of the Go.
    const int refreshed = views_.refreshed;
    group_.Run(nwb::res::ID_DEBUG_GO);
    // Checked with no pumping in between: Go must not return before the late reset report has been
    // taken, or the rule would still stand and swallow the run's stop.
    EXPECT_FALSE(group_.Session().IsIgnoreFirstStop()) << "the reset's report has used the rule up";
    EXPECT_EQ(comm_.Count(code::kGo), 1);
    ASSERT_TRUE(PumpUntil([&] { return group_.Session().StopReportCount() == 1; })) << "the run's stop was taken for the reset's";
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(views_.refreshed, refreshed + 1) << "one PC shown: the run's";
    EXPECT_EQ(views_.log,
              "Emulator connected (OrvoN Simulator).\n" + kOrvoNReset + "Running...\nStopped at 0x1234, no source line.\n");
}

// "DebugInBreak" is signalled only while a stop is reported: the reset's report that Go's
// first-stop rule swallows leaves it clear, so F5 is heard before any stop is shown. A Go whose
// session did not start leaves no rule behind for the session Reset starts next: its reset is
// shown, and F5 is heard after it.
TEST_F(Scripted, F5IsHeardAfterTheResetsReportWasSwallowed) {
    UseScripted();
    CountDownloads();
    const auto inBreak = platform::NamedEvent::Open(nwb::kDebugInBreakEvent);
    ASSERT_TRUE(group_.OnConnect());
    group_.Run(nwb::res::ID_DEBUG_GO);
    // The report comes from the watch thread after Go has returned, so the test pumps until the
    // rule is used up before it looks at the count and the event.
    ASSERT_TRUE(PumpUntil([&] { return !group_.Session().IsIgnoreFirstStop(); })) << "the reset's report was not taken";
    EXPECT_EQ(group_.Session().StopReportCount(), 0u) << "swallowed, not shown";
    EXPECT_FALSE(inBreak->IsSet());
    group_.Run(nwb::res::ID_DEBUG_GO_F5);
    EXPECT_EQ(comm_.Count(code::kGo), 2);
    // The second half needs a Go that has to start a session afresh, so the program, the watch
    // thread and the connection are ended first.
    group_.StopProgram(false);
    group_.StopWatchThread();
    group_.CloseConnection();

    // Makes the next Go fail while it opens the connection. The first-stop rule it would have used
    // must be gone afterwards, or it would swallow the report of the Reset below.
    comm_.startResult = 0;
    group_.Run(nwb::res::ID_DEBUG_GO);
    EXPECT_FALSE(group_.Session().IsIgnoreFirstStop());
    comm_.startResult = 1;
    // The count goes on from the first half, so the wait looks for a change from this value and
    // not for a fixed number.
    const unsigned shown = group_.Session().StopReportCount();
    group_.Run(nwb::res::ID_DEBUG_RESET);
    ASSERT_TRUE(PumpUntil([&] { return group_.Session().StopReportCount() != shown; })) << "the reset's report was swallowed";
    EXPECT_FALSE(inBreak->IsSet());
    group_.Run(nwb::res::ID_DEBUG_GO_F5);
    // Three are the first Go and the two F5 runs; the Go whose connection did not start sent none.
    EXPECT_EQ(comm_.Count(code::kGo), 3);
    group_.StopProgram(false);
    group_.StopWatchThread();
}

TEST_F(LateWatch, ASessionStartReturnsWithTheResetsReportFinished) {
    OpenProject();
    group_.SetConnection(&comm_);
    CountDownloads();
    ASSERT_TRUE(group_.OnConnect());
    // Reset starts the session without Go's first-stop rule: the reset's PC change is shown
    // before the command goes on, however late the watch thread takes it.
    group_.Run(nwb::res::ID_DEBUG_RESET);
    // Read straight after Run, without pumping. Although the watch thread sleeps 4500 ms, the
    // report must be finished when the command returns.
    EXPECT_EQ(group_.Session().StopReportCount(), 1u);
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_EQ(views_.log, "Emulator connected (OrvoN Simulator).\n" + kOrvoNReset + "Stopped at 0x0, no source line.\n");
}

// A connection whose run ends with a PC change, and which raises a second stop while the watch
// thread reads the first one's PC (the target stopped again before the first report was done).
class SecondStopComm : public ScriptedComm {
public:
    bool HasPcChanged() const override { return pcChanged_; }
    void ClearStopFlags() override { pcChanged_ = false; }
    targetconn::StopFlags TakeStopFlags() override { return {false, pcChanged_.exchange(false)}; }
    uint32_t GetPCAddress() const override {
        // Raises the second stop while the first is being reported, since the watch thread asks
        // for the PC after it has taken the flag. raised_ limits this to one; otherwise each
        // report would raise the next without end. Reads before the Go or from the test's thread
        // raise nothing.
        if (std::this_thread::get_id() != uiThread_ && running_ && !raised_.exchange(true)) pcChanged_ = true;
        return pc;
    }
    int SendCommand(int code, int timeoutMs) override {
        const int result = ScriptedComm::SendCommand(code, timeoutMs);
        if (code == code::kGo) {
            // running_ is set before the flag, so the watch thread cannot take the stop and read
            // the PC while running_ is still false, which would miss the moment to raise the
            // second one. The wake comes last, when both are in place.
            running_ = true;
            pcChanged_ = true;
            WakeStopWatcher();
        }
        return result;
    }
    using ScriptedComm::SendCommand;

private:
    std::thread::id uiThread_ = std::this_thread::get_id();
    std::atomic<bool> running_{false};
    mutable std::atomic<bool> raised_{false};
    mutable std::atomic<bool> pcChanged_{false};
};

class SecondStop : public CommandsTest {
protected:
    ~SecondStop() override {
        group_.StopWatchThread();
        group_.CloseConnection();
        group_.SetConnection(nullptr);
    }
    SecondStopComm comm_;
};

TEST_F(SecondStop, AStopRaisedWhileTheLastIsReportedIsReportedToo) {
    OpenProject();
    group_.SetConnection(&comm_);
    CountDownloads();
    ASSERT_TRUE(group_.OnConnect());
    group_.Run(nwb::res::ID_DEBUG_GO);
    // Two are the run's own stop and the one raised while its PC was read. A watch thread that
    // cleared the flag after reporting would lose the second and leave the count at 1.
    EXPECT_TRUE(PumpUntil([&] { return group_.Session().StopReportCount() == 2; })) << group_.Session().StopReportCount();
}

// The reset commands of a type, the start-up registers that go through a scripted link (the
// OrvoN's chip selects; its register sets need a simulator's link), and the Debug-pane texts.
struct ResetCase {
    const char* name;
    int type;
    bool simulator;
    std::vector<int> codes;
    std::string log;
};

class ResetCases : public Scripted, public testing::WithParamInterface<ResetCase> {};

TEST_P(ResetCases, SequenceOfTheType) {
    const ResetCase& c = GetParam();
    UseScripted();
    ASSERT_TRUE(group_.OnConnect());
    // The type and the simulator flag are changed after connecting, so every row connects in the
    // same way and just the reset depends on the row.
    comm_.Config().SetEmulatorType(c.type);
    group_.ProjectState().simulator = c.simulator;
    comm_.sent.clear();
    views_.log.clear();
    EXPECT_TRUE(group_.ResetTarget());
    EXPECT_EQ(comm_.Codes(), c.codes);
    const auto reset = std::find_if(comm_.sent.begin(), comm_.sent.end(),
                                    [](const std::pair<int, int>& s) { return s.first == code::kReset; });
    // Ends the test if no reset was sent, since the end iterator must not be read below.
    ASSERT_NE(reset, comm_.sent.end());
    EXPECT_EQ(reset->second, 40000);
    EXPECT_EQ(views_.log, c.log);
    // The same reset again, now failing: ResetTarget lets the exception out to its caller, with a
    // text of its own in place of the general one for sending.
    comm_.failOn = {code::kReset};
    try {
        group_.ResetTarget();
        ADD_FAILURE() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_EQ(e.GetErrorText(), "Error Resetting emulator.");
    }
}

// The first two rows differ in the simulator flag alone, which decides whether 57 goes out ahead
// of the reset. Type 1 sends no 107 after it and logs a shorter text.
INSTANTIATE_TEST_SUITE_P(Reset, ResetCases,
                         testing::Values(ResetCase{"OrvoNSimulator", 9, true, {3, 107}, kOrvoNReset},
                                         ResetCase{"OrvoNEmulator", 9, false, {57, 3, 107}, kOrvoNReset},
                                         ResetCase{"Velk", 1, false, {57, 3}, "Emulator reset.\n"}),
                         [](const testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

TEST_F(Scripted, WatchUnitCountsByType) {
    struct Case {
        int typeByte, emulatorType, units;
    };
    // Type bytes 1, 2 and 4 give their own number of units. For 5 the emulator type decides: 4
    // units on type 2, 2 on type 9. The bytes 3 and 0 give 0.
    for (const Case& c : std::vector<Case>{{1, 9, 1}, {2, 9, 2}, {4, 9, 4}, {5, 2, 4}, {5, 9, 2}, {3, 9, 0}, {0, 1, 0}})
        EXPECT_EQ(nwb::NrDebugCommands::GetWatchUnitCount(c.typeByte, c.emulatorType), c.units)
            << c.typeByte << " " << c.emulatorType;
}

}  // namespace
}  // namespace cmdtest
