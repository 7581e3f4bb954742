// Executors, one table per family: chip, RP, registers, memory and flag
// bytes before; instruction bytes; then registers, memory, flag bytes, FLAGS
// register, PC, cycles and result after. Expected values come from the
// instruction set's tables, worked out by hand.
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

// V and P stand for the two chips in the tables. V is not the overflow flag: that one is written O
// in the flag shorthands, so a row can hold both, as in `V, 0x00, ..., S | O | H`.
constexpr uint8_t V = kChipVelk;
constexpr uint8_t P = kChipVelkPlus;
// A FLAGS expectation is a byte, 0 to 255, so -1 cannot be mistaken for one. This is why flagsReg
// is an int and not a uint8_t.
constexpr int kAny = -1;

// Rows fill this struct by position, so the field order is part of every table. regsIn and memIn
// share a type, as do regsOut and memOut; swapping two of them, or moving a field, can still
// compile and quietly test something else.
struct ExecCase {
    const char* name;
    uint8_t chip;
    uint8_t rp;
    RegValues regsIn;
    RegValues memIn;
    uint8_t flagsIn;
    std::vector<uint8_t> code;
    RegValues regsOut;
    RegValues memOut;
    // The flag bytes and the FLAGS register are separate state and can differ. NOP with C set
    // expects C here and 0 in flagsReg, because nothing packed the byte into the register.
    uint8_t flagsOut;
    int flagsReg;  // FLAGS register after, or kAny
    // A row that fails expects the address of the instruction itself, even where cycles were
    // charged: the PUSH that returns 9 costs 10 cycles and stays at 100h.
    uint16_t pcOut;
    uint32_t cycles;
    int result;
    // Rows that run off the top of program memory move this up. Two bytes placed at FFFEh fill
    // FFFEh and FFFFh, so a third operand byte would lie at 10000h.
    uint16_t at = 0x100;
    // True leaves out SelectChip and sets just the chip type after Initialize. The Velk stack rows
    // use it to reach the register stack; the Velk rows without it stack in program memory.
    bool console = false;  // construction settings, chip type only
};

// Builds one core per row, so nothing carries over between rows, then sets state, runs a single
// instruction and compares. The checks are EXPECTs, so a bad row reports all its mismatches, under
// the row's name, and the table goes on.
void RunCase(const ExecCase& c) {
    SCOPED_TRACE(c.name);
    auto core = MakeCore(c.chip, c.console);
    // RP goes in as a raw byte before the row's registers, so an entry for that register in regsIn
    // would win. Raw writes do no mirroring: a row that needs a value in the E0h to EFh window
    // must list it or have the instruction produce it.
    core->RegisterFile()[kRegRp] = c.rp;
    SetRegs(*core, c.regsIn);
    for (auto [a, v] : c.memIn) core->ProgramMemory()[a] = v;
    // Sets the flag bytes alone. The FLAGS register keeps what regsIn gave it, or its value from
    // construction, which lets a row tell packing from not packing.
    SetFlagBytes(*core, c.flagsIn);
    // The code is placed after memIn, so it replaces data listed for the same addresses.
    Place(*core, c.at, c.code);
    core->SetPc(c.at);
    EXPECT_EQ(core->ExecuteInstruction(), c.result);
    // Just the listed registers are compared. To prove that something was left alone, a row has to
    // list it with its old value, as the TCM, TM and CP rows do with their destinations.
    for (auto [a, v] : c.regsOut) EXPECT_EQ(core->RegisterFile()[a], v) << "register " << std::hex << a;
    for (auto [a, v] : c.memOut) EXPECT_EQ(core->ProgramMemory()[a], v) << "memory " << std::hex << a;
    // The whole image is compared, the WDT and SMR bits included, so a flag that changes
    // unexpectedly fails the row even if its name doesn't mention it.
    EXPECT_EQ(FlagByteImage(*core), c.flagsOut) << "flag bytes";
    if (c.flagsReg != kAny) {
        EXPECT_EQ(core->RegisterFile()[kRegFlags], c.flagsReg) << "FLAGS";
    }
    EXPECT_EQ(core->Pc(), c.pcOut);
    // The core is new, so the total is this one instruction's charge. Rows refused before
    // execution expect 0.
    EXPECT_EQ(core->Cycles(), c.cycles);
}

// Flag shorthands in the FLAGS layout.
constexpr uint8_t C = kFlagC, Z = kFlagZ, S = kFlagS, O = kFlagV, D = kFlagD, H = kFlagH;

