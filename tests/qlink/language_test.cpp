// The command language in process: numbers, operators, functions and their
// errors, as one table of expression cases.
#include <gtest/gtest.h>

#include <string>

#include "names/nametable.h"
#include "qlink/expr.h"
#include "qlink/link.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace {

using namespace qlink;

// Shared by the whole file. capture appends and never replaces, so a test clears it before each
// input whose messages it wants to see alone.
std::string g_out;
void capture(const std::string& text) { g_out += text; }

// The message codes in the captured text ("E0014 E0021").
std::string codes() {
    std::string out;
    // A code is the five characters after the six of "QLINK-". The search resumes one character
    // past the last hit, so every message in a longer text is met, in the order printed.
    for (std::size_t at = g_out.find("QLINK-"); at != std::string::npos; at = g_out.find("QLINK-", at + 1))
        out += (out.empty() ? "" : " ") + g_out.substr(at + 6, 5);
    return out;
}

class Language : public ::testing::Test {
protected:
    // Builds the link state by hand, without reading an object, so each function in the
    // expressions has one known answer. It runs once per test, not per table row, so rows of one
    // table share this state.
    void SetUp() override {
        lnkInit();
        lnkSetOutput(capture);
        g_out.clear();
        g_lnk->outHeader.magic = coff::kProcOrvoB;
        // ROM with one section "code" of 0x20 units at 0x100 and a copy at 0x800.
        AddressSpace* rom = lnkSpaceForClass(8);
        LinkSection* code = lnkSectionInSpace(rom, nameIntern("code"));
        // The section keeps only a pointer to the fragment, so the fragment has to live in the
        // link's own store and not on the stack of SetUp.
        SectionFragment& f = g_lnk->fragmentStore.emplace_back();
        f.size = 0x20;
        code->fragments.push_back(&f);
        code->base = 0x100;
        code->length = 0x20;
        LinkSection* copy = lnkSectionInSpace(rom, nameIntern("$Copy1.code"));
        copy->base = 0x800;
        copy->length = 0x20;
        copy->flags = kSectIsCopy;
        // This link is what leads from "code" to its copy: "copy base code" gives 0x800 and "copy
        // top of code" gives 0x800 + 0x20 - 1 = 0x81F. "plain" has no such link, and asking for
        // its copy is E0030.
        code->firstCopy = copy;
        LinkSection* plain = lnkSectionInSpace(rom, nameIntern("plain"));
        plain->base = 0x40;
        // "plain" has a range of its own where "code" has none. That is why lowaddr and highaddr
        // give 0x40 and 0x4F here but 0 and 0xFFFF for "code".
        plain->ranges = {{0x40, 0x10}};
        plain->low = 0x40;
        plain->high = 0x4F;
        rom->base = 0x40;
        // The top is the last address used, not the one after it: 0x40 + 0xE0 - 1 = 0x11F. The
        // free range then starts at 0x120, which is the answer to "freemem ROM".
        rom->top = 0x11F;
        rom->length = 0xE0;
        rom->freeRanges = {{0x120, 0x100}};
        // A section name, an absolute and a relocatable symbol.
        LinkSymbol* sect = lnkGlobalSymbol(nameIntern("sect"));
        sect->symKind = 1;
        sect->flags = kSymDefined;
        sect->value = 0x100;
        // A null fragment makes the value absolute, so "abs*2" is a plain 0x2468. "rel" is tied to
        // the fragment, and "rel+1" is refused with E0021 where an absolute integer is wanted.
        lnkDefineSymbol(nullptr, nameIntern("abs"), nullptr, 0x1234);
        lnkDefineSymbol(nullptr, nameIntern("rel"), &f, 4);
    }
    // The output hook outlives the test, so it is taken back here.
    void TearDown() override { lnkSetOutput(nullptr); }
};

// The value is compared only when the evaluation succeeds. In rows with a code the 0 is a filler
// and says nothing about the result.
struct ExprCase {
    const char* text;
    std::int32_t value;
    const char* codes;  // messages, the consumer's own last
};

