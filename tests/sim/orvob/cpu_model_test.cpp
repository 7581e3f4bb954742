// The OrvoB processor model: registers by handle, translation, ports, interrupts, HALT and block repeats.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/orvob/cpu.h"
#include "tests/sim/orvob/machine.h"

namespace {

using namespace orvob;
using orvobtest::Machine;

// Collects what the processor prints.
class Messages {
public:
    Messages() : file_(std::tmpfile()) {}
    ~Messages() { std::fclose(file_); }
    std::FILE* stream() { return file_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        char buffer[256];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
        return out;
    }

private:
    std::FILE* file_;
};

TEST(Registers, HandleTableNamesAndWidths) {
    const struct {
        const char* name;
        uint32_t handle;
        uint32_t width;
    } rows[] = {{"AF", 0, 2},   {"A", 1, 1},    {"F", 2, 1},     {"L", 11, 1},   {"IX", 12, 2},  {"IY", 13, 2},
                {"AF'", 14, 2}, {"HL'", 23, 2}, {"L'", 25, 1},   {"SP", 27, 2},  {"PC", 28, 2},  {"I", 29, 1},
                {"CBR", 30, 1}, {"BBR", 31, 1}, {"CBAR", 32, 1}, {"ITC", 33, 1}, {"R", 34, 1},   {"SR", 35, 1}};
    for (const auto& r : rows) {
        EXPECT_EQ(Cpu::LookupRegister(r.name), r.handle) << r.name;
        EXPECT_EQ(Cpu::RegisterWidth(r.handle), r.width) << r.name;
        EXPECT_STREQ(Cpu::RegisterName(r.handle), r.name);
    }
    EXPECT_EQ(Cpu::LookupRegister("XY"), kNoRegister);
    EXPECT_EQ(Cpu::LookupRegister("af"), kNoRegister);
    EXPECT_EQ(Cpu::RegisterWidth(kNoRegister), 0u);
}

TEST(Registers, PairsAndHalvesShareStorageInBothBanks) {
    Machine m;
    m.cpu.SetRegister(kBC, 0x1234);
    EXPECT_EQ(m.Reg(kB), 0x12);
    EXPECT_EQ(m.Reg(kC), 0x34);
    m.cpu.SetRegister(kL, 0x1FF);  // 8-bit registers take the low byte
    m.cpu.SetRegister(kH, 0xAB);
    EXPECT_EQ(m.Reg(kHL), 0xABFF);
    m.cpu.SetRegister(kDEAlt, 0x5678);
    EXPECT_EQ(m.Reg(kDAlt), 0x56);
    EXPECT_EQ(m.Reg(kEAlt), 0x78);
    EXPECT_EQ(m.Reg(kDE), 0x0000);  // the alternate bank is its own storage
    m.cpu.SetRegister(kAAlt, 0x99);
    EXPECT_EQ(m.Reg(kAFAlt), 0x9900);
}

TEST(Registers, InvalidHandles) {
    Machine m;
    Messages out;
    m.cpu.SetMessageStream(out.stream());
    uint16_t v = 0;
    EXPECT_FALSE(m.cpu.GetRegister(kNoRegister, v));
    EXPECT_EQ(out.text(), "\nInternal Error: Reg Handle Not found");
    EXPECT_FALSE(m.cpu.GetRegister(36, v));
    EXPECT_FALSE(m.cpu.SetRegister(kNoRegister, 1));
    EXPECT_FALSE(m.cpu.SetRegister(36, 1));
    EXPECT_EQ(out.text(), "\nInternal Error: Reg Handle Not found\nInternal Error: Reg Handle Not found");
}

TEST(Registers, MmuRegistersAreTheBuiltinPorts) {
    Machine m;
    m.cpu.SetRegister(kCBR, 0x40);
    uint8_t port = 0;
    ASSERT_TRUE(m.cpu.ReadInternalPort(kPortCbr, port));
    EXPECT_EQ(port, 0x40);
    ASSERT_TRUE(m.cpu.WriteInternalPort(kPortBbr, 0x10));
    EXPECT_EQ(m.Reg(kBBR), 0x10);
    EXPECT_EQ(m.Reg(kCBAR), 0xF0);  // reset value
    EXPECT_TRUE(m.host.reads.empty());
}

TEST(Registers, ResetAndZero) {
    Machine m;
    for (uint32_t h : {kAF, kBC, kDE, kHL, kIX, kIY, kAFAlt, kBCAlt, kDEAlt, kHLAlt, kSP, kPC}) m.cpu.SetRegister(h, 0x1111);
    m.cpu.SetRegister(kI, 0x22);
    m.cpu.SetRegister(kR, 0x33);
    m.cpu.SetRegister(kITC, 0x44);
    m.cpu.SetRegister(kSR, 0x1E);
    m.cpu.SetRegister(kCBAR, 0x84);
    m.cpu.SetRegister(kCBR, 0x40);
    m.cpu.SetRegister(kBBR, 0x10);
    m.cpu.WriteInternalPort(kPortIoControl, 0x5A);
    m.cpu.ResetRegisters();
    EXPECT_EQ(m.Reg(kPC), 0);
    EXPECT_EQ(m.Reg(kSP), 0);
    EXPECT_EQ(m.Reg(kI), 0);
    EXPECT_EQ(m.Reg(kR), 0);
    EXPECT_EQ(m.Reg(kCBAR), 0xF0);
    EXPECT_EQ(m.Reg(kCBR), 0);
    EXPECT_EQ(m.Reg(kBBR), 0);
    EXPECT_EQ(m.Reg(kAF), 0x1100);  // F cleared, A kept
    EXPECT_EQ(m.Reg(kSR), 0);
    EXPECT_EQ(m.Reg(kBC), 0x1111);
    EXPECT_EQ(m.Reg(kHLAlt), 0x1111);
    EXPECT_EQ(m.Reg(kITC), 0x44);
    uint8_t io = 0;
    m.cpu.ReadInternalPort(kPortIoControl, io);
    EXPECT_EQ(io, 0x5A);

    m.cpu.SetRegister(kPC, 0x1234);
    m.cpu.ZeroRegisters();
    for (uint32_t h : {kAF, kBC, kDE, kHL, kIX, kIY, kAFAlt, kBCAlt, kDEAlt, kHLAlt, kSP, kPC}) {
        EXPECT_EQ(m.Reg(h), 0) << Cpu::RegisterName(h);
    }
    m.cpu.SetRegister(kI, 0x22);
    m.cpu.ZeroRegisters();
    EXPECT_EQ(m.Reg(kI), 0x22);
}

struct MmuCase {
    uint8_t cbar, cbr, bbr;
    uint16_t logical;
    uint32_t physical;
};

TEST(Mmu, TranslationOverTheFiveSettings) {
    const MmuCase cases[] = {
        // After reset every address maps to itself.
        {0xF0, 0x00, 0x00, 0x0000, 0x00000},
        {0xF0, 0x00, 0x00, 0xFFFF, 0x0FFFF},
        // CBR and BBR both 0: unchanged whatever CBAR says.
        {0x84, 0x00, 0x00, 0x9000, 0x09000},
        // 1: BA != 0, CA > BA: common 0 below BA, bank area BA..CA-1 by BBR, common 1 from CA by CBR.
        {0x84, 0x40, 0x10, 0x3FFF, 0x03FFF},
        {0x84, 0x40, 0x10, 0x4000, 0x14000},
        {0x84, 0x40, 0x10, 0x7FFF, 0x17FFF},
        {0x84, 0x40, 0x10, 0x9000, 0x49000},
        {0x84, 0x40, 0x10, 0xFFFF, 0x4FFFF},
        {0x84, 0x00, 0x10, 0x8000, 0x08000},  // CBR 0 maps common 1 onto itself
        // 2: BA = 0, CA != 0: below CA by BBR, from CA by CBR.
        {0x80, 0x40, 0x10, 0x0000, 0x10000},
        {0x80, 0x40, 0x10, 0x7FFF, 0x17FFF},
        {0x80, 0x40, 0x10, 0x8000, 0x48000},
        // 3: CA = BA != 0: below BA unchanged, from BA by CBR.
        {0x44, 0x40, 0x10, 0x3FFF, 0x03FFF},
        {0x44, 0x40, 0x10, 0x4000, 0x44000},
        // 4: CA = BA = 0: everything by CBR, modulo 1 MB.
        {0x00, 0xF8, 0x00, 0x1234, 0xF9234},
        {0x00, 0xFF, 0x00, 0x2345, 0x01345},
        // 5: CA < BA, or CA = 0 with BA != 0: unchanged.
        {0x48, 0x40, 0x10, 0x9000, 0x09000},
        {0x04, 0x40, 0x10, 0x5000, 0x05000},
    };
    for (const MmuCase& c : cases) {
        Machine m;
        m.cpu.SetRegister(kCBAR, c.cbar);
        m.cpu.SetRegister(kCBR, c.cbr);
        m.cpu.SetRegister(kBBR, c.bbr);
        EXPECT_EQ(m.cpu.TranslateAddress(c.logical), c.physical)
            << std::hex << "CBAR " << int(c.cbar) << " CBR " << int(c.cbr) << " BBR " << int(c.bbr) << " L " << c.logical;
        // The upper bits of a logical address are ignored.
        EXPECT_EQ(m.cpu.TranslateAddress(0x50000u | c.logical), c.physical);
    }
}

TEST(Mmu, Out0ToTheMmuPortsActsOnTheNextAccess) {
    Machine m;
    m.cpu.WritePhysical(0x04000, 0x11);
    m.cpu.WritePhysical(0x14000, 0x5A);
    // LD A,84h; OUT0 (3Ah),A; LD A,(4000h); LD A,10h; OUT0 (39h),A; LD A,(4000h); LD (4001h),A
    m.Load(0x0000, {0x3E, 0x84, 0xED, 0x39, 0x3A, 0x3A, 0x00, 0x40, 0x3E, 0x10, 0xED, 0x39, 0x39, 0x3A, 0x00, 0x40,
                    0x32, 0x01, 0x40});
    m.Steps(3);
    EXPECT_EQ(m.Reg(kA), 0x11);  // CBAR alone maps nothing while CBR and BBR are 0
    m.Steps(3);
    EXPECT_EQ(m.Reg(kA), 0x5A);  // BBR now maps the bank area at 4000h onto 14000h
    m.Steps(1);
    uint8_t v = 0;
    m.cpu.ReadPhysical(0x14001, v);
    EXPECT_EQ(v, 0x5A);
    m.cpu.ReadPhysical(0x04001, v);
    EXPECT_EQ(v, 0x00);
}

TEST(Mmu, InstructionFetchAndStackGoThroughTheTranslation) {
    Machine m;
    m.cpu.SetRegister(kCBAR, 0x00);
    m.cpu.SetRegister(kCBR, 0x20);  // logical L is physical 20000h + L
    m.cpu.WritePhysical(0x20100, 0xCD);  // CALL 0300h
    m.cpu.WritePhysical(0x20101, 0x00);
    m.cpu.WritePhysical(0x20102, 0x03);
    m.cpu.WritePhysical(0x20300, 0x3C);  // INC A
    m.cpu.SetPC(0x0100);
    m.cpu.SetRegister(kSP, 0x8000);
    m.Steps(2);
    EXPECT_EQ(m.Reg(kPC), 0x0301);
    EXPECT_EQ(m.Reg(kA), 0x01);
    uint8_t lo = 0, hi = 0;
    m.cpu.ReadPhysical(0x27FFE, lo);
    m.cpu.ReadPhysical(0x27FFF, hi);
    EXPECT_EQ(lo, 0x03);
    EXPECT_EQ(hi, 0x01);
}

TEST(Memory, PhysicalAndExternalLimits) {
    Machine m;
    uint8_t v = 0;
    EXPECT_TRUE(m.cpu.WritePhysical(0xFFFFF, 0x42));
    EXPECT_TRUE(m.cpu.ReadPhysical(0xFFFFF, v));
    EXPECT_EQ(v, 0x42);
    EXPECT_FALSE(m.cpu.WritePhysical(0x100000, 1));
    EXPECT_FALSE(m.cpu.ReadPhysical(0x100000, v));
    EXPECT_TRUE(m.cpu.WriteExternalIo(0xFFFF, 7));
    EXPECT_FALSE(m.cpu.WriteExternalIo(0x10000, 7));
}

TEST(InternalPorts, BuiltinsFirstThenTheHostThenTheMessage) {
    Machine m;
    Messages out;
    m.cpu.SetMessageStream(out.stream());
    m.host.ports[0x10] = 0x77;
    uint8_t v = 0xEE;
    EXPECT_TRUE(m.cpu.ReadInternalPort(0x10, v));
    EXPECT_EQ(v, 0x77);
    EXPECT_TRUE(m.cpu.WriteInternalPort(0x10, 0x55));
    EXPECT_EQ(m.host.ports[0x10], 0x55);
    EXPECT_TRUE(m.cpu.ReadInternalPort(0x3F, v));  // built-in: the host is not asked
    ASSERT_EQ(m.host.reads.size(), 1u);
    EXPECT_EQ(out.text(), "");

    v = 0xEE;
    EXPECT_FALSE(m.cpu.ReadInternalPort(0x12, v));
    EXPECT_EQ(v, 0);
    EXPECT_EQ(out.text(), "\nOn Chip Peripheral at Addr 12 Not Simulated");
    EXPECT_FALSE(m.cpu.WriteInternalPort(0xAB, 1));
    EXPECT_EQ(out.text(), "\nOn Chip Peripheral at Addr 12 Not Simulated\nOn Chip Peripheral at Addr AB Not Simulated");
    EXPECT_FALSE(m.cpu.ReadInternalPort(0x100, v));
    EXPECT_FALSE(m.cpu.WriteInternalPort(0x100, 1));
    EXPECT_NE(out.text().find("\nInternal Memory Address out of Range\n\nInternal Memory Address out of Range\n"),
              std::string::npos);
    EXPECT_EQ(m.host.reads.size(), 2u);  // nothing above FFh reaches the host
}

TEST(InternalPorts, WithoutAHostUnbuiltPortsReadZero) {
    Cpu cpu;
    cpu.SetMessageStream(nullptr);
    uint8_t v = 9;
    EXPECT_FALSE(cpu.ReadInternalPort(0x10, v));
    EXPECT_EQ(v, 0);
    // Every built-in row holds what was written.
    for (uint32_t port : {0x18u, 0x1Eu, 0x1Fu, 0x33u, 0x34u, 0x35u, 0x36u, 0x3Bu, 0x3Cu, 0x3Du, 0x3Eu, 0x3Fu, 0x6Bu,
                          0x6Cu, 0x6Du, 0x6Eu, 0x7Du, 0x7Eu, 0x7Fu}) {
        ASSERT_TRUE(cpu.WriteInternalPort(port, static_cast<uint8_t>(port ^ 0xA5))) << port;
        ASSERT_TRUE(cpu.ReadInternalPort(port, v));
        EXPECT_EQ(v, port ^ 0xA5);
    }
}

TEST(InternalPorts, TstioAndIn0ThroughTheHost) {
    Machine m;
    m.host.ports[0x10] = 0xF0;
    // LD C,10h; TSTIO 30h; IN0 A,(10h)
    m.Load(0x1000, {0x0E, 0x10, 0xED, 0x74, 0x30, 0xED, 0x38, 0x10});
    m.cpu.SetPC(0x1000);
    m.Steps(2);
    EXPECT_EQ(m.cpu.Flags(), kFlagH | kFlagPV);  // F0h & 30h = 30h: two bits
    m.Steps(1);
    EXPECT_EQ(m.Reg(kA), 0xF0);
}

TEST(Interrupts, VectorFromIAndPort33) {
    Machine m;
    m.cpu.SetRegister(kI, 0x12);
    m.cpu.WriteInternalPort(kPortVectorLow, 0xE7);
    m.cpu.WriteLogical(0x12E6, 0x00);
    m.cpu.WriteLogical(0x12E7, 0x30);
    m.cpu.WriteLogical(0x12E4, 0x00);
    m.cpu.WriteLogical(0x12E5, 0x40);
    m.cpu.SetPC(0x0123);
    m.cpu.SetRegister(kSP, 0x8000);
    m.cpu.SetRegister(kSR, kSrIff1 | kSrIff2 | 0x04);

    m.cpu.RequestInterrupt(kInterruptRequestLow);
    ASSERT_TRUE(m.cpu.AcceptInternalInterrupt());
    EXPECT_EQ(m.Reg(kPC), 0x3000);  // the word at 12E6h
    EXPECT_EQ(m.Reg(kSP), 0x7FFE);
    EXPECT_EQ(m.cpu.ReadLogical(0x7FFE), 0x23);
    EXPECT_EQ(m.cpu.ReadLogical(0x7FFF), 0x01);
    EXPECT_EQ(m.Reg(kSR), 0x04);  // both enables cleared, the mode kept
    EXPECT_EQ(m.cpu.PendingInterrupts(), 0u);
    EXPECT_FALSE(m.cpu.AcceptInternalInterrupt());
}

TEST(Interrupts, RequestTwentyBeforeForty) {
    Machine m;
    m.cpu.WriteLogical(0x0004, 0x00);
    m.cpu.WriteLogical(0x0005, 0x50);
    m.cpu.WriteLogical(0x0006, 0x00);
    m.cpu.WriteLogical(0x0007, 0x60);
    m.cpu.SetRegister(kSP, 0x8000);
    m.cpu.RequestInterrupt(kInterruptRequestLow | kInterruptRequestHigh | 0x10);
    ASSERT_TRUE(m.cpu.AcceptInternalInterrupt());
    EXPECT_EQ(m.Reg(kPC), 0x5000);
    EXPECT_EQ(m.cpu.PendingInterrupts(), kInterruptRequestLow | 0x10u);
    ASSERT_TRUE(m.cpu.AcceptInternalInterrupt());
    EXPECT_EQ(m.Reg(kPC), 0x6000);
    EXPECT_EQ(m.cpu.PendingInterrupts(), 0x10u);  // other bits are not served
    EXPECT_FALSE(m.cpu.AcceptInternalInterrupt());
}

TEST(Interrupts, StepAcceptsOnlyWithBothEnablesAndAfterTheTick) {
    Machine m;
    m.cpu.WriteLogical(0x0004, 0x00);
    m.cpu.WriteLogical(0x0005, 0x50);
    m.Load(0x1000, {0x00, 0x00, 0xFB, 0x00});  // NOP; NOP; EI; NOP
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kSP, 0x8000);
    m.cpu.RequestInterrupt(kInterruptRequestHigh);
    m.cpu.Step();  // IFF1 and IFF2 clear
    EXPECT_EQ(m.Reg(kPC), 0x1001);
    m.cpu.SetRegister(kSR, kSrIff1);
    m.cpu.Step();  // IFF1 alone
    EXPECT_EQ(m.Reg(kPC), 0x1002);
    m.cpu.Step();  // EI acts at once
    EXPECT_EQ(m.Reg(kPC), 0x5000);
    EXPECT_EQ(m.cpu.ReadLogical(0x7FFE), 0x03);  // returns after the EI
    EXPECT_FALSE(m.cpu.Iff1());
    EXPECT_FALSE(m.cpu.Iff2());

