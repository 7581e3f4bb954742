// The listing file: page layout, object columns, continuation and message
// lines, the closing tables and totals, and the failures of the file itself.
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asmfixture.h"
#include "common/orvo_bound_run.h"
#include "listingtext.h"
#include "objreader.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/module/module.h"
#include "names/nametable.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

using listtext::stableDate;

// Runs with the Orvo module bound in, as the console program has it.
class Listing : public OrvoBoundRunTest {
protected:
    static inline const std::string& kHeadText = listtext::kHeadText;
    static inline const std::string& kDateTime = listtext::kDateTime;
    static std::string listing(const std::string& name) { return stableDate(listtext::readFile(name)); }

    // A page start: form feed (not on page 1), header, title, subtitle, the
    // source path, an empty line and the column header.
    static std::string page(int number, const std::string& columns, const std::string& title = "",
                            const std::string& subtitle = "", const std::string& path = "demo.s") {
        char n[8];
        std::snprintf(n, sizeof n, "%4d", number);
        return std::string(number > 1 ? "\f" : "") + "Norvane Macro Assembler.  Version K2.14    DD-Mon-YY    hh:mm:ss    Page: " +
               n + "\n" + title + "\n" + subtitle + "\n" + path + "\n\n" + columns + "\n";
    }

    static std::vector<std::string> pages(const std::string& text) {
        std::vector<std::string> out;
        std::size_t from = 0;
        for (;;) {
            const std::size_t ff = text.find('\f', from + 1);
            out.push_back(text.substr(from, ff == std::string::npos ? std::string::npos : ff - from));
            if (ff == std::string::npos) return out;
            from = ff;
        }
    }
};

const std::string kColumns = "Location Object              Type  Line Source";

TEST_F(Listing, WholeListingOfASmallSource) {
    write("demo.s",
          "\t.title \"Demo program\"\n"
          "\t.subttl \"Part one\"\n"
          "start:\tld a,5\n"
          "\tnop\n"
          "table\t.byte 1,2,3,4,5,6,7,8,9,10\n"
          "\tjp start\n"
          "\tld b,missing\n"
          "\t.warn \"check this\"\n"
          "\t.mmsg \"a note\"\n"
          "here:\n"
          "\t.nolist\n"
          "\tnop\n"
          "\t.list\n"
          "\t.width 20\n"
          "\t.byte 1\t; a comment that is long\n"
          "\t.page\n"
          "\t.print nodata\n"
          "\t.byte 1,2,3,4,5,6,7,8\n"
          "\t.end table\n"
          "\tthis is not assembled\n");
    EXPECT_EQ(run({"-q", "-pOrvoB", "-l", "-t", "-x", "demo.s"}), 1);
    EXPECT_EQ(output(),
              "demo.s: line 0007: QASM-E0012 Error: Symbol 'missing' is not defined\n"
              "demo.s: line 0008: QASM-W0001 Warning: check this\n");
    const std::string t = "Demo program", s = "Part one";
    const std::string expected =
        page(1, kColumns, t, s) +
        "                             A        1 \t.title \"Demo program\"\n"
        "                             A        2 \t.subttl \"Part one\"\n"
        "00000000 3E 05               A        3 start:\tld a,5\n"
        "00000002 00                  A        4 \tnop\n"
        "00000003 01 02 03 04 05 06   A        5 table\t.byte 1,2,3,4,5,6,7,8,9,10\n"
        "00000009 07 08 09 0A         A  d     5\n"
        "0000000D C3 00 00            A        6 \tjp start\n"
        "00000010 06 00               A        7 \tld b,missing\n"
        "demo.s: line 0007: QASM-E0012 Error: Symbol 'missing' is not defined\n"
        "                             A        8 \t.warn \"check this\"\n"
        "demo.s: line 0008: QASM-W0001 Warning: check this\n"
        "                             A        9 \t.mmsg \"a note\"\n"
        "                             A n     9 a note\n"
        "00000012                     A       10 here:\n"
        "                             A       13 \t.list\n"
        "                             A       14 \t.width 20\n"
        "00000013 01                  A   t   15 \t.byte 1\t; a comm\n"
        "                             A       16 \t.page\n" +
        page(2, kColumns, t, s) +
        "                             A       17 \t.print nodata\n"
        "00000014 01 02 03 04 05 06   A   t   18 \t.byte 1,2,3,4,5,\n"
        // The entry value goes to the one 16-bit unit of "$Entry".
        "00000000 0003                A       19 \t.end table\n"
        "                             A   t   20 \tthis is not asse\n" +
        page(3, "Symbol Name                      Value\t  Section", t, s) +
        "here                             00000012 .text\n"
        "missing                          00000000 \n"
        "start                            00000000 .text\n"
        "table                            00000003 .text\n"
        "\n"
        "    4 Symbols.\n" +
        page(4, "Symbol Name                      References", t, s) +
        "here                                10*\n"
        "missing                              7 \n"
        "start                                3*    6 \n"
        "table                                5*   19 \n" +
        page(5, "", t, s) +
        "    1 Warnings\n"
        "    1 Errors\n";
    EXPECT_EQ(listing("demo.lst"), expected);
}

