// Hex files into program memory: record forms, case, line ends, bad and cut
// records, the 65,536-byte limit.
#include <gtest/gtest.h>

#include <cstdio>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

// One row of the loader table. The memory list holds only the addresses worth checking; an FFh
// entry shows that nothing was stored there, as a fresh image reads FFh.
struct LoadCase {
    const char* name;
    std::string text;
    int result;
    std::string messages;  // "%s" stands for the file name
    std::vector<std::pair<uint16_t, uint8_t>> memory;
};

std::string Expand(std::string text, const std::string& file) {
    // Each search starts again from the front, so the file name must not itself contain the mark,
    // or the loop would never end.
    for (size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, file);
    return text;
}

TEST(VelkLoader, RecordTable) {
    ScratchFolder folder("velkload");
    const std::string bad = "\n Error: Bad record in the %s file";
    // The first row reads as count 03, address 0020, type 00, data 01 02 03, then a checksum; 23h
    // lies just past the data and stays FFh. In the failing rows the bytes read before the fault
    // remain in memory, and a record with all its data but no checksum digits still fails.
    const LoadCase cases[] = {
        {"data then end record", ":0300200001020358\n:00000001FF\n", 0, "",
         {{0x20, 0x01}, {0x21, 0x02}, {0x22, 0x03}, {0x23, 0xFF}}},
        {"lower-case digits count", ":02003000abcd00\n:00000001ff\n", 0, "", {{0x30, 0xAB}, {0x31, 0xCD}}},
        {"CR LF line ends", ":0100400077FF\r\n:01004100880F\r\n:00000001FF\r\n", 0, "", {{0x40, 0x77}, {0x41, 0x88}}},
        {"extended address record is not stored", ":020000040000FA\n:0100100011FF\n:00000001FF\n", 0, "",
         {{0x00, 0xFF}, {0x01, 0xFF}, {0x10, 0x11}}},
        {"start address record is not stored", ":04000003000000205A\n:00000001FF\n", 0, "", {{0x00, 0xFF}, {0x03, 0xFF}}},
        {"a count of 0 ends the load", ":0100500055FF\n:00000005FF\n:0100510066FF\n", 0, "",
         {{0x50, 0x55}, {0x51, 0xFF}}},
        {"wrong checksum unnoticed", ":010060009900\n", 0, "", {{0x60, 0x99}}},
        {"no colon at all", "just text\n", 0, "", {{0x00, 0xFF}}},
        {"text between records skipped", "junk:0100700012FF\nmore\n:00000001FF", 0, "", {{0x70, 0x12}}},
        {"bad digit in the data", ":0300800001G203FF\n", -1, bad, {{0x80, 0x01}, {0x81, 0xFF}}},
        {"bad digit in the count", ":0G00800001\n", -1, bad, {{0x80, 0xFF}}},
        {"record cut by the line end", ":03009000010203\n:00000001FF\n", -1, bad,
         {{0x90, 0x01}, {0x91, 0x02}, {0x92, 0x03}}},
        {"record cut short in its data", ":030090000102\n", -1, bad, {{0x90, 0x01}, {0x91, 0x02}, {0x92, 0xFF}}},
        {"record cut by the end of the file", ":0200A000AB", -1, bad, {{0xA0, 0xAB}, {0xA1, 0xFF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSim s;
        // Set before the load so that the check for an empty list at the end of the case shows
        // that loading drops breakpoints, in the rows that fail as well.
        s.sim.Core().SetBreakpoint(0x100, 0);
        WriteFile("t.hex", c.text);
        EXPECT_EQ(s.sim.LoadHexFile("t.hex"), c.result);
        EXPECT_EQ(s.Text(), Expand(c.messages, "t.hex"));
        for (auto [a, v] : c.memory) EXPECT_EQ(s.sim.Core().ProgramMemory()[a], v) << std::hex << a;
        EXPECT_TRUE(s.sim.Core().Breakpoints().Empty());
    }
}

// Builds count data records of sixteen 5Ah bytes each, at consecutive addresses from first. The
// checksum is a fixed 00, which works because the loader does not verify it.
std::string Records(uint32_t count, uint16_t first) {
    std::string text;
    char line[64];
    for (uint32_t r = 0; r < count; ++r) {
        // The mask keeps the address at four digits; a fifth would shift every later field of the
        // record.
        std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>((first + r * 16) & 0xFFFF));
        text += line;
        for (int i = 0; i < 16; ++i) text += "5A";
        text += "00\n";
    }
    return text;
}

TEST(VelkLoader, SixtyFourKilobytesAndNoMore) {
    ScratchFolder folder("velkload");
    {
        ScriptedSim s;
        // 4096 records of 16 bytes make 65,536; the last starts at FFF0h and ends at FFFFh.
        WriteFile("full.hex", Records(4096, 0) + ":00000001FF\n");
        EXPECT_EQ(s.sim.LoadHexFile("full.hex"), 0);
        EXPECT_EQ(s.Text(), "");
        EXPECT_EQ(s.sim.Core().ProgramMemory()[0xFFFF], 0x5A);
    }
    {
        ScriptedSim s;
        // Address 0000h is valid by itself, so it is the 65,537th byte that gets refused.
        WriteFile("over.hex", Records(4096, 0) + ":0100000077FF\n");
        EXPECT_EQ(s.sim.LoadHexFile("over.hex"), -1);
        EXPECT_EQ(s.Text(), "\nThe Address is larger than maximum posiible. Check Chip Settings");
        EXPECT_EQ(s.sim.Core().ProgramMemory()[0x0000], 0x5A);  // earlier records stay
    }
}

TEST(VelkLoader, MissingFileAndRefusedWrite) {
    ScratchFolder folder("velkload");
    ScriptedSim s;
    EXPECT_EQ(s.sim.LoadHexFile("absent.hex"), -1);
    EXPECT_EQ(s.Text(), "\n Error: Could not open the absent.hex file");
    // Without this the next comparison would also see the first message.
    s.ClearText();
    s.sim.Core().Settings().romTop = 0x7FFF;
    // Two bytes across the top of ROM: 11h fits at 7FFFh and stays, while 22h would fall on 8000h
    // and fails the load.
    WriteFile("high.hex", ":027FFF001122FF\n");
    EXPECT_EQ(s.sim.LoadHexFile("high.hex"), -1);
    EXPECT_EQ(s.Text(), "\nError: Could not Load the File into the memory. Check Chip Settings");
    EXPECT_EQ(s.sim.Core().ProgramMemory()[0x7FFF], 0x11);
}

}  // namespace
}  // namespace velk::test
