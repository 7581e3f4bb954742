// The DalenB and DalenC tables: instructions, registers, conditions, vectors
// and the structured-assembly branches. The instruction rows are written
// grouped by operand pattern and sorted by mnemonic once, in byte order, as
// the core's binary search expects.
#include <algorithm>
#include <array>
#include <cstring>

#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {

// mnemonic, base word, pattern, operand flags, width, shift, mode adjustment
constexpr InstructionRow row(const char* m, std::uint16_t base, std::uint16_t pattern, std::uint16_t flags = 0,
                             std::uint8_t width = 0, std::uint8_t shift = 0, std::uint32_t adjustment = 0) {
    // Width goes in the low byte and shift in the high byte: width 3 with shift 9, as for LAAR,
    // packs to 0x0903. A shift without a width, as for BIT, packs to 0x0800. The last member
    // starts at zero in every row.
    return InstructionRow{m, base, pattern, flags, static_cast<std::uint16_t>(width | (shift << 8)), adjustment, 0};
}

// The pattern number decides which handler reads the operands, and the remaining columns only tell
// that handler what to accept and where to put it. The two rows of pattern 10 are told apart by
// base word in handleDalenBSpecial, so their words must match its constants. A base word of 0x0000
// is a real opcode, that of SACH, and does not mark an empty row. Two mnemonics may share a word,
// but each mnemonic may stand here only once, since rows are looked up by name.
constexpr std::array kDalenBRows = {
    // pattern 1
    row("ABS", 0xD619, 1), row("APAC", 0xD618, 1), row("ASR", 0xD60F, 1), row("BACC", 0xB000, 1),
    row("CALA", 0xB001, 1, 0x1000), row("CMPL", 0xD615, 1), row("CNFD", 0xD68C, 1), row("CNFP", 0xD68D, 1),
    row("LARR", 0xD616, 1), row("LSR", 0xD613, 1), row("NEG", 0xD60D, 1), row("NOP", 0x7880, 1),
    row("PAC", 0xD612, 1), row("POP", 0xD61A, 1), row("PUSH", 0xD61B, 1), row("RET", 0xD60E, 1),
    row("RETT", 0xD614, 1), row("ROVM", 0xD684, 1), row("RSXM", 0xD686, 1), row("RTC", 0xD694, 1),
    row("SARR", 0xD617, 1), row("SFL", 0xD610, 1), row("SOVM", 0xD685, 1), row("SPAC", 0xD611, 1),
    row("SSXM", 0xD687, 1), row("STC", 0xD695, 1), row("TBLW", 0x7900, 1), row("ZAC", 0xD200, 1),
    row("ZAP", 0xC000, 1),
    // pattern 2
    row("B", 0xBB80, 2, 0, 16), row("BANZ", 0xBF80, 2, 0, 16), row("BBNZ", 0xBA80, 2, 0, 16),
    row("BBZ", 0xB480, 2, 0, 16), row("BGEZ", 0xB180, 2, 0, 16), row("BGZ", 0xB880, 2, 0, 16),
    row("BLEZ", 0xB980, 2, 0, 16), row("BLZ", 0xB380, 2, 0, 16), row("BNZ", 0xB680, 2, 0, 16),
    row("BRBNZ", 0x5000, 2, 0x0203, 16), row("BRBZ", 0x1000, 2, 0x0203, 16), row("BZ", 0xBC80, 2, 0, 16),
    row("CALL", 0xB280, 2, 0, 16), row("MAC", 0x8800, 2, 0x0003, 16), row("MACD", 0x8900, 2, 0x0002, 16),
    row("RB", 0xDD00, 2, 0x2000), row("RBNZ", 0xD100, 2, 0x2000), row("RBZ", 0xDE00, 2, 0x2000),
    row("SALB", 0xBE00, 2, 0x0003, 16), row("SBZ", 0xBD00, 2, 0x0003, 16),
    // pattern 4
    row("ADDK", 0xD000, 4, 0, 8), row("ADLK", 0xC005, 4, 0x0080, 16), row("ADRK", 0xD800, 4, 0, 9),
    row("ANDK", 0xC002, 4, 0x0080, 16), row("CMPR", 0xD604, 4, 0, 2), row("INH", 0xDC01, 4, 0, 4, 4),
    row("INL", 0xC008, 4, 0, 4, 4), row("LAAR", 0xC004, 4, 0, 3, 9), row("LACK", 0xD200, 4, 0, 8),
    row("LALK", 0xC007, 4, 0x0080, 16), row("LARP", 0x7888, 4, 0, 3), row("LDPK", 0xD600, 4, 0, 8),
    row("MPYK", 0xF000, 4, 0, 12), row("ORK", 0xC003, 4, 0x0080, 16), row("OUTH", 0xC009, 4, 0, 4, 4),
    row("OUTL", 0xDC00, 4, 0, 4, 4), row("RPTK", 0xD300, 4, 0, 8), row("SAAR", 0xC104, 4, 0, 4, 9),
    row("SBLK", 0xC006, 4, 0x0080, 16), row("SBRK", 0xDA00, 4, 0, 9), row("SUBK", 0xD500, 4, 0, 8),
    row("XORK", 0xC001, 4, 0x0080, 16),
    // pattern 5
    row("ABSH", 0x8000, 5, 0x0007), row("ABSL", 0x7F00, 5, 0x0007), row("ADDH", 0x9200, 5, 0x0007),
    row("ANDH", 0x9000, 5, 0x0007), row("BIT", 0x2000, 5, 0x0203, 0, 8), row("DMOV", 0x8C00, 5, 0x0007),
    row("LAC", 0x4000, 5, 0x0083, 4), row("LAL", 0x8D00, 5, 0x0006), row("LST", 0x8100, 5, 0x0007),
    row("LT", 0x8200, 5, 0x0007), row("LTA", 0x8400, 5, 0x0007), row("LTP", 0x8600, 5, 0x0007),
    row("LTS", 0x8700, 5, 0x0007), row("MAR", 0x7800, 5, 0x0007), row("MPAC", 0x9400, 5, 0x0007),
    row("MPY", 0x8A00, 5, 0x0007), row("MPYA", 0x8B00, 5, 0x0007), row("MPYS", 0x8300, 5, 0x0007),
    row("ORH", 0x9100, 5, 0x0007), row("PACM", 0x7E00, 5, 0x0007), row("SACH", 0x0000, 5, 0x0083, 2),
    row("SACL", 0x7000, 5, 0x0083, 2), row("SAL", 0x8E00, 5, 0x0006), row("SQR", 0x9A00, 5, 0x0007),
    row("SST", 0x9600, 5, 0x0007), row("SUBH", 0x9900, 5, 0x0007), row("SUMQ", 0x9700, 5, 0x0007),
    row("XORH", 0x9E00, 5, 0x0007), row("ZALH", 0x9C00, 5, 0x0007), row("ZALR", 0x9F00, 5, 0x0007),
    row("ZALS", 0xB500, 5, 0x0007),
    // pattern 7
    row("LAR", 0x3000, 7, 0x0400), row("SAR", 0x3100, 7, 0x0400),
    // pattern 8
    row("LARK", 0xE000, 8, 0x0009, 9), row("LRLK", 0xE000, 8, 0x0009, 9),
    // pattern 9
    row("ADD", 0x6000, 9, 0x009B, 8, 8), row("AND", 0x9300, 9, 0x0017, 16, 8), row("OR", 0x9B00, 9, 0x0017, 8, 8),
    row("RPT", 0x9800, 9, 0x000F, 8), row("SUB", 0xA000, 9, 0x008B, 8, 8), row("XOR", 0x9D00, 9, 0x0017, 16, 8),
    // pattern 10
    row("SPM", 0xD608, 10, 0, 2), row("TBLR", 0x9500, 10, 0x1003),
};
// The array takes its size from the initializer, so a row lost or added by mistake would otherwise
// go unnoticed. Change the number together with the rows. It does not catch a mnemonic entered
// twice.
static_assert(kDalenBRows.size() == 114);

