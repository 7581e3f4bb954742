// Directives: the keyword table, the common frame, and the data, storage,
// section, origin, alignment and target directives.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "targetfixture.h"
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/module/module.h"

namespace {

using namespace dirfix;
using Units = std::vector<std::uint32_t>;
using Codes = std::vector<std::string>;

// The table tests call the lookup functions directly and assemble nothing, so the plain test base
// is enough. The classes below add no members and only give each group its own suite name.
class DirectiveTable : public ::testing::Test {};
class DirectiveFrame : public DirectiveFixture {};
class DirectiveData : public DirectiveFixture {};
class DirectiveStorage : public DirectiveFixture {};
class DirectiveErrors : public DirectiveFixture {};
class DirectiveSections : public DirectiveFixture {};

// ---- The keyword table.

TEST_F(DirectiveTable, SortedAndComplete) {
    // Keywords may share a number, as .byte and db share 19, so the set counts distinct numbers.
    // Together with the range checks, its final size proves that no number from 1 to the maximum
    // lacks a keyword.
    std::set<std::int32_t> numbers;
    for (int i = 0; i < ::kDirectiveRows; ++i) {
        const DirectiveRow& row = g_directiveTable[i];
        SCOPED_TRACE(row.keyword);
        // Strictly less, so a keyword listed twice fails just like one out of order.
        if (i > 0) { EXPECT_LT(std::strcmp(g_directiveTable[i - 1].keyword, row.keyword), 0); }
        EXPECT_GE(row.number, 1);
        EXPECT_LE(row.number, kDirectiveNumberMax);
        numbers.insert(row.number);
        // Every keyword is found in any case.
        std::string upper = row.keyword;
        // toupper is undefined for negative arguments other than EOF, hence the cast through
        // unsigned char.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Compares addresses: the lookup must return the table's own row, whose flags can change
        // at run time.
        EXPECT_EQ(asmFindDirective(row.keyword), &row);
        EXPECT_EQ(asmFindDirective(upper.c_str()), &row);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kDirectiveNumberMax));
}

// The leading dot matters: .dd is number 19 but dd is 64, and byte without its dot is no
// directive. Shortened and lengthened keywords such as .byt and .bytes must fail too.
TEST_F(DirectiveTable, LookupByKeyword) {
    const struct {
        const char* word;
        std::int32_t number;  // 0: not a directive
    } cases[] = {
        {".BYTE", 19}, {"Db", 19},      {".dd", 19},   {"dd", 64},       {".$IF", 98},  {"fract", 45},
        {"df", 45},    {".string", 3},  {"ds", 22},    {"segment", 93},  {"chip", 15},  {"warning", 116},
        {".bytes", 0}, {".byt", 0},     {"", 0},       {"byte", 0},      {".$", 0},
        {".averyveryverylongkeyword", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const DirectiveRow* row = asmFindDirective(c.word);
        if (c.number == 0) {
            EXPECT_EQ(row, nullptr);
        } else {
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->number, c.number);
        }
    }
}

TEST_F(DirectiveTable, DisabledByNumber) {
    // The list ends at the 0, which is no valid directive number.
    const std::int32_t list[] = {19, 115, 0};
    asmDisableDirectives(list);
    for (const DirectiveRow& row : g_directiveTable) {
        SCOPED_TRACE(row.keyword);
        // Disabling goes by number, so turning off 19 also turns off its other spellings, such as
        // db.
        EXPECT_EQ((row.flags & kDirDisabled) != 0, row.number == 19 || row.number == 115);
    }
    // A null list enables everything again. The flags live in the shared table, so this also keeps
    // the change from reaching later tests.
    asmDisableDirectives(nullptr);
    for (const DirectiveRow& row : g_directiveTable) EXPECT_EQ(row.flags & kDirDisabled, 0u) << row.keyword;
}

// ---- The frame.

