// The IDE link as the IDE's connection drives it: VelkSim started with a port
// and a chip type, requests over a real loopback connection, exact replies.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/link_client.h"
#include "common/scratch_folder.h"

namespace {

using simtest::Bytes;
using simtest::Frame;

const Bytes kOk = {0x00, 0x00};
const Bytes kError = {0x03, 0x00};
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNoAnswer = 0xEE;
constexpr int kShortWaitMs = 100;

struct Exchange {
    const char* name;
    uint8_t cls, command;
    Bytes data;
    Bytes reply;
};

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Word(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class VelkLinkTest : public ::testing::Test {
protected:
    void Start(const char* chip) {
        ASSERT_TRUE(client_.Start(VELKSIM_PATH, {chip}, Output()));
        ASSERT_EQ(client_.Handshake(), (Bytes{0x06, 0x0D}));
    }
    std::string Output() const { return (folder_.path() / "sim.out").string(); }
    void RunTable(const std::vector<Exchange>& table) {
        for (const Exchange& e : table) EXPECT_EQ(client_.Call(e.cls, e.command, e.data), e.reply) << e.name;
    }
    // SYN polls until the stop report comes; empty when none came.
    Bytes PollForReport() { return client_.AwaitReport(); }

    ScratchFolder folder_{"velklink"};
    simtest::LinkClient client_;
};

TEST_F(VelkLinkTest, EveryRequestOnVelkPlusAnswersItsBytes) {
    Start("5");
    RunTable({
        {"identify", 0, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}},
        {"class 0 command 1", 0, 1, {7}, kOk},
        {"class 0 command 2", 0, 2, {}, kOk},
        {"class 0 command 3", 0, 3, {}, kError},
        {"class 1", 1, 0, {}, kError},
        {"class 2, any command", 2, 0x5A, {1, 2}, kOk},
        {"class 14", 14, 0, {}, kError},
        {"class 255", 255, 0, {}, kError},
        // Program memory: a fresh image holds FFh everywhere.
        {"write program", 8, 0, Join({Word(0x100), Word(3), {0xAA, 0xBB, 0xCC, 0xDD}}), kOk},
        {"read program", 7, 0, Join({Word(0x100), Word(3)}), Join({kOk, Word(0x100), Word(4), {0xAA, 0xBB, 0xCC, 0xDD}})},
        {"read program, command 1", 7, 1, Join({Word(0xFF), Word(1)}), Join({kOk, Word(0xFF), Word(2), {0xFF, 0xAA}})},
        {"write program, command 1, one byte", 8, 1, Join({Word(0x200), Word(0), {0x5A, 0x77}}), kOk},
        {"the one byte only", 7, 0, Join({Word(0x1FF), Word(2)}), Join({kOk, Word(0x1FF), Word(3), {0xFF, 0x5A, 0xFF}})},
        {"the last byte", 7, 0, Join({Word(0xFFFF), Word(0)}), Join({kOk, Word(0xFFFF), Word(1), {0xFF}})},
        {"read past FFFFh", 7, 0, Join({Word(0xFFFF), Word(1)}), kError},
        {"reply too long for its length field", 7, 0, Join({Word(0), Word(0xFFF9)}), kError},
        {"read without its count", 7, 0, {0x01, 0x00, 0x00}, kError},
        {"class 7 command 2", 7, 2, Join({Word(0x100), Word(0)}), kError},
        {"write short of its bytes", 8, 0, Join({Word(0x100), Word(3), {1, 2, 3}}), kError},
        {"write past FFFFh", 8, 0, Join({Word(0xFFFF), Word(1), {1, 2}}), kError},
        {"class 8 command 2", 8, 2, Join({Word(0x100), Word(0), {1}}), kError},
        {"refused writes changed nothing", 7, 0, Join({Word(0x100), Word(3)}),
         Join({kOk, Word(0x100), Word(4), {0xAA, 0xBB, 0xCC, 0xDD}})},
        {"refused write at FFFFh changed nothing", 7, 0, Join({Word(0xFFFF), Word(0)}),
         Join({kOk, Word(0xFFFF), Word(1), {0xFF}})},
        // Registers.
        {"write PC", 10, 0, Word(0x1234), kOk},
        {"read PC", 9, 0, {}, Join({kOk, Word(0x1234)})},
        {"write D0h-D3h", 10, 4, {0xD0, 0x11, 0x22, 0x33, 0x44}, kOk},
        {"write FEh, FFh and, wrapping, 00h", 10, 4, {0xFE, 0x01, 0x80, 0x05}, kOk},
        {"write F0h", 10, 4, {0xF0, 0x77}, kOk},
        {"RP = 10h", 10, 1, {0x10}, kOk},
        {"special registers", 9, 1, {},
         Join({kOk, Word(0x1234), {0x11, 0x22, 0x33, 0x44},
               {0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x01, 0x80}})},
        {"working registers through RP 10h", 10, 4,
         {0xE0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}, kOk},
        {"working registers of RP 10h", 9, 2, {0x10},
         Join({kOk, Word(0x1234), {0x10},
               {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF}})},
        {"working registers of RP 00h", 9, 2, {0x00},
         Join({kOk, Word(0x1234), {0x10}, {0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})},
        {"the RP read restored it", 9, 4, {0xFD, 0xFD}, Join({kOk, {0x10}})},
        {"registers 10h-13h", 9, 4, {0x10, 0x13}, Join({kOk, {0xA0, 0xA1, 0xA2, 0xA3}})},
        {"RP = 11h, bank 1", 10, 1, {0x11}, kOk},
        {"E0h in bank 1", 10, 4, {0xE0, 0x99}, kOk},
        {"E0h read through RP 11h", 9, 4, {0xE0, 0xE0}, Join({kOk, {0x99}})},
        {"F0h-FFh read in bank 0, FDh the real RP", 9, 4, {0xF0, 0xFF},
         Join({kOk, {0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x01, 0x80}})},
        {"a range across EFh and F0h", 9, 4, {0xEF, 0xF0}, Join({kOk, {0x00, 0x77}})},
        {"last below first", 9, 4, {0x20, 0x1F}, kOk},
        {"register range without its last", 9, 4, {0x20}, kError},
        {"working registers without RP", 9, 2, {}, kError},
        {"class 9 command 3", 9, 3, {}, kError},
        {"write PC without its low byte", 10, 0, {0x12}, kError},
        {"RP without a value", 10, 1, {}, kError},
        {"register block without its first", 10, 4, {}, kError},
        {"class 10 command 2", 10, 2, {0}, kError},
        {"RP back to 00h", 10, 1, {0x00}, kOk},
        // Breakpoints: a sorted list.
        {"set three", 5, 0, Join({Word(0x300), Word(0x100), Word(0x200)}), kOk},
        {"list from 0", 4, 0, Word(0), Join({kOk, Word(0), Word(3), Word(3), Word(0x100), Word(0x200), Word(0x300)})},
        {"list from 2", 4, 0, Word(2), Join({kOk, Word(2), Word(3), Word(1), Word(0x300)})},
        {"list from past the end", 4, 0, Word(5), Join({kOk, Word(5), Word(3), Word(0)})},
        {"set with a cut address", 5, 0, {0x04, 0x00, 0x05}, kError},
        {"clear one and an absent one", 6, 1, Join({Word(0x200), Word(0x999)}), kOk},
        {"clear with a cut address", 6, 1, {0x01}, kError},
        {"two are left", 4, 0, Word(0), Join({kOk, Word(0), Word(2), Word(2), Word(0x100), Word(0x300)})},
        {"list without its start", 4, 0, {0}, kError},
        {"class 4 command 1", 4, 1, Word(0), kError},
        {"class 5 command 1", 5, 1, Word(0x400), kError},
        {"clear all", 6, 0, {}, kOk},
        {"clear all on an empty list", 6, 0, {}, kOk},
        {"none are left", 4, 0, Word(0), Join({kOk, Word(0), Word(0), Word(0)})},
        {"class 6 command 2", 6, 2, {}, kError},
        // Reset and steps over the fresh image's FFh (NOP, one byte).
        {"reset", 3, 0, {}, kOk},
        {"PC at the reset address", 9, 0, {}, Join({kOk, Word(0x20)})},
        {"class 3 command 2", 3, 2, {}, kError},
        {"step three", 13, 0, Word(3), kOk},
        {"PC after the steps", 9, 0, {}, Join({kOk, Word(0x23)})},
        {"step without its count", 13, 0, {0}, kError},
        {"class 13 command 1", 13, 1, Word(1), kError},
        {"go from without its address", 11, 1, {0}, kError},
        {"class 11 command 3", 11, 3, {}, kError},
        {"class 12 command 1", 12, 1, {}, kError},
        {"nothing ran", 9, 0, {}, Join({kOk, Word(0x23)})},
    });
    // The largest read: its reply fills the 16-bit length exactly.
    const Bytes big = client_.Call(7, 0, Join({Word(0), Word(0xFFF8)}));
    ASSERT_EQ(big.size(), 0xFFFFu);
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 6), Join({kOk, Word(0), Word(0xFFF9)}));
    EXPECT_EQ(Bytes(big.begin() + 6 + 0x100, big.begin() + 6 + 0x104), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST_F(VelkLinkTest, VelkReadsItsOwnRegistersAndResetAddress) {
    Start("1");
    RunTable({
        {"write 00h-03h", 10, 4, {0x00, 0x01, 0x02, 0x03, 0x04}, kOk},
        {"write D0h", 10, 4, {0xD0, 0x66}, kOk},
        {"special registers show 00h-03h", 9, 1, {},
         Join({kOk, Word(0), {0x01, 0x02, 0x03, 0x04}, Bytes(16, 0)})},
        {"reset", 3, 0, {}, kOk},
        {"PC at 0Ch", 9, 0, {}, Join({kOk, Word(0x0C)})},
    });
}

TEST_F(VelkLinkTest, TypeIsTakenAsAByte) {
    Start("261");  // 261 is 5 as a byte: VelkPlus
    RunTable({{"reset", 3, 0, {}, kOk}, {"PC at 20h", 9, 0, {}, Join({kOk, Word(0x20)})}});
}

TEST_F(VelkLinkTest, ManyBreakpointsAreListed256AtATime) {
    Start("5");
    Bytes first, second;
    for (uint16_t a = 0; a < 200; ++a) first = Join({first, Word(static_cast<uint16_t>(0x1000 + a))});
    for (uint16_t a = 200; a < 300; ++a) second = Join({second, Word(static_cast<uint16_t>(0x1000 + a))});
    RunTable({{"first 200", 5, 0, first, kOk}, {"next 100", 5, 0, second, kOk}});
    const Bytes all = client_.Call(4, 0, Word(0));
    ASSERT_EQ(all.size(), 2 + 6 + 2 * 256u);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), Join({kOk, Word(0), Word(300), Word(256)}));
    EXPECT_EQ(Bytes(all.end() - 2, all.end()), Word(0x1000 + 255));
    const Bytes rest = client_.Call(4, 0, Word(256));
    ASSERT_EQ(rest.size(), 2 + 6 + 2 * 44u);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 10), Join({kOk, Word(256), Word(300), Word(44), Word(0x1000 + 256)}));
}

