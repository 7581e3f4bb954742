// The run loop against the step it stands for: every program is run on two
// cores, one through Run in stretches, the other one step at a time with the
// breakpoint and halt tests, and the whole state of both is compared after
// every stretch, with the reasons and counts the run gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// The run as the console and the link made it before there was a run loop.
RunOutcome StepRun(VelkCore& core, uint64_t limit) {
    RunOutcome out;
    while (out.executed < limit) {
        const int r = core.ExecuteInstruction();
        if (r > 0) {
            out.stop = RunStop::Failed;
            out.code = r;
            return out;
        }
        ++out.executed;
        if (r < 0) {
            out.stop = RunStop::Failed;
            out.code = r;
            return out;
        }
        if (core.IsBreakpointHit() == 0) {
            out.stop = RunStop::Breakpoint;
            return out;
        }
        if (core.Halted() || core.Stopped()) {
            out.stop = RunStop::Halted;
            return out;
        }
    }
    return out;
}

// The first difference between the visible states of two cores, or "".
std::string Difference(VelkCore& a, VelkCore& b) {
    std::ostringstream out;
    auto scalar = [&](const char* name, uint64_t x, uint64_t y) {
        if (x != y && out.tellp() == 0) out << name << ": " << x << " against " << y;
    };
    scalar("pc", a.Pc(), b.Pc());
    scalar("instruction pc", a.InstructionPc(), b.InstructionPc());
    scalar("cycles", a.Cycles(), b.Cycles());
    scalar("instruction count", a.InstructionCount(), b.InstructionCount());
    scalar("error", a.ErrorCode(), b.ErrorCode());
    scalar("halted", a.Halted(), b.Halted());
    scalar("stopped", a.Stopped(), b.Stopped());
    scalar("interrupt state", a.InterruptState(), b.InterruptState());
    scalar("in service 1", a.InService1(), b.InService1());
    scalar("in service 2", a.InService2(), b.InService2());
    scalar("flags", FlagByteImage(a), FlagByteImage(b));
    scalar("flags dirty", a.FlagsDirty(), b.FlagsDirty());
    scalar("wdt marker", a.WdtMarker(), b.WdtMarker());
    const CurrentInstruction &ca = a.Current(), &cb = b.Current();
    scalar("noted opcode", ca.opcode, cb.opcode);
    scalar("noted row", ca.row, cb.row);
    scalar("noted operand 1", ca.operand1, cb.operand1);
    scalar("noted operand 2", ca.operand2, cb.operand2);
    scalar("noted kind 1", ca.kind1, cb.kind1);
    scalar("noted kind 2", ca.kind2, cb.kind2);
    scalar("operand length", a.Coverage().operandLength, b.Coverage().operandLength);
    scalar("interrupt mark", a.Coverage().interruptMark, b.Coverage().interruptMark);
    scalar("recording", a.Coverage().recording, b.Coverage().recording);
    if (out.tellp() != 0) return out.str();
    for (int s = 0; s < kSignalCount; ++s) {
        scalar("signal (current)", a.Signals().current[s], b.Signals().current[s]);
        scalar("signal (previous)", a.Signals().previous[s], b.Signals().previous[s]);
        if (out.tellp() != 0) {
            out << " at signal " << s;
            return out.str();
        }
    }
    if (out.tellp() != 0) return out.str();
    auto bytes = [&](const char* name, const uint8_t* x, const uint8_t* y, size_t n) {
        if (std::memcmp(x, y, n) == 0) return;
        const auto m = std::mismatch(x, x + n, y);
        if (m.first != x + n && out.tellp() == 0)
            out << name << " at " << std::hex << (m.first - x) << ": " << int(*m.first) << " against "
                << int(*m.second);
    };
    bytes("register", a.RegisterFile(), b.RegisterFile(), kRegisterFileBytes);
    bytes("program memory", a.ProgramMemory(), b.ProgramMemory(), kProgramMemoryBytes);
    const auto& ka = a.Coverage().coverage;
    const auto& kb = b.Coverage().coverage;
    bytes("coverage counts", reinterpret_cast<const uint8_t*>(ka.data()), reinterpret_cast<const uint8_t*>(kb.data()),
          ka.size() * sizeof(CoverageEntry));
    return out.str();
}

std::string Describe(const RunOutcome& o) {
    std::ostringstream out;
    out << "stop " << static_cast<int>(o.stop) << ", executed " << o.executed << ", code " << o.code;
    return out.str();
}

