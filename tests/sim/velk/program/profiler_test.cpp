// The coverage profiler's files: UA dump points with README.txt and the end
// file, and the DV trace byte by byte.
#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

uint32_t Le32(const std::string& f, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(f[at + i]);
    return v;
}

constexpr size_t kHeader = 55;  // text, "HR", 38-byte record
constexpr size_t kEntry = 14;   // "AT" + read, write, reserved

TEST(VelkProfiler, UserApplicationDumpPoints) {
    ScratchFolder folder("velkprof");
    ScriptedSim s;
    CoverageProfiler& p = s.sim.Profiler();
    p.SetMode(kProfilerUa);
    p.AddDumpPoint(0x22, 0);
    p.Enable(s.io);
    ASSERT_TRUE(p.Enabled());
    for (uint16_t a : {0x20, 0x21}) s.sim.Core().ProgramMemory()[a] = 0xFF;
    s.sim.Core().ProgramMemory()[0x22] = 0x7F;
    s.sim.Core().SetPc(0x20);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(s.sim.Core().ExecuteInstruction(), 0);
    EXPECT_EQ(s.Text(), "\nProfiler was reset. choose again profiler settings");
    EXPECT_FALSE(p.Enabled());
    EXPECT_EQ(p.Mode(), kProfilerNone);
    EXPECT_EQ(ReadFile("README.txt"),
              "\n\t\tVelk/VelkPlus Simulator.\nFollowing are the files generated for the User Application dumping. \n\n"
              "\nFor the dump point : 0022  --->     File Name is : 00220001.QX7"
              "\nAt STOP/HALT/ctrl+C  --->     File Name is : HaltEnd.QX7");
    const std::string point = ReadFile("00220001.QX7");
    ASSERT_EQ(point.size(), kHeader + kCoverageEntries * kEntry);
    EXPECT_EQ(point.substr(0, 17), "VELKPLUSQX07LOGHR");
    EXPECT_EQ(point[17 + 37], 2);  // kind: coverage
    const auto entry = [&](const std::string&, uint32_t index) { return kHeader + index * kEntry; };
    EXPECT_EQ(point.substr(entry(point, 0), 2), "AT");
    EXPECT_EQ(Le32(point, entry(point, 0x1020) + 2), 1u);  // the NOP at 20h fetched once
    EXPECT_EQ(Le32(point, entry(point, 0x1021) + 2), 1u);
    EXPECT_EQ(Le32(point, entry(point, 0x1022) + 2), 0u);
    EXPECT_EQ(Le32(point, entry(point, 0xF9) + 2), 2u);     // IM2 read after each instruction
    const std::string end = ReadFile("HaltEnd.QX7");
    ASSERT_EQ(end.size(), point.size());
    EXPECT_EQ(Le32(end, entry(end, 0x1022) + 2), 1u);  // counts are cumulative
    EXPECT_EQ(end.substr(17 + 26, 10), point.substr(17 + 26, 10));  // one identifier per enabling
}

TEST(VelkProfiler, DesignVerificationTrace) {
    ScratchFolder folder("velkprof");
    ScriptedSim s;
    CoverageProfiler& p = s.sim.Profiler();
    p.SetMode(kProfilerDv);
    ASSERT_TRUE(p.OpenDvFile("trace", s.io));
    p.Enable(s.io);
    VelkCore& core = s.sim.Core();
    core.RegisterFile()[0x12] = 0x77;
    core.RegisterFile()[0x80] = 0x5C;
    const uint8_t code[] = {0xE4, 0x12, 0x34, 0x7F};
    for (int i = 0; i < 4; ++i) core.ProgramMemory()[0x20 + i] = code[i];
    core.SetPc(0x20);
    ASSERT_EQ(core.ExecuteInstruction(), 0);
    ASSERT_EQ(core.ExecuteInstruction(), 0);
    const std::string f = ReadFile("trace.QX7");
    ASSERT_EQ(f.size(), kHeader + 2 * (2 + 26 + 2 + 132));
    EXPECT_EQ(f[17 + 37], 1);  // kind: DV trace
    const std::string it = f.substr(kHeader, 28);
    const std::string expect = std::string("IT\x20\x00\xE4" "LD  \0" "\x12\x01\x34\x01\x03\x00\x02\x00\x00\x05"
                                           "\x12\x00\x34\x00\xFF\xFF\xFF\xFF", 28);
    EXPECT_EQ(it, expect);
    const std::string pt = f.substr(kHeader + 28, 134);
    EXPECT_EQ(pt.substr(0, 6), std::string("PT\x20\x00\x00\x00", 6));
    EXPECT_EQ(static_cast<uint8_t>(pt[6]), 0x5C);  // register 80h
    EXPECT_EQ(f.substr(kHeader + 162, 8), std::string("IT\x23\x00\x7F" "HAL", 8));
    EXPECT_EQ(p.Mode(), kProfilerNone);  // reset at HALT
}

