// Whole DalenB and DalenC sources: the delay list, relocations, the
// memory-mapped register names, vectors, load files, the numbered errors,
// and the binding of the module in qasm, in qasm32.so and in the plug-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/tool_run.h"
#include "qasm/modules/dalenc/dalencrun.h"
#include "platform/dynlib.h"

namespace dalenctest {
namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Statement lines, each indented unless it carries a label.
std::string source(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (l.find(':') != std::string::npos ? "" : "\t") + l + "\n";
    return out;
}

struct DelayCase {
    const char* title;
    std::vector<std::string> lines;
    const char* words;  // ".text" after pass 2
};

// DalenC moves a delayed instruction behind the two words that follow it,
// where nothing else is emitted in between and no label names a moved word.
const DelayCase kDelayCases[] = {
    {"RETD and two one-word instructions", {"RETD", "NOP", "SFL"}, "7880 D610 D60E"},
    {"RETD and one two-word instruction", {"RETD", "ADD #300"}, "C005 012C D60E"},
    {"a three-word branch stays after it", {"RETD", "BZ 0,*+"}, "D60E 78A0 E488 0000"},
    {"a two-word branch is moved over", {"RETD", "BZ 5"}, "E488 0005 D60E"},
    {"two delayed in a row: the first stays", {"BD 1234h", "RETD", "NOP", "NOP"}, "B180 1234 7880 7880 D60E"},
    {"BD", {"BD 1234h", "NOP", "SFL", "ZAC"}, "7880 D610 B180 1234 D200"},
    {"CALLD and a two-word instruction", {"CALLD 1234h,*+,AR1", "ADD #300"}, "C005 012C B2A9 1234"},
    {"BANZD", {"BANZD 1234h", "NOP", "NOP"}, "7880 7880 BF90 1234"},
    {"CALAD and its NOP word", {"CALAD", "SFL", "ZAC"}, "D610 D200 B001 7880"},
    {"at the end of the source", {"NOP", "RETD"}, "7880 D60E"},
    {"one word only before the end", {"RETD", "NOP"}, "D60E 7880"},
    {"a statement of three words after one word", {"RETD", "NOP", "BZ 0,*+"}, "D60E 7880 78A0 E488 0000"},
    {"a label on the delayed instruction names the window's start",
     {"lab: RETD", "NOP", "NOP", "B lab"}, "7880 7880 D60E B180 0000"},
    {"a label on the first statement keeps it in place", {"RETD", "l1: NOP", "NOP", "B l1"}, "D60E 7880 7880 B180 0001"},
    {"a label on the second statement keeps it in place", {"RETD", "NOP", "l2: NOP", "B l2"}, "D60E 7880 7880 B180 0002"},
    {"a label on a line of its own keeps it in place", {"RETD", "l3:", "NOP", "NOP", "B l3"}, "D60E 7880 7880 B180 0001"},
    {"data inside the window keeps it in place", {"RETD", ".int 5", "NOP", "NOP"}, "D60E 0005 7880 7880"},
    {"data after the first statement keeps it in place", {"RETD", "NOP", ".int 5", "NOP"}, "D60E 7880 0005 7880"},
    {"code around the window keeps its place",
     {"SFL", "RETD", "NOP", "NOP", "ZAC", "B after", "after: ZAC"}, "D610 7880 7880 D60E D200 B180 0007 D200"},
};

class DalenSources : public DalenRun {};

TEST_F(DalenSources, DelayedInstructionsAreMovedBehindTheirWindow) {
    for (const DelayCase& c : kDelayCases) {
        SCOPED_TRACE(c.title);
        const RunResult r = assemble("DalenC", source(c.lines));
        EXPECT_EQ(r.codes(), "") << output();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.text(), c.words);
    }
}

