// Faults the fuzz target found or looks for, each shown with a small source:
// the state one run could leave behind for the next run in the same process,
// and storage directives in a pass without a current section.
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "qasm/core/diag/diag.h"
#include "runfixture.h"

namespace {

using runfix::ModuleRunTest;

// The fixed include file: a macro and a symbol that only -I brings in.
constexpr const char* kInclude = "fixmac\t.macro v\n\t.byte v\n\t.endm\nfixval\t.set 3\n";

// A source whose printed messages depend on what an earlier run could leave:
// -d definitions, include paths, macros, symbols, structured blocks and the
// option word; its listing (with symbol table and cross-reference) shows the
// listing state and the symbol table.
constexpr const char* kCanary =
    "\t.ifdef X\n\t.mmsg \"X left over\"\n\t.endif\n"
    "\t.ifdef fixval\n\t.mmsg \"fixval left over\"\n\t.endif\n"
    "\t.include \"fixed.inc\"\n"
    "cm\t.macro a\n\t.byte a\n\t.endm\n"
    "\tcm 1\n"
    "\tfixmac 2\n"
    "\t.$if z\n\tnop\n\t.$endif\n"
    "lab:\t.byte lab, unknown\n"
    "\t.wmsg \"warned\"\n"
    "\tld a, 300\n";

struct FirstRun {
    const char* what;
    const char* source;
    std::vector<std::string> options;
    int cancelAt;  // statement at which the host cancels; 0: never
    int pass;      // the pass in which it cancels
    int errorLimit;
    int code;  // the first run's exit code
};

void PrintTo(const FirstRun& r, std::ostream* os) { *os << r.what; }

class FuzzFoundTwoRuns : public ModuleRunTest, public ::testing::WithParamInterface<FirstRun> {
protected:
    static inline int s_cancelAt = 0;
    static inline int s_cancelPass = 0;
    static void poll() {
        if (s_cancelAt && g_asm.pass == s_cancelPass && g_asm.statements >= s_cancelAt) asmFatal(1);
    }
    void frontEnd(int cancelAt, int pass, int errorLimit) {
        s_cancelAt = cancelAt;
        s_cancelPass = pass;
        frontEnd_ = AsmFrontEnd{AsmCapture::emit, poll, errorLimit, kLibraryWarningLimit};
        g_frontEnd = &frontEnd_;
    }

    struct Canary {
        int code;
        std::string text;
        long listing;
    };
    Canary canary() {
        frontEnd(0, 0, kLibraryErrorLimit);
        const int code = run({"-pOrvoB", "-lcanary.lst", "-t", "-x", "canary.asm"});
        struct stat st{};
        // The listing's header carries the time of day, so its size stands for it.
        const long size = ::stat("canary.lst", &st) == 0 ? static_cast<long>(st.st_size) : -1;
        std::remove("canary.lst");
        return {code, output(), size};
    }

