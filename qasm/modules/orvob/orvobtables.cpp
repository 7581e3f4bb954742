// The Orvo-family tables: instructions, registers, conditions, mode suffixes
// and the structured-assembly jumps. Both instruction tables are sorted by
// mnemonic in byte order, as the core's binary search expects.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// F1 and F2 share the first module word; F3 is the second.
constexpr std::uint16_t w1(std::uint8_t f1, std::uint8_t f2 = 0) { return static_cast<std::uint16_t>(f1 | (f2 << 8)); }

#define ROW(m, op, pat, f1, f2, f3, suf) {m, op, pat, w1(f1, f2), f3, suf, 0}

InstructionRow g_orvon[] = {
    ROW(".ASSUME", 0x00FF, 0, 0x00, 0, 0x00, 0),
    ROW("ADC", 0x0088, 3, 0x00, 0, 0x80, 6),
    ROW("ADD", 0x0080, 3, 0x01, 0, 0x80, 6),
    ROW("AND", 0x00A0, 4, 0x00, 0, 0x00, 6),
    ROW("BIT", 0xCB40, 8, 0x00, 0, 0x00, 6),
    // CALL selects its data size like JP does.
    ROW("CALL", 0x00C4, 9, 0x00, 0, 0x00, 7),
    ROW("CCF", 0x003F, 1, 0x00, 0, 0x00, 0),
    ROW("CP", 0x00B8, 4, 0x00, 0, 0x00, 6),
    ROW("CPD", 0xEDA9, 1, 0x00, 0, 0x00, 6),
    ROW("CPDR", 0xEDB9, 1, 0x00, 0, 0x00, 6),
    ROW("CPI", 0xEDA1, 1, 0x00, 0, 0x00, 6),
    ROW("CPIR", 0xEDB1, 1, 0x00, 0, 0x00, 6),
    ROW("CPL", 0x002F, 2, 0x00, 0, 0x00, 0),
    ROW("DAA", 0x0027, 1, 0x00, 0, 0x00, 0),
    ROW("DEC", 0x0005, 6, 0xF9, 0, 0x00, 6),
    ROW("DI", 0x00F3, 1, 0x00, 0, 0x00, 0),
    ROW("DJNZ", 0x0010, 10, 0x00, 0, 0x00, 6),
    ROW("EI", 0x00FB, 1, 0x00, 0, 0x00, 0),
    ROW("EX", 0x0008, 0, 0x00, 0, 0x00, 6),
    ROW("EXX", 0x00D9, 1, 0x00, 0, 0x00, 0),
    ROW("HALT", 0x0076, 1, 0x00, 0, 0x00, 0),
    ROW("IM", 0xED46, 0, 0x00, 0, 0x00, 0),
    ROW("IN", 0x0040, 0, 0x00, 0, 0x00, 0),
    ROW("IN0", 0xED30, 0, 0x00, 0, 0x00, 0),
    ROW("INC", 0x0004, 6, 0xF9, 0, 0x00, 6),
    ROW("IND", 0xEDAA, 1, 0x00, 0, 0x00, 6),
    ROW("IND2", 0xED8C, 1, 0x00, 0, 0x00, 0),
    ROW("IND2R", 0xED9C, 1, 0x00, 0, 0x00, 0),
    ROW("INDM", 0xED8A, 1, 0x00, 0, 0x00, 0),
    ROW("INDMR", 0xED9A, 1, 0x00, 0, 0x00, 0),
    ROW("INDR", 0xEDBA, 1, 0x00, 0, 0x00, 6),
    ROW("INI", 0xEDA2, 1, 0x00, 0, 0x00, 6),
    ROW("INI2", 0xED84, 1, 0x00, 0, 0x00, 0),
    ROW("INI2R", 0xED94, 1, 0x00, 0, 0x00, 0),
    ROW("INIM", 0xED82, 1, 0x00, 0, 0x00, 0),
    ROW("INIMR", 0xED92, 1, 0x00, 0, 0x00, 0),
    ROW("INIR", 0xEDB2, 1, 0x00, 0, 0x00, 6),
    ROW("JP", 0x00C2, 9, 0x08, 0, 0x00, 7),
    ROW("JR", 0x0000, 11, 0x00, 1, 0x00, 0),
    ROW("LD", 0x0000, 5, 0xC8, 0, 0x00, 7),
    ROW("LDD", 0xEDA8, 1, 0x00, 0, 0x00, 6),
    ROW("LDDR", 0xEDB8, 1, 0x00, 0, 0x00, 6),
    ROW("LDI", 0xEDA0, 1, 0x00, 0, 0x00, 6),
    ROW("LDIR", 0xEDB0, 1, 0x00, 0, 0x00, 6),
    ROW("LEA", 0x0002, 13, 0x80, 0, 0x00, 6),
    ROW("MLT", 0xED4C, 6, 0xA0, 0, 0x00, 0),
    ROW("NEG", 0xED44, 2, 0x00, 0, 0x00, 0),
    ROW("NOP", 0x0000, 1, 0x00, 0, 0x00, 0),
    ROW("OR", 0x00B0, 4, 0x00, 0, 0x00, 6),
    ROW("OTD2R", 0xEDBC, 1, 0x00, 0, 0x00, 0),
    ROW("OTDM", 0xED8B, 1, 0x00, 0, 0x00, 0),
    ROW("OTDMR", 0xED9B, 1, 0x00, 0, 0x00, 0),
    ROW("OTDR", 0xEDBB, 1, 0x00, 0, 0x00, 6),
    ROW("OTI2R", 0xEDB4, 1, 0x00, 0, 0x00, 0),
    ROW("OTIM", 0xED83, 1, 0x00, 0, 0x00, 0),
    ROW("OTIMR", 0xED93, 1, 0x00, 0, 0x00, 0),
    ROW("OTIR", 0xEDB3, 1, 0x00, 0, 0x00, 6),
    ROW("OUT", 0xED41, 0, 0x00, 0, 0x00, 0),
    ROW("OUT0", 0xED01, 0, 0x00, 0, 0x00, 0),
    ROW("OUTD", 0xEDAB, 1, 0x00, 0, 0x00, 6),
    ROW("OUTD2", 0xEDAC, 1, 0x00, 0, 0x00, 0),
    ROW("OUTI", 0xEDA3, 1, 0x00, 0, 0x00, 6),
    ROW("OUTI2", 0xEDA4, 1, 0x00, 0, 0x00, 0),
    ROW("PEA", 0x0065, 13, 0x00, 0, 0x00, 6),
    ROW("POP", 0x00C1, 12, 0x00, 0, 0x00, 6),
    ROW("PUSH", 0x00C5, 12, 0x02, 0, 0x00, 6),
    ROW("RES", 0xCB80, 8, 0x00, 0, 0x00, 6),
    ROW("RET", 0x00C0, 7, 0x00, 0, 0x00, 2),
    ROW("RETI", 0xED4D, 1, 0x00, 0, 0x00, 2),
    ROW("RETN", 0xED45, 1, 0x00, 0, 0x00, 2),
    ROW("RL", 0xCB10, 6, 0x58, 0, 0x00, 6),
    ROW("RLA", 0x0017, 1, 0x00, 0, 0x00, 0),
    ROW("RLC", 0xCB00, 6, 0x58, 0, 0x00, 6),
    ROW("RLCA", 0x0007, 1, 0x00, 0, 0x00, 0),
    ROW("RLD", 0xED6F, 1, 0x00, 0, 0x00, 0),
    ROW("RR", 0xCB18, 6, 0x58, 0, 0x00, 6),
    ROW("RRA", 0x001F, 1, 0x00, 0, 0x00, 0),
    ROW("RRC", 0xCB08, 6, 0x58, 0, 0x00, 6),
    ROW("RRCA", 0x000F, 1, 0x00, 0, 0x00, 0),
    ROW("RRD", 0xED67, 1, 0x00, 0, 0x00, 0),
    ROW("RSMIX", 0xED7E, 1, 0x00, 0, 0x00, 0),
    ROW("RST", 0x00C7, 0, 0x00, 0, 0x00, 6),
    ROW("SBC", 0x0098, 3, 0x00, 0, 0x80, 6),
    ROW("SCF", 0x0037, 1, 0x00, 0, 0x00, 0),
    ROW("SET", 0xCBC0, 8, 0x00, 0, 0x00, 6),
    ROW("SLA", 0xCB20, 6, 0x58, 0, 0x00, 6),
    ROW("SLP", 0xED76, 1, 0x00, 0, 0x00, 0),
    ROW("SRA", 0xCB28, 6, 0x58, 0, 0x00, 6),
    ROW("SRL", 0xCB38, 6, 0x58, 0, 0x00, 6),
    ROW("STMIX", 0xED7D, 1, 0x00, 0, 0x00, 0),
    ROW("SUB", 0x0090, 3, 0x00, 0, 0x00, 6),
    ROW("TST", 0xED04, 0, 0x00, 0, 0x00, 6),
    ROW("TSTIO", 0xED74, 0, 0x00, 0, 0x00, 0),
    ROW("XOR", 0x00A8, 4, 0x00, 0, 0x00, 6),
};

