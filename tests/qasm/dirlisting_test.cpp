// Listing, message and source-control directives: the listing switches they
// set, the page layout operands and their errors.
#include <string>
#include <vector>

#include "dirfixture.h"
#include "qasm/core/state/asmstate.h"

namespace {

using namespace dirfix;
using Codes = std::vector<std::string>;

// Each case in the tables below goes through run(), which assembles the source in both passes and
// hands back the report codes and the stored units. The listing switches are not part of that
// result: they stay in the global g_asm, so a test must read them before the next run(). An
// exitCode of -1 is asserted before anything else, because the other results count only for a run
// that reached its end.
class DirectiveListing : public DirectiveFixture {};

// n must lie in 0 to 31. The unsigned 1 keeps the shift defined up to the top bit; bit(19) is
// 0x80000.
std::uint32_t bit(int n) { return 1u << n; }

TEST_F(DirectiveListing, SwitchesAfterEachDirective) {
    // Expected masks are made by clearing bits from the full set, so the table relies on every
    // switch being on when a source starts. The long .print case names six operands and leaves
    // just bits 22 and 23 of the eight. In "nodata, bogus" bit 20 is cleared although the second
    // operand is reported: operands take effect one by one.
    const std::uint32_t all = kOptListSwitches;
    struct Case {
        const char* source;
        std::uint32_t switches;  // bits 19 to 26 at the end of pass 2
        Codes codes;
    };
    const Case cases[] = {
        {"\t.nolist\n", all & ~bit(19), {}},
        {"\t.nolist\n\t.list\n", all, {}},
        {"\tnolist\n\tlist off\n\tlist ON\n", all, {}},
        {"\t.list Off\n", all & ~bit(19), {}},
        {"\t.list maybe\n", all, {"E0058"}},
        {"\t.list 1\n", all, {"E0058"}},
        {"\t.mnolist\n", all & ~bit(22), {}},
        {"\t.mnolist\n\t.mlist\n", all, {}},
        {"\tmaclist off\n", all & ~bit(22), {}},
        {"\t.clist off\n", all & ~bit(23), {}},
        {"\tcondlist\n", all, {}},
        {"\t.fcnolist\n", all & ~bit(23), {}},
        {"\t.fcnolist\n\t.fclist\n", all, {}},
        {"\t.print nomacro, nologic\n", all & ~bit(22) & ~bit(23), {}},
        {"\t.print NODATA,nomdata,nomlogic,nostruct,nomstruct,off\n", bit(22) | bit(23), {}},
        {"\t.print off\n\tprint on, data\n", all, {}},
        {"\t.print nodata, bogus\n", all & ~bit(20), {"E0058"}},
        {"\t.print\n", all, {"E0058"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        // The mask drops the other option bits, so only the listing switches decide the case.
        EXPECT_EQ(g_asm.optionFlags & kOptListSwitches, c.switches);
    }
}

TEST_F(DirectiveListing, LayoutOperandsAndMessages) {
    struct Case {
        const char* source;
        Codes codes;
    };
    // The .tab cases pin both ends of the range: 1 and 32 pass, 0 and 33 give E0073.
    const Case cases[] = {
        {"\t.tab 1\n\t.tab 32\n\tpt 8\n", {}},
        {"\t.tab 33\n", {"E0073"}},
        {"\t.tab 0\n", {"E0073"}},
        {"\t.page 0\n", {"E0073"}},
        {"\t.page\n\tnewpage 1\n", {}},
        {"\t.length 0\n", {"E0073"}},
        {"\t.width -5\n", {"E0073"}},
        {"\tpw 1\n", {}},
        {"\t.length\n", {"E0005"}},
        {"\t.title \"T\"\n\tsubtitle \"S\"\n", {}},
        {"\t.title 5\n", {"E0058"}},
        {"\t.subttl name\n", {"E0058"}},
        {"\t.title \"a\\n\"\n", {}},  // read as written: no escapes
        {"lab\t.title \"T\"\n", {"W0005"}},
        {"\t.title \"T\" x\n", {"W0004"}},
        {"\t.emsg \"e\"\n", {"E0001"}},
        {"\t.warn \"w\"\n", {"W0001"}},
        {"\t.comment\n", {}},
        {"\t.comment #closed# \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
    }
}

// Skip mode swallows the lines up to the delimiter in pass 1, so neither
// pass sees what they hold.
TEST_F(DirectiveListing, CommentAndEndSkipLines) {
    struct Case {
        const char* source;
        std::vector<std::uint32_t> units;
        Codes codes;
    };
    // In the first case the line holding the closing * is dropped whole, so .byte 2 stores nothing
    // and only 3 remains. In the second, the empty code list also shows that .bogus after .end is
    // never looked up.
    const Case cases[] = {
        {"\t.comment *\n\t.byte 1\n\t.byte 2 *\n\t.byte 3\n", {3}, {}},
        {"\t.byte 1\n\t.end\n\t.byte 2\n\t.bogus\n", {1}, {}},
        // An earlier comment's delimiter does not end the skipping of .end.
        {"\t.comment %\n%\n\t.end\n\t% .byte 9\n\t.byte 2\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Outcome out = run(c.source);
        ASSERT_EQ(out.scan.exitCode, -1) << out.scan.messages;
        EXPECT_EQ(out.codes, c.codes) << out.scan.messages;
        EXPECT_EQ(out.units, c.units);
    }
}

}  // namespace