// Declared after the DalenB rows, which therefore spell the same value out as 0x0007.
constexpr std::uint16_t kMem = 0x0007;  // the pattern 5 rows' usual operand flags

// Rows cannot be copied over from DalenB unchecked: 0xB180 is BGEZ there and B here, and TBLR and
// SPM move from pattern 10 to patterns 5 and 4. BD, CALLD, BANZD, CALAD and RETD keep the base
// word of the name without the final D and differ from it by flag 0x4000. In pattern 11, BLDD and
// BLKD share 0xB400 and differ only in flag 0x0010. CLRC and SETC reuse the words of BACC and ZAP,
// which does no harm because the pattern is looked at before the base word.
constexpr std::array kDalenCRows = {
    // pattern 1
    row("ABS", 0xD619, 1), row("ADDB", 0xC008, 1), row("ANDB", 0xC022, 1), row("APAC", 0xD618, 1),
    row("ASR", 0xD60F, 1), row("BACC", 0xB000, 1), row("BKPT", 0xD61F, 1), row("CALA", 0xB001, 1, 0x1000),
    row("CALAD", 0xB001, 1, 0x5000), row("CMPL", 0xD615, 1), row("CNFD", 0xC012, 1), row("CNFP", 0xC013, 1),
    row("CRGT", 0xD61A, 1), row("CRLT", 0xD621, 1), row("DINT", 0xC016, 1), row("EINT", 0xC017, 1),
    row("EXAR", 0xC009, 1), row("IDLE", 0xD61B, 1), row("IDLE2", 0xD61C, 1), row("LACB", 0xC00A, 1),
    row("NEG", 0xD60D, 1), row("NOP", 0x7880, 1), row("ORB", 0xC023, 1), row("PAC", 0xD612, 1),
    row("POP", 0xD627, 1), row("PUSH", 0xD629, 1), row("RC", 0xC010, 1), row("RCE", 0xC01E, 1),
    row("RCKS", 0xC014, 1), row("RET", 0xD60E, 1), row("RETD", 0xD60E, 1, 0x4000), row("RETE", 0xD61D, 1),
    row("RETI", 0xC00C, 1), row("RETT", 0xD620, 1), row("ROVM", 0xC018, 1), row("RSXM", 0xC01C, 1),
    row("RTC", 0xC01A, 1), row("SACB", 0xC00D, 1), row("SATH", 0xC025, 1), row("SATL", 0xC00E, 1),
    row("SBB", 0xC00F, 1), row("SC", 0xC011, 1), row("SCE", 0xC01F, 1), row("SCKS", 0xC015, 1),
    row("SFL", 0xD610, 1), row("SFR", 0xD613, 1), row("SOVM", 0xC019, 1), row("SPAC", 0xD611, 1),
    row("SSXM", 0xC01D, 1), row("STC", 0xC01B, 1), row("TRAP", 0xD61F, 1), row("XORB", 0xC024, 1),
    row("ZAC", 0xD200, 1), row("ZAP", 0xC000, 1),
    // pattern 2
    row("B", 0xB180, 2, 0, 16), row("BANZ", 0xBF80, 2, 0, 16, 0, 1), row("BANZD", 0xBF80, 2, 0x4000, 16, 0, 1),
    row("BCND", 0xE400, 2, 0x0040, 16), row("BD", 0xB180, 2, 0x4000, 16), row("CALL", 0xB280, 2, 0, 16),
    row("CALLD", 0xB280, 2, 0x4000, 16), row("MAC", 0x8800, 2, 0x0003, 16), row("MACD", 0x8900, 2, 0x0003, 16),
    row("SBZ", 0xBD00, 2, 0x0003, 16),
    // pattern 3
    row("BBNZ", 0xE700, 3), row("BBZ", 0xE500, 3), row("BC", 0xE411, 3), row("BGEZ", 0xE404, 3),
    row("BGZ", 0xE40C, 3), row("BLEZ", 0xE4CC, 3), row("BLZ", 0xE444, 3), row("BNC", 0xE401, 3),
    row("BNV", 0xE402, 3), row("BNZ", 0xE408, 3), row("BV", 0xE422, 3), row("BZ", 0xE488, 3),
    // pattern 4
    row("ADLK", 0xC005, 4, 0x0080, 16), row("ADRK", 0xD800, 4, 0, 9), row("ANDH", 0xC050, 4, 0, 16),
    row("ANDK", 0xC002, 4, 0x0180, 16), row("CMPR", 0xD604, 4, 0, 2), row("LALK", 0xC007, 4, 0x0080, 16),
    row("LARP", 0x7888, 4, 0, 3), row("MPYK", 0xC00B, 4, 0, 16), row("ORH", 0xC060, 4, 0, 16),
    row("ORK", 0xC003, 4, 0x0180, 16), row("RPTK", 0xD400, 4, 0, 8), row("SBLK", 0xC006, 4, 0x0080, 16),
    row("SBRK", 0xDA00, 4, 0, 9), row("SPM", 0xD608, 4, 0, 2), row("XORH", 0xC070, 4, 0, 16),
    row("XORK", 0xC001, 4, 0x0180, 16),
    // pattern 5
    row("ADDC", 0x8500, 5, kMem), row("ADDH", 0x9200, 5, kMem), row("ADDS", 0x0800, 5, kMem),
    row("ADDT", 0xB900, 5, kMem), row("BIT", 0x2000, 5, 0x0203, 0, 8), row("BLDP", 0x7D00, 5, kMem),
    row("DMOV", 0x8C00, 5, kMem), row("LAC", 0x4000, 5, 0x0083, 4), row("LACT", 0xBA00, 5, kMem),
    row("LAMM", 0x0D00, 5, kMem), row("LPH", 0xBB00, 5, kMem), row("LST0", 0x8100, 5, kMem),
    row("LST1", 0x8F00, 5, kMem), row("LT", 0x8200, 5, kMem), row("LTA", 0x8400, 5, kMem),
    row("LTD", 0x9100, 5, kMem), row("LTP", 0x8600, 5, kMem), row("LTS", 0x8700, 5, kMem),
    row("MADD", 0x7A00, 5, kMem), row("MADS", 0x7B00, 5, kMem), row("MAR", 0x7800, 5, kMem),
    row("MPYA", 0x8B00, 5, kMem), row("MPYS", 0x8300, 5, kMem), row("POPD", 0xF200, 5, kMem),
    row("PSHD", 0xF300, 5, kMem), row("RPTB", 0xC020, 5, 0x0000), row("SACH", 0x0000, 5, 0x0083, 3),
    row("SACL", 0x7000, 5, 0x0083, 3), row("SAMM", 0xF400, 5, kMem), row("SPH", 0xF600, 5, kMem),
    row("SPL", 0xF700, 5, kMem), row("SQRA", 0x9A00, 5, kMem), row("SST0", 0x9600, 5, kMem),
    row("SST1", 0xBC00, 5, kMem), row("SUBB", 0xF900, 5, kMem), row("SUBC", 0xFA00, 5, kMem),
    row("SUBH", 0x9900, 5, kMem), row("SUBS", 0x0C00, 5, kMem), row("SUBT", 0x9E00, 5, kMem),
    row("TBLR", 0x9500, 5, kMem), row("TBLW", 0xFB00, 5, kMem), row("ZALH", 0x9C00, 5, kMem),
    row("ZALR", 0x9F00, 5, kMem), row("ZALS", 0xB300, 5, kMem),
    // pattern 6
    row("NORM", 0x7C00, 6, 0x0002),
    // pattern 7
    row("APL", 0xFE00, 7, 0x0017), row("CPL", 0x0900, 7, 0x0017), row("LAR", 0x3000, 7, 0x040F),
    row("LMMR", 0x0E00, 7, 0, 16), row("LST", 0x8100, 7, 0x0027, 1, 9), row("OPL", 0xF000, 7, 0x0017),
    row("SAR", 0x3100, 7, 0x0406), row("SMMR", 0xF500, 7, 0, 16), row("SPLK", 0xF800, 7, 0x0817),
    row("SST", 0x9600, 7, 0x0027, 1, 11), row("XPL", 0xFC00, 7, 0x0017),
    // pattern 8
    row("LRLK", 0xC030, 8, 0x0009, 16),
    // pattern 9
    row("ADD", 0x6000, 9, 0x019B, 8, 8), row("AND", 0x9300, 9, 0x0017, 16, 8), row("LACC", 0x4000, 9, 0x0193, 8, 8),
    row("LACL", 0xB300, 9, 0x000F, 8), row("LDP", 0x7900, 9, 0x000F), row("MPY", 0x8A00, 9, 0x0017, 16),
    row("OR", 0x9B00, 9, 0x0017, 8, 8), row("RPT", 0x9800, 9, 0x000F, 8), row("SUB", 0xA000, 9, 0x018B, 8, 8),
    row("XOR", 0x9D00, 9, 0x0017, 16, 8),
    // pattern 11
    row("ADDK", 0xD000, 11, 0, 8), row("BLDD", 0xB400, 11, 0x0007), row("BLKD", 0xB400, 11, 0x0017),
    row("BLPD", 0x0B00, 11, 0x0007), row("BSAR", 0xC040, 11, 0, 4, 8), row("CLRC", 0xB000, 11),
    row("LACK", 0xD200, 11, 0, 8), row("LARK", 0xD100, 11, 0x0009, 8), row("LDPK", 0xE000, 11, 0, 9),
    row("SETC", 0xC000, 11), row("SUBK", 0xDC00, 11, 0, 8), row("XC", 0xE800, 11),
};
// Guards the number of rows as the check on the DalenB table does. It says nothing about a pattern
// 11 base word that handleDalenCSpecial does not know; that shows only when such an instruction is
// assembled.
static_assert(kDalenCRows.size() == 171);

