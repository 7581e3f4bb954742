// Interrupt stacking, vectoring, priority and in-service blocking; HALT with a
// pending request; breakpoints with skip counts; failure reports.
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

struct TextHost : CoreHost {
    std::string text;
    void Print(std::string_view t) override { text += t; }
};

std::unique_ptr<VelkCore> NopCore(uint8_t chip) {
    auto core = MakeCore(chip);
    core->SetPc(0x100);  // program memory is all NOP
    if (chip == kChipVelk) {
        core->RegisterFile()[0xFF] = 0x80;  // SP 0080h: the register stack (the frame keeps 12 bits)
    } else {
        core->RegisterFile()[0xFF] = 0x70;
    }
    return core;
}

TEST(VelkInterrupts, StackThenVectorOnVelk) {
    auto core = NopCore(kChipVelk);
    uint8_t* r = core->RegisterFile();
    r[kRegIm1] = 0x81;
    r[kRegIr1] = 0x01;
    r[kRegFlags] = 0xC4;
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->InterruptState(), kInterruptStacked);
    EXPECT_EQ(core->Pc(), 0x101);
    EXPECT_EQ(r[0x7D], 0xC4);
    EXPECT_EQ(r[0x7E], 0x01);
    EXPECT_EQ(r[0x7F], 0x01);
    EXPECT_EQ(core->ReadStackPointer(kSpStackPointer), 0x7D);
    EXPECT_EQ(core->Cycles(), 6u);

    ASSERT_EQ(core->ExecuteInstruction(), 0);  // vectors, executes nothing
    EXPECT_EQ(core->Cycles(), 12u);
    EXPECT_EQ(core->Pc(), 0x0002);
    EXPECT_EQ(r[kRegIr1], 0x00);
    EXPECT_EQ(r[kRegIm1], 0x01);
    EXPECT_EQ(core->InService1(), 1u);
    EXPECT_EQ(core->InterruptState(), kInterruptNormal);
    EXPECT_EQ(core->InstructionCount(), 1u);
}

TEST(VelkInterrupts, PriorityAndVectors) {
    struct Case {
        const char* name;
        uint8_t im1, ir1, im2, ir2;
        uint16_t vector;
        uint8_t ir1After, ir2After;
        uint32_t inService1, inService2;
    };
    const Case cases[] = {
        {"group 1 bit 1 before bit 3", 0xFF, 0x0A, 0x00, 0x00, 0x04, 0x08, 0x00, 0x02, 0},
        {"group 1 before group 2", 0xC0, 0x40, 0xFF, 0x01, 0x0E, 0x00, 0x01, 0x40, 0},
        {"group 2 bit 0", 0x80, 0x00, 0xFF, 0x81, 0x10, 0x00, 0x80, 0, 0x01},
        {"group 2 bit 7, the lowest", 0x80, 0x00, 0x80, 0x80, 0x1E, 0x00, 0x00, 0, 0x80},
        {"masked request waits", 0x80, 0x00, 0x7F, 0x80, 0x00, 0x00, 0x80, 0, 0},
        {"group 1 bit 7 is the enable, not a source", 0x80, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = NopCore(kChipVelkPlus);
        uint8_t* r = core->RegisterFile();
        r[kRegIm1] = c.im1;
        r[kRegIr1] = c.ir1;
        r[kRegIm2] = c.im2;
        r[kRegIr2] = c.ir2;
        core->ExecuteInstruction();
        core->ExecuteInstruction();
        EXPECT_EQ(core->Pc(), c.vector ? c.vector : 0x102);
        EXPECT_EQ(r[kRegIr1], c.ir1After);
        EXPECT_EQ(r[kRegIr2], c.ir2After);
        EXPECT_EQ(core->InService1(), c.inService1);
        EXPECT_EQ(core->InService2(), c.inService2);
        EXPECT_EQ(core->Cycles(), 10u);  // VelkPlus: 5 per call, vectoring included
    }
}

TEST(VelkInterrupts, InServiceSourceBlocksItselfAndLowerOnes) {
    auto core = NopCore(kChipVelkPlus);
    uint8_t* r = core->RegisterFile();
    core->SetInService(0x02, 0);
    r[kRegIm1] = 0xFF;
    r[kRegIr1] = 0x0A;  // bit 1 (in service) and bit 3 pending
    core->ExecuteInstruction();
    core->ExecuteInstruction();
    EXPECT_EQ(core->InterruptState(), kInterruptNormal);
    EXPECT_EQ(core->Pc(), 0x102);
    // Global enable off: nothing is stacked, and a stacked state falls back.
    core->SetInService(0, 0);
    r[kRegIm1] = 0x7F;
    core->SetInterruptState(kInterruptNormal);
    core->ExecuteInstruction();
    EXPECT_EQ(core->InterruptState(), kInterruptNormal);
    EXPECT_EQ(core->Pc(), 0x103);
}

TEST(VelkInterrupts, IretClearsTheLowestInServiceBit) {
    struct Case {
        uint32_t g1, g2, g1After, g2After;
    };
    const Case cases[] = {{0x05, 0x00, 0x04, 0x00}, {0x00, 0x06, 0x00, 0x04}, {0x40, 0x01, 0x00, 0x01},
                          {0x80, 0x02, 0x80, 0x00}};
    for (const auto& c : cases) {
        auto core = MakeCore(kChipVelkPlus);
        core->RegisterFile()[0xFF] = 0x60;
        core->SetInService(c.g1, c.g2);
        Place(*core, 0x100, {0xBF});
        core->SetPc(0x100);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(core->InService1(), c.g1After) << c.g1 << "/" << c.g2;
        EXPECT_EQ(core->InService2(), c.g2After) << c.g1 << "/" << c.g2;
    }
}

TEST(VelkInterrupts, HaltWithAPendingRequest) {
    auto core = NopCore(kChipVelkPlus);
    uint8_t* r = core->RegisterFile();
    Place(*core, 0x100, {0x7F});
    r[kRegIm1] = 0x81;
    r[kRegIr1] = 0x01;
    ASSERT_EQ(core->ExecuteInstruction(), 0);  // HALT completes, frame stacked
    EXPECT_EQ(core->Halted(), 1u);
    EXPECT_EQ(core->InterruptState(), kInterruptStacked);
    ASSERT_EQ(core->ExecuteInstruction(), 0);  // vectored
    EXPECT_EQ(core->Pc(), 0x0002);
    const uint32_t cycles = core->Cycles();
    r[kRegIm1] = 0x82;
    r[kRegIr1] = 0x02;  // a later request is never taken
    for (int i = 0; i < 3; ++i) EXPECT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->Pc(), 0x0002);
    EXPECT_EQ(core->Cycles(), cycles);
    EXPECT_EQ(core->InterruptState(), kInterruptNormal);
}

