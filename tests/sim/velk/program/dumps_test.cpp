// The value-change dump read back, and the time dump byte by byte.
#include <gtest/gtest.h>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"
#include "sim/velk/program/vcd_reader.h"

namespace velk::test {
namespace {

// Alternating NOP and RCF from the reset address: PC and opcode change on
// every instruction; on the VelkPlus the time is the instruction count.
void RunAlternating(ScriptedSim& s, int count) {
    // Even offsets get FF (NOP) and odd ones CF (RCF). Both are one byte long, so after n
    // instructions the PC is 20h + n.
    for (int i = 0; i < count; ++i) s.sim.Core().ProgramMemory()[0x20 + i] = (i % 2) ? 0xCF : 0xFF;
    s.sim.Core().SetPc(0x20);
    // ASSERT_EQ returns from this helper only, and so needs it to be void; the calling test goes
    // on after a failure.
    for (int i = 0; i < count; ++i) ASSERT_EQ(s.sim.Core().ExecuteInstruction(), 0);
    // The dump has to be closed before a test reads the file back, or its end might still be in a
    // buffer.
    s.sim.Vcd().Close();
}

// Equal neighbours count as not rising. A list with no stamp or a single one passes.
bool Rising(const std::vector<long>& stamps) {
    for (size_t i = 1; i < stamps.size(); ++i)
        if (stamps[i] <= stamps[i - 1]) return false;
    return true;
}

TEST(VelkVcd, HeaderAndAWindow) {
    ScratchFolder folder("velkvcd");
    ScriptedSim s;
    ASSERT_TRUE(s.sim.Vcd().OpenFile("w.dump", s.io));
    s.sim.Vcd().SelectAllSignals();
    s.sim.Vcd().AddStartTime(3);
    // The stop time is a length counted from the start, not a point in time: start 3 and stop 4
    // give a window from 3 to 7.
    s.sim.Vcd().AddStopTime(4);
    // Switched on before the run, since signals are dumped only from the instructions executed
    // afterwards.
    s.sim.Core().Signals().enabled = 1;
    RunAlternating(s, 10);
    const std::string text = ReadFile("w.dump");
    // Header, date line aside.
    const size_t date = text.find("$end\n");
    ASSERT_NE(date, std::string::npos);
    // These 13 characters are all that is fixed before the date itself, which differs from run to
    // run. The comparison picks up again at the $end that closes it.
    EXPECT_EQ(text.substr(0, 13), "\n\n$date\n     ");
    std::string expect = "$end\n\n\n$version\n     Velk/VelkPlus Simulator 1.5Ad \n$end\n\n$timescale \n     1us\n$end"
                         "\n\n$scope\tmodule\tVelkPCore $end \n$var reg     12 !    raddr_regvi [11:0] $end"
                         "\n$var reg      1 \"    rrd_regvi  $end";
    EXPECT_EQ(text.substr(date, expect.size()), expect);
    EXPECT_NE(text.find("\n$var reg     16 0    zpc [15:0] $end"), std::string::npos);
    EXPECT_NE(text.find("\n$var reg      1 .    wdt_inst_regvi   $end"), std::string::npos);
    EXPECT_NE(text.find("\n$upscope $end\n\n$enddefinitions $end\n$dumpvars "), std::string::npos);

    const VcdFile v = ParseVcd(text);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.names.size(), 25u);
    EXPECT_EQ(v.stamps, (std::vector<long>{3, 4, 5, 6, 7}));
    // -1 lies before the first stamp, so this reads the initial values from $dumpvars: the PC as
    // it was before the run.
    EXPECT_EQ(v.At(-1, "zpc"), Bits(0x20, 16));
    for (long t = 3; t <= 6; ++t) {
        // After t one-byte instructions the PC is 20h + t, so stamp 3 shows 23h.
        EXPECT_EQ(v.At(t, "zpc"), Bits(0x20 + t, 16)) << t;
        // instruction t sits at 20h + t - 1: NOP on the odd ones
        EXPECT_EQ(v.At(t, "opc1_reg"), Bits((t % 2) ? 0xFF : 0xCF, 8)) << t;
    }
    // At the end of the window the signals are written as unknown, so a viewer does not draw the
    // last value onwards.
    EXPECT_EQ(v.At(7, "zpc"), std::string(16, 'x'));
    EXPECT_EQ(v.At(7, "rrd_regvi"), "x");
}

TEST(VelkVcd, FullDumpsCarryTheCurrentTime) {
    ScratchFolder folder("velkvcd");
    ScriptedSim s;
    // A full dump after every fourth instruction: nine instructions give stamps 4 and 8, with the
    // PC at 24h and 28h.
    s.sim.Vcd().SetDumpAll(4);
    s.sim.Core().Signals().enabled = 1;
    RunAlternating(s, 9);
    const VcdFile v = ParseVcd(ReadFile("simulator.dump"));  // no file chosen: the default name
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.stamps, (std::vector<long>{4, 8}));
    EXPECT_TRUE(Rising(v.stamps));
    EXPECT_EQ(v.At(4, "zpc"), Bits(0x24, 16));
    EXPECT_EQ(v.At(8, "zpc"), Bits(0x28, 16));
    EXPECT_EQ(v.At(8, "flags"), Bits(0x00, 8));
}