// OrvoB: the OrvoN rows without the OrvoN-only instructions; INC keeps only
// the length bit and LD lacks the OrvoN form flags.
InstructionRow g_orvob[] = {
    ROW("ADC", 0x0088, 3, 0x00, 0, 0x80, 6),
    ROW("ADD", 0x0080, 3, 0x01, 0, 0x80, 6),
    ROW("AND", 0x00A0, 4, 0x00, 0, 0x00, 6),
    ROW("BIT", 0xCB40, 8, 0x00, 0, 0x00, 6),
    ROW("CALL", 0x00C4, 9, 0x00, 0, 0x00, 7),
    ROW("CCF", 0x003F, 1, 0x00, 0, 0x00, 0),
    ROW("CP", 0x00B8, 4, 0x00, 0, 0x00, 6),
    ROW("CPD", 0xEDA9, 1, 0x00, 0, 0x00, 6),
    ROW("CPDR", 0xEDB9, 1, 0x00, 0, 0x00, 6),
    ROW("CPI", 0xEDA1, 1, 0x00, 0, 0x00, 6),
    ROW("CPIR", 0xEDB1, 1, 0x00, 0, 0x00, 6),
    ROW("CPL", 0x002F, 2, 0x00, 0, 0x00, 0),
    ROW("DAA", 0x0027, 1, 0x00, 0, 0x00, 0),
    ROW("DEC", 0x0005, 6, 0xF9, 0, 0x00, 6),
    ROW("DI", 0x00F3, 1, 0x00, 0, 0x00, 0),
    ROW("DJNZ", 0x0010, 10, 0x00, 0, 0x00, 6),
    ROW("EI", 0x00FB, 1, 0x00, 0, 0x00, 0),
    ROW("EX", 0x0008, 0, 0x00, 0, 0x00, 6),
    ROW("EXX", 0x00D9, 1, 0x00, 0, 0x00, 0),
    ROW("HALT", 0x0076, 1, 0x00, 0, 0x00, 0),
    ROW("IM", 0xED46, 0, 0x00, 0, 0x00, 0),
    ROW("IN", 0x0040, 0, 0x00, 0, 0x00, 0),
    ROW("IN0", 0xED30, 0, 0x00, 0, 0x00, 0),
    ROW("INC", 0x0004, 6, 0xF9, 0, 0x00, 1),
    ROW("IND", 0xEDAA, 1, 0x00, 0, 0x00, 6),
    ROW("INDR", 0xEDBA, 1, 0x00, 0, 0x00, 6),
    ROW("INI", 0xEDA2, 1, 0x00, 0, 0x00, 6),
    ROW("INIR", 0xEDB2, 1, 0x00, 0, 0x00, 6),
    ROW("JP", 0x00C2, 9, 0x08, 0, 0x00, 7),
    ROW("JR", 0x0000, 11, 0x00, 1, 0x00, 0),
    ROW("LD", 0x0000, 5, 0x40, 0, 0x00, 7),
    ROW("LDD", 0xEDA8, 1, 0x00, 0, 0x00, 6),
    ROW("LDDR", 0xEDB8, 1, 0x00, 0, 0x00, 6),
    ROW("LDI", 0xEDA0, 1, 0x00, 0, 0x00, 6),
    ROW("LDIR", 0xEDB0, 1, 0x00, 0, 0x00, 6),
    ROW("MLT", 0xED4C, 6, 0xA0, 0, 0x00, 0),
    ROW("NEG", 0xED44, 2, 0x00, 0, 0x00, 0),
    ROW("NOP", 0x0000, 1, 0x00, 0, 0x00, 0),
    ROW("OR", 0x00B0, 4, 0x00, 0, 0x00, 6),
    ROW("OTDM", 0xED8B, 1, 0x00, 0, 0x00, 0),
    ROW("OTDMR", 0xED9B, 1, 0x00, 0, 0x00, 0),
    ROW("OTDR", 0xEDBB, 1, 0x00, 0, 0x00, 6),
    ROW("OTIM", 0xED83, 1, 0x00, 0, 0x00, 0),
    ROW("OTIMR", 0xED93, 1, 0x00, 0, 0x00, 0),
    ROW("OTIR", 0xEDB3, 1, 0x00, 0, 0x00, 6),
    ROW("OUT", 0xED41, 0, 0x00, 0, 0x00, 0),
    ROW("OUT0", 0xED01, 0, 0x00, 0, 0x00, 0),
    ROW("OUTD", 0xEDAB, 1, 0x00, 0, 0x00, 6),
    ROW("OUTI", 0xEDA3, 1, 0x00, 0, 0x00, 6),
    ROW("POP", 0x00C1, 12, 0x00, 0, 0x00, 6),
    ROW("PUSH", 0x00C5, 12, 0x02, 0, 0x00, 6),
    ROW("RES", 0xCB80, 8, 0x00, 0, 0x00, 6),
    ROW("RET", 0x00C0, 7, 0x00, 0, 0x00, 2),
    ROW("RETI", 0xED4D, 1, 0x00, 0, 0x00, 2),
    ROW("RETN", 0xED45, 1, 0x00, 0, 0x00, 2),
    ROW("RL", 0xCB10, 6, 0x58, 0, 0x00, 6),
    ROW("RLA", 0x0017, 1, 0x00, 0, 0x00, 0),
    ROW("RLC", 0xCB00, 6, 0x58, 0, 0x00, 6),
    ROW("RLCA", 0x0007, 1, 0x00, 0, 0x00, 0),
    ROW("RLD", 0xED6F, 1, 0x00, 0, 0x00, 0),
    ROW("RR", 0xCB18, 6, 0x58, 0, 0x00, 6),
    ROW("RRA", 0x001F, 1, 0x00, 0, 0x00, 0),
    ROW("RRC", 0xCB08, 6, 0x58, 0, 0x00, 6),
    ROW("RRCA", 0x000F, 1, 0x00, 0, 0x00, 0),
    ROW("RRD", 0xED67, 1, 0x00, 0, 0x00, 0),
    ROW("RST", 0x00C7, 0, 0x00, 0, 0x00, 6),
    ROW("SBC", 0x0098, 3, 0x00, 0, 0x80, 6),
    ROW("SCF", 0x0037, 1, 0x00, 0, 0x00, 0),
    ROW("SET", 0xCBC0, 8, 0x00, 0, 0x00, 6),
    ROW("SLA", 0xCB20, 6, 0x58, 0, 0x00, 6),
    ROW("SLP", 0xED76, 1, 0x00, 0, 0x00, 0),
    ROW("SRA", 0xCB28, 6, 0x58, 0, 0x00, 6),
    ROW("SRL", 0xCB38, 6, 0x58, 0, 0x00, 6),
    ROW("SUB", 0x0090, 3, 0x00, 0, 0x00, 6),
    ROW("TST", 0xED04, 0, 0x00, 0, 0x00, 6),
    ROW("TSTIO", 0xED74, 0, 0x00, 0, 0x00, 0),
    ROW("XOR", 0x00A8, 4, 0x00, 0, 0x00, 6),
};

