// JR, DJNZ and CALR: the size each target takes, the relocations of the
// 24-bit form, the ".n" forms, and chains that the optimiser settles.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvod/orvodrun.h"

namespace orvodtest {
namespace {

std::string zeroBytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " 00" : "00";
    return s;
}

struct BranchCase {
    const char* name;
    std::string source;
    std::string bytes;  // the first bytes of ".text"
    const char* messages;
    int relocations;
};

class OrvoDBranches : public OrvoDRun {};

TEST_F(OrvoDBranches, SizesFollowTheDistance) {
    const BranchCase kCases[] = {
        {"short forward", "\tjr lab\n\t.blkb 98,0\nlab:\tnop\n", "18 62", "", 0},
        {"short reach", "\tjr lab\n\t.blkb 127,0\nlab:\tnop\n", "18 7F", "", 0},
        {"just past short", "\tjr lab\n\t.blkb 128,0\nlab:\tnop\n", "DD 18 80 00", "", 0},
        {"16-bit forward", "\tjr lab\n\t.blkb 196,0\nlab:\tnop\n", "DD 18 C4 00", "", 0},
        {"24-bit forward", "\tjr lab\n\t.blkb 40000h-5,0\nlab:\tnop\n", "FD 18 FB FF 03", "", 0},
        {"short backward", "lab:\tdjnz lab\n", "10 FE", "", 0},
        {"conditional", "lab:\tjr nc,lab\n", "30 FE", "", 0},
        {"calr backward", "lab:\t.blkb 50,0\n\tcalr lab\n", zeroBytes(50) + " ED CD CB", "", 0},
        {"calr condition", "\tcalr pe,lab\nlab:\tnop\n", "ED EC 00", "", 0},
        {"calr 16-bit", "\tcalr lab\n\t.blkb 200,0\nlab:\tnop\n", "DD CD C8 00", "", 0},
        {"jr pe keeps its size", "\tjr pe,lab\nlab:\tnop\n", "48 00", "E58", 0},
        {"data width has no effect", "\tjr.w lab\nlab:\tnop\n", "DD C0 18 00", "W10", 0},
        {"near jr", "\tjr.n lab\nlab:\tnop\n", "DD 18 00 00", "", 0},
        {"near jr c", "\tjr.n c,lab\nlab:\tnop\n", "DD 38 00 00", "", 0},
        {"near djnz", "lab:\tdjnz.n lab\n", "DD 10 FC FF", "", 0},
        {"near calr", "\tcalr.n z,lab\nlab:\tnop\n", "DD CC 00 00", "", 0},
        {"external", "\tjr ext##\n", "FD 18", "", 1},
        {"absolute from relocatable", "\tdjnz 1234h\n", "FD 10", "", 1},
        {"other section", "\tcalr lab\n\t.data\nlab:\tnop\n", "FD CD", "", 1},
        {"absolute section short", "\t.org 100h\n\tjr 164h\n", "18 62", "", 0},
        {"absolute section 16-bit", "\t.org 100h\n\tjr 300h\n", "DD 18 FC 01", "", 0},
    };
    for (const BranchCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const RunResult r = assemble(c.source, {"-pOrvoD", "-P"});
        EXPECT_EQ(r.codes(), c.messages) << output();
        EXPECT_EQ(hex(r.image(".text"), 0, (c.bytes.size() + 1) / 3), c.bytes);
        if (r.codes().find('E') != std::string::npos) continue;
        ASSERT_TRUE(r.haveObject);
        const ObjSection* text = r.object.section(".text");
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(static_cast<int>(text->relocations.size()), c.relocations);
        if (c.relocations) {
            EXPECT_EQ(text->relocations[0].address, 2u);
            EXPECT_EQ(text->relocations[0].fieldWidth(), 24u);
        }
    }
}

// The first jump grows past its short reach, which moves the second one
// out of its own; both settle at 16 bits and every location agrees.
TEST_F(OrvoDBranches, OneGrowthPushesAnotherBranch) {
    const RunResult r = assemble("back:\tjr far\n\t.blkb 124,0\n\tjr back\n\t.blkb 200,0\nfar:\tnop\n", {"-pOrvoD"});
    EXPECT_EQ(r.codes(), "") << output();
    ASSERT_TRUE(r.haveObject);
    const ObjSection* text = r.object.section(".text");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->data.size(), 4u + 124 + 4 + 200 + 1);
    EXPECT_EQ(hex(text->data, 0, 4), "DD 18 48 01");
    EXPECT_EQ(hex(text->data, 128, 4), "DD 18 7C FF");
}

// In an absolute section a site that grew for an absolute target shrinks
// back once an earlier growth brings the target into short reach: B grows
// in the first round (its target 130 bytes ahead), A grows in the second
// (pushed out by B and C), which moves B two bytes nearer its target. Kept
// at four bytes, B would disagree with the short form pass 2 picks.
TEST_F(OrvoDBranches, GrownSiteShrinksWhenItsTargetComesBack) {
    const RunResult r = assemble(
        "\t.org 100h\n"
        "\tjr la\n"        // A
        "\tjr 184h\n"      // B
        "\t.blkb 122,0\n"
        "\tjr lc\n"        // C
        "la:\tnop\n"
        "\t.blkb 200,0\n"
        "lc:\tnop\n",
        {"-pOrvoD"});
    EXPECT_EQ(r.codes(), "") << output();
    const std::vector<std::uint8_t> text = r.image(".text");
    ASSERT_EQ(text.size(), 4u + 2 + 122 + 4 + 1 + 200 + 1);
    EXPECT_EQ(hex(text, 0, 6), "DD 18 80 00 18 7E");  // A 16-bit to 184h, B short: 184h - 106h
    EXPECT_EQ(hex(text, 128, 5), "DD 18 C9 00 00");   // C at 180h, la at 184h
}

}  // namespace
}  // namespace orvodtest
