// Machine state, chip settings and the register, stack and memory accessors.
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// Checks how the core maps register, stack and memory addresses on the two chip types, and which
// error code a refused access leaves. Tests usually plant bytes straight into the arrays behind
// RegisterFile() and ProgramMemory(), which skip the range checks, then go through an accessor or
// one instruction and look at the arrays again. An error code stays set between accessor calls, so
// a test clears it with SetErrorCode(0) before it expects the next one.
TEST(VelkState, FreshCoreAndChipSettings) {
    VelkCore fresh;
    ASSERT_EQ(fresh.Initialize(), 0);
    // ASSERT ends the test at the first wrong byte; EXPECT would report each address of a bad
    // fill.
    for (uint32_t a = 0; a < kProgramMemoryBytes; ++a) ASSERT_EQ(fresh.ProgramMemory()[a], 0xFF) << a;
    for (uint32_t r = 0; r < kRegisterFileBytes; ++r) ASSERT_EQ(fresh.RegisterFile()[r], 0) << r;
    EXPECT_EQ(fresh.Pc(), 0);
    EXPECT_EQ(fresh.InterruptState(), kInterruptNormal);
    EXPECT_EQ(fresh.Chip(), kChipVelkPlus);

    struct Expect {
        uint8_t chip;
        bool console;
        uint16_t regTop, reset, ramStart;
    };
    const Expect cases[] = {
        {kChipVelk, false, 0xFF, 0x0C, 0x1000},    // external memory above the 4 KB ROM
        {kChipVelkPlus, false, 0xFFF, 0x20, 0},
        {3, false, 0xFFF, 0x20, 0},                // any other type takes the VelkPlus column
        {kChipVelk, true, 0xFFF, 0x20, 0x1000},    // console: construction settings stay
    };
    for (const auto& e : cases) {
        auto core = MakeCore(e.chip, e.console);
        const ChipSettings& s = core->Settings();
        EXPECT_EQ(core->Chip(), e.chip);
        EXPECT_EQ(s.regTop, e.regTop);
        EXPECT_EQ(s.resetAddress, e.reset);
        EXPECT_EQ(s.ramStart, e.ramStart);
        EXPECT_EQ(s.romTop, 0xFFFF);
        EXPECT_EQ(s.ramTop, 0xFFFF);
        EXPECT_EQ(s.romStart, 0);
        EXPECT_EQ(s.regStart, 0);
    }
}

TEST(VelkState, SpecialRegisterTable) {
    auto core = MakeCore(kChipVelkPlus);
    const std::pair<uint16_t, uint8_t> numbers[] = {{1, 0xFF}, {2, 0xFE}, {3, 0xFE}, {4, 0xFD}, {5, 0xFC},
                                                    {6, 0xFB}, {7, 0xF9}, {8, 0xFA}, {9, 0xF8}};
    for (auto [index, number] : numbers) EXPECT_EQ(core->SpecialNumber(index), number) << index;
    // All of these indices land on register file byte 0. Clearing it first proves that this
    // round's write put 5Ah there and not the one before.
    for (uint16_t index : {0, 10, 71, 72, 127}) {
        core->RegisterFile()[0] = 0;
        core->WriteSpecialRegister(index, 0x5A);
        EXPECT_EQ(core->RegisterFile()[0], 0x5A) << index;
        EXPECT_EQ(core->ReadSpecialRegister(index), 0x5A) << index;
    }
}

