// The OrvoB instruction rows and the decoder over byte windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/orvob/decoder.h"
#include "sim/orvob/opcode_table.h"

namespace {

using namespace orvob;

// True for rows whose last opcode byte follows the displacement, so callers building an
// instruction from such a row must put the displacement third and not append it. The prefix is
// checked first, so the second byte matters only for rows beginning with DD or FD.
bool isIndexBit(const OpcodeEntry& e) {
    return (e.opcode[0] == 0xDD || e.opcode[0] == 0xFD) && e.opcode[1] == 0xCB;
}

// Sorts the rows into pages by prefix and compares the counts per page, then requires the rows to
// rise by opcode bytes. The page counts add up to the 733 rows: 252 + 248 + 93 + 39 + 39 + 31 +
// 31.
TEST(OpcodeTable, RowsPerPageAndOrder) {
    const auto rows = opcodeTable();
    ASSERT_EQ(rows.size(), 733u);
    std::map<std::string, int> pages;
    for (const OpcodeEntry& e : rows) {
        std::string page;
        if (e.opcodeCount == 1) {
            // One-byte rows have to be split off first: their first byte is the instruction
            // itself, and taking it for a prefix would give each of them a page of its own.
            page = "one-byte";
        } else if (isIndexBit(e)) {
            page = e.opcode[0] == 0xDD ? "DD CB" : "FD CB";
        } else {
            // Two hex digits and the terminating zero.
            char name[3];
            std::snprintf(name, sizeof name, "%02X", e.opcode[0]);
            page = name;
        }
        ++pages[page];
    }
    // The one-byte page has 252 rows because CB, DD, ED and FD are prefixes and stand for no
    // instruction alone.
    const std::map<std::string, int> expected = {{"one-byte", 252}, {"CB", 248}, {"ED", 93}, {"DD", 39},
                                                  {"FD", 39},        {"DD CB", 31}, {"FD CB", 31}};
    EXPECT_EQ(pages, expected);
    // Strictly less, so two rows with the same opcode bytes fail here as well as two in the wrong
    // order. Arrays compare from the first byte on, so the prefix decides before the bytes after
    // it.
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto key = [](const OpcodeEntry& e) {
            return std::array<uint8_t, 4>{e.opcode[0], e.opcode[1], e.opcode[2], e.opcode[3]};
        };
        EXPECT_LT(key(rows[i - 1]), key(rows[i])) << "row " << i;
    }
}

// The executor family each instruction word names.
const std::map<std::string, Family> kFamilies = {
    {"NOP", Family::kNop},     {"LD", Family::kLd},       {"INC", Family::kInc},     {"DEC", Family::kDec},
    {"RLCA", Family::kRlca},   {"EX", Family::kEx},       {"ADD", Family::kAdd},     {"RRCA", Family::kRrca},
    {"DJNZ", Family::kDjnz},   {"RLA", Family::kRla},     {"JR", Family::kJr},       {"RRA", Family::kRra},
    {"DAA", Family::kDaa},     {"CPL", Family::kCpl},     {"SCF", Family::kScf},     {"CCF", Family::kCcf},
    {"HALT", Family::kHalt},   {"ADC", Family::kAdc},     {"SUB", Family::kSub},     {"SBC", Family::kSbc},
    {"AND", Family::kAnd},     {"XOR", Family::kXor},     {"OR", Family::kOr},       {"CP", Family::kCp},
    {"RET", Family::kRet},     {"POP", Family::kPop},     {"JP", Family::kJp},       {"CALL", Family::kCall},
    {"PUSH", Family::kPush},   {"RST", Family::kRst},     {"OUT", Family::kOut},     {"EXX", Family::kExx},
    {"IN", Family::kIn},       {"DI", Family::kDi},       {"EI", Family::kEi},       {"RLC", Family::kRlc},
    {"RRC", Family::kRrc},     {"RL", Family::kRl},       {"RR", Family::kRr},       {"SLA", Family::kSla},
    {"SRA", Family::kSra},     {"SRL", Family::kSrl},     {"BIT", Family::kBit},     {"RES", Family::kRes},
    {"SET", Family::kSet},     {"IN0", Family::kIn0},     {"OUT0", Family::kOut0},   {"TST", Family::kTst},
    {"NEG", Family::kNeg},     {"RETN", Family::kRetn},   {"IM", Family::kIm},       {"MLT", Family::kMlt},
    {"RETI", Family::kReti},   {"RRD", Family::kRrd},     {"RLD", Family::kRld},     {"TSTIO", Family::kTstio},
    {"SLP", Family::kSlp},     {"OTIM", Family::kOtim},   {"OTDM", Family::kOtdm},   {"OTIMR", Family::kOtimr},
    {"OTDMR", Family::kOtdmr}, {"LDI", Family::kLdi},     {"CPI", Family::kCpi},     {"INI", Family::kIni},
    {"OUTI", Family::kOuti},   {"LDD", Family::kLdd},     {"CPD", Family::kCpd},     {"IND", Family::kInd},
    {"OUTD", Family::kOutd},   {"LDIR", Family::kLdir},   {"CPIR", Family::kCpir},   {"INIR", Family::kInir},
    {"OTIR", Family::kOtir},   {"LDDR", Family::kLddr},   {"CPDR", Family::kCpdr},   {"INDR", Family::kIndr},
    {"OTDR", Family::kOtdr},
};

