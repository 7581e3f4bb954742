// The answer buffer's lines and the readers of each answer form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xtbridge/answer.h"
#include "xtbridge/answer_parsers.h"

namespace {

using toolhost::XT_DISASM;
using toolhost::XT_MEMORY;
using toolhost::XT_REGISTERS;
using xtbridge::AnswerBuffer;

// Feeds written-out debugger answers to the readers and checks the records they fill. A text goes
// into an AnswerBuffer through answerOf, and a reader then parses it into storage the test owns,
// often preset so that a value left alone can be told from one written. Return value and contents
// are checked apart, since several readers succeed on an answer that yields nothing.
AnswerBuffer answerOf(const std::string& text) {
    AnswerBuffer a;
    a.Set(text);
    return a;
}

std::vector<std::string> linesOf(const AnswerBuffer& a) {
    std::vector<std::string> out;
    std::string line;
    // ReadLineString moves position past the line it hands out; its false at the end is the loop's
    // only exit.
    for (int position = 0; a.ReadLineString(line, position);) out.push_back(line);
    return out;
}

TEST(AnswerLines, LinesEmptyLinesAndALastLineWithoutEnd) {
    const AnswerBuffer a = answerOf("a\n\nb");
    EXPECT_EQ(linesOf(a), (std::vector<std::string>{"a", "", "b"}));
    // No text gives no line at all, not one empty line.
    EXPECT_EQ(linesOf(answerOf("")), std::vector<std::string>{});
    EXPECT_EQ(linesOf(answerOf("x\r\ny")), (std::vector<std::string>{"x\r", "y"}));  // CR stays
    std::string line;
    int position = AnswerBuffer::kSize;
    EXPECT_FALSE(a.ReadLineString(line, position));
    // A full buffer keeps 4094 bytes.
    const AnswerBuffer full = answerOf(std::string(5000, 'z'));
    EXPECT_EQ(full.Length(), 4094);
}

TEST(RegisterReader, FillsAtMost150EntriesAndCutsNamesAt99) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "a" + std::to_string(i) + " 0x" + std::to_string(i) + "\n";
    XT_REGISTERS regs;
    EXPECT_TRUE(xtbridge::ReadRegisterFile(answerOf(text), regs));
    EXPECT_EQ(regs.count, 150);
    EXPECT_STREQ(regs.entries[149].name, "a149");
    // Values are read as hex: entry 10 says 0x10, which is 16.
    EXPECT_EQ(regs.entries[10].value, 0x10u);

    XT_REGISTERS more;
    // These presets show what the reader leaves alone: "sar" replaces the name but not the 77, and
    // the empty line uses up entry 2 without touching "old".
    more.entries[1].value = 77;
    std::strcpy(more.entries[2].name, "old");
    const std::string longName(150, 'r');
    // A long name, a line without a value (value kept), an empty line (entry kept whole).
    EXPECT_TRUE(xtbridge::ReadRegisterFile(answerOf(longName + " 5\nsar\n\npc 0x40001000"), more));
    EXPECT_EQ(more.count, 4);
    EXPECT_EQ(std::string(more.entries[0].name), std::string(99, 'r'));
    EXPECT_EQ(more.entries[0].value, 5u);
    EXPECT_STREQ(more.entries[1].name, "sar");
    EXPECT_EQ(more.entries[1].value, 77u);
    EXPECT_STREQ(more.entries[2].name, "old");
    EXPECT_EQ(more.entries[3].value, 0x400010u);  // eight characters, "0x" counted

    XT_REGISTERS none;
    EXPECT_TRUE(xtbridge::ReadRegisterFile(answerOf(""), none));
    EXPECT_EQ(none.count, 0);
}