// The list a DalenC run leaves lives in memory released with that run; a
// DalenB run after it in the same process must not look at it.
TEST_F(DalenSources, ADalenBRunAfterADalenCRunKeepsNoDelayState) {
    const RunResult c = assemble("DalenC", source({"RETD", "NOP"}));
    EXPECT_EQ(c.text(), "D60E 7880");
    for (const char* target : {"DalenB", "PavoJ"}) {
        SCOPED_TRACE(target);
        const RunResult b = assemble(target, source({"NOP", "SFL", "ZAC"}));
        EXPECT_EQ(b.codes(), "") << output();
        EXPECT_EQ(b.text(), "7880 D610 D200");
    }
}

// With -g each statement's line entry names where its code went.
TEST_F(DalenSources, LineEntriesFollowTheMovedWords) {
    const RunResult r = assemble("DalenC", source({"SFL", "RETD", "NOP", "ZAC", "SFR"}), {"-g"});
    EXPECT_EQ(r.codes(), "") << output();
    EXPECT_EQ(r.text(), "D610 7880 D200 D60E D613");
    // In address order: RETD (line 2) behind the NOP and ZAC of lines 3 and 4.
    EXPECT_EQ(r.lines, "1@0 3@1 4@2 2@3 5@4");
}

TEST_F(DalenSources, DelayedInstructionsStayOnDalenBUnknown) {
    const RunResult r = assemble("DalenB", source({"RETD", "NOP", "NOP"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.codes().find("E57"), std::string::npos) << output();
}

// A value not yet known in pass 1 takes the long form in both passes, where
// there is one; without one the short form is kept.
TEST_F(DalenSources, ForwardImmediatesTakeTheLongForm) {
    const RunResult c = assemble("DalenC", source({"ADD #later", "LAR AR3,#later", "LACK later", "LACL #later",
                                                   "later: .set 5", "ADD #later"}));
    EXPECT_EQ(c.codes(), "") << output();
    EXPECT_EQ(c.text(), "C005 0005 C630 0005 C007 0005 D205 D005");
    const RunResult b = assemble("DalenB", source({"RPT #later", "ADD #later", "later: .set 5"}));
    EXPECT_EQ(b.codes(), "") << output();
    EXPECT_EQ(b.text(), "D305 C005 0005");
}

struct ErrorCase {
    const char* target;
    std::vector<std::string> lines;
    const char* codes;  // every numbered message, in order
    int line;           // the line the first one names
};

// Every numbered error of the module and of the core readers it calls.
const ErrorCase kErrorCases[] = {
    {"DalenC", {"NOP", "BIT 20h"}, "E5", 2},
    {"DalenC", {"MAR *BR0"}, "E5", 1},
    {"DalenC", {"MAR *1+"}, "E58", 1},
    {"DalenC", {"MAR *0"}, "E58", 1},
    {"DalenB", {"NOP", "NOP", "MAR *BR0+"}, "E67", 3},
    {"DalenC", {"RPTB *"}, "E67", 1},
    {"DalenC", {"BSAR 17"}, "E73", 1},
    {"DalenC", {"LACC #1.5"}, "E83", 1},
    {"DalenC", {"LAR AR1 20h"}, "E99", 1},
    {"DalenC", {"lab: NOP", "BIT 20h,lab"}, "E110", 2},
    {"DalenC", {".extern ext", ".data", "d: .int 0", ".text", "LDPK ext-d"}, "E68", 5},
    {"DalenC", {"RPTK far", ".space 400h*16", "far: NOP"}, "E69", 1},
    {"DalenB", {"RB far", ".space 400h*16", "far: NOP"}, "E69", 1},
    {"DalenC", {"NOP 5"}, "W4", 1},
};

TEST_F(DalenSources, NumberedErrorsNameTheirLineAndLeaveNoObject) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(source(c.lines));
        const RunResult r = assemble(c.target, source(c.lines));
        EXPECT_EQ(r.codes(), c.codes) << output();
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0].line, c.line);
        const bool error = c.codes[0] == 'E';
        EXPECT_EQ(r.exitCode, error ? 1 : 0);
        EXPECT_EQ(r.haveObject, !error);
    }
}