TEST(VelkVcd, WindowsChainAndStopOnlyWindowsStartAtZero) {
    ScratchFolder folder("velkvcd");
    ScriptedSim s;
    s.sim.Vcd().OpenFile("c.dump", s.io);
    s.sim.Vcd().SelectAllSignals();
    s.sim.Vcd().AddStopTime(2);   // first window: from 0, two long
    s.sim.Vcd().AddStopTime(2);   // second window: its start comes next
    s.sim.Vcd().AddStartTime(3);  // pairs with the first window
    s.sim.Vcd().AddStartTime(1);  // second window starts 1 after the first ends
    s.sim.Core().Signals().enabled = 1;
    RunAlternating(s, 12);
    const VcdFile v = ParseVcd(ReadFile("c.dump"));
    // First window 3..5, second (3+2)+1 = 6 .. 8.
    EXPECT_EQ(v.stamps, (std::vector<long>{3, 4, 5, 6, 7, 8}));
    // Each window closes with unknown values, at 5 and at 8. In between, the dump takes up real
    // values again from 6, so 7 shows 27h.
    EXPECT_EQ(v.At(5, "zpc"), std::string(16, 'x'));
    EXPECT_EQ(v.At(7, "zpc"), Bits(0x27, 16));
    EXPECT_EQ(v.At(8, "zpc"), std::string(16, 'x'));
}

TEST(VelkVcd, SizeLimitEndsWindowDumping) {
    ScratchFolder folder("velkvcd");
    ScriptedSim s;
    s.sim.Vcd().OpenFile("l.dump", s.io);
    s.sim.Vcd().SelectAllSignals();
    s.sim.Vcd().AddStartTime(1);
    s.sim.Vcd().SetLimit(100);  // the header alone is longer
    s.sim.Core().Signals().enabled = 1;
    RunAlternating(s, 5);
    const std::string text = ReadFile("l.dump");
    const size_t comment = text.find("\n\n$comment  dump limit was reached $end ");
    ASSERT_NE(comment, std::string::npos);
    // The search starts behind the $ of the note just found, so a second note anywhere later would
    // be seen. The limit is announced only once.
    EXPECT_EQ(text.find("$comment", comment + 5), std::string::npos);
    // The limit is already passed by the header, yet the first stamp is still written. The four
    // instructions after it add nothing.
    EXPECT_EQ(ParseVcd(text).stamps, (std::vector<long>{1}));
}

TEST(VelkVcd, MenuAndStatus) {
    ScratchFolder folder("velkvcd");
    // F takes the name run and adds .dump, E sets the start to 7, D is given x and refuses it, and
    // R sets the limit to 5000.
    ScriptedSim s("J\nV\nF\nrun\nE\n7\nD\nx\nR\n5000\nV\nQ\nS\nV\nQ\nQ\nQ\n");
    s.sim.MenuLoop();
    const std::string text = s.Text();
    EXPECT_NE(text.find("\n\t\t Enter VCD Command : \n Enter VCD File Name (With out extention) : "), std::string::npos);
    EXPECT_NE(text.find("\tEnter number of instructions  after which to stop dumping : \nInvalid Value"),
              std::string::npos);
    // The refused D entry left no stop time behind, so the status shows NONE there next to the
    // accepted 7.
    EXPECT_NE(text.find("\n\tDump All is disabled\n\tDumping on time is :  7\n\tDumping off time is :   NONE"
                        "\n\tFileName Opened to write : run.dump\n\tDump Variables is selected"
                        "\n\tDump File Limit was 5000 \n\n"),
              std::string::npos);
    EXPECT_EQ(s.sim.Core().Signals().enabled, 1);
}

