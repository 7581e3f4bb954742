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
    Place(*core, 0x00, {0x04, 0x56});  // source 0's vector: its routine at 456h, high byte first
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
    EXPECT_EQ(core->Pc(), 0x0456);
    EXPECT_EQ(r[kRegIr1], 0x00);
    EXPECT_EQ(r[kRegIm1], 0x01);
    EXPECT_EQ(core->InService1(), 1u);
    EXPECT_EQ(core->InterruptState(), kInterruptNormal);
    EXPECT_EQ(core->InstructionCount(), 1u);
}

// Each chip's vectors hold distinct routine addresses: the taken source's is where the routine
// runs, read high byte first from where the assembler's vector table puts it (Velk irq0 at 0,
// VelkPlus irq0 at 2, two bytes apart).
void PlaceRoutineVectors(VelkCore& core) {
    const uint16_t first = core.IsVelk() ? 0x00 : 0x02;
    for (uint16_t k = 0; k < 6; ++k) Place(core, static_cast<uint16_t>(first + 2 * k), {uint8_t(0x10 + k), 0x34});
}

// A NOP program with a routine address in each of the chip's vectors.
std::unique_ptr<VelkCore> VectoredCore(uint8_t chip) {
    auto core = NopCore(chip);
    PlaceRoutineVectors(*core);
    return core;
}

TEST(VelkInterrupts, PriorityAndVectors) {
    struct Case {
        const char* name;
        uint8_t im1, ir1, im2, ir2;
        uint16_t routine;  // 0: nothing taken
        uint8_t ir1After, ir2After;
        uint32_t inService1, inService2;
    };
    const Case cases[] = {
        {"group 1 bit 0", 0x81, 0x01, 0x00, 0x00, 0x1034, 0x00, 0x00, 0x01, 0},
        {"group 1 bit 1 before bit 3", 0xFF, 0x0A, 0x00, 0x00, 0x1134, 0x08, 0x00, 0x02, 0},
        {"group 1 bit 5, the last with a vector", 0xA0, 0x20, 0xFF, 0x01, 0x1534, 0x00, 0x01, 0x20, 0},
        {"masked request waits", 0x80, 0x00, 0x7F, 0x80, 0, 0x00, 0x80, 0, 0},
        {"group 1 bit 7 is the enable, not a source", 0x80, 0x80, 0x00, 0x00, 0, 0x80, 0x00, 0, 0},
    };
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (chip == kChipVelk ? " on the Velk" : " on the VelkPlus"));
            auto core = VectoredCore(chip);
            uint8_t* r = core->RegisterFile();
            r[kRegIm1] = c.im1;
            r[kRegIr1] = c.ir1;
            r[kRegIm2] = c.im2;
            r[kRegIr2] = c.ir2;
            EXPECT_EQ(core->ExecuteInstruction(), 0);
            EXPECT_EQ(core->ExecuteInstruction(), 0);
            EXPECT_EQ(core->Pc(), c.routine ? c.routine : 0x102);
            EXPECT_EQ(r[kRegIr1], c.ir1After);
            EXPECT_EQ(r[kRegIr2], c.ir2After);
            EXPECT_EQ(core->InService1(), c.inService1);
            EXPECT_EQ(core->InService2(), c.inService2);
        }
    }
}

// A source past the chip's vectors (group 1 bit 6, every group 2 source) is said and stops where
// it was requested: nothing stacked, nothing taken, the request left as it stood; Step ends there.
TEST(VelkInterrupts, ASourceWithoutAVectorIsSaidAndNeverTaken) {
    struct Case {
        uint8_t im1, ir1, im2, ir2;
        int source;
    };
    const Case cases[] = {{0xC0, 0x40, 0x00, 0x00, 6}, {0x80, 0x00, 0x01, 0x01, 7}, {0x80, 0x00, 0x80, 0x80, 14}};
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.source) + (chip == kChipVelk ? " on the Velk" : " on the VelkPlus"));
            auto core = VectoredCore(chip);
            TextHost host;
            core->SetHost(&host);
            uint8_t* r = core->RegisterFile();
            const uint16_t sp = core->ReadStackPointer(kSpStackPointer);
            r[kRegIm1] = c.im1;
            r[kRegIr1] = c.ir1;
            r[kRegIm2] = c.im2;
            r[kRegIr2] = c.ir2;
            EXPECT_EQ(core->Step(3), -1);  // the first instruction completes, the interrupt is refused
            EXPECT_EQ(core->ErrorCode(), kErrNoVector);
            EXPECT_EQ(core->Pc(), 0x101);
            EXPECT_EQ(core->InstructionCount(), 1u);
            EXPECT_EQ(core->InterruptState(), kInterruptNormal);
            EXPECT_EQ(core->ReadStackPointer(kSpStackPointer), sp);
            EXPECT_EQ(r[kRegIm1], c.im1);
            EXPECT_EQ(r[kRegIr1], c.ir1);
            EXPECT_EQ(r[kRegIr2], c.ir2);
            EXPECT_EQ(core->InService1() + core->InService2(), 0u);
            EXPECT_EQ(host.text, "\nInterrupt source " + std::to_string(c.source) +
                                     " has no vector on this chip: not taken at 0101\nError in interrupt sys");
            // A run stops there too, after its next instruction.
            const RunOutcome out = core->Run(100);
            EXPECT_EQ(out.stop, RunStop::Failed);
            EXPECT_EQ(out.executed, 1u);
            EXPECT_EQ(core->Pc(), 0x102);
            EXPECT_EQ(core->ErrorCode(), kErrNoVector);
        }
    }
}

