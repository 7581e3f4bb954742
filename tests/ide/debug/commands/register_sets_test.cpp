// The link records as the register sets' units: each OrvoB register at the unit of its modified
// bit, and the DalenA record and data words where the masks look for them, both ways.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ide/debug/commands/register_sets.h"

namespace {

// Each field gets its own value, so a register that lands in another's unit shows up as a wrong
// number.
TEST(RegisterSetUnits, OrvoBRegistersSitAtTheirModifiedBits) {
    targetconn::tagOrvoBRegs regs;
    regs.a = 0x11;
    regs.l2 = 0x22;
    regs.i = 0x33;
    regs.r = 0x44;
    regs.ix = 0x5566;
    regs.pc = 0x7788;
    std::array<uint32_t, nwb::kOrvoBRecordUnits> units{};
    nwb::OrvoBToUnits(regs, units);
    // The kSp row expects 0 because regs.sp is not assigned above: an untouched field has to reach
    // its unit as zero.
    const struct {
        uint32_t bit;
        uint32_t value;
    } cases[] = {{targetconn::orvob_mask::kA, 0x11}, {1u << 15, 0x22},  {targetconn::orvob_mask::kI, 0x33},
                 {targetconn::orvob_mask::kR, 0x44}, {targetconn::orvob_mask::kIx, 0x5566},
                 {targetconn::orvob_mask::kPc, 0x7788}, {targetconn::orvob_mask::kSp, 0}};
    // Counting trailing zeros turns a one-bit mask into a unit index, so 1u << 15 looks in unit 15
    // for l2. Each bit must be nonzero, since __builtin_ctz(0) is undefined.
    for (const auto& c : cases) EXPECT_EQ(units[static_cast<size_t>(__builtin_ctz(c.bit))], c.value) << c.bit;

    // The round trip alone would miss an error made the same way in both directions; the unit
    // checks above catch that.
    const targetconn::tagOrvoBRegs back = nwb::OrvoBFromUnits(units);
    EXPECT_EQ(back.a, 0x11);
    EXPECT_EQ(back.l2, 0x22);
    EXPECT_EQ(back.r, 0x44);
    EXPECT_EQ(back.ix, 0x5566);
    EXPECT_EQ(back.pc, 0x7788);
    EXPECT_EQ(back.f, 0);
}

TEST(RegisterSetUnits, DalenARecordAndTheWrittenDataWord) {
    namespace u = nwb::dalena_unit;
    targetconn::REGDALENACANON regs;
    regs.pc = 0x0041;
    regs.sr = 0x2013;
    regs.a = 0x123456;
    regs.pointer[5] = 0x7f;
    regs.ext[7] = 0xbeef;
    regs.secondBuffer[2] = 0xcafe;
    regs.stack[5] = 0x0505;
    // One marked word per bank, at different offsets, so swapped banks or a wrong base unit cannot
    // pass.
    uint16_t bank0[u::kDataBankWords] = {}, bank1[u::kDataBankWords] = {};
    bank0[9] = 0x0909;
    bank1[15] = 0x1515;
    std::array<uint32_t, nwb::kDalenARecordUnits> units{};
    nwb::DalenAToUnits(regs, bank0, bank1, units);
    EXPECT_EQ(units[u::kPc], 0x41u);
    EXPECT_EQ(units[u::kSr], 0x2013u);
    EXPECT_EQ(units[u::kA], 0x123456u);
    EXPECT_EQ(units[u::kPointer + 5], 0x7fu);
    EXPECT_EQ(units[u::kExt + 7], 0xbeefu);
    EXPECT_EQ(units[u::kSecond + 2], 0xcafeu);
    EXPECT_EQ(units[u::kStack + 5], 0x0505u);
    EXPECT_EQ(units[u::kBank0 + 9], 0x0909u);
    EXPECT_EQ(units[u::kBank1 + 15], 0x1515u);

    // Only the bank the mask names carries its word; the record goes whole.
    const nwb::DalenAWrite w = nwb::DalenAFromUnits(units, 9, targetconn::dalena_mask::kBank0Bit);
    EXPECT_EQ(w.regs.a, 0x123456u);
    EXPECT_EQ(w.regs.secondBuffer[2], 0xcafe);
    EXPECT_EQ(w.regs.stack[5], 0x0505);
    // The 9 passed in becomes the word's address, while its value moves from unit kBank0 + 9 to
    // data[0].
    EXPECT_EQ(w.bank0.address, 9u);
    EXPECT_EQ(w.bank0.count, 1u);
    EXPECT_EQ(w.bank0.data[0], 0x0909);
    // Bank 1 stays out although its units still hold 0x1515 at word 15.
    EXPECT_EQ(w.bank1.count, 0u);
    // Bit 10 marks sr, not a data word, so both counts stay 0 and the address 0 selects nothing.
    const nwb::DalenAWrite record = nwb::DalenAFromUnits(units, 0, 1u << 10);
    EXPECT_EQ(record.bank0.count, 0u);
    EXPECT_EQ(record.bank1.count, 0u);
}

}  // namespace
