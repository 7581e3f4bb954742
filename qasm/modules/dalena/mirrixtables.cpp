// Mirrix tables: instructions (base word, pattern, row flags, argument),
// registers and conditions, sorted as the core's binary searches expect.
#include <array>

#include "qasm/modules/dalena/mirrix.h"

namespace dalena::mirrix {

namespace {

// Rows must stay in ascending character order, with digits before letters: NOP, NOP0, NOP1, NORM.
// The array size is written out, so it has to change with the rows; a size too large would leave
// empty rows at the end and break the order. Split the way immediate() splits its word, 0x9400
// means width 9 and 0x7400 width 7, both with a second word permitted. NOP and NOP0 share base
// word 0, so a base word does not identify a single name.
std::array<InstructionRow, 46> g_mirrix = {{
    {"ABS", 0x2C00, 2, 0x0080, 0, 0, 0},       {"ADD", 0x4000, 4, 0x0380, 0x9400, 0, 0},
    {"AND", 0x6000, 4, 0x0380, 0x9400, 0, 0},  {"BRANCH", 0xC4A0, 7, 0x0010, 0, 0, 0},
    {"CALL", 0x0A00, 9, 0x0080, 0, 0, 0},      {"CCF", 0x1001, 1, 0, 0, 0, 0},
    {"CIEF", 0x1008, 1, 0, 0, 0, 0},           {"CLAMP", 0x2A00, 8, 0, 0, 0, 0},
    {"CLR", 0x1200, 7, 0x0087, 0, 0, 0},       {"CLRF", 0x1000, 7, 0x8000, 0, 0, 0},
    {"COPF", 0x1002, 1, 0, 0, 0, 0},           {"CP", 0x1C00, 4, 0x0100, 0x7400, 0, 0},
    {"CPI", 0x0200, 7, 0x8000, 0, 0, 0},       {"DEC", 0x5C00, 2, 0x0080, 0x0100, 0, 0},
    {"INC", 0x4C00, 2, 0x0080, 0x0100, 0, 0},  {"JP", 0x0800, 9, 0x0080, 0, 0, 0},
    {"LD", 0xC000, 6, 0, 0, 0, 0},             {"LOOP", 0x1400, 9, 0, 0, 0, 0},
    {"MLD", 0x9000, 5, 0x0002, 0, 0, 0},       {"MOVE", 0x3000, 10, 0, 0, 0, 0},
    {"MPYA", 0xA000, 5, 0x000A, 0, 0, 0},      {"MPYS", 0xB000, 5, 0x000A, 0, 0, 0},
    {"NEG", 0x2E00, 2, 0x0080, 0, 0, 0},       {"NOP", 0x0000, 1, 0, 0, 0, 0},
    {"NOP0", 0x0000, 1, 0, 0, 0, 0},           {"NOP1", 0xFFFF, 1, 0, 0, 0, 0},
    {"NORM", 0x1600, 2, 0, 0, 0, 0},           {"OR", 0x7000, 4, 0x0380, 0x9400, 0, 0},
    {"POP", 0x1A00, 11, 0, 0, 0, 0},           {"PUSH", 0x1800, 11, 0x5400, 0, 0, 0},
    {"REP", 0x0400, 7, 0x7067, 0, 0, 0},       {"RESET", 0x0600, 8, 0, 0, 0, 0},
    {"RET", 0x0C00, 8, 0, 0, 0, 0},            {"RETI", 0x0D00, 8, 0, 0, 0, 0},
    {"RL", 0x2200, 2, 0x0080, 0, 0, 0},        {"RR", 0x2400, 2, 0x0080, 0, 0, 0},
    {"SCF", 0x0E01, 1, 0, 0, 0, 0},            {"SETF", 0x0E00, 7, 0x8000, 0, 0, 0},
    {"SIEF", 0x0E08, 1, 0, 0, 0, 0},           {"SLL", 0x2000, 2, 0x0480, 0, 0, 0},
    {"SOPF", 0x0E02, 1, 0, 0, 0, 0},           {"SRA", 0x2600, 2, 0x0480, 0, 0, 0},
    {"SRL", 0x2800, 2, 0x0480, 0, 0, 0},       {"SUB", 0x5000, 4, 0x0380, 0x9400, 0, 0},
    {"TEST", 0x1E00, 4, 0x0100, 0x7400, 0, 0}, {"XOR", 0x8000, 4, 0x0380, 0x9400, 0, 0},
}};

}  // namespace

// Hands out the table itself, not a copy, so a write through the pointer changes it for every
// later user.
InstructionRow* instructions() { return g_mirrix.data(); }
std::int32_t instructionCount() { return static_cast<std::int32_t>(g_mirrix.size()); }

// Sorted by name, so P0 to P3 come before PAR0. The class decides which branch of readOperand() a
// name takes. The data and pointer registers step by 2 because prefixWord() adds the bank into bit
// 0. A and AH, like P and PH, are two names for one number.
const RegisterRow kRegisters[] = {
    {"A", regValue(kClassReg, 0x00)},     {"AG", regValue(kClassReg, 0x02)},    {"AH", regValue(kClassReg, 0x00)},
    {"AL", regValue(kClassReg, 0x01)},    {"ASR", regValue(kClassReg, 0x0F)},   {"BUS", regValue(kClassReg, 0x03)},
    {"D0", regValue(kClassData, 0x00)},   {"D1", regValue(kClassData, 0x02)},   {"D2", regValue(kClassData, 0x04)},
    {"D3", regValue(kClassData, 0x06)},   {"FP", regValue(kClassFrame, 0x08)},  {"IOP", regValue(kClassPort, 0x0C)},
    {"LC", regValue(kClassReg, 0x09)},    {"MLR", regValue(kClassReg, 0x0A)},   {"NCR", regValue(kClassReg, 0x1A)},
    {"P", regValue(kClassReg, 0x18)},     {"P0", regValue(kClassPointer, 0x10)}, {"P1", regValue(kClassPointer, 0x12)},
    {"P2", regValue(kClassPointer, 0x14)}, {"P3", regValue(kClassPointer, 0x16)}, {"PAR0", regValue(kClassParam, 0x0D)},
    {"PAR1", regValue(kClassParam, 0x0E)}, {"PC", regValue(kClassReg, 0x04)},   {"PH", regValue(kClassReg, 0x18)},
    {"PL", regValue(kClassReg, 0x19)},    {"SP", regValue(kClassReg, 0x07)},    {"SR", regValue(kClassReg, 0x0B)},
    {"X", regValue(kClassReg, 0x05)},     {"Y", regValue(kClassReg, 0x06)},
};
const std::int32_t kRegisterCount = sizeof kRegisters / sizeof kRegisters[0];

// Each row holds a name, the name of its opposite and the code. Opposite codes follow no common
// bit pattern (c 4 and nc 3, ie 5 and nie 7), so inverting takes a second lookup by name, and
// every opposite must have a row of its own. Synonyms repeat a code: z is eq, nz is ne, uge is nc,
// ult is c and plus is pl. Inverting pl twice gives plus, with the same code 0xC.
const ConditionRow kConditions[] = {
    {"c", "nc", 0x4},    {"eq", "ne", 0x1},  {"f", "t", 0xF},    {"ie", "nie", 0x5},  {"mi", "plus", 0x6},
    {"nc", "c", 0x3},    {"ne", "eq", 0x2},  {"nie", "ie", 0x7}, {"nov", "ov", 0x8},  {"nu0", "u0", 0x9},
    {"nu1", "u1", 0xA},  {"nz", "z", 0x2},   {"ov", "nov", 0xB}, {"pl", "mi", 0xC},   {"plus", "mi", 0xC},
    {"t", "f", 0x0},     {"u0", "nu0", 0xD}, {"u1", "nu1", 0xE}, {"uge", "ult", 0x3}, {"ult", "uge", 0x4},
    {"z", "nz", 0x1},
};
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

}  // namespace dalena::mirrix