    // A request raised by the host's tick is accepted at the end of that same step.
    Machine t;
    t.cpu.WriteLogical(0x0006, 0x00);
    t.cpu.WriteLogical(0x0007, 0x60);
    t.Load(0x1000, {0xFB, 0x00, 0x00});
    t.cpu.SetPC(0x1000);
    t.cpu.SetRegister(kSP, 0x8000);
    t.host.requestOnTick = kInterruptRequestLow;
    t.host.requestAtTick = 2;
    t.Steps(2);
    EXPECT_EQ(t.Reg(kPC), 0x6000);
    EXPECT_EQ(t.host.ticks, (std::vector<uint32_t>{1, 2}));
}

TEST(Interrupts, HaltStaysUntilAnInterruptWhichReturnsAfterIt) {
    Machine m;
    m.cpu.WriteLogical(0x0004, 0x00);
    m.cpu.WriteLogical(0x0005, 0x50);
    m.Load(0x1000, {0xFB, 0x76, 0x00});  // EI; HALT; NOP
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kSP, 0x8000);
    m.cpu.Step();
    for (int i = 0; i < 3; ++i) {
        const StepResult r = m.cpu.Step();
        EXPECT_EQ(r.kind, StepKind::kHalted);
        EXPECT_EQ(r.cycles, 1u);
        EXPECT_EQ(m.Reg(kPC), 0x1001);
        EXPECT_TRUE(m.cpu.Halted());
    }
    EXPECT_EQ(m.cpu.TotalCycles(), 4u);
    EXPECT_EQ(m.cpu.InstructionCount(), 4u);
    m.cpu.RequestInterrupt(kInterruptRequestHigh);
    EXPECT_EQ(m.cpu.Step().kind, StepKind::kHalted);
    EXPECT_FALSE(m.cpu.Halted());
    EXPECT_EQ(m.Reg(kPC), 0x5000);
    EXPECT_EQ(m.cpu.ReadLogical(0x7FFE), 0x02);  // the address after the HALT
    EXPECT_EQ(m.cpu.ReadLogical(0x7FFF), 0x10);
    EXPECT_EQ(m.Reg(kSR) & (kSrIff1 | kSrIff2), 0);

    // Without enables the HALT holds whatever is pending.
    Machine d;
    d.Load(0x1000, {0x76});
    d.cpu.SetPC(0x1000);
    d.cpu.RequestInterrupt(kInterruptRequestHigh);
    d.Steps(5);
    EXPECT_EQ(d.Reg(kPC), 0x1000);
    EXPECT_TRUE(d.cpu.Halted());
    d.cpu.SetPC(0x2000);
    EXPECT_FALSE(d.cpu.Halted());
}