// 20h: NOP; 21h: NOP; 22h: JR always back to 20h.
const Bytes kLoopProgram = Join({Word(0x20), Word(3), {0xFF, 0xFF, 0x8B, 0xFC}});
// 20h: JR always to itself.
const Bytes kSelfLoop = Join({Word(0x20), Word(1), {0x8B, 0xFE}});

TEST_F(VelkLinkTest, RunToABreakpointWithSynPolls) {
    Start("5");
    RunTable({{"program", 8, 0, kLoopProgram, kOk},
              {"breakpoint at 21h", 5, 0, Word(0x21), kOk},
              {"reset", 3, 0, {}, kOk},
              {"go", 11, 0, {}, kOk}});
    EXPECT_EQ(PollForReport(), (Bytes{0x00, 0x08, 0x00, 0x21}));
    EXPECT_EQ(client_.Poll(), Bytes{});  // reported once; later polls answer SYN
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x21)}));
    // A stop after the report, with nothing run since, leaves no report.
    EXPECT_EQ(client_.Call(12, 0), kOk);
    EXPECT_EQ(client_.Poll(), Bytes{});
    // Going on: one more pass round the loop to the same breakpoint.
    EXPECT_EQ(client_.Call(11, 0), kOk);
    EXPECT_EQ(PollForReport(), (Bytes{0x00, 0x08, 0x00, 0x21}));
    // Reset and go starts at 20h and stops there again.
    EXPECT_EQ(client_.Call(3, 1), kOk);
    EXPECT_EQ(PollForReport(), (Bytes{0x00, 0x08, 0x00, 0x21}));
}

