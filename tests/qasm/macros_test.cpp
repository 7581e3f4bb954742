// Include files, macros and repeat blocks: both passes over small sources
// with the real directives, checked by the units they leave and the reports
// they give.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "asmfixture.h"
#include "dirfixture.h"
#include "objreader.h"
#include "qasm/core/macros/macros.h"

namespace {

using namespace dirfix;
using Units = std::vector<std::uint32_t>;
using Codes = std::vector<std::string>;

struct Result {
    Codes codes;
    Units units;
    std::string messages;
    int exitCode = -1;
};

void writeFile(const std::string& name, const std::string& text) {
    const std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

class Macros : public DirectiveFixture {
protected:
    // Both passes over `source` (as "src.asm") with the macro part and a
    // macro file; `pass1` and `pass2` run after each pass start.
    Result assembleMacros(const std::string& source, const std::function<void()>& pass1 = {},
                          const std::function<void()>& pass2 = {}) {
        const char* start = nullptr;
        Scan scan = assemble(source, 0, [&] {
            if (g_asm.pass != 1) {
                if (SectionRecord* s = start ? omfFindSection(start, 0) : nullptr) g_currentSection = s;
                if (pass2) pass2();
                return;
            }
            dirInit();
            macroInit();
            g_asm.macroFile = std::tmpfile();
            if (g_currentSection) start = g_currentSection->name;
            if (pass1) pass1();
        });
        Result r;
        r.messages = scan.messages;
        r.codes = reportCodes(scan.messages);
        r.exitCode = scan.exitCode;
        if (start) r.units = unitsOf(start);
        if (g_asm.macroFile) std::fclose(g_asm.macroFile);
        g_asm.macroFile = nullptr;
        return r;
    }

    struct Case {
        const char* source;
        Units units;
        Codes codes = {};
    };

    // Each source gives its units and its report codes, and no fatal report.
    template <std::size_t N>
    void check(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.source);
            const Result r = assembleMacros(c.source);
            EXPECT_EQ(r.exitCode, -1) << r.messages;
            EXPECT_EQ(r.codes, c.codes) << r.messages;
            EXPECT_EQ(r.units, c.units) << r.messages;
        }
    }
};

// ---- Macros.

TEST_F(Macros, ParametersAreSubstituted) {
    const Case cases[] = {
        // Positional parameters, by name and with each introducer.
        {"m .macro a, b\n .byte a, b\n .byte \\a+1, &b&, :a:\n .endm\n m 1, 2\n", {1, 2, 2, 2, 1}},
        // A formal without an argument is two double quotes; one given
        // empty is nothing.
        {"m .macro a, b\n .ascii \"[&b]\"\n .endm\n m 1\n", {'[', '"', ']'}},
        {"m .macro a, b\n .ascii \"[&b]\"\n .endm\n m 1,\n", {'[', ']'}},
        {"m .macro a, b\n .ascii \"[&a|&b]\"\n .endm\n m , 7\n", {'[', '|', '7', ']'}},
        // Angle brackets keep blanks and drop the brackets.
        {"m .macro t\n .byte t\n .endm\n m <1 + 2>\n", {3}},
        // Names are compared exactly: another spelling is left alone.
        {"m .macro a\n .ascii \"&A&a\"\n .endm\n m 5\n", {'&', 'A', '5'}},
        // A formal in the label field names the label.
        {"m .macro lab\nlab .byte 1\n .endm\n .byte 0\n m here\n .byte here\n", {0, 1, 1}},
        // Macro names are found in any case; the call's label is defined
        // where the expansion starts.
        {"Twice .macro v\n .byte v, v\n .endm\n .byte 0\nlab TWICE 4\n .byte lab\n", {0, 4, 4, 1}},
        // ":" name "(" gives the text as a string and keeps the parenthesis,
        // which the evaluator reads as a subscript.
        {"m .macro s\n .ascii :s(2)\n .endm\n m xy\n", {'y'}},
        // A macro defined inside a macro exists once the outer one ran.
        {"outer .macro\ninner .macro x\n .byte x\n .endm\n .endm\n outer\n inner 6\n", {6}},
        // A macro without parameters called with none, then with one.
        {"m .macro\n .byte 9\n .endm\n m\n m 1\n", {9, 9}, {"E0053"}},
    };
    check(cases);
}