// Runs a repeating instruction until the PC moves on; returns the executions.
int RunBlock(Machine& m, int limit) {
    const uint16_t start = m.Reg(kPC);
    int n = 0;
    while (m.Reg(kPC) == start && n < limit) {
        m.cpu.Step();
        ++n;
    }
    return n;
}

TEST(BlockInstructions, LdirCopiesOneByteAStep) {
    Machine m;
    m.Load(0x2000, {1, 2, 3});
    m.Load(0x1000, {0xED, 0xB0});
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kHL, 0x2000);
    m.cpu.SetRegister(kDE, 0x3000);
    m.cpu.SetRegister(kBC, 3);
    m.cpu.SetRegister(kF, 0xFF);
    EXPECT_EQ(RunBlock(m, 10), 3);
    EXPECT_EQ(m.cpu.TotalCycles(), 12u);
    EXPECT_EQ(m.Reg(kPC), 0x1002);
    EXPECT_EQ(m.Reg(kHL), 0x2003);
    EXPECT_EQ(m.Reg(kDE), 0x3003);
    EXPECT_EQ(m.Reg(kBC), 0);
    EXPECT_EQ(m.cpu.ReadLogical(0x3002), 3);
    EXPECT_EQ(m.cpu.Flags(), kFlagS | kFlagZ | kFlagC);  // H, P/V, N cleared
}