// One line of the independent list: "opcode bytes | cycles | text".
struct ListedRow {
    // Opcode bytes only, without displacement or operand bytes; a DD CB or FD CB instruction has
    // three here and gets its displacement in the test.
    std::vector<uint8_t> opcode;
    // Compared with the row's cycles, not with its takenCycles.
    int cycles = 0;
    // Capital letters, signs and brackets stand for themselves; n, nn and d mark the places of
    // operand bytes. The part before the first space is the key into kFamilies.
    std::string text;
};

// Reads the list from the path set by the build. A file that can't be opened yields no rows, which
// the caller's size check turns into a failure.
std::vector<ListedRow> ReadListedRows() {
    std::ifstream in(ORVOB_OPCODE_ROWS);
    std::vector<ListedRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The separators are three characters wide, hence the + 3. In "3E | 2 | LD A,n" bar1 is 2
        // and bar2 is 6, so the cycles are the one character at 5 and the text starts at 9.
        const size_t bar1 = line.find(" | ");
        const size_t bar2 = line.find(" | ", bar1 + 3);
        ListedRow row;
        std::istringstream bytes(line.substr(0, bar1));
        // An unsigned int, because extraction into a uint8_t would take one character instead of a
        // hex number. The loop ends when the bytes run out.
        unsigned value = 0;
        while (bytes >> std::hex >> value) row.opcode.push_back(static_cast<uint8_t>(value));
        row.cycles = std::stoi(line.substr(bar1 + 3, bar2 - bar1 - 3));
        row.text = line.substr(bar2 + 3);
        rows.push_back(row);
    }
    return rows;
}

// The text a row shows, as one line.
std::string LineOf(const InstructionText& t) {
    // A mnemonic that already ends in a comma takes its operand without a space: "BIT 7," and
    // "(IY-5)" give "BIT 7,(IY-5)", while "LD", "A" and "12H" give "LD A,12H". The mnemonic must
    // not be empty when there is a first operand, since its last character is read.
    std::string line = t.mnemonic;
    if (!t.operand1.empty()) line += (line.back() == ',' ? "" : " ") + t.operand1;
    if (!t.operand2.empty()) line += "," + t.operand2;
    return line;
}