TEST_F(DirectiveFrame, LabelEndOfStatementAndDisabled) {
    const struct {
        const char* source;
        Codes codes;
        Units units;
        // In order, the members are the option flags, the unit width in bytes, the target name and
        // the numbers of the directives to disable. The list {19} turns .byte off.
        RunSetup setup = {};
    } cases[] = {
        {"lab\t.text\n", {"W0005"}, {}},
        {"\t.text 5\n", {"W0004"}, {}},
        // Two operands, then a third after a blank only: two bytes and a warning.
        {"\t.byte 1, 2 3\n", {"W0004"}, {1, 2}},
        {"lab\t.byte 1\n", {}, {1}},
        {"\t.byte 1\n", {"E0007"}, {}, RunSetup{0, 1, nullptr, {19}}},
        {"lab\t.byte 1\n", {"E0007"}, {}, RunSetup{0, 1, nullptr, {19}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, c.setup);
        // An assertion leaves the whole test at the first failure, so results of a run that was
        // cut short are not compared, and the remaining cases are skipped.
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
    // The label of a disabled directive is not defined either.
    run("lab\t.byte 1\n", RunSetup{0, 1, nullptr, {19}});
    SymbolRecord* lab = lookup(kSpaceOrdinary, "lab");
    // Both outcomes are accepted: no record at all, or a record that was entered but never marked
    // as defined.
    EXPECT_TRUE(lab == nullptr || !(lab->flags & kSymDefined1));
}

// ---- Data.

struct DataCase {
    // One program with the units expected in .text, one element per unit and not per byte. A null
    // target keeps the default byte order, high byte first.
    const char* source;
    Units units;
    const char* target = nullptr;
};

// Units are single bytes here, so byte order shows: .int 1234H gives 12 34 by default and 34 12
// for OrvoN. Each character of a string is a value of its own, so .long "AB" fills eight bytes.
// Both the signed and the unsigned range of a size are accepted, which makes -1 and 255 the same
// byte.
TEST_F(DirectiveData, ByteSections) {
    // A count in brackets repeats only the operand after it, so [3] 7, 8 gives 7 7 7 8, and [0]
    // emits nothing. For .ascic the top bit marks the last character: B, 42H, becomes C2H, while
    // an earlier \301, C1H, loses the bit and becomes 41H. For .ascil every operand gets its own
    // length byte. Fractions are scaled to the signed range, so 0.5 in 16 bits is 4000H.
    const DataCase cases[] = {
        {"\t.byte 1,2,3\n", {1, 2, 3}},
        {"\t.BYTE 1\n\tdb 2\n\t.dd 3\n", {1, 2, 3}},
        {"\t.byte [3] 7, 8\n", {7, 7, 7, 8}},
        {"\t.byte [0] 7\n", {}},
        {"\t.byte 'A', \"BC\"\n", {0x41, 0x42, 0x43}},
        {"\t.byte -128, 255, -1\n", {0x80, 0xFF, 0xFF}},
        {"\t.byte 1010B, 17O, 1FH, 0ffh, 19\n", {10, 15, 31, 255, 19}},
        {"\t.byte \"\\x41\\n\\101\\\\\"\n", {0x41, 0x0A, 0x41, 0x5C}},
        {"\t.byte '\\t', \"a\"\"b\"\n", {9, 'a', '"', 'b'}},
        {"\t.int 1234H\n", {0x12, 0x34}},
        {"\t.int 1234H\n", {0x34, 0x12}, "OrvoN"},
        {"\t.word -1, 'A'\n\tdw 2\n", {0xFF, 0xFF, 0x00, 0x41, 0x00, 0x02}},
        {"\t.trio 123456H\n", {0x12, 0x34, 0x56}},
        {"\t.trio 123456H\n", {0x56, 0x34, 0x12}, "DalenC"},
        {"\t.trio -1\n", {0xFF, 0xFF, 0xFF}},
        {"\t.long 12345678H\n\tdl 1\n", {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}},
        {"\t.long 12345678H\n", {0x78, 0x56, 0x34, 0x12}, "OrvoN"},
        {"\t.long \"AB\"\n", {0, 0, 0, 0x41, 0, 0, 0, 0x42}},
        {"\t.float 1.0, -2\n", {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}},
        {"\t.float 1.0\n", {0, 0, 0x80, 0x3F}, "OrvoN"},
        {"\t.fixed -1.0, 0.5\n\tfract 0.25\n", {0x80, 0x00, 0x40, 0x00, 0x20, 0x00}},
        {"\t.bfixed 0.5, -0.5\n", {0x40, 0xC0}},
        {"\t.lfixed 0.5, -1.0\n", {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
        {"\t.ascii \"AB\"\n\t.string \"C\"\n", {0x41, 0x42, 0x43}},
        {"\t.ascic \"AB\"\n", {0x41, 0xC2}},
        {"\t.ascic \"\\301B\"\n", {0x41, 0xC2}},
        {"\t.asciz \"AB\"\n", {0x41, 0x42, 0x00}},
        {"\t.ascil \"AB\", \"C\"\n", {2, 0x41, 0x42, 1, 0x43}},
        {"\t.ascii \"A\", 66, [2] \"C\"\n", {0x41, 0x42, 0x43, 0x43}},
        // "$" is where the statement started, however many units came before.
        {"\t.byte 0\n\t.byte 9, $, $\n", {0, 9, 1, 1}},
        {"\t.byte 0\n\t.int 7, $\n", {0, 0, 7, 0, 1}},
        // A forward reference is zero in pass 1 and its value in pass 2.
        {"\t.byte fwd, 5\nfwd\t.byte 9\n", {2, 5, 9}},
        {"\t.blkb 2, 5\n\t.blkw 1, 1234H\n\t.blkl 1, 1\n", {5, 5, 0x12, 0x34, 0, 0, 0, 1}},
        // Repeated values: every copy whole and in the target's byte order.
        {"\t.blkw 3, 1234H\n", {0x12, 0x34, 0x12, 0x34, 0x12, 0x34}},
        {"\t.blkw 3, 1234H\n", {0x34, 0x12, 0x34, 0x12, 0x34, 0x12}, "OrvoN"},
        {"\t.blkl 2, 11223344H\n\t.byte 9\n", {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 9}},
        {"\t.byte [3] 7, 8\n\t.trio [2] 123456H\n", {7, 7, 7, 8, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56}},
        {"\t.blkb 5, 0\n\t.blkb 1, -1\n", {0, 0, 0, 0, 0, 0xFF}},
        {"\t.byte [3] \"ab\"\n\t.asciz [2] \"c\"\n", {0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x63, 0, 0x63, 0}},
        {"\t.float [2] 1.0\n\t.byte 1\n", {0x3F, 0x80, 0, 0, 0x3F, 0x80, 0, 0, 1}},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{0, 1, c.target, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
}

// With 16-bit units, .byte still uses a whole unit per value, while characters and byte fractions
// pack two to a unit, high half first. An odd count is padded with zero: "ABC" gives 4142 4300.
// The length written by .ascil is not packed with the text and keeps a unit to itself.
TEST_F(DirectiveData, WordSections) {
    // The order of the two halves depends on the directive as well as the target. DalenC swaps a
    // numeric .long to 5678 1234, but leaves .long "A" and .lfixed with the high half first.
    // .float stores the low half first even without a target: 1.0 is 3F800000H and comes out as
    // 0000 3F80.
    const DataCase cases[] = {
        {"\t.byte 1, 2\n", {1, 2}},
        {"\t.int 1234H\n", {0x1234}},
        {"\t.long 12345678H\n", {0x1234, 0x5678}},
        {"\t.long 12345678H\n", {0x5678, 0x1234}, "DalenC"},
        {"\t.trio 123456H\n", {0x0012, 0x3456}},
        {"\t.long \"AB\"\n", {0, 0x41, 0, 0x42}},
        {"\t.long \"A\"\n", {0, 0x41}, "DalenC"},
        {"\t.float 1.0\n", {0x0000, 0x3F80}},
        {"\t.fixed -1.0\n", {0x8000}},
        {"\t.bfixed 0.5, -0.5, 0.5\n", {0x40C0, 0x4000}},
        {"\t.lfixed 0.5\n", {0x4000, 0}},
        {"\t.lfixed 0.5\n", {0x4000, 0}, "DalenC"},
        {"\t.ascii \"ABC\"\n", {0x4142, 0x4300}},
        {"\t.ascii \"A\", \"BC\"\n", {0x4142, 0x4300}},
        {"\t.ascil \"AB\"\n", {2, 0x4142}},
        {"\t.asciz \"A\"\n", {0x4100}},
        {"\t.blkw 1, 7\n\t.blkl 1, 1\n", {7, 0, 1}},
        {"\t.blkl 2, 12345678H\n\t.blkb 3, 7\n", {0x1234, 0x5678, 0x1234, 0x5678, 7, 7, 7}},
        // Repeated characters and byte fractions pack two to a unit, across
        // the repetitions and after a unit an earlier operand left half full.
        {"\t.ascii [7] \"a\"\n", {0x6161, 0x6161, 0x6161, 0x6100}},
        {"\t.ascii \"a\", [3] \"bc\"\n", {0x6162, 0x6362, 0x6362, 0x6300}},
        {"\t.bfixed [5] 0.5\n", {0x4040, 0x4040, 0x4000}},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{0, 2, c.target, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
}

// With 32-bit units every integer directive uses one unit per value, and a 16-bit fraction is
// sign-extended, so -1.0 becomes FFFF8000H.
TEST_F(DirectiveData, LongSections) {
    // Characters pack four to a unit, and a short last group sits at the low end, unlike in 16-bit
    // units: "ABCDEF" gives 41424344 and 4546. Repetitions are packed as one run, so [6] "ab" is
    // 12 characters in three units, and the next statement starts a new unit.
    const DataCase cases[] = {
        {"\t.byte 1, 2\n\t.int 3\n\t.trio 4\n\t.long 5\n", {1, 2, 3, 4, 5}},
        {"\t.ascii \"ABCDEF\"\n", {0x41424344, 0x4546}},
        {"\t.ascii \"ABCDEFG\"\n", {0x41424344, 0x454647}},
        {"\t.fixed -1.0\n\t.bfixed 0.5\n", {0xFFFF8000, 0x4000}},
        {"\t.lfixed -1.0\n", {0x80000000}},
        {"\t.float -2\n", {0xC0000000}},
        {"\t.ascii [6] \"ab\"\n\t.ascii [5] \"ab\"\n", {0x61626162, 0x61626162, 0x61626162, 0x61626162, 0x61626162, 0x6162}},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{0, 4, c.target, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
}

// In bytes, the .int at 2 pushes l to 4 and the .long pushes s to 8. A label has to name the first
// unit of its data, not the position after it.
TEST_F(DirectiveData, LabelsAtFirstUnit) {
    Outcome out = run("\t.byte 1\nb\t.byte 2\ni\t.int 3\nl\t.long 4\ns\t.ascii \"x\"\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    const struct {
        const char* name;
        std::int32_t value;
    } labels[] = {{"b", 1}, {"i", 2}, {"l", 4}, {"s", 8}};
    for (const auto& l : labels) {
        SymbolRecord* s = lookup(kSpaceOrdinary, l.name);
        ASSERT_NE(s, nullptr) << l.name;
        EXPECT_EQ(s->value.i, l.value) << l.name;
    }
}

// Two longs from 126 would end at 134 and cross the 128-byte boundary, so the data moves up to 128
// and ends at 136. The label must move with it, which means that alignment has to come before the
// label is defined.
TEST_F(DirectiveData, BlongKeepsValuesInsideBlocks) {
    Outcome out = run("\t.blkb 126\nlab\t.blong 1, 2\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(out.location, 136u);
    SymbolRecord* lab = lookup(kSpaceOrdinary, "lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->value.i, 128);
    const SectionRecord* text = omfFindSection(".text", 0);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->flags & kSectAligned, 0u);
    // The 126 reserved bytes do not appear, since .blkb without a value only advances the
    // location.
    EXPECT_EQ(out.units, (Units{0, 0, 0, 1, 0, 0, 0, 2}));
}

// ---- Storage, origin and alignment: where the location ends.

TEST_F(DirectiveStorage, Locations) {
    // .space and .bes count bits and round up to whole units: 12 bits take 2 bytes, and 33 bits
    // take 2 units of 32 bits. The .blk directives count values of their own size, so .blkw 3 is 6
    // bytes but 3 units of 16 bits. .block aligns first and then reserves: from 1 up to 8, plus 4,
    // is 12. .align without an operand goes to the next multiple of 128, and a location already
    // there stays.
    const struct {
        const char* source;
        std::uint32_t location;
        // Unit width in bytes. It matters to .even, which moves from 1 to 2 in byte units but
        // stays at 1 in 16-bit units, where each unit is a full pair of bytes already.
        std::uint16_t unit = 1;
        // The .block cases set kOptAltSyntax, and the others run with no options.
        std::uint32_t options = 0;
    } cases[] = {
        {"\t.space 12\n", 2},
        {"\t.space 16\n", 2},
        {"\t.space 0\n", 0},
        {"\t.space 17\n", 2, 2},
        {"\t.space 33\n", 2, 4},
        {"\t.bes 12\n", 2},
        {"\t.blkb 3\n", 3},
        {"\t.blkw 3\n", 6},
        {"\t.blkw 3\n", 3, 2},
        {"\t.blkl 2\n", 8},
        {"\t.blkl 2\n", 4, 2},
        {"\t.blkl 2\n", 2, 4},
        {"\tds 5\n", 5},
        {"\t.block 4, 8\n", 4, 1, kOptAltSyntax},
        {"\t.byte 1\n\t.block 4, 8\n", 12, 1, kOptAltSyntax},
        {"\t.byte 1\n\t.align 4\n", 4},
        {"\t.byte 1\n\t.align 1\n", 1},
        {"\t.blkb 130\n\t.align\n", 256},
        {"\t.blkb 128\n\t.align\n", 128},
        {"\t.org 10H\n\t.byte 1\n", 0x11},
        {"\t.byte 1\n\t.even\n", 2},
        {"\t.byte 1\n\t.even\n", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{c.options, c.unit, nullptr, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_TRUE(out.codes.empty()) << out.scan.messages;
        EXPECT_EQ(out.location, c.location);
    }
}

// 24 bits are three bytes. The .space label names the first of them, at 1, and the block ends at
// 4. The .bes block then covers 4 to 6, and its label names the last unit, 6.
TEST_F(DirectiveStorage, SpaceAndBesLabels) {
    run("\t.byte 1\nfirst\t.space 24\nlast\t.bes 24\n");
    SymbolRecord* first = lookup(kSpaceOrdinary, "first");
    SymbolRecord* last = lookup(kSpaceOrdinary, "last");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->value.i, 1);
    EXPECT_EQ(last->value.i, 6);
}

// ---- Errors: every directive with missing, extra or malformed operands.

TEST_F(DirectiveErrors, Numbered) {
    // Each case expects exactly one code, so a bad operand must not set off follow-up reports.
    // Limits are tested one step outside: .byte takes -128 to 255, hence 256 and -129. Values that
    // decide a size or location, such as a repeat count, a .blkb count or an origin, have to be
    // known in pass 1, so a forward reference there gives E0013. Alignments must be positive
    // powers of two, which rules out 3, 0 and -4.
    const struct {
        const char* source;
        Codes codes;
        std::uint32_t options = 0;
    } cases[] = {
        {"\t.byte 256\n", {"E0073"}},
        {"\t.byte -129\n", {"E0073"}},
        {"\t.int 65536\n", {"E0073"}},
        {"\t.int -32769\n", {"E0073"}},
        {"\t.trio 1000000H\n", {"E0073"}},
        {"\t.byte [3 7\n", {"E0105"}},
        {"\t.byte [-1] 7\n", {"E0073"}},
        {"\t.byte [fwd] 7\nfwd\n", {"E0013"}},
        {"\t.byte\n", {"E0005"}},
        {"\t.byte 1,\n", {"E0005"}},
        {"\t.byte 1.5\n", {"E0110"}},
        {"\t.byte nowhere\n", {"E0012"}},
        {"\t.long )\n", {"E0005"}},
        {"\t.float \"a\"\n", {"E0109"}},
        {"\t.float\n", {"E0005"}},
        {"\t.fixed 1.0\n", {"E0083"}},
        {"\t.fixed -1.5\n", {"E0083"}},
        {"\t.fixed \"a\"\n", {"E0108"}},
        {"\t.lfixed 1\n", {"E0083"}},
        {"\t.ascii \"\"\n", {"W0007"}},
        {"\t.ascii 300\n", {"W0008"}},
        {"\t.ascii\n", {"E0005"}},
        {"\t.blkb -1\n", {"E0073"}},
        {"\t.blkb\n", {"E0005"}},
        {"\t.blkb 2,\n", {"E0005"}},
        {"\t.blkb fwd\nfwd\n", {"E0013"}},
        {"\t.blkw \"a\"\n", {"E0110"}},
        {"\tds -1\n", {"E0073"}},
        {"\tds\n", {"E0005"}},
        {"\t.space -1\n", {"E0073"}},
        {"\t.bes\n", {"E0005"}},
        {"\t.block 4, 3\n", {"E0131"}, kOptAltSyntax},
        {"\t.block -4\n", {"E0073"}, kOptAltSyntax},
        {"\t.align 3\n", {"E0131"}},
        {"\t.align 0\n", {"E0131"}},
        {"\t.align -4\n", {"E0131"}},
        {"\t.align 4 4\n", {"W0004"}},
        {"\t.org\n", {"E0005"}},
        {"\t.org \"a\"\n", {"E0110"}},
        {"\t.org fwd\nfwd\n", {"E0013"}},
        {"\t.even 2\n", {"W0004"}},
        {"\t.cpu\n", {"E0058"}},
        {"\t.cpu \"OrvoB\"\n", {"E0058"}},
        {"\t.cpu Nonesuch\n", {"E0064"}},
        {"\t.target\n", {"E0058"}},
        {"\t.target Nonesuch\n", {"E0065"}},
        {"\t.sect\n", {"E0058"}},
        {"\t.sect 5\n", {"E0058"}},
        {"\t.section\n", {"E0058"}},
        {"\t.section nosuch\n", {"E0117"}},
        {"\t.section later\n\t.sect later\n", {"E0013"}},
        {"\t.asect\n", {"E0058"}},
        {"\t.asect abs\n", {"E0099"}},
        {"\t.asect abs,\n", {"E0005"}},
        {"\t.sblock\n", {"E0058"}},
        {"\t.sblock .text,\n", {"E0058"}},
        {"\t.bss\n", {"E0058"}},
        {"\t.bss x?, 4\n", {"E0022"}},
        {"\t.bss x\n", {"E0099"}},
        {"\t.bss x, -1\n", {"E0073"}},
        {"\t.usect \"s\", 4\n", {"E0009"}},
        {"lab\t.usect\n", {"E0058"}},
        {"lab\t.usect \"s\"\n", {"E0099"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source, RunSetup{c.options, 1, nullptr, {}});
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        // Pass 1 may meet the same faults but must stay silent, or each of them would be reported
        // twice.
        EXPECT_TRUE(out.scan.pass1Messages.empty()) << out.scan.pass1Messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
    }
}

// The code lists in the other tests ignore the text, so these cases compare complete messages:
// file, line, number and the inserted argument. The fraction 1.0 is printed with six decimals, and
// the local symbol keeps its question mark.
TEST_F(DirectiveErrors, MessagesCarryTheirArguments) {
    EXPECT_EQ(run("\t.cpu Nonesuch\n").scan.messages,
              "src.asm: line 0001: QASM-E0064 Error: 'Nonesuch' is not a known processor name\n");
    EXPECT_EQ(run("\t.fixed 1.0\n").scan.messages,
              "src.asm: line 0001: QASM-E0083 Error: Fixed-point number '1.000000' is out of range [-1.0,1.0)\n");
    EXPECT_EQ(run("\t.bss q?, 2\n").scan.messages,
              "src.asm: line 0001: QASM-E0022 Error: Local symbol 'q?' can't be made public\n");
}

// A value error seen only in pass 2 still emits the operand's units, so
// nothing after it moves.
TEST_F(DirectiveErrors, PassTwoOnlyErrorsKeepTheSize) {
    // The .byte statement takes 3 bytes and .blkb reserves 300, so fwd is 303, which is itself too
    // large for a byte, like the literal 300. The last byte brings the location to 304. The two
    // bad values give a single report.
    Outcome out = run("\t.byte fwd, 300, 4\n\t.blkb 300\nfwd\t.byte 9\n");
    EXPECT_EQ(out.codes, (Codes{"E0069"})) << out.scan.messages;
    SymbolRecord* fwd = lookup(kSpaceOrdinary, "fwd");
    ASSERT_NE(fwd, nullptr);
    EXPECT_EQ(fwd->value.i, 303);
    EXPECT_EQ(out.location, 304u);
    // Asserted before the indexing below. Three units come from the first statement and one from
    // the last, because the reserved 300 bytes emit none.
    ASSERT_EQ(out.units.size(), 4u);
    EXPECT_EQ(out.units[1], 0u);  // the out-of-range value
    EXPECT_EQ(out.units[2], 4u);
    EXPECT_EQ(out.units[3], 9u);
}

// An operand that fails in pass 2 only (here an undefined symbol, zero in
// pass 1) leaves its statement at its pass-1 size.
TEST_F(DirectiveErrors, FailedStatementKeepsItsPassOneSize) {
    Outcome out = run("\t.byte nowhere, 5\nlab\t.byte 9\n");
    EXPECT_EQ(out.codes, (Codes{"E0012"})) << out.scan.messages;
    SymbolRecord* lab = lookup(kSpaceOrdinary, "lab");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->value.i, 2);
    // The whole failed statement is filled with zeros, so the valid 5 after the bad operand is
    // lost too. What matters is that the 9 still lands at 2, where pass 1 put lab.
    EXPECT_EQ(out.units, (Units{0, 0, 9}));
}

// A refused alignment changes neither the location nor the section's
// alignment.
TEST_F(DirectiveErrors, RefusedAlignmentIsNotApplied) {
    // 6 is no power of two. The .block case also has to drop its reservation of 2 units, or the
    // location would end at 3 instead of 1.
    for (const char* source : {"\t.byte 1\n\t.align 6\n", "\t.byte 1\n\t.block 2, 6\n"}) {
        SCOPED_TRACE(source);
        Outcome out = run(source, RunSetup{kOptAltSyntax, 1, nullptr, {}});
        EXPECT_EQ(out.codes, Codes{"E0131"}) << out.scan.messages;
        EXPECT_EQ(out.location, 1u);
        const SectionRecord* text = omfFindSection(".text", 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->alignExponent, 0);
        EXPECT_EQ(text->flags & kSectAligned, 0u);
    }
}

// ---- Target selection.

// Vectors of the test module: a section name (none: the default vector
// section) and the position within it.
const VectorRow kTestVectors[] = {
    {"int0", const_cast<char*>(".vector"), reinterpret_cast<void*>(2)},
    {"reset", nullptr, nullptr},
    {"v80", const_cast<char*>("$Vector80"), nullptr},
    {"v86", const_cast<char*>("$Vector86"), nullptr},
    {"v87", const_cast<char*>("$Vector87"), nullptr},
};

// Stands in for a target module. Request 0 installs the common test module and then adds the
// vector table, in that order so that the installation can't replace the table. Every other
// request just reports 0.
std::int32_t vectorModuleEntry(std::int32_t request, MachineInterface*) {
    if (request == 0) {
        // Kept across the installation, so the descriptor still holds the module type it had on
        // entry. TargetFillsTheDescriptor reads that value after the run.
        const std::int32_t type = g_descriptor.moduleType;
        installTestModule();
        g_descriptor.moduleType = type;
        g_descriptor.vectors = kTestVectors;
        // Must equal the number of rows in kTestVectors, since the array itself has no end marker.
        g_descriptor.vectorCount = 5;
    }
    return 0;
}

class DirectiveTarget : public TargetFixture {
protected:
    void SetUp() override {
        TargetFixture::SetUp();
        // Comes after the base set-up, so that these bindings are the ones in force during the
        // test.
        bindEvery(vectorModuleEntry);
    }
    // Both passes with `first` selected the way the driver selects it.
    Outcome runOn(const char* first, const std::string& source) {
        return run(source, RunSetup{0, 1, first, {}});
    }
};

TEST_F(DirectiveTarget, CpuSelectsAndDisables) {
    // The first target is active before the source is read, and the last field is the one expected
    // afterwards. The equals sign is optional and names match in any case, yet the selected name
    // keeps the spelling of the target table: orvobl selects OrvoBL. A refused change reports
    // E0008 and leaves OrvoB in place.
    const struct {
        const char* first;
        const char* source;
        Codes codes;
        const char* selected;
    } cases[] = {
        {"OrvoB", "\t.cpu OrvoBL\n", {}, "OrvoBL"},
        {"OrvoB", "\t.cpu = orvobl\n", {}, "OrvoBL"},
        {"OrvoB", "\t.cpu OrvoBSL\n", {"E0008"}, "OrvoB"},
        {"OrvoB", "\t.cpu OrvoN\n", {"E0008"}, "OrvoB"},
        // OrvoB makes .target and .vector unavailable.
        {"OrvoB", "\t.cpu OrvoB\n\t.target DSP\n", {"E0007"}, "OrvoB"},
        {"VelkMini", "\tchip velk+\n", {}, "Velk+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = runOn(c.first, c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        // Guards the next line, which reads through the pointer.
        ASSERT_NE(asmSelectedTarget(), nullptr);
        EXPECT_STREQ(asmSelectedTarget()->name, c.selected);
    }
}

TEST_F(DirectiveTarget, TargetFillsTheDescriptor) {
    // The two runs differ only in the name given to .target, so the change from 3 to 1 shows that
    // the directive sets the type anew and that nothing is carried over.
    Outcome out = runOn("VelkRe", "\t.cpu VelkRe\n\t.target DSP\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(g_descriptor.moduleType, 3);
    out = runOn("VelkRe", "\t.cpu VelkRe\n\t.target = velk\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(g_descriptor.moduleType, 1);
}

class DirectiveVectors : public DirectiveTarget {
protected:
    Outcome runSelected(const char* target, const std::string& source) {
        // Sets the last member of the setup, which runOn leaves at its default.
        return run(source, RunSetup{0, 1, target, {}, true});
    }
};

TEST_F(DirectiveVectors, EntryForms) {
    // A vector can be a plain address, 12 34, or a jump with its opcode in front, 8D AB CD. The
    // relative form stores the distance from the end of the two-byte entry: a target of 10 at
    // origin 0 gives 10 - 2 = 8. For 200 the distance would be 198, which is refused. DalenA has
    // one 16-bit unit for the address, so 10000H is the first value that does not fit.
    const struct {
        const char* target;
        const char* source;
        // Vectors are written to a section of their own, so the units are read from there instead
        // of from .text.
        const char* section;
        Units units;
        Codes codes;
    } cases[] = {
        // DalenC: the jump form, in 16-bit units.
        {"DalenC", "\t.vector int0 = 1234H\n", ".vector", {0xB180, 0x1234}, {}},
        // Velk: a plain address, and the jump form at origin 12.
        {"Velk", "\t.vector v80 = 1234H\n", "$Vector80", {0x12, 0x34}, {}},
        {"Velk", "\t.vector V86 = 0ABCDH\n", "$Vector86", {0x8D, 0xAB, 0xCD}, {}},
        // Velk+: the relative form at origin 0.
        {"Velk+", "\t.vector v87 = 10\n", "$Vector87", {0x8B, 8}, {}},
        {"Velk+", "\t.vector v87 = 200\n", "$Vector87", {}, {"E0058"}},
        // DalenA: the default vector section, a plain address in one unit.
        {"DalenA", "\t.vector reset = 1234H\n", "$VectorC", {0x1234}, {}},
        {"DalenA", "\t.vector reset = 10000H\n", "$VectorC", {}, {"E0073"}},
        {"DalenA", "\t.vector\n", "$VectorC", {}, {"E0058"}},
        {"DalenA", "\t.vector nosuch = 1\n", "$VectorC", {}, {"E0058"}},
        {"DalenA", "\t.vector reset 1\n", "$VectorC", {}, {"E0100"}},
        {"DalenA", "\t.vector reset =\n", "$VectorC", {}, {"E0005"}},
        {"Mirrix", "\t.vector reset = 1\n", "$VectorC", {}, {"E0007"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + ": " + c.source);
        Outcome out = runSelected(c.target, c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        // Checked for the failing cases too: a refused .vector must leave no partial entry in its
        // section.
        EXPECT_EQ(unitsOf(c.section), c.units);
    }
}

// The .vector directive writes elsewhere and has to restore the current section, so that the
// second .int directly follows the first.
TEST_F(DirectiveVectors, VectorLeavesTheStatementSection) {
    Outcome out = runSelected("DalenA", "\t.int 1\n\t.vector reset = 5\n\t.int 2\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_EQ(out.units, (Units{1, 2}));
    EXPECT_EQ(unitsOf("$VectorC"), (Units{5}));
}

TEST_F(DirectiveVectors, Romsize) {
    // The operand counts units of 1024, and the reset vector lies 4 below the end: 16 * 1024 - 4
    // is 3FFCH. Without a valid size the origin stays at 4092, which is also the result for size
    // 4. Repeating the same size is accepted, while a different one gives E0076 and the first
    // stays in force. Once a vector has been placed, the size can no longer change, which gives
    // E0077.
    const struct {
        const char* source;
        Codes codes;
        std::uint32_t origin;
    } cases[] = {
        {"\t.romsize 16\n\t.vector reset = 1\n", {}, 0x3FFC},
        {"\t.romsize = 4\n\t.vector reset = 1\n", {}, 0xFFC},
        {"\t.romsize 10\n\t.vector reset = 1\n", {"E0073"}, 4092},
        {"\t.romsize\n\t.vector reset = 1\n", {"E0005"}, 4092},
        {"\t.romsize 16\n\t.romsize 16\n\t.vector reset = 1\n", {}, 0x3FFC},
        {"\t.romsize 16\n\t.romsize 8\n\t.vector reset = 1\n", {"E0076"}, 0x3FFC},
        {"\t.vector reset = 1\n\t.romsize 16\n", {"E0077"}, 4092},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = runSelected("DalenA", c.source);
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        const SectionRecord* vectors = omfFindSection("$VectorC", 0);
        ASSERT_NE(vectors, nullptr);
        EXPECT_EQ(vectors->origin, c.origin);
    }
}

TEST_F(DirectiveVectors, Mmregs) {
    // The directive is given twice to show that repeating it is no error.
    Outcome out = runSelected("DalenC", "\t.mmregs\n\t.mmregs\n\t.int 1\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    EXPECT_TRUE(asmOpt(kOptMmregs));
    const SectionRecord* mm = omfFindSection(".mmregs", 0);
    ASSERT_NE(mm, nullptr);
    EXPECT_NE(mm->flags & kSectUsed, 0u);
    // The current section did not change.
    EXPECT_EQ(out.units, (Units{1}));
    // Runs on another target, where the directive is not available and gives the same E0007 as a
    // disabled one.
    out = runSelected("OrvoB", "\t.mmregs\n");
    EXPECT_EQ(out.codes, Codes{"E0007"});
}

TEST_F(DirectiveVectors, Define) {
    // Attributes may come in any order and any letter case. An origin makes the section absolute,
    // and the alignment is stored as an exponent, so 4 is kept as 2.
    Outcome out = runSelected("DalenA", "\t.define fixedat, align = 4, org = 100H\n"
                                        "\t.define inrom, SPACE = rom\n"
                                        "\t.define plain\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    const SectionRecord* fixedAt = omfFindSection("fixedat", 0);
    const SectionRecord* inRom = omfFindSection("inrom", 0);
    const SectionRecord* plain = omfFindSection("plain", 0);
    ASSERT_NE(fixedAt, nullptr);
    ASSERT_NE(inRom, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(fixedAt->kind, kSectionAbsolute);
    EXPECT_EQ(fixedAt->origin, 0x100u);
    EXPECT_EQ(fixedAt->alignExponent, 2);
    EXPECT_EQ(inRom->spaceClass, 1);
    EXPECT_EQ(inRom->unitWidth, 2);
    EXPECT_EQ(inRom->moduleType, 9);
    // DalenA's module type 9: class 1, 16-bit units.
    EXPECT_EQ(plain->spaceClass, 1);
    EXPECT_EQ(plain->unitWidth, 2);
    EXPECT_EQ(plain->kind, 1);

    // Defaults of the other targets: each keeps its own module type.
    const struct {
        const char* target;
        std::uint8_t spaceClass;
        std::uint16_t unitWidth;
        std::int32_t moduleType;
    } defaults[] = {
        {"Velk", 8, 1, 1},  {"OrvoB", 8, 1, 4}, {"OrvoN", 8, 1, 5},  {"DalenF", 1, 2, 8},
        {"Mirrix", 1, 2, 10}, {"DalenC", 1, 2, 12}, {"Tolq", 2, 4, 13},
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.target);
        ASSERT_TRUE(runSelected(d.target, "\t.define plain\n").codes.empty());
        const SectionRecord* s = omfFindSection("plain", 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->spaceClass, d.spaceClass);
        EXPECT_EQ(s->unitWidth, d.unitWidth);
        EXPECT_EQ(s->moduleType, d.moduleType);
    }

    // An unknown attribute and an unknown space both give E0058, while a known attribute without
    // its equals sign gives E0100. The origin must be known in pass 1, and a name can be defined
    // only once.
    const struct {
        const char* source;
        Codes codes;
    } errors[] = {
        {"\t.define\n", {"E0058"}},
        {"\t.define q?\n", {"E0022"}},
        {"\t.define s, align = 3\n", {"E0131"}},
        {"\t.define s, align 4\n", {"E0100"}},
        {"\t.define s, bogus = 1\n", {"E0058"}},
        {"\t.define s, space = nowhere\n", {"E0058"}},
        {"\t.define s, org = fwd\nfwd\n", {"E0013"}},
        {"\t.define s\n\t.define s\n", {"E0011"}},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.source);
        EXPECT_EQ(runSelected("DalenA", e.source).codes, e.codes);
    }
    // A refused alignment leaves no section behind.
    runSelected("DalenA", "\t.define s, align = 3\n");
    // The separate run is needed because the last case of the loop does define s before its
    // second, refused definition.
    EXPECT_EQ(omfFindSection("s", 0), nullptr);
}

// Malformed operands of every directive end in numbered reports, never in a
// fatal error.
TEST_F(DirectiveVectors, MalformedOperandsNeverFatal) {
    // Covers empty and unbalanced operands, stray separators, missing parts after a comma, and the
    // two ends of the signed 32-bit range. With 23 operands and four setups, each directive number
    // is run 92 times.
    const char* const operands[] = {"",    ",",        "[",     "]",      "\"\"",   "1,",     "=",       "((((",
                                    "$",   "-1",       "[2] ",  "a b c",  "\"s\", ", "1 2",    "7FFFFFFFH", "-80000000H",
                                    ".,.", "= = =",    "#1",    "[9] \"ab\"", "x?, 4", "abs, -1", "s, align = 0"};
    // Keywords that share a number are tried once, under the spelling that comes first in the
    // table.
    std::set<std::int32_t> seen;
    for (const DirectiveRow& row : g_directiveTable) {
        if (!seen.insert(row.number).second) continue;
        if (row.number == 37) continue;  // .exit with a text ends the run by design
        for (const char* operand : operands) {
            // The label is there because some directives, such as .usect, stop with an error
            // without one and would not reach the operand. The .byte after it makes sure that the
            // run has to go on past the bad statement.
            const std::string source = std::string("lab\t") + row.keyword + " " + operand + "\n\t.byte 1\n";
            SCOPED_TRACE(source);
            // Covers byte units without a target, 16-bit units with the alternative syntax, and
            // two selected targets, since .vector and .romsize depend on the target.
            const RunSetup setups[] = {{}, {kOptAltSyntax, 2, nullptr, {}}, {0, 1, "DalenA", {}, true},
                                       {0, 1, "DalenC", {}, true}};
            for (const RunSetup& setup : setups) {
                Outcome out = run(source, setup);
                EXPECT_EQ(out.scan.exitCode, -1) << out.scan.messages;
                // The first letter of a code is its severity. Errors and warnings are both fine
                // here, and so is no report at all.
                for (const std::string& code : out.codes) EXPECT_NE(code[0], 'F') << out.scan.messages;
            }
        }
    }
}

// ---- Sections.

TEST_F(DirectiveSections, SwitchAndReserve) {
    // Returning to a section continues where it was left: v1 takes 0 and 1 of vars, so v2 is at 2.
    // The .usect reserves in pool without leaving vars, so the 6 after it goes to vars and not to
    // pool.
    Outcome out = run("\t.byte 1\n"
                      "\t.sect \"vars\"\n"
                      "v1\t.byte 2, 3\n"
                      "\t.text\n"
                      "\t.byte 4\n"
                      "\t.section vars\n"
                      "v2\t.byte 5\n"
                      "buf\t.usect \"pool\", 8, 1\n"
                      "\t.byte 6\n"
                      "\t.asect abs, 100H\n"
                      "a1\t.byte 7\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    // Only .text is collected here: the 1 from before the first switch and the 4 from after the
    // return.
    EXPECT_EQ(out.units, (Units{1, 4}));
    const struct {
        const char* name;
        const char* section;
        std::int32_t value;
    } labels[] = {{"v1", "vars", 0}, {"v2", "vars", 2}, {"buf", "pool", 0}, {"a1", "abs", 0x100}};
    // Values are relative to the start of the symbol's own section, except for a1, whose section
    // is absolute and starts counting at 100H.
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        SymbolRecord* s = lookup(kSpaceOrdinary, l.name);
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->section, nullptr);
        EXPECT_STREQ(s->section->name, l.section);
        EXPECT_EQ(s->value.i, l.value);
    }
    const SectionRecord* vars = omfFindSection("vars", 0);
    const SectionRecord* pool = omfFindSection("pool", 0);
    const SectionRecord* abs = omfFindSection("abs", 0);
    ASSERT_NE(vars, nullptr);
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(abs, nullptr);
    // The four bytes are 2, 3, 5 and 6. A result of 3 would mean that .usect had changed the
    // current section.
    EXPECT_EQ(vars->location, 4u);
    EXPECT_EQ(pool->location, 8u);
    EXPECT_EQ(abs->kind, kSectionAbsolute);
    EXPECT_EQ(abs->origin, 0x100u);
}

// The mark is the same kSectAligned flag that .blong sets on its section. Both names are checked,
// so that a list handled only up to its first comma would fail.
TEST_F(DirectiveSections, SblockMarksBlocked) {
    Outcome out = run("\t.sect \"a\"\n\t.sect \"b\"\n\t.sblock a, b\n");
    ASSERT_TRUE(out.codes.empty()) << out.scan.messages;
    for (const char* name : {"a", "b"}) {
        const SectionRecord* s = omfFindSection(name, 0);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_NE(s->flags & kSectAligned, 0u) << name;
    }
}

}  // namespace
