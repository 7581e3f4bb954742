// Hostile inputs to whole runs: outputs that would meet each other, a main
// source that is not a regular file, units past the last location, and
// sources that expand without end. Each must end cleanly with its report.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/orvo_bound_run.h"
#include "filebytes.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/module/module.h"
#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"

#include <new>
#include <stdexcept>

namespace {

class Hardening : public OrvoBoundRunTest {
protected:
    int assemble(const std::string& source, std::vector<std::string> options) {
        write("main.s", source);
        options.insert(options.begin(), {"-q", "-pOrvoN"});
        options.push_back("main.s");
        return run(options);
    }
    bool printed(const std::string& text) const { return output().find(text) != std::string::npos; }
};

// ---- Two outputs of one run never land in one file.

TEST_F(Hardening, OutputsNamingOneFileAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        const char* refused;  // the fatal line's text
        const char* kept;     // the file that must hold the listing
    };
    const std::vector<Case> cases = {
        {"listing and object by name", {"-lsame.out", "-osame.out"}, "F0009 Fatal: Error opening object file 'same.out'", "same.out"},
        {"listing named like the derived object", {"-lmain.o", "-o"}, "F0009 Fatal: Error opening object file 'main.o'", "main.o"},
        {"listing and object through another spelling", {"-lsame.out", "-o./same.out"}, "F0009 Fatal: Error opening object file './same.out'", "same.out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("same.out");
        std::filesystem::remove("main.o");
        EXPECT_EQ(assemble("\tnop\n", c.options), 15);
        EXPECT_TRUE(printed(c.refused)) << output();
        // The listing is complete, not replaced by the object.
        EXPECT_NE(readText(c.kept).find("0 Errors"), std::string::npos);
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(Hardening, ListingGoesThroughTheOutputHelper) {
    // A link stays a link; its target gets the listing.
    std::filesystem::create_directory("real");
    write("real/old.lst", "old");
    std::filesystem::create_symlink("real/old.lst", "main.lst");
    EXPECT_EQ(assemble("\tnop\n", {"-l"}), 0) << output();
    EXPECT_TRUE(std::filesystem::is_symlink("main.lst"));
    EXPECT_NE(readText("real/old.lst").find("0 Errors"), std::string::npos);

    // A folder is the open error with its name; nothing is left behind.
    std::filesystem::create_directory("dir.lst");
    EXPECT_EQ(assemble("\tnop\n", {"-ldir.lst"}), 15);
    EXPECT_TRUE(printed("QASM-F0011 Fatal: Error opening listing file 'dir.lst'")) << output();
    EXPECT_TRUE(std::filesystem::is_directory("dir.lst"));
    EXPECT_TRUE(std::filesystem::is_empty("dir.lst"));
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().rfind("nvo", 0), std::string::npos) << e.path();
}

// ---- The main source must be a regular file.

TEST_F(Hardening, MainSourceThatIsNotARegularFileIsRefused) {
    std::filesystem::create_directory("folder.s");
    ASSERT_EQ(::mkfifo("fifo.s", 0644), 0);
    std::vector<std::string> names = {"folder.s", "fifo.s"};
    // A device node made here, never the system's: root only.
    if (::geteuid() == 0 && ::mknod("zero.s", S_IFCHR | 0666, makedev(1, 5)) == 0) names.push_back("zero.s");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run({"-q", "-pOrvoN", name}), 2);
        EXPECT_NE(output().find("Cannot open '" + name + "'\n"), std::string::npos) << output();
        EXPECT_NE(output().find("Usage: QASM"), std::string::npos);
        EXPECT_TRUE(leftovers().empty());
    }
}

// ---- Units past the last location: the range error, never an internal error.