// Reset in the middle of an interrupt: stacked but not taken, or taken and its routine running.
// Afterwards nothing is half taken or in service, masks and requests are clear, and a request
// raised again is taken again.
TEST(VelkInterrupts, ResetLeavesNoInterruptHalfServed) {
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (bool taken : {false, true}) {
            SCOPED_TRACE(std::string(chip == kChipVelk ? "Velk" : "VelkPlus") + (taken ? " in the routine" : " stacked"));
            auto core = VectoredCore(chip);
            uint8_t* r = core->RegisterFile();
            r[kRegIm1] = 0x81;
            r[kRegIr1] = 0x01;
            r[kRegIm2] = 0x01;
            r[kRegIr2] = 0x01;
            core->Step(taken ? 2 : 1);
            ASSERT_EQ(core->InterruptState(), taken ? kInterruptNormal : kInterruptStacked);
            ASSERT_EQ(core->InService1(), taken ? 1u : 0u);
            core->Reset();
            EXPECT_EQ(core->InterruptState(), kInterruptNormal);
            EXPECT_EQ(core->InService1() + core->InService2(), 0u);
            for (uint8_t reg : {kRegIm1, kRegIr1, kRegIm2, kRegIr2}) EXPECT_EQ(r[reg], 0) << std::hex << int(reg);
            // The reset address holds NOPs: a step from it stays in the program.
            core->Step(1);
            EXPECT_EQ(core->Pc(), core->Settings().resetAddress + 1);
            r[kRegIm1] = 0x81;
            r[kRegIr1] = 0x01;
            core->Step(2);
            EXPECT_EQ(core->Pc(), 0x1034);
            EXPECT_EQ(core->InService1(), 1u);
        }
    }
}

// The registers change between the call that stacks a frame and the one that takes it (a write
// through the link while stopped there): the stacked source is still taken, to its own routine
// with its own frame, and the core goes on into that routine instead of waiting stacked for ever.
TEST(VelkInterrupts, AStackedFrameIsTakenWhateverTheRequestsBecame) {
    struct Case {
        const char* name;
        uint8_t im1, ir1;  // written after the frame of source 1 (IM1 83h, IR1 02h) is stacked
        uint8_t im1After, ir1After;
    };
    const Case cases[] = {
        {"request withdrawn", 0x83, 0x00, 0x03, 0x00},
        {"source masked", 0x81, 0x02, 0x01, 0x00},
        {"global enable cleared", 0x03, 0x02, 0x03, 0x00},
        {"everything cleared", 0x00, 0x00, 0x00, 0x00},
        {"a higher source requested meanwhile waits", 0x83, 0x03, 0x03, 0x01},
    };
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (chip == kChipVelk ? " on the Velk" : " on the VelkPlus"));
            auto core = VectoredCore(chip);
            uint8_t* r = core->RegisterFile();
            const uint16_t sp = core->ReadStackPointer(kSpStackPointer);
            r[kRegIm1] = 0x83;
            r[kRegIr1] = 0x02;
            ASSERT_EQ(core->Step(1), 0);
            ASSERT_EQ(core->InterruptState(), kInterruptStacked);
            const uint32_t cycles = core->Cycles();
            r[kRegIm1] = c.im1;
            r[kRegIr1] = c.ir1;

            EXPECT_EQ(core->Step(1), 0);
            EXPECT_EQ(core->InterruptState(), kInterruptNormal);
            EXPECT_EQ(core->Pc(), 0x1134);  // source 1's routine
            EXPECT_EQ(core->Cycles() - cycles, chip == kChipVelk ? 6u : 5u);
            EXPECT_EQ(core->InService1(), 0x02u);
            EXPECT_EQ(r[kRegIm1], c.im1After);
            EXPECT_EQ(r[kRegIr1], c.ir1After);
            EXPECT_EQ(core->ReadStackPointer(kSpStackPointer), sp - 3);  // the frame, once
            // The routine runs: each step moves on, in a single step and in a run alike.
            EXPECT_EQ(core->Step(2), 0);
            EXPECT_EQ(core->Pc(), 0x1136);
            const RunOutcome out = core->Run(3);
            EXPECT_EQ(out.stop, RunStop::Limit);
            EXPECT_EQ(core->Pc(), 0x1139);
        }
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
    PlaceRoutineVectors(*core);
    uint8_t* r = core->RegisterFile();
    Place(*core, 0x100, {0x7F});
    r[kRegIm1] = 0x81;
    r[kRegIr1] = 0x01;
    ASSERT_EQ(core->ExecuteInstruction(), 0);  // HALT completes, frame stacked
    EXPECT_EQ(core->Halted(), 1u);
    EXPECT_EQ(core->InterruptState(), kInterruptStacked);
    ASSERT_EQ(core->ExecuteInstruction(), 0);  // vectored
    EXPECT_EQ(core->Pc(), 0x1034);
    const uint32_t cycles = core->Cycles();
    r[kRegIm1] = 0x82;
    r[kRegIr1] = 0x02;  // a later request is never taken
    for (int i = 0; i < 3; ++i) EXPECT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->Pc(), 0x1034);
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