TEST(VelkAccess, BanksGroupsAndTheWorkingWindow) {
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        SCOPED_TRACE(int(chip));
        auto core = MakeCore(chip, /*consoleMode=*/true);  // register file of 4 KB on both
        uint8_t* r = core->RegisterFile();
        // The low nibble of RP picks the bank and the high nibble the working group: 25h gives
        // bank 500h and group 20h. Working register 3 is therefore 523h, also seen as register
        // E3h, while register 10h is 510h.
        r[kRegRp] = 0x25;
        r[0x523] = 0x31;
        r[0x510] = 0x42;
        EXPECT_EQ(core->ReadWorkingRegister(3), 0x31);
        EXPECT_EQ(core->ReadRegister(0xE3), 0x31);
        EXPECT_EQ(core->ReadRegister(0x10), 0x42);
        core->WriteWorkingRegister(3, 0x99);
        EXPECT_EQ(r[0x523], 0x99);
        // VelkPlus also copies a working-register write into the window bytes at 5E0h-5EFh of the
        // bank. Velk leaves them alone, so 5E3h is still 0.
        EXPECT_EQ(r[0x5E3], chip == kChipVelkPlus ? 0x99 : 0x00);
        core->WriteRegister(0xE4, 0x77);
        EXPECT_EQ(r[0x524], 0x77);
        core->WriteRegister(0x10, 0x43);
        EXPECT_EQ(r[0x510], 0x43);
        // Peek of E0-EF on Velk shows the stored byte of the bank itself.
        r[0x5E3] = 0x66;
        // 5E3h now holds 66h and 523h holds 99h, so the value shows which byte was taken: VelkPlus
        // looks through to the working group.
        EXPECT_EQ(core->PeekRegister(0xE3), chip == kChipVelk ? 0x66 : 0x99);
        EXPECT_EQ(core->ErrorCode(), 0u);
    }
}

TEST(VelkAccess, WritingRpRefreshesTheWindowOnlyWhenItChanges) {
    auto core = MakeCore(kChipVelkPlus);
    uint8_t* r = core->RegisterFile();
    // Distinct values A0h-AFh in group 3 of bank 3, so a window byte copied from the wrong place
    // shows up.
    for (int n = 0; n < 16; ++n) r[0x330 + n] = static_cast<uint8_t>(0xA0 + n);
    core->WriteRegister(kRegRp, 0x33);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(r[0x3E0 + n], 0xA0 + n) << n;
    r[0x335] = 0x01;  // changed behind the window's back
    core->WriteRegister(kRegRp, 0x33);
    // RP already held 33h, so the second write does not reload the window and 3E5h keeps the old
    // A5h although 335h is now 01h.
    EXPECT_EQ(r[0x3E5], 0xA5);
    core->WriteSpecialRegister(kSpRp, 0x33);
    EXPECT_EQ(r[0x3E5], 0xA5);
    core->WriteSpecialRegister(kSpRp, 0x03);  // group 0 of bank 3
    EXPECT_EQ(r[0x3E5], r[0x305]);
}

TEST(VelkAccess, VelkRegistersReadingFF) {
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        auto core = MakeCore(chip);
        // Each byte gets 12h first, so an FFh seen below can only come from the read path.
        for (uint16_t a = 0xF0; a <= 0xFA; ++a) core->RegisterFile()[a] = 0x12;
        for (uint16_t a = 0xF0; a <= 0xFA; ++a) {
            // On Velk F3h and F5h-F9h read as FFh whatever is stored; F0h-F2h, F4h and FAh return
            // their stored byte.
            const bool ff = chip == kChipVelk && (a == 0xF3 || (a >= 0xF5 && a <= 0xF9));
            EXPECT_EQ(core->ReadRegister(a), ff ? 0xFF : 0x12) << std::hex << a << " chip " << int(chip);
        }
        EXPECT_EQ(core->ReadSpecialRegister(kSpIm2), 0x12);  // the special path reads the stored byte
    }
}

TEST(VelkAccess, RegisterA9TakesWritesOnlyFromTheResetAddress) {
    struct Case {
        uint8_t chip;
        uint16_t at;
        uint8_t expect;
    };
    // The code stores 55h in register A9h. VelkPlus keeps the store when the instruction sits at
    // its reset address 20h but drops it from 100h, still returning 0; Velk has no such rule and
    // stores from 100h.
    const Case cases[] = {{kChipVelkPlus, 0x20, 0x55}, {kChipVelkPlus, 0x100, 0x00}, {kChipVelk, 0x100, 0x55}};
    for (const auto& c : cases) {
        auto core = MakeCore(c.chip);
        Place(*core, c.at, {0xE6, 0xA9, 0x55});
        core->SetPc(c.at);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(core->RegisterFile()[0xA9], c.expect) << int(c.chip) << " at " << c.at;
    }
}

