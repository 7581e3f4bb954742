// Report forms, the error and warning limits, -w and -W.
#include <cstring>

#include "asmfixture.h"
#include "qasm/core/diag/diag.h"

namespace {

class Diagnostics : public AsmRunTest {
protected:
    void SetUp() override {
        AsmRunTest::SetUp();
        asmInitState();
        // The names contain %s so that a report that used a file name as a format string would
        // show up as changed text.
        record_ = SourceRecord{nullptr, nullptr, "dir/f%s.s", "f%s.s", 'A', ' ', 7};
        g_asm.source = &record_;
        g_asm.pass = 2;
        // Drops whatever the set-up printed, so each comparison starts from an empty capture.
        AsmCapture::text().clear();
    }
    void TearDown() override {
        // The source pointer refers to a member of this fixture and must not outlive it.
        g_asm.source = nullptr;
        AsmRunTest::TearDown();
    }
    // The search resumes one character after each hit, so overlapping matches would count as well.
    static std::size_t count(const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = output().find(needle); at != std::string::npos; at = output().find(needle, at + 1)) ++n;
        return n;
    }
    SourceRecord record_{};
};

TEST_F(Diagnostics, ReportFormsCarryFileLineToolAndNumber) {
    // Lambdas without captures convert to plain function pointers, which lets one table hold calls
    // with different argument types.
    struct Case {
        void (*report)();
        std::string text;
    };
    const Case cases[] = {
        {[] { asmError(11, "lbl"); }, "dir/f%s.s: line 0007: QASM-E0011 Error: Label 'lbl' is already defined\n"},
        {[] { asmError(4, 0x10u, 0xABCDEF12u); },
         "dir/f%s.s: line 0007: QASM-E0004 Error: Phase error between passes (00000010!=ABCDEF12)\n"},
        {[] { asmError(37, "a", "b"); },
         "dir/f%s.s: line 0007: QASM-E0037 Error: Macro trailer name 'a' does not match macro header name 'b'\n"},
        {[] { asmError(83, 1.5); },
         "dir/f%s.s: line 0007: QASM-E0083 Error: Fixed-point number '1.500000' is out of range [-1.0,1.0)\n"},
        {[] { asmError(102); }, "dir/f%s.s: line 0007: QASM-E0102 Error: Expected a double quote (\")\n"},
        {[] { asmError(999); }, "dir/f%s.s: line 0007: QASM-E0000 Error: Internal assembler error detected\n"},
        {[] { asmError(12); }, "dir/f%s.s: line 0007: QASM-E0012 Error: Symbol '' is not defined\n"},
        {[] { asmWarning(12, 'I'); },
         "dir/f%s.s: line 0007: QASM-W0012 Warning: Decoder I modifier has no effect on this instruction\n"},
        {[] { asmWarning(40); }, "dir/f%s.s: line 0007: QASM-W0000 Warning: Internal assembler error detected\n"},
    };
    for (const Case& c : cases) {
        AsmCapture::text().clear();
        c.report();
        EXPECT_EQ(output(), c.text);
    }
}

// The reports must leave both counters at zero as well as print nothing, or pass 1 would use up
// the limits.
TEST_F(Diagnostics, PassOneReportsAndCountsNothing) {
    g_asm.pass = 1;
    asmError(5);
    asmWarning(4);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_asm.errors, 0);
    EXPECT_EQ(g_asm.warnings, 0);
}

// With no source set, the prefix loses its file and line. The fatal report also counts as one
// error.
TEST_F(Diagnostics, FatalUsesShortPrefixOutsideASourceAndLeavesWithCode15) {
    g_asm.source = nullptr;
    try {
        asmFatal(4, "allocate");
        // Reached only if asmFatal comes back instead of throwing AsmExit.
        FAIL() << "fatal returned";
    } catch (const AsmExit& e) {
        EXPECT_EQ(e.code, 15);
    }
    EXPECT_EQ(output(), "QASM-F0004 Fatal: Out of memory (allocate)\n");
    EXPECT_EQ(g_asm.errors, 1);
    AsmCapture::text().clear();
    try {
        asmFatal(99);
    } catch (const AsmExit&) {
    }
    EXPECT_EQ(output(), "QASM-F0000 Fatal: Internal assembler error detected\n");
}

