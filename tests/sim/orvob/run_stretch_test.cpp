// The run loop against the steps it stands for: every program runs on two processors, one
// through RunStretch, the other one StepThen at a time with the breakpoint test after each, both
// with a tick schedule of their own that may raise interrupts; the whole state, the ticks given
// and the tick owed are compared after every stretch.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/common/breakpoints.h"
#include "sim/orvob/cpu.h"

namespace {

using namespace orvob;

// Ticks when the schedule says so, as the peripheral host does: the waits come in turn from a
// list, and every n-th tick raises an interrupt request.
struct ScriptedTicks {
    std::vector<uint32_t> waits;
    uint32_t requestEvery = 0;
    uint32_t requestBits = kInterruptRequestHigh;
    Cpu* cpu = nullptr;

    uint32_t lastTick = 0;
    uint32_t wait = 0;
    size_t nextWait = 0;
    bool owed = false;
    std::vector<uint32_t> given;

    uint32_t TickFrom() const { return lastTick; }
    uint32_t TickWait() const { return wait; }
    void AfterInstruction(uint32_t total) {
        if (total - lastTick < wait) {
            owed = true;
            return;
        }
        given.push_back(total);
        owed = false;
        lastTick = total;
        wait = waits.empty() ? 0 : waits[nextWait++ % waits.size()];
        if (requestEvery != 0 && given.size() % requestEvery == 0) {
            cpu->RequestInterrupt(requestBits);
            requestBits ^= kInterruptRequestHigh | kInterruptRequestLow;
        }
    }
};

// The run as the target made it one step at a time.
StretchEnd StepStretch(Cpu& cpu, ScriptedTicks& ticks, sim::BreakpointList& breakpoints, uint32_t limit) {
    for (; limit != 0; --limit) {
        if (cpu.StepThen([&](uint32_t total) { ticks.AfterInstruction(total); }).kind == StepKind::kUndecodable)
            return StretchEnd::kUndecodable;
        if (breakpoints.Hit(cpu.GetPC())) return StretchEnd::kBreakpoint;
    }
    return StretchEnd::kLimit;
}

struct Program {
    const char* name;
    uint16_t start;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> code;  // physical address, bytes
    std::vector<uint32_t> waits;
    uint32_t requestEvery;
    std::vector<std::pair<uint16_t, uint32_t>> breakpoints;  // address, skip count
    // From outside the run: the interrupt enables set at the start, and a request before every
    // n-th stretch (0: none).
    bool enabledAtStart = false;
    uint32_t requestBetween = 0;
};

struct Side {
    Cpu cpu;
    ScriptedTicks ticks;
    sim::BreakpointList breakpoints;

