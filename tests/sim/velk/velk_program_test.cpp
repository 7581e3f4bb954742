// Small programs run to HALT with their expected end state.
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// Runs from the chip's reset address until HALT, a failure or a limit.
int RunToHalt(VelkCore& core, int limit = 100000) {
    core.SetPc(core.Settings().resetAddress);
    for (int i = 0; i < limit; ++i) {
        if (const int r = core.ExecuteInstruction(); r != 0) return r;
        if (core.Halted() || core.Stopped()) return 0;
    }
    return -2;
}

TEST(VelkPrograms, NestedDjnzLoops) {
    struct Case {
        uint8_t chip;
        uint32_t cycles;
    };
    // 1 + 3 x (LD + 4 x (INC + DJNZ) + DJNZ) + HALT = 32 instructions; on Velk
    // 6 + 3 x (6 + 24 + 3x12 + 10) + (2x12 + 10) + 6 cycles.
    for (const Case c : {Case{kChipVelk, 274}, Case{kChipVelkPlus, 160}}) {
        auto core = MakeCore(c.chip);
        const uint16_t at = core->Settings().resetAddress;
        Place(*core, at,
              {0x0C, 0x03,               // LD r0,#3
               0x1C, 0x04,               // LD r1,#4
               0x2E,                     // INC r2
               0x1A, 0xFD,               // DJNZ r1,-3
               0x0A, 0xF9,               // DJNZ r0,-7
               0x7F});                   // HALT
        ASSERT_EQ(RunToHalt(*core), 0);
        EXPECT_EQ(core->RegisterFile()[0x02], 12);
        EXPECT_EQ(core->RegisterFile()[0x00], 0);
        EXPECT_EQ(core->RegisterFile()[0x01], 0);
        EXPECT_EQ(core->InstructionCount(), 32u);
        EXPECT_EQ(core->Cycles(), c.cycles);
        EXPECT_EQ(core->Pc(), at + 10);
    }
}

TEST(VelkPrograms, NestedCallsOnBothStacks) {
    struct Case {
        uint8_t chip;
        std::vector<uint8_t> setSp;
        uint16_t spAfter;
    };
    const Case cases[] = {
        {kChipVelk, {0xE6, 0xFE, 0x80, 0xE6, 0xFF, 0x00}, 0x8000},  // stack in memory
        {kChipVelkPlus, {0xE6, 0xFF, 0x70, 0xFF, 0xFF, 0xFF}, 0x70},  // stack in bank 0
    };
    for (const auto& c : cases) {
        auto core = MakeCore(c.chip);
        const uint16_t at = core->Settings().resetAddress;
        Place(*core, at, c.setSp);
        Place(*core, static_cast<uint16_t>(at + 6), {0xD6, 0x03, 0x00, 0x3E, 0x7F});  // CALL 300h; INC r3; HALT
        Place(*core, 0x300, {0x0C, 0x05, 0xD6, 0x04, 0x00, 0x0E, 0xAF});       // LD r0,#5; CALL 400h; INC r0; RET
        Place(*core, 0x400, {0x1C, 0x07, 0xAF});                               // LD r1,#7; RET
        ASSERT_EQ(RunToHalt(*core), 0) << int(c.chip);
        EXPECT_EQ(core->RegisterFile()[0x00], 6);
        EXPECT_EQ(core->RegisterFile()[0x01], 7);
        EXPECT_EQ(core->RegisterFile()[0x03], 1);
        EXPECT_EQ(core->ReadStackPointer(kSpStackPointer), c.spAfter);
        EXPECT_EQ(core->Pc(), at + 11);
    }
}

TEST(VelkPrograms, InterruptHandlerEndingInIret) {
    auto core = MakeCore(kChipVelkPlus);
    Place(*core, 0x20, {0xE6, 0xFF, 0x70,    // SP 70h
                        0xE6, 0xFB, 0x81,    // IM1: enable, source 0
                        0xE6, 0xFA, 0x01,    // request source 0
                        0x3E,                // INC r3 (after the handler)
                        0x7F});
    Place(*core, 0x02, {0x00, 0x40});         // vector 0: the routine at 40h
    Place(*core, 0x40, {0x2E, 0xBF});         // INC r2; IRET
    ASSERT_EQ(RunToHalt(*core), 0);
    EXPECT_EQ(core->RegisterFile()[0x02], 1);
    EXPECT_EQ(core->RegisterFile()[0x03], 1);
    EXPECT_EQ(core->RegisterFile()[kRegIm1], 0x81);
    EXPECT_EQ(core->RegisterFile()[kRegIr1], 0x00);
    EXPECT_EQ(core->InService1(), 0u);
    EXPECT_EQ(core->ReadStackPointer(kSpStackPointer), 0x70);
    EXPECT_EQ(core->Pc(), 0x2B);
}

TEST(VelkPrograms, BcdSumsWithDecimalAdjust) {
    struct Case {
        uint8_t a, b, sum, carry;
    };
    for (const Case c : {Case{0x15, 0x27, 0x42, 0}, Case{0x58, 0x67, 0x25, 1}, Case{0x99, 0x01, 0x00, 1}}) {
        auto core = MakeCore(kChipVelkPlus);
        Place(*core, 0x20, {0x0C, c.a, 0x1C, c.b, 0x02, 0x01, 0x40, 0xE0, 0x7F});  // ADD r0,r1; DA r0
        ASSERT_EQ(RunToHalt(*core), 0);
        EXPECT_EQ(core->RegisterFile()[0x00], c.sum) << std::hex << int(c.a) << "+" << int(c.b);
        EXPECT_EQ(core->FlagBytes().c, c.carry);
    }
}

TEST(VelkPrograms, BcdSumInterruptedBetweenAddAndDa) {
    // The handler subtracts (D = 1); IRET brings back the FLAGS of the sum,
    // so DA still adjusts as after an addition.
    auto core = MakeCore(kChipVelkPlus);
    Place(*core, 0x20, {0xE6, 0xFF, 0x70,    // SP
                        0xE6, 0xFB, 0x01,    // source 0 unmasked, interrupts off
                        0xE6, 0xFA, 0x01,    // its request
                        0x0C, 0x15, 0x1C, 0x27,
                        0x02, 0x01,          // ADD r0,r1 = 3Ch
                        0x9F,                // EI: taken here
                        0x40, 0xE0,          // DA r0
                        0x7F});
    Place(*core, 0x02, {0x00, 0x40});  // vector 0: the routine at 40h
    Place(*core, 0x40, {0x22, 0x23, 0xBF});  // SUB r2,r3; IRET
    core->RegisterFile()[0x02] = 0x10;
    core->RegisterFile()[0x03] = 0x01;
    ASSERT_EQ(RunToHalt(*core), 0);
    EXPECT_EQ(core->RegisterFile()[0x02], 0x0F);  // the handler ran
    EXPECT_EQ(core->RegisterFile()[0x00], 0x42);
    EXPECT_EQ(core->FlagBytes().d, 0);
}

}  // namespace
}  // namespace velk::test