// Of 130 errors, 100 are printed, the limit message is counted as number 101, and the other 30
// neither print nor count.
TEST_F(Diagnostics, ErrorLimitShowsLimitErrorsThenTooManyOnce) {
    for (int i = 0; i < 130; ++i) asmError(5);
    // Number -1 has no text of its own and only runs the limit test, which must not print its
    // message twice.
    asmError(-1);
    EXPECT_EQ(count("E0005"), 100u);
    EXPECT_EQ(count("QASM-E0002 Error: Too many assembly errors\n"), 1u);
    EXPECT_EQ(g_asm.errors, 101);
    // The limit message follows the hundredth error at once.
    EXPECT_NE(output().find("Syntax error\ndir/f%s.s: line 0007: QASM-E0002"), std::string::npos);
}

TEST_F(Diagnostics, AlreadyReportedErrorOnlyRunsTheLimitTest) {
    asmError(-1);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_asm.errors, 0);
}

// The limit message takes the hundredth place itself: 99 warnings plus W0002 make a count of 100,
// and the errors stay at 0.
TEST_F(Diagnostics, WarningLimitShowsOneLessThenTooManyWarnings) {
    for (int i = 0; i < 150; ++i) asmWarning(4);
    EXPECT_EQ(count("W0004"), 99u);
    EXPECT_EQ(count("QASM-W0002 Warning: Too many warnings: further warnings shall be suppressed\n"), 1u);
    EXPECT_EQ(g_asm.warnings, 100);
    EXPECT_EQ(g_asm.errors, 0);
}

TEST_F(Diagnostics, NoWarningsOptionSuppressesAndDisarmsWarningsAsErrors) {
    g_asm.optionFlags = kOptNoWarnings | kOptWarnError;
    asmWarning(4);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_asm.warnings, 0);
    EXPECT_EQ(g_asm.errors, 0);
}

// The error follows the first warning directly. The second warning is printed and counted, but
// adds no further error.
TEST_F(Diagnostics, WarningsAsErrorsTurnsOnlyTheFirstWarning) {
    g_asm.optionFlags = kOptWarnError;
    asmWarning(4);
    asmWarning(5);
    EXPECT_EQ(output(),
              "dir/f%s.s: line 0007: QASM-W0004 Warning: Extra characters on source statement\n"
              "dir/f%s.s: line 0007: QASM-E0003 Error: Warning treated as an error: no object file generated\n"
              "dir/f%s.s: line 0007: QASM-W0005 Warning: Extraneous label discarded\n");
    EXPECT_EQ(g_asm.errors, 1);
    EXPECT_EQ(g_asm.warnings, 2);
}

TEST(DiagnosticsTables, EveryConversionIsOneTheFormatterKnows) {
    auto check = [](const char* const* table, int n) {
        for (int i = 0; i < n; ++i)
            for (const char* p = table[i]; (p = std::strchr(p, '%')); ++p) {
                // Takes the text from the percent sign through the first conversion letter. For
                // "%08lX", strcspn skips the 3 characters "08l", and adding 2 gives all 5.
                const std::string conv(p, std::strcspn(p + 1, "scdfX") + 2);
                EXPECT_TRUE(conv == "%s" || conv == "%c" || conv == "%d" || conv == "%lf" || conv == "%08lX")
                    << table[i];
            }
    };
    // These counts must follow the table sizes: too small leaves texts unchecked, too large reads
    // past the end.
    check(kErrorTexts, 135);
    check(kWarningTexts, 19);
    check(kFatalTexts, 16);
    check(kDerivativeFileTexts, kDerivFileMessageCount);
}

}  // namespace