TEST(MemoryReader, LinesFollowTheAddressInStepsOf16) {
    uint32_t words[6] = {};
    XT_MEMORY mem{0x1000, 6, words};
    // A line holds four 32-bit words, 16 bytes, so 1010 must follow 1000; the empty line between
    // is passed over. The dump has eight words but the array six, so storing has to stop after the
    // 6.
    EXPECT_TRUE(xtbridge::ReadMemoryFile(answerOf("1000 <main>: 1 2 3 4\n\n1010: 5 6 7 8\n"), mem));
    EXPECT_EQ(std::vector<uint32_t>(words, words + 6), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    uint32_t second[8] = {};
    XT_MEMORY skip{0x1000, 8, second};
    // The second line 32 above: false, the first line's words kept.
    EXPECT_FALSE(xtbridge::ReadMemoryFile(answerOf("1000: a b c d\n1020: 1 1 1 1\n"), skip));
    EXPECT_EQ(std::vector<uint32_t>(second, second + 5), (std::vector<uint32_t>{10, 11, 12, 13, 0}));
    // A line whose address cannot be read is no line of the dump.
    EXPECT_FALSE(xtbridge::ReadMemoryFile(answerOf("Cannot access memory at address 0x1000\n"), skip));
}

TEST(DisassemblyReader, HeadingTwentyLinesAndClosingGiveCount19) {
    std::string text = "Dump of assembler code from 0x1000 to 0x1040:\n";
    for (int i = 0; i < 20; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%x <f+%d>: mov a%d, a%d\n", 0x1000 + 3 * i, 3 * i, i, i + 1);
        text += line;
    }
    text += "End of assembler dump.\n";
    std::vector<XT_DISASM> rows(145);
    // Goes in as the number of records that rows can hold and comes back as the result, so it must
    // not exceed rows.size().
    uint16_t count = 145;
    EXPECT_TRUE(xtbridge::ReadDissAssembleFile(answerOf(text), rows.data(), count));
    // Twenty instruction lines and the closing line make 21 after the heading, and the count is
    // two less. Here it is the index of the last instruction, not their number: rows[19] is
    // filled, at 0x1000 + 3 * 19.
    EXPECT_EQ(count, 19);
    EXPECT_EQ(rows[0].address, 0x1000u);
    // The mnemonic is padded to ten columns: "mov" and seven blanks.
    EXPECT_EQ(rows[0].text, "mov       a0, a1");
    EXPECT_EQ(rows[19].address, 0x1000u + 57);
}

TEST(DisassemblyReader, Cases) {
    // The counts fit the same rule, lines taken after the heading less two, with 0 as the floor: a
    // single line would give -1, which is 65535 as uint16_t. With room for two records, reading
    // stops after two lines and the count is 0.
    struct Case {
        const char* answer;
        uint16_t given, count;
        const char* firstText;
    } cases[] = {
        {"", 145, 0, ""},                                       // nothing: never below 0
        {"head\n1000 <f>: nop\n", 145, 0, "nop"},              // one record: 0, not 65535
        {"\nhead\n1000 <f>: nop\n1001 <f>: ret\n", 145, 0, "nop"},  // empty heading: next line skipped too
        {"h\n1000 <f>: addi.n a2, a3, 1\n1: x\n2: y\n", 2, 0, "addi.n    a2, a3, 1"},  // stops at the records given
        {"h\n1000 <f>: longmnemonic a\n", 145, 0, "longmnemonica"},  // no blank added past 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<XT_DISASM> rows(4);
        // rows has four records here, so a given 145 is lowered to 4 to keep the reader inside the
        // vector.
        uint16_t count = c.given < 4 ? c.given : 4;
        EXPECT_TRUE(xtbridge::ReadDissAssembleFile(answerOf(c.answer), rows.data(), count));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(rows[0].text, c.firstText);
    }
}

TEST(BreakListReader, OnlyLinesStartingWithADigitAndAtMostMax) {
    const std::string list =
        "Num     Type           Disp Enb Address    What\n"
        "1       breakpoint     keep y   0x40001000 in main at main.c:12\n"
        "        breakpoint already hit 1 time\n"
        "2       breakpoint     keep y   0x40001010 in f at main.c:20\n"
        "3       breakpoint     keep n   0x40001020 in g at main.c:30\n";
    uint32_t addresses[3] = {};
    int count = -1;
    EXPECT_TRUE(xtbridge::ReadBreakListFile(answerOf(list), addresses, 3, count));
    // The heading and the "already hit" line do not start with a digit and are dropped. Breakpoint
    // 3 counts although it is disabled.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(addresses[1], 0x40001010u);
    EXPECT_TRUE(xtbridge::ReadBreakListFile(answerOf(list), addresses, 2, count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(xtbridge::ReadBreakListFile(answerOf("No breakpoints or watchpoints.\n"), addresses, 3, count));
    EXPECT_EQ(count, 0);
}

TEST(LineReaders, LineAndAddressNeedStarts) {
    const std::string info = "Line 12 of \"main.c\" starts at address 0x40001000 <main+4>\n and ends at 0x40001008 <main+12>.\n";
    std::string file = "kept";
    int line = -1;
    EXPECT_TRUE(xtbridge::ReadLineInfo(answerOf(info), file, line));
    EXPECT_EQ(file, "main.c");
    EXPECT_EQ(line, 12);
    uint32_t address = 0;
    EXPECT_TRUE(xtbridge::ReadAddressInfo(answerOf(info), address));
    // The address after "starts" is taken, not the one after "ends at".
    EXPECT_EQ(address, 0x40001000u);

    const std::string noCode = "Line 3 of \"main.c\" is at address 0x40000ff0 <main> but contains no code.\n";
    file = "kept";
    EXPECT_FALSE(xtbridge::ReadLineInfo(answerOf(noCode), file, line));
    EXPECT_EQ(file, "kept");
    EXPECT_FALSE(xtbridge::ReadAddressInfo(answerOf(noCode), address));
    EXPECT_FALSE(xtbridge::ReadAddressInfo(answerOf("starts nowhere"), address));  // no number at all
}

TEST(TextReaders, StackAppendsAndValueTakesTheLastLine) {
    std::vector<std::string> stack{"older"};
    xtbridge::ReadStackFile(answerOf("#0  main () at main.c:12\n\n#1  0x4000 in start ()\n"), stack);
    EXPECT_EQ(stack, (std::vector<std::string>{"older", "#0  main () at main.c:12", "#1  0x4000 in start ()"}));
    std::string value = "old";
    // The last line that is not empty wins, and an answer of empty lines leaves the old value in
    // place.
    xtbridge::ReadVarValueFile(answerOf("$1 = 5\n$2 = 6\n\n"), value);
    EXPECT_EQ(value, "$2 = 6");
    xtbridge::ReadVarValueFile(answerOf("\n\n"), value);
    EXPECT_EQ(value, "$2 = 6");
    uint32_t reg = 9;
    // "-4" wraps to 2^32 - 4, and a text without a number, such as "void", succeeds with 0. An
    // empty first line fails and keeps reg, even with a 5 on the next line.
    EXPECT_TRUE(xtbridge::ReadRegisterValue(answerOf("-4"), reg));
    EXPECT_EQ(reg, 0xFFFFFFFCu);
    EXPECT_TRUE(xtbridge::ReadRegisterValue(answerOf("void"), reg));
    EXPECT_EQ(reg, 0u);
    reg = 9;
    EXPECT_FALSE(xtbridge::ReadRegisterValue(answerOf("\n5"), reg));
    EXPECT_EQ(reg, 9u);
}

}  // namespace