// A run out of a routine while an interrupt is under way: main calls a routine that raises
// request 0 (LD IRQ,#1), whose frame is stacked right after that instruction, the entry taken one
// step later. The routine's stub at 8D8Dh is reached whether the chip enters at 2 or at the
// address its vector holds: 0 to 4 all hold 8Dh, so the vector words (at 0 on the Velk, at 2 on
// the VelkPlus) name 8D8Dh and the code at 2 is JP 8D8Dh.
constexpr uint16_t kMain = 0x100, kAfterCall = 0x103, kRoutine = 0x200, kAfterRaise = 0x203, kHandler = 0x8D8D;

std::unique_ptr<VelkCore> RaisingCore(uint8_t chip) {
    auto core = NopCore(chip);
    Place(*core, 0x0000, {0x8D, 0x8D, 0x8D, 0x8D, 0x8D});
    Place(*core, kHandler, {0xBF});                     // IRET
    Place(*core, kMain, {0xD6, 0x02, 0x00, 0xFF, 0x7F});  // CALL 200h; NOP; HALT
    Place(*core, kRoutine, {0xE6, kRegIr1, 0x01, 0xFF, 0xAF});  // LD IRQ,#1; NOP; RET
    core->RegisterFile()[kRegIm1] = 0x81;
    core->SetPc(kMain);
    return core;
}

// Runs out of the routine current now; where the run stopped, 0 when it stopped otherwise.
uint32_t RunOut(VelkCore& core) {
    core.BeginRunOut();
    const RunOutcome out = core.Run(200);
    const bool returned = out.stop == RunStop::Breakpoint && core.RunOutReturned();
    core.EndRunOut();
    return returned ? core.Pc() : 0;
}

TEST(VelkRunOut, LeavesTheRoutineCurrentWhateverStateTheInterruptIsIn) {
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        SCOPED_TRACE(chip == kChipVelk ? "Velk" : "VelkPlus");
        auto core = RaisingCore(chip);
        ASSERT_EQ(core->Step(2), 0);
        ASSERT_EQ(core->InterruptState(), kInterruptStacked);
        ASSERT_EQ(core->Pc(), kAfterRaise);
        // The frame is stacked, the entry not taken: the user is still in the routine, and one
        // run out leaves it, the interrupt served on the way.
        EXPECT_EQ(RunOut(*core), kAfterCall);
        EXPECT_EQ(core->InService1(), 0u);
        EXPECT_EQ(core->RegisterFile()[kRegIm1], 0x81);
        EXPECT_EQ(core->RegisterFile()[kRegIr1], 0x00);

        // From inside the interrupt's routine: to the interrupted instruction's successor, then
        // out of the routine it interrupted.
        core = RaisingCore(chip);
        ASSERT_EQ(core->Step(2), 0);
        for (int i = 0; i < 2 && core->Pc() != kHandler; ++i) ASSERT_EQ(core->Step(1), 0);
        ASSERT_EQ(core->Pc(), kHandler);
        EXPECT_EQ(RunOut(*core), kAfterRaise);
        EXPECT_EQ(RunOut(*core), kAfterCall);
    }
}