#undef ROW

constexpr std::uint8_t kDD = 0xDD;
constexpr std::uint8_t kFD = 0xFD;

}  // namespace

InstructionRow* orvonInstructions() { return g_orvon; }
std::int32_t orvonInstructionCount() { return static_cast<std::int32_t>(sizeof g_orvon / sizeof g_orvon[0]); }
InstructionRow* orvobInstructions() { return g_orvob; }
std::int32_t orvobInstructionCount() { return static_cast<std::int32_t>(sizeof g_orvob / sizeof g_orvob[0]); }

// Sorted by name in byte order ("A" before "A'" before "AF").
const RegisterRow kOrvoNRegisters[] = {
    {"A", regValue(kRegByte, 7, 0)},       {"A'", regValue(kRegAltByte, 7, 0)},
    {"AF", regValue(kRegSpecial, 0, 0)},   {"AF'", regValue(kRegAltAF, 0, 0)},
    {"B", regValue(kRegByte, 0, 0)},       {"B'", regValue(kRegAltByte, 0, 0)},
    {"BC", regValue(kRegPair, 0, 0)},      {"C", regValue(kRegByte, 1, 0)},
    {"C'", regValue(kRegAltByte, 1, 0)},   {"D", regValue(kRegByte, 2, 0)},
    {"D'", regValue(kRegAltByte, 2, 0)},   {"DE", regValue(kRegPair, 1, 0)},
    {"DE'", regValue(kRegAltPair, 1, 0)},  {"E", regValue(kRegByte, 3, 0)},
    {"E'", regValue(kRegAltByte, 3, 0)},   {"F", regValue(kRegSpecial, 8, 0)},
    {"H", regValue(kRegByte, 4, 0)},       {"H'", regValue(kRegAltByte, 4, 0)},
    {"HL", regValue(kRegPair, 2, 0)},      {"I", regValue(kRegSpecial, 6, 0)},
    {"IX", regValue(kRegIndex, 0, kDD)},   {"IX'", regValue(kRegAltIndex, 0, kDD)},
    {"IXH", regValue(kRegIndexHalf, 0, kDD)}, {"IXL", regValue(kRegIndexHalf, 1, kDD)},
    {"IXU", regValue(kRegIndexHalf, 0, kDD)}, {"IY", regValue(kRegIndex, 1, kFD)},
    {"IY'", regValue(kRegAltIndex, 1, kFD)},  {"IYH", regValue(kRegIndexHalf, 0, kFD)},
    {"IYL", regValue(kRegIndexHalf, 1, kFD)}, {"IYU", regValue(kRegIndexHalf, 0, kFD)},
    {"L", regValue(kRegByte, 5, 0)},       {"L'", regValue(kRegAltByte, 5, 0)},
    {"MB", regValue(kRegSpecial, 9, 0)},   {"R", regValue(kRegSpecial, 7, 0)},
    {"SP", regValue(kRegPair, 3, 0)},
};
const std::int32_t kOrvoNRegisterCount = sizeof kOrvoNRegisters / sizeof kOrvoNRegisters[0];