TEST_F(Macros, LocalNamesBelongToEachExpansion) {
    const Case cases[] = {
        // Each expansion has its own "l?": no second definition, and each
        // reference finds its own expansion's label.
        {"s:\nm .macro v\nl? .byte v\n .byte l? - s\n .endm\n m 1\n m 2\n", {1, 0, 2, 2}},
        // A "?" name not defined in the body is the ordinary one.
        {"g?:\nm .macro\n .byte g? + 3\n .endm\n .byte 0\n m\n", {0, 3}},
        // A label defined by the body is visible to a nested expansion's
        // reference when the inner body does not define it.
        {"s:\ninner .macro\n .byte k? - s\n .endm\nm .macro\n .byte 0\nk? inner\n .endm\n m\n", {0, 1}},
    };
    check(cases);
}

TEST_F(Macros, ExitAndRecursionLimit) {
    const Case cases[] = {
        {"m .macro x\n .byte x\n .mexit\n .byte 0FFh\n .endm\n m 1\n m 2\n", {1, 2}},
        {"m .macro x\n .byte x\n .mexit x - 2\n .byte 0FFh\n .endm\n m 1\n m 2\n", {1, 2, 0xFF}},
        // A macro that calls itself expands twice, then gives error 54.
        {"r .macro\n .byte 7\n r\n .endm\n r\n", {7, 7}, {"E0054"}},
        // With a limit of 5 it expands five times.
        {"r .macro\n .maccntr 5\n .byte 7\n r\n .endm\n r\n", {7, 7, 7, 7, 7}, {"E0054"}},
        // Runaway mutual recursion stops at the limit as well.
        {"a .macro\n .byte 1\n b\n .endm\nb .macro\n .byte 2\n a\n .endm\n a\n", {1, 2, 1, 2}, {"E0054"}},
        // .mexit inside a repeat block of a macro leaves only the block.
        {"m .macro\n .loop\n .byte 3\n .mexit\n .endm\n .byte 4\n .endm\n m\n", {3, 4}},
    };
    check(cases);
}

TEST_F(Macros, ErrorsOfDefinitionsAndCalls) {
    const Case cases[] = {
        {"\t.endm\n .byte 1\n", {1}, {"E0036"}},
        {"m .macro\n .byte 1\n", {}, {"E0035"}},
        // A wrong trailer name is reported and still closes the definition.
        {"m .macro\n .byte 1\n .endm n\n .byte 2\n m\n", {2, 1}, {"E0037"}},
        {"\t.mexit\n", {}, {"E0055"}},
        {"\t.maccntr 3\n", {}, {"E0055"}},
        {"\t.var x\n", {}, {"E0055"}},
        // Without a name the body is still not assembled.
        {"\t.macro\n .byte 1\n .endm\n .byte 2\n", {2}, {"E0009"}},
        {"m .macro a, a\n .byte a\n .endm\n m 3\n", {3}, {"E0024"}},
        {"m .macro a, 1\n .endm\n", {}, {"E0058"}},
        {"m .macro\n .endm\nm .macro\n .endm\n", {}, {"E0011"}},
        {"m .macro a\n .byte a\n .endm\n m 1, 2\n", {1}, {"E0053"}},
        // .var adds a parameter during the definition; in an expansion it
        // checks that the names are parameters.
        {"m .macro\n .var t\n .ascii \"<&t>\"\n .endm\n m\n", {'<', '>'}},
    };
    check(cases);
}

