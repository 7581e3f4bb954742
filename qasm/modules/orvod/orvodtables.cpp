// The OrvoD tables: instructions, registers, conditions, vectors, decoder
// suffixes and DDIR keywords. Instruction, register and suffix tables are
// sorted in byte order, as the core's binary search expects.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// F1 and F2 share the first module word; F3 is the second.
constexpr std::uint16_t w1(std::uint8_t f1, std::uint8_t f2 = 0) { return static_cast<std::uint16_t>(f1 | (f2 << 8)); }
// f1 goes to the low byte of the first module word and f2 to its high byte, while f3 alone fills
// the second word. JR with f1 0 and f2 0x01 therefore stores 0x0100, and ADD with f1 0x21 and f3
// 0x84 stores 0x0021 and 0x0084. The last member starts at zero in every row.
#define ROW(m, op, pat, f1, f2, f3, suf) {m, op, pat, w1(f1, f2), f3, suf, 0}
// For instructions without operands: the three field bytes are zero, so rows differ just in opcode
// and suffix column, as LDIW does with 0xEDE0 and 2.
#define IMPLIED(m, op, suf) ROW(m, op, kPatImplied, 0, 0, 0, suf)

// The prefix byte carried by the IX rows of the register table, as kFD is by the IY rows.
constexpr std::uint8_t kDD = 0xDD;
constexpr std::uint8_t kFD = 0xFD;

// The token word of a keyword row keeps the mask in its low byte and the
// value in its high byte.
constexpr std::uint16_t keyword(std::uint8_t mask, std::uint8_t value) {
    // keyword(0x0F, 0x09) gives 0x090F. In the rows below each value lies within its mask, and a
    // new row has to keep to that.
    return static_cast<std::uint16_t>(mask | (value << 8));
}

}  // namespace