// Counts what the step hands the host.
struct CountingHost : CoreHost {
    bool follows = true;
    uint64_t after = 0;
    uint64_t values = 0;
    void WriteValues(VelkCore&) override { ++values; }
    void AfterInstruction(VelkCore&) override { ++after; }
    bool FollowsInstructions() const override { return follows; }
};

struct Program {
    const char* name;
    uint8_t chip;
    uint16_t start;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> code;
    RegValues regs;
    std::vector<std::pair<uint16_t, uint32_t>> breakpoints;  // address, skip count
};

// The same setup on both cores.
void Prepare(VelkCore& core, const Program& p) {
    for (const auto& [at, bytes] : p.code) Place(core, at, bytes);
    SetRegs(core, p.regs);
    for (const auto& [at, skip] : p.breakpoints) core.SetBreakpoint(at, skip);
    core.SetPc(p.start);
}

// Runs both cores in stretches of `stretch` until both have ended (HALT,
// failure) or `total` instructions ran, comparing after each stretch. A
// breakpoint stop goes on; a failure goes on past the failing instruction
// only when `skipFailures` is set.
void Compare(VelkCore& a, VelkCore& b, uint64_t stretch, uint64_t total, const std::string& what,
             bool skipFailures = false) {
    uint64_t ran = 0;
    while (ran < total) {
        const RunOutcome x = a.Run(stretch);
        const RunOutcome y = StepRun(b, stretch);
        ASSERT_EQ(Describe(x), Describe(y)) << what << " after " << ran;
        const std::string diff = Difference(a, b);
        ASSERT_EQ(diff, "") << what << " after " << ran << " + " << x.executed;
        ran += x.executed + 1;
        if (x.stop == RunStop::Halted) return;
        if (x.stop == RunStop::Failed) {
            if (!skipFailures) return;
            for (VelkCore* c : {&a, &b}) {
                c->SetPc(static_cast<uint16_t>(c->Pc() + 1));
                c->SetErrorCode(0);
            }
        }
    }
}

// Every JR condition after INC has left each combination of S, Z and V
// (7Eh..83h, FDh..02h), with C turned over by CCF every pass: JR cc,+2 over
// DJNZ r8,+0, which counts the conditions that did not hold.
Program RunOfConditions(uint8_t chip, uint16_t start) {
    std::vector<uint8_t> code = {0x4C, 0x7D, 0x9C, 0xFC, 0x0C, 0x06};
    const uint8_t loop = static_cast<uint8_t>(code.size());
    for (uint8_t inc : {0x4E, 0x9E}) {
        code.push_back(inc);
        for (uint8_t cc = 0; cc < 16; ++cc) code.insert(code.end(), {static_cast<uint8_t>(cc << 4 | 0x0B), 0x02, 0x8A, 0x00});
    }
    code.push_back(0xEF);
    // DJNZ r0 over the HALT to JP back (the loop is too long for DJNZ).
    const uint16_t back = static_cast<uint16_t>(start + loop);
    code.insert(code.end(), {0x0A, 0x01, 0x7F, 0x8D, static_cast<uint8_t>(back >> 8), static_cast<uint8_t>(back)});
    return {chip == kChipVelk ? "every condition after INC (Velk)" : "every condition after INC (VelkPlus)", chip, start,
            {{start, code}}, {}, {}};
}

// The working group on the control registers, in a loop: LD and INC of r12
// (FLAGS, packed over after the INC), LD r13 (RP) moving the group from under
// the loop that follows, SRP back, DJNZ r4.
Program LoopsOnControlRegisters(uint8_t chip, uint16_t start) {
    return {chip == kChipVelk ? "loops on the control registers (Velk)" : "loops on the control registers (VelkPlus)",
            chip, start,
            {{start, {0x31, 0xF0, 0xCC, 0x40, 0xCE, 0xDC, 0x30, 0x0C, 0x02, 0x1E, 0x0A, 0xFD, 0xCE, 0x6B, 0x02, 0x2C,
                      0x09, 0x31, 0xF0, 0x4A, 0xED, 0x7F}}},
            {{0xF4, 3}}, {}};
}