// Sorts a copy, since the source arrays are constant. strcmp puts digits before letters and a
// shorter name before its extensions, so LST, LST0, LST1 and LT follow in that order. std::sort
// does not keep equal names in their written order, which is one more reason why a mnemonic must
// be unique within a table.
template <std::size_t N>
std::array<InstructionRow, N> sortedRows(const std::array<InstructionRow, N>& rows) {
    std::array<InstructionRow, N> out = rows;
    std::sort(out.begin(), out.end(),
              [](const InstructionRow& a, const InstructionRow& b) { return std::strcmp(a.mnemonic, b.mnemonic) < 0; });
    return out;
}

// Filled while the module's static objects are initialized, because the sort runs at run time.
// Code in another source file that asks for the table from its own static initializer may find it
// still zeroed. The arrays are not const, as the accessors below hand out writable rows.
std::array<InstructionRow, kDalenBRows.size()> g_dalenB = sortedRows(kDalenBRows);
std::array<InstructionRow, kDalenCRows.size()> g_dalenC = sortedRows(kDalenCRows);

// Bits 0-7 of the number hold n and bits 8-15 hold 0x10 + n, so AR(3) packs 0x1303. The name is
// pasted from the argument's text, so n must be a plain digit: a named constant would end up in
// the string by its own name.
#define AR(n) {"AR" #n, regValue(kClassAr, (n) | ((0x10 + (n)) << 8))}
// The address sits in bits 8-15, the same place where AR(n) keeps 0x10 + n, and the low byte stays
// zero. BMAR at 0x1F therefore packs 0x1F00. The addresses 0x10 to 0x17 are taken by the AR rows,
// and INDX follows at 0x18.
#define MMR(name, address) {name, regValue(kClassMmr, (address) << 8)}

}  // namespace

