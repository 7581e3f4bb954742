// Relative branches around alignment gaps. A gap can absorb a growth before
// a branch while the branch itself moves, so its distance shrinks after it
// grew; pass 2 must still emit the size the optimisation settled on, an
// alignment met where the location was aligned already must still align
// once an earlier branch grows, and a label stays with the fragment it was
// defined in when the next one comes to start where it lies.
#include <gtest/gtest.h>

#include <string>

#include "orvod/orvodrun.h"

namespace orvodtest {
namespace {

std::string zeros(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " 00" : "00";
    return s;
}

struct AlignmentCase {
    const char* name;
    const char* processor;
    const char* section;
    std::string source;
    std::size_t from;   // first byte compared
    std::string bytes;  // the section's data from there to its end (gaps hold none)
};

class BranchAlignment : public OrvoDRun {};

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
    for (const AlignmentCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const RunResult r = assemble(c.source, {c.processor, "-J"});
        EXPECT_EQ(r.codes(), "") << output();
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
