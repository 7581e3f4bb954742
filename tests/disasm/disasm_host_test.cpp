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

// A record's text from its type, address and data, with its checksum.
std::string hexRecord(unsigned type, unsigned address, const std::vector<std::uint8_t>& data) {
    std::vector<unsigned> bytes = {static_cast<unsigned>(data.size()), address >> 8 & 0xFF, address & 0xFF, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string text = ":";
    char hex[3];
    for (unsigned b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
        sum += b;
    }
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + hex + "\n";
}

// Records in any order: a later record over an earlier one's bytes wins,
// ranges that touch or overlap become one run, and a record running past
// the top of the 32-bit space goes on at 0.
TEST(DisasmHostTest, LaysOutRecordsInAnyOrder) {
    ScratchFolder folder("disasmhex");
    std::ofstream("order.hex") << hexRecord(0, 0x20, {1, 2, 3, 4})         // 20..23
                               << hexRecord(0, 0x10, {5, 6})               // 10..11, before it
                               << hexRecord(0, 0x22, {7, 8, 9})            // over 22..23, on to 24
                               << hexRecord(0, 0x1E, {10, 11})             // touches 20 from below
                               << hexRecord(0, 0x21, {12})                 // over the middle
                               << hexRecord(0, 0x52, {0xA2, 0xA3})         // 52..53
                               << hexRecord(0, 0x50, {17, 18, 19, 20})     // later but lower: over 52..53
                               << hexRecord(4, 0, {0xFF, 0xFF})            // base FFFF0000
                               << hexRecord(0, 0xFFFE, {13, 14, 15, 16})   // wraps to 0..1
                               << ":00000001FF\n";
    std::vector<disasm::ByteRun> runs;
    std::string error;
    ASSERT_TRUE(disasm::readIntelHex("order.hex", &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].address, 0u);
    EXPECT_EQ(runs[0].bytes, (std::vector<std::uint8_t>{15, 16}));
    EXPECT_EQ(runs[1].address, 0x10u);
    EXPECT_EQ(runs[1].bytes, (std::vector<std::uint8_t>{5, 6}));
    EXPECT_EQ(runs[2].address, 0x1Eu);
    EXPECT_EQ(runs[2].bytes, (std::vector<std::uint8_t>{10, 11, 1, 12, 7, 8, 9}));
    // File order, not address order, decides: the later record's bytes stand.
    EXPECT_EQ(runs[3].address, 0x50u);
    EXPECT_EQ(runs[3].bytes, (std::vector<std::uint8_t>{17, 18, 19, 20}));
    EXPECT_EQ(runs[4].address, 0xFFFFFFFEu);
    EXPECT_EQ(runs[4].bytes, (std::vector<std::uint8_t>{13, 14}));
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