const RegisterRow kOrvoBRegisters[] = {
    {"A", regValue(kRegByte, 7, 0)},       {"A'", regValue(kRegAltByte, 7, 0)},
    {"AF", regValue(kRegSpecial, 0, 0)},   {"AF'", regValue(kRegAltAF, 0, 0)},
    {"B", regValue(kRegByte, 0, 0)},       {"B'", regValue(kRegAltByte, 0, 0)},
    {"BC", regValue(kRegPair, 0, 0)},      {"C", regValue(kRegByte, 1, 0)},
    {"C'", regValue(kRegAltByte, 1, 0)},   {"D", regValue(kRegByte, 2, 0)},
    {"D'", regValue(kRegAltByte, 2, 0)},   {"DE", regValue(kRegPair, 1, 0)},
    {"DE'", regValue(kRegAltPair, 1, 0)},  {"E", regValue(kRegByte, 3, 0)},
    {"E'", regValue(kRegAltByte, 3, 0)},   {"F", regValue(kRegSpecial, 8, 0)},
    {"H", regValue(kRegByte, 4, 0)},       {"H'", regValue(kRegAltByte, 4, 0)},
    {"HL", regValue(kRegPair, 2, 0)},      {"I", regValue(kRegSpecial, 6, 0)},
    {"IX", regValue(kRegIndex, 0, kDD)},   {"IX'", regValue(kRegAltIndex, 0, kDD)},
    {"IY", regValue(kRegIndex, 1, kFD)},   {"IY'", regValue(kRegAltIndex, 1, kFD)},
    {"L", regValue(kRegByte, 5, 0)},       {"L'", regValue(kRegAltByte, 5, 0)},
    {"R", regValue(kRegSpecial, 7, 0)},    {"SP", regValue(kRegPair, 3, 0)},
};
const std::int32_t kOrvoBRegisterCount = sizeof kOrvoBRegisters / sizeof kOrvoBRegisters[0];