TEST_F(DalenSources, FixedPointOutOfRangeShowsItsValue) {
    assemble("DalenC", source({"LACC #1.5"}));
    EXPECT_NE(output().find("Fixed-point number '1.500000' is out of range [-1.0,1.0)"), std::string::npos) << output();
}

// The relocation entries of ".text" as "address:width".
std::string relocations(const RunResult& r) {
    std::string out;
    if (const ObjSection* text = r.object.section(".text"))
        for (const coff::CoffRelocation& rel : text->relocations)
            out += (out.empty() ? "" : " ") + std::to_string(rel.address) + ":" + std::to_string(rel.fieldWidth());
    return out;
}

TEST_F(DalenSources, BranchTargetsAreRelocatedInTheirWord) {
    struct Case {
        const char* statement;
        const char* words;
        const char* relocs;
    };
    const Case cases[] = {
        {"BZ ext", "7880 E488 0000", "2:16"},
        {"BZ ext,*+", "7880 78A0 E488 0000", "3:16"},
        {"B ext", "7880 B180 0000", "2:16"},
        {"BCND ext,EQ", "7880 E488 0000", "2:16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const RunResult r = assemble("DalenC", source({".extern ext", "NOP", c.statement}));
        EXPECT_EQ(r.codes(), "") << output();
        ASSERT_TRUE(r.haveObject);
        EXPECT_EQ(r.text(), c.words);
        EXPECT_EQ(relocations(r), c.relocs);
    }
}

TEST_F(DalenSources, MemoryMappedNamesExistOnlyAfterMmregs) {
    const RunResult before = assemble("DalenC", source({"LAC ST0"}));
    EXPECT_EQ(before.exitCode, 1);
    EXPECT_NE(before.codes(), "");
    const RunResult after = assemble("DalenC", source({".mmregs", "LAC ST0", "LACC IMR,16", "BLDD BMAR,TREG1"}));
    EXPECT_EQ(after.codes(), "") << output();
    EXPECT_EQ(after.text(), "4001 9C04 B60D");
    // AR names are there either way and stand for their addresses.
    const RunResult ar = assemble("DalenB", source({".mmregs", "LAC AR7", "LAR AR1,AR2"}));
    EXPECT_EQ(ar.codes(), "") << output();
    EXPECT_EQ(ar.text(), "4017 3212");
}

TEST_F(DalenSources, VectorsTakeTheJumpFormOnDalenCOnly) {
    const RunResult c = assemble("DalenC", source({".vector int1 = 1234h", ".vector reset = 5"}));
    EXPECT_EQ(c.codes(), "") << output();
    // Each entry is a fragment of its own at its position: reset at 0, int1 at 4.
    EXPECT_EQ(c.text(".vector"), "B180 0005 B180 1234");
    const RunResult b = assemble("DalenB", source({".vector int1 = 1234h", ".vector reset = 5"}));
    EXPECT_EQ(b.codes(), "") << output();
    EXPECT_EQ(b.text(".vector"), "0005 1234");
}

TEST_F(DalenSources, LoadFilesSplitCodeAndDataWithHighBytesFirst) {
    const RunResult r = assemble("DalenC", source({".text", "NOP", "SFL", ".data", ".int 1234h"}), {"-a"});
    EXPECT_EQ(r.codes(), "") << output();
    const std::string dat = readWhole("t.dat");
    const std::string pgm = readWhole("t.pgm");
    // 04+78+80+D6+10 = 1E2h: checksum 1Eh; 02+12+34 = 48h: checksum B8h.
    // The code goes to ".pgm", the data to ".dat".
    EXPECT_EQ(pgm.substr(0, pgm.find('\n') + 1), ":040000007880D6101E\n");
    EXPECT_EQ(dat.substr(0, dat.find('\n') + 1), ":020000001234B8\n");
    EXPECT_EQ(dat.substr(dat.size() - 12), ":00000001FF\n");
    EXPECT_EQ(pgm.substr(pgm.size() - 12), ":00000001FF\n");
}

// The console program has both entries compiled in.
TEST_F(DalenSources, ConsoleProgramNeedsNoPlugIn) {
    write("c.s", source({"lab: RETD", "NOP", "NOP", "B lab"}));
    const std::string command = std::string(QASM_BIN) + " -q -pDalenC -oc.o c.s 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[512];
    std::string printed;
    while (std::fgets(buffer, sizeof buffer, p)) printed += buffer;
    EXPECT_EQ(pclose(p), 0) << printed;
    ObjFile obj;
    ASSERT_TRUE(readObject("c.o", obj));
    const ObjSection* text = obj.section(".text");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->data.size(), 10u);
}

