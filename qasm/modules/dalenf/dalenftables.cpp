// DalenF tables: instructions (base word, pattern, flags F and G, suffix
// mask), registers, conditions, vectors, the structured-assembly jumps and
// the decoder suffixes, sorted as the core's binary searches expect.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "qasm/modules/dalenf/dalenf.h"

namespace dalenf {

namespace {

// Supplies the lookup data for one processor module: the instruction, register, condition and
// vector tables are literal data, while the suffix table is generated on first use. Names in each
// of these tables ascend in plain byte order, so a new row has to go in at its sorted place or a
// binary search can miss it and its neighbours. Instruction and suffix rows are reached through
// accessor pairs giving a pointer and a count; the other tables are exposed directly. The
// instruction rows are writable, so a change made through the pointer stays in force for later
// lookups.
std::array<InstructionRow, 76> g_rows = {{
    {"ABS", 0x9007, 3, 0x0000, 0x0000, 0x00, 0},
    {"ADC", 0x8040, 7, 0x0300, 0x0247, 0x00, 0},
    {"ADD", 0x8000, 7, 0x0302, 0x02CF, 0x0F, 0},
    {"AND", 0xA000, 7, 0x0302, 0x02CF, 0x0F, 0},
    {"ANDN", 0xA040, 7, 0x0300, 0x0247, 0x00, 0},
    {"CALL", 0x4800, 4, 0x0010, 0x0000, 0x10, 0},
    {"CCF", 0x9402, 1, 0x0000, 0x0000, 0x00, 0},
    {"CGIEF", 0x9404, 1, 0x0000, 0x0000, 0x00, 0},
    {"CLR", 0xA187, 8, 0x0200, 0x0000, 0x00, 0},
    {"COPF", 0x9408, 1, 0x0000, 0x0000, 0x00, 0},
    {"CP", 0x6000, 7, 0x0502, 0x3868, 0x00, 0},
    {"CSM", 0x940C, 1, 0x0000, 0x0000, 0x00, 0},
    {"DBC", 0x4C01, 4, 0x0010, 0x0000, 0x10, 0},
    {"DEC", 0x9005, 3, 0x0000, 0x0000, 0x00, 0},
    {"DIV", 0x2E00, 7, 0x0202, 0x0107, 0x02, 0},
    {"DREG", 0x9508, 5, 0x0000, 0x0002, 0x00, 0},
    {"EXP", 0x6E00, 8, 0x0007, 0x0000, 0x03, 0},
    {"HLTSW", 0x4E00, 2, 0x0000, 0x0000, 0x00, 0},
    {"IMSK", 0x9500, 5, 0x0000, 0x0003, 0x00, 0},
    {"INC", 0x9004, 3, 0x0000, 0x0000, 0x00, 0},
    {"JP", 0x4C00, 4, 0x0010, 0x0000, 0x10, 0},
    {"LD", 0x0000, 6, 0x0307, 0x0045, 0x00, 0},
    {"LDAE", 0x9A20, 11, 0x0003, 0x0000, 0x00, 0},
    {"LDCC", 0xD400, 9, 0x0000, 0x0000, 0x00, 0},
    {"LDCR", 0x5A00, 11, 0x0022, 0x0000, 0x00, 0},
    {"LDD", 0x0100, 6, 0x0000, 0x0000, 0x00, 0},
    {"LDRC", 0xDA20, 11, 0x0003, 0x0000, 0x00, 0},
    {"LDUCC", 0xD600, 9, 0x0000, 0x0000, 0x00, 0},
    {"LDXI", 0x1600, 15, 0x0000, 0x0040, 0x00, 0},
    {"LDXS", 0xDC00, 15, 0x0000, 0x0080, 0x00, 0},
    {"LEA", 0x0C00, 10, 0x0000, 0x0000, 0x00, 0},
    {"MLD", 0xA000, 14, 0x0000, 0x0000, 0x20, 0},
    {"MPY", 0x5600, 1, 0x0000, 0x0000, 0x00, 0},
    {"MPYA", 0x8000, 14, 0x0000, 0x0000, 0x20, 0},
    {"MPYS", 0x2000, 14, 0x0000, 0x0000, 0x20, 0},
    {"MUL", 0xE000, 14, 0x0000, 0x0000, 0x20, 0},
    {"NEG", 0x2080, 7, 0x0300, 0x02C7, 0x00, 0},
    {"NOP", 0x0000, 1, 0x0000, 0x0000, 0x00, 0},
    {"NOT", 0xC0C0, 7, 0x0300, 0x0207, 0x00, 0},
    {"OR", 0xC000, 7, 0x0302, 0x02CF, 0x0F, 0},
    {"ORN", 0xC040, 7, 0x0300, 0x0247, 0x00, 0},
    {"PBMV", 0x4801, 4, 0x0000, 0x0000, 0x00, 0},
    {"RDAE", 0xBA20, 11, 0x0003, 0x0000, 0x00, 0},
    {"RDCR", 0x7A20, 11, 0x0003, 0x0000, 0x00, 0},
    {"RDRC", 0xFA20, 11, 0x0003, 0x0000, 0x00, 0},
    {"REP", 0x5800, 5, 0x5900, 0x0008, 0x00, 0},
    {"RET", 0x0065, 1, 0x0000, 0x0000, 0x00, 0},
    {"RETD", 0x0165, 1, 0x0000, 0x0000, 0x00, 0},
    {"RETT", 0x4065, 1, 0x0000, 0x0000, 0x00, 0},
    {"RLCC", 0x9001, 3, 0x0000, 0x0000, 0x00, 0},
    {"RLIMRG", 0x7400, 12, 0x0002, 0x0080, 0x00, 0},
    {"RLIMSK", 0x6800, 12, 0x0000, 0x0080, 0x03, 0},
    {"RLMRG", 0x7000, 12, 0x0002, 0x0000, 0x00, 0},
    {"RLMSK", 0x6000, 12, 0x0000, 0x0000, 0x03, 0},
    {"RND", 0x9006, 3, 0x0000, 0x0000, 0x00, 0},
    {"RRCC", 0x9000, 3, 0x0000, 0x0000, 0x00, 0},
    {"SBC", 0x2040, 7, 0x0300, 0x0247, 0x00, 0},
    {"SCF", 0x9403, 1, 0x0000, 0x0000, 0x00, 0},
    {"SGIEF", 0x9405, 1, 0x0000, 0x0000, 0x00, 0},
    {"SLL", 0x6040, 13, 0x0000, 0x0000, 0x03, 0},
    {"SLLCC", 0x9003, 3, 0x0000, 0x0000, 0x00, 0},
    {"SLLI", 0x6800, 12, 0x0000, 0x0020, 0x03, 0},
    {"SOPF", 0x9409, 1, 0x0000, 0x0000, 0x00, 0},
    {"SRA", 0x6080, 13, 0x0000, 0x0000, 0x03, 0},
    {"SRACC", 0x9002, 3, 0x0000, 0x0000, 0x00, 0},
    {"SRAI", 0x6880, 13, 0x0000, 0x0080, 0x03, 0},
    {"SRL", 0x60C0, 13, 0x0000, 0x0000, 0x03, 0},
    {"SRLI", 0x6800, 12, 0x0000, 0x0040, 0x03, 0},
    {"SSM", 0x940D, 1, 0x0000, 0x0000, 0x00, 0},
    {"STXI", 0x1000, 15, 0x0040, 0x0000, 0x00, 0},
    {"STXS", 0xFC00, 15, 0x0080, 0x0000, 0x00, 0},
    {"SUB", 0x2000, 7, 0x0302, 0x02CF, 0x0F, 0},
    {"TRAP", 0x4E01, 2, 0x0000, 0x0000, 0x00, 0},
    {"TST", 0xC090, 7, 0x0300, 0x0207, 0x00, 0},
    {"XNOR", 0xE040, 7, 0x0300, 0x0247, 0x00, 0},
    {"XOR", 0xE000, 7, 0x0302, 0x02CF, 0x0F, 0},
}};

// ".c", ".p", ".w", ".z" and every word of two to four of these letters in
// any order (each at most once), and ".n" and ".s" alone; the value holds the
// letters' bits in both bytes.
struct SuffixTable {
    // Owns the characters that the name pointers in rows refer to. Copying the struct would leave
    // the copy's rows pointing into the original's strings, so it is handed out by reference only.
    std::vector<std::string> names;
    std::vector<ModuleKeywordRow> rows;
    SuffixTable() {
        // Runs parallel to kBits: index i pairs a letter with its bit, and the loop below relies
        // on there being four of each.
        static const char kLetters[] = {'c', 'p', 'w', 'z'};
        static const std::uint16_t kBits[] = {kSufC, kSufP, kSufW, kSufZ};
        // The two stand-alone suffixes are seeded here and their letters are left out of kLetters,
        // so they never combine with others.
        std::vector<std::pair<std::string, std::uint16_t>> all = {{".n", kSufN}, {".s", kSufS}};
        // Every ordering of every non-empty subset: walk the words of up to
        // four letters, keeping those without a repeated letter.
        std::vector<std::pair<std::string, std::uint16_t>> level = {{".", 0}};
        // Each round extends the words of the previous round by one unused letter, and the bits
        // double as the record of letters used. From "." come .c, .p, .w and .z; .c then yields
        // .cp, .cw and .cz. The rounds give 4, 12, 24 and 24 words, which with .n and .s makes 66
        // rows.
        for (int length = 1; length <= 4; ++length) {
            std::vector<std::pair<std::string, std::uint16_t>> next;
            for (const auto& [text, bits] : level)
                for (int i = 0; i < 4; ++i)
                    if (!(bits & kBits[i])) next.emplace_back(text + kLetters[i], static_cast<std::uint16_t>(bits | kBits[i]));
            // The words must be copied out before next is moved into level, because a moved-from
            // vector can no longer be relied on for its contents.
            all.insert(all.end(), next.begin(), next.end());
            level = std::move(next);
        }
        // Generation order is by length, so .z comes before .cp until this sort. Names are unique,
        // so the bits never decide the order.
        std::sort(all.begin(), all.end());
        // All strings must be in place before any c_str() is taken. Short strings usually keep
        // their characters inside the string object, so a reallocation of names would leave the
        // row pointers dangling.
        names.reserve(all.size());
        for (const auto& a : all) names.push_back(a.first);
        // Walks names and all by the same index, which works because names was filled in sorted
        // order. For .cz the low byte is kSufC | kSufZ and the high byte repeats it.
        for (std::size_t i = 0; i < all.size(); ++i)
            rows.push_back(ModuleKeywordRow{names[i].c_str(), static_cast<std::uint16_t>(all[i].second | (all[i].second << 8))});
    }
};

// The function-local static is built once, by whichever accessor is called first, and lives until
// program exit, so the pointers handed out stay valid until then.
const SuffixTable& suffixes() {
    static const SuffixTable table;
    return table;
}

}  // namespace

InstructionRow* instructions() { return g_rows.data(); }
// The count is the declared array size, not the number of rows written. Removing a row without
// lowering the 76 would leave a zeroed row with a null name at the end, still counted and out of
// order.
std::int32_t instructionCount() { return static_cast<std::int32_t>(g_rows.size()); }
const ModuleKeywordRow* suffixTable() { return suffixes().rows.data(); }
std::int32_t suffixCount() { return static_cast<std::int32_t>(suffixes().rows.size()); }

// Codes are unique only within a class: A, AH and D0 all use 0x03, so a comparison needs the class
// as well. Data registers step by four, D2 being 4 * 2 + 3 = 0x0B. PS1 and PT1 are their 0
// counterparts plus 0x100, so codes do not fit in one byte. Digits sort before letters, which puts
// P2 ahead of PAR.
const RegisterRow kRegisters[] = {
    {"A", regValue(kClassAP, 0x03)},       {"AH", regValue(kClassBus, 0x03)},    {"AL", regValue(kClassBus, 0x0B)},
    {"BFR", regValue(kClassBus, 0x0E)},    {"D0", regValue(kClassData, 0x03)},   {"D1", regValue(kClassData, 0x07)},
    {"D2", regValue(kClassData, 0x0B)},    {"D3", regValue(kClassData, 0x0F)},   {"FP", regValue(kClassBus, 0x00)},
    {"MAR", regValue(kClassBus, 0x09)},    {"MDR", regValue(kClassBus, 0x08)},   {"P", regValue(kClassAP, 0x07)},
    {"P0", regValue(kClassPointer, 0)},    {"P1", regValue(kClassPointer, 1)},   {"P2", regValue(kClassPointer, 2)},
    {"PAR", regValue(kClassBus, 0x0D)},    {"PC", regValue(kClassBus, 0x06)},    {"PDR", regValue(kClassBus, 0x0C)},
    {"PH", regValue(kClassBus, 0x07)},     {"PL", regValue(kClassBus, 0x0F)},    {"PS", regValue(kClassPsPt, 0x000)},
    {"PS0", regValue(kClassPsPt, 0x004)},  {"PS1", regValue(kClassPsPt, 0x104)}, {"PT0", regValue(kClassPsPt, 0x005)},
    {"PT1", regValue(kClassPsPt, 0x105)},  {"SP", regValue(kClassBus, 0x0A)},    {"SR", regValue(kClassBus, 0x04)},
    {"STACK", regValue(kClassBus, 0x05)},  {"X", regValue(kClassBus, 0x01)},     {"Y", regValue(kClassBus, 0x02)},
};
const std::int32_t kRegisterCount = sizeof kRegisters / sizeof kRegisters[0];

// Each row holds a name, its opposite and the code. Opposites differ in bit 0x10 alone, as with c
// at 0x14 and nc at 0x04, and each opposite has a row of its own. Codes are not unique: eq and z
// share 0x15, ne and nz share 0x05, so a code cannot be turned back into one name.
const ConditionRow kConditions[] = {
    {"c", "nc", 0x14},   {"eq", "ne", 0x15},  {"f", "t", 0x00},    {"ge", "lt", 0x08},   {"gt", "le", 0x09},
    {"le", "gt", 0x19},  {"lt", "ge", 0x18},  {"mi", "plus", 0x17}, {"nc", "c", 0x04},   {"ne", "eq", 0x05},
    {"nov", "ov", 0x06}, {"nu0", "u0", 0x02}, {"nu1", "u1", 0x03},  {"nz", "z", 0x05},   {"ov", "nov", 0x16},
    {"plus", "mi", 0x07}, {"t", "f", 0x10},   {"u0", "nu0", 0x12},  {"u1", "nu1", 0x13}, {"ug", "ule", 0x0A},
    {"ule", "ug", 0x1A}, {"z", "nz", 0x15},
};
const std::int32_t kConditionCount = sizeof kConditions / sizeof kConditions[0];

// The last column carries a small integer in a pointer field, to be converted back and not
// dereferenced; the 0 of break is a real value, not a missing one. The const_cast only satisfies
// the field type, since writing to a string literal is undefined.
const VectorRow kVectors[] = {
    {"break", const_cast<char*>("$VectorA"), reinterpret_cast<void*>(std::uintptr_t{0})},
    {"int0", const_cast<char*>("$VectorR"), reinterpret_cast<void*>(std::uintptr_t{4})},
    {"int1", const_cast<char*>("$VectorR"), reinterpret_cast<void*>(std::uintptr_t{3})},
    {"int2", const_cast<char*>("$VectorR"), reinterpret_cast<void*>(std::uintptr_t{2})},
    {"reset", const_cast<char*>("$VectorR"), reinterpret_cast<void*>(std::uintptr_t{1})},
};
const std::int32_t kVectorCount = sizeof kVectors / sizeof kVectors[0];

// The jump, then the conditions for ==, !=, <, >, <=, >=: the order
// relations are unsigned, as carry and the unsigned compares give them.
const char* const kStructuredJumps[] = {"jp", "eq", "ne", "nc", "ug", "ule", "c"};

}  // namespace dalenf
