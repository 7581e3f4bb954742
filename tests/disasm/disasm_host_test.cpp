#include "disasm_cases.h"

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

// The disassembly view's sequence: line after line at address plus length,
// the last instruction's missing units read as 0.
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
    EXPECT_EQ(lines[3].text, line("LD", "R3,00h"));
}

}  // namespace
}  // namespace disasmtest
