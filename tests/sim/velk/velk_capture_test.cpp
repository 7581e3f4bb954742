// The signal values the step leaves for the value-change dump, and the
// coverage counts and operand places it leaves for the profiler.
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// Keeps a copy of the signal arrays at every dump call.
struct DumpHost : CoreHost {
    // With the dump on, entry 0 holds the initial values and entry n the state after the nth
    // instruction; the index checks below rely on this.
    std::vector<SignalValues> dumps;
    int after = 0;
    void WriteValues(VelkCore& core) override { dumps.push_back(core.Signals()); }
    void AfterInstruction(VelkCore&) override { ++after; }
};

TEST(VelkCapture, OpcodeSignalsWhetherOrNotTheDumpIsOn) {
    for (uint8_t enabled : {0, 1}) {
        auto core = MakeCore(kChipVelkPlus);
        core->Signals().enabled = enabled;
        // Two instructions: a three-byte load, then the two-byte 38h form, so the second leaves
        // kSigOpc3 without a new operand byte to show.
        Place(*core, 0x100, {0xE4, 0x12, 0x34, 0x38, 0x40});
        core->SetPc(0x100);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(core->Signals().current[kSigOpc1], 0xE4);
        EXPECT_EQ(core->Signals().current[kSigOpc2], 0x12);
        EXPECT_EQ(core->Signals().current[kSigOpc3], 0x34);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        // The signal carries the table row, not the raw opcode: 38h belongs to the shared row 08h.
        // The E4h of the instruction before has moved to previous.
        EXPECT_EQ(core->Signals().current[kSigOpc1], 0x08);
        EXPECT_EQ(core->Signals().previous[kSigOpc1], 0xE4);
        EXPECT_EQ(core->Signals().current[kSigOpc2], 0x40);
    }
}

TEST(VelkCapture, RegisterStrobesAddressesAndPulses) {
    auto core = MakeCore(kChipVelkPlus);
    DumpHost host;
    core->SetHost(&host);
    core->Signals().enabled = 1;
    core->RegisterFile()[0x12] = 0x77;
    Place(*core, 0x100, {0xE4, 0x12, 0x34, 0xFF});
    core->SetPc(0x100);
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    ASSERT_EQ(host.dumps.size(), 2u);  // initial values, then after the instruction
    // The initial dump shows the reset address 20h and not the 100h given to SetPc(), which is why
    // 20h is also the previous PC after the first instruction.
    EXPECT_EQ(host.dumps[0].current[kSigPc], 0x20);
    // This reference points into the dumps vector, which may move when the next instruction adds
    // an entry, so it must not be used after that. Later checks go through dumps.back().
    const SignalValues& s = host.dumps[1];
    EXPECT_EQ(s.current[kSigRrd], 1);
    EXPECT_EQ(s.current[kSigRwr], 1);
    // One address signal serves both accesses of the load: the read of 12h is pushed into previous
    // by the write to 34h.
    EXPECT_EQ(s.current[kSigRaddr], 0x34);
    EXPECT_EQ(s.previous[kSigRaddr], 0x12);
    EXPECT_EQ(s.current[kSigRin], 0x77);
    EXPECT_EQ(s.current[kSigZrout], 0x77);
    EXPECT_EQ(s.current[kSigPc], 0x103);
    EXPECT_EQ(s.previous[kSigPc], 0x20);
    EXPECT_EQ(s.current[kSigMrd], 1);
    // After the dump the pulses sit in previous and are cleared.
    const SignalValues& now = core->Signals();
    for (int sig : {kSigRrd, kSigRwr, kSigMrd}) {
        EXPECT_EQ(now.current[sig], 0) << sig;
        EXPECT_EQ(now.previous[sig], 1) << sig;
    }
    ASSERT_EQ(core->ExecuteInstruction(), 0);  // NOP touches no register
    EXPECT_EQ(host.dumps.back().current[kSigRrd], 0);
    EXPECT_EQ(host.dumps.back().current[kSigRwr], 0);
    EXPECT_EQ(host.after, 2);
}

