// The compiler entry against the stand-in compiler: the arguments it gets, the rewriting and
// counting of its messages, the fatal cases and the time limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "standin_fixture.h"
#include "xtbridge/compiler_entry.h"

namespace {

std::string g_output;
void collect(const char* text) { g_output += text; }

// The counters start at -1, which no count can be, so a 0 seen after a run was written by the
// entry.
struct EntryRun {
    std::int32_t result = 0, errors = -1, warnings = -1;
};

EntryRun runEntry(std::vector<std::string> args, int limitMs = 2000) {
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not be resized or changed before the
    // entry returns. The closing null is not counted in argc.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EntryRun run;
    DllEntryArgs record{};
    record.argc = static_cast<std::int32_t>(args.size());
    record.argv = argv.data();
    record.output = collect;
    record.errors = &run.errors;
    record.warnings = &run.warnings;
    // Without this, the later rows of a table would be compared with the messages of earlier runs
    // as well.
    g_output.clear();
    run.result = xtbridge::RunCompilerEntry(record, xtbridge::CompilerRunLimits{limitMs});
    return run;
}

class CompilerEntryTest : public xttest::StandinTest {
protected:
    // Written with backslashes, while the expected arguments have forward slashes: the entry
    // converts the folder before building its options from it.
    xttest::ScopedEnv install_{"GNU_INSTALL_DIR", "C:\\Xtensa\\tools"};
};

TEST_F(CompilerEntryTest, ArgumentsInstallOptionsFirstThenTheItemsSplitAtBlanks) {
    CompilerScenario("");
    // The first item is the program's name and does not appear among the compiler's arguments.
    const EntryRun run = runEntry({"xt-gcc", "-c -g main.c", "-o main.o", "x;touch owned"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(CompilerArgs(), (std::vector<std::string>{
                                  "--xtensa-params=C:/Xtensa/tools/config/default-params",
                                  "-IC:/Xtensa/tools/lib/gcc-lib/xtensa-elf/egcs-2.90.29/include",
                                  "-IC:/Xtensa/tools/xtensa-elf/include",
                                  "-BC:/Xtensa/tools/lib/gcc-lib/xtensa-elf/egcs-2.90.29/",
                                  "-BC:/Xtensa/tools/xtensa-elf/lib/",
                                  "-BC:/Xtensa/tools/xtensa-elf/bin/",
                                  "-c", "-g", "main.c", "-o", "main.o", "x;touch", "owned"}));
    // The semicolon reached the compiler as an ordinary character. Had a shell seen the line,
    // touch would have created this file.
    EXPECT_FALSE(std::filesystem::exists(Here("owned")));
}

// The quoting a file name comes in keeps it one argument; a user's item of several words still
// parts, and what it held before the quoting (double quotes, backslashes) reaches the compiler as
// it did.
TEST(CompilerArguments, QuotedWordsStayWholeAndOtherItemsPartAtBlanks) {
    // Single quotes group and are then removed, also in the middle of a word. In the "it's" row
    // the quote closes, \' adds a literal one, and the next quote reopens, so the double blanks
    // stay. A backslash before other characters is kept, as in C:\xt. A quoted nothing is one
    // empty word, while an empty item gives no word.
    const struct {
        std::string item;
        std::vector<std::string> words;
    } cases[] = {
        {"'/tmp/a b/proj/main.c'", {"/tmp/a b/proj/main.c"}},
        {"'/tmp/it'\\''s/  two  blanks.c'", {"/tmp/it's/  two  blanks.c"}},
        {"-Wa,-a='my demo.lst'", {"-Wa,-a=my demo.lst"}},
        {"-Xlinker -Map 'my demo.map'", {"-Xlinker", "-Map", "my demo.map"}},
        {"libm.a  libc.a ", {"libm.a", "libc.a"}},
        {" -B/opt/l1 -B/opt/l2", {"-B/opt/l1", "-B/opt/l2"}},
        {"''", {""}},
        {"'open to the end", {"open to the end"}},
        {"C:\\xt\\lib\\x.a", {"C:\\xt\\lib\\x.a"}},
        {"-DMSG=\"hi there\"", {"-DMSG=\"hi", "there\""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        std::vector<std::string> items{"xt-gcc", c.item, "'last one'"};
        std::vector<char*> argv;
        for (std::string& a : items) argv.push_back(a.data());
        argv.push_back(nullptr);
        DllEntryArgs record{};
        record.argc = static_cast<std::int32_t>(items.size());
        record.argv = argv.data();
        // The installation folder is passed in here, so this test needs neither GNU_INSTALL_DIR
        // nor the fixture.
        const std::vector<std::string> all = xtbridge::CompilerArguments("/opt/xt", record);
        // The quote left open ends with its item: the next item is read afresh.
        std::vector<std::string> expected = c.words;
        expected.push_back("last one");
        // Only the tail is compared. The size check below accounts for the front: six installation
        // options, and no entry for the program's name.
        EXPECT_EQ(std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(expected.size()), all.end()),
                  expected);
        EXPECT_EQ(all.size(), expected.size() + 6u);
    }
}

// An installation folder and a project folder with blanks: the compiler gets each folder's
// names as one argument, the user's multi-word items as several.
TEST_F(CompilerEntryTest, FoldersWithBlanksReachTheCompilerWhole) {
    // Replaces the fixture's folder for this test.
    xttest::ScopedEnv install{"GNU_INSTALL_DIR", "/opt/xt tools"};
    CompilerScenario("");
    // The blanks around " -o " vanish and leave one word, while the single-quoted names keep
    // theirs.
    const EntryRun run =
        runEntry({"xt-gcc", " -o ", "'my demo.ld'", "-DA -DB", "'/tmp/a b/proj/main.c'", "libm.a libc.a"});
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(CompilerArgs(),
              (std::vector<std::string>{"--xtensa-params=/opt/xt tools/config/default-params",
                                        "-I/opt/xt tools/lib/gcc-lib/xtensa-elf/egcs-2.90.29/include",
                                        "-I/opt/xt tools/xtensa-elf/include",
                                        "-B/opt/xt tools/lib/gcc-lib/xtensa-elf/egcs-2.90.29/",
                                        "-B/opt/xt tools/xtensa-elf/lib/", "-B/opt/xt tools/xtensa-elf/bin/", "-o",
                                        "my demo.ld", "-DA", "-DB", "/tmp/a b/proj/main.c", "libm.a", "libc.a"}));
}

TEST_F(CompilerEntryTest, MessagesCountsAndResults) {
    // A message counts when the field after the file name's colon is a number; the colon of a
    // drive such as C: is not taken for it. "line " is put before that field, whose own blanks
    // stay, so ": 7 :" becomes ": line  7 :". "In function f" is no number, so that line passes
    // unchanged and uncounted. A non-zero exit adds one error of its own: three errors and exit 1
    // make 4.
    const struct Case {
        const char* scenario;
        std::int32_t result, errors, warnings;
        const char* output;
    } cases[] = {
        {"!exit 1\n", 0, 1, 0, ""},
        {"main.c:12: warning: return type defaults to int\n", 0, 0, 1,
         "main.c: line 12: warning: return type defaults to int\n"},
        {"C:/src/main.c:12: parse error\n", 0, 1, 0, "C:/src/main.c: line 12: parse error\n"},
        {"main.c: In function f:\n", 0, 0, 0, "main.c: In function f:\n"},
        {"main.c: 7 : parse error\n", 0, 1, 0, "main.c: line  7 : parse error\n"},
        {"C:/src/main.c has no colon after\n", 0, 0, 0, "C:/src/main.c has no colon after\n"},
        {"a.c:1: e1\na.c:2: e2\na.c:3: e3\na.c:4: warning: w1\na.c:5: warning: w2\n!exit 1\n", 0, 4, 2,
         "a.c: line 1: e1\na.c: line 2: e2\na.c: line 3: e3\na.c: line 4: warning: w1\na.c: line 5: warning: w2\n"},
        // A "warning" in the file name does not make an error a warning.
        {"warning.c:3: bad\n", 0, 1, 0, "warning.c: line 3: bad\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        CompilerScenario(c.scenario);
        const EntryRun run = runEntry({"xt-gcc", "-c main.c"});
        // 0 means that the compiler ran to its end, even if it reported errors or exited with 1;
        // the fatal cases give -1.
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.warnings, c.warnings);
        EXPECT_EQ(g_output, c.output);
    }
    // "out.txt" stays in the current folder after the run.
    EXPECT_TRUE(std::filesystem::exists(Here("out.txt")));
}

TEST_F(CompilerEntryTest, FatalCasesStartNothingOrStopAtTheLimit) {
    {
        xttest::ScopedEnv unset("GNU_INSTALL_DIR", "");
        ::unsetenv("GNU_INSTALL_DIR");
        const EntryRun run = runEntry({"xt-gcc", "main.c"});
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.errors, 1);
        EXPECT_EQ(g_output, "fatal error: GNU libraries not installed\n");
        // The empty log shows that the folder is checked before a compiler is started.
        EXPECT_EQ(GccLog(), "");
    }
    {
        std::filesystem::create_directory(Here("empty"));
        xttest::ScopedEnv path("PATH", Here("empty"));
        const EntryRun run = runEntry({"xt-gcc", "main.c"});
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.errors, 1);
        EXPECT_EQ(g_output, "fatat error: 2: aborting build\n");
    }
    // Still running at the limit: ended, one error, its output not read.
    CompilerScenario("main.c:1: error early\n!sleep 20000\n");
    const auto start = std::chrono::steady_clock::now();
    const EntryRun run = runEntry({"xt-gcc", "main.c"}, 300);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10000));
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.errors, 1);
    EXPECT_EQ(g_output, "fatal error: time out waiting for xt-gcc to finish processing\n");
}