const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = {
        {"loop nest (VelkPlus)", kChipVelkPlus, 0x20,
         {{0x20, {0x3C, 0x02, 0x0C, 0x03, 0x1C, 0x04, 0x2C, 0x40, 0x4E, 0x2A, 0xFD, 0x1A, 0xF9, 0x0A, 0xF5,
                  0x3A, 0xF1, 0x7F}}},
         {}, {}},
        {"loop nest (Velk)", kChipVelk, 0x0C,
         {{0x0C, {0x3C, 0x02, 0x0C, 0x03, 0x1C, 0x04, 0x2C, 0x40, 0x4E, 0x2A, 0xFD, 0x1A, 0xF9, 0x0A, 0xF5,
                  0x3A, 0xF1, 0x7F}}},
         {}, {}},
        // INC r4 wraps 7Fh to 80h (overflow) and on through zero, with the
        // flags packed into FLAGS after each.
        {"flags of INC (VelkPlus)", kChipVelkPlus, 0x20,
         {{0x20, {0x4C, 0x7E, 0x0C, 0x00, 0x4E, 0x0A, 0xFD, 0x7F}}}, {}, {}},
        // The working group moved by SRP: the column rows reach bank 0's
        // registers 30h.. and, on the VelkPlus, the window copy.
        {"register pointer moved (VelkPlus)", kChipVelkPlus, 0x20,
         {{0x20, {0x31, 0x30, 0x0C, 0x05, 0x1E, 0x0A, 0xFD, 0x31, 0x03, 0x0C, 0x02, 0x1E, 0x0A, 0xFD, 0x7F}}},
         {}, {}},
        // On the Velk a bank above 0 lies past the register-file top: the
        // DJNZ after SRP fails with a register address error.
        {"register outside the file (Velk)", kChipVelk, 0x0C,
         {{0x0C, {0x0C, 0x03, 0x31, 0x01, 0x0A, 0xFE, 0x7F}}}, {}, {}},
        {"invalid opcode", kChipVelkPlus, 0x20, {{0x20, {0x0C, 0x02, 0x1E, 0x0A, 0xFD, 0x3F, 0x7F}}}, {}, {}},
        // LDC stores r3 into the operand of the LD r1,#.. that follows: each
        // pass loads the value just stored (r2 sums 1..5 = 15).
        {"code that rewrites itself", kChipVelkPlus, 0x20,
         {{0x20, {0x4C, 0x00, 0x5C, 0x2A, 0x0C, 0x05, 0x3E, 0xD2, 0x34, 0x1C, 0x00, 0x02, 0x21, 0x0A, 0xF7,
                  0x7F}}},
         {}, {}},
        // A breakpoint inside the loop that lets three arrivals pass, and one
        // at the HALT.
        {"breakpoints with skip counts", kChipVelkPlus, 0x20,
         {{0x20, {0x0C, 0x0A, 0x1E, 0x0A, 0xFD, 0x7F}}}, {}, {{0x22, 3}, {0x25, 0}}},
        // Interrupt source 0 requested while the loop runs, taken after EI;
        // the handler counts and returns.
        {"interrupt taken inside a loop", kChipVelkPlus, 0x20,
         {{0x20, {0xE6, 0xFF, 0x70, 0xE6, 0xFB, 0x01, 0xE6, 0xFA, 0x01, 0x0C, 0x04, 0x9F, 0x1E, 0x0A, 0xFD,
                  0x7F}},
          {0x02, {0x00, 0x40}},
          {0x40, {0x2E, 0xBF}}},
         {}, {}},
        // Calls, returns, pushes and pops through the generic executors.
        {"calls and the stack (Velk)", kChipVelk, 0x0C,
         {{0x0C, {0xE6, 0xFE, 0x80, 0xE6, 0xFF, 0x00, 0x0C, 0x03, 0xD6, 0x03, 0x00, 0x0A, 0xFB, 0x7F}},
          {0x300, {0x70, 0xE0, 0x1E, 0x50, 0xE0, 0xAF}}},
         {}, {}},
        // A loop whose last bytes sit at the ROM top of FFFFh.
        {"loop at the top of memory", kChipVelkPlus, 0xFFF9,
         {{0xFFF9, {0x0C, 0x03, 0x1E, 0x0A, 0xFD, 0x3E, 0x7F}}}, {}, {}},
        // STOP ends the run as HALT does.
        {"stop", kChipVelkPlus, 0x20, {{0x20, {0x0C, 0x03, 0x1E, 0x0A, 0xFD, 0x6F}}}, {}, {}},
        LoopsOnControlRegisters(kChipVelkPlus, 0x20),
        LoopsOnControlRegisters(kChipVelk, 0x0C),
        // Interrupts enabled with nothing requested: a loop runs while every
        // instruction reports the enabled system; then r10 (IR1 in group
        // F0h) requests source 0. Its handler moves the group, enables
        // interrupts, requests its own source again (in service: not taken)
        // and loops before it withdraws the request and returns to a second
        // loop. The stack at 70h.
        {"loops with interrupts enabled", kChipVelkPlus, 0x20,
         {{0x20, {0xE6, 0xFB, 0x01, 0x9F, 0x0C, 0x05, 0x4E, 0x0A, 0xFD, 0x31, 0xF0, 0xAC, 0x01, 0x31, 0x00, 0x0C,
                  0x03, 0x4E, 0x0A, 0xFD, 0x7F}},
          {0x02, {0x00, 0x40}},
          {0x40, {0x31, 0x20, 0x9F, 0xE6, 0xFA, 0x01, 0x7C, 0x05, 0x8E, 0x7A, 0xFD, 0xE6, 0xFA, 0x00, 0xBF}}},
         {{kRegSpLow, 0x70}}, {}},
        // A breakpoint on a loop's jump target and one on the fall-through,
        // both with skip counts.
        {"breakpoints in a loop of fast forms", kChipVelk, 0x0C,
         {{0x0C, {0x0C, 0x09, 0x1C, 0x00, 0x1E, 0x8B, 0x00, 0x0A, 0xFB, 0x7F}}}, {}, {{0x10, 4}, {0x15, 0}}},
        RunOfConditions(kChipVelk, 0x0C),
        RunOfConditions(kChipVelkPlus, 0x20),
    };
    return programs;
}