// Sorted without regard to case; the inverse serves structured assembly.
const ConditionRow kConditions[] = {
    {"c", "nc", 3}, {"m", "p", 7},   {"nc", "c", 2},  {"ns", "s", 6},  {"nv", "v", 4},   {"nz", "z", 0},
    {"p", "m", 6},  {"pe", "po", 5}, {"po", "pe", 4}, {"s", "ns", 7},  {"v", "nv", 5},   {"z", "nz", 1},
};
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

// Element 0 the unconditional jump, then the condition per relational test;
// the two empty texts are tests without a single condition.
const char* const kStructuredJumps[] = {"jp", "z", "nz", "c", "", "", "nc"};

// Mode suffixes sorted by lower-case name. The token word keeps the mask in
// its low byte and the value in its high byte.
namespace {
constexpr std::uint16_t suffix(std::uint8_t mask, std::uint8_t value) { return static_cast<std::uint16_t>(mask | (value << 8)); }
}  // namespace
const ModuleKeywordRow kSuffixes[] = {
    {".il", suffix(0x03, 0x02)},   {".il.l", suffix(0x0F, 0x0A)}, {".il.s", suffix(0x0F, 0x06)},
    {".ill", suffix(0x0F, 0x0A)},  {".ils", suffix(0x0F, 0x06)},  {".is", suffix(0x03, 0x01)},
    {".is.l", suffix(0x0F, 0x09)}, {".is.s", suffix(0x0F, 0x05)}, {".isl", suffix(0x0F, 0x09)},
    {".iss", suffix(0x0F, 0x05)},  {".l", suffix(0x0C, 0x08)},    {".l.il", suffix(0x0F, 0x0A)},
    {".l.is", suffix(0x0F, 0x09)}, {".lil", suffix(0x0F, 0x0A)},  {".lis", suffix(0x0F, 0x09)},
    {".s", suffix(0x0C, 0x04)},    {".s.il", suffix(0x0F, 0x06)}, {".s.is", suffix(0x0F, 0x05)},
    {".sil", suffix(0x0F, 0x06)},  {".sis", suffix(0x0F, 0x05)},
};
const std::int32_t kSuffixCount = sizeof kSuffixes / sizeof kSuffixes[0];

}  // namespace orvob
