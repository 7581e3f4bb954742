// The Velk, Velk+ and VelkDSP tables: instructions, registers, conditions,
// operand keywords, vectors and the VelkDSP operation and mode tables.
#include <algorithm>
#include <cstring>
#include <vector>

#include "qasm/modules/velk/velk.h"

namespace velk {

namespace {

// Builds the lookup tables for two instruction sets: mnemonic rows, register names, conditions,
// vectors and operation numbers. Instruction rows come from constexpr calls, while the register
// sets are assembled and sorted once during static initialization. The accessors near the end hand
// out a pointer and a count into that one stored table without copying, so callers share it.
// Static initializers in other source files must not depend on the register sets, because these
// may not have been built yet.
constexpr InstructionRow row(const char* m, std::uint8_t o1, std::uint8_t o2, std::uint16_t pattern,
                             std::uint16_t flags, std::uint16_t argument = 0) {
    // The first opcode goes into the low byte and the second into the high byte. CALL with 0xD6
    // and 0xD4 gives 0xD4D6, and a row with a zero second opcode keeps just the first, as 0x12 for
    // ADC.
    return InstructionRow{m, static_cast<std::uint16_t>(o1 | (o2 << 8)), pattern, flags, argument, 0, 0};
}

// Sorted by mnemonic, as the core's binary search expects.
InstructionRow g_velk[] = {
    row("ADC", 0x12, 0x00, 7, 0x00),   row("ADD", 0x02, 0x00, 7, 0x00),   row("AND", 0x52, 0x00, 7, 0x00),
    row("BCLR", 0x52, 0xFF, 12, 0x00), row("BCOM", 0xB2, 0x00, 12, 0x00), row("BSET", 0x42, 0x00, 12, 0x00),
    row("BTJ", 0xF6, 0x00, 4, 0x85),   row("BTJNZ", 0xF6, 0x80, 4, 0x05), row("BTJZ", 0xF6, 0x00, 4, 0x05),
    row("CALL", 0xD6, 0xD4, 1, 0x00),  row("CCF", 0xEF, 0x00, 0, 0x00),   row("CLR", 0xB0, 0x00, 5, 0x00),
    row("COM", 0x60, 0x00, 5, 0x00),   row("CP", 0xA2, 0x00, 7, 0x00),    row("DA", 0x40, 0x00, 5, 0x00),
    row("DEC", 0x00, 0x00, 5, 0x00),   row("DECW", 0x80, 0x00, 6, 0x60),  row("DI", 0x8F, 0x00, 0, 0x00),
    row("DJNZ", 0x0A, 0x00, 3, 0x00),  row("EI", 0x9F, 0x00, 0, 0x00),    row("HALT", 0x7F, 0x00, 0, 0x00),
    row("INC", 0x20, 0x0E, 6, 0x51),   row("INCW", 0xA0, 0x00, 6, 0x60),  row("IRET", 0xBF, 0x00, 0, 0x00),
    row("JP", 0x0D, 0x30, 1, 0x00),    row("JR", 0x0B, 0x00, 2, 0x00),    row("LD", 0x08, 0x00, 8, 0x00),
    row("LDC", 0xC2, 0xD2, 9, 0x00),   row("LDCI", 0xC3, 0xD3, 10, 0x00), row("LDE", 0x82, 0x92, 9, 0x00),
    row("LDEI", 0x83, 0x93, 10, 0x00), row("LDX", 0x94, 0x00, 11, 0x00),  row("NOP", 0xFF, 0x00, 0, 0x00),
    row("OR", 0x42, 0x00, 7, 0x00),    row("POP", 0x50, 0x00, 5, 0x00),   row("PUSH", 0x70, 0x00, 5, 0x00),
    row("RCF", 0xCF, 0x00, 0, 0x00),   row("RET", 0xAF, 0x00, 0, 0x00),   row("RL", 0x90, 0x00, 5, 0x00),
    row("RLC", 0x10, 0x00, 5, 0x00),   row("RR", 0xE0, 0x00, 5, 0x00),    row("RRC", 0xC0, 0x00, 5, 0x00),
    row("SBC", 0x32, 0x00, 7, 0x00),   row("SCF", 0xDF, 0x00, 0, 0x00),   row("SRA", 0xD0, 0x00, 5, 0x00),
    row("SRP", 0x31, 0x00, 6, 0x80),   row("STOP", 0x6F, 0x00, 0, 0x00),  row("SUB", 0x22, 0x00, 7, 0x00),
    row("SWAP", 0xF0, 0x00, 5, 0x00),  row("TCM", 0x62, 0x00, 7, 0x00),   row("TM", 0x72, 0x00, 7, 0x00),
    row("WDH", 0x4F, 0x00, 0, 0x00),   row("WDT", 0x5F, 0x00, 0, 0x00),   row("XOR", 0xB2, 0x00, 7, 0x00),
};

// Kept in mnemonic order like g_velk, so a new row belongs at its sorted place. Opcode values
// alone do not identify a row: LDI and MOD both hold 0xE0 and differ in their pattern, 2 against
// 4.
InstructionRow g_dsp[] = {
    row("ADD", 0xA0, 0x00, 1, 0x00, 0), row("BRA", 0xE4, 0x00, 6, 0x00, 0),  row("DSP", 0x87, 0x00, 0, 0x00, 0),
    row("LD", 0x80, 0x90, 5, 0x0B, 3),  row("LDI", 0xE0, 0x00, 2, 0x00, 0),  row("MLD", 0xC0, 0x00, 3, 0x00, 0),
    row("MOD", 0xE0, 0x00, 4, 0x00, 0), row("MPYA", 0x00, 0x00, 3, 0x00, 0), row("MPYS", 0x40, 0x00, 3, 0x00, 0),
    row("ST", 0x90, 0x00, 5, 0x03, 0),  row("SUB", 0xB0, 0x00, 1, 0x00, 0),
};

// Source form of a register before its class is known; sortedSet and dspSet combine the number
// with a class through regValue.
struct Named {
    const char* name;
    std::uint8_t number;
};

// Working registers R0-R15 and pairs RR0-RR14, common to every Velk set.
void addWorking(std::vector<RegisterRow>& rows) {
    // The rows keep pointers to these names, so the names must outlive the call; string literals
    // do.
    static const char* const kWorking[16] = {"R0", "R1", "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                             "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};
    static const char* const kPairs[8] = {"RR0", "RR2", "RR4", "RR6", "RR8", "RR10", "RR12", "RR14"};
    for (std::uint32_t i = 0; i < 16; ++i) rows.push_back({kWorking[i], regValue(kRegWorking, i)});
    // A pair takes the number of its even first register, hence the doubling: index 3 is RR6 with
    // number 6.
    for (std::uint32_t i = 0; i < 8; ++i) rows.push_back({kPairs[i], regValue(kRegPair, 2 * i)});
}

// Collects the optional working registers and the named ones of a single class, then sorts them
// together. The lists can therefore be written in any order, but a name must not occur twice,
// since the sort leaves equal names in no fixed order.
std::vector<RegisterRow> sortedSet(bool working, std::initializer_list<Named> named, std::uint16_t cls) {
    std::vector<RegisterRow> rows;
    if (working) addWorking(rows);
    for (const Named& n : named) rows.push_back({n.name, regValue(cls, n.number)});
    // strcmp orders by character and not by number, so R10 to R15 come between R1 and R2. A search
    // of these rows has to use the same order.
    std::sort(rows.begin(), rows.end(),
              [](const RegisterRow& a, const RegisterRow& b) { return std::strcmp(a.name, b.name) < 0; });
    return rows;
}

const std::vector<RegisterRow> g_velkRegs = sortedSet(
    true,
    {{"FLAGS", 0xFC}, {"IMR", 0xFB}, {"IPR", 0xF9}, {"IRQ", 0xFA}, {"P0", 0x00},  {"P01M", 0xF8}, {"P1", 0x01},
     {"P2", 0x02},    {"P2M", 0xF6}, {"P3", 0x03},  {"P3M", 0xF7}, {"PRE0", 0xF5}, {"PRE1", 0xF3}, {"RP", 0xFD},
     {"SIO", 0xF0},   {"SPH", 0xFE}, {"SPL", 0xFF}, {"T0", 0xF4},  {"T1", 0xF2},   {"TMR", 0xF1}},
    kRegNamed);

// SP and SPL are two names for number 0xFF. With the 24 working rows this set has 27 entries.
const std::vector<RegisterRow> g_plusShortRegs = sortedSet(true, {{"RP", 0xFD}, {"SP", 0xFF}, {"SPL", 0xFF}}, kRegNamed);

// Several names may share one number, as SP, SPL and STKPTR do with 0xFF. Going from a number back
// to a name is therefore ambiguous, while going from name to number is not.
const std::vector<RegisterRow> g_plusMappedRegs = sortedSet(
    true,
    {{"FLAG", 0xFC},   {"IMASK", 0xFB},  {"IMR", 0xFB},    {"IREQ", 0xFA},   {"IRQ", 0xFA},    {"PTACTL", 0xD2},
     {"PTAIN", 0xD0},  {"PTAOUT", 0xD1}, {"PTASFR", 0xD3}, {"PTBCTL", 0xD6}, {"PTBIN", 0xD4},  {"PTBOUT", 0xD5},
     {"PTBSFR", 0xD7}, {"REGPTR", 0xFD}, {"RP", 0xFD},     {"SP", 0xFF},     {"SPL", 0xFF},    {"STKPTR", 0xFF},
     {"T0ARHI", 0xC6}, {"T0ARLO", 0xC4}, {"T0VAL", 0xCC},  {"T1ARHI", 0xC7}, {"T1ARLO", 0xC5}, {"T1VAL", 0xCD},
     {"T2AUTO", 0xC8}, {"T2VAL", 0xCA},  {"T3AUTO", 0xC9}, {"T3VAL", 0xCB},  {"TCTLHI", 0xC1}, {"TCTLLO", 0xC0},
     {"WDTHI", 0xC3},  {"WDTLO", 0xC2}},
    kRegNamed);

// Joins two register classes, which sortedSet cannot do in one call because it applies a single
// class to its whole list.
std::vector<RegisterRow> dspSet() {
    std::vector<RegisterRow> rows =
        sortedSet(false, {{"R0", 0}, {"R1", 1}, {"R2", 2}, {"R3", 3}}, kRegPointer);
    for (const Named& n : {Named{"ADC", 0x03}, Named{"ADCC0", 0x0B}, Named{"DAC", 0x03}})
        rows.push_back({n.name, regValue(kRegHardware, n.number)});
    // The hardware names were appended behind the sorted pointers, so the whole set is sorted
    // again; ADC, ADCC0 and DAC end up before R0.
    std::sort(rows.begin(), rows.end(),
              [](const RegisterRow& a, const RegisterRow& b) { return std::strcmp(a.name, b.name) < 0; });
    return rows;
}
const std::vector<RegisterRow> g_dspRegs = dspSet();

// Takes the array by reference so that its length is deduced. A plain pointer does not compile
// here, which rules out a wrong count.
template <typename T, std::size_t N>
constexpr std::int32_t countOf(const T (&)[N]) {
    return static_cast<std::int32_t>(N);
}

}  // namespace

// The pointer is not const, so a change made through it alters the one table that later callers
// get.
InstructionRow* velkInstructions() { return g_velk; }
std::int32_t velkInstructionCount() { return countOf(g_velk); }
InstructionRow* dspInstructions() { return g_dsp; }
std::int32_t dspInstructionCount() { return countOf(g_dsp); }

// The vector is const and lives until the program ends, so the returned pointer stays valid after
// the call.
RegisterSet velkRegisters() { return {g_velkRegs.data(), static_cast<std::int32_t>(g_velkRegs.size())}; }
RegisterSet plusShortRegisters() { return {g_plusShortRegs.data(), static_cast<std::int32_t>(g_plusShortRegs.size())}; }
RegisterSet plusMappedRegisters() { return {g_plusMappedRegs.data(), static_cast<std::int32_t>(g_plusMappedRegs.size())}; }
RegisterSet dspRegisters() { return {g_dspRegs.data(), static_cast<std::int32_t>(g_dspRegs.size())}; }

// Codes of opposite conditions differ just in bit 3: eq is 0x6 and ne is 0xE. Some codes have two
// names, such as c and ult with 0x7, or nc and uge with 0xF. A new row must keep the name order.
const ConditionRow kVelkConditions[] = {
    {"c", "nc", 0x7},   {"eq", "ne", 0x6},  {"f", "t", 0x0},    {"ge", "lt", 0x9},   {"gt", "le", 0xA},
    {"le", "gt", 0x2},  {"lt", "ge", 0x1},  {"mi", "PL", 0x5},  {"nc", "c", 0xF},    {"ne", "eq", 0xE},
    {"nov", "ov", 0xC}, {"nz", "z", 0xE},   {"ov", "nov", 0x4}, {"pl", "mi", 0xD},   {"t", "f", 0x8},
    {"uge", "ult", 0xF}, {"ugt", "ule", 0xB}, {"ule", "ugt", 0x3}, {"ult", "uge", 0x7}, {"z", "nz", 0x6},
};
const std::int32_t kVelkConditionCount = countOf(kVelkConditions);

// These conditions carry no opposite name, so code that inverts a condition has to expect null
// here. The values need 16 bits, unlike the four-bit codes above.
const ConditionRow kDspConditions[] = {
    {"l", nullptr, 0x0083}, {"n", nullptr, 0x8300}, {"nz", nullptr, 0x0080}, {"ov", nullptr, 0x8281}, {"t", nullptr, 0x8182},
};
const std::int32_t kDspConditionCount = countOf(kDspConditions);

const ModuleKeywordRow kVelkKeywords[] = {
    {".ER", static_cast<std::uint16_t>(kTokDotER)},
    {".R", static_cast<std::uint16_t>(kTokDotR)},
    {".RR", static_cast<std::uint16_t>(kTokDotRR)},
    {".WRG", static_cast<std::uint16_t>(kTokDotWRG)},
};
const std::int32_t kVelkKeywordCount = countOf(kVelkKeywords);

// The cast drops const from a string literal, so the section text must not be written through this
// pointer. The last field starts as null.
#define VECTOR(name, section) VectorRow{name, const_cast<char*>(section), nullptr}
const VectorRow kVelkVectors[] = {
    VECTOR("irq0", "$Vector80"), VECTOR("irq1", "$Vector81"), VECTOR("irq2", "$Vector82"), VECTOR("irq3", "$Vector83"),
    VECTOR("irq4", "$Vector84"), VECTOR("irq5", "$Vector85"), VECTOR("reset", "$Vector86"),
};
const std::int32_t kVelkVectorCount = countOf(kVelkVectors);

// Interrupt sources have a second name for the same section: t0 and irq0 both give $Vector80, int0
// and irq1 both give $Vector81. Two rows with one section are therefore intended to coexist here.
const VectorRow kPlusVectors[] = {
    VECTOR("int0", "$Vector81"), VECTOR("int1", "$Vector83"),  VECTOR("int2", "$Vector84"), VECTOR("irq0", "$Vector80"),
    VECTOR("irq1", "$Vector81"), VECTOR("irq2", "$Vector82"),  VECTOR("irq3", "$Vector83"), VECTOR("irq4", "$Vector84"),
    VECTOR("irq5", "$Vector85"), VECTOR("reset", "$Vector86"), VECTOR("t0", "$Vector80"),   VECTOR("t1", "$Vector82"),
    VECTOR("t2", "$Vector85"),   VECTOR("wrap", "$Vector87"),
};
const std::int32_t kPlusVectorCount = countOf(kPlusVectors);
#undef VECTOR

// The first entry is the jump mnemonic, and the conditions after it are names found in
// kVelkConditions. Position matters, so entries must not be reordered.
const char* const kVelkStructuredJumps[] = {"jr", "eq", "ne", "ult", "ugt", "ule", "uge", ""};
const char* const kDspStructuredJumps[] = {"bra", "", "", "", "", "", ""};

// The eight values cover 0 to 7 once each and so fit in three bits. Rows are in name order, not in
// value order.
const NamedValue kDspModOperations[] = {
    {"ABS", 7}, {"DEC", 5}, {"INC", 4}, {"NEG", 6}, {"ROL", 1}, {"ROR", 0}, {"SHL", 3}, {"SHR", 2},
};
const std::int32_t kDspModOperationCount = countOf(kDspModOperations);

// The numbers 0 to 7 each appear once, and the other eight cells hold 0xFF, which lies outside
// that range and must be tested for before a cell is used as a mode.
const std::uint8_t kMldModes[4][4] = {
    {0xFF, 0x00, 0x01, 0xFF},
    {0x02, 0x03, 0x04, 0xFF},
    {0x05, 0x06, 0x07, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF},
};

}  // namespace velk