TEST_F(Macros, SubstitutionPastTheLineLimitIsAnError) {
    // 660 characters of body line plus a long argument: the expanded line
    // would pass the limit, so it is reported and not assembled in part.
    const std::string arg(40, '1');
    const std::string body = " .byte " + std::string(650, ' ') + "&a\n";
    const Result r = assembleMacros("m .macro a\n" + body + " .byte 2\n .endm\n m " + arg + "\n");
    EXPECT_EQ(r.codes, Codes{"E0001"}) << r.messages;
    EXPECT_NE(r.messages.find("src.asm: line 0005: QASM-E0001 Error: Source line contains too many characters"),
              std::string::npos)
        << r.messages;
    EXPECT_EQ(r.units, Units{2});
    // A macro comment is not copied, so its substitutions do not count.
    const Result comment = assembleMacros("m .macro a\n .byte 1 ;; " + std::string(20, 'x') + "&a&a\n .endm\n m " +
                                          std::string(400, '1') + "\n");
    EXPECT_TRUE(comment.codes.empty()) << comment.messages;
    EXPECT_EQ(comment.units, Units{1});
    // Just within the limit it assembles.
    const Result fits = assembleMacros("m .macro a\n .byte " + std::string(650, ' ') + "&a\n .endm\n m 7\n");
    EXPECT_TRUE(fits.codes.empty()) << fits.messages;
    EXPECT_EQ(fits.units, Units{7});
}

// ---- Repeat blocks.

TEST_F(Macros, RepeatBlocks) {
    const Case cases[] = {
        {"\t.loop 3\n .byte 9\n .endm\n", {9, 9, 9}},
        {"\t.rept 2\n .byte 1\n .endloop\n", {1, 1}},
        {"\t.loop 0\n .byte 9\n .endm\n .byte 1\n", {1}},
        {"\t.loop -1\n .byte 9\n .endm\n", {}, {"E0073"}},
        {"\t.irp x, \"7,8,9\"\n .byte x\n .endm\n", {7, 8, 9}},
        {"\t.irp x, \"1,,2\"\n .ascii \"<&x>\"\n .endm\n", {'<', '1', '>', '<', '>', '<', '2', '>'}},
        {"\t.irpc c, \"abc\"\n .byte '\\c'\n .endm\n", {'a', 'b', 'c'}},
        {"\t.irpc c, \"\"\n .byte 1\n .endm\n", {}},
        {"\t.irp x, 5\n .byte 1\n .endm\n", {}, {"E0115"}},
        // Nested blocks: the inner one is captured with the outer body.
        {"\t.loop 2\n .irpc c, \"12\"\n .byte c\n .endm\n .byte 0\n .endm\n", {1, 2, 0, 1, 2, 0}},
        // A macro body holding a repeat block expands it at each call.
        {"m .macro n\n .irp x, \"1,2\"\n .byte x + n\n .endm\n .endm\n m 10\n m 20\n", {11, 12, 21, 22}},
        // .maccntr sets the repetitions that are left.
        {"\t.loop 10\n .byte 5\n .maccntr 1\n .endm\n", {5}},
        // An empty body is read once, however large the count.
        {"\t.loop 7FFFFFFFh\n .endm\n .byte 1\n", {1}},
        // Each repetition has "?" labels of its own.
        {"s:\n .loop 2\nl? .byte l? - s\n .endm\n", {0, 1}},
        // Labels on repeat blocks are defined where they stand.
        {"\t.byte 0\nhere .loop 1\n .byte here\n .endm\n", {0, 1}},
    };
    check(cases);
}

TEST_F(Macros, LoopWithoutCountRunsTenTwentyFourTimes) {
    const Result r = assembleMacros("\t.loop\n .byte 1\n .endm\n .byte 2\n");
    EXPECT_TRUE(r.codes.empty()) << r.messages;
    ASSERT_EQ(r.units.size(), 1025u);
    EXPECT_EQ(r.units.back(), 2u);
}