TEST(VelkAccess, RegisterAddressBeyondTheTopIsError2) {
    auto core = MakeCore(kChipVelk);  // register-file top FF
    // Bank 1 turns register 10h into 110h, past the top FFh, so the load fails and PC stays on the
    // instruction.
    core->RegisterFile()[kRegRp] = 0x01;
    Place(*core, 0x100, {0xE4, 0x10, 0x20});
    core->SetPc(0x100);
    EXPECT_EQ(core->ExecuteInstruction(), 2);
    EXPECT_EQ(core->Pc(), 0x100);
    EXPECT_EQ(core->ReadRegister(0x10), 0);
    EXPECT_EQ(core->ErrorCode(), 2u);
}

TEST(VelkAccess, StackAndDataSpaceRules) {
    // Velk, selected for the link or left as the console builds it: RAM from 1000h, so a stack
    // below it is the register file (up to F0h, error 9 above, 8 below 0), never the program.
    for (const bool consoleMode : {false, true}) {
        SCOPED_TRACE(consoleMode);
        auto velk = MakeCore(kChipVelk, consoleMode);
        velk->WriteStackByte(0x80, 0x11);
        EXPECT_EQ(velk->RegisterFile()[0x80], 0x11);
        EXPECT_EQ(velk->ProgramMemory()[0x80], 0xFF);
        EXPECT_EQ(velk->ReadStackByte(0x80), 0x11);
        EXPECT_EQ(velk->ErrorCode(), 0u);
        velk->WriteStackByte(0xF1, 0x22);
        EXPECT_EQ(velk->ErrorCode(), 9u);
        EXPECT_EQ(velk->RegisterFile()[0xF1], 0);
        EXPECT_EQ(velk->ProgramMemory()[0xF1], 0xFF);
        // Code 9 is still pending and has to go before the next store, which is to report a code
        // of its own.
        velk->SetErrorCode(0);
        velk->WriteStackByte(-1, 0x33);
        EXPECT_EQ(velk->ErrorCode(), 8u);
        velk->SetErrorCode(0);
        velk->WriteStackByte(0x10000, 0x33);  // both tests apply: the later one wins
        EXPECT_EQ(velk->ErrorCode(), 9u);
        // An earlier error of the same instruction blocks later stores.
        velk->WriteStackByte(0x40, 0x44);
        EXPECT_EQ(velk->RegisterFile()[0x40], 0);
        velk->SetErrorCode(0);
        velk->WriteStackByte(0x1234, 0x55);  // inside the RAM range
        EXPECT_EQ(velk->ProgramMemory()[0x1234], 0x55);
        EXPECT_EQ(velk->ReadStackByte(0x1234), 0x55);
    }

    // VelkPlus: banked, 7Fh and above refused in bank 0.
    auto plus = MakeCore(kChipVelkPlus);
    plus->WriteStackByte(0x7E, 0x66);
    EXPECT_EQ(plus->RegisterFile()[0x7E], 0x66);
    plus->WriteStackByte(0x7F, 0x67);
    EXPECT_EQ(plus->ErrorCode(), 9u);
    plus->SetErrorCode(0);
    // Bank F is selected here, so C0h becomes FC0h and the 7Fh limit of bank 0 no longer applies.
    plus->RegisterFile()[kRegRp] = 0x0F;
    plus->WriteStackByte(0xC0, 0x68);
    EXPECT_EQ(plus->RegisterFile()[0xFC0], 0x68);
    EXPECT_EQ(plus->ReadStackByte(0xC0), 0x68);
    EXPECT_EQ(plus->ErrorCode(), 0u);
    // F00h + 100h = 1000h lies past the register top FFFh, which gives code 2 and not the 9 of the
    // bank 0 limit.
    plus->WriteStackByte(0x100, 0x69);
    EXPECT_EQ(plus->ErrorCode(), 2u);
}