TEST(VelkRun, SameStateAsTheStepInAnyStretch) {
    for (const Program& p : Programs()) {
        for (uint64_t stretch : {uint64_t{1}, uint64_t{3}, uint64_t{64}, uint64_t{1} << 40}) {
            auto a = MakeCore(p.chip);
            auto b = MakeCore(p.chip);
            Prepare(*a, p);
            Prepare(*b, p);
            Compare(*a, *b, stretch, 1'000'000, std::string(p.name) + ", stretch " + std::to_string(stretch));
        }
    }
}

TEST(VelkRun, CodeRewrittenByTheProgramIsExecutedAsRewritten) {
    const Program& p = Programs()[6];
    auto core = MakeCore(p.chip);
    Prepare(*core, p);
    const RunOutcome out = core->Run(1000);
    EXPECT_EQ(out.stop, RunStop::Halted);
    EXPECT_EQ(core->RegisterFile()[0x02], 15);
}

TEST(VelkRun, CodePatchedThroughTheDirectViewBetweenRuns) {
    // LD r1,#1; ADD r2,r1; JR always back: stopped by a breakpoint at the
    // JR, patched to LD r1,#10h, run again.
    const Program p{"patched", kChipVelkPlus, 0x20, {{0x20, {0x1C, 0x01, 0x02, 0x21, 0x8B, 0xFA}}}, {}, {{0x24, 0}}};
    auto a = MakeCore(p.chip);
    auto b = MakeCore(p.chip);
    Prepare(*a, p);
    Prepare(*b, p);
    for (int pass = 0; pass < 4; ++pass) {
        Compare(*a, *b, 1000, 1, "pass " + std::to_string(pass));
        a->ProgramMemory()[0x21] = b->ProgramMemory()[0x21] = static_cast<uint8_t>(0x10 * (pass + 1));
    }
    EXPECT_EQ(a->RegisterFile()[0x02], 0x01 + 0x10 + 0x20 + 0x30);
}

TEST(VelkRun, RomTopBelowTheCode) {
    // With the ROM top lowered the last instructions go through the full
    // step: the one whose operand lies past the top fails, and past the top
    // the fetch reads FFh (NOP) and runs on.
    for (uint16_t top : {0x26, 0x25, 0x24}) {
        const Program& p = Programs()[0];
        auto a = MakeCore(p.chip);
        auto b = MakeCore(p.chip);
        for (VelkCore* c : {a.get(), b.get()}) {
            c->Settings().romTop = top;
            Prepare(*c, p);
        }
        Compare(*a, *b, 100, 5000, "ROM top " + std::to_string(top));
    }
}