TEST_F(Language, ExpressionsAsAbsoluteIntegers) {
    // "1|2^3&4" fits a plain left to right reading of the bitwise operators: 1|2 is 3, 3^3 is 0,
    // 0&4 is 0. "1<2+1" takes the sum first; the other way round it would add to a boolean and
    // give E0013 like "(1=1)+1". A B counts as the binary suffix only at the end, so 101B is 5 but
    // 1B5 is 0x1B5. 4294967295 reads as -1 because the value is compared as a signed 32-bit
    // integer.
    const ExprCase cases[] = {
        // Radix from digits and suffixes.
        {"101", 101, ""}, {"101B", 5, ""}, {"1010b", 10, ""}, {"101H", 0x101, ""}, {"1B5", 0x1B5, ""},
        {"17O", 15, ""}, {"17o", 15, ""}, {"0FFh", 255, ""}, {"1Ah", 0x1A, ""}, {"77", 77, ""},
        {"9O", 0, "E0008"}, {"19O", 0, "E0008"},
        {"%FF", 255, ""}, {"%8000", 0x8000, ""}, {"4294967295", -1, ""}, {"0FFFFFFFFh", -1, ""},
        {"4294967296", 0, "E0019"}, {"%100000000", 0, "E0019"}, {"100000000h", 0, "E0019"},
        // Precedence and associativity.
        {"(1+2)*3", 9, ""}, {"1+2*3", 7, ""}, {"1+2&3", 3, ""}, {"10-4-3", 3, ""}, {"2*3<<1", 12, ""},
        {"1|2^3&4", 0, ""}, {"6&3|8", 10, ""}, {"-2*3", -6, ""}, {"~0", -1, ""}, {"+5", 5, ""}, {"5%3", 2, ""},
        {"-7/2", -3, ""}, {"-7%2", -1, ""}, {"-8>>1", -4, ""}, {"1<<31", INT32_MIN, ""}, {"1<<-1", INT32_MIN, ""},
        // Errors of the operators.
        {"5/0", 0, "E0014"}, {"5%0", 0, "E0014"}, {"1<<32", 0, "E0015"}, {"1>>40", 0, "E0015"},
        {"(1+2", 0, "E0022"}, {"1+", 0, "E0002"}, {"*", 0, "E0002"},
        // Comparisons give booleans, which no consumer takes.
        {"1<2+1", 0, "E0021"}, {"1=1", 0, "E0021"}, {"!(1=1)", 0, "E0021"}, {"!1", 0, "E0013"}, {"(1=1)+1", 0, "E0013"},
        // Floating point.
        {"1.5", 0, "E0021"}, {"1+1.5", 0, "E0021"}, {"1%1.5", 0, "E0017"}, {"~1.5", 0, "E0013"}, {"1.5/0", 0, "E0014"},
        {"1.5&1", 0, "E0021"}, {"1.0e999", 0, "E0018"}, {"2/0.0", 0, "E0014"},
        // Functions of spaces and sections, with and without "of", any case.
        {"base ROM", 0x40, ""}, {"BASE of rom", 0x40, ""}, {"top ROM", 0x11F, ""}, {"length ROM", 0xE0, ""},
        {"lowaddr ROM", 0, ""}, {"highaddr ROM", 0xFFFF, ""}, {"freemem ROM", 0x120, ""},
        {"base code", 0x100, ""}, {"top of code", 0x11F, ""}, {"length code", 0x20, ""},
        {"lowaddr code", 0, ""}, {"highaddr code", 0xFFFF, ""}, {"freemem code", 0, ""},
        {"lowaddr plain", 0x40, ""}, {"highaddr plain", 0x4F, ""}, {"freemem plain", 0x40, ""},
        {"copy base code", 0x800, ""}, {"COPY TOP OF code", 0x81F, ""}, {"top code - base code + 1", 0x20, ""},
        {"copy base plain", 0, "E0030"}, {"copy top ROM", 0, "E0028"}, {"base nothing", 0, "E0029"},
        {"base", 0, "E0025"}, {"base of", 0, "E0025"},
        // Symbols: undefined is reported once per run.
        {"missing", 0, "E0004 E0021"}, {"missing+1", 0, "E0013"}, {"sect", 0, "E0021"}, {"sect+1", 0, "E0021"},
        {"-sect", 0, "E0013"}, {"abs*2", 0x2468, ""}, {"rel+1", 0, "E0021"},
    };
    // The order of the rows matters in one place: "missing" comes before "missing+1", which no
    // longer prints E0004 because the name has already been reported in this link state.
    for (const ExprCase& c : cases) {
        g_out.clear();
        lnkReadLine(c.text, kModeExpression);
        ExprValue v;
        const int e = lnkAbsoluteExpression(v);
        // A positive result is a code left for the caller to print. Messages printed during the
        // evaluation come first, so "missing" shows E0004 and then the E0021 reported here.
        if (e > 0) lnkError(e);
        EXPECT_EQ(codes(), c.codes) << c.text << "\n" << g_out;
        if (e == 0) {
            EXPECT_EQ(v.value, c.value) << c.text;
            // The whole text must be used up; a value alone would not show that the evaluator
            // stopped too early.
            EXPECT_EQ(g_scan.tok, kTokEol) << c.text;
        }
    }
}