// Points at the sorted copy, not at kDalenBRows, and stays valid as long as the module is loaded.
// The pointer carries no length, so a search needs the matching count function; mixing the DalenB
// pointer with the DalenC count would run past the end.
InstructionRow* dalenbInstructions() { return g_dalenB.data(); }
std::int32_t dalenbInstructionCount() { return static_cast<std::int32_t>(g_dalenB.size()); }
InstructionRow* dalencInstructions() { return g_dalenC.data(); }
std::int32_t dalencInstructionCount() { return static_cast<std::int32_t>(g_dalenC.size()); }

// The same eight rows that open kExtendedRegisters, without the memory-mapped names. Both tables
// build them with AR(n), so the packing cannot drift apart.
const RegisterRow kShortRegisters[] = {AR(0), AR(1), AR(2), AR(3), AR(4), AR(5), AR(6), AR(7)};
const std::int32_t kShortRegisterCount = sizeof kShortRegisters / sizeof kShortRegisters[0];

// Sorted by name in byte order.
const RegisterRow kExtendedRegisters[] = {
    AR(0), AR(1), AR(2), AR(3), AR(4), AR(5), AR(6), AR(7),
    MMR("ARCR", 0x19), MMR("BKAR0", 0x22), MMR("BKAR1", 0x23), MMR("BMAR", 0x1F), MMR("BRCR", 0x09),
    MMR("CBCR", 0x1E), MMR("CBER1", 0x1B), MMR("CBER2", 0x1D), MMR("CBSR1", 0x1A), MMR("CBSR2", 0x1C),
    MMR("DBMR", 0x0F), MMR("DBRR", 0x00), MMR("DWCR", 0x25), MMR("IFR", 0x06), MMR("IMR", 0x04),
    MMR("INDX", 0x18), MMR("PAER", 0x0B), MMR("PASR", 0x0A), MMR("PMST", 0x07), MMR("PWCR", 0x24),
    MMR("R0", 0x20), MMR("R1", 0x21), MMR("RPTC", 0x08), MMR("SPRX", 0x20), MMR("SPTX", 0x20),
    MMR("ST0", 0x01), MMR("ST1", 0x02), MMR("TREG0", 0x0C), MMR("TREG1", 0x0D),
};
const std::int32_t kExtendedRegisterCount = sizeof kExtendedRegisters / sizeof kExtendedRegisters[0];
// Nothing sorts this table at startup, unlike the instruction rows, so a new register must be put
// in its place by hand. This check covers only the number of rows. Digits come before letters,
// which is why AR7 stands ahead of ARCR.
static_assert(sizeof kExtendedRegisters / sizeof kExtendedRegisters[0] == 37);