TEST_F(VelkLinkTest, FailingInstructionReportsStatus4AtIt) {
    Start("5");
    // 30h: NOP; 31h: an undefined opcode.
    RunTable({{"program", 8, 0, Join({Word(0x30), Word(1), {0xFF, 0x0F}}), kOk}, {"go from 30h", 11, 1, Word(0x30), kOk}});
    // The report keeps the link's four bytes (status, mark, PC); the simulator's error code (3, an
    // invalid opcode) is the answer to the request that asks why, until the next run.
    EXPECT_EQ(PollForReport(), (Bytes{0x04, 0x08, 0x00, 0x31}));
    EXPECT_EQ(client_.Call(9, 8), (Bytes{0x00, 0x00, 0x03}));
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x31)}));
    const std::string out = ReadText(Output());
    EXPECT_NE(out.find("\nError executing instruction. Error Code = 3"), std::string::npos) << out;
    // A step of it is refused with the same code, and the PC stays; a step that runs is answered
    // as done.
    EXPECT_EQ(client_.Call(13, 0, Word(1)), (Bytes{0x04, 0x03}));
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x31)}));
    EXPECT_EQ(client_.Call(10, 0, Word(0x30)), kOk);
    EXPECT_EQ(client_.Call(13, 0, Word(1)), kOk);
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x31)}));
    // A run that ends otherwise (a stop) leaves no reason to ask for: 31h made a loop on itself.
    EXPECT_EQ(client_.Call(8, 0, Join({Word(0x31), Word(1), {0x8B, 0xFE}})), kOk);
    EXPECT_EQ(client_.Call(11, 0), kOk);
    EXPECT_EQ(client_.Call(12, 0), kOk);
    EXPECT_EQ(client_.Call(9, 8), (Bytes{0x00, 0x00, 0x00}));
}

