// The disassembly listing: boundaries from the opcode table, texts from the
// library, through a stand-in library and through velkdisasm.so.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/scratch_folder.h"
#include "sim/velk/program/sim_fixture.h"

namespace velk::test {
namespace {

void Place(ScriptedSim& s, uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) s.sim.Core().ProgramMemory()[at++] = b;
}

// Builds one listing line as it is printed: the newline comes first, and the address and bytes are
// padded to 20 columns before the colon.
std::string Line(const char* head, const char* text) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "\n%-20s : %s", head, text);
    return buf;
}

TEST(VelkListing, WalkAndLinesThroughAStandInLibrary) {
    struct Case {
        const char* name;
        unsigned target, count;
        std::string expect;
    };
    const Case cases[] = {
        // E4 12 34 is one instruction of three bytes: two instructions are
        // four bytes, and the stand-in makes a line of each byte, two lines.
        {"from an instruction", 0x20, 2, Line("0020 : E4 ", "BYTE E4 AT 0020") + Line("0021 : 12 ", "BYTE 12 AT 0021")},
        {"inside an instruction starts at its first byte", 0x22, 1, Line("0020 : E4 ", "BYTE E4 AT 0020")},
        {"below the reset address stops there", 0x1E, 5,
         Line("001E : FF ", "BYTE FF AT 001E") + Line("001F : FF ", "BYTE FF AT 001F")},
        {"D2 is walked as two bytes", 0x30, 2, Line("0030 : D2 ", "BYTE D2 AT 0030") + Line("0031 : 24 ", "BYTE 24 AT 0031")},
        {"the byte after D2 and its operand starts an instruction", 0x32, 1, Line("0032 : FF ", "BYTE FF AT 0032")},
        {"a unit the library refuses ends the listing", 0x40, 3, Line("0040 : FF ", "BYTE FF AT 0040")},
        {"past FFFFh the walk goes on at 0000h", 0xFFFF, 2,
         Line("FFFF : 11 ", "BYTE 11 AT FFFF") + Line("0000 : FF ", "BYTE FF AT 0000")},
    };
    // A fresh simulator for each case keeps printed text and memory from carrying over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSim s;
        ASSERT_EQ(s.sim.Disassembler().Load(FAKE_DISASM_PATH), 1);
        // Bytes not placed read as FF, which the cases at 001E and 0000 rely on.
        Place(s, 0x20, {0xE4, 0x12, 0x34, 0xFF});
        Place(s, 0x30, {0xD2, 0x24, 0xFF});
        Place(s, 0x40, {0xFF, 0xEE, 0xFF});
        Place(s, 0xFFFF, {0x11});
        s.sim.ListDisassembly(c.target, c.count);
        EXPECT_EQ(s.Text(), c.expect);
    }
}

TEST(VelkListing, ThroughVelkdisasm) {
    ScriptedSim s;
    Place(s, 0x20, {0x0C, 0x15, 0x02, 0x01, 0x7F});
    s.sim.ListDisassembly(0x20, 3);
    const std::string text = s.Text();
    // A result of 0 from rfind at position 0 means the output begins with this line. The addresses
    // follow from the lengths: 0C 15 takes 20h and 21h, 02 01 starts at 22h, and 7F at 24h.
    EXPECT_EQ(text.rfind("\n0020 : 0C 15         : ", 0), 0u) << text;
    EXPECT_NE(text.find("\n0022 : 02 01         : "), std::string::npos);
    EXPECT_NE(text.find("\n0024 : 7F            : "), std::string::npos);
    EXPECT_NE(text.find("HALT"), std::string::npos);
}

TEST(VelkListing, MissingLibrary) {
    ScratchFolder folder("velklist");
    // The program alone, without the library beside it.
    std::filesystem::copy_file(VELKSIM_PATH, "VelkSim");
    FILE* p = popen("printf 'U\\n20\\n1\\nR\\nQ\\n' | ./VelkSim -CLI", "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    // Reading to the end before pclose keeps the program from blocking on a full pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    size_t count = 0;
    for (size_t at = out.find("\n disassembly library is not loaded"); at != std::string::npos;
         at = out.find("\n disassembly library is not loaded", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    // R's register line directly after the message shows that the console goes on once U has
    // failed.
    EXPECT_NE(out.find("\n disassembly library is not loaded\nPC = 0000:FF  RP = 00"), std::string::npos);
}

}  // namespace
}  // namespace velk::test