// Every row against the independent list: the bytes of each listed
// instruction (with n = 56h, nn = 1234h, d = +5) decode to one row of the
// table, with the listed length, text, cycles and executor family, and the
// 733 listed instructions reach all 733 rows.
TEST(OpcodeTable, EveryRowMatchesTheIndependentList) {
    const std::vector<ListedRow> listed = ReadListedRows();
    // An assertion that ends the test, since the one-to-one match below rests on both sides having
    // the same number of rows.
    ASSERT_EQ(listed.size(), static_cast<size_t>(kOpcodeRows));
    std::vector<bool> reached(opcodeTable().size(), false);
    for (const ListedRow& l : listed) {
        SCOPED_TRACE(l.text);
        std::vector<uint8_t> bytes = l.opcode;
        std::string expected;
        // DD CB 06 becomes DD CB 05 06: the displacement goes before the last opcode byte, so it
        // has to be in place before the operand bytes are appended.
        if (bytes.size() == 3 && bytes[1] == 0xCB) bytes.insert(bytes.begin() + 2, 0x05);  // DD/FD CB d op
        // One pass over the text builds both the bytes to decode and the text expected back. This
        // works because operands stand in the text in the order of their bytes: (IX+d),n appends
        // 05, then 56.
        for (size_t i = 0; i < l.text.size(); ++i) {
            // Tested before the single n, or nn would become two separate bytes of 56h. The word
            // is stored low byte first, 34 12, and shown as 1234H; the extra ++i steps over the
            // second n.
            if (l.text.compare(i, 2, "nn") == 0) {
                bytes.insert(bytes.end(), {0x34, 0x12});
                expected += "1234H";
                ++i;
            } else if (l.text[i] == 'n') {
                bytes.push_back(0x56);
                expected += "56H";
            } else if (l.text[i] == 'd') {
                // The three-byte opcodes were given their displacement above; a second one here
                // would make the instruction five bytes long.
                if (l.opcode.size() != 3) bytes.push_back(0x05);
                expected += "5";
            } else {
                expected += l.text[i];
            }
        }
        DecodedForm form;
        ASSERT_TRUE(decodeForm(bytes, form));
        const InstructionText text = describeForm(form);
        EXPECT_EQ(LineOf(text), expected);
        EXPECT_EQ(form.length, static_cast<int>(bytes.size()));
        EXPECT_EQ(text.length, static_cast<int>(bytes.size()));
        const OpcodeEntry& row = opcodeTable()[form.row];
        EXPECT_EQ(row.cycles, l.cycles);
        // A text without a space, such as NOP, gives npos, and substr then takes all of it. For a
        // conditional form like "JP NZ,nn" the condition is cut off and JP is looked up.
        const auto family = kFamilies.find(l.text.substr(0, l.text.find(' ')));
        ASSERT_NE(family, kFamilies.end());
        EXPECT_EQ(row.family, family->second);
        // With equal counts on both sides, no row reached twice means that no row is left out; the
        // count after the loop checks the same from the other end.
        EXPECT_FALSE(reached[form.row]) << "row " << form.row << " reached twice";
        reached[form.row] = true;
    }
    EXPECT_EQ(std::count(reached.begin(), reached.end(), true), kOpcodeRows);
}

// Gathers the rows marked as repeating or conditional and compares them with complete lists, so a
// mark that is missing fails as surely as one set on the wrong row.
TEST(OpcodeTable, RepeatAndConditionalRows) {
    std::map<std::string, int> repeats;
    std::map<std::string, std::pair<int, int>> conditionals;  // count, taken cycles
    for (const OpcodeEntry& e : opcodeTable()) {
        if (e.repeat != 0) {
            ++repeats[e.mnemonic];
            EXPECT_EQ(e.takenCycles, 2) << e.mnemonic;
        }
        if (e.conditional != 0) {
            std::string family = e.mnemonic;
            // Puts all conditions of one instruction together: "JP NZ," counts under JP. DJNZ has
            // no space and is kept whole.
            family = family.substr(0, family.find(' '));
            // A reference into the map; the first use of a family creates its entry with both
            // numbers at zero.
            auto& [count, taken] = conditionals[family];
            ++count;
            taken = e.takenCycles;
        }
    }
    const std::map<std::string, int> expectedRepeats = {{"LDIR", 1}, {"LDDR", 1},  {"CPIR", 1},  {"CPDR", 1},
                                                        {"INIR", 1}, {"INDR", 1},  {"OTIR", 1},  {"OTDR", 1},
                                                        {"OTIMR", 1}, {"OTDMR", 1}};
    EXPECT_EQ(repeats, expectedRepeats);
    // JP, CALL and RET have a row for each of eight conditions, JR for four, and DJNZ is a single
    // row.
    const std::map<std::string, std::pair<int, int>> expectedConditionals = {
        {"JP", {8, 1}}, {"JR", {4, 2}}, {"CALL", {8, 4}}, {"RET", {8, 1}}, {"DJNZ", {1, 2}}};
    EXPECT_EQ(conditionals, expectedConditionals);
}

// An instruction's bytes with the parts of its text as describeForm gives them. The length covers
// operand bytes too, and the cycles are those of the table row.
struct FormCase {
    std::vector<uint8_t> bytes;
    const char* mnemonic;
    const char* operand1;
    const char* operand2;
    int length;
    int cycles;
};