// A value pass 2 computes differently from pass 1 is reported, and pass 2
// still reads the statements pass 1 read, so that no line takes another
// line's tokens.
TEST_F(Macros, PassDifferencesAreErrorsAndPassOneIsFollowed) {
    SymbolRecord* n = nullptr;
    auto define = [&](std::int32_t value) {
        return [&n, value] {
            n = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern("N")});
            n->flags |= kSymDefined1 | kSymDefined2;
            n->kind = kKindAbsolute;
            n->valueType = 1;
            n->value.raw = 0;
            n->value.i = value;
            SymbolRecord* list = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern("S")});
            list->flags |= kSymDefined1 | kSymDefined2 | kSymSubstitution;
            list->kind = kKindAbsolute;
            list->valueType = 10;
            list->value.s = nameIntern(value == 2 ? "1,2" : "1,2,3");
        };
    };
    struct PassCase {
        const char* source;
        Units units;
        const char* message;
    };
    const PassCase cases[] = {
        {"\t.loop N\n .byte 1\n .endm\n .byte 2\n", {1, 1, 2},
         "src.asm: line 0001: QASM-E0004 Error: Phase error between passes (00000002!=00000003)"},
        {"m .macro\n .byte 1\n .mexit N - 2\n .byte 3\n .endm\n m\n .byte 2\n", {1, 3, 2},
         "src.asm: line 0006: QASM-E0004 Error: Phase error between passes (00000000!=00000001)"},
        {"r .macro\n .maccntr N\n .byte 7\n r\n .endm\n r\n", {7, 7},
         "src.asm: line 0006: QASM-E0004 Error: Phase error between passes (00000002!=00000003)"},
        // The list of an .irp, from a substitution symbol.
        {"\t.irp x, S\n .byte x\n .endm\n .byte 9\n", {1, 2, 9},
         "src.asm: line 0001: QASM-E0004 Error: Phase error between passes (00000002!=00000003)"},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.source);
        const Result r = assembleMacros(c.source, define(2), define(3));
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        EXPECT_EQ(r.units, c.units) << r.messages;
    }
}

// ---- Include files.

TEST_F(Macros, IncludeSearch) {
    writeFile("first/only.inc", " .byte 1\n");
    writeFile("second/only.inc", " .byte 2\n");
    writeFile("second/deep.inc", " .byte 3\n");
    writeFile("src/here.inc", " .byte 4\n");
    writeFile("second/here.inc", " .byte 5\n");
    writeFile("src/sub/x.inc", " .byte 6\n");
    writeFile("src/nested.inc", " .include \"here.inc\"\n");
    struct IncCase {
        const char* source;
        Units units;
        Codes codes = {};
        bool alt = false;  // the alternative syntax
    };
    // The -I list holds the path given last first.
    auto paths = [] { asmAddIncludePaths("first;second"); };
    const IncCase cases[] = {
        {" .include \"deep.inc\"\n", {3}},
        // Found in the path given last first.
        {" .include \"only.inc\"\n", {2}},
        // The including file's folder wins over the paths.
        {" .include \"here.inc\"\n", {4}},
        {" .include \"nested.inc\"\n", {4}},
        // A name with a folder is only tried as given; a backslash is a
        // folder separator.
        {" .include \"src/sub/x.inc\"\n", {6}},
        {" .include \"src\\sub\\x.inc\"\n", {6}},
        {" .include \"sub/x.inc\"\n", {}, {"E0063"}},
        {" .include \"nosuch.inc\"\n .byte 7\n", {7}, {"E0063"}},
        {" .include 5\n", {}, {"E0058"}},
        {" .copy \"deep.inc\"\n include \"deep.inc\"\n", {3, 3}},
        // In the alternative syntax the name may be a substitution symbol.
        {" .include F\n", {3}, {}, true},
        {" .include G\n", {}, {"E0115"}, true},
        {" .include F\n", {}, {"E0058"}},
    };
    for (const IncCase& c : cases) {
        SCOPED_TRACE(c.source);
        writeFile("src/main.asm", c.source);
        auto altSyntax = [&c] {
            if (!c.alt) return;
            g_asm.optionFlags |= kOptAltSyntax;
            SymbolRecord* f = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern("F")});
            f->flags |= kSymDefined1 | kSymDefined2 | kSymSubstitution;
            f->kind = kKindAbsolute;
            f->valueType = 10;
            f->value.s = nameIntern("deep.inc");
        };
        const Result r = assembleMacros("", [&] {
            altSyntax();
            paths();
            // The main source lies in "src".
            std::FILE* f = std::fopen("src/main.asm", "r");
            ASSERT_NE(f, nullptr);
            std::fclose(g_asm.source->file);
            g_asm.source->file = f;
            g_asm.source->path = nameIntern("src/main.asm");
        }, altSyntax);
        EXPECT_EQ(r.codes, c.codes) << r.messages;
        EXPECT_EQ(r.units, c.units) << r.messages;
    }
}