// Runs a loop of NOP at 100h and JR back until a breakpoint stops; returns the
// pass number at 100h on which it stopped.
int PassesUntilStop(VelkCore& core, int passesSoFar) {
    int passes = passesSoFar;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(core.ExecuteInstruction(), 0);
        if (core.Pc() == 0x100) ++passes;
        if (core.IsBreakpointHit() == 0) return passes;
    }
    return -1;
}

TEST(VelkBreakpoints, SkipCountsStopOnKPlusOneAndTwice) {
    auto core = MakeCore(kChipVelkPlus);
    Place(*core, 0x100, {0xFF, 0x8B, 0xFD});
    core->SetPc(0x101);
    ASSERT_EQ(core->SetBreakpoint(0x100, 2), 0);
    EXPECT_EQ(PassesUntilStop(*core, 0), 3);
    EXPECT_EQ(PassesUntilStop(*core, 3), 6);
    // Set again after one more pass: the count starts over.
    EXPECT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->Pc(), 0x100);
    EXPECT_EQ(core->IsBreakpointHit(), -1);
    ASSERT_EQ(core->SetBreakpoint(0x100, 2), 0);
    EXPECT_EQ(PassesUntilStop(*core, 0), 3);
    // Skip count 0 stops on every pass.
    ASSERT_EQ(core->SetBreakpoint(0x100, 0), 0);
    EXPECT_EQ(PassesUntilStop(*core, 0), 1);
    EXPECT_EQ(PassesUntilStop(*core, 1), 2);
}

TEST(VelkBreakpoints, ListClearAndReset) {
    auto core = MakeCore(kChipVelkPlus);
    EXPECT_EQ(core->ListBreakpoints(), "\n\n\t No BreakPoints are set\n\n");
    EXPECT_EQ(core->ClearBreakpoint(0x10), -1);
    EXPECT_EQ(core->ClearAllBreakpoints(), -1);
    core->SetBreakpoint(0x1AB, 0);
    core->SetBreakpoint(0x20, 5);
    core->SetBreakpoint(0xFFFF, 1);
    EXPECT_EQ(core->ListBreakpoints(),
              "\n\tBreakPoint Address = 0x20\n\tBreakPoint Address = 0x1ab\n\tBreakPoint Address = 0xffff\n");
    EXPECT_EQ(core->ClearBreakpoint(0x1AB), 0);
    EXPECT_EQ(core->ClearBreakpoint(0x1AB), -1);
    core->SetPc(0x1AB);
    EXPECT_EQ(core->IsBreakpointHit(), -1);
    core->SetPc(0x20);
    EXPECT_EQ(core->IsBreakpointHit(), -1);  // skip count 5
    core->Reset();
    EXPECT_TRUE(core->Breakpoints().Empty());
    EXPECT_EQ(core->ClearAllBreakpoints(), -1);
}

TEST(VelkFailures, ReportsAndSingleStep) {
    auto core = MakeCore(kChipVelkPlus);
    TextHost host;
    core->SetHost(&host);
    Place(*core, 0x100, {0x0F});
    core->SetPc(0x100);
    core->Step(2);
    EXPECT_EQ(host.text,
              "\nError executing instruction. Error Code = 3"
              "Error. Invalid operand or invalid instruction. Check the Settings"
              "\nError executing instruction. Error Code = 3"
              "Error. Invalid operand or invalid instruction. Check the Settings");
    EXPECT_EQ(core->Pc(), 0x100);
    EXPECT_EQ(core->Stepping(), 0);
    host.text.clear();
    core->Step(0);
    EXPECT_EQ(host.text, "");
    // Executor code and accessor error together: the executor's number is
    // printed and both are returned.
    core->Settings().regTop = 0xFF;
    core->RegisterFile()[kRegRp] = 0x01;
    Place(*core, 0x100, {0x80, 0x31});  // DECW of an odd pair after nothing failed
    EXPECT_EQ(core->ExecuteInstruction(), 4);
    core->RegisterFile()[kRegRp] = 0x01;
    Place(*core, 0x100, {0x81, 0x30});  // the pair number read from 130h (beyond the top)
    host.text.clear();
    EXPECT_EQ(core->ExecuteInstruction(), 2);  // read gives 0, even: goes on, error 2 set
    EXPECT_EQ(host.text, "\nError executing instruction. Error Code = 2");
}

}  // namespace
}  // namespace velk::test