TEST(VelkRun, SettingsChangedBetweenRuns) {
    // The loop nest run for a while, then on with the ROM top lowered under
    // the operand of its second DJNZ (which then fails; the inner loop does
    // not reach the top), raised again, and the chip type changed (other
    // cycles), each change made to both cores between stretches.
    const Program& p = Programs()[0];
    auto a = MakeCore(p.chip);
    auto b = MakeCore(p.chip);
    Prepare(*a, p);
    Prepare(*b, p);
    Compare(*a, *b, 100, 300, "before");
    for (VelkCore* c : {a.get(), b.get()}) c->Settings().romTop = 0x2B;
    Compare(*a, *b, 100, 300, "ROM top lowered");
    EXPECT_EQ(a->Pc(), 0x2B);  // back on the DJNZ that failed
    for (VelkCore* c : {a.get(), b.get()}) c->Settings().romTop = 0xFFFF;
    Compare(*a, *b, 100, 300, "ROM top raised");
    for (VelkCore* c : {a.get(), b.get()}) c->SetChipType(kChipVelk);
    Compare(*a, *b, 100, 300, "chip changed");
}

TEST(VelkRun, RegisterTopInsideTheWorkingGroup) {
    // RP D2h: the group at 2D0h, its VelkPlus copy at 2E0h. With the top
    // inside the copy or the group, the instructions storing past it fail
    // (stepped over).
    const Program p{"register top", kChipVelkPlus, 0x20,
                    {{0x20, {0xFC, 0x03, 0xEE, 0xFA, 0xFD, 0xAC, 0x05, 0x3E, 0xAA, 0xFD, 0x7F}}},
                    {{kRegRp, 0xD2}}, {}};
    // Interrupts enabled with the top below IM2 or IR2: reading them after
    // each instruction fails, quietly (the code stays until the next one).
    const Program q{"register top under the interrupt registers", kChipVelkPlus, 0x20,
                    {{0x20, {0x0C, 0x05, 0x1E, 0x0A, 0xFD, 0x7F}}}, {{kRegIm1, 0x80}}, {}};
    const std::pair<const Program*, std::vector<uint16_t>> cases[] = {
        {&p, {0xFFF, 0x2EF, 0x2EE, 0x2E3, 0x2DF, 0x2DE, 0x2DB}},
        {&q, {0xFF, 0xF9, 0xF8}},
    };
    for (const auto& [program, tops] : cases) {
        for (uint16_t top : tops) {
            auto a = MakeCore(program->chip);
            auto b = MakeCore(program->chip);
            for (VelkCore* c : {a.get(), b.get()}) {
                c->Settings().regTop = top;
                Prepare(*c, *program);
            }
            Compare(*a, *b, 7, 200, std::string(program->name) + ", top " + std::to_string(top), true);
        }
    }
}

TEST(VelkRun, RandomLoopsOfFastForms) {
    // Code made mostly of DJNZ, JR, LD r,# and INC with short jumps, now and
    // then an instruction that moves the working group (onto the control
    // registers too), turns C over, adds, or enables interrupts; random
    // registers and requests, breakpoints, stretches of every length.
    std::mt19937 random(4343);
    auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<uint8_t> code;
            while (code.size() < 0xC0) {
                const uint8_t r = static_cast<uint8_t>(pick(16) << 4);
                const uint8_t jump = static_cast<uint8_t>(static_cast<int>(pick(24)) - 14);
                switch (pick(10)) {
                case 0: case 1: case 2: code.insert(code.end(), {static_cast<uint8_t>(r | 0x0A), jump}); break;
                case 3: case 4: code.insert(code.end(), {static_cast<uint8_t>(r | 0x0B), jump}); break;
                case 5: code.insert(code.end(), {static_cast<uint8_t>(r | 0x0C), static_cast<uint8_t>(random())}); break;
                case 6: case 7: code.push_back(static_cast<uint8_t>(r | 0x0E)); break;
                default: {
                    static const uint8_t kGroups[] = {0x00, 0x30, 0xF0, 0xE0, 0x12, 0xD3};
                    switch (pick(4)) {
                    case 0: code.insert(code.end(), {0x31, kGroups[pick(6)]}); break;
                    case 1: code.push_back(0xEF); break;
                    case 2: code.insert(code.end(), {0x02, static_cast<uint8_t>(random())}); break;
                    default: code.push_back(pick(2) ? 0x9F : 0x8F); break;
                    }
                }
                }
            }
            std::vector<uint8_t> regs(0x100);
            for (auto& x : regs) x = static_cast<uint8_t>(random());
            regs[kRegRp] = static_cast<uint8_t>(round % 5 == 0 ? 0xF0 : pick(16) << 4 | (chip == kChipVelk ? 0 : pick(3)));
            if (round % 3 != 0) regs[kRegIm1] &= 0x7F;
            const uint16_t at = static_cast<uint16_t>(0x100 + pick(0x80) * 0x100);
            const uint16_t breakpoint = static_cast<uint16_t>(at + pick(0x40));
            auto a = MakeCore(chip);
            auto b = MakeCore(chip);
            for (VelkCore* c : {a.get(), b.get()}) {
                Place(*c, at, code);
                std::copy(regs.begin(), regs.end(), c->RegisterFile());
                c->SetPc(at);
                if (round % 2 == 0) c->SetBreakpoint(breakpoint, round % 7);
            }
            Compare(*a, *b, 1 + round % 29, 2500,
                    "chip " + std::to_string(chip) + ", round " + std::to_string(round), true);
        }
    }
}

