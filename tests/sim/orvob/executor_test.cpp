// Flags, results and cycles of the OrvoB executors, family by family, with the edge cases.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/orvob/cpu.h"
#include "tests/sim/orvob/machine.h"

namespace {

using namespace orvob;
using orvobtest::Machine;

// Data in the tables sits at 2000h and 3000h, clear of the code. The rows spell out addresses that
// follow from this value, such as 1012h for JR forward or the bytes 03h and 10h that CALL pushes,
// so moving it means changing those rows too.
constexpr uint16_t kCode = 0x1000;

// One row describes a single instruction run on a new machine. The tables fill the fields by
// position, so reordering or inserting a field shifts the meaning of every row. Registers and
// memory cells that a row does not list are not compared.
struct ExecCase {
    const char* name;
    std::vector<uint8_t> code;                            // at 1000h
    // Applied in list order after the PC is set. Pairs and their halves overlap (the LD BC,nn row
    // expects BC 1234h, B 12h and C 34h together), so a pair listed after its half would overwrite
    // it.
    std::vector<std::pair<uint32_t, uint16_t>> setup;     // handle, value
    std::vector<std::pair<uint16_t, uint8_t>> memory;     // logical address, byte
    std::vector<std::pair<uint32_t, uint16_t>> expect;    // handle, value after one step
    std::vector<std::pair<uint16_t, uint8_t>> expectMem;  // logical address, byte after one step
    // The exact count for the path that the row's flags select: JR NC taken expects 4, while JR C
    // not taken expects 2.
    uint32_t cycles;
    // Zero is a valid address, so only a negative value can stand for falling through. Taken
    // branches and unfinished repeats give their target: JR with FEh counts from 1002h and goes
    // back 2, to 1000h.
    int pcAfter;  // -1: 1000h + the code's length
};

// Must return void, because the ASSERT macros leave the function with a plain return. They guard
// steps whose failure would make the later comparisons meaningless, while EXPECT lets one run
// report every wrong register, byte and count.
void RunCase(const ExecCase& c) {
    // All rows fail on the same few source lines, so the name has to be attached to the message to
    // tell which row it was.
    SCOPED_TRACE(c.name);
    // Built anew for each row, so nothing leaks from one row into the next and the total cycle
    // count below can be compared with a single instruction's count.
    Machine m;
    m.Load(kCode, c.code);
    m.cpu.SetPC(kCode);
    // A refused handle ends the case here, since running with part of the setup missing would give
    // misleading differences further down.
    for (const auto& [h, v] : c.setup) ASSERT_TRUE(m.cpu.SetRegister(h, v));
    for (const auto& [a, b] : c.memory) m.cpu.WriteLogical(a, b);
    const StepResult r = m.cpu.Step();
    ASSERT_EQ(r.kind, StepKind::kOk);
    EXPECT_EQ(r.cycles, c.cycles);
    // The count returned by the step and the running total are checked separately. They must agree
    // here because only one instruction has run on this machine.
    EXPECT_EQ(m.cpu.TotalCycles(), c.cycles);
    // Computed as int, so the -1 marker survives and the sum does not wrap at 16 bits. A
    // three-byte CALL that is not taken ends at 1000h + 3 = 1003h.
    const int pc = c.pcAfter >= 0 ? c.pcAfter : kCode + static_cast<int>(c.code.size());
    EXPECT_EQ(m.cpu.GetPC(), pc);
    for (const auto& [h, v] : c.expect) {
        uint16_t got = 0;
        ASSERT_TRUE(m.cpu.GetRegister(h, got));
        EXPECT_EQ(got, v) << Cpu::RegisterName(h);
    }
    // The manipulator affects only the address in the failure message, which then reads like the
    // addresses in the tables.
    for (const auto& [a, b] : c.expectMem) EXPECT_EQ(m.cpu.ReadLogical(a), b) << std::hex << a;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ExecCase. Without it a failing parameter would be printed as a dump of the struct's raw bytes.
void PrintTo(const ExecCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires names
// to be unique within an instantiation. Replacing the rest can make two names equal, so the index
// is appended: the first arithmetic row becomes ADD_A_B_overflow_0.
std::string CaseName(const testing::TestParamInfo<ExecCase>& info) {
    std::string name;
    // The cast matters because isalnum has undefined behaviour for negative values, which a plain
    // char can hold.
    for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name + "_" + std::to_string(info.index);
}

// Carries no state of its own. It lets all the tables share one test body, and the prefix given at
// each instantiation keeps their tests apart.
class Executors : public testing::TestWithParam<ExecCase> {};

// Each row becomes a test of its own, so a fatal assertion in one row does not stop the others,
// and a single row can be picked with a filter.
TEST_P(Executors, FlagsResultsAndCycles) { RunCase(GetParam()); }

// F bits: S 80, Z 40, H 10, P/V 04, N 02, C 01.
const ExecCase kArithmetic[] = {
    {"ADD A,B overflow", {0x80}, {{kA, 0x7F}, {kB, 0x01}, {kF, 0x00}}, {}, {{kA, 0x80}, {kF, 0x94}}, {}, 2, -1},
    {"ADD A,n carry and zero", {0xC6, 0x01}, {{kA, 0xFF}, {kF, 0x00}}, {}, {{kA, 0x00}, {kF, 0x51}}, {}, 2, -1},
    {"ADC A,(HL) with carry", {0x8E}, {{kA, 0x0E}, {kHL, 0x2000}, {kF, 0x01}}, {{0x2000, 0x01}},
     {{kA, 0x10}, {kF, 0x10}}, {}, 2, -1},
    {"ADD A,(IX+d)", {0xDD, 0x86, 0xFE}, {{kA, 0x01}, {kIX, 0x2002}, {kF, 0x00}}, {{0x2000, 0x02}},
     {{kA, 0x03}, {kF, 0x00}}, {}, 6, -1},
    {"SUB A,B borrow", {0x90}, {{kA, 0x00}, {kB, 0x01}, {kF, 0x00}}, {}, {{kA, 0xFF}, {kF, 0x93}}, {}, 2, -1},
    {"SBC A,n 0Fh from 0 with carry", {0xDE, 0x0F}, {{kA, 0x00}, {kF, 0x01}}, {}, {{kA, 0xF0}, {kF, 0x93}}, {}, 2, -1},
    {"SBC A,n overflow", {0xDE, 0x01}, {{kA, 0x80}, {kF, 0x00}}, {}, {{kA, 0x7F}, {kF, 0x16}}, {}, 2, -1},
    {"CP n equal keeps A", {0xFE, 0x42}, {{kA, 0x42}, {kF, 0x00}}, {}, {{kA, 0x42}, {kF, 0x42}}, {}, 2, -1},
    {"AND n sets H and parity", {0xE6, 0x0F}, {{kA, 0x3C}, {kF, 0xFF}}, {}, {{kA, 0x0C}, {kF, 0x14}}, {}, 2, -1},
    {"OR B clears H N C", {0xB0}, {{kA, 0x80}, {kB, 0x01}, {kF, 0xFF}}, {}, {{kA, 0x81}, {kF, 0x84}}, {}, 2, -1},
    {"XOR A zero", {0xAF}, {{kA, 0x5A}, {kF, 0xFF}}, {}, {{kA, 0x00}, {kF, 0x44}}, {}, 2, -1},
    {"TST B keeps A", {0xED, 0x04}, {{kA, 0xF0}, {kB, 0x0F}, {kF, 0x01}}, {}, {{kA, 0xF0}, {kF, 0x54}}, {}, 3, -1},
    {"TST n", {0xED, 0x64, 0x81}, {{kA, 0x81}, {kF, 0x00}}, {}, {{kA, 0x81}, {kF, 0x94}}, {}, 3, -1},
    {"TST (HL)", {0xED, 0x34}, {{kA, 0x01}, {kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x01}}, {{kF, 0x10}}, {}, 4, -1},
    {"INC A overflow keeps C", {0x3C}, {{kA, 0x7F}, {kF, 0x01}}, {}, {{kA, 0x80}, {kF, 0x95}}, {}, 2, -1},
    {"DEC B half borrow and overflow", {0x05}, {{kB, 0x80}, {kF, 0x00}}, {}, {{kB, 0x7F}, {kF, 0x16}}, {}, 2, -1},
    {"INC (HL)", {0x34}, {{kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0xFF}}, {{kF, 0x50}}, {{0x2000, 0x00}}, 4, -1},
    {"DEC (IX+d)", {0xDD, 0x35, 0x01}, {{kIX, 0x2000}, {kF, 0x00}}, {{0x2001, 0x01}}, {{kF, 0x42}}, {{0x2001, 0x00}},
     8, -1},
    {"INC BC no flags", {0x03}, {{kBC, 0xFFFF}, {kF, 0x00}}, {}, {{kBC, 0x0000}, {kF, 0x00}}, {}, 2, -1},
    {"INC IX", {0xDD, 0x23}, {{kIX, 0x00FF}}, {}, {{kIX, 0x0100}}, {}, 3, -1},
    {"NEG of 80h", {0xED, 0x44}, {{kA, 0x80}, {kF, 0x00}}, {}, {{kA, 0x80}, {kF, 0x87}}, {}, 2, -1},
    {"NEG of 01h", {0xED, 0x44}, {{kA, 0x01}, {kF, 0x00}}, {}, {{kA, 0xFF}, {kF, 0x93}}, {}, 2, -1},
    {"CPL", {0x2F}, {{kA, 0x0F}, {kF, 0x00}}, {}, {{kA, 0xF0}, {kF, 0x12}}, {}, 1, -1},
    {"SCF keeps S Z P/V", {0x37}, {{kF, 0xD6}}, {}, {{kF, 0xC5}}, {}, 1, -1},
    {"CCF moves C into H", {0x3F}, {{kF, 0x03}}, {}, {{kF, 0x10}}, {}, 1, -1},
    {"MLT BC", {0xED, 0x4C}, {{kBC, 0x1234}}, {}, {{kBC, 0x03A8}}, {}, 13, -1},
    {"MLT SP", {0xED, 0x7C}, {{kSP, 0xFFFF}}, {}, {{kSP, 0xFE01}}, {}, 13, -1},
    // 16-bit: H of ADD and ADC from bit 11.
    {"ADD HL,BC 0080h+0080h no H", {0x09}, {{kHL, 0x0080}, {kBC, 0x0080}, {kF, 0x00}}, {}, {{kHL, 0x0100}, {kF, 0x00}},
     {}, 5, -1},
    {"ADD HL,BC 0800h+0800h sets H", {0x09}, {{kHL, 0x0800}, {kBC, 0x0800}, {kF, 0x00}}, {},
     {{kHL, 0x1000}, {kF, 0x10}}, {}, 5, -1},
    {"ADD HL,DE keeps S Z P/V, carry", {0x19}, {{kHL, 0x8000}, {kDE, 0x8000}, {kF, 0xC6}}, {},
     {{kHL, 0x0000}, {kF, 0xC5}}, {}, 5, -1},
    {"ADD IX,SP", {0xDD, 0x39}, {{kIX, 0x0FFF}, {kSP, 0x0001}, {kF, 0x00}}, {}, {{kIX, 0x1000}, {kF, 0x10}}, {}, 6, -1},
    {"ADC HL,DE overflow", {0xED, 0x5A}, {{kHL, 0x7FFF}, {kDE, 0x0001}, {kF, 0x00}}, {}, {{kHL, 0x8000}, {kF, 0x94}},
     {}, 6, -1},
    {"ADC HL,BC carry in out of bit 11", {0xED, 0x4A}, {{kHL, 0x0FFF}, {kBC, 0x0000}, {kF, 0x01}}, {},
     {{kHL, 0x1000}, {kF, 0x10}}, {}, 6, -1},
    {"ADC HL,BC 0080h+0080h no H", {0xED, 0x4A}, {{kHL, 0x0080}, {kBC, 0x0080}, {kF, 0x00}}, {},
     {{kHL, 0x0100}, {kF, 0x00}}, {}, 6, -1},
    {"ADC HL,HL zero and carry", {0xED, 0x6A}, {{kHL, 0x8000}, {kF, 0x00}}, {}, {{kHL, 0x0000}, {kF, 0x45}}, {}, 6, -1},
    {"SBC HL,BC 1000h-1 sets H", {0xED, 0x42}, {{kHL, 0x1000}, {kBC, 0x0001}, {kF, 0x00}}, {},
     {{kHL, 0x0FFF}, {kF, 0x12}}, {}, 6, -1},
    {"SBC HL,DE borrow with carry in", {0xED, 0x52}, {{kHL, 0x0000}, {kDE, 0x0000}, {kF, 0x01}}, {},
     {{kHL, 0xFFFF}, {kF, 0x93}}, {}, 6, -1},
    {"SBC HL,SP equal is zero", {0xED, 0x72}, {{kHL, 0x1234}, {kSP, 0x1234}, {kF, 0x00}}, {},
     {{kHL, 0x0000}, {kF, 0x42}}, {}, 6, -1},
};
// Expected F values are sums of the bits listed above the table. 7Fh + 01h gives 80h with S (80h),
// H from the carry out of bit 3 (10h) and overflow in P/V (04h), which makes 94h. INC A on the
// same value starts with C set and must keep it, hence 95h. MLT multiplies the two halves of a
// pair: 12h * 34h = 03A8h.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Executors, testing::ValuesIn(kArithmetic), CaseName);

// A and F hold what the preceding addition or subtraction left, and N selects the direction of the
// correction. 15h + 27h leaves 3Ch; its low digit is above 9, so 06h is added to reach 42h. After
// 42h - 15h, A is 2Dh with H and N set, so 06h is taken away to give 27h.
const ExecCase kDecimal[] = {
    {"DAA after 15h+27h", {0x27}, {{kA, 0x3C}, {kF, 0x00}}, {}, {{kA, 0x42}, {kF, 0x14}}, {}, 2, -1},
    {"DAA after 99h+01h", {0x27}, {{kA, 0x9A}, {kF, 0x00}}, {}, {{kA, 0x00}, {kF, 0x55}}, {}, 2, -1},
    {"DAA after 90h+90h", {0x27}, {{kA, 0x20}, {kF, 0x05}}, {}, {{kA, 0x80}, {kF, 0x81}}, {}, 2, -1},
    {"DAA after 09h+08h (H)", {0x27}, {{kA, 0x11}, {kF, 0x10}}, {}, {{kA, 0x17}, {kF, 0x04}}, {}, 2, -1},
    {"DAA after 42h-15h", {0x27}, {{kA, 0x2D}, {kF, 0x12}}, {}, {{kA, 0x27}, {kF, 0x06}}, {}, 2, -1},
    {"DAA after 10h-20h", {0x27}, {{kA, 0xF0}, {kF, 0x83}}, {}, {{kA, 0x90}, {kF, 0x87}}, {}, 2, -1},
    {"DAA after 00h-01h", {0x27}, {{kA, 0xFF}, {kF, 0x93}}, {}, {{kA, 0x99}, {kF, 0x87}}, {}, 2, -1},
};
// C extends the correction to the high digit. 90h + 90h leaves 20h with C set, and adding 60h
// gives 80h with C still set, which is decimal 180. P/V reports parity here, not overflow: 80h has
// one bit set, so F is S plus C, 81h.
INSTANTIATE_TEST_SUITE_P(Decimal, Executors, testing::ValuesIn(kDecimal), CaseName);

// The CB shifts and rotates put the bit that falls out into C and parity into P/V: RLC B turns 81h
// into 03h, with F = 04h + 01h. The one-byte accumulator forms leave S, Z and P/V alone, so RLCA
// takes F from D6h to C5h. In the DD CB and FD CB forms the displacement comes before the final
// opcode byte.
const ExecCase kBits[] = {
    {"RLC B", {0xCB, 0x00}, {{kB, 0x81}, {kF, 0x00}}, {}, {{kB, 0x03}, {kF, 0x05}}, {}, 2, -1},
    {"RLC C", {0xCB, 0x01}, {{kC, 0x00}, {kF, 0x01}}, {}, {{kC, 0x00}, {kF, 0x44}}, {}, 3, -1},
    {"RRC A", {0xCB, 0x0F}, {{kA, 0x01}, {kF, 0x00}}, {}, {{kA, 0x80}, {kF, 0x81}}, {}, 3, -1},
    {"RL D carry in", {0xCB, 0x12}, {{kD, 0x80}, {kF, 0x01}}, {}, {{kD, 0x01}, {kF, 0x01}}, {}, 3, -1},
    {"RR E carry in", {0xCB, 0x1B}, {{kE, 0x01}, {kF, 0x01}}, {}, {{kE, 0x80}, {kF, 0x81}}, {}, 3, -1},
    {"SLA H", {0xCB, 0x24}, {{kH, 0xC0}, {kF, 0x00}}, {}, {{kH, 0x80}, {kF, 0x81}}, {}, 3, -1},
    {"SRA (HL) keeps bit 7", {0xCB, 0x2E}, {{kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x81}}, {{kF, 0x85}},
     {{0x2000, 0xC0}}, 5, -1},
    {"SRL L", {0xCB, 0x3D}, {{kL, 0x01}, {kF, 0x00}}, {}, {{kL, 0x00}, {kF, 0x45}}, {}, 3, -1},
    {"RLC (IX+5) from DD CB 05 06", {0xDD, 0xCB, 0x05, 0x06}, {{kIX, 0x2000}, {kF, 0x00}}, {{0x2005, 0x80}},
     {{kF, 0x01}}, {{0x2005, 0x01}}, 7, -1},
    {"RR (IY-1)", {0xFD, 0xCB, 0xFF, 0x1E}, {{kIY, 0x2001}, {kF, 0x00}}, {{0x2000, 0x02}}, {{kF, 0x00}},
     {{0x2000, 0x01}}, 7, -1},
    {"RLCA keeps S Z P/V", {0x07}, {{kA, 0x81}, {kF, 0xD6}}, {}, {{kA, 0x03}, {kF, 0xC5}}, {}, 1, -1},
    {"RRCA", {0x0F}, {{kA, 0x01}, {kF, 0x00}}, {}, {{kA, 0x80}, {kF, 0x01}}, {}, 1, -1},
    {"RLA", {0x17}, {{kA, 0x80}, {kF, 0x00}}, {}, {{kA, 0x00}, {kF, 0x01}}, {}, 1, -1},
    {"RRA carry in", {0x1F}, {{kA, 0x00}, {kF, 0x01}}, {}, {{kA, 0x80}, {kF, 0x00}}, {}, 1, -1},
    {"RLD", {0xED, 0x6F}, {{kA, 0x12}, {kHL, 0x2000}, {kF, 0x01}}, {{0x2000, 0x34}}, {{kA, 0x13}, {kF, 0x01}},
     {{0x2000, 0x42}}, 8, -1},
    {"RRD", {0xED, 0x67}, {{kA, 0x12}, {kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x34}}, {{kA, 0x14}, {kF, 0x04}},
     {{0x2000, 0x23}}, 8, -1},
    {"BIT 7,A keeps S P/V C", {0xCB, 0x7F}, {{kA, 0x80}, {kF, 0x87}}, {}, {{kF, 0x95}}, {}, 2, -1},
    {"BIT 0,B clear bit sets Z", {0xCB, 0x40}, {{kB, 0xFE}, {kF, 0x00}}, {}, {{kF, 0x50}}, {}, 2, -1},
    {"BIT 0,(HL)", {0xCB, 0x46}, {{kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x01}}, {{kF, 0x10}}, {}, 3, -1},
    {"BIT 7,(HL)", {0xCB, 0x7E}, {{kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x00}}, {{kF, 0x50}}, {}, 2, -1},
    {"BIT 3,(IX+d)", {0xDD, 0xCB, 0x02, 0x5E}, {{kIX, 0x2000}, {kF, 0x00}}, {{0x2002, 0x08}}, {{kF, 0x10}}, {}, 5, -1},
    {"SET 4,C", {0xCB, 0xE1}, {{kC, 0x00}, {kF, 0x00}}, {}, {{kC, 0x10}, {kF, 0x00}}, {}, 3, -1},
    {"RES 7,(HL)", {0xCB, 0xBE}, {{kHL, 0x2000}}, {{0x2000, 0xFF}}, {}, {{0x2000, 0x7F}}, 5, -1},
    {"SET 0,(IY+d)", {0xFD, 0xCB, 0x01, 0xC6}, {{kIY, 0x2000}}, {{0x2001, 0x00}}, {}, {{0x2001, 0x01}}, 7, -1},
};
// RLD and RRD pass three nibbles round between A and memory and leave the high nibble of A in
// place. With A = 12h and memory 34h, RLD gives A = 13h and memory 42h, while RRD gives A = 14h
// and memory 23h. C is kept, as the RLD row shows by starting with it set.
INSTANTIATE_TEST_SUITE_P(Bits, Executors, testing::ValuesIn(kBits), CaseName);

const ExecCase kLoads[] = {
    {"LD BC,nn", {0x01, 0x34, 0x12}, {}, {}, {{kBC, 0x1234}, {kB, 0x12}, {kC, 0x34}}, {}, 3, -1},
    {"LD A,B", {0x78}, {{kB, 0x5A}, {kF, 0xFF}}, {}, {{kA, 0x5A}, {kF, 0xFF}}, {}, 2, -1},
    {"LD (nn),HL", {0x22, 0x00, 0x20}, {{kHL, 0xBEEF}}, {}, {}, {{0x2000, 0xEF}, {0x2001, 0xBE}}, 7, -1},
    {"LD HL,(nn)", {0x2A, 0x00, 0x20}, {}, {{0x2000, 0x34}, {0x2001, 0x12}}, {{kHL, 0x1234}}, {}, 6, -1},
    {"LD (nn),A", {0x32, 0x00, 0x20}, {{kA, 0x77}}, {}, {}, {{0x2000, 0x77}}, 5, -1},
    {"LD (IX+d),n", {0xDD, 0x36, 0xFF, 0x99}, {{kIX, 0x2001}}, {}, {}, {{0x2000, 0x99}}, 5, -1},
    {"LD (IY+d),B", {0xFD, 0x70, 0x03}, {{kIY, 0x2000}, {kB, 0x42}}, {}, {}, {{0x2003, 0x42}}, 7, -1},
    {"LD A,(BC)", {0x0A}, {{kBC, 0x2000}}, {{0x2000, 0x11}}, {{kA, 0x11}}, {}, 2, -1},
    {"LD (nn),SP", {0xED, 0x73, 0x00, 0x20}, {{kSP, 0xCAFE}}, {}, {}, {{0x2000, 0xFE}, {0x2001, 0xCA}}, 7, -1},
    {"LD SP,IX", {0xDD, 0xF9}, {{kIX, 0x4321}}, {}, {{kSP, 0x4321}}, {}, 3, -1},
    {"LD I,A", {0xED, 0x47}, {{kA, 0x12}}, {}, {{kI, 0x12}}, {}, 2, -1},
    {"LD A,I copies IFF2", {0xED, 0x57}, {{kI, 0x80}, {kSR, kSrIff2}, {kF, 0x01}}, {}, {{kA, 0x80}, {kF, 0x85}}, {}, 2,
     -1},
    {"LD A,R zero", {0xED, 0x5F}, {{kR, 0x00}, {kSR, 0x00}, {kF, 0x12}}, {}, {{kA, 0x00}, {kF, 0x40}}, {}, 2, -1},
    {"EX AF,AF'", {0x08}, {{kAF, 0x1234}, {kAFAlt, 0x5678}}, {}, {{kAF, 0x5678}, {kAFAlt, 0x1234}}, {}, 2, -1},
    {"EX DE,HL", {0xEB}, {{kDE, 0x1111}, {kHL, 0x2222}}, {}, {{kDE, 0x2222}, {kHL, 0x1111}}, {}, 1, -1},
    {"EX (SP),HL", {0xE3}, {{kSP, 0x2000}, {kHL, 0xABCD}}, {{0x2000, 0x34}, {0x2001, 0x12}}, {{kHL, 0x1234}},
     {{0x2000, 0xCD}, {0x2001, 0xAB}}, 6, -1},
    {"EX (SP),IX", {0xDD, 0xE3}, {{kSP, 0x2000}, {kIX, 0xABCD}}, {{0x2000, 0x34}, {0x2001, 0x12}}, {{kIX, 0x1234}},
     {{0x2000, 0xCD}}, 7, -1},
    {"EXX", {0xD9}, {{kBC, 1}, {kDE, 2}, {kHL, 3}, {kBCAlt, 4}, {kDEAlt, 5}, {kHLAlt, 6}}, {},
     {{kBC, 4}, {kDE, 5}, {kHL, 6}, {kBCAlt, 1}, {kDEAlt, 2}, {kHLAlt, 3}}, {}, 1, -1},
    {"PUSH BC", {0xC5}, {{kSP, 0x2002}, {kBC, 0x1234}}, {}, {{kSP, 0x2000}}, {{0x2000, 0x34}, {0x2001, 0x12}}, 5, -1},
    {"PUSH IY", {0xFD, 0xE5}, {{kSP, 0x2002}, {kIY, 0x1234}}, {}, {{kSP, 0x2000}}, {{0x2000, 0x34}}, 6, -1},
    {"POP AF", {0xF1}, {{kSP, 0x2000}}, {{0x2000, 0xFF}, {0x2001, 0x12}}, {{kSP, 0x2002}, {kAF, 0x12FF}}, {}, 3, -1},
    {"POP IX", {0xDD, 0xE1}, {{kSP, 0xFFFF}}, {{0xFFFF, 0x34}, {0x0000, 0x12}}, {{kSP, 0x0001}, {kIX, 0x1234}}, {}, 4,
     -1},
};
// The last POP row covers the wrap of the stack pointer: the low byte comes from FFFFh, the high
// byte from 0000h, and SP ends at 0001h. PUSH is the mirror image, moving SP down by two and
// leaving the low byte at the lower address.
INSTANTIATE_TEST_SUITE_P(Loads, Executors, testing::ValuesIn(kLoads), CaseName);

// Z set, P/V clear: Z-conditions taken, PE not.
const ExecCase kControl[] = {
    {"JP nn", {0xC3, 0x00, 0x30}, {}, {}, {}, {}, 3, 0x3000},
    {"JP NZ,nn not taken", {0xC2, 0x00, 0x30}, {{kF, kFlagZ}}, {}, {}, {}, 2, -1},
    {"JP Z,nn taken", {0xCA, 0x00, 0x30}, {{kF, kFlagZ}}, {}, {}, {}, 3, 0x3000},
    {"JP M,nn taken", {0xFA, 0x00, 0x30}, {{kF, kFlagS}}, {}, {}, {}, 3, 0x3000},
    {"JP PO,nn taken", {0xE2, 0x00, 0x30}, {{kF, 0x00}}, {}, {}, {}, 3, 0x3000},
    {"JP (HL)", {0xE9}, {{kHL, 0x3456}}, {}, {}, {}, 1, 0x3456},
    {"JP (IY)", {0xFD, 0xE9}, {{kIY, 0x3456}}, {}, {}, {}, 2, 0x3456},
    {"JR FEh stays", {0x18, 0xFE}, {}, {}, {}, {}, 4, 0x1000},
    {"JR forward", {0x18, 0x10}, {}, {}, {}, {}, 4, 0x1012},
    {"JR NC taken", {0x30, 0x02}, {{kF, 0x00}}, {}, {}, {}, 4, 0x1004},
    {"JR C not taken", {0x38, 0x02}, {{kF, 0x00}}, {}, {}, {}, 2, -1},
    {"DJNZ taken", {0x10, 0xFE}, {{kB, 0x02}}, {}, {{kB, 0x01}}, {}, 5, 0x1000},
    {"DJNZ falls through at 0", {0x10, 0xFE}, {{kB, 0x01}}, {}, {{kB, 0x00}}, {}, 3, -1},
    {"CALL nn", {0xCD, 0x00, 0x30}, {{kSP, 0x2000}}, {}, {{kSP, 0x1FFE}}, {{0x1FFE, 0x03}, {0x1FFF, 0x10}}, 6, 0x3000},
    {"CALL Z,nn taken", {0xCC, 0x00, 0x30}, {{kSP, 0x2000}, {kF, kFlagZ}}, {}, {{kSP, 0x1FFE}}, {}, 6, 0x3000},
    {"CALL PE,nn not taken", {0xEC, 0x00, 0x30}, {{kSP, 0x2000}, {kF, kFlagZ}}, {}, {{kSP, 0x2000}}, {}, 2, -1},
    {"RST 38H", {0xFF}, {{kSP, 0x2000}}, {}, {{kSP, 0x1FFE}}, {{0x1FFE, 0x01}, {0x1FFF, 0x10}}, 5, 0x0038},
    {"RST 08H", {0xCF}, {{kSP, 0x2000}}, {}, {}, {}, 5, 0x0008},
    {"RET", {0xC9}, {{kSP, 0x2000}}, {{0x2000, 0x34}, {0x2001, 0x12}}, {{kSP, 0x2002}}, {}, 3, 0x1234},
    {"RET NC not taken", {0xD0}, {{kSP, 0x2000}, {kF, kFlagC}}, {}, {{kSP, 0x2000}}, {}, 3, -1},
    {"RET P taken", {0xF0}, {{kSP, 0x2000}, {kF, 0x00}}, {{0x2000, 0x34}, {0x2001, 0x12}}, {}, {}, 4, 0x1234},
    {"RETI", {0xED, 0x4D}, {{kSP, 0x2000}}, {{0x2000, 0x34}, {0x2001, 0x12}}, {}, {}, 2, 0x1234},
    {"RETN copies IFF2 into IFF1", {0xED, 0x45}, {{kSP, 0x2000}, {kSR, kSrIff2}}, {{0x2000, 0x34}, {0x2001, 0x12}},
     {{kSR, kSrIff1 | kSrIff2}}, {}, 4, 0x1234},
    {"EI", {0xFB}, {{kSR, 0x00}}, {}, {{kSR, kSrIff1 | kSrIff2}}, {}, 1, -1},
    {"DI", {0xF3}, {{kSR, kSrIff1 | kSrIff2 | 0x04}}, {}, {{kSR, 0x04}}, {}, 1, -1},
    {"IM 1", {0xED, 0x56}, {{kSR, 0x00}}, {}, {{kSR, 0x02}}, {}, 2, -1},
    {"IM 2", {0xED, 0x5E}, {{kSR, 0x08}}, {}, {{kSR, 0x0C}}, {}, 2, -1},
    {"IM 0", {0xED, 0x46}, {{kSR, 0x04}}, {}, {{kSR, 0x00}}, {}, 2, -1},
    {"NOP", {0x00}, {{kF, 0xFF}}, {}, {{kF, 0xFF}}, {}, 1, -1},
    {"SLP does nothing", {0xED, 0x76}, {{kF, 0xFF}}, {}, {{kF, 0xFF}}, {}, 2, -1},
};
// CALL pushes the address after its own three bytes, 1003h, and RST pushes 1001h. DJNZ decrements
// before it tests, so B = 2 jumps with 1 left and B = 1 falls through with 0. The DI and IM 2 rows
// start with other bits set in SR to show that those bits survive, as in 08h becoming 0Ch.
INSTANTIATE_TEST_SUITE_P(Control, Executors, testing::ValuesIn(kControl), CaseName);

// No row writes a port first, so the input rows expect a new machine to read 00h from these ports.
// The output rows check only cycles and PC; the values that reach the ports are checked by the
// separate port tests further down.
const ExecCase kInputOutput[] = {
    {"IN A,(n) from port A*256+n, no flags", {0xDB, 0x56}, {{kA, 0x12}, {kF, 0x00}}, {}, {{kA, 0x00}, {kF, 0x00}}, {}, 3,
     -1},
    {"IN0 B,(3Fh) sets flags", {0xED, 0x00, 0x3F}, {{kF, 0x01}}, {}, {{kB, 0x00}, {kF, 0x45}}, {}, 4, -1},
    {"OUT0 (3Fh),A", {0xED, 0x39, 0x3F}, {{kA, 0x81}}, {}, {}, {}, 5, -1},
    {"OUT (n),A", {0xD3, 0x56}, {{kA, 0x12}}, {}, {}, {}, 4, -1},
    {"OUT (C),B", {0xED, 0x41}, {{kBC, 0x1234}}, {}, {}, {}, 4, -1},
    {"IN D,(C)", {0xED, 0x50}, {{kBC, 0x1234}, {kF, 0x00}}, {}, {{kD, 0x00}, {kF, 0x44}}, {}, 3, -1},
    {"TSTIO n over port C", {0xED, 0x74, 0x5A}, {{kC, 0x3F}, {kF, 0x00}}, {}, {{kF, 0x54}}, {}, 4, -1},
};
// Flag behaviour differs between the input forms: IN A,(n) leaves F untouched, while IN D,(C) and
// IN0 set Z and P/V for the zero they read. TSTIO tests the port against its operand: 5Ah AND 00h
// is zero, so Z, H and even parity give 54h.
INSTANTIATE_TEST_SUITE_P(InputOutput, Executors, testing::ValuesIn(kInputOutput), CaseName);

// One iteration of each block row; a repeating row that is not finished stays on itself.
const ExecCase kBlock[] = {
    {"LDI", {0xED, 0xA0}, {{kHL, 0x2000}, {kDE, 0x3000}, {kBC, 2}, {kF, 0xFF}}, {{0x2000, 0x5A}},
     {{kHL, 0x2001}, {kDE, 0x3001}, {kBC, 1}, {kF, 0xC5}}, {{0x3000, 0x5A}}, 4, -1},
    {"LDD", {0xED, 0xA8}, {{kHL, 0x2000}, {kDE, 0x3000}, {kBC, 1}, {kF, 0x00}}, {{0x2000, 0x5A}},
     {{kHL, 0x1FFF}, {kDE, 0x2FFF}, {kBC, 0}, {kF, 0x00}}, {{0x3000, 0x5A}}, 4, -1},
    {"LDIR unfinished", {0xED, 0xB0}, {{kHL, 0x2000}, {kDE, 0x3000}, {kBC, 2}, {kF, 0x04}}, {{0x2000, 0x5A}},
     {{kBC, 1}, {kF, 0x00}}, {{0x3000, 0x5A}}, 4, 0x1000},
    {"LDDR last", {0xED, 0xB8}, {{kHL, 0x2000}, {kDE, 0x3000}, {kBC, 1}}, {}, {{kBC, 0}, {kHL, 0x1FFF}}, {}, 4, -1},
    {"CPD match", {0xED, 0xA9}, {{kA, 0x5A}, {kHL, 0x2000}, {kBC, 1}, {kF, 0x01}}, {{0x2000, 0x5A}},
     {{kHL, 0x1FFF}, {kBC, 0}, {kF, 0x43}}, {}, 6, -1},
    {"CPDR unfinished", {0xED, 0xB9}, {{kA, 0x00}, {kHL, 0x2000}, {kBC, 2}, {kF, 0x00}}, {{0x2000, 0x5A}},
     {{kHL, 0x1FFF}, {kBC, 1}, {kF, 0x96}}, {}, 6, 0x1000},
    {"INI", {0xED, 0xA2}, {{kBC, 0x0210}, {kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0xFF}},
     {{kB, 0x01}, {kHL, 0x2001}, {kF, 0x02}}, {{0x2000, 0x00}}, 4, -1},
    {"INIR unfinished", {0xED, 0xB2}, {{kBC, 0x0210}, {kHL, 0x2000}}, {}, {{kB, 0x01}}, {}, 4, 0x1000},
    {"INDR last", {0xED, 0xBA}, {{kBC, 0x0110}, {kHL, 0x2000}, {kF, 0x00}}, {},
     {{kB, 0x00}, {kHL, 0x1FFF}, {kF, 0x42}}, {}, 4, -1},
    {"OUTD", {0xED, 0xAB}, {{kBC, 0x0210}, {kHL, 0x2000}, {kF, 0x00}}, {},
     {{kB, 0x01}, {kHL, 0x1FFF}, {kF, 0x02}}, {}, 4, -1},
    {"OTIR last", {0xED, 0xB3}, {{kBC, 0x0110}, {kHL, 0x2000}, {kF, 0x00}}, {}, {{kB, 0x00}, {kF, 0x42}}, {}, 4, -1},
    {"OTIM", {0xED, 0x83}, {{kBC, 0x013F}, {kHL, 0x2000}, {kF, 0x00}}, {{0x2000, 0x99}},
     {{kBC, 0x0040}, {kHL, 0x2001}, {kF, 0x42}}, {}, 6, -1},
    {"OTDMR unfinished", {0xED, 0x9B}, {{kBC, 0x023F}, {kHL, 0x2001}, {kF, 0x00}}, {},
     {{kBC, 0x013E}, {kHL, 0x2000}, {kF, 0x02}}, {}, 6, 0x1000},
};
// For the LD and CP rows P/V means that BC is not yet zero, so LDI going from 2 to 1 sets it and
// LDD going from 1 to 0 clears it. The port rows count in B alone, and Z follows B reaching zero.
// OTIM also steps the port number in C, so BC goes from 013Fh to 0040h.
INSTANTIATE_TEST_SUITE_P(Block, Executors, testing::ValuesIn(kBlock), CaseName);

// F starts at FFh so that both bits must be actively cleared. F can hold them, as the LD A,B row
// expects FFh to survive, which means the clearing belongs to the flag computation and not to the
// register write.
TEST(ExecutorFlags, BitsFiveAndThreeStayClearWheneverFlagsAreComputed) {
    // Results with bits 5 and 3 set: XOR giving 28h, ADD giving 28h, CP against 28h, DAA, CPL.
    const std::vector<std::vector<uint8_t>> codes = {{0xEE, 0x28}, {0xC6, 0x28}, {0xFE, 0x00}, {0x27}, {0x2F}, {0xCB, 0x07}};
    // A new machine for each code keeps the flags of one instruction from hiding what the next one
    // does.
    for (const auto& code : codes) {
        Machine m;
        m.Load(kCode, code);
        m.cpu.SetPC(kCode);
        m.cpu.SetRegister(kA, 0x00);
        m.cpu.SetRegister(kF, 0xFF);
        ASSERT_EQ(m.cpu.Step().kind, StepKind::kOk);
        // The conversion to int makes the opcode print as a number; a uint8_t would go to the
        // stream as a character.
        EXPECT_EQ(m.cpu.Flags() & 0x28, 0) << std::hex << int(code[0]);
    }
}

TEST(ExternalIo, PortsOfTheInAndOutFamilies) {
    Machine m;
    // OUT (56h),A with A = 12h; OUT (C),A with BC = 1234h; IN A,(n) reads back port 1256h.
    m.Load(kCode, {0xD3, 0x56, 0x3E, 0x34, 0xED, 0x79, 0x3E, 0x12, 0xDB, 0x56});
    m.cpu.SetPC(kCode);
    m.cpu.SetRegister(kA, 0x12);
    m.cpu.SetRegister(kBC, 0x1234);
    // A supplies the high half of the port number for the forms with an immediate port, so the
    // program loads 12h again before the IN. Without that second load, A would still be 34h and
    // the read would go to port 3456h.
    m.Steps(5);
    uint8_t v = 0;
    ASSERT_TRUE(m.cpu.ReadExternalIo(0x1256, v));
    EXPECT_EQ(v, 0x12);
    // Here the whole of BC is the port number, and the value is the 34h loaded just before the
    // OUT.
    ASSERT_TRUE(m.cpu.ReadExternalIo(0x1234, v));
    EXPECT_EQ(v, 0x34);
    uint16_t a = 0;
    m.cpu.GetRegister(kA, a);
    EXPECT_EQ(a, 0x12);
    // Port numbers are 16 bits wide, so 10000h is the first one out of range and the read has to
    // report failure.
    EXPECT_FALSE(m.cpu.ReadExternalIo(0x10000, v));
}

TEST(ExternalIo, InRegisterFromPortBcSetsParity) {
    Machine m;
    // Written directly rather than by an OUT instruction, so this test depends on the input path
    // alone. B = 02h and C = 34h form the port number 0234h.
    m.cpu.WriteExternalIo(0x0234, 0x81);
    m.Load(kCode, {0xED, 0x78});  // IN A,(C)
    m.cpu.SetPC(kCode);
    m.cpu.SetRegister(kBC, 0x0234);
    // H, N and C all start set, which makes it visible that the first two are cleared and the last
    // one is kept.
    m.cpu.SetRegister(kF, 0x13);
    m.cpu.Step();
    uint16_t a = 0;
    m.cpu.GetRegister(kA, a);
    EXPECT_EQ(a, 0x81);
    EXPECT_EQ(m.cpu.Flags(), 0x85);  // S, P/V even, C kept, H N cleared
}

// A value makes a round trip through an eight-bit port number given in the instruction. It goes
// out from A and comes back into E, a different register, so the check cannot be met by the value
// that the first load left in A.
TEST(InternalPorts, In0AndOut0ReachTheBuiltinRegisters) {
    Machine m;
    // LD A,81h; OUT0 (3Fh),A; IN0 E,(3Fh)
    m.Load(kCode, {0x3E, 0x81, 0xED, 0x39, 0x3F, 0xED, 0x18, 0x3F});
    m.cpu.SetPC(kCode);
    m.cpu.SetRegister(kF, 0x00);
    m.Steps(3);
    uint16_t e = 0;
    m.cpu.GetRegister(kE, e);
    EXPECT_EQ(e, 0x81);
    // Only IN0 computes flags in this sequence. For 81h it sets S and, with two bits set, even
    // parity: 80h + 04h.
    EXPECT_EQ(m.cpu.Flags(), 0x84);
    // The terms follow program order: the immediate load, OUT0, then IN0. The last two match the
    // counts in the port table.
    EXPECT_EQ(m.cpu.TotalCycles(), 2u + 5u + 4u);
}

// Covers a gap behind each kind of prefix. DD CB 00 07 differs from a valid indexed rotate only in
// its last byte, where 06h would select the memory operand. A step that cannot decode must leave
// the PC on the instruction and must not advance the counters or tick the host.
TEST(Undecodable, NothingChangesAndNoCyclesCount) {
    // The first element names its type because the list's element type is deduced from it; the
    // plain braces after it are then converted to that type.
    for (const std::vector<uint8_t>& code : {std::vector<uint8_t>{0xED, 0xFF}, {0xDD, 0x24}, {0xCB, 0x30},
                                            {0xDD, 0xCB, 0x00, 0x07}}) {
        Machine m;
        m.Load(kCode, code);
        m.cpu.SetPC(kCode);
        m.cpu.SetRegister(kA, 0x55);
        const StepResult r = m.cpu.Step();
        EXPECT_EQ(r.kind, StepKind::kUndecodable);
        EXPECT_EQ(r.cycles, 0u);
        EXPECT_EQ(m.cpu.GetPC(), kCode);
        EXPECT_EQ(m.cpu.TotalCycles(), 0u);
        EXPECT_EQ(m.cpu.InstructionCount(), 0u);
        EXPECT_EQ(m.host.ticks.size(), 0u);
    }
}

// Checks that execution and decodeForm accept the same byte patterns and agree on their length, so
// adding an instruction to one side alone fails here. The instructions really run, and one machine
// serves the whole sweep, so registers and memory carry over between patterns. The early breaks
// cut the sweep to 2812 patterns.
TEST(Decoding, AgreesWithTheRowDecoderOnEveryPrefixPair) {
    Machine m;
    m.cpu.SetMessageStream(nullptr);
    // Every first byte with every second byte (and a DD CB / FD CB final byte sweep).
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        for (uint32_t b1 = 0; b1 < 256; ++b1) {
            // The last byte matters only after DD CB and FD CB. The four values mix forms with a
            // memory operand, such as 06h and 46h, with 07h, which the undecodable test expects to
            // be refused. The fixed 05h before it serves as displacement or operand.
            for (uint32_t b3 : {0x06u, 0x07u, 0x46u, 0xFEu}) {
                const uint8_t bytes[] = {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), 0x05, static_cast<uint8_t>(b3)};
                DecodedForm form;
                const bool rows = decodeForm(bytes, form);
                // All four bytes are written again for each pattern, because an instruction run
                // earlier may have stored over them.
                for (uint32_t i = 0; i < 4; ++i) m.cpu.WritePhysical(0x5000 + i, bytes[i]);
                // Put back each time so that pushes, pops and loads of SP in earlier patterns do
                // not let the stack drift through memory over the sweep.
                m.cpu.SetRegister(kSP, 0x8000);
                uint32_t length = 0;
                const bool executed = m.cpu.ExecuteInstruction(0x5000, length);
                // Stops at the first mismatch and prints the bytes in hex, since one decoding
                // error could otherwise repeat for hundreds of patterns.
                ASSERT_EQ(executed, rows) << std::hex << b0 << " " << b1 << " " << b3;
                // The length is compared only for accepted patterns; a refused one has no
                // instruction to measure.
                if (rows) {
                    ASSERT_EQ(length, static_cast<uint32_t>(form.length));
                }
                // Without an index prefix the fourth byte does not affect decoding, so one pass is
                // enough.
                if (b0 != 0xDD && b0 != 0xFD) break;
            }
            // After an unprefixed opcode the second byte is at most an operand, so trying its
            // other 255 values would repeat the same decoding.
            if (b0 != 0xCB && b0 != 0xDD && b0 != 0xED && b0 != 0xFD) break;
        }
    }
}

}  // namespace
