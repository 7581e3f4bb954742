// The Xtensa connection over the bridge library and the stand-in debugger: each command code's
// bridge operation as the debugger received it, the group read and register write, the codes
// answered at once or refused without traffic, the break event's stop flags, and the two ways a
// start fails.
#include "ide/debug/connection/xtensa_comm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "xtbridge/standin_fixture.h"

namespace {

using targetconn::NrXtensaComm;
namespace code = targetconn::code;

constexpr int kTimeout = 5000;

// The numbers tie to the checks below. 1073745924 is 0x40001004, the PC the tests expect. The two
// words at 4096 are printed without leading zeros, so 4030201 stands for 0x04030201 and holds the
// bytes 1, 2, 3, 4 from its lowest address up.
const char* const kXtScenario =
    "> file C:/p/app.out\n"
    "> output $pc\n"
    "!noline 1073745924\n"
    "> x/2xw 4096\n"
    "1000: 4030201 8070605\n"
    "> info breakpoints\n"
    "Num Type Disp Enb Address What\n"
    "1 breakpoint keep y 0x40001000 in main at main.c:12\n"
    "> info all-registers\n"
    "pc 40001004\n"
    "sar 1f\n"
    "lbeg 12345678\n"
    "> continue\n"
    "!sleep 50\n"
    "Breakpoint 1, main () at main.c:12\n";

class XtensaCommTest : public xttest::StandinTest {
protected:
    void SetUp() override {
        // The script and the library's folder are in place before a test calls StartComm; the last
        // test shows that a folder without the library makes the start fail.
        Scenario(kXtScenario);
        comm.SetProgramFolder(NRXTENSA_DIR);
    }
    // The newest entry the debugger received, or an empty string when there is none, since back()
    // on an empty vector is undefined. One entry can hold several lines, as "break main\nrun\n"
    // does.
    std::string Last() const {
        const std::vector<std::string> c = Commands();
        return c.empty() ? "" : c.back();
    }
    NrXtensaComm comm;
};

TEST_F(XtensaCommTest, EachCodeRunsItsBridgeOperation) {
    ASSERT_EQ(comm.StartComm(), 1);
    EXPECT_EQ(comm.GetCommStatus(), 1);
    // The path goes in with backslashes and must reach the debugger with forward slashes.
    comm.SetApplicationName("C:\\p\\app.out");
    EXPECT_EQ(comm.SendCommand(code::kDownloadHex), 1);
    EXPECT_EQ(Last(), "file C:/p/app.out\n");
    EXPECT_FALSE(comm.IsBusy());

    const struct {
        int code;
        const char* text;
    } plain[] = {
        {code::kStep, "next\n"},         {code::kStepInto, "step\n"},   {code::kReset, "break main\nrun\n"},
        {code::kPrepareReset, "break main\nrun\n"}, {code::kClearAllBreakpoints, "delet\n"},
        {code::kSetBreakpoint, "break *1073745920\n"}, {code::kClearBreakpoint, "clear *1073745920\n"},
        {code::kReadBreakpoints, "info breakpoints\n"}, {code::kReadPc, "output $pc\n"},
    };
    // The set and clear rows take their address from here, so this comes before the loop. It is
    // sent in decimal: 0x40001000 is 1073745920.
    comm.AddBreakPoint(0x40001000);
    for (const auto& c : plain) {
        EXPECT_EQ(comm.SendCommand(c.code, kTimeout), 1) << c.code;
        EXPECT_EQ(Last(), c.text) << c.code;
    }
    std::vector<uint32_t> breaks;
    comm.ReceiveBreakPoint(breaks);
    EXPECT_EQ(breaks, std::vector<uint32_t>{0x40001000});
    // The last row of the table read the PC, and the script answered 1073745924, which is
    // 0x40001004.
    EXPECT_EQ(comm.GetPCAddress(), 0x40001004u);
    comm.SetPCAddress(0x40001010);
    EXPECT_EQ(comm.SendCommand(code::kWritePcToo, kTimeout), 1);
    EXPECT_EQ(Last(), "set $pc = 1073745936\n");

    // Memory in byte units: six bytes from 0x1002 out of the two words that hold them.
    targetconn::MEMSTR request;
    request.address = 0x1002;
    request.count = 6;
    comm.SetMemoryParams(&request);
    EXPECT_EQ(comm.SendCommand(code::kReadCode, kTimeout), 1);
    // The start 0x1002 is rounded down to the word at 0x1000, which is 4096. The six bytes end
    // just before 0x1008, so two words cover them.
    EXPECT_EQ(Last(), "x/2xw 4096\n");
    targetconn::MEMSTR answer;
    comm.GetMemory(answer);
    // The words give the bytes 1 to 8 from 0x1000; the first two lie before the request and are
    // dropped.
    EXPECT_EQ(std::vector<uint16_t>(answer.data, answer.data + 6), (std::vector<uint16_t>{3, 4, 5, 6, 7, 8}));
    targetconn::MEMSTR write;
    write.address = 0x2000;
    write.count = 2;
    write.data[0] = 0xAB;
    write.data[1] = 0x01;
    comm.SetMemory(&write);
    EXPECT_EQ(comm.SendCommand(code::kWriteCode, kTimeout), 1);
    // Each byte is written by a command of its own: 0x2000 is 8192 and 0xAB is 171.
    EXPECT_EQ(Last(), "set {char}8192 = 171\nset {char}8193 = 1\n");
    comm.StopComm();
}

TEST_F(XtensaCommTest, GroupReadAndRegisterWriteGoByTheRowsNames) {
    ASSERT_EQ(comm.StartComm(), 1);
    comm.SetApplicationName("C:/p/app.out");
    ASSERT_EQ(comm.SendCommand(code::kDownloadHex), 1);
    comm.SetRegisterGroups({{"acclo"}, {"pc", "null", "sar", "lbeg", "lend"}});
    // The index counts from 0, so 1 picks the group that begins with "pc".
    comm.SetRegisterGroupIndex(1);
    uint16_t units[16];
    // The filler shows which units the read leaves alone. The size passed is in bytes, so 6 allows
    // three 16-bit units and the fourth must still be 0xEEEE.
    std::fill(std::begin(units), std::end(units), 0xEEEE);
    EXPECT_EQ(comm.SendCommand(40, units, 6, kTimeout), 1);
    EXPECT_EQ(Last(), "info all-registers\n");
    // Two units a row, high half first; the "null" row has none; "lend" is not listed: 0.
    EXPECT_EQ(comm.GetXtnsaRegData(), (std::vector<uint16_t>{0x4000, 0x1004, 0, 0x1f, 0x1234, 0x5678, 0, 0}));
    // At most the caller's six bytes.
    EXPECT_EQ(std::vector<uint16_t>(units, units + 4), (std::vector<uint16_t>{0x4000, 0x1004, 0, 0xEEEE}));

    // The record supplies only the value 5, its name being blank. The register comes from the row
    // index, which counts the "null" row too: pc is 0, null is 1, sar is 2.
    toolhost::XT_SINGLE_REGISTER record{5, " "};
    comm.SetRegisterIndex(2);
    EXPECT_EQ(comm.SendCommand(48, &record, sizeof record, kTimeout), 1);
    EXPECT_EQ(Last(), "set $sar = 5\n");
    const size_t sent = Commands().size();
    comm.SetRegisterIndex(7);  // no such row: refused, nothing sent
    EXPECT_EQ(comm.SendCommand(48, &record, sizeof record, kTimeout), 0);
    // Only two groups were set, so index 13 must fail like the row past the end, and the count of
    // commands must stay as it was.
    comm.SetRegisterGroupIndex(13);
    EXPECT_EQ(comm.SendCommand(40, units, sizeof units, kTimeout), 0);
    EXPECT_EQ(Commands().size(), sent);
    comm.StopComm();
}

TEST_F(XtensaCommTest, SomeCodesAnswerAtOnceOthersFailWithoutTraffic) {
    ASSERT_EQ(comm.StartComm(), 1);
    ASSERT_EQ(comm.SendCommand(code::kHello, kTimeout), 1);  // drains the start first
    const size_t sent = Commands().size();
    for (int c : {code::kHello, code::kIdentify, code::kEmulatorId}) EXPECT_EQ(comm.SendCommand(c, kTimeout), 1) << c;
    EXPECT_EQ(comm.SendCommand(code::kStop, kTimeout), 1);  // not running: no signal
    for (int c : {code::kReadRegisters, code::kFillMemory, code::kReadData, code::kRawCommand, 9999})
        EXPECT_EQ(comm.SendCommand(c, kTimeout), 0) << c;
    EXPECT_EQ(comm.SendCommand(code::kDownloadCoff), 0);
    EXPECT_EQ(Commands().size(), sent);
    EXPECT_EQ(GdbLog().find("signal"), std::string::npos);
    comm.StopComm();
}

TEST_F(XtensaCommTest, TheBreakRaisesTheStopFlagsAndWakesTheWatcher) {
    // Atomic because the wake may run on another thread while this one polls.
    std::atomic<int> woken{0};
    comm.SetStopWake([&] { ++woken; });
    ASSERT_EQ(comm.StartComm(), 1);
    EXPECT_EQ(comm.SendCommand(code::kGo, kTimeout), 1);
    // Polls up to 500 times at 10 ms, about five seconds, and stops at the first wake, so a
    // missing break fails the check below instead of hanging the test.
    for (int i = 0; i < 500 && woken.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(woken.load(), 1);
    // Checked before the flags are taken, because TakeStopFlags itself sends the PC read that
    // becomes the newest command.
    EXPECT_EQ(Last(), "continue\n");
    const targetconn::StopFlags flags = comm.TakeStopFlags();
    EXPECT_TRUE(flags.breakpoint);
    // The report carries the PC the debugger gives once stopped; nothing taken reads nothing.
    EXPECT_EQ(Last(), "output $pc\n");
    EXPECT_EQ(comm.GetPCAddress(), 1073745924u);
    const size_t sent = Commands().size();
    // The first take used up the flags, so the second finds none and must not ask the debugger for
    // the PC again.
    EXPECT_FALSE(comm.TakeStopFlags().Any());
    EXPECT_EQ(Commands().size(), sent);
    // No process id is read here: the value is 0 when GetSim returns an object and -1 when it
    // returns null.
    const pid_t debugger = comm.GetSim() ? 0 : -1;
    EXPECT_EQ(debugger, 0);
    comm.StopComm();
    EXPECT_EQ(comm.GetCommStatus(), 0);
    EXPECT_NE(GdbLog().find("quit"), std::string::npos);
}

TEST_F(XtensaCommTest, StartFailsWithoutTheDebuggerOrWithoutTheLibrary) {
    {
        std::filesystem::create_directory(Here("empty"));
        // The changed PATH lasts only to the end of this block, so the second failure below comes
        // from the missing library and not from a missing debugger.
        xttest::ScopedEnv path("PATH", Here("empty"));
        EXPECT_EQ(comm.StartComm(), 0);
        EXPECT_EQ(comm.GetCommError(), targetconn::kCommErrorFailed);
        EXPECT_EQ(comm.SendCommand(code::kGo, kTimeout), 0);
    }
    NrXtensaComm noLibrary;
    noLibrary.SetProgramFolder(Here("empty"));
    EXPECT_EQ(noLibrary.StartComm(), 0);
    EXPECT_EQ(noLibrary.GetCommError(), targetconn::kCommErrorNoBridge);
    EXPECT_EQ(noLibrary.GetSim(), nullptr);
    EXPECT_EQ(GdbLog(), "");
}

// Which register faces each connection answers: the simulator connection keeps the register
// records beside its commands, the Xtensa connection reads registers by group; neither answers
// the other's.
TEST(ConnectionFaces, RegisterRecordsAndGroupsPerConnection) {
    targetconn::NrPandexComm simulator;
    NrXtensaComm xtensa;
    struct Case {
        const char* name;
        targetconn::NrCommonComm& comm;
        const void* records;
        const void* groups;
    };
    // Each object is cast to its face before it becomes a void pointer. A base part may lie at
    // another address than the whole object, so comparing with the object's own address could
    // fail.
    const Case cases[] = {
        {"simulator", simulator, static_cast<targetconn::RegisterSetLink*>(&simulator), nullptr},
        {"Xtensa", xtensa, nullptr, static_cast<targetconn::RegisterGroupLink*>(&xtensa)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<const void*>(c.comm.RegisterSets()), c.records);
        EXPECT_EQ(static_cast<const void*>(c.comm.RegisterGroups()), c.groups);
    }
}

}  // namespace