TEST(BlockInstructions, RepeatsWithBcZeroRun65536Times) {
    for (uint8_t op : {0xB0, 0xB8, 0xB1, 0xB9}) {  // LDIR, LDDR, CPIR, CPDR
        Machine m;
        m.Load(0x1000, {0xED, op});
        m.cpu.SetPC(0x1000);
        m.cpu.SetRegister(kHL, 0x8000);
        m.cpu.SetRegister(kDE, 0x8000);  // copies onto itself, so the code stays
        m.cpu.SetRegister(kBC, 0);
        m.cpu.SetRegister(kA, 0x01);  // memory is 0: the compares never match
        EXPECT_EQ(RunBlock(m, 70000), 65536) << std::hex << int(op);
        EXPECT_EQ(m.Reg(kBC), 0);
    }
}

TEST(BlockInstructions, SingleMovesAndCompares) {
    Machine m;
    m.Load(0x2000, {0x10, 0x20});
    // LDI with BC 0 leaves FFFFh and P/V set; LDD with BC 1 clears P/V.
    m.Load(0x1000, {0xED, 0xA0, 0xED, 0xA8});
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kHL, 0x2000);
    m.cpu.SetRegister(kDE, 0x3000);
    m.cpu.SetRegister(kBC, 0);
    m.cpu.SetRegister(kF, 0x00);
    EXPECT_EQ(m.cpu.Step().cycles, 4u);
    EXPECT_EQ(m.Reg(kBC), 0xFFFF);
    EXPECT_EQ(m.cpu.Flags(), kFlagPV);
    EXPECT_EQ(m.cpu.ReadLogical(0x3000), 0x10);
    m.cpu.SetRegister(kBC, 1);
    m.cpu.Step();
    EXPECT_EQ(m.Reg(kHL), 0x2000);
    EXPECT_EQ(m.Reg(kDE), 0x3000);
    EXPECT_EQ(m.cpu.Flags(), 0);

    // CPI: A - (HL) sets S, Z, H; P/V while BC is not 0; N set; C kept.
    Machine c;
    c.Load(0x2000, {0x01});
    c.Load(0x1000, {0xED, 0xA1});
    c.cpu.SetPC(0x1000);
    c.cpu.SetRegister(kHL, 0x2000);
    c.cpu.SetRegister(kBC, 2);
    c.cpu.SetRegister(kA, 0x10);
    c.cpu.SetRegister(kF, kFlagC);
    EXPECT_EQ(c.cpu.Step().cycles, 6u);
    EXPECT_EQ(c.cpu.Flags(), kFlagH | kFlagPV | kFlagN | kFlagC);
    EXPECT_EQ(c.Reg(kHL), 0x2001);
    EXPECT_EQ(c.Reg(kBC), 1);
}