TEST_F(CompilerEntryTest, ACompileEndingAtSixSecondsIsNoTimeOut) {
    // The entry's own limit (10 s): a slow compile is a completed run.
    CompilerScenario("!sleep 6000\nmain.c:4: warning: slow\n");
    // Takes the default from CompilerRunLimits, because runEntry's own 2000 ms would end this 6 s
    // run early. Lowering that default below the sleep makes this test fail.
    const EntryRun run = runEntry({"xt-gcc", "main.c"}, xtbridge::CompilerRunLimits{}.limitMs);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.errors, 0);
    EXPECT_EQ(run.warnings, 1);
}

TEST(CompilerOutput, IsAllDigitsAndAnUnreadableFile) {
    // Blanks are allowed around the digits and an empty field passes, but a sign does not. Length
    // matters too: 999 digits pass and 1000 do not.
    const struct {
        std::string field;
        bool digits;
    } cases[] = {{"12", true}, {" 12 ", true}, {"", true}, {"  ", true}, {"1a", false},
                 {"-1", false}, {std::string(999, '1'), true}, {std::string(1000, '1'), false}};
    for (const auto& c : cases) EXPECT_EQ(xtbridge::IsAllDigits(c.field), c.digits) << c.field.size();
    std::int32_t errors = 5, warnings = 6;
    // A file that cannot be opened gives -1 and leaves both counters as they were.
    EXPECT_EQ(xtbridge::ParseCompilerOutput("/nonexistent/out.txt", collect, &errors, &warnings), -1);
    EXPECT_EQ(errors, 5);
    EXPECT_EQ(warnings, 6);
    std::istringstream crlf("a.c:1: x\r\n");
    g_output.clear();
    xtbridge::ParseCompilerStream(crlf, collect, &errors, &warnings);
    EXPECT_EQ(g_output, "a.c: line 1: x\n");
    // The count replaces the earlier 5 instead of adding to it, and the CR before the line end is
    // gone from the output.
    EXPECT_EQ(errors, 1);
}

}  // namespace