// A request is taken through its vector (the routine's address, high byte first, here 40h); a
// reset, whether inside the routine or with the frame stacked and the vector not yet taken, leaves
// no interrupt served, masks and requests clear, and the request raised again is taken again. A
// source without a vector stops a run with its reason, and refuses a step with it.
TEST_F(VelkLinkTest, InterruptsGoThroughTheirVectorsAndResetLeavesNoneHalfServed) {
    Start("5");
    const Bytes raise = {0xFA, 0x01, 0x81};  // IR1 = 01h, IM1 = 81h
    RunTable({{"program", 8, 0, kLoopProgram, kOk},
              {"vector of source 0", 8, 0, Join({Word(0x02), Word(1), Word(0x40)}), kOk},
              {"its routine: NOP, IRET", 8, 0, Join({Word(0x40), Word(1), {0xFF, 0xBF}}), kOk},
              {"stack pointer", 10, 4, {0xFF, 0x70}, kOk},
              {"reset", 3, 0, {}, kOk},
              {"request", 10, 4, raise, kOk},
              {"NOP, then the frame; the vector", 13, 0, Word(2), kOk},
              {"in the routine", 9, 0, {}, Join({kOk, Word(0x40)})},
              {"reset inside it", 3, 0, {}, kOk},
              {"masks and requests clear", 9, 4, {0xF8, 0xFB}, Join({kOk, {0, 0, 0, 0}})},
              {"request again", 10, 4, raise, kOk},
              {"taken again", 13, 0, Word(2), kOk},
              {"in the routine again", 9, 0, {}, Join({kOk, Word(0x40)})},
              {"reset", 3, 0, {}, kOk},
              {"request", 10, 4, raise, kOk},
              {"NOP, then the frame", 13, 0, Word(1), kOk},
              {"reset with the frame stacked", 3, 0, {}, kOk},
              {"a step runs the NOP at the reset address", 13, 0, Word(1), kOk},
              {"and stays in the program", 9, 0, {}, Join({kOk, Word(0x21)})},
              {"source 6, which has no vector", 10, 4, {0xFA, 0x40, 0xC0}, kOk},
              {"go from 20h", 11, 1, Word(0x20), kOk}});
    EXPECT_EQ(PollForReport(), (Bytes{0x04, 0x08, 0x00, 0x21}));
    EXPECT_EQ(client_.Call(9, 8), (Bytes{0x00, 0x00, 0x0A}));
    EXPECT_EQ(client_.Call(13, 0, Word(1)), (Bytes{0x04, 0x0A}));
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x22)}));
    EXPECT_EQ(client_.Call(9, 4, {0xFA, 0xFB}), Join({kOk, {0x40, 0xC0}}));
    const std::string out = ReadText(Output());
    EXPECT_NE(out.find("Interrupt source 6 has no vector on this chip: not taken at 0021"), std::string::npos) << out;
}