// Fixes how operands are shown. Index displacements are signed decimals (FB is -5, 80 is -128),
// while a relative jump shows its raw byte, FE as FEH. Hex numbers get no leading zeros: 05 is 5H,
// and ABCDH stays without a 0 in front.
TEST(Decoder, FormsLengthsTextsAndCycles) {
    const FormCase cases[] = {
        {{0xDD, 0xCB, 0x05, 0x06}, "RLC", "(IX+5)", "", 4, 7},
        {{0xFD, 0xCB, 0xFB, 0x7E}, "BIT 7,", "(IY-5)", "", 4, 5},
        {{0xDD, 0xCB, 0x80, 0xFE}, "SET 7,", "(IX-128)", "", 4, 7},
        {{0x3E, 0x12}, "LD", "A", "12H", 2, 2},
        {{0x01, 0x34, 0x12}, "LD", "BC", "1234H", 3, 3},
        {{0x22, 0x34, 0x12}, "LD", "(1234H)", "HL", 3, 7},
        {{0x3A, 0x00, 0x80}, "LD", "A", "(8000H)", 3, 4},
        {{0xED, 0x43, 0xCD, 0xAB}, "LD", "(ABCDH)", "BC", 4, 7},
        {{0xDD, 0x36, 0xFE, 0x55}, "LD", "(IX-2)", "55H", 4, 5},
        {{0xFD, 0x21, 0x00, 0x80}, "LD", "IY", "8000H", 4, 4},
        {{0xDD, 0x7E, 0x7F}, "LD", "A", "(IX+127)", 3, 6},
        {{0xC2, 0x00, 0x10}, "JP NZ,", "1000H", "", 3, 2},
        {{0xC0}, "RET NZ", "", "", 1, 3},
        {{0x38, 0xFE}, "JR C,", "FEH", "", 2, 2},
        {{0x10, 0x05}, "DJNZ", "5H", "", 2, 3},
        {{0xCB, 0x00}, "RLC", "B", "", 2, 2},
        {{0xCB, 0x01}, "RLC", "C", "", 2, 3},
        {{0xCB, 0x76}, "BIT 6,", "(HL)", "", 2, 2},
        {{0xCB, 0x6E}, "BIT 5,", "(HL)", "", 2, 3},
        {{0xCB, 0xFE}, "SET 7,", "(HL)", "", 2, 5},
        {{0xED, 0x4C}, "MLT", "BC", "", 2, 13},
        {{0xED, 0x30, 0x05}, "IN0", "F", "(5H)", 3, 4},
        {{0xED, 0x39, 0x3A}, "OUT0", "(3AH)", "A", 3, 5},
        {{0xED, 0x34}, "TST", "(HL)", "", 2, 4},
        {{0xED, 0x64, 0x0F}, "TST", "FH", "", 3, 3},
        {{0xED, 0x74, 0x20}, "TSTIO", "20H", "", 3, 4},
        {{0xD3, 0x56}, "OUT", "(56H)", "A", 2, 4},
        {{0xED, 0x78}, "IN", "A", "(C)", 2, 3},
        {{0x08}, "EX", "AF", "AF'", 1, 2},
        {{0xE3}, "EX", "(SP)", "HL", 1, 6},
        {{0xDD, 0xE3}, "EX", "(SP)", "IX", 2, 7},
        {{0xDD, 0xE9}, "JP", "(IX)", "", 2, 2},
        {{0xFF}, "RST 38H", "", "", 1, 5},
        {{0xED, 0x5E}, "IM 2", "", "", 2, 2},
        {{0xED, 0xB0}, "LDIR", "", "", 2, 4},
        {{0xED, 0x93}, "OTIMR", "", "", 2, 6},
        {{0xED, 0x76}, "SLP", "", "", 2, 2},
        {{0x76}, "HALT", "", "", 1, 1},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // Exactly sized, so a read past the window is a sanitizer report.
        std::vector<uint8_t> window(c.bytes);
        DecodedForm form;
        ASSERT_TRUE(decodeForm(window, form));
        const InstructionText text = describeForm(form);
        EXPECT_EQ(text.mnemonic, c.mnemonic);
        EXPECT_EQ(text.operand1, c.operand1);
        EXPECT_EQ(text.operand2, c.operand2);
        EXPECT_EQ(text.length, c.length);
        EXPECT_EQ(opcodeTable()[form.row].cycles, c.cycles);
        // One byte short is never an instruction.
        window.pop_back();
        // For a one-byte case the window is now empty, and that must be refused too.
        EXPECT_FALSE(decodeForm(window, form));
    }
}