// Code: the condition bits in the low byte, the mask bits in the high byte.
const ConditionRow kConditions[] = {
    {"c", "nc", 0x0101},  {"eq", "neq", 0x0808}, {"geq", "lt", 0x0004}, {"gt", "leq", 0x000C}, {"leq", "gt", 0x0C0C},
    {"lt", "geq", 0x0404}, {"nc", "c", 0x0001},  {"neq", "eq", 0x0008}, {"nov", "ov", 0x0002}, {"ntc", "tc", 0x0010},
    {"ov", "nov", 0x0202}, {"tc", "ntc", 0x0030}, {"unc", "", 0x0000},
};
// Each condition apart from unc is paired with its opposite, and the pairs point at each other, as
// eq and neq do. The pattern 3 branches are 0xE400, the word of BCND, with such a code already
// merged in: eq is 0x0808 and BZ is 0xE488, lt is 0x0404 and BLZ is 0xE444, gt is 0x000C and BGZ
// is 0xE40C. A change to a code here therefore has to be carried into those rows too.
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

// Name, section, position within the section.
#define VEC(name, position) {name, const_cast<char*>(".vector"), reinterpret_cast<void*>(std::uintptr_t{position})}
// The last member is a number stored in a pointer, 0x2 for int0, and must not be dereferenced. The
// const_cast only fits the literal to the member's type, and writing through it would be
// undefined. Rows are ordered by name and not by position, so reset at 0x0 stands in the middle.
const VectorRow kVectors[] = {
    VEC("bkint", 0x26), VEC("cdcint", 0x0E), VEC("hpint", 0x10), VEC("int0", 0x2),  VEC("int1", 0x4),
    VEC("int2", 0x6),   VEC("reset", 0x0),   VEC("tint0", 0x8),  VEC("tint1", 0x0A), VEC("tsint", 0x0C),
};
const std::int32_t kVectorCount = sizeof kVectors / sizeof kVectors[0];
#undef VEC
#undef AR
#undef MMR

// The first entry is the branch mnemonic, found in the DalenC table as BCND, and the other six are
// spelled as in kConditions. The array has no count and no end marker, so its entries are known by
// position alone.
const char* const kStructuredJumps[] = {"bcnd", "eq", "neq", "lt", "gt", "leq", "geq"};

}  // namespace dalenc