TEST_F(Listing, PageBreaksFollowThePageLength) {
    struct Case {
        std::string head;   // lines before the nops
        int nops;
        int firstOnPage2;   // line number that opens page 2
    };
    const Case cases[] = {
        {"", 60, 59},               // 57 lines a page: page 2 opens at line 59
        {"\t.length 10\n", 20, 12},  // lines 1 to 11 on page 1
        {"\tpl 10\n\t.page 5\n", 20, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        std::string src = c.head;
        for (int i = 0; i < c.nops; ++i) src += "\tnop\n";
        write("demo.s", src);
        ASSERT_EQ(run({"-q", "-pOrvoB", "-lout.lst", "demo.s"}), 0) << output();
        const std::vector<std::string> p = pages(listing("out.lst"));
        ASSERT_GE(p.size(), 2u);
        char first[64];
        std::snprintf(first, sizeof first, "A    %5d \t", c.firstOnPage2);
        const std::string page2 = page(2, kColumns);
        EXPECT_EQ(p[1].substr(0, page2.size()), page2);
        EXPECT_NE(p[1].find(first), std::string::npos) << p[1];
        char last[64];
        std::snprintf(last, sizeof last, "A    %5d \t", c.firstOnPage2 - 1);
        EXPECT_NE(p[0].find(last), std::string::npos);
        EXPECT_EQ(p[0].find(first), std::string::npos);
    }
}

TEST_F(Listing, InstructionReferenceCounts) {
    std::string src;
    for (int i = 0; i < 11; ++i) src += "\tnop\n";
    src += "\trlc a\n";
    write("demo.s", src);
    ASSERT_EQ(run({"-q", "-pOrvoB", "-l", "-r", "demo.s"}), 0) << output();
    const std::string text = listing("demo.lst");
    const std::vector<std::string> p = pages(text);
    // Page 1 the source, then the counts, then the opcode pages, then totals.
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[1].substr(0, page(2, "Machine Instruction Reference Count").size()),
              page(2, "Machine Instruction Reference Count"));
    EXPECT_NE(p[1].find("\n                NOP 11\n"), std::string::npos);
    EXPECT_NE(p[1].find("\n                RLC 1\n"), std::string::npos);
    EXPECT_NE(p[1].find("\n                 LD 0\n"), std::string::npos);
    // Opcode page 0: the counter of 11 widens the columns to three places.
    std::string labels = " ";
    for (const char* l : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"})
        labels += std::string("  ") + l;
    std::string zeros0 = "0 11";
    for (int i = 0; i < 15; ++i) zeros0 += "  0";
    EXPECT_NE(text.find("Machine Instruction Page 0 Reference Counts. \n" + labels + "\n" + zeros0 + "\n"),
              std::string::npos)
        << text;
    // The page behind the CB prefix counts RLC (CB 07) in two-place columns.
    bool found = false;
    for (const std::string& pg : p)
        if (pg.find("Reference Counts. CB \n") != std::string::npos) {
            found = true;
            EXPECT_NE(pg.find("\n0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0\n"), std::string::npos) << pg;
        }
    EXPECT_TRUE(found);
    const std::string totals = "    0 Warnings\n    0 Errors\n";
    EXPECT_EQ(p.back().substr(p.back().size() - totals.size()), totals);
}

TEST_F(Listing, HeaderShowsDayMonthAndTwoDigitYear) {
    std::tm when{};
    when.tm_mday = 11;
    when.tm_mon = 11;
    when.tm_year = 2026 - 1900;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    EXPECT_EQ(lstHeaderText(when), "Norvane Macro Assembler.  Version K2.14    11-Dec-26    09:05:03 ");
    when.tm_mon = 0;
    when.tm_mday = 2;
    when.tm_year = 2000 - 1900;
    EXPECT_EQ(lstHeaderText(when), "Norvane Macro Assembler.  Version K2.14    02-Jan-00    09:05:03 ");
    // The console program's form has no trailing space.
    EXPECT_EQ(lstConsoleDateText(when), "02-Jan-00    09:05:03");
}

TEST_F(Listing, ConsoleProgramHeader) {
    write("demo.s", "\tnop\n");
    ASSERT_EQ(std::system((std::string(QASM_BIN) + " -q -pOrvoB -l demo.s > /dev/null").c_str()), 0);
    const std::string text = listtext::readFile("demo.lst");
    // No space after the time: three spaces before "Page:".
    EXPECT_EQ(stableDate(text).substr(0, kHeadText.size() + kDateTime.size() + 14),
              kHeadText + kDateTime + "   Page:    1\n")
        << text;
}

TEST(ListingDecision, SwitchesAndLineKinds) {
    constexpr std::uint32_t all = kOptListSwitches;
    auto off = [](std::initializer_list<int> bits) {
        std::uint32_t f = all;
        for (int b : bits) f &= ~(1u << b);
        return f;
    };
    constexpr std::uint32_t macro = kOptMacroLine, skip = kOptFalseBranch, gen = kOptGenerated;
    struct Case {
        std::uint32_t flags;
        LineListing expected;
    };
    const Case cases[] = {
        {all, LineListing::WithContinuation},
        {off({19}), LineListing::Hidden},
        {off({20}), LineListing::Listed},
        {all | skip, LineListing::WithContinuation},
        {off({23}) | skip, LineListing::Hidden},
        {off({23}), LineListing::WithContinuation},  // bit 23 only matters for skipped lines
        {off({25}) | gen, LineListing::Hidden},
        {all | macro, LineListing::WithContinuation},
        {off({21}) | macro, LineListing::Listed},
        {off({21}), LineListing::WithContinuation},
        {off({22}) | macro, LineListing::Hidden},
        {off({24}) | macro | skip, LineListing::Hidden},
        {off({24}) | skip, LineListing::WithContinuation},
        {off({26}) | macro | gen, LineListing::Hidden},
        {off({26}) | gen, LineListing::WithContinuation},
        {off({19}) | macro, LineListing::Hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        EXPECT_EQ(lstListDecision(c.flags), c.expected);
    }
}

TEST(ListingCut, DisplayColumnsWithTabs) {
    struct Case {
        std::string in;
        int width, tab;
        std::string out;
        bool cut;
    };
    const Case cases[] = {
        {std::string(100, 'x') + "\n", 80, 4, std::string(80, 'x') + "\n", true},
        {std::string(80, 'x') + "\n", 80, 4, std::string(80, 'x') + "\n", false},
        {"\tabcdef\n", 8, 4, "\tabcd\n", true},
        {"\tabcdef\n", 8, 8, "\t\n", true},  // the tab reaches column 8, the first letter 9
        {"ab\tc\n", 9, 8, "ab\tc\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string t = c.in;
        EXPECT_EQ(lstCutToWidth(t, c.width, c.tab), c.cut);
        EXPECT_EQ(t, c.out);
    }
}

// The listing driven line by line, as the pass loop and the emitters do.
class ListingLines : public Listing {
protected:
    void SetUp() override {
        Listing::SetUp();
        lstInitState();
        saved_ = g_asm;
        g_asm.pass = 2;
        g_asm.optionFlags = kOptListing | kOptListSwitches;
        g_asm.source = &source_;
        lexPassStart(2);  // the statement line: an empty one
        lstOpen("demo.s", "lines.lst");
    }
    void TearDown() override {
        lstClose(false);
        lstInitState();
        g_asm.pass = saved_.pass;
        g_asm.optionFlags = saved_.optionFlags;
        // The records of an earlier run lie in released memory.
        g_asm.source = nullptr;
        Listing::TearDown();
    }
    // The body of the listing: everything behind the page-1 header.
    std::string body() {
        lstClose(false);
        const std::string text = listing("lines.lst");
        const std::string head = page(1, kColumns);
        EXPECT_EQ(text.substr(0, head.size()), head);
        return text.size() > head.size() ? text.substr(head.size()) : "";
    }
    SourceRecord source_{nullptr, nullptr, "demo.s", "demo.s", 'B', ' ', 7};
    AsmState saved_;
};

TEST_F(ListingLines, WordAndLongUnitsAndValueLines) {
    const std::uint8_t words[12] = {0x34, 0x12, 0x78, 0x56, 1, 0, 2, 0, 3, 0, 4, 0};
    lstObjectRange(0x100, 2, 6, words);  // 4 words, then 2 on a continuation line
    lstSourceLine();
    const std::uint8_t longs[4] = {0x78, 0x56, 0x34, 0x12};
    lstObjectRange(0x200, 4, 1, longs);
    lstSourceLine();
    // Units emitted one at a time join into one line.
    lstObjectUnit(0x10, 1, 0xAA);
    lstObjectUnit(0x11, 1, 0xBB);
    lstSourceLine();

    SymbolRecord sym{};
    sym.kind = kKindAbsolute;
    sym.valueType = kTypeInteger;
    sym.value.i = 0x1234;
    lstValueLine(&sym);
    lstSourceLine();
    sym.valueType = kTypeFloat;
    sym.value.d = 1.5;
    lstValueLine(&sym);
    lstSourceLine();
    sym.valueType = kTypeText;
    sym.value.s = "a text longer than the eight places";
    lstValueLine(&sym);
    lstSourceLine();

    // Three bytes from the module's count: one shown, the rest continued.
    const std::uint8_t bytes[3] = {0xED, 0x4D, 0x01};
    g_asm.optionFlags |= 1;
    lstObjectRange(0x20, 1, 3, bytes);
    lstSourceLine();
    g_asm.optionFlags &= ~kOptListCountMask;

    const std::string line = "\n";
    // Object columns are 29 characters wide, whatever they hold.
    auto col = [](std::string s) {
        s.resize(29, ' ');
        return s;
    };
    const std::string type = "B        7 ", contType = "B  d     7\n";
    const std::string expected = col("00000100 1234 5678 0001 0002 ") + type + line +
                                 col("00000104 0003 0004 ") + contType +
                                 col("00000200 12345678 ") + type + line +
                                 col("00000010 AA BB ") + type + line +
                                 col(std::string(19, ' ') + "00001234") + type + line +
                                 col(std::string(19, ' ') + "     1.5") + type + line +
                                 col(std::string(19, ' ') + "a text l") + type + line +
                                 col("00000020 ED ") + type + line +
                                 col("00000021 4D 01 ") + "B        7\n";
    EXPECT_EQ(body(), expected);
}

// Six bytes a line; the last continuation line may hold a single one.
TEST_F(ListingLines, ContinuationLineWithASingleUnit) {
    auto col = [](std::string s) {
        s.resize(29, ' ');
        return s;
    };
    const std::string first = "B        7 \n", continued = "B  d     7\n";
    struct Case {
        std::int32_t count;
        std::string expected;
    };
    const Case cases[] = {
        {7, col("00000000 01 02 03 04 05 06 ") + first + col("00000006 07 ") + continued},
        {13, col("00000000 01 02 03 04 05 06 ") + first + col("00000006 07 08 09 0A 0B 0C ") + continued +
                 col("0000000C 0D ") + continued},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::uint8_t bytes[13];
        for (std::int32_t i = 0; i < c.count; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
        lstObjectRange(0, 1, c.count, bytes);
        lstSourceLine();
        expected += c.expected;
    }
    EXPECT_EQ(body(), expected);
}

TEST_F(ListingLines, MessagesAfterTheirLineAndAtMostTwenty) {
    for (int i = 0; i < 25; ++i) lstQueueMessage(("demo.s: line 0007: QASM-E0005 Error: Syntax error " + std::to_string(i) + "\n").c_str());
    lstQueueText("note");
    lstSourceLine();
    // A line that is not listed still gets its messages.
    g_asm.optionFlags &= ~(1u << 19);
    lstQueueText("hidden line's note\n");
    lstSourceLine();
    const std::string text = body();
    const std::string line = "\n";
    std::string expected = std::string(29, ' ') + "B        7 " + line;
    for (int i = 0; i < 20; ++i) expected += "demo.s: line 0007: QASM-E0005 Error: Syntax error " + std::to_string(i) + "\n";
    expected += std::string(29, ' ') + "B n     7 hidden line's note\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ListingLines, SymbolTableValueKinds) {
    nameInit();
    symInit();
    auto make = [](const char* name, std::uint8_t kind, std::uint8_t type) {
        SymbolRecord* s = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern(name)});
        s->kind = kind;
        s->valueType = type;
        return s;
    };
    SymbolRecord* ext = make("Ext", kKindExternal, kTypeInteger);
    ext->binding = kBindExternal;
    make("ratio", kKindAbsolute, kTypeFloat)->value.d = 0.25;
    make("greeting", kKindAbsolute, kTypeText)->value.s = "hello";
    make("count", kKindAbsolute, kTypeInteger)->value.i = -1;
    // Section names: listed when used, never when predefined or bookkeeping.
    SectionRecord used{}, unused{}, predefined{}, bookkeeping{};
    used.flags = kSectUsed;
    predefined.flags = kSectUsed | kSectPredefined;
    bookkeeping.flags = kSectUsed;
    bookkeeping.kind = kSectionBookkeeping;
    for (auto [name, sect] : {std::pair{"code", &used}, {"spare", &unused}, {".text", &predefined}, {"$Pad", &bookkeeping}}) {
        SymbolRecord* s = make(name, kKindRelocatable, kTypeInteger);
        s->section = sect;
        sect->symbol = s;
    }
    SymbolRecord* label = make("Alpha", kKindRelocatable, kTypeInteger);
    label->value.i = 0x12;
    label->section = &used;

    lstSymbolTable();
    lstClose(false);
    const std::string text = listing("lines.lst");
    const std::string head = page(1, "Symbol Name                      Value\t  Section");
    ASSERT_EQ(text.substr(0, head.size()), head);
    const std::string rows = text.substr(head.size());
    auto row = [](const char* name, const std::string& value, const char* section) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%-32.32s %s %s\n", name, value.c_str(), section);
        return std::string(buf);
    };
    EXPECT_EQ(rows, row("Alpha", "00000012", "code") + row("code", "Section ", "code") + row("count", "FFFFFFFF", "") +
                        row("Ext", "External", "") + row("greeting", "hello", "") + row("ratio", "0.25", "") +
                        "\n    6 Symbols.\n");
}

TEST_F(Listing, CrossReferenceLinesHoldSevenEntries) {
    std::string src = "x:\tnop\n";
    for (int i = 0; i < 8; ++i) src += "\tjp x\n";
    write("demo.s", src);
    ASSERT_EQ(run({"-q", "-pOrvoB", "-l", "-x", "demo.s"}), 0) << output();
    const std::string text = listing("demo.lst");
    EXPECT_NE(text.find(page(2, "Symbol Name                      References") +
                        "x                                    1*    2     3     4     5     6     7 \n"
                        "                                     8     9 \n" +
                        page(3, "")),
              std::string::npos)
        << text;
}

TEST_F(Listing, FileFailuresAreFatal) {
    write("demo.s", "\tnop\n");
    EXPECT_EQ(run({"-q", "-pOrvoB", "-lno/such/folder/x.lst", "demo.s"}), 15);
    EXPECT_EQ(output(), "demo.s: line 0001: QASM-F0011 Fatal: Error opening listing file 'no/such/folder/x.lst'\n");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(run({"-q", "-pOrvoB", "-l/dev/full", "demo.s"}), 15);
    EXPECT_NE(output().find("QASM-F0012 Fatal: Error writing listing file\n"), std::string::npos) << output();
    EXPECT_TRUE(leftovers().empty());
}

// ---- Messages and source control, end to end.

TEST_F(Listing, ErrorAndWarningMessages) {
    struct Case {
        std::string source;
        int code;
        std::string out;
    };
    const Case cases[] = {
        {"\t.emsg \"bad \" + \"thing\"\n", 1, "demo.s: line 0001: QASM-E0001 Error: bad thing\n"},
        {"\t.error \"e\"\n\t.wmsg \"w\"\n", 1,
         "demo.s: line 0001: QASM-E0001 Error: e\ndemo.s: line 0002: QASM-W0001 Warning: w\n"},
        {"\twarning \"w\"\n", 0, "demo.s: line 0001: QASM-W0001 Warning: w\n"},
        {"\t.emsg 5\n", 1, "demo.s: line 0001: QASM-E0111 Error: Expected a string expression\n"},
        {"\t.mmsg 3, \"counted\"\n", 1, "demo.s: line 0001: QASM-E0001 Error: counted\n"},
        {"\t.mmsg , \"empty first\"\n", 1, "demo.s: line 0001: QASM-E0001 Error: empty first\n"},
        {"\t.mmsg 3\n", 1, "demo.s: line 0001: QASM-E0099 Error: Expected a comma (,)\n"},
        {"\t.mmsg \"a\", \"b\"\n", 1, "demo.s: line 0001: QASM-E0058 Error: Invalid operand\n"},
        {"\t.mmsg 3, 4\n", 1, "demo.s: line 0001: QASM-E0058 Error: Invalid operand\n"},
        {"\t.mmsg \"only in the listing\"\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        write("demo.s", c.source);
        EXPECT_EQ(run({"-q", "-pOrvoB", "demo.s"}), c.code);
        EXPECT_EQ(output(), c.out);
    }
}

TEST_F(Listing, ExitEndsTheRunInPassTwo) {
    write("demo.s", "\tnop\n\t.exit \"stop \" + \"now\"\n\tnop\n");
    EXPECT_EQ(run({"-q", "-pOrvoB", "-l", "-o", "demo.s"}), 15);
    EXPECT_EQ(output(), "demo.s: line 0002: QASM-F0002 Fatal: stop now\n");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_FALSE(std::filesystem::exists("demo.o"));
    // The listing stops where the run stopped: no totals.
    EXPECT_EQ(listing("demo.lst"), page(1, kColumns) + "00000000 00                  A        1 \tnop\n");
}

TEST_F(Listing, CommentSkipsUpToItsDelimiter) {
    write("demo.s",
          "\t.comment /one line/\n"
          "\tnop\n"
          "\tcomment !start\n"
          "\tnot assembled 1\n"
          "\tnot assembled 2\n"
          "end here! also skipped\n"
          "\tnop\n"
          "\t.comment\n"
          "\t.comment 5\n");
    EXPECT_EQ(run({"-q", "-pOrvoB", "-l", "demo.s"}), 0) << output();
    const std::string text = listing("demo.lst");
    EXPECT_NE(text.find("00000000 00                  A        2 \tnop\n"), std::string::npos) << text;
    EXPECT_NE(text.find("                             A        4 \tnot assembled 1\n"), std::string::npos);
    EXPECT_NE(text.find("                             A        6 end here! also skipped\n"), std::string::npos);
    EXPECT_NE(text.find("00000001 00                  A        7 \tnop\n"), std::string::npos) << text;
}

TEST_F(Listing, EndGivesTheEntryPoint) {
    write("demo.s", "\t.org 100h\nstart:\tnop\n\t.end start + 2\n\tnot assembled\n\t.exit \"not run\"\n");
    ASSERT_EQ(run({"-q", "-pOrvoB", "-a", "-o", "demo.s"}), 0) << output();
    EXPECT_EQ(listtext::readFile("demo.hex"), ":0101000000FE\n:00010203FA\n:00010201FC\n");

    // In a relocatable section the value is the label's offset, with a
    // relocation through the section.
    write("demo.s", "\tnop\n\tnop\nstart:\tnop\n\t.end start\n");
    ASSERT_EQ(run({"-q", "-pOrvoB", "-o", "demo.s"}), 0) << output();
    ObjFile obj;
    ASSERT_TRUE(readObject("demo.o", obj));
    const ObjSection* entry = obj.section("$Entry");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data, (std::vector<std::uint8_t>{0x02, 0x00}));
    EXPECT_EQ(entry->relocations.size(), 1u);

    // Without an operand nothing goes to "$Entry".
    write("demo.s", "\tnop\n\t.end\n\tjunk\n");
    ASSERT_EQ(run({"-q", "-pOrvoB", "-o", "demo.s"}), 0) << output();
    ObjFile plain;
    ASSERT_TRUE(readObject("demo.o", plain));
    EXPECT_EQ(plain.section("$Entry"), nullptr);
}

TEST_F(Listing, EndOperandErrors) {
    struct Case {
        std::string source;
        std::string out;
    };
    const Case cases[] = {
        {"\t.end 10000H\n", "demo.s: line 0001: QASM-E0073 Error: Operand out of range\n"},
        {"\t.end \"text\"\n", "demo.s: line 0001: QASM-E0058 Error: Invalid operand\n"},
        {"\t.end nowhere\n", "demo.s: line 0001: QASM-E0012 Error: Symbol 'nowhere' is not defined\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        write("demo.s", c.source);
        EXPECT_EQ(run({"-q", "-pOrvoB", "demo.s"}), 1);
        EXPECT_EQ(output().substr(0, c.out.size()), c.out);
    }
}

}  // namespace
