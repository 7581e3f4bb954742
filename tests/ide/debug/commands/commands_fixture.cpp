/*
 * Patches and pads the test program and checks it on the target: LinkWithFill builds the longer
 * image on disk, while the other two find their addresses through the debugger's symbol table and
 * go through the group's connection.
 */
#include "commands_fixture.h"

namespace cmdtest {

void CommandsTest::SetLoopCounts(uint8_t outer, uint16_t inner) {
    char type = 0, cls = 0;
    int value = 0, section = 0, flags = 0;
    std::string name;
    nwb::NrCommonDebugger* target = group_.GetDebugger();
    ASSERT_TRUE(target->GetSymbolInfo("_outer", &type, &cls, &value, &section, &name, &flags));
    // One byte per 16-bit unit, the word low byte first: inner 0x1234 goes out as 0x34, 0x12. It
    // must lie directly behind _outer, the only symbol looked up.
    const uint16_t bytes[3] = {outer, static_cast<uint16_t>(inner & 0xFF), static_cast<uint16_t>(inner >> 8)};
    ASSERT_TRUE(group_.WriteTargetMemory(bytes, static_cast<uint32_t>(value), 3u, code::kWriteCode));
}

void CommandsTest::LinkWithFill(uint32_t bytes) {
    constexpr uint32_t kPerLine = 16;
    std::ofstream fill(dir_ + "fill.s");
    fill << "\t.global\t_fill\n\t.text\n_fill:\n";
    for (uint32_t at = 0; at < bytes; at += kPerLine) {
        fill << "\t.byte\t";
        // The unary plus prints the byte as a number, not a character.
        for (uint32_t i = at; i < std::min(at + kPerLine, bytes); ++i) fill << (i > at ? ", " : "") << +FillByte(i);
        fill << "\n";
    }
    // Flushes the text to disk before the assembler reads it.
    fill.close();
    ASSERT_EQ(Run(std::string(QASM_PATH) + " -pOrvoN -o fill.s"), 0);
    // Needs the crt.o and prog.o that BuildProgram left in the folder.
    ASSERT_EQ(Run(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o fill.o"), 0) << nwbtest::ReadText(dir_ + "tool.log");
}

std::string CommandsTest::FillMismatch(uint32_t bytes) {
    char type = 0, cls = 0;
    int value = 0, section = 0, flags = 0;
    std::string name;
    nwb::NrCommonDebugger* target = group_.GetDebugger();
    if (target == nullptr || !target->GetSymbolInfo("_fill", &type, &cls, &value, &section, &name, &flags))
        return "no _fill in the program";
    const uint32_t start = static_cast<uint32_t>(value);
    for (uint32_t at = 0; at < bytes; at += targetconn::kMemUnits) {
        const uint32_t n = std::min<uint32_t>(targetconn::kMemUnits, bytes - at);
        uint16_t units[targetconn::kMemUnits] = {};
        if (!group_.ReadTargetMemory(units, start + at, n, code::kReadCode)) return "no read at " + std::to_string(at);
        // Compares by offset from _fill, not by address. FillByte(0) is 0 and FillByte(256) is 1,
        // so data shifted by 256 bytes shows up too.
        for (uint32_t i = 0; i < n; ++i)
            if (units[i] != FillByte(at + i)) return "byte " + std::to_string(at + i) + " of the fill differs";
    }
    return "";
}

}  // namespace cmdtest