// The trace names an instruction by the row it ran through: the bit-test jump
// is F6h/F7h, as the assembler emits it; 87h is an LDX and unnamed.
TEST(VelkProfiler, TraceNamesTheBitTestJumpAtItsOpcodes) {
    ScratchFolder folder("velkprof");
    ScriptedSim s;
    CoverageProfiler& p = s.sim.Profiler();
    p.SetMode(kProfilerDv);
    ASSERT_TRUE(p.OpenDvFile("trace", s.io));
    p.Enable(s.io);
    VelkCore& core = s.sim.Core();
    const uint8_t code[] = {0xF6, 0x31, 0x00, 0x87, 0xE6, 0x20, 0x7F};
    for (size_t i = 0; i < sizeof code; ++i) core.ProgramMemory()[0x20 + i] = code[i];
    core.SetPc(0x20);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(core.ExecuteInstruction(), 0);  // the HALT writes the trace
    const std::string f = ReadFile("trace.QX7");
    const size_t record = 2 + 26 + 2 + 132;
    ASSERT_EQ(f.size(), kHeader + 3 * record);
    EXPECT_EQ(f.substr(kHeader + 4, 6), std::string("\xF6" "BTJ \0", 6));
    EXPECT_EQ(f[kHeader + 14], 9);  // class: bit test and jump
    EXPECT_EQ(f.substr(kHeader + record + 4, 6), std::string("\x87\0\0\0\0\0", 6));
}

TEST(VelkProfiler, MenusAndStatus) {
    ScratchFolder folder("velkprof");
    ScriptedSim s("J\nP\nE\nU\nB\n100\n2\nB\n10000\nD\nQ\nQ\nX\nQ\nS\nP\nQ\nQ\nQ\n");
    s.sim.MenuLoop();
    const std::string text = s.Text();
    EXPECT_NE(text.find("\n\tNo Mode is Selected. Select it from the menu\n\t\tMode Selection menu\n"), std::string::npos);
    EXPECT_NE(text.find("\nERROR : Dump point address out of range"), std::string::npos);
    EXPECT_NE(text.find("\n\n\tEnter Your Selection : \n\n\tDumpPoint Address = 0x100"), std::string::npos);
    EXPECT_NE(text.find("\n\tInvalid option selected"), std::string::npos);
    // X in the profiler menu sets the mode back to none.
    EXPECT_NE(text.find("\n\n\tOperating Mode             :   NONE \n\tDumping is DISABLED\n"), std::string::npos);
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

TEST(VelkProfiler, FailedInstructionWritesTheBufferedTrace) {
    ScratchFolder folder("velkprof");
    // After the failed run a new DV file is opened: records still buffered
    // then would land in it instead.
    ScriptedSim s("G\n20\nJ\nP\nP\nF\nY\nsecond\nQ\nQ\nQ\nQ\n");
    CoverageProfiler& p = s.sim.Profiler();
    p.SetMode(kProfilerDv);
    ASSERT_TRUE(p.OpenDvFile("fail", s.io));
    p.Enable(s.io);
    s.sim.Core().ProgramMemory()[0x20] = 0xFF;
    s.sim.Core().ProgramMemory()[0x21] = 0x0F;  // undefined: the run ends here
    s.sim.MenuLoop();
    EXPECT_EQ(ReadFile("fail.QX7").size(), kHeader + (2 + 26 + 2 + 132));
    EXPECT_EQ(ReadFile("second.QX7").size(), 0u);
    EXPECT_TRUE(p.Enabled());
}

}  // namespace
}  // namespace velk::test