TEST_F(Macros, IncludeErrorsAndNesting) {
    // A file that includes itself: error 61 at its first inclusion.
    writeFile("self.inc", " .byte 1\n .include \"self.inc\"\n .byte 2\n");
    Result r = assembleMacros(" .include \"self.inc\"\n .byte 3\n");
    EXPECT_EQ(r.units, (Units{1, 2, 3}));
    EXPECT_EQ(r.messages, "self.inc: line 0002: QASM-E0061 Error: Recursive inclusion of file 'self.inc'\n");
    // Through another name of the same file as well.
    writeFile("loop/a.inc", " .include \"loop/b.inc\"\n");
    writeFile("loop/b.inc", " .include \"./loop/a.inc\"\n");
    r = assembleMacros(" .include \"loop/a.inc\"\n");
    EXPECT_EQ(r.codes, Codes{"E0061"}) << r.messages;
    // The main source is an open file too.
    r = assembleMacros(" .byte 1\n .include \"src.asm\"\n");
    EXPECT_EQ(r.codes, Codes{"E0061"}) << r.messages;
    EXPECT_EQ(r.units, Units{1});

    // Fifteen nested include files work; the sixteenth is refused.
    for (int i = 1; i <= 16; ++i)
        writeFile("n" + std::to_string(i) + ".inc",
                  " .byte " + std::to_string(i) + "\n .include \"n" + std::to_string(i + 1) + ".inc\"\n");
    writeFile("n17.inc", " .byte 17\n");
    r = assembleMacros(" .include \"n1.inc\"\n .byte 0\n");
    Units expected;
    for (std::uint32_t i = 1; i <= 15; ++i) expected.push_back(i);
    expected.push_back(0);
    EXPECT_EQ(r.units, expected);
    EXPECT_EQ(r.messages, "n15.inc: line 0002: QASM-E0060 Error: Include nesting limit exceeded\n");
}

// Pass 2 includes what pass 1 included, whatever happened to the files in
// between, so that it reads the statements pass 1 read.
TEST_F(Macros, IncludeOutcomeOfPassOneIsFollowed) {
    writeFile("gone.inc", " .byte 1\n");
    Result r = assembleMacros(" .include \"gone.inc\"\n .byte 2\n", {}, [] { std::remove("gone.inc"); });
    EXPECT_EQ(r.exitCode, 15);
    EXPECT_EQ(r.codes, Codes{"F0013"}) << r.messages;
    r = assembleMacros(" .include \"late.inc\"\n .byte 2\n", {}, [] { writeFile("late.inc", " .byte 1\n"); });
    EXPECT_EQ(r.codes, Codes{"E0063"}) << r.messages;
    EXPECT_EQ(r.units, Units{2});
}

TEST_F(Macros, IncludedLinesAreNumberedInTheirOwnFile) {
    writeFile("a.inc", " .byte 1\n .include \"b.inc\"\n bad\n");
    writeFile("b.inc", "\n .byte 2\n");
    Result r = assembleMacros(" .include \"a.inc\"\n .byte 3\n");
    EXPECT_EQ(r.units, (Units{1, 2, 3}));
    EXPECT_NE(r.messages.find("a.inc: line 0003: QASM-E0057"), std::string::npos) << r.messages;
    EXPECT_EQ(macroIncludeDepth(), 0);
}

// What the listing reads for each statement: the nesting letter, the
// marker of expansion lines and the macro-line flag, and the line number.
std::vector<std::string> g_seen;
void observingDirective(std::int32_t labelKind, const char* labelName, const void* row) {
    if (g_asm.pass == 2 && static_cast<const DirectiveRow*>(row)->number == kDirByte) {
        const SourceRecord* s = g_asm.source;
        g_seen.push_back(std::string(1, s->nesting) + s->marker + (asmOpt(kOptMacroLine) ? "M" : "-") +
                         std::to_string(s->line) + " " + s->baseName);
    }
    asmDirective(labelKind, labelName, row);
}

TEST_F(Macros, ReaderStateForTheListing) {
    writeFile("a.inc", "\n .byte 1\n .include \"b.inc\"\n m\n");
    writeFile("b.inc", " .byte 2\n");
    g_seen.clear();
    const Result r = assembleMacros("m .macro\n .byte 3\n .endm\n .include \"a.inc\"\n .byte 4\n m\n",
                                    [] { g_directiveHandler = observingDirective; });
    EXPECT_TRUE(r.codes.empty()) << r.messages;
    EXPECT_EQ(r.units, (Units{1, 2, 3, 4, 3}));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"B -2 a.inc", "C -1 b.inc", "B+M4 a.inc", "A -5 src.asm",
                                                "A+M6 src.asm"}));
    EXPECT_STREQ(lexCurrentLine(), "\n");
}

