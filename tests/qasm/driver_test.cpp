// The assembler's command line, exit codes and the run's clean-up.
#include <cstring>

#include "asmfixture.h"
#include "names/arena.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/source/source.h"
#include "qasm/core/target/target.h"

namespace {

// Tests the command line at three depths. The parameterised usage cases run the whole assembler
// and compare its complete output; DriverOptions stops after option parsing and inspects g_asm;
// the plain AsmRunTest cases write a source, run it and check exit code, messages and leftover
// work files. Expected exit codes are 0 for a clean run, 1 for errors, 2 for usage and 15 for a
// fatal error. All of it shares the global g_asm, so values are read before the next run or parse.
struct UsageCase {
    std::vector<std::string> args;
    std::string message;  // "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase. The brackets make blanks inside an argument visible, as in "-I  ".
void PrintTo(const UsageCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << '[' << a << "] ";
}

class DriverUsage : public AsmRunTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(DriverUsage, ReportsMessageBannerAndUsageWithExitCode2) {
    // The source exists, so a case that names s.s fails because of its options and not because of
    // the file.
    write("s.s", "start:\n");
    const UsageCase& c = GetParam();
    EXPECT_EQ(run(c.args), 2);
    // An empty message adds no line of its own. The banner is expected even in the cases with -q.
    const std::string expected = kBanner + (c.message.empty() ? "" : c.message + "\n") + kUsage;
    EXPECT_EQ(output(), expected);
    EXPECT_TRUE(leftovers().empty());
}

const std::string kLongName(300, 'n');

// Tests are named by position, Case0 onwards, so a case inserted in the middle renumbers those
// after it. A repeated symbol is covered both within one -d list and across two -d options.
INSTANTIATE_TEST_SUITE_P(
    Options, DriverUsage,
    ::testing::Values(
        UsageCase{{}, "No source file specified."},
        UsageCase{{"-q"}, "No source file specified."},
        UsageCase{{"-?"}, ""},
        UsageCase{{"-q", "-?"}, ""},
        UsageCase{{"-a", "-a", "s.s"}, "Option 'a' repeated."},
        UsageCase{{"-g", "s.s", "-g"}, "Option 'g' repeated."},
        UsageCase{{"-lx.lst", "-l", "s.s"}, "Option 'l' repeated."},
        UsageCase{{"-W", "-W", "s.s"}, "Option 'W' repeated."},
        UsageCase{{"-z", "s.s"}, "Invalid option 'z'"},
        UsageCase{{"-", "s.s"}, "Invalid option ' '"},
        UsageCase{{"-\x01", "s.s"}, "Invalid option ' '"},
        UsageCase{{"s.s", "-p"}, "Option 'p' required a parameter."},
        UsageCase{{"s.s", "-d"}, "Option 'd' required a parameter."},
        UsageCase{{"s.s", "-I  "}, "Option 'I' required a parameter."},
        UsageCase{{"-d1x", "s.s"}, "Option 'd': '1x' is not a valid symbol."},
        UsageCase{{"-d$a", "s.s"}, "Option 'd': '$a' is not a valid symbol."},
        UsageCase{{"-da-b", "s.s"}, "Option 'd': 'a-b' is not a valid symbol."},
        UsageCase{{"-dA=1x", "s.s"}, "Option 'd': '1x' is not a valid symbol value."},
        UsageCase{{"-dA=%1G", "s.s"}, "Option 'd': '%1G' is not a valid symbol value."},
        UsageCase{{"-dA=1,A=2", "s.s"}, "Option 'd': 'A' is already defined."},
        UsageCase{{"-dA=1", "-d", "A", "s.s"}, "Option 'd': 'A' is already defined."},
        UsageCase{{"-d=1", "s.s"}, "Option 'd' syntax error."},
        UsageCase{{"-dA=", "s.s"}, "Option 'd' syntax error."},
        UsageCase{{"-dA,,B", "s.s"}, "Option 'd' syntax error."},
        UsageCase{{"-dA=\"abc", "s.s"}, "Option 'd' missing closing quote."},
        UsageCase{{"s.s", "t.s"}, "Extra source file 't.s'"},
        UsageCase{{"missing.s"}, "Cannot open 'missing.s'"},
        // Argument 0 has no folder: the derivative file is looked for in the current one, where there is none.
        UsageCase{{"-pNoSuchChip", "s.s"},
                  "Option 'p': invalid parameter 'NoSuchChip'.\nnorvane.mcu: cannot be read (No such file or directory)"},
        UsageCase{{"-p", "NoSuchChip", "s.s"},
                  "Option 'p': invalid parameter 'NoSuchChip'.\nnorvane.mcu: cannot be read (No such file or directory)"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return "Case" + std::to_string(info.index); });

// Parses options in-process and leaves the state for inspection.
class DriverOptions : public AsmRunTest {
protected:
    // Can be called more than once in a test; storage_ and argv_ are refilled each time. The
    // program name goes in front because options are read from argument 1 on.
    void parse(std::vector<std::string> args) {
        args.insert(args.begin(), "qasm");
        argv_.clear();
        storage_ = args;
        // The pointers lead into storage_, which must not change while argv_ is in use. The loop
        // variable has to be a reference: a pointer into a copy would dangle.
        for (auto& a : storage_) argv_.push_back(a.data());
        asmInitState();
        asmParseOptions(static_cast<int>(argv_.size()), argv_.data());
    }
    // parse() stops after the options, so closing the source and releasing the four pools falls to
    // the fixture.
    void TearDown() override {
        srcCloseAll();
        for (int pool : {3, 2, 1, 0}) releasePool(pool);
        AsmRunTest::TearDown();
    }
    std::vector<std::string> storage_;
    std::vector<char*> argv_;
};

TEST_F(DriverOptions, DefinitionListGivesIntegerHexFloatAndString) {
    write("s.s", "\n");
    parse({"-d A=1, B=%1F ,C=1.5,D=\"two words\",E", "s.s"});
    struct Expect {
        const char* name;
        int type;
    };
    // Newest first.
    const Expect order[] = {{"E", 1}, {"D", 10}, {"C", 9}, {"B", 1}, {"A", 1}};
    SymbolDefinition* d = g_asm.definitions;
    for (const Expect& e : order) {
        // Fatal, because the next lines dereference d.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, e.name);
        EXPECT_EQ(d->type, e.type) << e.name;
        d = d->next;
    }
    // The null end shows that the list gave five definitions and no more.
    EXPECT_EQ(d, nullptr);
    // Back to the newest, E, which had no value and counts as 0. From here each read uses the
    // value member that matches the type checked above; %1F is hexadecimal, hence 31.
    d = g_asm.definitions;
    EXPECT_EQ(d->value.i, 0);
    EXPECT_STREQ(d->next->value.s, "two words");
    EXPECT_DOUBLE_EQ(d->next->next->value.d, 1.5);
    EXPECT_EQ(d->next->next->next->value.i, 31);
    EXPECT_EQ(d->next->next->next->next->value.i, 1);
}

TEST_F(DriverOptions, IncludeListEndsEachPathWithSeparatorLastFirst) {
    write("s.s", "\n");
    // Blanks around each entry are trimmed and blank entries dropped. "a" gains a slash, while
    // "b/" and "c\" already end in a separator and stay as they are.
    parse({"-I", " a ; b/ ;c\\ ;  ; ", "s.s"});
    std::vector<std::string> paths;
    for (IncludePath* p = g_asm.includePaths; p; p = p->next) paths.push_back(p->path);
    EXPECT_EQ(paths, (std::vector<std::string>{"c\\", "b/", "a/"}));
}

TEST_F(DriverOptions, ProcessorAttachedAndSeparateSelectTheSameRow) {
    write("s.s", "\n");
    parse({"-pOrvoB", "s.s"});
    TargetRow* attached = asmSelectedTarget();
    // Closes the source of the first parse before the second one starts.
    srcCloseAll();
    parse({"-p", "orvob", "s.s"});
    ASSERT_NE(attached, nullptr);
    // Compares row addresses, so "OrvoB" and "orvob" must find the very same row: the lookup
    // ignores case.
    EXPECT_EQ(asmSelectedTarget(), attached);
    EXPECT_STREQ(attached->name, "OrvoB");
    EXPECT_EQ(attached->targetType, 4);
    EXPECT_TRUE(g_asm.optionFlags & kOptProcessor);
}

// An object or listing name is kept whole, however long: a project deep in folders builds.
TEST_F(DriverOptions, LongObjectAndListingNamesAreKeptWhole) {
    write("s.s", "\n");
    parse({"-o" + kLongName + ".o", "-l" + kLongName + ".lst", "s.s"});
    EXPECT_EQ(g_asm.objectName, kLongName + ".o");
    EXPECT_EQ(g_asm.listingName, kLongName + ".lst");
}

TEST_F(DriverOptions, FlagOptionsSetTheirBits) {
    write("s.s", "\n");
    parse({"-a", "-g", "-J", "-lout.lst", "-o", "-P", "-q", "-r", "-t", "-w", "-W", "-x", "s.s"});
    // 0x3FFF8 covers bits 3 to 17, less the two bits expected clear here. The comparison is exact,
    // so a stray bit fails as well.
    EXPECT_EQ(g_asm.optionFlags, 0x3FFF8u & ~(kOptProcessor | kOptMmregs));
    EXPECT_EQ(g_asm.listingName, "out.lst");
    // The bare -o is followed by -P, which must not be taken as its name.
    EXPECT_EQ(g_asm.objectName, "");
}

TEST_F(AsmRunTest, CleanSourceExitsZeroAndRemovesWorkFiles) {
    // The last line has no line break and must still be accepted.
    write("ok.s", "start:\n  ; a comment\n\nloop: ; another\n* a comment line\n$$:\nend:");
    EXPECT_EQ(run({"ok.s"}), 0);
    EXPECT_EQ(output(), kBanner);
    EXPECT_EQ(g_asm.errors, 0);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AsmRunTest, QuietRunPrintsNothing) {
    write("ok.s", "start:\n");
    EXPECT_EQ(run({"-q", "ok.s"}), 0);
    EXPECT_EQ(output(), "");
}

TEST_F(AsmRunTest, ErrorsGiveExitCodeOneWithNumberedMessages) {
    write("bad%d.s", "x: y:\nlabel: nosuch a,b\n");
    EXPECT_EQ(run({"-q", "bad%d.s"}), 1);
    EXPECT_EQ(output(),
              "bad%d.s: line 0001: QASM-E0010 Error: Multiple labels are not permitted\n"
              "bad%d.s: line 0002: QASM-E0057 Error: Unrecognized instruction mnemonic\n"
              "bad%d.s: line 0002: QASM-E0086 Error: Expected a machine, assembler, or macro call instruction\n");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AsmRunTest, NonAsciiByteIsFatalWithExitCode15) {
    write("junk.s", "ok:\n\x80\x81\n");
    EXPECT_EQ(run({"-q", "junk.s"}), 15);
    EXPECT_EQ(output(), "junk.s: line 0002: QASM-F0014 Fatal: Source file contains non-ASCII characters\n");
    // The fatal error counts as one error.
    EXPECT_EQ(g_asm.errors, 1);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(AsmRunTest, OverlongLineIsOneErrorAndItsRestIsIgnored) {
    // Without the limit the text past 664 characters would read as an
    // operation of its own.
    write("long.s", "first:\n" + std::string(664, ' ') + "nosuch\nlast:\n");
    EXPECT_EQ(run({"-q", "long.s"}), 1);
    EXPECT_EQ(output(), "long.s: line 0002: QASM-E0001 Error: Source line contains too many characters\n");
}

TEST_F(AsmRunTest, BadInputNeverCrashes) {
    struct Input {
        // A std::string with an explicit length, because one input holds a zero byte: "a\0b\n" is
        // 4 characters.
        std::string text;
        int code;
    };
    const Input inputs[] = {
        {"", 0},
        {"no newline at end", 1},  // an unknown mnemonic
        {std::string(5000, 'a'), 1},  // too long a line
        {std::string(3000, '\n'), 0},
        {"\"unterminated\n'\n\\\n$$$$:\n?:\n$:\n", 1},
        {std::string("a\0b\n", 4), 15},  // not ASCII
        {"\t\r\n\r\n*\n;;\n", 0},
    };
    for (const Input& in : inputs) {
        write("in.s", in.text);
        // Only the first 40 characters are shown on failure, as some inputs run to thousands.
        EXPECT_EQ(run({"-q", "in.s"}), in.code) << in.text.substr(0, 40) << "\n" << output();
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(AsmRunTest, DefinedSymbolsDoNotClashWithLabelsOfOtherNames) {
    write("d.s", "other:\n");
    EXPECT_EQ(run({"-q", "-dX=5,Y", "d.s"}), 0);
}

TEST_F(AsmRunTest, LabelDefinedTwiceReportsOnceInPassTwo) {
    write("dup.s", "x:\nx:\n");
    EXPECT_EQ(run({"-q", "dup.s"}), 1);
    EXPECT_EQ(output(), "dup.s: line 0002: QASM-E0011 Error: Label 'x' is already defined\n");
}

TEST_F(AsmRunTest, ErrorLimitStopsDisplayAfterTheLimit) {
    std::string src = "x:\n";
    for (int i = 0; i < 150; ++i) src += "x:\n";
    write("many.s", src);

    EXPECT_EQ(run({"-q", "many.s"}), 1);
    std::size_t lines = 0;
    for (char c : output()) lines += c == '\n';
    EXPECT_EQ(lines, 101u);
    EXPECT_NE(output().find("many.s: line 0101: QASM-E0011 Error: Label 'x' is already defined\n"
                            "many.s: line 0101: QASM-E0002 Error: Too many assembly errors\n"),
              std::string::npos);
    EXPECT_EQ(g_asm.errors, 101);

    // The same source under the console limits: all 150 duplicates are counted and no closing
    // error is added.
    useLimits(kConsoleErrorLimit, kConsoleWarningLimit);
    EXPECT_EQ(run({"-q", "many.s"}), 1);
    EXPECT_EQ(g_asm.errors, 150);
}

}  // namespace