// qasm32.so loads qasm32dalenc.so from its own folder for DalenB, PavoJ and
// DalenC; the pass-start request reaches the DalenC entry, so the delay list
// works there as in the console program.
TEST_F(DalenSources, ToolLibraryLoadsThePlugInForEachTarget) {
    struct Case {
        const char* target;
        std::vector<std::string> lines;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"DalenB", {"CALA", "MAR *0+,AR1"}, 6},
        {"PavoJ", {"TBLR *+"}, 4},
        {"DalenC", {"lab: RETD", "NOP", ".int 5", "NOP", "B lab"}, 12},
        {"DalenC", {"lab: RETD", "NOP", "NOP", "B lab"}, 10},
    };
    toolhost::ToolLibrary lib;
    ASSERT_NO_FATAL_FAILURE(openToolLibrary(lib, QASM32_SO, toolhost::kAssemblerEntry));
    CollectingRun run;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        write("l.s", source(c.lines));
        std::remove("l.o");
        run.clear();
        DllEntryArgs rec{};
        EXPECT_EQ(callTool(lib, "qasm", {"-q", std::string("-p") + c.target, "-ol.o", "l.s"}, rec, &run), 0) << run.text;
        ObjFile obj;
        ASSERT_TRUE(readObject("l.o", obj));
        const ObjSection* text = obj.section(".text");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->data.size(), c.bytes);
    }
    // The moved window: NOP, NOP, then RETD's word, then B to the window's start.
    ObjFile obj;
    ASSERT_TRUE(readObject("l.o", obj));
    const std::vector<std::uint8_t>& d = obj.section(".text")->data;
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) words.push_back(static_cast<std::uint16_t>(d[i] | (d[i + 1] << 8)));
    const std::vector<std::uint16_t> expected = {0x7880, 0x7880, 0xD60E, 0xB180, 0x0000};
    EXPECT_EQ(words, expected);
}

TEST_F(DalenSources, PlugInExportsItsThreeEntries) {
    std::string error;
    platform::LibraryHandle h = platform::libraryOpen(std::string(QASM32_SO).substr(0, std::string(QASM32_SO).rfind('/') + 1) +
                                                      "qasm32dalenc.so", &error);
    ASSERT_NE(h, nullptr) << error;
    for (const char* entry : {"miEntryDalenB", "miEntryDalenC", "miParseDalenC"})
        EXPECT_NE(platform::librarySymbol(h, entry), nullptr) << entry;
    platform::libraryClose(h);
}

#ifdef QASMOLDALENC_SO
TEST_F(DalenSources, OlderBuildExportsTheSameEntries) {
    std::string error;
    platform::LibraryHandle h = platform::libraryOpen(QASMOLDALENC_SO, &error);
    ASSERT_NE(h, nullptr) << error;
    for (const char* entry : {"miEntryDalenB", "miEntryDalenC", "miParseDalenC"})
        EXPECT_NE(platform::librarySymbol(h, entry), nullptr) << entry;
    platform::libraryClose(h);
}
#endif

}  // namespace
}  // namespace dalenctest