// The limit counts pairs over the whole expression and not their depth: 65 pairs side by side,
// each only one deep, fail just like 65 nested ones, while 64 nested ones pass.
TEST_F(Language, ParenthesesCountUpToSixtyFourPerExpression) {
    std::string nested = std::string(64, '(') + "1" + std::string(64, ')');
    std::string flat;
    for (int i = 0; i < 65; ++i) flat += (i ? "+(1)" : "(1)");
    std::string deeper = std::string(65, '(') + "1" + std::string(65, ')');
    struct { std::string text; const char* codes; } cases[] = {{nested, ""}, {deeper, "E0012"}, {flat, "E0012"}};
    for (const auto& c : cases) {
        g_out.clear();
        lnkReadLine(c.text.c_str(), kModeExpression);
        ExprValue v;
        const int e = lnkAbsoluteExpression(v);
        if (e > 0) lnkError(e);
        EXPECT_EQ(codes(), c.codes) << c.text;
    }
}

TEST_F(Language, CommandModeKeywordsNamesAndPaths) {
    // Keywords match in any case but only as whole words, so "rangex" is a name, and quotes turn
    // even "range" into a name. A quote left open runs to the end of the line. In the first word a
    // colon or a slash belongs to the name, which keeps paths in one piece.
    struct Case {
        const char* line;
        int tok;
        const char* text;  // keyword index as text, or the name
    } cases[] = {
        {"RANGE ROM 0:1", kTokKeyword, "10"}, {"Range x", kTokKeyword, "10"}, {"range", kTokKeyword, "10"},
        {"bankvector 8", kTokKeyword, "3"}, {"\"range\"", kTokName, "range"}, {"\"my file.o\"", kTokName, "my file.o"},
        {"objs/first-part.o", kTokName, "objs/first-part.o"}, {"/abs/path/x.o", kTokName, "/abs/path/x.o"},
        {"C:\\work\\a.o", kTokName, "C:\\work\\a.o"}, {"\"open quote", kTokName, "open quote"},
        {"; only a comment", kTokEol, ""}, {"   ", kTokEol, ""}, {"\"\"", kTokEmptyQuote, ""}, {"-m x", '-', ""},
        {"rangex", kTokName, "rangex"},
    };
    for (const Case& c : cases) {
        // Reading the line already scans its first token, so the checks follow without a call to
        // lnkScan.
        lnkReadLine(c.line, kModeCommand);
        EXPECT_EQ(g_scan.tok, c.tok) << c.line;
        if (c.tok == kTokKeyword) {
            EXPECT_EQ(std::to_string(g_scan.keyword), c.text) << c.line;
        }
        if (c.tok == kTokName) {
            EXPECT_STREQ(g_scan.name, c.text) << c.line;
        }
    }
    // "range" as the second word is a name; ":" is a token of its own there.
    lnkReadLine("order range:x", kModeCommand);
    // Moves on from "order", the token that reading the line left current, to the second word.
    lnkScan();
    ASSERT_EQ(g_scan.tok, kTokName);
    EXPECT_STREQ(g_scan.name, "range");
    lnkScan();
    EXPECT_EQ(g_scan.tok, ':');
}

// Uses no fixture, so it sets up the link state and the output hook itself and takes the hook back
// at the end.
TEST(Messages, ProcessorNamesAndTableEnds) {
    using namespace coff;
    const std::pair<std::uint16_t, const char*> names[] = {
        {kProcVelk, "Velk"},     {kProcVelkRe, "Velk/DSP"}, {kProcDalenD, "Velk/DalenA"}, {kProcVelkPlus, "Velk+Plus"},
        {kProcOrvoB, "OrvoB"},   {kProcOrvoBS, "OrvoBS"},   {kProcOrvoD, "OrvoD"},        {kProcDalenF, "DalenF"},
        {kProcDalenA, "DalenA"}, {kProcDalenB, "DalenB"},   {kProcDalenC, "DalenC"},      {kProcTolq, "Tolq"}};
    for (const auto& [id, name] : names) EXPECT_STREQ(lnkProcessorName(id), name);
    // An unknown number gives a null pointer and not a substitute text, so a caller has to test
    // for it before printing.
    EXPECT_EQ(lnkProcessorName(0xA3B5), nullptr);
    // Numbers past a table's end report its entry 0.
    lnkInit();
    lnkSetOutput(capture);
    g_out.clear();
    // The number printed is still the one asked for, 0049 here; only the text falls back to entry
    // 0.
    lnkError(kErrLoadFileMemory + 1);
    lnkWarning(kWarnSharedAddresses + 1);
    // A negative number prints nothing and is not counted: the expected text has no line for it,
    // and the error count below stays at 2.
    lnkError(-1);
    lnkWarning(kWarnEntryIgnored, "m.o");
    lnkError(kErrRange, "mod", 0x1234ul, "sym");
    EXPECT_EQ(g_out, "QLINK-E0049 Error: Internal linker error detected\n"
                     "QLINK-W0016 Warning: Internal linker error detected\n"
                     "QLINK-W0002 Warning: Entry point from file 'm.o' ignored\n"
                     "QLINK-E0007 Error: Address range error in 'mod' at 00001234 using 'sym'\n");
    // E0049 and E0007 are the two errors, W0016 and W0002 the two warnings; a number past the
    // table's end counts like any other.
    EXPECT_EQ(g_lnk->errors, 2u);
    EXPECT_EQ(g_lnk->warnings, 2u);
    lnkSetOutput(nullptr);
}