TEST(VelkAccess, StackPointerPerChip) {
    auto plus = MakeCore(kChipVelkPlus);
    plus->WriteStackPointer(kSpStackPointer, 0x1234);
    // VelkPlus keeps only the low byte of the pointer: 1234h is stored as 00h in FEh and 34h in
    // FFh.
    EXPECT_EQ(plus->RegisterFile()[0xFE], 0x00);
    EXPECT_EQ(plus->RegisterFile()[0xFF], 0x34);
    // A high byte planted behind the accessor's back must not show in the pointer read next.
    plus->RegisterFile()[0xFE] = 0x56;
    EXPECT_EQ(plus->ReadStackPointer(kSpStackPointer), 0x34);
    EXPECT_EQ(plus->ReadStackPointer(kSpSpLow), 0);  // only index 3 is the stack pointer
    plus->WriteStackPointer(kSpFlags, 0x77);
    EXPECT_EQ(plus->RegisterFile()[kRegFlags], 0);

    auto velk = MakeCore(kChipVelk, true);
    velk->Settings().regTop = 0xFF;  // leaves a gap below RAM start 1000h
    velk->Settings().romTop = 0x7FFF;
    velk->WriteStackPointer(kSpStackPointer, 0x1234);
    EXPECT_EQ(velk->ReadStackPointer(kSpStackPointer), 0x1234);
    EXPECT_EQ(velk->ErrorCode(), 0u);
    // 0100h and 0FFFh fall in the gap between register top FFh and RAM start 1000h, and 8000h is
    // past the lowered ROM top 7FFFh. A refused write leaves the earlier pointer 1234h in place.
    for (uint16_t bad : {0x0100, 0x0FFF, 0x8000}) {
        velk->SetErrorCode(0);
        velk->WriteStackPointer(kSpStackPointer, bad);
        EXPECT_EQ(velk->ErrorCode(), 2u) << bad;
        EXPECT_EQ(velk->ReadStackPointer(kSpStackPointer), 0x1234) << bad;
    }
}

TEST(VelkAccess, FlagsPackAndUnpack) {
    auto core = MakeCore(kChipVelkPlus);
    const uint8_t bits[] = {kFlagC, kFlagZ, kFlagS, kFlagV, kFlagD, kFlagH, kFlagWdt, kFlagSmr};
    // Bits go in one at a time, so any other bit in the packed result fails the comparison.
    for (uint8_t bit : bits) {
        core->RegisterFile()[kRegFlags] = bit;
        core->UnpackFlags();
        EXPECT_EQ(FlagByteImage(*core), bit);
    }
    // With bank 1 selected UnpackFlags() ignores the raw FFh, so what remains is kFlagSmr, the
    // last bit the loop unpacked.
    core->RegisterFile()[kRegRp] = 0x01;
    core->RegisterFile()[kRegFlags] = 0xFF;
    core->UnpackFlags();
    EXPECT_EQ(FlagByteImage(*core), kFlagSmr);  // bank 1: unchanged
}

TEST(VelkAccess, ProgramMemoryBeyondTheRomTop) {
    auto core = MakeCore(kChipVelkPlus);
    core->Settings().romTop = 0x7FFF;
    core->ProgramMemory()[0x8000] = 0x12;
    EXPECT_EQ(core->FetchProgramByte(0x7FFF), 0xFF);
    EXPECT_EQ(core->ErrorCode(), 0u);
    // 12h is stored at 8000h, so this FFh comes from the range check. At 7FFFh the same FFh is
    // simply the stored byte, and no error is set.
    EXPECT_EQ(core->FetchProgramByte(0x8000), 0xFF);
    EXPECT_EQ(core->ErrorCode(), 1u);
    core->SetErrorCode(0);
    core->WriteProgramByte(0x8000, 0x34);
    EXPECT_EQ(core->ProgramMemory()[0x8000], 0x12);
    EXPECT_EQ(core->ErrorCode(), 1u);
    EXPECT_EQ(core->StoreProgramByte(0x8000, 0x34), -1);
    // This store succeeds although the test has not cleared code 1; StoreProgramByte() answers
    // through its return value, 0 or -1.
    EXPECT_EQ(core->StoreProgramByte(0x7000, 0x34), 0);
    EXPECT_EQ(core->ProgramMemory()[0x7000], 0x34);
    // A data read past the top gives 0, where a program fetch gives FFh.
    EXPECT_EQ(core->ReadDataByte(0x8000), 0);
    // An instruction running into the lowered top fails with 1.
    Place(*core, 0x7FFF, {0x0C});
    // 0Ch needs one operand byte, which would come from 8000h. That fetch fails, and PC goes back
    // to the opcode.
    core->SetPc(0x7FFF);
    EXPECT_EQ(core->ExecuteInstruction(), 1);
    EXPECT_EQ(core->Pc(), 0x7FFF);
}

}  // namespace
}  // namespace velk::test
