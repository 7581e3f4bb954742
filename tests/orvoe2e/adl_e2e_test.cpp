// ADL mode and the mode suffixes through the real core: how long an .assume
// lasts (section switches, target selection, passes, runs) and the prefix
// byte every suffix spelling gives.
#include <gtest/gtest.h>

#include <string>

#include "qasm/modules/orvob/suffix_cases.h"
#include "orvoe2e/orvorun.h"

namespace orvoe2e {
namespace {

class OrvoAdlE2E : public OrvoRun {
protected:
    std::string section(const RunResult& r, const char* name) {
        if (!r.haveObject) return "no object: " + r.codes();
        const ObjSection* s = r.object.section(name);
        return s ? hex(s->data) : "";
    }
};

TEST_F(OrvoAdlE2E, AssumeOutlivesSectionSwitches) {
    const RunResult r = assemble(
        "\tld hl,1234h\n"
        "\t.assume adl=1\n"
        "\tld hl,1234h\n"
        "\t.data\n"
        "\tld hl,1234h\n"
        "\t.text\n"
        "\tld hl,1234h\n"
        "\t.assume adl=0\n"
        "\t.data\n"
        "\tld hl,1234h\n",
        {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(section(r, ".text"), "21 34 12 21 34 12 00 21 34 12 00");
    EXPECT_EQ(section(r, ".data"), "21 34 12 00 21 34 12");
}

TEST_F(OrvoAdlE2E, RefusedValueLeavesTheMode) {
    const RunResult r = assemble("\t.assume adl=1\n\t.assume adl=2\n\tld hl,1\n\t.assume adl=-1\n\tld hl,1\n", {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "E73 E73");
    EXPECT_EQ(hex(r.image(".text")), "21 01 00 00 21 01 00 00");
    // The keyword and "=" may be left out.
    EXPECT_EQ(section(assemble("\t.assume 1\n\tld hl,1\n\t.assume adl 0\n\tld hl,1\n", {"-pOrvoN"}), ".text"),
              "21 01 00 00 21 01 00");
}

// A target selection starts the mode off again, at the same statement in
// both passes (the selection at pass 1's start happens before any .assume).
TEST_F(OrvoAdlE2E, TargetSelectionStartsTheModeOff) {
    const RunResult r = assemble("\t.assume adl=1\n\tld hl,1\n\t.cpu OrvoI\n\tld hl,1\nend:\tjp end\n", {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(section(r, ".text"), "21 01 00 00 21 01 00 C3 07 00");
}

// Each pass starts with the mode off, whatever the last pass left; so does
// the next run of the same process, even after a run that stopped early.
TEST_F(OrvoAdlE2E, PassesAndRunsStartWithTheModeOff) {
    RunResult r = assemble("\tld hl,end\n\t.assume adl=1\nend:\tld hl,end\n", {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "");
    EXPECT_EQ(section(r, ".text"), "21 03 00 21 03 00 00");

    r = assemble("\t.assume adl=1\n\tnop ; \xC3\xA9\n", {"-pOrvoN"});  // fatal in pass 1
    EXPECT_EQ(r.codes(), "F14");
    r = assemble("\tld hl,1\n", {"-pOrvoN"});
    EXPECT_EQ(section(r, ".text"), "21 01 00");
}

TEST_F(OrvoAdlE2E, AssumeIsOrvoNOnly) {
    const RunResult r = assemble("\t.assume adl=1\n\tld hl,1\n", {"-pOrvoB"});
    EXPECT_EQ(r.codes(), "E57 E86");
    EXPECT_EQ(hex(r.image(".text")), "21 01 00");
}

// Every suffix spelling, in either case, gives the prefix of its two parts,
// a missing part taken from ADL mode; the long length part widens the field.
TEST_F(OrvoAdlE2E, EverySuffixSpellingSelectsItsPrefix) {
    for (const SuffixCase& s : kSuffixCases) {
        std::string upper = s.suffix;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (bool adl : {false, true}) {
            SCOPED_TRACE(std::string(s.suffix) + (adl ? " ADL on" : " ADL off"));
            const std::string load = loadHl1234(adl ? s.adlOn : s.adlOff);
            const RunResult r = assemble(std::string(adl ? "\t.assume adl=1\n" : "") + "\tld" + s.suffix +
                                             " hl,1234h\n\tLD" + upper + " HL,1234h\n",
                                         {"-pOrvoN"});
            EXPECT_EQ(r.codes(), "");
            EXPECT_EQ(section(r, ".text"), load + " " + load);
        }
    }
}

// The suffix is looked up only after a mnemonic whose row takes suffixes,
// and only on OrvoN.
TEST_F(OrvoAdlE2E, SuffixesWhereTheyAreNotTaken) {
    EXPECT_EQ(assemble("\tnop.lil\n", {"-pOrvoN"}).codes(), "E57 E86");
    EXPECT_EQ(assemble("\tld.lil hl,1\n", {"-pOrvoB"}).codes(), "E57 E86");
    EXPECT_EQ(assemble("\tld.lx hl,1\n", {"-pOrvoN"}).codes(), "E57 E86");
    // A row that takes suffixes but on which a part has no effect.
    const RunResult r = assemble("\tinc.lil a\n\tpush.sis bc\n", {"-pOrvoN"});
    EXPECT_EQ(r.codes(), "W9 W10 W9");
    EXPECT_EQ(section(r, ".text"), "5B 3C 40 C5");
}

}  // namespace
}  // namespace orvoe2e