TEST(BlockInstructions, CpirStopsOnTheMatch) {
    Machine m;
    m.Load(0x2000, {0x11, 0x33, 0x55});
    m.Load(0x1000, {0xED, 0xB1});
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kHL, 0x2000);
    m.cpu.SetRegister(kBC, 5);
    m.cpu.SetRegister(kA, 0x33);
    EXPECT_EQ(RunBlock(m, 10), 2);
    EXPECT_EQ(m.Reg(kHL), 0x2002);
    EXPECT_EQ(m.Reg(kBC), 3);
    EXPECT_EQ(m.cpu.Flags(), kFlagZ | kFlagPV | kFlagN);
    EXPECT_EQ(m.cpu.TotalCycles(), 12u);
}

TEST(BlockInstructions, ExternalBlockIoUsesPortBc) {
    // INIR: port BC into (HL) before B counts down.
    Machine m;
    m.cpu.WriteExternalIo(0x0234, 0xA1);
    m.cpu.WriteExternalIo(0x0134, 0xA2);
    m.Load(0x1000, {0xED, 0xB2});
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kBC, 0x0234);
    m.cpu.SetRegister(kHL, 0x2000);
    EXPECT_EQ(RunBlock(m, 10), 2);
    EXPECT_EQ(m.cpu.ReadLogical(0x2000), 0xA1);
    EXPECT_EQ(m.cpu.ReadLogical(0x2001), 0xA2);
    EXPECT_EQ(m.cpu.Flags() & (kFlagZ | kFlagN), kFlagZ | kFlagN);
    EXPECT_EQ(m.cpu.TotalCycles(), 8u);

    // OTDR: B counts down first, then (HL) goes to port BC.
    Machine o;
    o.Load(0x2000, {0xB1, 0xB2});
    o.Load(0x1000, {0xED, 0xBB});
    o.cpu.SetPC(0x1000);
    o.cpu.SetRegister(kBC, 0x0234);
    o.cpu.SetRegister(kHL, 0x2001);
    EXPECT_EQ(RunBlock(o, 10), 2);
    uint8_t v = 0;
    o.cpu.ReadExternalIo(0x0134, v);
    EXPECT_EQ(v, 0xB2);
    o.cpu.ReadExternalIo(0x0034, v);
    EXPECT_EQ(v, 0xB1);
    EXPECT_EQ(o.Reg(kHL), 0x1FFF);
    EXPECT_TRUE(o.host.writes.empty());  // never the internal ports

    // OUTI and IND, single steps.
    Machine s;
    s.Load(0x2000, {0xC1});
    s.cpu.WriteExternalIo(0x0512, 0xC2);
    s.Load(0x1000, {0xED, 0xA3, 0xED, 0xAA});
    s.cpu.SetPC(0x1000);
    s.cpu.SetRegister(kBC, 0x0612);
    s.cpu.SetRegister(kHL, 0x2000);
    s.cpu.SetRegister(kF, 0x00);
    EXPECT_EQ(s.cpu.Step().cycles, 4u);
    s.cpu.ReadExternalIo(0x0512, v);
    EXPECT_EQ(v, 0xC1);
    EXPECT_EQ(s.Reg(kHL), 0x2001);
    EXPECT_EQ(s.cpu.Flags(), kFlagN);
    s.cpu.WriteExternalIo(0x0512, 0xC3);
    s.cpu.Step();
    EXPECT_EQ(s.cpu.ReadLogical(0x2001), 0xC3);
    EXPECT_EQ(s.Reg(kB), 0x04);
    EXPECT_EQ(s.Reg(kHL), 0x2000);
}