// The user withdraws a request through the register window while stopped right after the
// instruction that raised it (its frame stacked, its vector not yet taken): the next steps still
// go into the routine and back out of it, never standing still.
TEST_F(VelkLinkTest, AStackedInterruptIsTakenAfterItsRequestIsWithdrawn) {
    Start("5");
    RunTable({{"program", 8, 0, kLoopProgram, kOk},
              {"vector of source 0", 8, 0, Join({Word(0x02), Word(1), Word(0x40)}), kOk},
              {"its routine: NOP, IRET", 8, 0, Join({Word(0x40), Word(1), {0xFF, 0xBF}}), kOk},
              {"stack pointer", 10, 4, {0xFF, 0x70}, kOk}});
    struct Case {
        const char* name;
        Bytes write;
    };
    const Case cases[] = {{"IR1 = 00h", {0xFA, 0x00}}, {"IM1 = 80h", {0xFB, 0x80}}, {"IM1 = 01h", {0xFB, 0x01}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunTable({{"reset", 3, 0, {}, kOk},
                  {"request", 10, 4, {0xFA, 0x01, 0x81}, kOk},
                  {"NOP, then the frame", 13, 0, Word(1), kOk},
                  {"withdrawn", 10, 4, c.write, kOk},
                  {"the vector", 13, 0, Word(1), kOk},
                  {"in the routine", 9, 0, {}, Join({kOk, Word(0x40)})},
                  {"its NOP", 13, 0, Word(1), kOk},
                  {"on in the routine", 9, 0, {}, Join({kOk, Word(0x41)})},
                  {"IRET", 13, 0, Word(1), kOk},
                  {"back after the interrupted NOP", 9, 0, {}, Join({kOk, Word(0x21)})}});
    }
}

TEST_F(VelkLinkTest, StopCancelAndRequestsDuringARun) {
    Start("5");
    RunTable({{"program", 8, 0, kSelfLoop, kOk}, {"go from 20h", 11, 1, Word(0x20), kOk}});
    EXPECT_EQ(client_.Poll(), Bytes{});  // running: SYN
    // CAN answers at once and stops execution without a report.
    EXPECT_EQ(client_.Cancel(), kOk);
    EXPECT_EQ(client_.Poll(), Bytes{});
    // DC1 now sends CAN's reply.
    EXPECT_EQ(client_.Execute(), kOk);
    // Instructions ran since the last report, so a stop leaves one.
    EXPECT_EQ(client_.Call(12, 0), kOk);
    EXPECT_EQ(client_.Poll(), (Bytes{0x00, 0x08, 0x00, 0x20}));
    EXPECT_EQ(client_.Poll(), Bytes{});
    // Any request during a run ends it without a report.
    EXPECT_EQ(client_.Call(11, 0), kOk);
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x20)}));
    EXPECT_EQ(client_.Poll(), Bytes{});
    EXPECT_EQ(client_.Poll(), Bytes{});
    // A later stop still reports what ran.
    EXPECT_EQ(client_.Call(12, 0), kOk);
    EXPECT_EQ(client_.Poll(), (Bytes{0x00, 0x08, 0x00, 0x20}));
}

// A run out of a routine (Step Out) ended by a request other than a stop (a reset during the
// run): the next run stops at the breakpoint, not where the old routine's call returns.
TEST_F(VelkLinkTest, ARunOutEndedByAResetLeavesTheNextRunToItsBreakpoint) {
    Start("5");
    // 20h: CALL 30h; 23h: NOP (the call's return); 24h: NOP; 25h: JR to itself. 30h: JR to itself.
    const Bytes main = Join({Word(0x20), Word(6), {0xD6, 0x00, 0x30, 0xFF, 0xFF, 0x8B, 0xFE}});
    RunTable({{"program", 8, 0, main, kOk},
              {"the routine loops", 8, 0, Join({Word(0x30), Word(1), {0x8B, 0xFE}}), kOk},
              {"stack pointer", 10, 4, {0xFF, 0x70}, kOk},
              {"breakpoint in the routine", 5, 0, Word(0x30), kOk},
              {"reset", 3, 0, {}, kOk},
              {"go", 11, 0, {}, kOk}});
    ASSERT_EQ(PollForReport(), (Bytes{0x00, 0x08, 0x00, 0x30}));
    RunTable({{"its breakpoint cleared", 6, 1, Word(0x30), kOk},
              {"breakpoint after the return", 5, 0, Word(0x24), kOk},
              {"run out of the routine", 11, 2, {}, kOk}});
    EXPECT_EQ(client_.Poll(), Bytes{});  // running: the routine never returns
    RunTable({{"reset during the run", 3, 0, {}, kOk},
              {"the routine now returns", 8, 0, Join({Word(0x30), Word(0), {0xAF}}), kOk},
              {"stack pointer again", 10, 4, {0xFF, 0x70}, kOk},
              {"go", 11, 0, {}, kOk}});
    EXPECT_EQ(PollForReport(), (Bytes{0x00, 0x08, 0x00, 0x24}));
}