TEST(VelkCapture, NamedRegistersStackPointerAndEvents) {
    auto core = MakeCore(kChipVelkPlus);
    DumpHost host;
    core->SetHost(&host);
    core->Signals().enabled = 1;
    core->RegisterFile()[0xFF] = 0x70;
    // IM1, IR2, RP through registers; a flag change; a call; WDT; HALT.
    Place(*core, 0x100, {0xE6, 0xFB, 0x01, 0xE6, 0xF8, 0x40, 0x31, 0x10, 0xDF, 0xD6, 0x02, 0x00});
    Place(*core, 0x200, {0x5F, 0x7F});
    core->SetPc(0x100);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(core->ExecuteInstruction(), 0) << i;
    const auto& d = host.dumps;
    // The initial dump plus one for each of the seven instructions.
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[1].current[kSigInt1Mask], 0x01);
    EXPECT_EQ(d[2].current[kSigInt2Req], 0x40);
    EXPECT_EQ(d[3].current[kSigRp], 0x10);
    EXPECT_EQ(d[4].current[kSigFlags], kFlagC);  // packed FLAGS after SCF
    // The call pushes a two-byte return address, so the pointer drops from 70h to 6Eh.
    EXPECT_EQ(d[5].current[kSigStack], 0x6E);    // SP after the call
    // Updating the pointer counts as register traffic too: the call ends with FEh on the address
    // signal and the pointer value 6Eh on the data signal.
    EXPECT_EQ(d[5].current[kSigRaddr], 0xFE);
    EXPECT_EQ(d[5].current[kSigZrout], 0x6E);
    EXPECT_EQ(d[6].current[kSigWdt], 1);
    EXPECT_EQ(d[7].current[kSigWdt], 1);  // the marker stays set
    EXPECT_EQ(d[7].current[kSigHalt], 1);
    // HALT is cleared after its dump like the read and write pulses, unlike the WDT marker, which
    // is still 1 a whole instruction later.
    EXPECT_EQ(core->Signals().current[kSigHalt], 0);
    EXPECT_EQ(core->Signals().previous[kSigHalt], 1);
}

TEST(VelkCapture, MemoryReadAndWrite) {
    auto core = MakeCore(kChipVelk);
    DumpHost host;
    core->SetHost(&host);
    core->Signals().enabled = 1;
    uint8_t* r = core->RegisterFile();
    // Working registers 4 and 5 form the address 1234h. 82h reads the A5h stored there, then D2h
    // writes working register 2 (5Ah) to the same place, so both opcodes reach the one array on
    // Velk.
    r[0x04] = 0x12;
    r[0x05] = 0x34;
    r[0x02] = 0x5A;
    core->ProgramMemory()[0x1234] = 0xA5;
    Place(*core, 0x100, {0x82, 0x34, 0xD2, 0x24});
    core->SetPc(0x100);
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(host.dumps.back().current[kSigMin], 0xA5);
    EXPECT_EQ(host.dumps.back().current[kSigMaddr], 0x1234);
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(host.dumps.back().current[kSigMwr], 1);
    EXPECT_EQ(host.dumps.back().current[kSigMout], 0x5A);
    EXPECT_EQ(host.dumps.back().current[kSigMaddr], 0x1234);
    EXPECT_EQ(core->ProgramMemory()[0x1234], 0x5A);
}

