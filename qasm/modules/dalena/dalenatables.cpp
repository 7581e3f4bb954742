// DalenA tables: instructions (base word, pattern, row flags, argument),
// registers, conditions, and the vectors and structured-assembly jumps that
// DalenA and Mirrix share. Sorted as the core's binary searches expect.
#include <array>

#include "qasm/modules/dalena/dalena.h"

namespace dalena {

namespace {

// Static lookup data that describes DalenA's syntax and encoding. A mnemonic leads to a base word
// and to the pattern that says how its operands are parsed, while the register, condition and
// vector rows supply the numbers for those operands. A base word alone does not identify an
// instruction: ADD and MPYA both start at 0x8000, and only pattern and flags tell them apart. The
// instruction rows are writable and reached through two accessors, whereas the other tables are
// constant and exported with their counts. Keep the array size equal to the rows written, since
// missing initialisers would leave empty rows at the end.
std::array<InstructionRow, 30> g_dalena = {{
    {"ABS", 0x9007, 2, 0x00, 0, 0, 0},   {"ADD", 0x8000, 4, 0x00, 0x8400, 0, 0}, {"AND", 0xA000, 4, 0x00, 0x8400, 0, 0},
    {"CALL", 0x4800, 3, 0x00, 0, 0, 0},  {"CCF", 0x9402, 1, 0x00, 0, 0, 0},      {"CIEF", 0x9404, 1, 0x00, 0, 0, 0},
    {"COPF", 0x9408, 1, 0x00, 0, 0, 0},  {"CP", 0x6000, 4, 0x00, 0x8400, 0, 0},  {"DEC", 0x9005, 2, 0x00, 0, 0, 0},
    {"INC", 0x9004, 2, 0x00, 0, 0, 0},   {"JP", 0x4C00, 3, 0x00, 0, 0, 0},       {"LD", 0x0000, 6, 0x00, 0, 0, 0},
    {"MLD", 0xA000, 5, 0x02, 0, 0, 0},   {"MPYA", 0x8000, 5, 0x0A, 0, 0, 0},     {"MPYS", 0x2000, 5, 0x0A, 0, 0, 0},
    {"NEG", 0x9006, 2, 0x00, 0, 0, 0},   {"NOP", 0x0000, 1, 0x00, 0, 0, 0},      {"OR", 0xC000, 4, 0x00, 0x8400, 0, 0},
    {"POP", 0x0050, 7, 0x27, 0, 0, 0},   {"PUSH", 0x0050, 7, 0x00, 0x046F, 0, 0}, {"RET", 0x0065, 1, 0x00, 0, 0, 0},
    {"RL", 0x9001, 2, 0x00, 0, 0, 0},    {"RR", 0x9000, 2, 0x00, 0, 0, 0},       {"SCF", 0x9403, 1, 0x00, 0, 0, 0},
    {"SIEF", 0x9405, 1, 0x00, 0, 0, 0},  {"SLL", 0x9003, 2, 0x00, 0, 0, 0},      {"SOPF", 0x9409, 1, 0x00, 0, 0, 0},
    {"SRA", 0x9002, 2, 0x00, 0, 0, 0},   {"SUB", 0x2000, 4, 0x00, 0x8400, 0, 0}, {"XOR", 0xE000, 4, 0x00, 0x8400, 0, 0},
}};

}  // namespace

// Hands out the table itself, not a copy, so a write through the pointer changes what later
// lookups see.
InstructionRow* dalenaInstructions() { return g_dalena.data(); }
std::int32_t dalenaInstructionCount() { return static_cast<std::int32_t>(g_dalena.size()); }

// The bus class uses each number from 0 to 15 once, and D0-D3 are numbered 4n + 3, so D2 is 0xB.
// Digits sort before letters, which puts P2 ahead of PC.
const RegisterRow kDalenARegisters[] = {
    {"A", regValue(kClassBus, 3)},      {"BUS", regValue(kClassBus, 0)},   {"D0", regValue(kClassData, 0x3)},
    {"D1", regValue(kClassData, 0x7)},  {"D2", regValue(kClassData, 0xB)}, {"D3", regValue(kClassData, 0xF)},
    {"EXT0", regValue(kClassBus, 8)},   {"EXT1", regValue(kClassBus, 9)},  {"EXT2", regValue(kClassBus, 10)},
    {"EXT3", regValue(kClassBus, 11)},  {"EXT4", regValue(kClassBus, 12)}, {"EXT5", regValue(kClassBus, 13)},
    {"EXT6", regValue(kClassBus, 14)},  {"EXT7", regValue(kClassBus, 15)}, {"P", regValue(kClassBus, 7)},
    {"P0", regValue(kClassPointer, 0)}, {"P1", regValue(kClassPointer, 1)}, {"P2", regValue(kClassPointer, 2)},
    {"PC", regValue(kClassBus, 6)},     {"SR", regValue(kClassBus, 4)},    {"STACK", regValue(kClassBus, 5)},
    {"X", regValue(kClassBus, 1)},      {"Y", regValue(kClassBus, 2)},
};
const std::int32_t kDalenARegisterCount = sizeof kDalenARegisters / sizeof kDalenARegisters[0];

// The second name is the opposite condition, and its code differs only in bit 4: c is 0x14 and nc
// is 0x04. Synonyms share a code, as eq and z do with 0x15, so a code cannot be turned back into
// one name.
const ConditionRow kDalenAConditions[] = {
    {"c", "nc", 0x14},   {"eq", "ne", 0x15},  {"ie", "nie", 0x11}, {"mi", "pl", 0x17},   {"nc", "c", 0x04},
    {"ne", "eq", 0x05},  {"nie", "ie", 0x01}, {"nov", "ov", 0x06}, {"nu0", "u0", 0x02},  {"nu1", "u1", 0x03},
    {"nz", "z", 0x05},   {"ov", "nov", 0x16}, {"pl", "mi", 0x07},  {"u0", "nu0", 0x12},  {"u1", "nu1", 0x13},
    {"uge", "ult", 0x14}, {"ult", "uge", 0x04}, {"z", "nz", 0x15},
};
const std::int32_t kDalenAConditionCount = sizeof kDalenAConditions / sizeof kDalenAConditions[0];

// Positions within the vector section; the section comes from the descriptor.
const VectorRow kVectors[] = {
    {"int0", nullptr, reinterpret_cast<void*>(std::uintptr_t{3})},
    {"int1", nullptr, reinterpret_cast<void*>(std::uintptr_t{2})},
    {"int2", nullptr, reinterpret_cast<void*>(std::uintptr_t{1})},
    {"reset", nullptr, reinterpret_cast<void*>(std::uintptr_t{0})},
};
// Row order is by name and says nothing about position: reset comes last here but has position 0.
const std::int32_t kVectorCount = sizeof kVectors / sizeof kVectors[0];

// The jump, then the conditions for ==, !=, <, >, <=, >=; the two tests
// without a condition of their own are empty.
const char* const kStructuredJumps[] = {"jp", "eq", "ne", "ult", "", "", "uge"};

}  // namespace dalena