TEST_F(Hardening, EveryEmitterReportsUnitsPastTheLastLocation) {
    struct Case {
        const char* source;
        int errors;  // E0073 lines
    };
    const std::vector<Case> cases = {
        {"\t.org 0FFFFFFFEh\n\t.byte 1,2,3\n", 1},
        {"\t.org 0FFFFFFFEh\n\t.word 1,2\n", 1},
        {"\t.org 0FFFFFFFEh\n\t.long 1\n", 1},
        {"\t.org 0FFFFFFFEh\n\t.ascii \"abc\"\n", 1},
        {"\t.org 0FFFFFFFEh\n\t.blkb 3\n", 1},
        // Repeated values: the copies that fit are made, the rest reported once.
        {"\t.org 0FFFFFFF0h\n\t.blkb 0FFh, 1\n", 1},
        {"\t.org 0FFFFFFFCh\n\t.blkw 2, 1\n\t.blkb 1, 2\n", 1},
        {"\t.org 0FFFFFFFCh\n\t.byte [3] 1\n\t.blkb 1, 2\n", 1},
        {"\t.org 0FFFFFFFFh\n\tld a,1\n", 1},
        // Block padding counts its units first: the dropped ones do not
        // keep it waiting for a block boundary that never comes.
        {"\t.org 0FFFFFFF0h\n\tnop\n\t.align\n", 1},
        // Once per statement that runs past.
        {"\t.org 0FFFFFFFEh\n\t.byte 1\n\t.byte 2\n\t.byte 3\n", 2},
        // As for a reservation, the location after the units must be a
        // location: units up to 0FFFFFFFEh fit.
        {"\t.org 0FFFFFFFDh\n\t.byte 1\n\tnop\n", 0},
        {"\t.org 0FFFFFFFEh\n\t.blkb 1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(assemble(c.source, {"-o"}), c.errors ? 1 : 0) << output();
        std::size_t n = 0;
        for (std::size_t at = output().find("E0073 Error: Operand out of range"); at != std::string::npos;
             at = output().find("E0073", at + 1))
            ++n;
        EXPECT_EQ(n, static_cast<std::size_t>(c.errors)) << output();
        EXPECT_FALSE(printed("Fatal")) << output();
        EXPECT_TRUE(leftovers().empty());
    }
}

// ---- Endless expansion ends with a fatal report naming the line.

class ExpansionBounds : public Hardening {
protected:
    void TearDown() override {
        g_expansionBound = ExpansionBound{};
        Hardening::TearDown();
    }
};

TEST_F(ExpansionBounds, RunawayExpansionEndsWithAFatalReport) {
    struct Case {
        const char* what;
        const char* source;
        const char* report;
    };
    std::string values = "\t.byte 1";
    while (values.size() < 300) values += ",1";
    const std::string longLines = "\t.loop 1000\n\t.loop 1000\n" + values + "\n\t.endm\n\t.endm\n";
    const std::vector<Case> cases = {
        {"a repeat block that renews its own count", "\t.loop 3\n\t.maccntr 3\n\t.endm\n",
         "main.s: line 0003: QASM-F0002 Fatal: Macro expansion line limit exceeded"},
        {"recursion with a raised limit",
         "m\t.macro\n\t.maccntr 100000\n\tm\n\t.endm\n\tm\n",
         "main.s: line 0005: QASM-F0002 Fatal: Macro expansion nesting limit exceeded"},
        // Few lines, each of many values: the text bound, far below the line bound.
        {"long body lines", longLines.c_str(), "main.s: line 0005: QASM-F0002 Fatal: Macro expansion text limit exceeded"},
        // The lines of a file included in each repetition are expanded lines.
        {"a file of lines included in each repetition", "\t.loop 1000\n\t.include \"lines.inc\"\n\t.endm\n",
         "QASM-F0002 Fatal: Macro expansion line limit exceeded"},
        // Opening a file, even an empty one, is far more work than a line.
        {"an empty file included in each repetition", "\t.loop 1000\n\t.loop 1000\n\t.include \"empty.inc\"\n\t.endm\n\t.endm\n",
         "main.s: line 0005: QASM-F0002 Fatal: Macro expansion text limit exceeded"},
    };
    write("empty.inc", "");
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "\tnop\n";
    write("lines.inc", lines);
    // Lowered for the test, so the bound is met in a moment.
    g_expansionBound = ExpansionBound{20000, 400000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(assemble(c.source, {"-o"}), 15);
        EXPECT_TRUE(printed(c.report)) << output().substr(0, 500);
        EXPECT_TRUE(leftovers().empty());
        EXPECT_FALSE(std::filesystem::exists("main.o"));
    }
}

TEST_F(ExpansionBounds, RedefinitionInsideItsOwnExpansionKeepsTheRecursionCount) {
    // Each expansion defines the macro anew and calls it: the count follows
    // the name, so the default limit of 2 still holds.
    const char* source =
        "m\t.macro\n"
        "m\t.macro\n"
        "\tm\n"
        "\t.endm\n"
        "\tnop\n"
        "\tm\n"
        "\t.endm\n"
        "\tm\n";
    EXPECT_EQ(assemble(source, {"-o"}), 1);
    EXPECT_TRUE(printed("E0054 Error: Macro recursion limit exceeded")) << output();
    EXPECT_FALSE(printed("Fatal")) << output();
}

TEST_F(ExpansionBounds, RealSourcesStayFarBelowTheBound) {
    // 1024 x 16 lines at full bound: no report.
    EXPECT_EQ(assemble("\t.loop\n\t.loop 16\n\tnop\n\t.endm\n\t.endm\n", {"-o"}), 0) << output().substr(0, 300);
}

// ---- Out of memory, and any other exception: a clean fatal end.

// The Orvo module, which throws when the descriptor is filled for pass 2
// (the work files and the listing are open by then).
int g_throwKind = 0;  // 1 std::bad_alloc, 2 another exception
std::int32_t throwingEntry(std::int32_t request, MachineInterface* mi) {
    if (request == 0 && g_asm.pass >= 2) {
        if (g_throwKind == 1) throw std::bad_alloc();
        throw std::runtime_error("module fault");
    }
    return miEntryOrvoB(request, mi);
}

TEST_F(Hardening, ExceptionsInsideARunEndItCleanly) {
    static constexpr ModuleEntry kThrowing[kModuleSlots] = {throwingEntry};
    g_staticModuleEntries = kThrowing;
    struct Case {
        int kind;
        const char* report;
    };
    for (const Case& c : {Case{1, "QASM-F0004 Fatal: Out of memory (allocate)\n"},
                          Case{2, "QASM-F0000 Fatal: Internal assembler error detected\n"}}) {
        SCOPED_TRACE(c.report);
        g_throwKind = c.kind;
        write("main.lst", "old listing");
        write("main.o", "old object");
        EXPECT_EQ(assemble("\tnop\n", {"-l", "-o"}), 15);
        EXPECT_TRUE(printed(c.report)) << output();
        EXPECT_TRUE(leftovers().empty());
        // The listing as far as it came (here: nothing yet); no object.
        EXPECT_EQ(readText("main.lst"), "");
        EXPECT_EQ(readText("main.o"), "old object");
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().rfind("nvo", 0), std::string::npos) << e.path();
    }
}

