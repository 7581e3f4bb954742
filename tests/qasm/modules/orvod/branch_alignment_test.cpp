// Relative branches around alignment gaps. A gap can absorb a growth before
// a branch while the branch itself moves, so its distance shrinks after it
// grew; pass 2 must still emit the size the optimisation settled on, an
// alignment met where the location was aligned already must still align
// once an earlier branch grows, and a label stays with the fragment it was
// defined in when the next one comes to start where it lies. Block padding
// (ALIGN without an operand) is data: it must still end on the block boundary
// after the branches before it grew. Origins keep what pass 2 will find: one
// given from the location moves with the jumps before it, and code after an
// origin that went back moves with the statements before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/scratch_folder.h"
#include "common/shell_words.h"
#include "qasm/consolerun.h"
#include "qasm/modules/orvod/orvodrun.h"

namespace orvodtest {
namespace {

std::string units(int n, const char* unit) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(unit);
    return s;
}

std::string zeros(int n) { return units(n, "00"); }

struct AlignmentCase {
    const char* name;
    const char* processor;
    const char* section;
    std::string source;
    std::size_t from;   // first byte compared
    std::string bytes;  // the section's data from there to its end (gaps hold none)
    const char* codes = "";  // the messages the assembly gives (a place filled twice is said)
};

class BranchAlignment : public OrvoDRun {
protected:
    template <std::size_t N>
    void runCases(const AlignmentCase (&cases)[N]);
};

TEST_F(BranchAlignment, PassTwoKeepsTheSettledLayout) {
    // "grown, then back in short reach": the first jump grows by 3 (another
    // section) and the second, 132 bytes short of its target, by 2 (16-bit).
    // The gap before the 8-aligned target takes all 5, so the second jump
    // ends 129 bytes short of it: within short reach, yet the 16-bit form
    // stays, with 136 - 11 = 125.
    const std::string grownOrvoD =
        "\tjr far\n\tnop\n\tnop\n\tjr target\nafter:\t.blkb 124,0\n\t.align 8\ntarget:\tret\n\t.data\nfar:\tnop\n";
    // The same on the relaxing modules: the long jump to 1234h takes one
    // byte more, the second jump (128 short) grows to the long form, and the
    // gap before the 4-aligned target at 84h takes both.
    const std::string grownRelaxed = "\tjr 1234h\n\tjr target\nafter:\t.blkb 125,0\n\t.align 4\ntarget:\tret\n";
    // The first jump grows by 3 after an alignment that took no space in
    // pass 1: the alignment still holds, so "here" is 8, one past the end of
    // the second jump.
    const std::string alignedAlready = "\tjr c,far\n\tjr here\n\t.align 2\nhere:\tret\n\t.data\nfar:\tnop\n";
    // "before" is defined ahead of an alignment that took no space and that
    // reserved space follows: it stays at the end of the grown jump (6)
    // while the reservation starts at 8; the backward jump reaches 6 from
    // 208: 6 - 212 = -206.
    const std::string labelBeforeAlignment =
        "\tnop\n\tnop\n\tjr target\nbefore:\n\t.align 4\n\t.blkb 200\ntarget:\tjr before\n";
    // "end" is defined before an alignment 2 bytes ahead; the CALR's growth
    // (3 to 5) closes that gap, which pushes the backward JR out of short
    // reach (3 - 132), and its growth moves "end" on to 134 while the
    // alignment moves to 136: "end" stays with the code before it.
    const std::string labelWhereTheGapClosed =
        "\tnop\n\tnop\n\tnop\nback:\tcalr far\n\t.blkb 122,0\n\tjr back\nend:\n\t.align 4\n\tret\n\tjr end\n"
        "\t.data\nfar:\tnop\n";
    const AlignmentCase kCases[] = {
        {"OrvoD grown, then back in short reach", "-pOrvoD", ".text", grownOrvoD, 5,
         "00 00 DD 18 7D 00 " + zeros(124) + " C9"},
        {"OrvoB grown, then back in short reach", "-pOrvoB", ".text", grownRelaxed, 0,
         "C3 34 12 C3 84 00 " + zeros(125) + " C9"},
        {"OrvoN grown, then back in short reach", "-pOrvoN", ".text", grownRelaxed, 0,
         "C3 34 12 C3 84 00 " + zeros(125) + " C9"},
        {"Velk grown, then back in short reach", "-pVelk", "code", grownRelaxed, 0,
         "8D 12 34 8D 00 84 " + zeros(125) + " AF"},
        {"OrvoD alignment that took no space", "-pOrvoD", ".text", alignedAlready, 5, "18 01 C9"},
        {"OrvoB alignment that took no space", "-pOrvoB", ".text", alignedAlready, 3, "18 01 C9"},
        {"OrvoD label ahead of an alignment that took no space", "-pOrvoD", ".text", labelBeforeAlignment, 0,
         "00 00 DD 18 CA 00 DD 18 32 FF"},
        {"OrvoD label where a gap closed", "-pOrvoD", ".text", labelWhereTheGapClosed, 8,
         zeros(122) + " DD 18 7D FF C9 18 FB"},
    };
    runCases(kCases);
}

TEST_F(BranchAlignment, BlockPaddingEndsOnTheBlockAfterBranchesGrow) {
    // The jump grows by 2 past a padding of 1 unit: the padding becomes 127
    // so that "there" is at 256, not at 130. On the relaxing OrvoB the same
    // jump grows by 1 and the padding goes.
    const std::string padGrows = "\tjr far\n\t.blkb 125,0\n\t.align\nthere:\tjr there\n\t.blkb 200,0\nfar:\tret\n";
    // A padding of none in pass 1 becomes 127 fill units when the jump
    // before it grows by 1.
    const std::string padFromNone = "\tjr far\n\t.blkb 126,0\n\t.align\n\t.blkb 200,0\nfar:\tret\n";
    // No padding in pass 1, 126 units once the jump grew: "there", defined
    // after the padding at its location, moves with it to 256.
    const std::string labelAfterNoPadding =
        "\tjr far\n\t.blkb 126,0\n\t.align\nthere:\tjr there\n\t.blkb 200,0\nfar:\tret\n";
    // The padding shrinks by what the first jump grew; the jumps after it,
    // the first at the start of the fragment of ".align 8", keep their
    // places (each belongs to the fragment it was made in).
    const std::string sitesAfterPadding =
        "\tjr l0\n\t.align\n\t.align 8\n\tjr l1\nl0:\tnop\n\tcalr l2\n\tjr l0\n\tjr l1\n\tjr l7\n\tnop\n"
        "\t.blkb 111,0\nl1:\tnop\nl2:\tnop\nl7:\tnop\n";
    // A jump made right after reserved space lies in the code after it.
    const std::string jumpAfterReservation = "\t.blkb 95\n\tjr there\n\t.align\n\t.blkb 110,0\nthere:\tret\n";
    // Padding that took no space after reserved space: the jump to another
    // section grows by 3 and "there" follows 125 units of padding.
    const std::string paddingAfterReservation = "\tjr far\n\t.blkb 126\n\t.align\nthere:\tjr there\n\t.data\nfar:\tnop\n";
    // Two paddings in a row: the second stays empty while the first takes up
    // the jump's growth (each sized after the one before, or they would
    // undo each other round after round).
    const std::string paddingTwice =
        "\t.org 60153\n\tjr l9\n\t.blkb 90\n\tjr l5\n\t.align\n\t.align\nl5:\tnop\nl9:\tnop\n";
    const AlignmentCase kCases[] = {
        {"OrvoD padding after reserved space", "-pOrvoD", ".text", paddingAfterReservation, 5, zeros(125) + " 18 FE"},
        {"OrvoD padding twice", "-pOrvoD", ".text", paddingTwice, 0, "DD 18 84 00 18 27 " + zeros(39) + " 00 00"},
        {"OrvoD label after padding that took no space", "-pOrvoD", ".text", labelAfterNoPadding, 0,
         "DD 18 C6 01 " + zeros(126 + 126) + " 18 FE " + zeros(200) + " C9"},
        {"OrvoD jumps after padding", "-pOrvoD", ".text", sitesAfterPadding, 0,
         "DD 18 7E 00 " + zeros(124) + " 18 7A 00 ED CD 77 18 FA 18 72 18 72 00 " + zeros(111) + " 00 00 00"},
        {"OrvoD jump after reserved space", "-pOrvoD", ".text", jumpAfterReservation, 0,
         "DD 18 8B 00 " + zeros(29 + 110) + " C9"},
        {"OrvoD padding grows past the block", "-pOrvoD", ".text", padGrows, 0,
         "DD 18 C6 01 " + zeros(125 + 127) + " 18 FE " + zeros(200) + " C9"},
        {"OrvoB padding goes", "-pOrvoB", ".text", padGrows, 0, "C3 4A 01 " + zeros(125) + " 18 FE " + zeros(200) + " C9"},
        {"Velk padding from none", "-pVelk", "code", padFromNone, 0,
         "8D 01 C8 " + zeros(126) + " " + units(127, "FF") + " " + zeros(200) + " AF"},
    };
    runCases(kCases);
}

TEST_F(BranchAlignment, OriginsAfterGrowingBranches) {
    // An origin given from the location moves with the jump before it: the
    // jump to another section takes 5 bytes, so "here" is at 7.
    const std::string fromLocation = "\tjr far\n\t.org $+2\nhere:\tjr here\n\t.data\nfar:\tnop\n";
    // The jump is made right after reserved space and an origin goes back
    // under it: the code after the origin starts where the jump's code
    // started, yet does not move with the jump's growth.
    const std::string backUnderJump = "\t.blkb 109\n\tjr l2\n\t.org 107\n\t.blkb 2\n\t.blkb 132,0\nl2:\tjr l2\n";
    // The code after an origin back to 100 reaches past an earlier origin's
    // code at 200: the alignment after it still moves with the jump (the
    // growths follow the statements, not the locations), so "there" is at
    // 244.
    const std::string pastEarlierOrigin =
        "\t.org 200\n\tnop\n\t.org 100\n\tjr there\n\t.blkb 140,0\n\t.align 2\nthere:\tjr there\n";
    const AlignmentCase kCases[] = {
        {"OrvoD origin from the location", "-pOrvoD", ".text", fromLocation, 0, "FD 18 FB FF FF 18 FE"},
        // The fill after the origin is written over the jump's code.
        {"OrvoD origin back under a jump", "-pOrvoD", ".text", backUnderJump, 0, zeros(132) + " 18 FE", "W1"},
        {"OrvoD code past an earlier origin", "-pOrvoD", ".text", pastEarlierOrigin, 0,
         "DD 18 8C 00 " + zeros(140) + " 18 FE", "W1"},
    };
    runCases(kCases);
}

TEST_F(BranchAlignment, NewSectionWithoutText) {
    // Targets whose predefined sections have no ".text": a section that
    // ".sect" names first takes the unit width and module type of the first
    // predefined section of a processor module ("data").
    const std::string source = "\t.sect \"extra\"\n\tjr there\n\t.blkb 130,0\nthere:\tret\n";
    const AlignmentCase kCases[] = {
        {"OrvoDS", "-pOrvoDS", "extra", source, 0, "DD 18 82 00 " + zeros(130) + " C9"},
        {"OrvoDSL", "-pOrvoDSL", "extra", source, 0, "DD 18 82 00 " + zeros(130) + " C9"},
    };
    runCases(kCases);
    // DalenD's first such section is "bank1_data" (DalenA, 16-bit units):
    // the console program, which binds every module, assembles a word there.
    const std::string dir = ProgramTempDir() + "newsection";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/dalend.s";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("\t.sect \"extra\"\n\t.word 1234h\n", f);
    std::fclose(f);
    const ConsoleRun r = runCommand(ShellCommand({QASM_BIN, "-q", "-pDalenD", "-o" + dir + "/dalend.o", path}));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("Internal"), std::string::npos) << r.out;
}

template <std::size_t N>
void BranchAlignment::runCases(const AlignmentCase (&cases)[N]) {
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = assemble(c.source, {c.processor, "-J"});
        EXPECT_EQ(r.codes(), c.codes) << output();
        if (!r.haveObject) {
            ADD_FAILURE() << "no object";
            continue;
        }
        const ObjSection* code = r.object.section(c.section);
        if (!code) {
            ADD_FAILURE() << "no section " << c.section;
            continue;
        }
        EXPECT_EQ(hex(code->data, c.from), c.bytes);
    }
}

}  // namespace
}  // namespace orvodtest