    static int openFiles() {
        int n = 0;
        DIR* dir = ::opendir("/proc/self/fd");
        if (!dir) return -1;
        while (::readdir(dir)) ++n;
        ::closedir(dir);
        return n;
    }
};

TEST_P(FuzzFoundTwoRuns, FirstRunLeavesNothingForTheNext) {
    const FirstRun& first = GetParam();
    ASSERT_EQ(::mkdir("inc", 0700), 0);
    write("inc/fixed.inc", kInclude);
    write("canary.asm", kCanary);
    const Canary fresh = canary();
    ASSERT_EQ(fresh.code, 1) << fresh.text;
    ASSERT_GT(fresh.listing, 0);

    const int filesBefore = openFiles();
    write("first.asm", first.source);
    std::vector<std::string> args = first.options;
    args.push_back("first.asm");
    frontEnd(first.cancelAt, first.pass, first.errorLimit);
    EXPECT_EQ(run(args), first.code) << output();
    EXPECT_EQ(openFiles(), filesBefore);
    EXPECT_TRUE(leftovers().empty());

    const Canary after = canary();
    EXPECT_EQ(after.code, fresh.code);
    EXPECT_EQ(after.text, fresh.text);
    EXPECT_EQ(after.listing, fresh.listing);
}

// A macro that includes the fixed file and calls its macro, so that a
// cancellation can fall inside an expansion with an include file open.
constexpr const char* kMacroInclude =
    "m\t.macro n\n\t.include \"fixed.inc\"\n\tfixmac n\n\t.byte n\n\t.endm\n"
    "\tm 1\n\tm 2\n\tm 3\n\t.byte 9\n";

// An open structure, structured block, conditional and repeat block when the
// error limit stops the run.
constexpr const char* kOpenBlocks =
    "ST\t.struct\nma\t.byte\n"
    "\t.$if z\n\t.if 1\n\t.rept 2\n"
    "\tbad1\n\tbad2\n\tbad3\n\tbad4\n";

// Listing switches and titles, and debug records.
constexpr const char* kListingState =
    "\t.title \"first\"\n\t.subttl \"sub\"\n\t.length 20\n\t.width 90\n\t.nolist\n\t.mnolist\n"
    "\t.file \"first.c\"\n\t.sym _f, _f, 36, 2, 0\n\t.func 1\n_f:\tnop\n\t.line 2\n\tnop\n\t.endfunc 3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzFoundTwoRuns,
    ::testing::Values(
        FirstRun{"CancelledInPass1InsideMacroAndInclude", kMacroInclude,
                 {"-pOrvoB", "-dX=1,Y=2", "-Iinc", "-lfirst.lst", "-t", "-x", "-r"}, 6, 1, kLibraryErrorLimit, 15},
        FirstRun{"CancelledInPass2InsideMacroAndInclude", kMacroInclude,
                 {"-pOrvoN", "-dX=1", "-I", "inc", "-l", "-x", "-ofirst.o", "-g"}, 6, 2, kLibraryErrorLimit, 15},
        FirstRun{"ErrorLimitWithBlocksOpen", kOpenBlocks, {"-pOrvoN", "-P", "-J", "-W", "-lfirst.lst", "-dX"}, 0, 0, 2, 1},
        FirstRun{"UsageFailureAfterDefinitionsAndPaths", "\tnop\n", {"-pOrvoB", "-dX=1", "-Iinc", "-lfirst.lst", "-l"},
                 0, 0, kLibraryErrorLimit, 2},
        FirstRun{"CleanRunWithListingAndDebugState", kListingState,
                 {"-pOrvoB", "-dX=1", "-Iinc", "-lfirst.lst", "-t", "-ofirst.o", "-g"}, 0, 0, kLibraryErrorLimit, 0}));

// A source whose pass 1 uses none of the predefined sections has them all
// dropped before pass 2, so pass 2 runs without a current section: the
// storage directives read the location and must not take it from no section.
struct NoSectionCase {
    const char* source;
    std::vector<std::string> options;
};

void PrintTo(const NoSectionCase& c, std::ostream* os) { *os << c.source; }

class FuzzFoundNoSection : public ModuleRunTest, public ::testing::WithParamInterface<NoSectionCase> {};

TEST_P(FuzzFoundNoSection, StorageOfNothingRunsCleanWithoutSection) {
    std::vector<std::string> options = GetParam().options;
    options.insert(options.begin(), "-pOrvoB");
    EXPECT_EQ(assemble("s.asm", GetParam().source, options), 0) << output();
    EXPECT_EQ(output(), kBanner);
    EXPECT_TRUE(leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzFoundNoSection,
                         ::testing::Values(NoSectionCase{"\t.blkb 1/10f0\n", {}}, NoSectionCase{"\t.blkw 0\n", {}},
                                           NoSectionCase{"\t.space 0\n", {}}, NoSectionCase{"\t.bes 0\n", {}},
                                           NoSectionCase{"\t.block 0\n", {"-P"}},
                                           NoSectionCase{"\t.blkb 0\n", {"-lns.lst", "-t", "-ons.o"}}));

}  // namespace
