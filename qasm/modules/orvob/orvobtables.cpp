// The Orvo-family tables: instructions, registers, conditions, mode suffixes
// and the structured-assembly jumps. Both instruction tables are sorted by
// mnemonic in byte order, as the core's binary search expects.
#include <array>
#include <cstddef>

#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// OrvoB's instructions and registers are a subset of OrvoN's, so each row is
// written once, marked with the sets it belongs to, and the two tables are
// drawn from the one list when compiled (keeping its order).
constexpr std::uint8_t kN = 1;
// N and B are separate bits, so one mask can name either set or both (kNB is 3) and membership is
// tested with a bitwise AND.
constexpr std::uint8_t kB = 2;
constexpr std::uint8_t kNB = kN | kB;

// Pairs a finished table row with the mask of sets it belongs to. The mask is needed only for the
// selection below; rowsIn copies out the row alone, so the core never sees it. Instruction and
// register rows share this wrapper.
template <typename Row>
struct SetRow {
    std::uint8_t sets;
    Row row;
};

// Counts the rows that carry the Set bit. It has to work at compile time because its result
// becomes the size of a std::array. A kNB row counts once for each set, and a mnemonic with
// separate N and B rows, such as INC, also adds one to each.
template <std::uint8_t Set, typename Row, std::size_t N>
constexpr std::size_t countIn(const SetRow<Row> (&rows)[N]) {
    std::size_t count = 0;
    for (const SetRow<Row>& r : rows) count += (r.sets & Set) ? 1 : 0;
    return count;
}

// Copies the rows that carry the Set bit into an array of exactly Count elements. Count must come
// from countIn with the same Set and the same list: a smaller one would index past the end of the
// array, a larger one would leave blank rows after the last name and spoil the sorted order.
template <std::uint8_t Set, std::size_t Count, typename Row, std::size_t N>
constexpr std::array<Row, Count> rowsIn(const SetRow<Row> (&rows)[N]) {
    // The braces give the elements a value before the loop fills them, which a constexpr function
    // needs under the rules before C++20.
    std::array<Row, Count> out{};
    std::size_t at = 0;
    // One forward pass that never reorders: if the source list is sorted, the selected rows are
    // sorted too.
    for (const SetRow<Row>& r : rows)
        if (r.sets & Set) out[at++] = r.row;
    return out;
}

// F1 and F2 share the first module word; F3 is the second.
constexpr std::uint16_t w1(std::uint8_t f1, std::uint8_t f2 = 0) { return static_cast<std::uint16_t>(f1 | (f2 << 8)); }

// Spares each row the nested braces and packs f1 and f2 into one word: JR's 0 and 1 become 0x0100,
// LD's 0xC8 and 0 become 0x00C8. For machine instructions the op word holds the prefix in its high
// byte and the opcode in its low byte, so LDIR's 0xEDB0 stands for the bytes ED B0.
#define ROW(sets, m, op, pat, f1, f2, f3, suf) {sets, {m, op, pat, w1(f1, f2), f3, suf, 0}}