TEST(BlockInstructions, OtimFamilyWritesInternalPortC) {
    Machine m;
    m.Load(0x2000, {1, 2, 3});
    m.Load(0x1000, {0xED, 0x93});  // OTIMR
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kBC, 0x033B);
    m.cpu.SetRegister(kHL, 0x2000);
    EXPECT_EQ(RunBlock(m, 10), 3);
    EXPECT_EQ(m.cpu.TotalCycles(), 18u);
    uint8_t v = 0;
    for (uint32_t port = 0x3B; port <= 0x3D; ++port) {
        m.cpu.ReadInternalPort(port, v);
        EXPECT_EQ(v, port - 0x3A);
    }
    EXPECT_EQ(m.Reg(kBC), 0x003E);
    EXPECT_EQ(m.Reg(kHL), 0x2003);
    EXPECT_EQ(m.cpu.Flags() & (kFlagZ | kFlagN), kFlagZ | kFlagN);

    // OTDM: one step down, to a plug-in port.
    Machine d;
    d.host.ports[0x11] = 0;
    d.Load(0x2000, {0x77});
    d.Load(0x1000, {0xED, 0x8B});
    d.cpu.SetPC(0x1000);
    d.cpu.SetRegister(kBC, 0x0211);
    d.cpu.SetRegister(kHL, 0x2000);
    EXPECT_EQ(d.cpu.Step().cycles, 6u);
    EXPECT_EQ(d.host.ports[0x11], 0x77);
    EXPECT_EQ(d.Reg(kBC), 0x0110);
    EXPECT_EQ(d.Reg(kHL), 0x1FFF);
    EXPECT_EQ(d.cpu.Flags() & kFlagZ, 0);
}