TEST(VelkExecutors, TwoOperandArithmeticAndLogic) {
    // The opcode's high nibble picks the operation and the low nibble the operand form. With two
    // register bytes the source comes first: 04 10 20 adds register 10h into 20h. With an
    // immediate the destination comes first: 26 30 01 subtracts 1 from 30h. In the bank 5 row RP
    // 25h makes working registers 1 and 2 registers 521h and 522h; 522h holds 40h, which names
    // 540h in the same bank, so 01 + 0F + carry = 11h is stored in 521h and shows again at 5E1h.
    const ExecCase cases[] = {
        {"ADD r,r 7F+01 overflows into the sign", V, 0x00, {{0x01, 0x7F}, {0x02, 0x01}}, {}, 0,
         {0x02, 0x12}, {{0x01, 0x80}}, {}, S | O | H, S | O | H, 0x102, 6, 0},
        {"ADD R,R FF+01 carries to zero", V, 0x00, {{0x10, 0x01}, {0x20, 0xFF}}, {}, 0,
         {0x04, 0x10, 0x20}, {{0x20, 0x00}}, {}, C | Z | H, C | Z | H, 0x103, 10, 0},
        {"SUB R,IM 00-01 borrows", V, 0x00, {{0x30, 0x00}}, {}, 0, {0x26, 0x30, 0x01},
         {{0x30, 0xFF}}, {}, C | S | D | H, C | S | D | H, 0x103, 10, 0},
        {"ADC r,Ir through bank 5 group 2 with the window", P, 0x25,
         {{0x521, 0x01}, {0x522, 0x40}, {0x540, 0x0F}}, {}, C, {0x13, 0x12},
         {{0x521, 0x11}, {0x5E1, 0x11}}, {}, H, H, 0x102, 5, 0},
        {"SBC R,IR with carry in", V, 0x00, {{0x40, 0x50}, {0x50, 0x10}, {0x31, 0x10}}, {}, C,
         {0x35, 0x40, 0x31}, {{0x31, 0xFF}}, {}, C | S | D | H, C | S | D | H, 0x103, 10, 0},
        {"OR IR,IM keeps C, clears V", V, 0x00, {{0x60, 0x61}, {0x61, 0xF0}}, {}, C | O,
         {0x47, 0x60, 0x0F}, {{0x61, 0xFF}}, {}, C | S, C | S, 0x103, 10, 0},
        {"AND r,r in group 1", V, 0x10, {{0x13, 0xF0}, {0x14, 0x0F}}, {}, S | O, {0x52, 0x34},
         {{0x13, 0x00}}, {}, Z, Z, 0x102, 6, 0},
        {"TCM R,R stores nothing", V, 0x00, {{0x10, 0x1F}, {0x20, 0xF0}}, {}, O | Z,
         {0x64, 0x10, 0x20}, {{0x20, 0xF0}}, {}, 0, 0, 0x103, 10, 0},
        {"TM r,r stores nothing", V, 0x00, {{0x01, 0x80}, {0x02, 0x80}}, {}, 0, {0x72, 0x12},
         {{0x01, 0x80}}, {}, S, S, 0x102, 6, 0},
        {"CP R,IM keeps H and D", V, 0x00, {{0x30, 0x01}}, {}, H | D, {0xA6, 0x30, 0x81},
         {{0x30, 0x01}}, {}, C | S | O | D | H, C | S | O | D | H, 0x103, 10, 0},
        {"XOR R,IR", V, 0x00, {{0x40, 0x50}, {0x50, 0xFF}, {0x31, 0x0F}}, {}, 0,
         {0xB5, 0x40, 0x31}, {{0x31, 0xF0}}, {}, S, S, 0x103, 10, 0},
        {"ADD on VelkPlus charges 5", P, 0x00, {{0x10, 0x01}, {0x20, 0x02}}, {}, 0,
         {0x04, 0x10, 0x20}, {{0x20, 0x03}}, {}, 0, 0, 0x103, 5, 0},
        {"ADD R,IM with the immediate past the ROM top", V, 0x00, {{0x30, 0x05}}, {}, 0,
         {0x06, 0x30}, {{0x30, 0x05}}, {}, 0, 0, 0xFFFE, 0, 1, 0xFFFE},
    };
    // RunCase traces the row's name, so a failure in this loop can be tied to its row.
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, SingleRegisterAndWordOperations) {
    // Low nibble 0 works on the named register, 1 on the register it points to. V after a rotate
    // means that bit 7 changed: RL turns 81h into 03h and sets it, while RRC turns 01h into 00h
    // and does not. Words lie high byte first in an even pair. An odd pair returns 4 with nothing
    // changed or charged, and in the IR form the number tested is the pointer's content, here 33h,
    // not the even operand 40h.
    const ExecCase cases[] = {
        {"DEC 80", V, 0, {{0x30, 0x80}}, {}, 0, {0x00, 0x30}, {{0x30, 0x7F}}, {}, O, O, 0x102, 6, 0},
        {"INC IR 7F", V, 0, {{0x40, 0x50}, {0x50, 0x7F}}, {}, 0, {0x21, 0x40}, {{0x50, 0x80}}, {},
         S | O, S | O, 0x102, 6, 0},
        {"COM 00", V, 0, {{0x30, 0x00}}, {}, O, {0x60, 0x30}, {{0x30, 0xFF}}, {}, S, S, 0x102, 6, 0},
        {"CLR leaves flags and FLAGS alone", V, 0, {{0x30, 0x55}, {0xFC, 0x11}}, {}, C | Z,
         {0xB0, 0x30}, {{0x30, 0x00}}, {}, C | Z, 0x11, 0x102, 6, 0},
        {"RL 81", V, 0, {{0x30, 0x81}}, {}, 0, {0x90, 0x30}, {{0x30, 0x03}}, {}, C | O, C | O, 0x102, 6, 0},
        {"RLC 40 with C", V, 0, {{0x30, 0x40}}, {}, C, {0x10, 0x30}, {{0x30, 0x81}}, {}, S | O,
         S | O, 0x102, 6, 0},
        {"RR 01", V, 0, {{0x30, 0x01}}, {}, 0, {0xE0, 0x30}, {{0x30, 0x80}}, {}, C | S | O,
         C | S | O, 0x102, 6, 0},
        {"RRC 01 without C", V, 0, {{0x30, 0x01}}, {}, 0, {0xC0, 0x30}, {{0x30, 0x00}}, {}, C | Z,
         C | Z, 0x102, 6, 0},
        {"SRA 81", V, 0, {{0x30, 0x81}}, {}, O, {0xD0, 0x30}, {{0x30, 0xC0}}, {}, C | S, C | S, 0x102, 6, 0},
        {"SWAP keeps C and V", V, 0, {{0x30, 0x12}}, {}, C | O | Z, {0xF0, 0x30}, {{0x30, 0x21}}, {},
         C | O, C | O, 0x102, 6, 0},
        {"DECW 8000", V, 0, {{0x30, 0x80}, {0x31, 0x00}}, {}, 0, {0x80, 0x30},
         {{0x30, 0x7F}, {0x31, 0xFF}}, {}, O, O, 0x102, 10, 0},
        {"DECW 0001 to zero", V, 0, {{0x30, 0x00}, {0x31, 0x01}}, {}, 0, {0x80, 0x30},
         {{0x30, 0x00}, {0x31, 0x00}}, {}, Z, Z, 0x102, 10, 0},
        {"INCW 7FFF", V, 0, {{0x30, 0x7F}, {0x31, 0xFF}}, {}, 0, {0xA0, 0x30},
         {{0x30, 0x80}, {0x31, 0x00}}, {}, S | O, S | O, 0x102, 10, 0},
        {"DECW odd pair fails with 4", V, 0, {{0x31, 0x12}, {0x32, 0x34}}, {}, C, {0x80, 0x31},
         {{0x31, 0x12}, {0x32, 0x34}}, {}, C, 0, 0x100, 0, 4},
        {"INCW IR naming an odd pair fails with 4", V, 0, {{0x40, 0x33}, {0x33, 0x01}}, {}, 0,
         {0xA1, 0x40}, {{0x33, 0x01}}, {}, 0, 0, 0x100, 0, 4},
        {"DEC with its operand past the ROM top", V, 0, {}, {}, 0, {0x00}, {}, {}, 0, 0, 0xFFFF, 0, 1,
         0xFFFF},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, DecimalAdjustBothSides) {
    // D chooses the addition or the subtraction side; C, H and the two nibbles then choose the
    // correction. 9 + 9 leaves 12h with H set, and adding 6 gives 18h. 10h - 1 leaves 0Fh with D
    // and H set, and adding FAh gives 109h, stored as 09h. That sum overflows the byte, yet C
    // stays clear, so C must not simply be taken from the final addition. A value that fits no row
    // is stored unchanged.
    const ExecCase cases[] = {
        {"add 3C +06", V, 0, {{0x30, 0x3C}}, {}, 0, {0x40, 0x30}, {{0x30, 0x42}}, {}, 0, 0, 0x102, 8, 0},
        {"add A5 +60", V, 0, {{0x30, 0xA5}}, {}, 0, {0x40, 0x30}, {{0x30, 0x05}}, {}, C, C, 0x102, 8, 0},
        {"add 9A +66", V, 0, {{0x30, 0x9A}}, {}, 0, {0x40, 0x30}, {{0x30, 0x00}}, {}, C | Z, C | Z, 0x102, 8, 0},
        {"add 45 unchanged", V, 0, {{0x30, 0x45}}, {}, 0, {0x40, 0x30}, {{0x30, 0x45}}, {}, 0, 0, 0x102, 8, 0},
        {"add H 12 +06", V, 0, {{0x30, 0x12}}, {}, H, {0x40, 0x30}, {{0x30, 0x18}}, {}, H, H, 0x102, 8, 0},
        {"add H B2 +66", V, 0, {{0x30, 0xB2}}, {}, H, {0x40, 0x30}, {{0x30, 0x18}}, {}, C | H, C | H, 0x102, 8, 0},
        {"add C 10 +60", V, 0, {{0x30, 0x10}}, {}, C, {0x40, 0x30}, {{0x30, 0x70}}, {}, C, C, 0x102, 8, 0},
        {"add C 2B +66", V, 0, {{0x30, 0x2B}}, {}, C, {0x40, 0x30}, {{0x30, 0x91}}, {}, C | S, C | S, 0x102, 8, 0},
        {"add C H 32 +66", V, 0, {{0x30, 0x32}}, {}, C | H, {0x40, 0x30}, {{0x30, 0x98}}, {},
         C | S | H, C | S | H, 0x102, 8, 0},
        {"add H 05 in no row", V, 0, {{0x30, 0x05}}, {}, H, {0x40, 0x30}, {{0x30, 0x05}}, {}, H, H, 0x102, 8, 0},
        {"sub 45 unchanged", V, 0, {{0x30, 0x45}}, {}, D, {0x40, 0x30}, {{0x30, 0x45}}, {}, D, D, 0x102, 8, 0},
        {"sub H 0F +FA", V, 0, {{0x30, 0x0F}}, {}, D | H, {0x40, 0x30}, {{0x30, 0x09}}, {}, D | H,
         D | H, 0x102, 8, 0},
        {"sub C 90 +A0", V, 0, {{0x30, 0x90}}, {}, C | D, {0x40, 0x30}, {{0x30, 0x30}}, {}, C | D,
         C | D, 0x102, 8, 0},
        {"sub C H 66 +9A", V, 0, {{0x30, 0x66}}, {}, C | D | H, {0x40, 0x30}, {{0x30, 0x00}}, {},
         C | Z | D | H, C | Z | D | H, 0x102, 8, 0},
        {"sub side never uses an addition row (3C stays)", V, 0, {{0x30, 0x3C}}, {}, D, {0x40, 0x30},
         {{0x30, 0x3C}}, {}, D, D, 0x102, 8, 0},
        {"IR form", V, 0, {{0x40, 0x30}, {0x30, 0x3C}}, {}, 0, {0x41, 0x40}, {{0x30, 0x42}}, {}, 0, 0,
         0x102, 8, 0},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, ColumnInstructions) {
    // The working register number sits in the opcode's high nibble, so 38 40 loads register 3 from
    // 40h. DJNZ decrements first and tests afterwards: 1 becomes 0 and falls through, while 0
    // becomes FFh and jumps. Its displacement counts from the next instruction, so FEh (-2) from
    // 102h gives 100h. On the Velk a jump costs 12 cycles and falling through 10. DJNZ leaves the
    // flags alone.
    const ExecCase cases[] = {
        {"38 loads working 3 through row 08", V, 0, {{0x40, 0x99}}, {}, 0, {0x38, 0x40},
         {{0x03, 0x99}}, {}, 0, 0, 0x102, 6, 0},
        {"38 in bank 5 group 2 mirrors into the window", P, 0x25, {{0x510, 0x77}}, {}, 0, {0x38, 0x10},
         {{0x523, 0x77}, {0x5E3, 0x77}}, {}, 0, 0, 0x102, 5, 0},
        {"49 into FLAGS unpacks the flag bytes", V, 0, {{0x04, 0xC0}}, {}, 0, {0x49, 0xFC},
         {{0xFC, 0xC0}}, {}, C | Z, 0xC0, 0x102, 6, 0},
        {"5C loads an immediate", V, 0, {}, {}, 0, {0x5C, 0xAB}, {{0x05, 0xAB}}, {}, 0, 0, 0x102, 6, 0},
        {"DJNZ at 1 stores 0 and falls through", V, 0, {{0x02, 0x01}}, {}, 0, {0x2A, 0xFE},
         {{0x02, 0x00}}, {}, 0, 0, 0x102, 10, 0},
        {"DJNZ at 0 stores FF and jumps", V, 0, {{0x02, 0x00}}, {}, 0, {0x2A, 0xFE}, {{0x02, 0xFF}}, {},
         0, 0, 0x100, 12, 0},
        {"DJNZ forward", V, 0, {{0x02, 0x05}}, {}, 0, {0x2A, 0x10}, {{0x02, 0x04}}, {}, 0, 0, 0x112, 12, 0},
        {"DJNZ on VelkPlus", P, 0, {{0x02, 0x05}}, {}, 0, {0x2A, 0x10}, {{0x02, 0x04}}, {}, 0, 0, 0x112, 5, 0},
        {"INC r 7F", V, 0, {{0x03, 0x7F}}, {}, 0, {0x3E}, {{0x03, 0x80}}, {}, S | O, S | O, 0x101, 6, 0},
    };
    for (const auto& c : cases) RunCase(c);
}

// Codes n and n + 8 are opposites, with 0 for no jump and 8 for an unconditional one. The signed
// tests compare S with O: code 1 holds when S is set alone but not when both are set, and code 2
// holds for O alone because the two then differ.
struct CondCase {
    uint8_t cc;
    uint8_t flags;
    bool taken;
};

// Every condition code, once where it holds and once where it does not.
const CondCase kConditions[] = {
    {0x0, C | Z | S | O, false}, {0x0, 0, false},
    {0x1, S, true},              {0x1, S | O, false},
    {0x2, Z, true},              {0x2, 0, false},      {0x2, O, true},
    {0x3, C, true},              {0x3, Z, true},       {0x3, 0, false},
    {0x4, O, true},              {0x4, 0, false},
    {0x5, S, true},              {0x5, 0, false},
    {0x6, Z, true},              {0x6, 0, false},
    {0x7, C, true},              {0x7, 0, false},
    {0x8, 0, true},              {0x8, C | Z | S | O, true},
    {0x9, S | O, true},          {0x9, S, false},
    {0xA, 0, true},              {0xA, Z, false},      {0xA, O, false},
    {0xB, 0, true},              {0xB, C, false},      {0xB, Z, false},
    {0xC, 0, true},              {0xC, O, false},
    {0xD, 0, true},              {0xD, S, false},
    {0xE, 0, true},              {0xE, Z, false},
    {0xF, 0, true},              {0xF, C, false},
};

// JR (xB, displacement 10h) and JP (xD to 1234h) under every condition.
TEST(VelkExecutors, JrAndJpEveryCondition) {
    // One jump instruction, completed by a condition in the opcode's high nibble. Both addresses
    // are absolute: for JR, taken is 102h + 10h = 112h and next is 102h; JP is a byte longer, so
    // its next is 103h.
    struct Form {
        uint8_t column;
        std::vector<uint8_t> operands;
        uint16_t taken, next;
    };
    const Form forms[] = {{0x0B, {0x10}, 0x112, 0x102}, {0x0D, {0x12, 0x34}, 0x1234, 0x103}};
    for (const Form& form : forms)
        for (uint8_t chip : {V, P}) {
            // This core is shared by all the conditions of one form and chip, so each pass has to
            // clear what the last one left.
            auto core = MakeCore(chip);
            for (const CondCase& k : kConditions) {
                // The casts to int make the trace print numbers; a uint8_t would be streamed as a
                // character.
                SCOPED_TRACE(testing::Message() << "column " << int(form.column) << " chip " << int(chip) << " cc "
                                                << int(k.cc) << " flags " << std::hex << int(k.flags));
                // Must come before SetFlagBytes, since it clears the flag bytes. It also zeroes
                // the cycle count, without which the cycle check below would see a running total.
                Refresh(*core);
                SetFlagBytes(*core, k.flags);
                // Condition 6 with column 0Bh gives the opcode 6Bh.
                std::vector<uint8_t> code = {static_cast<uint8_t>((k.cc << 4) | form.column)};
                code.insert(code.end(), form.operands.begin(), form.operands.end());
                Place(*core, 0x100, code);
                core->SetPc(0x100);
                ASSERT_EQ(core->ExecuteInstruction(), 0);
                EXPECT_EQ(core->Pc(), k.taken ? form.taken : form.next);
                // On the Velk the charge depends on the code and not on the outcome: a condition
                // that fails still costs 12, and just code 0 costs 10. The VelkPlus charges 5
                // throughout.
                EXPECT_EQ(core->Cycles(), chip == P ? 5u : (k.cc == 0 ? 10u : 12u));
            }
        }
}

TEST(VelkExecutors, JrBackwardDisplacement) {
    auto core = MakeCore(V);
    // 80h is the lowest signed displacement. Counted from the next instruction at 102h it lands on
    // 82h; read as unsigned it would land on 182h.
    Place(*core, 0x100, {0x8B, 0x80});  // always, -128
    core->SetPc(0x100);
    ASSERT_EQ(core->ExecuteInstruction(), 0);
    EXPECT_EQ(core->Pc(), 0x102 - 128);
}

TEST(VelkExecutors, Loads) {
    // Byte order differs by form: E4, E5 and F5 name the source first, E6 and E7 the destination.
    // Indexed addresses wrap at 8 bits, so 20h + F0h = 110h reads register 10h. FCh is FLAGS in
    // bank 0 alone; with bank 1 selected the write goes to 1FCh and the flag bytes stay as they
    // were. In the 94 row with RP 01h, F0h + FFh = 1EFh on top of the bank's 100h gives 2EFh, and
    // 1EFh is checked to be untouched.
    const ExecCase cases[] = {
        {"E3 r,Ir", V, 0, {{0x02, 0x40}, {0x40, 0x5A}}, {}, 0, {0xE3, 0x12}, {{0x01, 0x5A}}, {}, 0, 0,
         0x102, 6, 0},
        {"F3 Ir,r", V, 0, {{0x01, 0x50}, {0x02, 0x33}}, {}, 0, {0xF3, 0x12}, {{0x50, 0x33}}, {}, 0, 0,
         0x102, 6, 0},
        {"E4 R,R", V, 0, {{0x12, 0x77}}, {}, 0, {0xE4, 0x12, 0x34}, {{0x34, 0x77}}, {}, 0, 0, 0x103, 10, 0},
        {"E5 R,IR", V, 0, {{0x12, 0x40}, {0x40, 0x66}}, {}, 0, {0xE5, 0x12, 0x34}, {{0x34, 0x66}}, {}, 0,
         0, 0x103, 10, 0},
        {"E6 R,IM", V, 0, {}, {}, 0, {0xE6, 0x34, 0xAB}, {{0x34, 0xAB}}, {}, 0, 0, 0x103, 10, 0},
        {"E7 IR,IM", V, 0, {{0x34, 0x50}}, {}, 0, {0xE7, 0x34, 0xAB}, {{0x50, 0xAB}}, {}, 0, 0, 0x103, 10, 0},
        {"F5 IR,R", V, 0, {{0x34, 0x50}, {0x12, 0x99}}, {}, 0, {0xF5, 0x12, 0x34}, {{0x50, 0x99}}, {},
         0, 0, 0x103, 10, 0},
        {"C7 indexed load wraps at 8 bits", V, 0, {{0x02, 0x20}, {0x10, 0x44}}, {}, 0,
         {0xC7, 0x12, 0xF0}, {{0x01, 0x44}}, {}, 0, 0, 0x103, 10, 0},
        {"D7 indexed store", V, 0, {{0x01, 0x88}, {0x02, 0x05}}, {}, 0, {0xD7, 0x12, 0x10},
         {{0x15, 0x88}}, {}, 0, 0, 0x103, 10, 0},
        {"E6 into FLAGS in bank 0 unpacks", V, 0, {}, {}, 0, {0xE6, 0xFC, 0x30}, {{0xFC, 0x30}}, {},
         S | O, 0x30, 0x103, 10, 0},
        {"E6 to FC in bank 1 is another register", P, 0x01, {}, {}, 0, {0xE6, 0xFC, 0x30},
         {{0x1FC, 0x30}, {0xFC, 0x00}}, {}, 0, 0x00, 0x103, 5, 0},
        {"E4 with its second byte past the ROM top", V, 0, {}, {}, 0, {0xE4, 0x12}, {}, {}, 0, 0,
         0xFFFE, 0, 1, 0xFFFE},
        {"94 stores to the data space", P, 0, {{0x03, 0x5D}}, {}, 0, {0x94, 0x31, 0x05},
         {{0x15, 0x5D}}, {}, 0, 0, 0x103, 5, 0},
        {"94 address is not cut to 8 bits", P, 0x01, {{0x101, 0x42}}, {}, 0, {0x94, 0x1F, 0xFF},
         {{0x2EF, 0x42}, {0x1EF, 0x00}}, {}, 0, 0, 0x103, 5, 0},
        {"96 loads from the data space", P, 0, {{0x10, 0x3C}}, {}, 0, {0x96, 0x2F, 0x20},
         {{0x02, 0x3C}}, {}, 0, 0, 0x103, 5, 0},
    };
    for (const auto& c : cases) RunCase(c);
}

// The LDX forms with a 12-bit register address or a pair holding one: the
// whole register file, whatever bank RP selects.
TEST(VelkExecutors, ExtendedLoads) {
    // A 12-bit address takes the second byte's low nibble and the third byte: 84 11 23 reads 123h
    // into working register 1. With RP 01h that register is 101h, mirrored at 1E1h. In 86, 87 and
    // 97 a byte such as E4h names working register 4, the high half of the pair. 87 and 97 both
    // put the pair first, whichever way the data goes. An odd pair returns 2 here, not the 4 of
    // DECW and INCW.
    const ExecCase cases[] = {
        {"84 LDX r,ER", P, 0x01, {{0x123, 0x5A}}, {}, 0, {0x84, 0x11, 0x23}, {{0x101, 0x5A}, {0x1E1, 0x5A}},
         {}, 0, 0, 0x103, 5, 0},
        {"85 LDX @r,ER", P, 0, {{0x02, 0x30}, {0x456, 0x77}}, {}, 0, {0x85, 0x24, 0x56}, {{0x30, 0x77}}, {}, 0, 0,
         0x103, 5, 0},
        {"95 LDX ER,@r", P, 0, {{0x02, 0x30}, {0x30, 0x99}}, {}, 0, {0x95, 0x21, 0x23}, {{0x123, 0x99}}, {}, 0, 0,
         0x103, 5, 0},
        {"86 LDX r,@rr", P, 0, {{0x04, 0x01}, {0x05, 0x23}, {0x123, 0x42}}, {}, 0, {0x86, 0xE4, 0xE1},
         {{0x01, 0x42}}, {}, 0, 0, 0x103, 5, 0},
        {"87 LDX @R,@rr", P, 0, {{0x06, 0x02}, {0x07, 0x00}, {0x200, 0x11}, {0x20, 0x40}}, {}, 0,
         {0x87, 0xE6, 0x20}, {{0x40, 0x11}}, {}, 0, 0, 0x103, 5, 0},
        {"97 LDX @rr,@R", P, 0, {{0x06, 0x02}, {0x07, 0x00}, {0x20, 0x40}, {0x40, 0x33}}, {}, 0,
         {0x97, 0xE6, 0x20}, {{0x200, 0x33}}, {}, 0, 0, 0x103, 5, 0},
        {"86 with an odd pair fails with 2", P, 0, {}, {}, 0, {0x86, 0xE5, 0xE1}, {}, {}, 0, 0, 0x100, 0, 2},
        {"87 with its operands past the ROM top", V, 0, {}, {}, 0, {0x87, 0xE6}, {}, {}, 0, 0, 0xFFFE, 0, 1,
         0xFFFE},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, MemoryTransfers) {
    // Working registers 4 and 5 hold the address 1234h, high byte first. Operand byte 24h in these
    // rows means register 2 and this pair, for loads and stores alike.
    const RegValues pair = {{0x04, 0x12}, {0x05, 0x34}};
    // Returns a copy with the extra entries at the end, so the shared pair is unchanged. SetRegs
    // writes in order, so an extra entry for the same register would override it.
    auto with = [&](RegValues extra) {
        RegValues r = pair;
        r.insert(r.end(), extra.begin(), extra.end());
        return r;
    };
    // LDCI and LDEI move one byte and then step both pointers, 40h to 41h and 1234h to 1235h. The
    // row at FFFEh pins the order on failure: the byte reaches register 40h first, then error 1
    // comes back with both pointers, the PC and the cycles unchanged. LDE and LDEI exist on the
    // Velk; on the VelkPlus they return 3 and transfer nothing.
    const ExecCase cases[] = {
        {"C2 LDC r,Irr", V, 0, pair, {{0x1234, 0xA5}}, 0, {0xC2, 0x24}, {{0x02, 0xA5}}, {}, 0, 0,
         0x102, 12, 0},
        {"D2 LDC Irr,r is two bytes long", V, 0, with({{0x02, 0x5A}}), {}, 0, {0xD2, 0x24}, {},
         {{0x1234, 0x5A}}, 0, 0, 0x102, 12, 0},
        {"C2 odd pair fails with 2", V, 0, pair, {}, 0, {0xC2, 0x25}, {}, {}, 0, 0, 0x100, 0, 2},
        {"82 LDE on Velk", V, 0, pair, {{0x1234, 0xA5}}, 0, {0x82, 0x24}, {{0x02, 0xA5}}, {}, 0, 0,
         0x102, 12, 0},
        {"92 LDE on Velk", V, 0, with({{0x02, 0x66}}), {}, 0, {0x92, 0x24}, {}, {{0x1234, 0x66}}, 0, 0,
         0x102, 12, 0},
        {"82 LDE on VelkPlus fails with 3", P, 0, pair, {{0x1234, 0xA5}}, 0, {0x82, 0x24},
         {{0x02, 0x00}}, {}, 0, 0, 0x100, 0, 3},
        {"93 LDEI on VelkPlus fails with 3", P, 0, pair, {}, 0, {0x93, 0x24}, {}, {}, 0, 0, 0x100, 0, 3},
        {"C3 LDCI increments both", V, 0, with({{0x02, 0x40}}), {{0x1234, 0xA5}}, 0, {0xC3, 0x24},
         {{0x40, 0xA5}, {0x02, 0x41}, {0x04, 0x12}, {0x05, 0x35}}, {}, 0, 0, 0x102, 18, 0},
        {"D3 LDCI Irr,Ir", V, 0, with({{0x02, 0x40}, {0x40, 0x77}}), {}, 0, {0xD3, 0x24},
         {{0x02, 0x41}, {0x05, 0x35}}, {{0x1234, 0x77}}, 0, 0, 0x102, 18, 0},
        {"93 LDEI Irr,Ir", V, 0, {{0x04, 0x20}, {0x05, 0x00}, {0x02, 0x40}, {0x40, 0x77}}, {}, 0,
         {0x93, 0x24}, {{0x02, 0x41}, {0x04, 0x20}, {0x05, 0x01}}, {{0x2000, 0x77}}, 0, 0, 0x102, 18, 0},
        {"83 LDEI at the RAM top stores, then fails with 1", V, 0,
         {{0x04, 0xFF}, {0x05, 0xFE}, {0x02, 0x40}}, {{0xFFFE, 0x5C}}, 0, {0x83, 0x24},
         {{0x40, 0x5C}, {0x02, 0x40}, {0x05, 0xFE}}, {}, 0, 0, 0x100, 0, 1},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, ControlTransferAndStack) {
    // SP is the pair FEh and FFh, high byte first. Starting at 8000h, the first byte pushed lands
    // at 7FFFh.
    const RegValues sp8000 = {{0xFE, 0x80}, {0xFF, 0x00}};
    auto with8000 = [&](RegValues extra) {
        RegValues r = sp8000;
        r.insert(r.end(), extra.begin(), extra.end());
        return r;
    };
    // A push decrements SP and then stores. CALL at 100h is three bytes long, so it stacks 0103h:
    // 03h at 7FFFh, then 01h at 7FFEh. The VelkPlus stacks in the bank RP selects and moves
    // register FFh alone. A refused PUSH keeps its decrement and its cycles but stores nothing:
    // F2h becomes F1h with error 9. An odd CALL pair is refused earlier, before SP moves. POP to
    // FCh unpacks the flag bytes in bank 0 but not in bank 1.
    const ExecCase cases[] = {
        {"JP IRR", V, 0, {{0x40, 0x12}, {0x41, 0x34}}, {}, 0, {0x30, 0x40}, {}, {}, 0, 0, 0x1234, 8, 0},
        {"CALL DA on Velk stacks in memory", V, 0, sp8000, {}, 0, {0xD6, 0x12, 0x34},
         {{0xFE, 0x7F}, {0xFF, 0xFE}}, {{0x7FFF, 0x03}, {0x7FFE, 0x01}}, 0, 0, 0x1234, 20, 0},
        {"CALL DA on VelkPlus stacks in bank 0", P, 0, {{0xFF, 0x70}}, {}, 0, {0xD6, 0x12, 0x34},
         {{0x6F, 0x03}, {0x6E, 0x01}, {0xFE, 0x00}, {0xFF, 0x6E}}, {}, 0, 0, 0x1234, 5, 0},
        {"CALL IRR", V, 0, {{0x40, 0x20}, {0x41, 0x00}, {0xFE, 0x80}, {0xFF, 0x00}}, {}, 0, {0xD4, 0x40},
         {{0xFF, 0xFE}}, {{0x7FFF, 0x02}, {0x7FFE, 0x01}}, 0, 0, 0x2000, 20, 0},
        {"CALL IRR to an odd target", V, 0, {{0x40, 0x20}, {0x41, 0x01}, {0xFE, 0x80}, {0xFF, 0x00}},
         {}, 0, {0xD4, 0x40}, {}, {}, 0, 0, 0x2001, 20, 0},
        {"CALL IRR odd pair fails with 4, nothing stacked", V, 0,
         {{0x41, 0x20}, {0xFE, 0x80}, {0xFF, 0x00}}, {}, 0, {0xD4, 0x41}, {{0xFE, 0x80}, {0xFF, 0x00}},
         {{0x7FFF, 0xFF}}, 0, 0, 0x100, 0, 4},
        {"RET on Velk", V, 0, {{0xFE, 0x7F}, {0xFF, 0xFE}}, {{0x7FFE, 0x01}, {0x7FFF, 0x03}}, 0, {0xAF},
         {{0xFE, 0x80}, {0xFF, 0x00}}, {}, 0, 0, 0x0103, 14, 0},
        {"IRET restores FLAGS, PC, SP and the global enable", V, 0,
         {{0xFE, 0x7F}, {0xFF, 0xFD}, {0xFB, 0x01}}, {{0x7FFD, 0xC4}, {0x7FFE, 0x12}, {0x7FFF, 0x34}},
         0, {0xBF}, {{0xFE, 0x80}, {0xFF, 0x00}, {0xFB, 0x81}}, {}, C | Z | H, 0xC4, 0x1234, 16, 0},
        {"PUSH R to the register stack (console settings)", V, 0, {{0xFF, 0x80}, {0x30, 0x5A}}, {}, 0,
         {0x70, 0x30}, {{0x7F, 0x5A}, {0xFF, 0x7F}}, {}, 0, 0, 0x102, 10, 0, 0x100, true},
        {"PUSH R to memory costs 12", V, 0, with8000({{0x30, 0x5A}}), {}, 0, {0x70, 0x30},
         {{0xFE, 0x7F}, {0xFF, 0xFF}}, {{0x7FFF, 0x5A}}, 0, 0, 0x102, 12, 0},
        {"PUSH IR to memory costs 14", V, 0, with8000({{0x30, 0x40}, {0x40, 0x6B}}), {}, 0, {0x71, 0x30},
         {{0xFF, 0xFF}}, {{0x7FFF, 0x6B}}, 0, 0, 0x102, 14, 0},
        {"PUSH IR to the register stack costs 12", V, 0, {{0xFF, 0x80}, {0x30, 0x40}, {0x40, 0x6B}}, {},
         0, {0x71, 0x30}, {{0x7F, 0x6B}}, {}, 0, 0, 0x102, 12, 0, 0x100, true},
        {"PUSH past F0 on the Velk register stack fails with 9", V, 0, {{0xFF, 0xF2}, {0x30, 0x5A}}, {},
         0, {0x70, 0x30}, {{0xF1, 0x00}, {0xFF, 0xF1}}, {}, 0, 0, 0x100, 10, 9, 0x100, true},
        {"PUSH below 0 on VelkPlus fails with 8", P, 0, {{0xFF, 0x00}, {0x30, 0x5A}}, {}, 0, {0x70, 0x30},
         {{0xFF, 0xFF}}, {}, 0, 0, 0x100, 5, 8},
        {"PUSH at 7F or above in bank 0 on VelkPlus fails with 9", P, 0, {{0xFF, 0x90}, {0x30, 0x5A}},
         {}, 0, {0x70, 0x30}, {{0x8F, 0x00}}, {}, 0, 0, 0x100, 5, 9},
        {"PUSH in bank 2 on VelkPlus", P, 0x02, {{0xFF, 0x90}, {0x230, 0x5A}}, {}, 0, {0x70, 0x30},
         {{0x28F, 0x5A}, {0xFF, 0x8F}}, {}, 0, 0, 0x102, 5, 0},
        {"RET past the register file on VelkPlus fails with 2", P, 0x0F, {{0xFF, 0xFF}}, {}, 0, {0xAF},
         {}, {}, 0, 0, 0x100, 5, 2},
        {"POP into FLAGS in bank 0", V, 0, {{0xFF, 0x70}, {0x70, 0xC4}}, {}, 0, {0x50, 0xFC},
         {{0xFC, 0xC4}, {0xFF, 0x71}}, {}, C | Z | H, 0xC4, 0x102, 10, 0, 0x100, true},
        {"POP to FC in bank 1 leaves the flags", P, 0x01, {{0xFF, 0x70}, {0x170, 0xC4}}, {}, 0,
         {0x50, 0xFC}, {{0x1FC, 0xC4}, {0xFF, 0x71}}, {}, 0, 0, 0x102, 5, 0},
        {"POP IR", V, 0, {{0xFF, 0x70}, {0x70, 0x3C}, {0x30, 0x40}}, {}, 0, {0x51, 0x30}, {{0x40, 0x3C}},
         {}, 0, 0, 0x102, 10, 0, 0x100, true},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, ProcessorControlAndBitTest) {
    // In the bit tests the operand's top bit picks the branch (1 when the bit is set, 0 when
    // clear), the next three give the bit number and the low nibble the working register: B1h is 1
    // 011 0001, branch if bit 3 of register 1 is set. The tested bit goes to C if set and to Z if
    // clear, whether or not the branch is taken, and S and O are kept. Displacements count from
    // 103h, so FDh returns to 100h. EI and DI change bit 7 of FBh alone, as the 01h and 81h values
    // show.
    const ExecCase cases[] = {
        {"SRP on VelkPlus refreshes the window", P, 0x00, {{0x523, 0x99}, {0x52F, 0x11}}, {}, 0,
         {0x31, 0x25}, {{0xFD, 0x25}, {0x5E3, 0x99}, {0x5EF, 0x11}}, {}, 0, 0, 0x102, 5, 0},
        {"SRP on Velk", V, 0x00, {}, {}, 0, {0x31, 0x10}, {{0xFD, 0x10}}, {}, 0, 0, 0x102, 6, 0},
        {"DI", V, 0, {{0xFB, 0x81}}, {}, 0, {0x8F}, {{0xFB, 0x01}}, {}, 0, 0, 0x101, 6, 0},
        {"EI", V, 0, {{0xFB, 0x01}}, {}, 0, {0x9F}, {{0xFB, 0x81}}, {}, 0, 0, 0x101, 6, 0},
        {"WDT leaves register 00 alone", V, 0, {{0x00, 0x55}}, {}, 0, {0x5F}, {{0x00, 0x55}}, {}, 0, 0,
         0x101, 6, 0},
        {"WDH on Velk", V, 0, {}, {}, 0, {0x4F}, {}, {}, 0, 0, 0x101, 6, 0},
        {"WDH on VelkPlus fails with 3", P, 0, {}, {}, 0, {0x4F}, {}, {}, 0, 0, 0x100, 0, 3},
        {"STOP sets SMR but packs nothing", V, 0, {}, {}, 0, {0x6F}, {{0xFC, 0x00}}, {}, kFlagSmr, 0,
         0x101, 6, 0},
        {"NOP", V, 0, {}, {}, C, {0xFF}, {}, {}, C, 0, 0x101, 6, 0},
        {"RCF", V, 0, {}, {}, C | Z, {0xCF}, {}, {}, Z, Z, 0x101, 6, 0},
        {"SCF", V, 0, {}, {}, 0, {0xDF}, {}, {}, C, C, 0x101, 6, 0},
        {"CCF", V, 0, {}, {}, C, {0xEF}, {}, {}, 0, 0, 0x101, 6, 0},
        {"BTJZ bit 3 clear branches", V, 0, {{0x01, 0xF7}}, {}, S | O, {0xF6, 0x31, 0x10}, {}, {},
         Z | S | O, Z | S | O, 0x113, 5, 0},
        {"BTJNZ bit 3 set branches", V, 0, {{0x01, 0x08}}, {}, Z, {0xF6, 0xB1, 0x10}, {}, {}, C, C,
         0x113, 5, 0},
        {"BTJNZ bit 3 clear falls through", V, 0, {{0x01, 0x00}}, {}, 0, {0xF6, 0xB1, 0xF0}, {}, {}, Z,
         Z, 0x103, 5, 0},
        {"F6 tests a working register, branches back", V, 0, {{0x01, 0x00}}, {}, 0, {0xF6, 0x31, 0xFD},
         {}, {}, Z, Z, 0x100, 5, 0},
        {"F7 tests the register named by a working register", V, 0, {{0x01, 0x40}, {0x40, 0x80}}, {}, 0,
         {0xF7, 0x71, 0x10}, {}, {}, C, C, 0x103, 5, 0},
        {"BTJ on VelkPlus", P, 0, {{0x01, 0x01}}, {}, 0, {0xF6, 0x81, 0x02}, {}, {}, C, C, 0x105, 5, 0},
    };
    for (const auto& c : cases) RunCase(c);
}

TEST(VelkExecutors, HaltAndStopFreezeTheCore) {
    // 7Fh is HALT and 6Fh is STOP. Both must freeze the core alike, though they set different
    // states.
    for (uint8_t op : {uint8_t{0x7F}, uint8_t{0x6F}}) {
        auto core = MakeCore(V);
        // DFh is SCF. If the core ran on past the halt, C would be set, which the flag check below
        // would catch.
        Place(*core, 0x100, {op, 0xDF});
        core->SetPc(0x100);
        ASSERT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(op == 0x7F ? core->Halted() : core->Stopped(), 1u);
        // Taken after the halting instruction has been charged, so the loop must add nothing to
        // it.
        const uint32_t cycles = core->Cycles();
        // A frozen core returns 0, not an error, so a caller cannot tell from the result that
        // nothing was executed.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(core->ExecuteInstruction(), 0);
        EXPECT_EQ(core->Pc(), 0x101);
        EXPECT_EQ(core->Cycles(), cycles);
        EXPECT_EQ(core->FlagBytes().c, 0);
        // Reset is what ends the freeze here: it clears both states and puts the PC at 0Ch, the
        // Velk's reset address.
        core->Reset();
        EXPECT_EQ(core->Pc(), 0x0C);
        EXPECT_EQ(core->Halted() + core->Stopped(), 0u);
    }
}

}  // namespace
}  // namespace velk::test