// New rows must go in at their byte-order place, where digits come before letters: IN0 precedes
// INC because '0' is 30h and 'C' is 43h, and .ASSUME is first because '.' is 2Eh. A mnemonic may
// be written twice only when the two masks do not overlap, as with INC and LD; otherwise one table
// would hold the name twice and a binary search could land on either row.
constexpr SetRow<InstructionRow> kInstructions[] = {
    ROW(kN, ".ASSUME", 0x00FF, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "ADC", 0x0088, kPatArith, 0x00, 0, 0x80, 6),
    ROW(kNB, "ADD", 0x0080, kPatArith, 0x01, 0, 0x80, 6),
    ROW(kNB, "AND", 0x00A0, kPatLogic, 0x00, 0, 0x00, 6),
    ROW(kNB, "BIT", 0xCB40, kPatBit, 0x00, 0, 0x00, 6),
    // CALL selects its data size like JP does.
    ROW(kNB, "CALL", 0x00C4, kPatJump, 0x00, 0, 0x00, 7),
    ROW(kNB, "CCF", 0x003F, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "CP", 0x00B8, kPatLogic, 0x00, 0, 0x00, 6),
    ROW(kNB, "CPD", 0xEDA9, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "CPDR", 0xEDB9, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "CPI", 0xEDA1, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "CPIR", 0xEDB1, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "CPL", 0x002F, kPatOptionalA, 0x00, 0, 0x00, 0),
    ROW(kNB, "DAA", 0x0027, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "DEC", 0x0005, kPatUnary, 0xF9, 0, 0x00, 6),
    ROW(kNB, "DI", 0x00F3, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "DJNZ", 0x0010, kPatDjnz, 0x00, 0, 0x00, 6),
    ROW(kNB, "EI", 0x00FB, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "EX", 0x0008, kPatMisc, 0x00, 0, 0x00, 6),
    ROW(kNB, "EXX", 0x00D9, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "HALT", 0x0076, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "IM", 0xED46, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "IN", 0x0040, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "IN0", 0xED30, kPatMisc, 0x00, 0, 0x00, 0),
    // On OrvoB, INC keeps only the length bit.
    ROW(kN, "INC", 0x0004, kPatUnary, 0xF9, 0, 0x00, 6),
    ROW(kB, "INC", 0x0004, kPatUnary, 0xF9, 0, 0x00, 1),
    ROW(kNB, "IND", 0xEDAA, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "IND2", 0xED8C, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "IND2R", 0xED9C, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "INDM", 0xED8A, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "INDMR", 0xED9A, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "INDR", 0xEDBA, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "INI", 0xEDA2, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "INI2", 0xED84, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "INI2R", 0xED94, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "INIM", 0xED82, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "INIMR", 0xED92, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "INIR", 0xEDB2, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "JP", 0x00C2, kPatJump, 0x08, 0, 0x00, 7),
    ROW(kNB, "JR", 0x0000, kPatJr, 0x00, 1, 0x00, 0),
    // On OrvoB, LD lacks the OrvoN form flags.
    ROW(kN, "LD", 0x0000, kPatLoad, 0xC8, 0, 0x00, 7),
    ROW(kB, "LD", 0x0000, kPatLoad, 0x40, 0, 0x00, 7),
    ROW(kNB, "LDD", 0xEDA8, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "LDDR", 0xEDB8, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "LDI", 0xEDA0, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "LDIR", 0xEDB0, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "LEA", 0x0002, kPatLea, 0x80, 0, 0x00, 6),
    ROW(kNB, "MLT", 0xED4C, kPatUnary, 0xA0, 0, 0x00, 0),
    ROW(kNB, "NEG", 0xED44, kPatOptionalA, 0x00, 0, 0x00, 0),
    ROW(kNB, "NOP", 0x0000, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OR", 0x00B0, kPatLogic, 0x00, 0, 0x00, 6),
    ROW(kN, "OTD2R", 0xEDBC, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTDM", 0xED8B, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTDMR", 0xED9B, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTDR", 0xEDBB, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "OTI2R", 0xEDB4, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTIM", 0xED83, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTIMR", 0xED93, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OTIR", 0xEDB3, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kNB, "OUT", 0xED41, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "OUT0", 0xED01, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "OUTD", 0xEDAB, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "OUTD2", 0xEDAC, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "OUTI", 0xEDA3, kPatImplied, 0x00, 0, 0x00, 6),
    ROW(kN, "OUTI2", 0xEDA4, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "PEA", 0x0065, kPatLea, 0x00, 0, 0x00, 6),
    ROW(kNB, "POP", 0x00C1, kPatStack, 0x00, 0, 0x00, 6),
    ROW(kNB, "PUSH", 0x00C5, kPatStack, 0x02, 0, 0x00, 6),
    ROW(kNB, "RES", 0xCB80, kPatBit, 0x00, 0, 0x00, 6),
    ROW(kNB, "RET", 0x00C0, kPatRet, 0x00, 0, 0x00, 2),
    ROW(kNB, "RETI", 0xED4D, kPatImplied, 0x00, 0, 0x00, 2),
    ROW(kNB, "RETN", 0xED45, kPatImplied, 0x00, 0, 0x00, 2),
    ROW(kNB, "RL", 0xCB10, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "RLA", 0x0017, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RLC", 0xCB00, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "RLCA", 0x0007, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RLD", 0xED6F, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RR", 0xCB18, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "RRA", 0x001F, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RRC", 0xCB08, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "RRCA", 0x000F, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RRD", 0xED67, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kN, "RSMIX", 0xED7E, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "RST", 0x00C7, kPatMisc, 0x00, 0, 0x00, 6),
    ROW(kNB, "SBC", 0x0098, kPatArith, 0x00, 0, 0x80, 6),
    ROW(kNB, "SCF", 0x0037, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "SET", 0xCBC0, kPatBit, 0x00, 0, 0x00, 6),
    ROW(kNB, "SLA", 0xCB20, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "SLP", 0xED76, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "SRA", 0xCB28, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kNB, "SRL", 0xCB38, kPatUnary, 0x58, 0, 0x00, 6),
    ROW(kN, "STMIX", 0xED7D, kPatImplied, 0x00, 0, 0x00, 0),
    ROW(kNB, "SUB", 0x0090, kPatArith, 0x00, 0, 0x00, 6),
    ROW(kNB, "TST", 0xED04, kPatMisc, 0x00, 0, 0x00, 6),
    ROW(kNB, "TSTIO", 0xED74, kPatMisc, 0x00, 0, 0x00, 0),
    ROW(kNB, "XOR", 0x00A8, kPatLogic, 0x00, 0, 0x00, 6),
};

#undef ROW

// Both counts are taken from the list itself, so adding or removing a row resizes the tables with
// no number to keep in step.
constexpr std::size_t kOrvoNInstructionCount = countIn<kN>(kInstructions);
constexpr std::size_t kOrvoBInstructionCount = countIn<kB>(kInstructions);
// Writable: the core marks rows and counts their use.
std::array<InstructionRow, kOrvoNInstructionCount> g_orvon = rowsIn<kN, kOrvoNInstructionCount>(kInstructions);
// Each set has its own copy of the shared rows, so a mark or count the core writes into one table
// does not show up in the other.
std::array<InstructionRow, kOrvoBInstructionCount> g_orvob = rowsIn<kB, kOrvoBInstructionCount>(kInstructions);

// The index prefix bytes are stored in the register value itself. An encoder can then emit
// regPrefix(r) without asking whether it holds IX or IY, and the rest of the instruction is built
// the same way for both.
constexpr std::uint8_t kDD = 0xDD;
constexpr std::uint8_t kFD = 0xFD;

// Sorted by name in byte order ("A" before "A'" before "AF").
constexpr SetRow<RegisterRow> kRegisters[] = {
    {kNB, {"A", regValue(kRegByte, 7, 0)}},          {kNB, {"A'", regValue(kRegAltByte, 7, 0)}},
    {kNB, {"AF", regValue(kRegSpecial, 0, 0)}},      {kNB, {"AF'", regValue(kRegAltAF, 0, 0)}},
    {kNB, {"B", regValue(kRegByte, 0, 0)}},          {kNB, {"B'", regValue(kRegAltByte, 0, 0)}},
    {kNB, {"BC", regValue(kRegPair, 0, 0)}},         {kNB, {"C", regValue(kRegByte, 1, 0)}},
    {kNB, {"C'", regValue(kRegAltByte, 1, 0)}},      {kNB, {"D", regValue(kRegByte, 2, 0)}},
    {kNB, {"D'", regValue(kRegAltByte, 2, 0)}},      {kNB, {"DE", regValue(kRegPair, 1, 0)}},
    {kNB, {"DE'", regValue(kRegAltPair, 1, 0)}},     {kNB, {"E", regValue(kRegByte, 3, 0)}},
    {kNB, {"E'", regValue(kRegAltByte, 3, 0)}},      {kNB, {"F", regValue(kRegSpecial, 8, 0)}},
    {kNB, {"H", regValue(kRegByte, 4, 0)}},          {kNB, {"H'", regValue(kRegAltByte, 4, 0)}},
    {kNB, {"HL", regValue(kRegPair, 2, 0)}},         {kNB, {"I", regValue(kRegSpecial, 6, 0)}},
    {kNB, {"IX", regValue(kRegIndex, 0, kDD)}},      {kNB, {"IX'", regValue(kRegAltIndex, 0, kDD)}},
    {kN, {"IXH", regValue(kRegIndexHalf, 0, kDD)}},  {kN, {"IXL", regValue(kRegIndexHalf, 1, kDD)}},
    {kN, {"IXU", regValue(kRegIndexHalf, 0, kDD)}},  {kNB, {"IY", regValue(kRegIndex, 1, kFD)}},
    {kNB, {"IY'", regValue(kRegAltIndex, 1, kFD)}},  {kN, {"IYH", regValue(kRegIndexHalf, 0, kFD)}},
    {kN, {"IYL", regValue(kRegIndexHalf, 1, kFD)}},  {kN, {"IYU", regValue(kRegIndexHalf, 0, kFD)}},
    {kNB, {"L", regValue(kRegByte, 5, 0)}},          {kNB, {"L'", regValue(kRegAltByte, 5, 0)}},
    {kN, {"MB", regValue(kRegSpecial, 9, 0)}},       {kNB, {"R", regValue(kRegSpecial, 7, 0)}},
    {kNB, {"SP", regValue(kRegPair, 3, 0)}},
};

// Unlike the instruction tables, these stay constexpr and cannot be written. The OrvoB selection
// drops the index halves and MB. IXH and IXU are two names for one register, both code 0 with
// prefix DD, and so are IYH and IYU with prefix FD.
constexpr auto kOrvoNRegisterRows = rowsIn<kN, countIn<kN>(kRegisters)>(kRegisters);
constexpr auto kOrvoBRegisterRows = rowsIn<kB, countIn<kB>(kRegisters)>(kRegisters);

}  // namespace

// The pointer leads to the first element of a static array, so it stays valid for the whole run
// and the caller must not free it. Use it together with the matching count, since the array has no
// end marker.
InstructionRow* orvonInstructions() { return g_orvon.data(); }
std::int32_t orvonInstructionCount() { return static_cast<std::int32_t>(g_orvon.size()); }
InstructionRow* orvobInstructions() { return g_orvob.data(); }
std::int32_t orvobInstructionCount() { return static_cast<std::int32_t>(g_orvob.size()); }

// These point straight into the constexpr arrays above without copying. As the addresses are
// constants, the pointers are set before dynamic initialization starts and can be used from other
// static initializers.
const RegisterRow* const kOrvoNRegisters = kOrvoNRegisterRows.data();
const std::int32_t kOrvoNRegisterCount = static_cast<std::int32_t>(kOrvoNRegisterRows.size());
const RegisterRow* const kOrvoBRegisters = kOrvoBRegisterRows.data();
const std::int32_t kOrvoBRegisterCount = static_cast<std::int32_t>(kOrvoBRegisterRows.size());

// Sorted without regard to case; the inverse serves structured assembly.
const ConditionRow kConditions[] = {
    {"c", "nc", 3}, {"m", "p", 7},   {"nc", "c", 2},  {"ns", "s", 6},  {"nv", "v", 4},   {"nz", "z", 0},
    {"p", "m", 6},  {"pe", "po", 5}, {"po", "pe", 4}, {"s", "ns", 7},  {"v", "nv", 5},   {"z", "nz", 1},
};
// In each row the inverse condition's code differs from the row's own in bit 0 alone: z is 1 and
// nz 0, pe is 5 and po 4. A new row must keep this and needs its inverse as a row too. Several
// codes have two names: m and s are both 7, v and pe both 5.
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

// Element 0 the unconditional jump, then the condition per relational test;
// the two empty texts are tests without a single condition.
const char* const kStructuredJumps[] = {"jp", "z", "nz", "c", "", "", "nc"};

// Mode suffixes sorted by lower-case name. The token word keeps the mask in
// its low byte and the value in its high byte.
namespace {
// Mask 0Ch with value 08h, the row for .l, packs to 080Ch. A value should set no bits outside its
// mask.
constexpr std::uint16_t suffix(std::uint8_t mask, std::uint8_t value) { return static_cast<std::uint16_t>(mask | (value << 8)); }
}  // namespace
// The value holds two independent two-bit fields. The names .is and .il set bits 0-1 to 1 or 2
// under mask 03h; .s and .l set bits 2-3 to 4 or 8 under mask 0Ch. A combined name sets both under
// mask 0Fh: .lil is 08h + 02h = 0Ah, and .sis is 04h + 01h = 05h. The halves may come in either
// order, with or without the inner dot, so .l.il, .il.l, .lil and .ill share one word. The dot
// sorts before letters, which puts .il.l ahead of .ill.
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