TEST(VelkCounting, CountsAndOperandPlaces) {
    struct Case {
        const char* name;
        uint8_t chip;
        RegValues regs;
        std::vector<uint8_t> code;
        // Register places in order of access, repeats included; unused slots hold kNoOperand and a
        // fifth access is dropped. The call's pushes into memory take no slot, so that case lists
        // only the pointer bytes FEh and FFh, twice.
        std::array<uint16_t, 4> operands;
        RegValues reads;   // coverage index, reads
        RegValues writes;  // coverage index, writes
    };
    // Coverage indices below 1000h are registers, and program address a is counted at 1000h + a.
    // The call at 100h thus reads 1100h-1102h, and with the pointer at 8000h its pushes go to
    // 7FFFh and 7FFEh, counted at 8FFFh and 8FFEh.
    const Case cases[] = {
        {"LD R,R", kChipVelkPlus, {{0x12, 0x77}}, {0xE4, 0x12, 0x34},
         {0x12, 0x34, kNoOperand, kNoOperand}, {{0x12, 1}, {0x34, 0}}, {{0x34, 1}, {0x12, 0}}},
        {"five accesses keep the first four", kChipVelkPlus, {{0x40, 0x50}, {0x50, 0x01}, {0x31, 0x02}},
         {0x05, 0x40, 0x31}, {0x31, 0x40, 0x50, 0x31}, {{0x31, 1}, {0x40, 1}, {0x50, 1}},
         {{0x31, 1}, {0xFC, 1}}},  // the packed FLAGS write counts too
        {"stack pointer counts FE and FF", kChipVelkPlus, {{0xFF, 0x70}, {0x30, 0x09}}, {0x70, 0x30},
         {0x30, 0xFE, 0xFF, 0x6F}, {{0x30, 1}, {0xFE, 1}, {0xFF, 1}}, {{0xFE, 1}, {0xFF, 1}, {0x6F, 1}}},
        {"program memory counts from 1000h", kChipVelk, {{0xFE, 0x80}}, {0xD6, 0x02, 0x00},
         {0xFE, 0xFF, 0xFE, 0xFF}, {{0x1100, 1}, {0x1101, 1}, {0x1102, 1}},
         {{0x8FFF, 1}, {0x8FFE, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = MakeCore(c.chip);
        core->Coverage().enabled = 1;
        SetRegs(*core, c.regs);
        Place(*core, 0x100, c.code);
        core->SetPc(0x100);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(core->Coverage().operandAddresses, c.operands);
        for (auto [i, n] : c.reads) EXPECT_EQ(core->Coverage().coverage[i].reads, n) << std::hex << i;
        for (auto [i, n] : c.writes) EXPECT_EQ(core->Coverage().coverage[i].writes, n) << std::hex << i;
        // Both markers must be back at 0 once the instruction has ended, even though coverage
        // itself remains enabled.
        EXPECT_EQ(core->Counting(), 0);
        EXPECT_EQ(core->Coverage().recording, 0u);
    }
}

TEST(VelkCounting, NothingCountedWhileOffAndLdcNotesItsAddress) {
    auto core = MakeCore(kChipVelk);
    core->RegisterFile()[0x04] = 0x12;
    core->RegisterFile()[0x05] = 0x34;
    // The same load twice: the first runs with counting off and must leave no trace, the second
    // runs with it on.
    Place(*core, 0x100, {0xC2, 0x24, 0xC2, 0x24});
    core->SetPc(0x100);
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    for (uint32_t i = 0; i < kCoverageEntries; ++i) {
        ASSERT_EQ(core->Coverage().coverage[i].reads, 0u) << i;
        ASSERT_EQ(core->Coverage().coverage[i].writes, 0u) << i;
    }
    core->Coverage().enabled = 1;
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    // For this load operandLength holds the memory address taken from working registers 4 and 5,
    // not a length. The read itself is counted at 1000h + 1234h = 2234h.
    EXPECT_EQ(core->Coverage().operandLength, 0x1234);
    EXPECT_EQ(core->Coverage().coverage[0x1000 + 0x1234].reads, 1u);
    EXPECT_EQ(core->Coverage().coverage[0x04].reads, 1u);
}

TEST(VelkCounting, InterruptMarkAndTimeEvents) {
    auto core = MakeCore(kChipVelkPlus);
    core->Time().enabled = 1;
    core->RegisterFile()[0xFF] = 0x70;
    core->RegisterFile()[kRegIm1] = 0x80;
    Place(*core, 0x20, {0xD6, 0x02, 0x00, 0x7F});
    // The first load raises request bit 0 in FAh, but mask 80h holds it back. The second load sets
    // the mask to 81h, and the interrupt is taken before the RET at 206h.
    Place(*core, 0x200, {0xE6, 0xFA, 0x01, 0xE6, 0xFB, 0x81, 0xAF});
    Place(*core, 0x02, {0x03, 0x00});  // vector 0: the routine at 300h
    Place(*core, 0x300, {0xBF});
    core->SetPc(0x20);
    // Eight is only a ceiling; the loop ends as soon as the HALT at 23h has run.
    for (int i = 0; i < 8 && !core->Halted(); ++i) ASSERT_EQ(core->ExecuteInstruction(), 0);
    ASSERT_TRUE(core->Halted());
    EXPECT_EQ(core->Coverage().interruptMark, 1);
    const auto& e = core->Time().events;
    // ASSERT, because the arrays below have exactly six entries and are indexed by the event
    // count.
    ASSERT_EQ(e.size(), 6u);
    // start, call, interrupt, IRET, RET, end (VelkPlus: 5 cycles a call)
    const uint8_t codes[] = {kEventEnter, kEventEnter, kEventInterrupt, kEventIret, kEventLeave, kEventEnd};
    // Only entries into a routine carry an address; returns and the end leave 0.
    const uint16_t addresses[] = {0x20, 0x200, 0x300, 0, 0, 0};
    // The call ends at 5 and the two loads at 15. Interrupt entry adds 5 to make 20, then IRET,
    // RET and HALT bring 25, 30 and 35.
    const uint32_t cycles[] = {0, 5, 20, 25, 30, 35};
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(e[i].code, codes[i]) << i;
        EXPECT_EQ(e[i].address, addresses[i]) << i;
        EXPECT_EQ(e[i].cycles, cycles[i]) << i;
    }
}

}  // namespace
}  // namespace velk::test