TEST_F(VelkLinkTest, BadFramesAreDroppedUnansweredAndSplitFramesServed) {
    Start("5");
    EXPECT_EQ(client_.Call(10, 0, Word(0x1111)), kOk);
    // A wrong checksum: no answer, not executed; DC1 sends the previous reply.
    Bytes bad = Frame({10, 0, 0x44, 0x44});
    bad[bad.size() - 2] ^= 0x01;
    EXPECT_EQ(client_.SendRequest(bad, 0, kShortWaitMs), kNoAnswer);
    EXPECT_EQ(client_.Execute(), kOk);
    // A wrong end byte, a length below class and command, a first byte other than STX.
    Bytes noEtx = Frame({10, 0, 0x44, 0x44});
    noEtx.back() = 0x04;
    EXPECT_EQ(client_.SendRequest(noEtx, 0, kShortWaitMs), kNoAnswer);
    EXPECT_EQ(client_.SendRequest({0x02, 0x00, 0x01, 0x0A, 0xF6, 0x03}, 0, kShortWaitMs), kNoAnswer);
    EXPECT_EQ(client_.SendRequest({0x01}, 0, kShortWaitMs), kNoAnswer);
    // An oversized frame (526 payload bytes, all 00h) is read to its end: its
    // bytes are never taken for control bytes (00h would end the connection).
    Bytes oversized = {0x02, 0x02, 0x0E};
    oversized.resize(3 + 526 + 2, 0x00);
    EXPECT_EQ(client_.SendRequest(oversized, 0, kShortWaitMs), kNoAnswer);
    // The largest frame is served: a write of 519 bytes.
    Bytes largest = Join({{8, 0}, Word(0x4000), Word(518)});
    largest.resize(525, 0x3C);
    EXPECT_EQ(client_.SendRequest(Frame(largest)), kAck);
    EXPECT_EQ(client_.Execute(), kOk);
    EXPECT_EQ(client_.Call(7, 0, Join({Word(0x4000 + 517), Word(2)})), Join({kOk, Word(0x4205), Word(3), {0x3C, 0x3C, 0xFF}}));
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x1111)}));
    // A frame split into single bytes is read whole.
    EXPECT_EQ(client_.SendRequest(Frame({10, 0, 0x22, 0x22}), 1), kAck);
    EXPECT_EQ(client_.Execute(), kOk);
    EXPECT_EQ(client_.Call(9, 0), Join({kOk, Word(0x2222)}));
}

TEST_F(VelkLinkTest, ClientThatLeavesMidRunEndsTheProcess) {
    Start("5");
    RunTable({{"program", 8, 0, kSelfLoop, kOk}, {"go from 20h", 11, 1, Word(0x20), kOk}});
    client_.Disconnect();
    EXPECT_EQ(client_.WaitExit(), 0);
    EXPECT_EQ(ReadText(Output()),
              "\n\n\t\tVelk/VelkPlus Simulator(I) 1.0Ab\n\nwaiting for NWB to Connect :Connection was Accepted\n");
}

TEST_F(VelkLinkTest, ZeroControlByteEndsTheConnectionOthersAreIgnored) {
    Start("1");
    for (uint8_t b : {0x07, 0x41, 0x06, 0xFF}) client_.SendByte(b);
    EXPECT_EQ(client_.Call(0, 0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02}));
    client_.SendByte(0x00);
    EXPECT_EQ(client_.WaitExit(), 0);
}

}  // namespace