TEST(BlockInstructions, APortErrorEndsTheRepeat) {
    Machine m;
    Messages out;
    m.cpu.SetMessageStream(out.stream());
    m.Load(0x1000, {0xED, 0x9B});  // OTDMR to a port nobody answers
    m.cpu.SetPC(0x1000);
    m.cpu.SetRegister(kBC, 0x0512);
    m.cpu.SetRegister(kHL, 0x2000);
    m.cpu.Step();
    EXPECT_EQ(m.Reg(kPC), 0x1002);
    EXPECT_EQ(out.text(), "\nOn Chip Peripheral at Addr 12 Not Simulated");
}

}  // namespace

namespace {

using namespace orvob;
using orvobtest::Machine;

TEST(CodeChanges, WrittenOrRemappedCodeIsDecodedAfresh) {
    // LD A,3Ch; LD (1005h),A; then at 1005h INC B, which the store turns into INC A.
    Machine m;
    m.Load(0x1000, {0x3E, 0x3C, 0x32, 0x05, 0x10, 0x04, 0x18, 0xFE});
    m.cpu.SetPC(0x1000);
    m.Steps(1);
    m.cpu.SetPC(0x1005);
    m.Steps(1);  // INC B, now decoded
    EXPECT_EQ(m.Reg(kB), 1);
    m.cpu.SetPC(0x1000);
    m.Steps(3);
    EXPECT_EQ(m.Reg(kA), 0x3D);
    EXPECT_EQ(m.Reg(kB), 1);

    // A write from outside (the loader, a plug-in) is seen too.
    m.cpu.WritePhysical(0x1005, 0x0C);  // INC C
    m.cpu.SetPC(0x1005);
    m.Steps(1);
    EXPECT_EQ(m.Reg(kC), 1);

    // The same logical address under another mapping runs other code.
    m.cpu.WritePhysical(0x31005, 0x14);  // INC D
    m.cpu.SetRegister(kCBAR, 0x00);
    m.cpu.SetRegister(kCBR, 0x30);
    m.cpu.SetPC(0x1005);
    m.Steps(1);
    EXPECT_EQ(m.Reg(kD), 1);
    EXPECT_EQ(m.Reg(kC), 1);

    // The bare execution by physical address agrees.
    uint32_t length = 0;
    ASSERT_TRUE(m.cpu.ExecuteInstruction(0x1005, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(m.Reg(kC), 2);
}

}  // namespace

namespace {

TEST(Display, DescribesTheInstructionAtAPhysicalAddress) {
    orvob::Cpu cpu;
    const uint8_t code[] = {0xDD, 0xCB, 0xFB, 0x7E};  // BIT 7,(IX-5)
    for (uint32_t i = 0; i < 4; ++i) cpu.WritePhysical(0x12340 + i, code[i]);
    orvob::InstructionText text;
    ASSERT_TRUE(cpu.DescribeInstruction(0x12340, text));
    EXPECT_EQ(text.mnemonic, "BIT 7,");
    EXPECT_EQ(text.operand1, "(IX-5)");
    EXPECT_EQ(text.length, 4);
    // The last bytes of memory: a short window, never a read beyond it.
    cpu.WritePhysical(0xFFFFF, 0x3E);  // LD A,n needs one more byte
    EXPECT_FALSE(cpu.DescribeInstruction(0xFFFFF, text));
    cpu.WritePhysical(0xFFFFF, 0x00);
    ASSERT_TRUE(cpu.DescribeInstruction(0xFFFFF, text));
    EXPECT_EQ(text.mnemonic, "NOP");
    EXPECT_FALSE(cpu.DescribeInstruction(0x100000, text));
}

}  // namespace