// The opcode is not a unique key. CALL and CALR share 0x00C4 and differ in pattern and suffix
// column; RLC and RLCW share 0xCB00 and the pattern, and f1 (0x58 against 0x99) tells them apart;
// JR, LD, LDW and NOP all hold zero. Code that must know the instruction needs the pattern and
// module words too. A prefixed opcode keeps its prefix in the upper byte, as LDIR does with
// 0xEDB0. A new mnemonic goes at its sorted place; digits come before letters, so IN0 stands
// before INA.
InstructionRow kInstructions[] = {
    ROW("ADC", 0x0088, kPatArith, 0x00, 0, 0x80, 1),
    ROW("ADCW", 0x008C, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("ADD", 0x0080, kPatArith, 0x21, 0, 0x84, 1),
    ROW("ADDW", 0x0084, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("AND", 0x00A0, kPatLogic, 0x00, 0, 0x00, 1),
    ROW("ANDW", 0x00A4, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("BIT", 0xCB40, kPatBit, 0x00, 0, 0x00, 1),
    IMPLIED("BTEST", 0xEDCF, 0),
    ROW("CALL", 0x00C4, kPatJump, 0x00, 0, 0x00, 1),
    ROW("CALR", 0x00C4, kPatCalr, 0x00, 0, 0x00, 4),
    IMPLIED("CCF", 0x003F, 0),
    ROW("CP", 0x00B8, kPatLogic, 0x00, 0, 0x00, 1),
    IMPLIED("CPD", 0xEDA9, 0),
    IMPLIED("CPDR", 0xEDB9, 0),
    IMPLIED("CPI", 0xEDA1, 0),
    IMPLIED("CPIR", 0xEDB1, 0),
    ROW("CPL", 0x002F, kPatOptionalA, 0x00, 0, 0x00, 0),
    ROW("CPLW", 0xDD2F, kPatOptionalHL, 0x00, 0, 0x00, 0),
    ROW("CPW", 0x00BC, kPatWordAlu, 0x00, 0, 0x00, 1),
    IMPLIED("DAA", 0x0027, 0),
    ROW("DDIR", 0xDDC0, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("DEC", 0x0005, kPatSingle, 0xF9, 0, 0x00, 1),
    ROW("DECW", 0x000B, kPatSingle, 0xA1, 0, 0x00, 0),
    ROW("DI", 0xDDF3, kPatInterrupt, 0x00, 0, 0x00, 0),
    ROW("DIVUW", 0xCBB8, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("DJNZ", 0x0010, kPatJr, 0x00, 0, 0x00, 4),
    ROW("EI", 0xDDFB, kPatInterrupt, 0x00, 0, 0x00, 0),
    ROW("EX", 0x0008, kPatIndividual, 0x00, 0, 0x00, 2),
    IMPLIED("EXALL", 0xEDD9, 0),
    ROW("EXTS", 0xED65, kPatOptionalA, 0x00, 0, 0x00, 2),
    ROW("EXTSW", 0xED75, kPatOptionalHL, 0x00, 0, 0x00, 0),
    IMPLIED("EXX", 0x00D9, 0),
    IMPLIED("EXXX", 0xDDD9, 0),
    IMPLIED("EXXY", 0xFDD9, 0),
    IMPLIED("HALT", 0x0076, 0),
    ROW("IM", 0xED46, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("IN", 0x0040, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("IN0", 0xED30, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("INA", 0xEDDB, kPatIndividual, 0x40, 0, 0x00, 1),
    ROW("INAW", 0xFDDB, kPatIndividual, 0x80, 0, 0x00, 1),
    ROW("INC", 0x0004, kPatSingle, 0xF9, 0, 0x00, 1),
    ROW("INCW", 0x0003, kPatSingle, 0xA1, 0, 0x00, 0),
    IMPLIED("IND", 0xEDAA, 0),
    IMPLIED("INDR", 0xEDBA, 0),
    IMPLIED("INDRW", 0xEDFA, 0),
    IMPLIED("INDW", 0xEDEA, 0),
    IMPLIED("INI", 0xEDA2, 0),
    IMPLIED("INIR", 0xEDB2, 0),
    IMPLIED("INIRW", 0xEDF2, 0),
    IMPLIED("INIW", 0xEDE2, 0),
    ROW("INW", 0x00DD, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("JP", 0x00C2, kPatJump, 0x08, 0, 0x00, 1),
    ROW("JR", 0x0000, kPatJr, 0x00, 0x01, 0x00, 4),
    ROW("LD", 0x0000, kPatLoad, 0x40, 0, 0x00, 3),
    ROW("LDCTL", 0x00C8, kPatIndividual, 0x00, 0, 0x00, 2),
    IMPLIED("LDD", 0xEDA8, 0),
    IMPLIED("LDDR", 0xEDB8, 0),
    IMPLIED("LDDRW", 0xEDF8, 2),
    IMPLIED("LDDW", 0xEDE8, 2),
    IMPLIED("LDI", 0xEDA0, 0),
    IMPLIED("LDIR", 0xEDB0, 0),
    IMPLIED("LDIRW", 0xEDF0, 2),
    IMPLIED("LDIW", 0xEDE0, 2),
    ROW("LDW", 0x0000, kPatLoad, 0x00, 0, 0x00, 3),
    ROW("LEA", 0x0080, kPatLea, 0x80, 0, 0x00, 1),
    ROW("MLT", 0xED4C, kPatSingle, 0xA0, 0, 0x00, 0),
    IMPLIED("MTEST", 0xDDCF, 0),
    ROW("MULTUW", 0xCB98, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("MULTW", 0xCB90, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("NEG", 0xED44, kPatOptionalA, 0x00, 0, 0x00, 0),
    ROW("NEGW", 0xED54, kPatOptionalHL, 0x00, 0, 0x00, 0),
    IMPLIED("NOP", 0x0000, 0),
    ROW("OR", 0x00B0, kPatLogic, 0x00, 0, 0x00, 1),
    ROW("ORW", 0x00B4, kPatWordAlu, 0x00, 0, 0x00, 1),
    IMPLIED("OTDM", 0xED8B, 0),
    IMPLIED("OTDMR", 0xED9B, 0),
    IMPLIED("OTDR", 0xEDBB, 0),
    IMPLIED("OTDRW", 0xEDFB, 0),
    IMPLIED("OTIM", 0xED83, 0),
    IMPLIED("OTIMR", 0xED93, 0),
    IMPLIED("OTIR", 0xEDB3, 0),
    IMPLIED("OTIRW", 0xEDF3, 0),
    ROW("OUT", 0xED41, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("OUT0", 0xED01, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("OUTA", 0xEDD3, kPatIndividual, 0x40, 0, 0x00, 1),
    ROW("OUTAW", 0xFDD3, kPatIndividual, 0x80, 0, 0x00, 1),
    IMPLIED("OUTD", 0xEDAB, 0),
    IMPLIED("OUTDW", 0xEDEB, 0),
    IMPLIED("OUTI", 0xEDA3, 0),
    IMPLIED("OUTIW", 0xEDE3, 0),
    ROW("OUTW", 0xFD79, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("PEA", 0x00E5, kPatLea, 0x00, 0, 0x00, 1),
    ROW("POP", 0x00C1, kPatStack, 0x00, 0, 0x00, 2),
    ROW("PUSH", 0x00C5, kPatStack, 0x02, 0, 0x00, 3),
    ROW("RES", 0xCB80, kPatBit, 0x00, 0, 0x00, 1),
    ROW("RESC", 0xCDFF, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("RET", 0x00C0, kPatRet, 0x00, 0, 0x00, 0),
    IMPLIED("RETB", 0xED55, 0),
    IMPLIED("RETI", 0xED4D, 0),
    IMPLIED("RETN", 0xED45, 0),
    ROW("RL", 0xCB10, kPatSingle, 0x58, 0, 0x00, 1),
    IMPLIED("RLA", 0x0017, 0),
    ROW("RLC", 0xCB00, kPatSingle, 0x58, 0, 0x00, 1),
    IMPLIED("RLCA", 0x0007, 0),
    ROW("RLCW", 0xCB00, kPatSingle, 0x99, 0, 0x00, 1),
    IMPLIED("RLD", 0xED6F, 0),
    ROW("RLW", 0xCB10, kPatSingle, 0x99, 0, 0x00, 1),
    ROW("RR", 0xCB18, kPatSingle, 0x58, 0, 0x00, 1),
    IMPLIED("RRA", 0x001F, 0),
    ROW("RRC", 0xCB08, kPatSingle, 0x58, 0, 0x00, 1),
    IMPLIED("RRCA", 0x000F, 0),
    ROW("RRCW", 0xCB08, kPatSingle, 0x99, 0, 0x00, 1),
    IMPLIED("RRD", 0xED67, 0),
    ROW("RRW", 0xCB18, kPatSingle, 0x99, 0, 0x00, 1),
    ROW("RST", 0x00C7, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("SBC", 0x0098, kPatArith, 0x00, 0, 0x80, 1),
    ROW("SBCW", 0x009C, kPatWordAlu, 0x00, 0, 0x00, 1),
    IMPLIED("SCF", 0x0037, 0),
    ROW("SET", 0xCBC0, kPatBit, 0x00, 0, 0x00, 1),
    ROW("SETC", 0xCDF7, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("SLA", 0xCB20, kPatSingle, 0x58, 0, 0x00, 1),
    ROW("SLAW", 0xCB20, kPatSingle, 0x99, 0, 0x00, 1),
    IMPLIED("SLP", 0xED76, 0),
    ROW("SRA", 0xCB28, kPatSingle, 0x58, 0, 0x00, 1),
    ROW("SRAW", 0xCB28, kPatSingle, 0x99, 0, 0x00, 1),
    ROW("SRL", 0xCB38, kPatSingle, 0x58, 0, 0x00, 1),
    ROW("SRLW", 0xCB38, kPatSingle, 0x99, 0, 0x00, 1),
    ROW("SUB", 0x0090, kPatArith, 0x20, 0, 0x04, 1),
    ROW("SUBW", 0x0094, kPatWordAlu, 0x00, 0, 0x00, 1),
    ROW("SWAP", 0xED0E, kPatSingle, 0x81, 0, 0x00, 0),
    ROW("TST", 0xED04, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("TSTIO", 0xED74, kPatIndividual, 0x00, 0, 0x00, 0),
    ROW("XOR", 0x00A8, kPatLogic, 0x00, 0, 0x00, 1),
    ROW("XORW", 0x00AC, kPatWordAlu, 0x00, 0, 0x00, 1),
};
// Taken from the array itself, so adding a row needs no second edit. The division works just where
// the array's full type is visible, not through a pointer.
const std::int32_t kInstructionCount = sizeof kInstructions / sizeof kInstructions[0];

// Byte registers are numbered B 0 to L 5 and A 7; 6 is missing because Z80 encodings use it for
// the (HL) operand. BC, DE, HL and SP are pairs 0 to 3, which leaves AF no pair number, so it is a
// special register. IX and IY differ in number and prefix, while their halves use 0 for high and 1
// for low, and the prefix alone tells IXL from IYL. IXH and IXU are two names for one value, as
// are IYH and IYU. The apostrophe sorts before letters, which puts A' ahead of AF.
const RegisterRow kRegisters[] = {
    {"A", regValue(kRegByte, 7, 0)},        {"A'", regValue(kRegAltByte, 7, 0)},
    {"AF", regValue(kRegSpecial, 0, 0)},    {"AF'", regValue(kRegAltAF, 0, 0)},
    {"B", regValue(kRegByte, 0, 0)},        {"B'", regValue(kRegAltByte, 0, 0)},
    {"BC", regValue(kRegPair, 0, 0)},       {"BC'", regValue(kRegAltPair, 0, 0)},
    {"C", regValue(kRegByte, 1, 0)},        {"C'", regValue(kRegAltByte, 1, 0)},
    {"D", regValue(kRegByte, 2, 0)},        {"D'", regValue(kRegAltByte, 2, 0)},
    {"DE", regValue(kRegPair, 1, 0)},       {"DE'", regValue(kRegAltPair, 1, 0)},
    {"DSR", regValue(kRegSpecial, 2, 0)},   {"E", regValue(kRegByte, 3, 0)},
    {"E'", regValue(kRegAltByte, 3, 0)},    {"F", regValue(kRegSpecial, 8, 0)},
    {"H", regValue(kRegByte, 4, 0)},        {"H'", regValue(kRegAltByte, 4, 0)},
    {"HL", regValue(kRegPair, 2, 0)},       {"HL'", regValue(kRegAltPair, 2, 0)},
    {"I", regValue(kRegSpecial, 6, 0)},     {"IX", regValue(kRegIndex, 0, kDD)},
    {"IX'", regValue(kRegAltIndex, 0, kDD)}, {"IXH", regValue(kRegIndexHalf, 0, kDD)},
    {"IXL", regValue(kRegIndexHalf, 1, kDD)}, {"IXU", regValue(kRegIndexHalf, 0, kDD)},
    {"IY", regValue(kRegIndex, 1, kFD)},    {"IY'", regValue(kRegAltIndex, 1, kFD)},
    {"IYH", regValue(kRegIndexHalf, 0, kFD)}, {"IYL", regValue(kRegIndexHalf, 1, kFD)},
    {"IYU", regValue(kRegIndexHalf, 0, kFD)}, {"L", regValue(kRegByte, 5, 0)},
    {"L'", regValue(kRegAltByte, 5, 0)},    {"PC", regValue(kRegSpecial, 4, 0)},
    {"R", regValue(kRegSpecial, 7, 0)},     {"SP", regValue(kRegPair, 3, 0)},
    {"SR", regValue(kRegSpecial, 5, 0)},    {"XSR", regValue(kRegSpecial, 1, 0)},
    {"YSR", regValue(kRegSpecial, 3, 0)},
};
const std::int32_t kRegisterCount = sizeof kRegisters / sizeof kRegisters[0];

// Each row gives a name, its opposite and the code. Opposites name each other and differ in bit 0
// alone: z is 1 and nz 0, c is 3 and nc 2. Some codes have two names: m and s are 7, p and ns 6,
// pe and v 5, po and nv 4, so a code does not lead back to a single spelling.
const ConditionRow kConditions[] = {
    {"c", "nc", 3}, {"m", "p", 7},   {"nc", "c", 2},  {"ns", "s", 6},  {"nv", "v", 4},  {"nz", "z", 0},
    {"p", "m", 6},  {"pe", "po", 5}, {"po", "pe", 4}, {"s", "ns", 7},  {"v", "nv", 5},  {"z", "nz", 1},
};
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

// int2 and int3 carry the plain integers 4 and 8 in a pointer-typed member. Whoever reads it has
// to convert it back to a number and must not follow it.
const VectorRow kVectors[] = {
    {"int0", nullptr, nullptr}, {"int1", nullptr, nullptr}, {"int2", nullptr, reinterpret_cast<void*>(4)},
    {"int3", nullptr, reinterpret_cast<void*>(8)}, {"nmi", nullptr, nullptr}, {"reset", nullptr, nullptr},
};
const std::int32_t kVectorCount = sizeof kVectors / sizeof kVectors[0];

// Entries count by position: the jump mnemonic is at 0 and nc at 6, so inserting or deleting one
// shifts the conditions behind it. No null pointer ends the array.
const char* const kStructuredJumps[] = {"jr", "z", "nz", "c", "", "", "nc"};

const ModuleKeywordRow kSuffixes[] = {
    {".ib", keyword(0x03, 0x01)},    {".ib.lw", keyword(0x0F, 0x09)}, {".ib.w", keyword(0x0F, 0x05)},
    {".iblw", keyword(0x0F, 0x09)},  {".ibw", keyword(0x0F, 0x05)},   {".iw", keyword(0x03, 0x02)},
    {".iw.lw", keyword(0x0F, 0x0A)}, {".iw.w", keyword(0x0F, 0x06)},  {".iwlw", keyword(0x0F, 0x0A)},
    {".iww", keyword(0x0F, 0x06)},   {".lw", keyword(0x0C, 0x08)},    {".lw.ib", keyword(0x0F, 0x09)},
    {".lw.iw", keyword(0x0F, 0x0A)}, {".lwib", keyword(0x0F, 0x09)},  {".lwiw", keyword(0x0F, 0x0A)},
    {".n", keyword(0x30, 0x10)},     {".w", keyword(0x0C, 0x04)},     {".w.ib", keyword(0x0F, 0x05)},
    {".w.iw", keyword(0x0F, 0x06)},  {".wib", keyword(0x0F, 0x05)},   {".wiw", keyword(0x0F, 0x06)},
};
const std::int32_t kSuffixCount = sizeof kSuffixes / sizeof kSuffixes[0];

// The words equal those of the single suffixes .ib, .iw, .lw and .w, so both tables have to change
// together. Combinations have no row here.
const ModuleKeywordRow kDdirKeywords[] = {
    {"ib", keyword(0x03, 0x01)}, {"iw", keyword(0x03, 0x02)}, {"lw", keyword(0x0C, 0x08)}, {"w", keyword(0x0C, 0x04)},
};
const std::int32_t kDdirKeywordCount = sizeof kDdirKeywords / sizeof kDdirKeywords[0];

// Turns a combination of parts into a two-byte decoder prefix; out needs room for both bytes. With
// a w or lw part, the second byte is 0xC0 plus 1 for ib or 2 for iw, and the first byte tells w
// (0xDD) from lw (0xFD). Without one, the second byte is 0xC3 and the first tells ib from iw. So
// .ib.lw, value 0x09, becomes FD C1, and .iw alone, value 0x02, becomes FD C3.
void decoderWord(std::uint32_t value, std::uint8_t* out) {
    // Preset to the pair for ib alone, so each case sets just the bytes that differ.
    std::uint8_t first = 0xDD, second = 0xC3;
    switch (value & (kPartI | kPartData)) {
    case 0x1: break;
    case 0x2: first = 0xFD; break;
    case 0x4: second = 0xC0; break;
    case 0x5: second = 0xC1; break;
    case 0x6: second = 0xC2; break;
    case 0x8: first = 0xFD; second = 0xC0; break;
    case 0x9: first = 0xFD; second = 0xC1; break;
    case 0xA: first = 0xFD; second = 0xC2; break;
    // No part at all, or both bits of one part, leaves DD C3, the same pair as ib alone; the
    // output cannot tell these apart.
    default: break;
    }
    out[0] = first;
    out[1] = second;
}

}  // namespace orvod