TEST(VelkTimeDump, FileByteByByte) {
    ScratchFolder folder("velktime");
    ScriptedSim s;
    VelkCore& core = s.sim.Core();
    core.Time().enabled = 1;
    s.sim.Time().SetFileName("td.qx7");
    core.RegisterFile()[0xFF] = 0x70;
    // D6 02 00 goes to 200h, where AF leads back to 23h, and the 7F there halts. That makes the
    // three instructions executed below.
    const uint8_t code[] = {0xD6, 0x02, 0x00, 0x7F};
    for (int i = 0; i < 4; ++i) core.ProgramMemory()[0x20 + i] = code[i];
    core.ProgramMemory()[0x200] = 0xAF;
    core.SetPc(0x20);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(core.ExecuteInstruction(), 0);
    ASSERT_TRUE(core.Halted());
    const std::string f = ReadFile("td.qx7");
    // The file is a 17-byte opening, a 38-byte block and four records of 12 bytes, 103 bytes in
    // all.
    ASSERT_EQ(f.size(), 15u + 2 + 38 + 4 * 12);
    EXPECT_EQ(f.substr(0, 17), "VELKPLUSQX07LOGHR");
    EXPECT_EQ(f[17], 2);
    EXPECT_EQ(f[17 + 25], 0);
    // These ten letters are not fixed, so only their range is checked.
    for (int i = 26; i < 36; ++i) EXPECT_TRUE(f[17 + i] >= 'A' && f[17 + i] <= 'Z') << i;
    EXPECT_EQ(f[17 + 36], 0);
    EXPECT_EQ(f[17 + 37], 3);
    // 17 + 38 = 55, the first byte after the fixed part.
    const std::string events = f.substr(55);
    // The lengths are given because the records contain zero bytes, at which a plain literal would
    // end. Numbers are stored low byte first: 00 02 is 200h. The middle number rises by 5 from
    // record to record: 0, 5, 10, 15.
    const std::string expect = std::string("\x20\x00\x00\x00\x00\x00\x00\x00\x7B\x00\x00\x00", 12) +
                               std::string("\x00\x02\x00\x00\x05\x00\x00\x00\x7B\x00\x00\x00", 12) +
                               std::string("\x00\x00\x00\x00\x0A\x00\x00\x00\x7D\x00\x00\x00", 12) +
                               std::string("\x00\x00\x00\x00\x0F\x00\x00\x00\x2A\x00\x00\x00", 12);
    EXPECT_EQ(events, expect);
    // The test never calls Write: reaching the HALT wrote the file and emptied the list.
    EXPECT_TRUE(core.Time().events.empty());
}

TEST(VelkTimeDump, DefaultNameAndEmptyList) {
    ScratchFolder folder("velktime");
    ScriptedSim s;
    s.sim.Core().Time().enabled = 1;
    EXPECT_EQ(s.sim.Time().Write(s.io, ""), 0);
    EXPECT_EQ(s.Text(), "\nTime Dump file is not valid. Default file \"time.QX7\" is generated");
    // Without events only the fixed part is written, the same 55 bytes that come before the
    // records in the test above.
    EXPECT_EQ(ReadFile("time.QX7").size(), 55u);
    s.sim.Core().Time().enabled = 0;
    // Removed so that the size checked next cannot come from the first write.
    std::remove("time.QX7");
    // With the time dump disabled the call still returns 0, but not even the fixed part is
    // written.
    EXPECT_EQ(s.sim.Time().Write(s.io, ""), 0);
    EXPECT_EQ(ReadFile("time.QX7").size(), 0u);
}

}  // namespace
}  // namespace velk::test