// The arguments as the macro-argument tests of conditional assembly see them.
void argumentsDirective(std::int32_t labelKind, const char* labelName, const void* row) {
    if (g_asm.pass == 2 && static_cast<const DirectiveRow*>(row)->number == kDirByte) {
        std::string seen = std::to_string(macroArgumentCount());
        for (std::int32_t n = 1; n <= 3; ++n) {
            const char* text = macroArgumentText(n);
            seen += text ? std::string(" [") + text + "]" : std::string(" -");
        }
        g_seen.push_back(seen);
    }
    asmDirective(labelKind, labelName, row);
}

TEST_F(Macros, ArgumentsGivenToTheInnermostExpansion) {
    g_seen.clear();
    const Result r = assembleMacros("m .macro a, b, c\n .byte 0\n .endm\n m 1,,3\n m\n m x\n m ,\n .byte 0\n",
                                    [] { g_directiveHandler = argumentsDirective; });
    EXPECT_TRUE(r.codes.empty()) << r.messages;
    EXPECT_EQ(g_seen, (std::vector<std::string>{"3 [1] [] [3]", "0 - - -", "1 [x] - -", "2 [] [] -", "0 - - -"}));
}

TEST_F(Macros, IncludeInsideMacroExpansion) {
    writeFile("part.inc", " .byte x\n");
    const Result r = assembleMacros("m .macro x\n .include \"part.inc\"\n .byte x + 1\n .endm\n m 1\n m 5\n");
    EXPECT_TRUE(r.codes.empty()) << r.messages;
    EXPECT_EQ(r.units, (Units{1, 2, 5, 6}));
}

TEST_F(Macros, ExitFromAnIncludeFileClosesIt) {
    // .mexit in a file included by the body leaves the file with the
    // expansion; the next call can include it again.
    writeFile("stop.inc", " .byte 1\n .mexit\n .byte 2\n");
    const Result r = assembleMacros("m .macro\n .include \"stop.inc\"\n .byte 9\n .endm\n m\n m\n .byte 3\n");
    EXPECT_TRUE(r.codes.empty()) << r.messages;
    EXPECT_EQ(r.units, (Units{1, 1, 3}));
}

// ---- The whole run.

class MacroRun : public AsmRunTest {};

TEST_F(MacroRun, DriverRunWithIncludePathsLeavesNoWorkFiles) {
    std::filesystem::create_directories("lib");
    write("lib/defs.inc", "twice .macro v\nl? .byte v, v\n .endm\n");
    write("main.s", " .include \"defs.inc\"\n twice 3\n .loop 2\n twice 4\n .endm\n");
    EXPECT_EQ(run({"-q", "-I", "lib", "-omain.o", "main.s"}), 0) << output();
    EXPECT_EQ(output(), "");
    ObjFile obj;
    ASSERT_TRUE(readObject("main.o", obj));
    // The default target's code section has 16-bit units.
    const ObjSection* code = obj.section("code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->data, (std::vector<std::uint8_t>{3, 0, 3, 0, 4, 0, 4, 0, 4, 0, 4, 0}));
    std::remove("main.o");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(MacroRun, OrvoInstructionsInMacros) {
    write("orvo.s",
          "load .macro reg, val\n ld reg, val\n .endm\n load a, 5\n .irp r, \"b,c\"\n load r, 1\n .endm\n");
    const std::string command = std::string(QASM_BIN) + " -q -pOrvoN -oorvo.o orvo.s 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ObjFile obj;
    ASSERT_TRUE(readObject("orvo.o", obj));
    const ObjSection* text = obj.section(".text");
    ASSERT_NE(text, nullptr);
    // ld a,n; ld b,n; ld c,n
    EXPECT_EQ(text->data, (std::vector<std::uint8_t>{0x3E, 5, 0x06, 1, 0x0E, 1}));
}

}  // namespace