TEST(Decoder, UndecodableForms) {
    // Apart from the empty window, each case has four bytes, so the refusal comes from the opcode
    // and not from a lack of bytes. A prefix neither falls back to the one-byte row behind it (DD
    // 00 is not NOP) nor gives way to a second prefix (DD DD 21, FD ED 44).
    const std::vector<std::vector<uint8_t>> cases = {
        {0xED, 0xFF, 0x00, 0x00}, {0xDD, 0x24, 0x00, 0x00}, {0xCB, 0x30, 0x00, 0x00}, {0xCB, 0x37, 0x00, 0x00},
        {0xDD, 0xCB, 0x05, 0x30}, {0xFD, 0xCB, 0x05, 0x00}, {0xDD, 0xCB, 0x05, 0x07}, {0xDD, 0x00, 0x00, 0x00},
        {0xED, 0x02, 0x00, 0x00}, {0xED, 0x31, 0x00, 0x00}, {0xDD, 0xDD, 0x21, 0x00}, {0xFD, 0xED, 0x44, 0x00},
        {},
    };
    for (const auto& bytes : cases) {
        DecodedForm form;
        EXPECT_FALSE(decodeForm(bytes, form)) << ::testing::PrintToString(bytes);
    }
}

// Builds each instruction from the table's own row and expects that row's index back, which fails
// if another row matches the bytes first or the operand sizes disagree with the decoder's length.
TEST(Decoder, EveryRowDecodesBackFromItsBytes) {
    const auto rows = opcodeTable();
    for (size_t i = 0; i < rows.size(); ++i) {
        const OpcodeEntry& e = rows[i];
        const int operandBytes = e.operand1.byteCount + e.operand2.byteCount;
        std::vector<uint8_t> bytes;
        if (isIndexBit(e)) {
            // The displacement is written by hand here; the length check below then requires the
            // row to declare exactly one operand byte, 3 + 1 = 4.
            bytes = {e.opcode[0], e.opcode[1], 0x81, e.opcode[2]};
        } else {
            bytes.assign(e.opcode, e.opcode + e.opcodeCount);
            for (int b = 0; b < operandBytes; ++b) {
                // A1 and then A2, so operand bytes are never zero.
                bytes.push_back(static_cast<uint8_t>(0xA1 + b));
            }
        }
        ASSERT_LE(bytes.size(), 4u) << e.mnemonic;
        DecodedForm form;
        ASSERT_TRUE(decodeForm(bytes, form)) << "row " << i << " " << e.mnemonic;
        EXPECT_EQ(form.row, static_cast<int>(i)) << e.mnemonic;
        EXPECT_EQ(form.length, e.opcodeCount + operandBytes) << e.mnemonic;
        EXPECT_EQ(static_cast<size_t>(form.length), bytes.size()) << e.mnemonic;
    }
}

TEST(Decoder, ShortWindowsNeverReadPastTheirEnd) {
    // Every one- and two-byte window in an exactly sized buffer.
    int decoded = 0;
    for (int a = 0; a < 256; ++a) {
        // A vector of exactly one byte, so reading a second would leave the buffer, which a
        // sanitizer build reports.
        std::vector<uint8_t> one{static_cast<uint8_t>(a)};
        DecodedForm form;
        if (decodeForm(one, form)) {
            EXPECT_EQ(form.length, 1);
            ++decoded;
        }
        for (int b = 0; b < 256; ++b) {
            std::vector<uint8_t> two{static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            if (decodeForm(two, form)) {
                // Not equal to 2, because a one-byte instruction also decodes with another byte
                // behind it. An instruction that needs three, such as 01 (LD BC,nn), has to be
                // refused.
                EXPECT_LE(form.length, 2);
            }
        }
    }
    // The one-byte rows without operand bytes.
    int expected = 0;
    // Works out from the table how many single bytes are whole instructions. 3E (LD A,n) has a
    // one-byte opcode but needs an operand byte, so it isn't counted.
    for (const OpcodeEntry& e : opcodeTable()) {
        expected += e.opcodeCount == 1 && e.operand1.byteCount + e.operand2.byteCount == 0 ? 1 : 0;
    }
    EXPECT_EQ(decoded, expected);
}

}  // namespace
