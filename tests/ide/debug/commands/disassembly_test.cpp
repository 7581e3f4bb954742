// The disassembler binding: listing rows and call lengths over a module of
// the test's own, and the OrvoN module loaded from the program's folder.
#include <cstring>

#include "commands_fixture.h"

namespace cmdtest {
namespace {

// A module of the test: unit value v decodes to an instruction of v & 0xF
// units (0: nothing decodes); bit 4 marks a call. The flags word keeps the
// caller's bits; the text is "op<length>".
uint32_t lastFlags = 0;
uint32_t FakeDisassemble(uint32_t* flags, uint32_t, const uint16_t* code, char* text) {
    lastFlags = *flags;
    const uint32_t length = code[0] & 0xF;
    const bool call = (code[0] & 0x10) != 0;
    *flags = (*flags & ~0x1Fu) | (length << 1) | (call ? 1u : 0u);
    if (text) std::snprintf(text, 60, "op%u", length);
    return length;
}

TEST(Disassembly, ListingStopsAtAnUndecodableOrIncompleteInstruction) {
    nwb::NrDisassembly binding;
    std::vector<nwb::DisassemblyLine> lines(3);
    const uint16_t code[] = {2, 0, 2, 0, 2, 0};
    EXPECT_EQ(binding.DisassembleBlock(lines, 0x100, code, 5, 8), 0u) << "unbound";
    EXPECT_TRUE(lines.empty());
    binding.BindEntry(FakeDisassemble);
    struct Case {
        std::vector<uint16_t> code;
        uint32_t count, maxLines, lines;
    };
    const Case cases[] = {
        {{0, 2, 0}, 3, 8, 0},              // the first unit decodes to nothing
        {{2, 0, 2, 0, 2, 0}, 5, 8, 2},     // the third instruction needs a sixth unit
        {{2, 0, 2, 0, 2, 0}, 6, 8, 3},
        {{2, 0, 2, 0, 2, 0}, 6, 2, 2},     // the line limit
        {{3, 7, 7, 1}, 4, 8, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binding.DisassembleBlock(lines, 0x100, c.code.data(), c.count, c.maxLines), c.lines)
            << testing::PrintToString(c.code) << " " << c.count;
        EXPECT_EQ(lines.size(), c.lines);
    }
    // Lines: address, length, the units, the text.
    const uint16_t code2[] = {3, 7, 7, 1};
    ASSERT_EQ(binding.DisassembleBlock(lines, 0x100, code2, 4, 8), 2u);
    EXPECT_EQ(lines[0].address, 0x100u);
    EXPECT_EQ(lines[0].length, 3u);
    EXPECT_EQ(lines[0].code, (std::vector<uint16_t>{3, 7, 7}));
    EXPECT_EQ(lines[0].text, "op3");
    EXPECT_EQ(lines[1].address, 0x103u);
    EXPECT_EQ(lines[1].text, "op1");
    // The longest instruction a module answers keeps all its 15 units.
    std::vector<uint16_t> longest(16, 0x20);
    longest[0] = 0xF;
    ASSERT_EQ(binding.DisassembleBlock(lines, 0, longest.data(), 16, 8), 1u);
    EXPECT_EQ(lines[0].length, 15u);
    EXPECT_EQ(lines[0].code, std::vector<uint16_t>(longest.begin(), longest.begin() + 15));
}

// A module that looks at as many units as the longest instruction has before it decides, as the
// real modules do: near the end of a listing it sees zeros, never the memory after the caller's
// units (the sanitizer build reports a read past the listing's heap block).
uint32_t GreedyDisassemble(uint32_t* flags, uint32_t address, const uint16_t* code, char* text) {
    uint32_t seen = 0;
    for (int i = 0; i < 15; ++i) seen |= code[i];
    if (seen & 0x8000) return 0;
    return FakeDisassemble(flags, address, code, text);
}

TEST(Disassembly, AModuleReadsNoUnitPastTheListingsUnits) {
    nwb::NrDisassembly binding;
    binding.BindEntry(GreedyDisassemble);
    std::vector<nwb::DisassemblyLine> lines;
    const std::vector<uint16_t> code = {1, 2, 0, 1};
    EXPECT_EQ(binding.DisassembleBlock(lines, 0, code.data(), static_cast<uint32_t>(code.size()), 8), 3u);
    EXPECT_EQ(lines.back().address, 3u);
    EXPECT_EQ(lines.back().code, std::vector<uint16_t>{1});
}

TEST(Disassembly, CallLengthAndTheLongAddressMode) {
    nwb::NrDisassembly binding;
    const uint16_t call[] = {0x13}, jump[] = {0x03};
    EXPECT_EQ(binding.GetCallLength(call), -1);
    EXPECT_EQ(binding.GetInstructionLength(jump), -1);
    binding.BindEntry(FakeDisassemble);
    EXPECT_EQ(binding.GetCallLength(call), 3);
    EXPECT_EQ(binding.GetCallLength(jump), 0);
    EXPECT_EQ(binding.GetInstructionLength(jump), 3);
    EXPECT_EQ(binding.GetInstructionLength(call), 3);
    EXPECT_EQ(lastFlags, 0u);
    binding.SetLongAddressMode(7);
    binding.GetCallLength(call);
    EXPECT_EQ(lastFlags, nwb::NrDisassembly::kFlagLongAddress);
}

TEST(Disassembly, LoadsTheModuleFromTheProgramsFolder) {
    nwb::NrDisassembly binding;
    binding.SetProgramFolder(ProgramFolder());
    binding.SetLibraryName("qdisnone");
    EXPECT_EQ(binding.Load(), 0);
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(binding.Unload(), 1) << "nothing loaded";
    for (const char* name : {"qdisorvon", "qdisorvon.so"}) {
        binding.SetLibraryName(name);
        ASSERT_EQ(binding.Load(), 1) << name;
        // OrvoN: call nn is three units, jp nn is not a call.
        const uint16_t call[] = {0xCD, 0x34, 0x12}, jump[] = {0xC3, 0x34, 0x12};
        EXPECT_EQ(binding.GetCallLength(call), 3);
        EXPECT_EQ(binding.GetCallLength(jump), 0);
        std::vector<nwb::DisassemblyLine> lines;
        const uint16_t code[] = {0x00, 0xCD, 0x34, 0x12, 0xC9};
        EXPECT_EQ(binding.DisassembleBlock(lines, 0, code, 5, 4), 3u);
        EXPECT_EQ(lines[1].address, 1u);
        EXPECT_EQ(lines[1].length, 3u);
        EXPECT_EQ(binding.Unload(), 1);
        EXPECT_EQ(binding.GetCallLength(call), -1);
    }
}

}  // namespace
}  // namespace cmdtest
