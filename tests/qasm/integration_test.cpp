// The source language as a whole: include files, macros and repeat blocks,
// conditional and structured assembly, the symbol directives and the listing,
// through whole runs with the Orvo module.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "asmfixture.h"
#include "common/orvo_bound_run.h"
#include "listingtext.h"
#include "qasm/core/module/module.h"

namespace {

using listtext::stableDate;

// The build names the fixture folder by its absolute path: __FILE__ may be
// relative to the folder the compiler ran in, which is not where the test runs.
const std::filesystem::path kFixtures = QASM_TEST_FIXTURES;

class Integration : public OrvoBoundRunTest {
protected:

    // The lines of the first page below its column header.
    static std::string firstPageBody(const std::string& listing) {
        const std::string columns = "Location Object              Type  Line Source\n";
        const std::size_t from = listing.find(columns);
        if (from == std::string::npos) return "<no column header>";
        const std::size_t start = from + columns.size();
        const std::size_t end = listing.find('\f', start);
        return listing.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    // Writes the files, assembles "main.s" with a listing and returns the
    // first page's body.
    std::string listFirstPage(const std::map<std::string, std::string>& files, int expectedExit = 0) {
        for (const auto& [name, text] : files) write(name, text);
        EXPECT_EQ(run({"-q", "-pOrvoN", "-l", "main.s"}), expectedExit) << output();
        return firstPageBody(listtext::readFile("main.lst"));
    }
};

// ---- One listing over a source that uses every kind of listed line.

TEST_F(Integration, WholeListingMatchesTheExpectedText) {
    const std::filesystem::path dir = kFixtures / "whole";
    for (const char* name : {"main.s", "defs.inc"})
        std::filesystem::copy_file(dir / name, name, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(run({"-q", "-pOrvoN", "-l", "-t", "-x", "-r", "main.s"}), 1);
    EXPECT_EQ(output(), "main.s: line 0029: QASM-E0012 Error: Symbol 'missing' is not defined\n");
    EXPECT_EQ(stableDate(listtext::readFile("main.lst")), listtext::readFile((dir / "main.lst").string()));
}

// ---- Which lines the listing switches keep.

// Each line of the full listing with its kind: n plain, f false branch,
// F false branch inside an expansion, g generated, G generated inside an
// expansion, m expansion line, c continuation of an expansion line.
struct TaggedLine {
    char kind;
    const char* text;
};

const TaggedLine kSwitchLines[] = {
    {'n', "                             A        2 two\t.macro\n"},
    {'n', "                             A        3 \t.if 0\n"},
    {'n', "                             A        4 \tnop\n"},
    {'n', "                             A        5 \t.endif\n"},
    {'n', "                             A        6 \t.$if a == 1\n"},
    {'n', "                             A        7 \tnop\n"},
    {'n', "                             A        8 \t.$endif\n"},
    {'n', "                             A        9 \t.byte 1,2,3,4,5,6,7,8\n"},
    {'n', "                             A       10 \t.endm\n"},
    {'n', "                             A       11 \t.if 0\n"},
    {'f', "                             A       12 \tld a,2\n"},
    {'n', "                             A       13 \t.else\n"},
    {'n', "00000000 3E 03               A       14 \tld a,3\n"},
    {'n', "                             A       15 \t.endif\n"},
    {'n', "                             A       16 \ttwo\n"},
    {'m', "                             A+      16 \t.if 0\n"},
    {'F', "                             A+      16 \tnop\n"},
    {'m', "                             A+      16 \t.endif\n"},
    {'m', "                             A+      16 \t.$if a == 1\n"},
    {'G', "00000002 FE 01               A+*     16 \tcp\tA,1\n"},
    {'G', "00000004 C2 08 00            A+*     16 \tjp\tnz,$L000002\n"},
    {'G', "00000007                     A+*     16 $L000001:\n"},
    {'m', "00000007 00                  A+      16 \tnop\n"},
    {'m', "                             A+      16 \t.$endif\n"},
    {'G', "00000008                     A+*     16 $L000002:\n"},
    {'m', "00000008 01 02 03 04 05 06   A+      16 \t.byte 1,2,3,4,5,6,7,8\n"},
    {'c', "0000000E 07 08               A+ d    16\n"},
    {'n', "                             A       17 \t.$if a == 1\n"},
    {'g', "00000010 FE 01               A *     17 \tcp\tA,1\n"},
    {'g', "00000012 C2 16 00            A *     17 \tjp\tnz,$L000004\n"},
    {'g', "00000015                     A *     17 $L000003:\n"},
    {'n', "00000015 00                  A       18 \tnop\n"},
    {'n', "                             A       19 \t.$endif\n"},
    {'g', "00000016                     A *     19 $L000004:\n"},
};

const char* const kSwitchSource =
    "two\t.macro\n"
    "\t.if 0\n"
    "\tnop\n"
    "\t.endif\n"
    "\t.$if a == 1\n"
    "\tnop\n"
    "\t.$endif\n"
    "\t.byte 1,2,3,4,5,6,7,8\n"
    "\t.endm\n"
    "\t.if 0\n"
    "\tld a,2\n"
    "\t.else\n"
    "\tld a,3\n"
    "\t.endif\n"
    "\ttwo\n"
    "\t.$if a == 1\n"
    "\tnop\n"
    "\t.$endif\n";

TEST_F(Integration, ListingSwitchesSelectExpansionFalseBranchAndGeneratedLines) {
    struct Case {
        const char* first;   // line 1 of the source
        const char* hidden;  // kinds of lines the switch hides
    };
    const Case cases[] = {
        {"; everything", ""},
        {"\t.mnolist", "mcFG"},
        {"\tmaclist off", "mcFG"},
        {"\t.print nomacro", "mcFG"},
        {"\t.fcnolist", "fF"},
        {"\t.clist off", "fF"},
        {"\t.print nologic", "fF"},
        {"\t.print nomlogic", "F"},
        {"\t.print nostruct", "gG"},
        {"\t.print nomstruct", "G"},
        {"\t.print nomdata", "c"},
        {"\t.print nodata", "c"},
        {"\t.print nomacro, nologic, nostruct", "mcFGfg"},
        {"\t.mnolist\n\t.mlist", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string first = std::string(c.first) + "\n";
        // A switch of two lines shifts every line number by one.
        const bool twoLines = first.find('\n') + 1 != first.size();
        std::string expected;
        if (!twoLines) {
            expected = "                             A        1 " + first;
            for (const TaggedLine& l : kSwitchLines)
                if (std::string(c.hidden).find(l.kind) == std::string::npos) expected += l.text;
            EXPECT_EQ(listFirstPage({{"main.s", first + kSwitchSource}}), expected);
        } else {
            // Switched off and on again before the macro is expanded: the
            // expansion is listed as if never switched.
            const std::string body = listFirstPage({{"main.s", first + kSwitchSource}});
            EXPECT_NE(body.find("00000008 01 02 03 04 05 06   A+      17 \t.byte 1,2,3,4,5,6,7,8\n"
                                "0000000E 07 08               A+ d    17\n"),
                      std::string::npos)
                << body;
        }
    }
}

TEST_F(Integration, IncludeLinesCarryTheLetterOfTheirFile) {
    const std::string body = listFirstPage({
        {"main.s", "\tnop\n\t.include \"b.inc\"\n\tnop\n"},
        {"b.inc", "\t.byte 1\nm\t.macro\n\t.byte 2\n\t.endm\n\t.include \"c.inc\"\n\tm\n"},
        {"c.inc", "\t.byte 3\n"},
    });
    EXPECT_EQ(body,
              "00000000 00                  A        1 \tnop\n"
              // The include line belongs to the file it stands in.
              "                             A        2 \t.include \"b.inc\"\n"
              "00000001 01                  B        1 \t.byte 1\n"
              "                             B        2 m\t.macro\n"
              "                             B        3 \t.byte 2\n"
              "                             B        4 \t.endm\n"
              "                             B        5 \t.include \"c.inc\"\n"
              "00000002 03                  C        1 \t.byte 3\n"
              "                             B        6 \tm\n"
              "00000003 02                  B+       6 \t.byte 2\n"
              "00000004 00                  A        3 \tnop\n");
}

TEST_F(Integration, FailedIncludeKeepsTheLineInItsFile) {
    const std::string body = listFirstPage({{"main.s", "\t.include \"none.inc\"\n\tnop\n"}}, 1);
    EXPECT_EQ(body,
              "                             A        1 \t.include \"none.inc\"\n"
              "main.s: line 0001: QASM-E0063 Error: Cannot open file 'none.inc'\n"
              "00000000 00                  A        2 \tnop\n");
}

// ---- Values on equate and member lines.

TEST_F(Integration, EquateAndMemberLinesShowTheirValues) {
    const std::string body = listFirstPage({{"main.s",
                                             "ratio\t.equ\t1.5\n"
                                             "K\t.set\t1\n"
                                             "K\t.set\tK+1\n"
                                             "reg\t.equ\tb\n"
                                             "\t.struct\n"
                                             "ua\t.byte\n"
                                             "ub\t.long\n"
                                             "ue\t.endstruct\n"
                                             "PT\t.struct\n"
                                             "px\t.int\n"
                                             "py\t.int 2\n"
                                             "pz\t.endstruct\n"
                                             "big\t.equ\t-1\n"
                                             "\t.byte\tPT.py, pz\n"}});
    EXPECT_EQ(body,
              "                        1.5  A        1 ratio\t.equ\t1.5\n"
              "                   00000001  A        2 K\t.set\t1\n"
              // Each new value of a redefinable symbol on its own line.
              "                   00000002  A        3 K\t.set\tK+1\n"
              "                   B         A        4 reg\t.equ\tb\n"
              "                             A        5 \t.struct\n"
              "                   00000000  A        6 ua\t.byte\n"
              "                   00000004  A        7 ub\t.long\n"
              "                   00000008  A        8 ue\t.endstruct\n"
              "                             A        9 PT\t.struct\n"
              // Members of a named structure have no symbols of their own:
              // their offsets are shown.
              "                   00000000  A       10 px\t.int\n"
              "                   00000002  A       11 py\t.int 2\n"
              "                   00000006  A       12 pz\t.endstruct\n"
              "                   FFFFFFFF  A       13 big\t.equ\t-1\n"
              "00000000 02 06               A       14 \t.byte\tPT.py, pz\n");
}

// ---- Macro variables set by .asg and .eval.

TEST_F(Integration, AsgAndEvalSetTheVariablesOfTheExpansion) {
    struct Case {
        const char* source;
        const char* line;  // the listed line that shows the outcome
    };
    const Case cases[] = {
        // A .var variable takes a text, then a value; both substitution
        // forms see the new value.
        {"m\t.macro\n\t.var t, n\n\t.asg \"3\", t\n\t.eval t*2, n\n\t.byte t, n, :n:\n\t.endm\n\tm\n",
         "00000000 03 06 06            A+       7 \t.byte t, n, 6\n"},
        // A formal parameter is replaced in the same way.
        {"m\t.macro a\n\t.asg \"9\", a\n\t.byte a, \\a\n\t.endm\n\tm 1\n",
         "00000000 09 09               A+       5 \t.byte a, 9\n"},
        // A repeat block inside the expansion counts with the outer
        // macro's variable.
        {"fill\t.macro n\n\t.var i\n\t.eval 0, i\n\t.loop n\n\t.byte i\n\t.eval i+1, i\n\t.endm\n\t.endm\n\tfill 3\n",
         "00000002 02                  A+       9 \t.byte i\n"},
        // Each call starts with its own variables.
        {"m\t.macro v\n\t.var k\n\t.eval v+10, k\n\t.byte k\n\t.endm\n\tm 1\n\tm 2\n",
         "00000001 0C                  A+       7 \t.byte k\n"},
        // Outside an expansion the same name is an ordinary substitution
        // symbol.
        {"\t.asg \"4\", t\n\t.byte t\n", "00000000 04                  A        2 \t.byte t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string body = listFirstPage({{"main.s", c.source}});
        EXPECT_NE(body.find(c.line), std::string::npos) << body;
        EXPECT_EQ(output(), "");
    }
}

// ---- Equates of "?" names inside expansions.

TEST_F(Integration, LocalEquatesBelongToEachExpansion) {
    const std::string body = listFirstPage({{"main.s",
                                             "k?\t.equ\t1\n"
                                             "twice\t.macro v\n"
                                             "k?\t.equ\tv\n"
                                             "\t.byte k?\n"
                                             "\t.endm\n"
                                             "\ttwice 5\n"
                                             "\ttwice 6\n"
                                             "\t.byte k?\n"}});
    EXPECT_EQ(body,
              "                   00000001  A        1 k?\t.equ\t1\n"
              "                             A        2 twice\t.macro v\n"
              "                             A        3 k?\t.equ\tv\n"
              "                             A        4 \t.byte k?\n"
              "                             A        5 \t.endm\n"
              "                             A        6 \ttwice 5\n"
              "                   00000005  A+       6 k?\t.equ\tv\n"
              "00000000 05                  A+       6 \t.byte k?\n"
              "                             A        7 \ttwice 6\n"
              "                   00000006  A+       7 k?\t.equ\tv\n"
              "00000001 06                  A+       7 \t.byte k?\n"
              "00000002 01                  A        8 \t.byte k?\n");
    // Within one expansion the name is still defined once.
    write("main.s", "m\t.macro\nk?\t.equ\t1\nk?\t.equ\t2\n\t.endm\n\tm\n");
    EXPECT_EQ(run({"-q", "-pOrvoN", "main.s"}), 1);
    EXPECT_EQ(output(), "main.s: line 0005: QASM-E0011 Error: Label 'k?' is already defined\n");
}

// ---- Messages, .exit and .end inside macros and include files.

TEST_F(Integration, MessagesExitAndEndInsideMacrosAndIncludes) {
    struct Case {
        std::map<std::string, std::string> files;
        int exitCode;
        std::string output;
    };
    const Case cases[] = {
        // Messages of an expansion carry the calling line, once (pass 2).
        {{{"main.s", "msg\t.macro t\n\t.emsg \"bad :t:\"\n\t.warn \"careful :t:\"\n\t.endm\n\tmsg one\n\tmsg two\n"}},
         1,
         "main.s: line 0005: QASM-E0001 Error: bad one\n"
         "main.s: line 0005: QASM-W0001 Warning: careful one\n"
         "main.s: line 0006: QASM-E0001 Error: bad two\n"
         "main.s: line 0006: QASM-W0001 Warning: careful two\n"},
        // Those of an include file carry its name and line.
        {{{"main.s", "\tnop\n\t.include \"w.inc\"\n"}, {"w.inc", "\tnop\n\t.warn \"in include\"\n"}},
         0,
         "w.inc: line 0002: QASM-W0001 Warning: in include\n"},
        // .exit ends the run in pass 2 where it stands.
        {{{"main.s", "stop\t.macro\n\tnop\n\t.exit \"stopped\"\n\tbogus\n\t.endm\n\tstop\n\tbogus\n"}},
         15,
         "main.s: line 0006: QASM-F0002 Fatal: stopped\n"},
        {{{"main.s", "\tnop\n\t.include \"x.inc\"\n\tbogus\n"}, {"x.inc", "\t.exit \"from include\"\n\tbogus\n"}},
         15,
         "x.inc: line 0001: QASM-F0002 Fatal: from include\n"},
        // .end in an include file or an expansion ends the whole source:
        // nothing behind it is assembled.
        {{{"main.s", "\t.include \"e.inc\"\n\tbogus\n\t.emsg \"not here\"\n"}, {"e.inc", "\t.end\n\tbogus\n"}}, 0, ""},
        {{{"main.s", "fin\t.macro\n\t.end\n\tbogus\n\t.endm\n\tfin\n\tbogus\n\t.emsg \"not here\"\n"}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.at("main.s"));
        for (const auto& [name, text] : c.files) write(name, text);
        EXPECT_EQ(run({"-q", "-pOrvoN", "main.s"}), c.exitCode);
        EXPECT_EQ(output(), c.output);
    }
}

TEST_F(Integration, ListingNotesOfAnExpansionCarryTheMacroMark) {
    const std::string body = listFirstPage({{"main.s", "mm\t.macro\n\t.mmsg \"note\"\n\t.endm\n\tmm\n\t.mmsg \"top\"\n"}});
    EXPECT_EQ(body,
              "                             A        1 mm\t.macro\n"
              "                             A        2 \t.mmsg \"note\"\n"
              "                             A        3 \t.endm\n"
              "                             A        4 \tmm\n"
              "                             A+       4 \t.mmsg \"note\"\n"
              "                             A+n     4 note\n"
              "                             A        5 \t.mmsg \"top\"\n"
              "                             A n     5 top\n");
}

TEST_F(Integration, EndInsideAnExpansionStopsTheListedObject) {
    const std::string body = listFirstPage({{"main.s", "fin\t.macro\n\t.byte 1\n\t.end\n\t.byte 2\n\t.endm\n\tfin\n\t.byte 3\n"}});
    EXPECT_EQ(body,
              "                             A        1 fin\t.macro\n"
              "                             A        2 \t.byte 1\n"
              "                             A        3 \t.end\n"
              "                             A        4 \t.byte 2\n"
              "                             A        5 \t.endm\n"
              "                             A        6 \tfin\n"
              "00000000 01                  A+       6 \t.byte 1\n"
              "                             A+       6 \t.end\n"
              "                             A+       6 \t.byte 2\n"
              "                             A        7 \t.byte 3\n");
}

}  // namespace
