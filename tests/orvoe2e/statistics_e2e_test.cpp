// The machine-instruction reference counts that option -r prints: the
// per-row counts the core keeps and the seven opcode pages the module fills
// in pass 2, read through the interface while a real run goes on.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "orvoe2e/orvorun.h"
#include "qasm/modules/orvob/orvob.h"

namespace orvoe2e {
namespace {

// The module's pages live in the core's pool 1 only for the run, so a
// stand-in parse routine copies them after every statement.
std::array<OpcodePage, 7> g_pages;
bool g_pagesSeen = false;
std::int32_t g_pageCount = 0;
MachineInterface* g_interface = nullptr;

std::int32_t copyingParse(StatementLabel* label, const InstructionRow* row) {
    const std::int32_t r = miParseOrvoB(label, row);
    const ProcessorDescriptor* d = g_interface->descriptor;
    if (d->opcodePages) {
        std::memcpy(g_pages.data(), d->opcodePages, sizeof g_pages);
        g_pagesSeen = true;
        g_pageCount = d->opcodePageCount;
    }
    return r;
}

std::int32_t watchingEntry(std::int32_t request, MachineInterface* mi) {
    const std::int32_t r = miEntryOrvoB(request, mi);
    g_interface = mi;
    if (request == 0) mi->descriptor->parse = copyingParse;
    return r;
}

class OrvoStatisticsE2E : public OrvoRun {
protected:
    void SetUp() override {
        OrvoRun::SetUp();
        g_staticModuleEntries = kWatching;
        g_pages = {};
        g_pagesSeen = false;
    }
    static std::int32_t refCount(const char* mnemonic) {
        for (std::int32_t i = 0; i < orvob::orvonInstructionCount(); ++i)
            if (!std::strcmp(orvob::orvonInstructions()[i].mnemonic, mnemonic)) return orvob::orvonInstructions()[i].refCount;
        return -1;
    }
    static const ModuleEntry kWatching[kModuleSlots];
};
const ModuleEntry OrvoStatisticsE2E::kWatching[kModuleSlots] = {watchingEntry};

TEST_F(OrvoStatisticsE2E, PagesCountOpcodesAndTheirPrefixes) {
    const RunResult r = assemble(
        "\tnop\n"
        "\tnop\n"
        "\tld a,b\n"            // 78
        "\tbit 7,a\n"           // CB 7F
        "\tldir\n"              // ED B0
        "\tld a,(ix+1)\n"       // DD 7E 01
        "\tld a,(iy+1)\n"       // FD 7E 01
        "\trlc (ix+1)\n"        // DD CB 01 06
        "\tset 0,(iy-1)\n"      // FD CB FF C6
        "\tret\n"               // written outside the statistics
        "\tand a\n"             // likewise
        "\tld.lil a,(hl)\n",    // 5B counts alone, then 7E
        {"-pOrvoN", "-r"});
    EXPECT_EQ(r.codes(), "W9");
    ASSERT_TRUE(g_pagesSeen);
    EXPECT_EQ(g_pageCount, 7);
    const std::int32_t prefixCounts[7] = {0, 1, 1, 1, 1, 2, 2};
    const std::uint16_t firstPrefix[7] = {0, 0xCB, 0xED, 0xDD, 0xFD, 0xDD, 0xFD};
    for (int p = 0; p < 7; ++p) {
        EXPECT_EQ(g_pages[p].prefixCount, prefixCounts[p]) << p;
        EXPECT_EQ(g_pages[p].prefixes[0], firstPrefix[p]) << p;
    }
    EXPECT_EQ(g_pages[5].prefixes[1], 0xCB);
    EXPECT_EQ(g_pages[6].prefixes[1], 0xCB);

    // Pass 2 only: the two NOPs count twice, not four times.
    std::array<std::array<std::uint32_t, 256>, 7> expected{};
    expected[0][0x00] = 2;
    expected[0][0x78] = 1;
    expected[0][0xCB] = 1;
    expected[0][0xED] = 1;
    expected[0][0xDD] = 2;
    expected[0][0xFD] = 2;
    expected[0][0x5B] = 1;
    expected[0][0x7E] = 1;
    expected[1][0x7F] = 1;
    expected[2][0xB0] = 1;
    expected[3][0x7E] = 1;
    expected[3][0xCB] = 1;
    expected[4][0x7E] = 1;
    expected[4][0xCB] = 1;
    expected[5][0x06] = 1;
    expected[6][0xC6] = 1;
    for (int p = 0; p < 7; ++p)
        for (int op = 0; op < 256; ++op)
            EXPECT_EQ(static_cast<std::uint32_t>(g_pages[p].counters[op]), expected[p][op]) << "page " << p << " opcode " << op;

    // The row counts cover every statement of pass 2, RET and AND included.
    EXPECT_EQ(refCount("NOP"), 2);
    EXPECT_EQ(refCount("LD"), 4);
    EXPECT_EQ(refCount("RET"), 1);
    EXPECT_EQ(refCount("AND"), 1);
    EXPECT_EQ(refCount("BIT"), 1);
    EXPECT_EQ(refCount("CALL"), 0);
}

// A new run counts from zero again.
TEST_F(OrvoStatisticsE2E, EachRunCountsAfresh) {
    assemble("\tnop\n\tnop\n\tnop\n", {"-pOrvoN", "-r"});
    EXPECT_EQ(g_pages[0].counters[0x00], 3);
    g_pages = {};
    assemble("\tnop\n", {"-pOrvoN", "-r"});
    EXPECT_EQ(g_pages[0].counters[0x00], 1);
    EXPECT_EQ(refCount("NOP"), 1);
}

}  // namespace
}  // namespace orvoe2e