TEST_F(Language, RangesByEndOrLength) {
    // A colon is followed by the last address and a comma by the length, so "0:7FFFh" and
    // "%0,%8000" are the same range. A missing start is 0. The limit is exact: "1,%FFFFFFFF" ends
    // at 1 + FFFFFFFFh - 1 = FFFFFFFFh and passes, while "2,%FFFFFFFF" ends one address later and
    // gives E0045.
    struct Case {
        const char* text;
        std::uint32_t start, length;
        const char* codes;
    } cases[] = {
        {"%0,%8000", 0, 0x8000, ""}, {"0:7FFFh", 0, 0x8000, ""}, {":0FFh", 0, 0x100, ""}, {",10h", 0, 0x10, ""},
        {"10h:10h", 0x10, 1, ""}, {"20h:10h", 0, 0, "E0010"}, {"5", 0, 0, "E0002"}, {"1:2<3", 0, 0, "E0021"},
        // Up to the last address of the 32-bit space, never past it.
        {"%FFFFFFFF,1", 0xFFFFFFFF, 1, ""}, {"%FFFFFF00,%100", 0xFFFFFF00, 0x100, ""},
        {"%FFFFFF00:%FFFFFFFF", 0xFFFFFF00, 0x100, ""}, {"1,%FFFFFFFF", 1, 0xFFFFFFFF, ""},
        {"%FFFFFF00,%101", 0, 0, "E0045"}, {"%FFFFFFFF,2", 0, 0, "E0045"}, {"%FFFFFFFF,%FFFFFFFF", 0, 0, "E0045"},
        {"2,%FFFFFFFF", 0, 0, "E0045"}, {"%80000000,%80000001", 0, 0, "E0045"},
        // A start, end or length past FFFFFFFFh or below 0 however it is written is the
        // single constant's error, never its value wrapped to 32 bits.
        {"%1000:%FFFFFFFF+%1100", 0, 0, "E0019"}, {"%1000,%FFFFFFFF+%10", 0, 0, "E0019"},
        {"%FFFFFFFF+%1000,1", 0, 0, "E0019"}, {"%10-%20:%10", 0, 0, "E0019"}, {"%100,%10-%20", 0, 0, "E0019"},
        {"%10000*%10000,1", 0, 0, "E0019"}, {"1<<31<<1,1", 0, 0, "E0019"}, {"-(%FFFFFFFF+2)*-1,1", 0, 0, "E0019"},
        {"%FFFFFFFF+1&%FFFF,1", 0, 0, "E0019"}, {"(%FFFFFFFF*%FFFFFFFF)*(%FFFFFFFF*%FFFFFFFF)-(%FFFFFFFF*%FFFFFFFF)*(%FFFFFFFF*%FFFFFFFF),1", 0, 0, "E0019"},
        // Exact on the way: a sum that comes back below the top is its value.
        {"%FFFFFFFF+1-%100,%100", 0xFFFFFF00, 0x100, ""}, {"%10-%20+%20:%FFFFFFFF+1-1", 0x10, 0xFFFFFFF0, ""},
        {"-%10&%FFFF,1", 0xFFF0, 1, ""}, {"%FFFFFFFF/1,1", 0xFFFFFFFF, 1, ""}, {"~0,1", 0xFFFFFFFF, 1, ""},
    };
    for (const Case& c : cases) {
        g_out.clear();
        lnkReadLine(c.text, kModeExpression);
        RangeEntry r;
        // The name is there for the message text; the table compares only the codes.
        const int e = lnkReadRange(r, "ROM");
        if (e > 0) lnkError(e);
        EXPECT_EQ(codes(), c.codes) << c.text;
        if (!e) {
            EXPECT_EQ(r.start, c.start) << c.text;
            EXPECT_EQ(r.length, c.length) << c.text;
        }
    }
}

}  // namespace