TEST(VelkRun, InstrumentedRunsTakeTheFullStep) {
    // Each kind of capture that needs the full step, with a host counting
    // what the step hands it; only the last host neither follows nor
    // captures, so that run is the one left to the decode cache.
    enum Capture { kDump, kCoverage, kTime, kFollowingHost, kQuietHost };
    for (Capture capture : {kDump, kCoverage, kTime, kFollowingHost, kQuietHost}) {
        const Program& p = Programs()[0];
        auto a = MakeCore(p.chip);
        auto b = MakeCore(p.chip);
        CountingHost ha, hb;
        for (auto [c, h] : {std::pair{a.get(), &ha}, std::pair{b.get(), &hb}}) {
            Prepare(*c, p);
            c->SetHost(h);
            h->follows = capture == kFollowingHost;
            if (capture == kDump) c->Signals().enabled = 1;
            if (capture == kCoverage) c->Coverage().enabled = 1;
            if (capture == kTime) c->Time().enabled = 1;
        }
        Compare(*a, *b, 1000, 1'000'000, "capture " + std::to_string(capture));
        EXPECT_EQ(ha.values, hb.values) << capture;
        EXPECT_EQ(a->Time().events.size(), b->Time().events.size()) << capture;
        if (capture == kQuietHost) {
            EXPECT_EQ(ha.after, 0u);  // nobody listens: not called
        } else {
            EXPECT_EQ(ha.after, hb.after) << capture;
            EXPECT_GT(ha.after, 0u) << capture;
        }
    }
}

TEST(VelkRun, HaltedCoreEndsAfterOneStep) {
    auto core = MakeCore(kChipVelkPlus);
    Place(*core, 0x20, {0xFF, 0xFF});
    core->SetPc(0x20);
    core->SetHalted(1);
    const RunOutcome out = core->Run(100);
    EXPECT_EQ(out.stop, RunStop::Halted);
    EXPECT_EQ(out.executed, 1u);
    EXPECT_EQ(core->Pc(), 0x20);
}

TEST(VelkRun, RandomCodeOnBothChips) {
    // Random bytes as code over random registers: errors, every row, jumps
    // anywhere. Failing instructions are stepped over on both cores.
    std::mt19937 random(43);
    for (uint8_t chip : {kChipVelk, kChipVelkPlus}) {
        for (int round = 0; round < 40; ++round) {
            auto a = MakeCore(chip);
            auto b = MakeCore(chip);
            std::vector<uint8_t> code(0x200), regs(0x100);
            for (auto& x : code) x = static_cast<uint8_t>(random());
            for (auto& x : regs) x = static_cast<uint8_t>(random());
            regs[kRegIm1] &= 0x7F;  // interrupts come from the code, if at all
            if (round % 4 == 0) regs[kRegRp] = 0;
            const uint16_t at = static_cast<uint16_t>(random() & 0xFE00);
            for (VelkCore* c : {a.get(), b.get()}) {
                Place(*c, at, code);
                std::copy(regs.begin(), regs.end(), c->RegisterFile());
                c->SetPc(at);
                if (round % 3 == 0) c->SetBreakpoint(static_cast<uint16_t>(at + 0x20), round % 5);
            }
            Compare(*a, *b, 1 + round % 17, 3000,
                    "chip " + std::to_string(chip) + ", round " + std::to_string(round), true);
        }
    }
}

}  // namespace
}  // namespace velk::test
