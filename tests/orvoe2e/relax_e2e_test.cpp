// Jump relaxation (-J) through the core's branch optimisation: a JR out of
// reach in a relocatable section becomes the long jump, growth that pushes
// another JR out of reach is settled in a later round, DJNZ never grows, and
// without -J the same sources are refused.
#include <gtest/gtest.h>

#include <string>

#include "orvoe2e/orvorun.h"

namespace orvoe2e {
namespace {

class OrvoRelaxE2E : public OrvoRun {
protected:
    // The .text bytes of a clean run, "" (with the messages traced) otherwise.
    std::string text(const RunResult& r) {
        if (!r.haveObject) return "no object: " + r.codes();
        const ObjSection* s = r.object.section(".text");
        return s ? hex(s->data) : "";
    }
    static std::string zeros(int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += i ? " 00" : "00";
        return out;
    }
};

// A label 200 bytes past the jump.
const std::string kFarAhead = "\tjr target\n\t.blkb 200,0\ntarget:\tnop\n";
const std::string kFarAheadCond = "\tjr nc,target\n\t.blkb 200,0\ntarget:\tnop\n";

TEST_F(OrvoRelaxE2E, OutOfReachBecomesTheLongJump) {
    RunResult r = assemble(kFarAhead, {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "");
    // target = 3 + 200 = 0CBh, addressed through a relocation.
    EXPECT_EQ(text(r), "C3 CB 00 " + zeros(200) + " 00");
    ASSERT_TRUE(r.haveObject);
    ASSERT_EQ(r.object.section(".text")->relocations.size(), 1u);
    EXPECT_EQ(r.object.section(".text")->relocations[0].address, 1u);
    EXPECT_EQ(r.object.section(".text")->relocations[0].fieldWidth(), 16u);

    r = assemble(kFarAheadCond, {"-pOrvoB", "-J"});
    EXPECT_EQ(text(r), "D2 CB 00 " + zeros(200) + " 00");

    // In ADL mode the long jump has a 24-bit address: 4 bytes.
    r = assemble("\t.assume adl=1\n" + kFarAhead, {"-pOrvoN", "-J"});
    EXPECT_EQ(text(r), "C3 CC 00 00 " + zeros(200) + " 00");
    ASSERT_TRUE(r.haveObject);
    EXPECT_EQ(r.object.section(".text")->relocations[0].fieldWidth(), 24u);
}

TEST_F(OrvoRelaxE2E, InReachStaysShort) {
    const RunResult r = assemble("\tjr target\n\t.blkb 127,0\ntarget:\tjr z,start\n\t.blkb 2,0\nstart:\tnop\n",
                                 {"-pOrvoN", "-J"});
    EXPECT_EQ(text(r), "18 7F " + zeros(127) + " 28 02 00 00 00");
}

TEST_F(OrvoRelaxE2E, WithoutRelaxationOutOfReachIsRefused) {
    RunResult r = assemble(kFarAhead, {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "E73");
    EXPECT_EQ(r.messages.at(0).line, 1);
    EXPECT_FALSE(r.haveObject);
    // The statement kept its two bytes: the label did not move.
    EXPECT_EQ(hex(r.image(".text"), 0, 2), "18 00");
    EXPECT_EQ(r.image(".text").size(), 203u);
    EXPECT_EQ(assemble("\t.assume adl=1\n" + kFarAhead, {"-pOrvoN"}).codes(), "E73");
}

// The newer jump is looked at first and is in reach (-128); the older one
// grows and pushes it to -129, so it grows in the next round.
TEST_F(OrvoRelaxE2E, GrowthThatPushesAnotherJumpOutOfReachSettles) {
    const std::string source =
        "back:\tnop\n"
        "\tjr ahead\n"
        "\t.blkb 123,0\n"
        "\tjr back\n"
        "\t.blkb 200,0\n"
        "ahead:\tnop\n";
    const RunResult r = assemble(source, {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "");
    // back = 0; the first jump at 1 (3 bytes), the second at 127 (3 bytes),
    // ahead = 130 + 200 = 14Ah.
    EXPECT_EQ(text(r), "00 C3 4A 01 " + zeros(123) + " C3 00 00 " + zeros(200) + " 00");
    ASSERT_TRUE(r.haveObject);
    const auto& rel = r.object.section(".text")->relocations;
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(rel[0].address, 2u);
    EXPECT_EQ(rel[1].address, 128u);

    // One byte less between them: the second jump stays short after all.
    const std::string shorter =
        "back:\tnop\n"
        "\tjr ahead\n"
        "\t.blkb 122,0\n"
        "\tjr back\n"
        "\t.blkb 200,0\n"
        "ahead:\tnop\n";
    EXPECT_EQ(text(assemble(shorter, {"-pOrvoN", "-J"})),
              "00 C3 48 01 " + zeros(122) + " 18 80 " + zeros(200) + " 00");
}

// The site grows by the same amount pass 2 emits, so labels after several
// relaxed jumps agree between the passes.
TEST_F(OrvoRelaxE2E, SeveralRelaxedJumpsKeepTheLabelsInStep) {
    std::string source;
    for (int i = 0; i < 5; ++i) source += "\tjr z,end\n";
    source += "\t.blkb 200,0\nend:\tld hl,end\n";
    for (const char* adl : {"", "\t.assume adl=1\n"}) {
        SCOPED_TRACE(*adl ? "ADL" : "");
        const RunResult r = assemble(adl + source, {"-pOrvoN", "-J"});
        EXPECT_EQ(r.codes(), "");
        const int jump = *adl ? 4 : 3;
        const int end = 5 * jump + 200;
        const std::string bytes = text(r);
        char tail[32];
        std::snprintf(tail, sizeof tail, *adl ? "21 %02X 00 00" : "21 %02X 00", end);
        EXPECT_EQ(bytes.substr(bytes.size() - std::string(tail).size()), tail);
        EXPECT_EQ(bytes.substr(0, 2), "CA");
    }
}

TEST_F(OrvoRelaxE2E, OtherSectionsAndExternalsTakeTheLongJump) {
    RunResult r = assemble("\tjr ext##\n\tjr c,dlab\n\t.data\n\t.byte 1\ndlab:\t.byte 2\n", {"-pOrvoN", "-J", "-P"});
    EXPECT_EQ(text(r), "C3 00 00 DA 01 00");
    ASSERT_TRUE(r.haveObject);
    const auto& rel = r.object.section(".text")->relocations;
    ASSERT_EQ(rel.size(), 2u);
    EXPECT_EQ(symbolName(r.object, rel[0].symbolIndex), "ext");
    EXPECT_EQ(rel[0].operation, 2);
    EXPECT_EQ(rel[1].address, 4u);
    EXPECT_EQ(symbolName(r.object, rel[1].symbolIndex), ".data");
}

// The long form of a relaxed jump to an absolute address takes the whole
// range of its address field.
TEST_F(OrvoRelaxE2E, LongFormToAnAbsoluteTargetTakesTheAddressRange) {
    EXPECT_EQ(text(assemble("\tjr 0FFFFh\n\tjr nz,8000h\n", {"-pOrvoN", "-J"})), "C3 FF FF C2 00 80");
    EXPECT_EQ(text(assemble("\t.assume adl=1\n\tjr 123456h\n", {"-pOrvoN", "-J"})), "C3 56 34 12");
    const RunResult r = assemble("\tjr 10000h\n\tnop\n", {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "E73");
    EXPECT_EQ(hex(r.image(".text")), "C3 00 00 00");
}

TEST_F(OrvoRelaxE2E, DjnzIsNeverRelaxed) {
    const std::string source = "\tdjnz target\n\t.blkb 200,0\ntarget:\tnop\n";
    for (const char* relax : {"-J", "-q"}) {
        SCOPED_TRACE(relax);
        const RunResult r = assemble(source, {"-pOrvoN", relax});
        EXPECT_EQ(r.codes(), "E74");
        EXPECT_EQ(r.image(".text").size(), 203u);
    }
    // 130 bytes back.
    EXPECT_EQ(assemble("back:\t.blkb 128,0\n\tdjnz back\n", {"-pOrvoN", "-J"}).codes(), "E74");
    EXPECT_EQ(text(assemble("back:\t.blkb 126,0\n\tdjnz back\n", {"-pOrvoN", "-J"})), zeros(126) + " 10 80");
}

// An absolute section is never relaxed: its jumps are short or refused.
TEST_F(OrvoRelaxE2E, AbsoluteSectionKeepsTheShortForm) {
    const RunResult r = assemble("\t.org 100h\n\tjr 181h\n\tjr 200h\n", {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "E73");
    EXPECT_EQ(r.messages.at(0).line, 3);
}

// An .org later in the section makes it absolute; pass 2 then keeps the jump
// recorded before it short, and the optimisation must not have grown it.
TEST_F(OrvoRelaxE2E, SectionMadeAbsoluteAfterTheJumpKeepsTheShortForm) {
    RunResult r = assemble("\tjr far\n\t.blkb 130,0\nfar:\tnop\n\t.org 100h\n", {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "E73");
    EXPECT_EQ(r.image(".text").size(), 133u);
    r = assemble("\tjr near\n\t.blkb 10,0\nnear:\tnop\n\t.org 100h\n", {"-pOrvoN", "-J"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(text(r), "18 0A " + zeros(11));
}

}  // namespace
}  // namespace orvoe2e
