#include "disasm_cases.h"

#include "common/scratch_folder.h"
#include "disasm/host/hexfile.h"

#include <cstdio>
#include <fstream>

namespace disasmtest {
namespace {

TEST(DisasmHostTest, ReportsWhyAModuleCannotBeUsed) {
    std::string error;
    EXPECT_EQ(disasm::DisasmModule::open(modulePath("qdisnosuchmodule"), &error), nullptr);
    EXPECT_NE(error.find("qdisnosuchmodule"), std::string::npos) << error;

    error.clear();
    EXPECT_EQ(disasm::DisasmModule::open("libc.so.6", &error), nullptr);  // loads, has no entry
    EXPECT_NE(error.find("Disassemble"), std::string::npos) << error;
}

// The disassembly view's sequence: line after line at address plus length;
// the last instruction, cut off by the end, stays its bare units.
TEST(DisasmHostTest, ListsAnImageLineByLine) {
    auto module = loadModule("qdisvelk");
    ASSERT_NE(module, nullptr);
    const std::vector<Unit> image = {0xFF, 0xD6, 0x12, 0x34, 0x0F, 0x38};
    std::vector<disasm::ListedLine> lines = module->listImage(0, 0x100, image);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].address, 0x100u);
    EXPECT_EQ(lines[0].text, line("NOP"));
    EXPECT_EQ(lines[1].address, 0x101u);
    EXPECT_EQ(lines[1].units, (std::vector<Unit>{0xD6, 0x12, 0x34}));
    EXPECT_EQ(lines[1].text, line("CALL", "01234h"));
    EXPECT_EQ(lines[2].address, 0x104u);
    EXPECT_EQ(lines[2].text, line("DB", "00Fh"));
    EXPECT_EQ(lines[3].address, 0x105u);
    EXPECT_EQ(lines[3].units, (std::vector<Unit>{0x38}));
    EXPECT_TRUE(lines[3].incomplete);
    EXPECT_EQ(lines[3].text, "");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(lines[i].incomplete) << i;
    }
}

// The listing tool shows the units of a cut-off instruction without text.
TEST(DisasmHostTest, QdislistShowsACutOffInstructionAsItsUnits) {
    ScratchFolder folder("qdislistcut");
    // NOP, then CALL with one of its two address bytes missing.
    std::ofstream("cut.hex") << ":03010000FFD61215\n:00000001FF\n";
    const std::string command = std::string("'") + QDISLIST_PATH + "' '" + modulePath("qdisvelk") + "' cut.hex";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "000100  FF               " + line("NOP") + "\n" +
                       "000101  D6 12            (cut off by the end of the code)\n");
}

// Data records join into runs by address; an extended address record moves
// the ones after it.
TEST(DisasmHostTest, ReadsIntelHexIntoRuns) {
    ScratchFolder folder("disasmhex");
    std::ofstream("code.hex") << ":0300000031450087\n"
                                 ":020003002100DA\n"
                                 ":020000040001F9\n"
                                 ":01001000C926\n"
                                 ":00000001FF\n";
    std::vector<disasm::ByteRun> runs;
    std::string error;
    ASSERT_TRUE(disasm::readIntelHex("code.hex", &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].address, 0u);
    EXPECT_EQ(runs[0].bytes, (std::vector<std::uint8_t>{0x31, 0x45, 0x00, 0x21, 0x00}));
    EXPECT_EQ(runs[1].address, 0x10010u);
    EXPECT_EQ(runs[1].bytes, (std::vector<std::uint8_t>{0xC9}));
}

TEST(DisasmHostTest, RejectsMalformedHexWithTheLine) {
    ScratchFolder folder("disasmhex");
    const char* bad[] = {":0300000031450088\n",  // checksum
                         ":03000000314500\n",    // short record
                         "0300000031450087\n",   // no colon
                         ":0300000031G50087\n"}; // not hexadecimal
    for (const char* record : bad) {
        std::ofstream("bad.hex") << ":00000001FF\n" << record;
        std::vector<disasm::ByteRun> runs;
        std::string error;
        EXPECT_FALSE(disasm::readIntelHex("bad.hex", &runs, &error)) << record;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
    std::string error;
    std::vector<disasm::ByteRun> runs;
    EXPECT_FALSE(disasm::readIntelHex("missing.hex", &runs, &error));
}

}  // namespace
}  // namespace disasmtest