    explicit Side(const Program& p) {
        cpu.SetMessageStream(nullptr);
        for (const auto& [at, bytes] : p.code) {
            for (size_t i = 0; i < bytes.size(); ++i) cpu.WritePhysical(at + static_cast<uint32_t>(i), bytes[i]);
        }
        // Interrupt vectors at 3004h and 3006h, both to the handler at 0400h.
        for (const uint32_t vector : {0x3004u, 0x3006u}) {
            cpu.WritePhysical(vector, 0x00);
            cpu.WritePhysical(vector + 1, 0x04);
        }
        ticks.waits = p.waits;
        ticks.requestEvery = p.requestEvery;
        ticks.cpu = &cpu;
        for (const auto& [at, skip] : p.breakpoints) breakpoints.Add(at, skip);
        if (p.enabledAtStart) {
            cpu.SetRegister(kSR, kSrIff1 | kSrIff2);
            cpu.SetRegister(kI, 0x30);
            cpu.SetRegister(kSP, 0xF000);
        }
        cpu.SetPC(p.start);
    }
};

// The first difference between the visible states of the two sides, or "".
std::string Difference(Side& a, Side& b, bool memory) {
    std::ostringstream out;
    auto scalar = [&](const std::string& name, uint64_t x, uint64_t y) {
        if (x != y && out.tellp() == 0) out << name << ": " << x << " against " << y;
    };
    for (uint32_t h = 0; h <= kLastRegisterHandle; ++h) {
        if (h == kNoRegister) continue;
        uint16_t x = 0, y = 0;
        a.cpu.GetRegister(h, x);
        b.cpu.GetRegister(h, y);
        scalar(Cpu::RegisterName(h), x, y);
    }
    scalar("total cycles", a.cpu.TotalCycles(), b.cpu.TotalCycles());
    scalar("instruction count", a.cpu.InstructionCount(), b.cpu.InstructionCount());
    scalar("last cycles", a.cpu.CycleCount(), b.cpu.CycleCount());
    scalar("jump flag", a.cpu.JumpFlag(), b.cpu.JumpFlag());
    scalar("halted", a.cpu.Halted(), b.cpu.Halted());
    scalar("pending interrupts", a.cpu.PendingInterrupts(), b.cpu.PendingInterrupts());
    scalar("ticks given", a.ticks.given.size(), b.ticks.given.size());
    if (out.tellp() == 0 && a.ticks.given != b.ticks.given) out << "tick totals";
    scalar("tick owed", a.ticks.owed, b.ticks.owed);
    scalar("next tick wait", a.ticks.wait, b.ticks.wait);
    if (memory && out.tellp() == 0) {
        for (uint32_t at = 0; at < kPhysicalMemorySize; ++at) {
            uint8_t x = 0, y = 0;
            a.cpu.ReadPhysical(at, x);
            b.cpu.ReadPhysical(at, y);
            if (x != y) {
                out << "memory at " << std::hex << at << ": " << int(x) << " against " << int(y);
                break;
            }
        }
    }
    return out.str();
}

// Runs both sides in stretches until the program ends (undecodable bytes) or `total`
// instructions ran; a breakpoint stop goes on. Returns the instructions run.
uint64_t Compare(Side& run, Side& step, uint32_t stretch, uint64_t total, const std::string& what,
                 uint32_t requestBetween) {
    uint64_t ran = 0;
    for (uint32_t stretches = 1; ran < total; ++stretches) {
        if (requestBetween != 0 && stretches % requestBetween == 0) {
            run.cpu.RequestInterrupt(kInterruptRequestLow);
            step.cpu.RequestInterrupt(kInterruptRequestLow);
        }
        const uint32_t before = run.cpu.InstructionCount();
        const StretchEnd x = run.cpu.RunStretch(run.ticks, run.breakpoints, stretch);
        const StretchEnd y = StepStretch(step.cpu, step.ticks, step.breakpoints, stretch);
        EXPECT_EQ(static_cast<int>(x), static_cast<int>(y)) << what << " after " << ran;
        const std::string diff = Difference(run, step, false);
        EXPECT_EQ(diff, "") << what << " after " << ran;
        if (x != y || !diff.empty()) return ran;
        ran += run.cpu.InstructionCount() - before;
        if (x == StretchEnd::kUndecodable) break;
    }
    EXPECT_EQ(Difference(run, step, true), "") << what << " at the end";
    return ran;
}

const std::vector<Program>& Programs() {
    // The interrupt handler: INC E; EI; RETI.
    const std::pair<uint32_t, std::vector<uint8_t>> handler{0x0400, {0x1C, 0xFB, 0xED, 0x4D}};
    // LD SP,F000h; LD A,30h; LD I,A; EI: interrupts through the vectors at 30xxh.
    const std::vector<uint8_t> interruptsOn = {0x31, 0x00, 0xF0, 0x3E, 0x30, 0xED, 0x47, 0xFB};
    auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    static const std::vector<Program> programs = {
        // LD DE,3; outer: LD BC,300; inner: DEC BC; LD A,B; OR C; JR NZ,inner; DEC DE; LD A,D;
        // OR E; JR NZ,outer; the end.
        {"countdown loop nest",
         0x0100,
         {{0x0100,
           {0x11, 0x03, 0x00, 0x01, 0x2C, 0x01, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x1B, 0x7A, 0xB3, 0x20, 0xF3, 0xED,
            0xFF}}},
         {1000, 37, 0, 5000, 3},
         0,
         {}},
        // Every inline form in one loop, results stored through HL: LD r,r'; INC/DEC r and rr;
        // ADD, SUB, CP, AND, OR, XOR with a register; JR +0 (taken, to the next byte); JR cc of
        // each condition; DJNZ.
        {"every inline form",
         0x0100,
         {{0x0100,
           {0x21, 0x00, 0x20,  // LD HL,2000h
            0x06, 0x40,        // LD B,64
            0x0E, 0x07,        // LD C,7
            0x16, 0x7E,        // LD D,7Eh
            // loop (0109h):
            0x14,        // INC D
            0x7A,        // LD A,D
            0x81,        // ADD A,C
            0x5F,        // LD E,A
            0x91,        // SUB C
            0xA8,        // XOR B
            0x77, 0x23,  // LD (HL),A; INC HL
            0xA3,        // AND E
            0xB0,        // OR B
            0x77, 0x23,  // LD (HL),A; INC HL
            0xBA,        // CP D
            0x18, 0x00,  // JR +0
            0x20, 0x00,  // JR NZ,+0
            0x28, 0x00,  // JR Z,+0
            0x30, 0x00,  // JR NC,+0
            0x38, 0x00,  // JR C,+0
            0x0D,        // DEC C
            0x1D,        // DEC E
            0x13,        // INC DE
            0x1B, 0x1B,  // DEC DE twice
            0x3C,        // INC A
            0x77, 0x23,  // LD (HL),A; INC HL
            0x10, 0xDF,  // DJNZ loop
            0xED, 0xFF}}},
         {7, 0, 120, 3, 64},
         0,
         {{0x0115, 9}}},
        // The loop writes the opcode of one of its own inline rows each pass: INC C and INC D in
        // turn. LD B,16; LD A,0Ch; loop: LD (010Ah),A; XOR 18h; NOP; INC C (patched); DJNZ loop.
        {"code rewritten inside the loop",
         0x0100,
         {{0x0100, {0x06, 0x10, 0x3E, 0x0C, 0x32, 0x0A, 0x01, 0xEE, 0x18, 0x00, 0x0C, 0x10, 0xF7, 0xED, 0xFF}}},
         {50, 1, 0},
         0,
         {}},
        // Each pass moves the bank area (BBR) between 0 and 1: the same logical loop runs INC C in
        // one physical copy and INC D in the other. LD A,1; LD B,16; loop: OUT0 (39h),A;
        // INC C / INC D; XOR 1; DJNZ loop.
        {"translation moved under the loop",
         0x0100,
         {{0x0100, {0x3E, 0x01, 0x06, 0x10, 0xED, 0x39, 0x39, 0x0C, 0xEE, 0x01, 0x10, 0xF8, 0xED, 0xFF}},
          {0x1100, {0x3E, 0x01, 0x06, 0x10, 0xED, 0x39, 0x39, 0x14, 0xEE, 0x01, 0x10, 0xF8, 0xED, 0xFF}}},
         {9},
         0,
         {}},
        // Interrupts raised by ticks while a countdown of inline rows runs; the handler counts them.
        {"interrupts taken inside an inline loop",
         0x0100,
         {{0x0100, join(interruptsOn, {0x01, 0xB8, 0x0B, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xED, 0xFF})}, handler},
         {5, 17, 1, 40, 0, 9, 250},
         3,
         {}},
        // HALT in a loop, ended by the interrupts the ticks raise.
        {"halt woken by interrupts",
         0x0100,
         {{0x0100, join(interruptsOn, {0x06, 0x20, 0x76, 0x14, 0x10, 0xFC, 0xED, 0xFF})}, handler},
         {3, 0, 11},
         2,
         {}},
        // Breakpoints on inline rows, with skip counts, and one on the row after the loop.
        {"breakpoints on inline rows",
         0x0100,
         {{0x0100, {0x01, 0x40, 0x01, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0x04, 0xED, 0xFF}}},
         {100000},
         0,
         {{0x0104, 4}, {0x0106, 0}, {0x0108, 0}}},
        // Requests that come from outside the run, between stretches, while the enables are set:
        // the countdown loop of inline rows with the handler counting.
        {"requests raised between runs",
         0x0100,
         {{0x0100, {0x01, 0x00, 0x01, 0x0B, 0x78, 0xB1, 0x20, 0xFB, 0xED, 0xFF}}, handler},
         {100000},
         0,
         {},
         true,
         7},
        // Two loops whose rows share decode slots (0100h and 1100h): INC C; JP 1100h /
        // INC D; DEC B; JP NZ,0100h.
        {"rows sharing decode slots",
         0x00F0,
         {{0x00F0, {0x06, 0x40, 0xC3, 0x00, 0x01}},
          {0x0100, {0x0C, 0xC3, 0x00, 0x11}},
          {0x1100, {0x14, 0x05, 0xC2, 0x00, 0x01, 0xED, 0xFF}}},
         {2},
         0,
         {}},
    };
    return programs;
}

TEST(RunStretch, SameStateAsSingleStepsInAnyStretch) {
    for (const Program& p : Programs()) {
        for (const uint32_t stretch : {1u, 3u, 7u, 256u}) {
            Side run(p), step(p);
            const std::string what = std::string(p.name) + ", stretch " + std::to_string(stretch);
            const uint64_t ran = Compare(run, step, stretch, 2'000'000, what, p.requestBetween);
            EXPECT_GT(ran, 20u) << what;
            // The program ran to its end, not into the limit.
            EXPECT_LT(ran, 2'000'000u) << what;
        }
    }
}

TEST(RunStretch, RandomCodeOfMostlyInlineRows) {
    // Random code in which most bytes are inline rows (the rest anything: memory, ports, jumps,
    // HALT, undecodable bytes), over random registers, with random tick waits and interrupts.
    constexpr uint8_t kInlineOpcodes[] = {0x78, 0x41, 0x5A, 0x7D, 0x04, 0x0D, 0x3C, 0x25, 0x03, 0x1B,
                                          0x23, 0x80, 0x91, 0xBA, 0xA3, 0xB1, 0xAC, 0x18, 0x20, 0x28,
                                          0x30, 0x38, 0x10, 0x14, 0x2C, 0x87, 0x97, 0xAF, 0xB8};
    std::mt19937 random(43);
    for (int round = 0; round < 60; ++round) {
        Program p{"random", 0, {}, {}, static_cast<uint32_t>(round % 3), {}};
        const auto at = static_cast<uint16_t>((random() & 0x7E00) | 0x0100);
        std::vector<uint8_t> code(0x180);
        for (auto& x : code) {
            x = random() % 8 != 0 ? kInlineOpcodes[random() % sizeof kInlineOpcodes] : static_cast<uint8_t>(random());
        }
        // Relative jumps stay mostly near: their offsets are the next bytes.
        p.code = {{at, code}, {0x0400, {0x1C, 0xFB, 0xED, 0x4D}}};
        p.start = at;
        for (int i = 0; i < 4; ++i) p.waits.push_back(random() % 3 == 0 ? 0 : random() % 200);
        if (round % 4 == 1)
            p.breakpoints = {{static_cast<uint16_t>(at + random() % 0x40), static_cast<uint32_t>(round % 3)}};
        const uint32_t stretch = 1 + round % 13;
        Side run(p), step(p);
        for (Side* s : {&run, &step}) {
            std::mt19937 same(round);
            for (uint32_t h = 0; h <= kLastRegisterHandle; ++h) {
                if (h == kPC || h == kCBR || h == kBBR || h == kCBAR) continue;
                s->cpu.SetRegister(h, static_cast<uint16_t>(same()));
            }
            s->cpu.SetRegister(kI, 0x30);
        }
        Compare(run, step, stretch, 3000, "round " + std::to_string(round), round % 2 == 0 ? 1 + round % 5 : 0);
    }
}

}  // namespace