// ---- The object file's limits: reported at the statement that goes past one.

class ObjectLimits : public Hardening {
protected:
    void TearDown() override {
        g_omfLimits = OmfLimits{};
        Hardening::TearDown();
    }
};

std::string repeated(int times, const std::string& lines) {
    std::string s;
    for (int i = 0; i < times; ++i) s += lines;
    return s;
}

std::string blocksAt(std::vector<int> origins) {
    std::string s;
    for (int at : origins) s += "\t.org " + std::to_string(at) + "\n\t.byte 1\n";
    return s;
}

TEST_F(ObjectLimits, ALimitIsReportedWhereItIsReached) {
    struct Case {
        const char* what;
        OmfLimits limits;
        std::vector<std::string> options;
        std::string source;
        std::string report;  // the only message; empty: the run succeeds
    };
    const std::string fragments = "Error: Too many fragments in section '.text'";
    // Lowered limits (3 sections, 4 entries or fragments in a section), so
    // that small sources meet them. A statement past a section or fragment
    // limit ends the run: the line after it would be an error of its own.
    const std::vector<Case> cases = {
        {"three sections, the predefined ones unused", {3, 4}, {"-o"},
         "\t.sect \"a\"\n\t.sect \"b\"\n\t.sect \"c\"\n\t.byte 1\n", ""},
        {"a used predefined section counts", {3, 4}, {"-o"},
         "\t.byte 1\n\t.sect \"a\"\n\t.sect \"b\"\n\t.sect \"c\"\n\t.byte 300\n",
         "main.s: line 0004: QASM-E0001 Error: Too many sections for the object file"},
        {"the fifth of five fragments with gaps", {3, 4}, {"-o"}, blocksAt({0, 10, 20, 30, 40}) + "\t.byte 300\n",
         "main.s: line 0009: QASM-E0001 " + fragments},
        {"a reservation between data parts each one apart", {3, 4}, {"-o"}, repeated(3, "\t.byte 1\n\t.blkb 1\n"),
         ""},
        {"the fourth reservation", {3, 4}, {"-o"}, repeated(4, "\t.byte 1\n\t.blkb 1\n") + "\t.byte 300\n",
         "main.s: line 0008: QASM-E0001 " + fragments},
        // The last block still grows: it reaches the block above it.
        {"descending blocks whose last one joins the next", {3, 4}, {"-o"},
         blocksAt({40, 30, 20, 10, 0}) + "\t.byte 2,3,4,5,6,7,8,9,10\n", ""},
        {"descending blocks: known at the sixth", {3, 4}, {"-o"}, blocksAt({50, 40, 30, 20, 10, 0}) + "\t.byte 300\n",
         "main.s: line 0011: QASM-E0001 " + fragments},
        {"descending blocks past a larger limit: known at the eighteenth", {3, 16}, {"-o"},
         [] {
             std::vector<int> origins;
             for (int at = 170; at >= 0; at -= 10) origins.push_back(at);
             return blocksAt(origins) + "\t.byte 300\n";
         }(),
         "main.s: line 0035: QASM-E0001 " + fragments},
        // Known only when the run is over: the writer's check reports it.
        {"descending blocks: the last one stays apart", {3, 4}, {"-o"}, blocksAt({40, 30, 20, 10, 0}),
         "main.s: line 0010: QASM-E0001 " + fragments},
        // Entries come in pass 2: reported once, the run goes on.
        {"relocation entries", {3, 4}, {"-o"}, "\t.ref ext\n" + repeated(6, "\t.long ext\n") + "\t.byte 300\n",
         "main.s: line 0006: QASM-E0001 Error: Too many relocation entries in section '.text'\n"
         "main.s: line 0008: QASM-E0073 Error: Operand out of range"},
        {"line-number entries after the leading one", {3, 4}, {"-o", "-g"}, repeated(4, "\tnop\n"),
         "main.s: line 0004: QASM-E0001 Error: Too many line-number entries in section '.text'"},
        {"three line-number entries fit", {3, 4}, {"-o", "-g"}, repeated(3, "\tnop\n"), ""},
        // Load files are made from the same object.
        {"absolute output", {3, 4}, {"-a", "-o"}, blocksAt({0, 10, 20, 30, 40, 50}),
         "main.s: line 0009: QASM-E0001 " + fragments},
        // Without an output file no limit holds.
        {"listing only", {3, 4}, {"-l"}, blocksAt({0, 10, 20, 30, 40, 50}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_omfLimits = c.limits;
        for (const char* name : {"main.o", "main.hex", "main.lst"}) std::filesystem::remove(name);
        const int code = assemble(c.source, c.options);
        const char* made = c.options[0] == "-o" ? "main.o" : c.options[0] == "-a" ? "main.hex" : "main.lst";
        if (!c.report.empty()) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(output(), c.report + "\n");
            EXPECT_FALSE(std::filesystem::exists(made));
        } else {
            EXPECT_EQ(code, 0) << output();
            EXPECT_TRUE(std::filesystem::exists(made));
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

}  // namespace
