// Exact words first, then a row by the high byte, which may send the word on
// to sub-table C (high bytes 0xC0 to 0xCF) or D (0xD6). A row's operand kind
// picks the formatter; its form holds the formatter's parameters and, in bit
// 15, the call mark.
#include "disasm/pavok/pavokdecoder.h"

#include "disasm/common/addressname.h"
#include "disasm/common/disasmline.h"

#include <array>

namespace disasm::pavok {
namespace {

struct DisasmEntry {
    const char* mnemonic = nullptr;
    std::uint16_t kind = 0;
    std::uint16_t form = 0;
};

// Kept apart from the formatter's own bits, so format can strip it before passing the form on.
constexpr std::uint16_t kCall = 0x8000;
// Needs an exact match ahead of the tables, where high byte 0xB0 would make it BACC.
constexpr std::uint16_t kCalaWord = 0xB001;

enum Kind : std::uint16_t {
    kNone = 0,
    kNoOperands = 1,
    kMemory = 3,
    kBranch = 4,
    kConditional = 5,
    kShortConstant = 6,
    kAuxiliary = 7,
    kLongAndMemory = 8,
    kMemoryAndLong = 9,
    kAuxiliaryConstant = 10,
    kBlockMove = 11,
    kSubTableC = 12,
    kSubTableD = 13,
};

// Form bits of the memory formatter and its relatives.
constexpr std::uint16_t kShift3 = 0x80;     // bits 8-10 when not 0
constexpr std::uint16_t kShift4 = 0x100;    // bits 8-11 when not 0
constexpr std::uint16_t kBitNumber = 0x200; // bits 8-11 always
// Makes a branch row print its direct data address after the program address; without it those low
// bits are not shown.
constexpr std::uint16_t kSecondDirect = 0x800;
constexpr std::uint16_t kLongFirst = 0x1000;

struct ExactWord {
    std::uint16_t word;
    const char* mnemonic;
};
// These must be tried before the rows: 0x7880 would otherwise print as MAR with an indirect
// operand, and 0xC008 would reach longOperation and get length 0.
constexpr ExactWord kSingleWords[] = {
    {0xC008, "ADDB"}, {0xC022, "ANDB"}, {0xC009, "EXAR"}, {0xC00A, "LACB"}, {0x7880, "NOP"},
    {0xC023, "ORB"},  {0xC00C, "RETI"}, {0xC00D, "SACB"}, {0xC025, "SATH"}, {0xC00E, "SATL"},
    {0xC00F, "SBB"},  {0xC024, "XORB"}, {0xC000, "ZAP"}};

using Table = std::array<DisasmEntry, 256>;

// Gives the names consecutive high bytes from first on, so their order is the encoding: dropping
// one shifts all that follow.
constexpr void run(Table& t, int first, std::initializer_list<const char*> names, std::uint16_t kind,
                   std::uint16_t form = 0) {
    int at = first;
    for (const char* name : names) {
        t[static_cast<std::size_t>(at++)] = {name, kind, form};
    }
}
// Both ends are included.
constexpr void span(Table& t, int first, int last, const char* name, std::uint16_t kind, std::uint16_t form = 0) {
    for (int at = first; at <= last; ++at) {
        t[static_cast<std::size_t>(at)] = {name, kind, form};
    }
}

// Later assignments would overwrite earlier ones, so the ranges must not overlap. High bytes 0x90,
// 0xB8, 0xE2 and 0xE3 are not assigned and keep the default entry.
constexpr Table buildPrimary() {
    Table t{};
    span(t, 0x00, 0x07, "SACH", kMemory, kShift3);
    run(t, 0x08, {"ADDS", "CPL"}, kMemory);
    t[0x0A] = {"CPL", kLongAndMemory, 0};
    t[0x0B] = {"BLPD", kBlockMove, 0x1000};
    run(t, 0x0C, {"SUBS", "LAMM"}, kMemory);
    t[0x0E] = {"LMMR", kMemoryAndLong, 0};
    t[0x0F] = {"BLPD", kBlockMove, 0x1};
    span(t, 0x10, 0x1F, "BRBZ", kBranch, kBitNumber);
    span(t, 0x20, 0x2F, "BIT", kMemory, kBitNumber);
    for (int b = 0x30; b <= 0x3F; ++b) {
        // The low bit of the high byte selects load or store, and the three bits above it are the
        // register: 0x36 is LAR with AR3.
        t[static_cast<std::size_t>(b)] = {(b & 1) == 0 ? "LAR" : "SAR", kAuxiliary, 0};
    }
    span(t, 0x40, 0x4F, "LACC", kMemory, kShift4);
    span(t, 0x50, 0x5F, "BRBNZ", kBranch, kBitNumber);
    span(t, 0x60, 0x6F, "ADD", kMemory, kShift4);
    span(t, 0x70, 0x77, "SACL", kMemory, kShift3);
    run(t, 0x78, {"MAR", "LDP", "MADD", "MADS", "NORM", "BLDP", "PACM", "ABSL", "ABSH", "LST", "LT",
                  "MPYS", "LTA", "ADDC", "LTP", "LTS"}, kMemory);
    run(t, 0x88, {"MAC", "MACD"}, kBranch, kSecondDirect);
    run(t, 0x8A, {"MPY", "MPYA", "DMOV", "LAL", "SAL", "LST1"}, kMemory);
    run(t, 0x91, {"LTD", "ADDH", "AND", "MPAC", "TBLR", "SST", "SUMQ", "RPT", "SUBH", "SQRA", "OR",
                  "ZALH", "XOR", "SUBT", "ZALR"}, kMemory);
    span(t, 0xA0, 0xAF, "SUB", kMemory, kShift4);
    t[0xB0] = {"BACC", kNoOperands, 0};
    t[0xB1] = {"B", kBranch, 0};
    t[0xB2] = {"CALL", kBranch, kCall};
    t[0xB3] = {"ZALS", kMemory, 0};
    t[0xB4] = {"BLDD", kBlockMove, 0x1000};
    t[0xB5] = {"BLDD", kBlockMove, 0x0};
    t[0xB6] = {"BLDD", kBlockMove, 0x1};
    t[0xB7] = {"BLDD", kBlockMove, 0x2};
    run(t, 0xB9, {"ADDT", "LACT", "LPH", "SST1"}, kMemory);
    run(t, 0xBD, {"SBZ", "SALB"}, kBranch, kSecondDirect);
    t[0xBF] = {"BANZ", kBranch, 0};
    // The null name is never printed, as Disassemble replaces these rows before using them.
    span(t, 0xC0, 0xCF, nullptr, kSubTableC);
    t[0xD0] = {"ADDK", kShortConstant, 8};
    t[0xD2] = {"LACK", kShortConstant, 8};
    t[0xD4] = {"RPTK", kShortConstant, 8};
    t[0xD8] = {"ADRK", kShortConstant, 8};
    t[0xDA] = {"SBRK", kShortConstant, 8};
    t[0xDC] = {"SUBK", kShortConstant, 8};
    for (int b = 0xD1; b <= 0xDF; b += 2) {
        // Odd high bytes only, since bits 9 to 11 hold the register: 0xD7 gives AR3. The even ones
        // belong to the rows around this loop.
        t[static_cast<std::size_t>(b)] = {"LARK", kAuxiliaryConstant, 0};
    }
    t[0xD6] = {nullptr, kSubTableD, 0};
    t[0xDE] = {"SAL", kMemory, 0};
    // The 9-bit constant takes in bit 8 of the word, hence two high bytes for one operation:
    // 0xE123 gives 0x123.
    span(t, 0xE0, 0xE1, "LDPK", kShortConstant, 9);
    span(t, 0xE4, 0xE7, "BCND", kConditional, 0);
    span(t, 0xE8, 0xEB, "XC", kConditional, 1);
    span(t, 0xEC, 0xEF, "XC", kConditional, 2);
    t[0xF0] = {"OPL", kMemory, 0};
    t[0xF1] = {"OPL", kMemoryAndLong, kLongFirst};
    run(t, 0xF2, {"POPD", "PSHD", "SAMM"}, kMemory);
    t[0xF5] = {"SMMR", kMemoryAndLong, 0};
    run(t, 0xF6, {"SPH", "SPL"}, kMemory);
    t[0xF8] = {"SPLK", kMemoryAndLong, kLongFirst};
    run(t, 0xF9, {"SUBB", "SUBC", "TBLW", "XPL"}, kMemory);
    t[0xFD] = {"XPL", kMemoryAndLong, kLongFirst};
    t[0xFE] = {"APL", kMemory, 0};
    t[0xFF] = {"APL", kMemoryAndLong, kLongFirst};
    return t;
}

using SubTableD = std::array<DisasmEntry, 64>;

// Indexed by the low six bits of the word. Indexes not assigned here keep kind kNone and so length
// 0.
constexpr SubTableD buildSubTableD() {
    SubTableD t{};
    for (int i = 4; i <= 7; ++i) {
        // The low two bits are the operand, so each operation fills four entries: 0xD606 is index
        // 6, CMPR with constant 2.
        t[static_cast<std::size_t>(i)] = {"CMPR", kShortConstant, 2};
        t[static_cast<std::size_t>(i + 4)] = {"SPM", kShortConstant, 2};
    }
    struct Named {
        int index;
        const char* name;
    };
    constexpr Named kNoOperandRows[] = {
        {13, "NEG"},  {14, "RET"},  {15, "ASR"},   {16, "SFL"},  {17, "SPAC"}, {18, "PAC"}, {19, "SFR"},
        {21, "CMPL"}, {24, "APAC"}, {25, "ABS"},   {26, "CRGT"}, {27, "IDLE"}, {28, "IDLE2"},
        {29, "RETE"}, {31, "BKPT"}, {32, "RETT"},  {33, "CRLT"}, {39, "POP"},  {41, "PUSH"}};
    for (const Named& row : kNoOperandRows) {
        t[static_cast<std::size_t>(row.index)] = {row.name, kNoOperands, 0};
    }
    // Width 0 is the mark for a fixed operand, which format prints as 16.
    t[42] = {"BSAR", kShortConstant, 0};
    return t;
}

constexpr Table kPrimary = buildPrimary();
constexpr SubTableD kSubTableDRows = buildSubTableD();

constexpr const char* kControlBits[16] = {"RC",   "SC",   "CNFD", "CNFP", "RCKS", "SCKS", "DINT", "EINT",
                                          "ROVM", "SOVM", "RTC",  "STC",  "RSXM", "SSXM", "RCE",  "SCE"};
constexpr const char* kLongOperations[8] = {"BSAR", "XORK", "ANDK", "ORK", nullptr, "ADLK", "SBLK", "LALK"};

DisasmEntry subTableC(std::uint16_t w) {
    // The mask leaves bits 8 to 11 out of the test; the low four bits pick the name, so 0xC017 is
    // EINT.
    if ((w & 0xC0F0) == 0xC010) {
        return {kControlBits[w & 0xF], kNoOperands, 0};
    }
    // Only three bits are used here, so other low bytes get a name too. longOperation checks the
    // whole low byte and returns 0 for those it does not know.
    const char* name = kLongOperations[w & 7];
    return {name, name != nullptr ? kSubTableC : kNone, 0x100};
}

class Formatter {
public:
    Formatter(std::uint16_t w, std::uint16_t w2) : w_(w), w2_(w2) {}

    unsigned format(const DisasmEntry& row);
    // The two-word operations known by their whole first word: the mnemonic
    // (operands written), or null.
    const char* exactTwoWords();
    const char* operands() const { return out_.str(); }

private:
    // Bit 0 is the lowest bit of the first word.
    unsigned bit(int n) const { return (w_ >> n) & 1u; }
    bool indirect() const { return bit(7) != 0; }
    unsigned bits8to11() const { return (w_ >> 8) & 0xF; }

    void dma() { out_.number(w_ & 0x7F, 2); }
    void ind();
    // Names the next register when bit 3 is set, for indirect operands only: low byte 0x8B adds
    // ",AR3". Callers run it last, as it closes the operand list.
    void nar() {
        if (indirect() && bit(3) != 0) {
            out_.put(",AR").dec(w_ & 7);
        }
    }
    // Bit 7 decides how the low seven bits are read: as a direct address when clear, as an
    // indirect mode when set.
    void mem() {
        if (indirect()) {
            ind();
        } else {
            dma();
        }
    }
    // Prints the second word, so a caller must report a length of 2.
    void lk() { out_.put("#0").hex(w2_, 4).put('h'); }
    void pma() {
        char name[kTextSize];
        // A nonzero result means a name was found for the address; otherwise the number itself is
        // printed.
        if (LookupAddressName(w2_, name, sizeof name) != 0) {
            out_.put(name);
        } else {
            out_.number(w2_, 4);
        }
    }

    unsigned memory(std::uint16_t form);
    unsigned branch(std::uint16_t form);
    unsigned conditional(std::uint16_t form);
    unsigned memoryAndLong(std::uint16_t form);
    unsigned blockMove(std::uint16_t form);
    unsigned longOperation();

    std::uint16_t w_, w2_;
    TextBuilder out_;
};

void Formatter::ind() {
    out_.put('*');
    // Bit 6 is tested first because it turns bits 4 and 5 into a table index instead of separate
    // marks. Low byte 0xE0 gives index 2, "*0+", while 0xA0 gives "*+" and 0x90 gives "*-".
    if (bit(6) != 0) {
        static constexpr const char* kReverseCarry[4] = {"BR0-", "0-", "0+", "BR0+"};
        out_.put(kReverseCarry[(w_ >> 4) & 3]);
    } else if (bit(5) != 0) {
        out_.put('+');
    } else if (bit(4) != 0) {
        out_.put('-');
    }
}

// Writes the operand, then the bit number or shift, then the next register. With SACH, 0x03AA
// prints "*+,3,AR2": 0xAA is indirect with plus and register 2, and bits 8 to 10 hold the shift 3.
unsigned Formatter::memory(std::uint16_t form) {
    mem();
    // A bit number is printed even when 0, unlike the shifts below, where 0 means no shift and is
    // left out.
    if ((form & kBitNumber) != 0) {
        out_.put(',').dec(bits8to11());
    }
    if ((form & kShift3) != 0 && ((w_ >> 8) & 7) != 0) {
        out_.put(',').dec((w_ >> 8) & 7);
    }
    if ((form & kShift4) != 0 && bits8to11() != 0) {
        out_.put(',').dec(bits8to11());
    }
    nar();
    return 1;
}

// Rows with a bit number put the data operand first and the program address last; the others start
// with the address. Both take the second word, hence length 2.
unsigned Formatter::branch(std::uint16_t form) {
    if (indirect()) {
        if ((form & kBitNumber) != 0) {
            ind();
            out_.put(',').dec(bits8to11()).put(',');
            pma();
        } else {
            pma();
            out_.put(',');
            ind();
        }
        nar();
    } else if ((form & kBitNumber) != 0) {
        dma();
        out_.put(',').dec(bits8to11()).put(',');
        pma();
    } else {
        pma();
        if ((form & kSecondDirect) != 0) {
            out_.put(',');
            dma();
        }
    }
    return 2;
}

// Each condition brings its own leading comma, so the address or the count 1 or 2 must be written
// first. Only the address form uses the second word.
unsigned Formatter::conditional(std::uint16_t form) {
    unsigned length = 1;
    if (form == 1) {
        out_.put('1');
    } else if (form == 2) {
        out_.put('2');
    } else {
        pma();
        length = 2;
    }
    // Bit 8 turns this test on and bit 9 gives its sense. The low byte works in the same way: bits
    // 0 to 3 enable, bits 4 to 7 give the sense.
    if (bit(8) != 0) {
        out_.put(bit(9) != 0 ? ",TC" : ",NTC");
    }
    // With both tests on, they merge into one comparison and must be handled before the single
    // cases. 0xE5CC has bits 7 and 6 set, index 3, and so prints ",NTC,LEQ" after the address.
    if (bit(3) != 0 && bit(2) != 0) {
        static constexpr const char* kBoth[4] = {",GT", ",LT", ",GEQ", ",LEQ"};
        out_.put(kBoth[bit(7) << 1 | bit(6)]);
    } else if (bit(3) != 0) {
        out_.put(bit(7) != 0 ? ",EQ" : ",NEQ");
    } else if (bit(2) != 0) {
        out_.put(bit(6) != 0 ? ",LT" : ",GEQ");
    }
    if (bit(0) != 0) {
        out_.put(bit(4) != 0 ? ",C" : ",NC");
    }
    if (bit(1) != 0) {
        out_.put(bit(5) != 0 ? ",OV" : ",NOV");
    }
    return length;
}

unsigned Formatter::memoryAndLong(std::uint16_t form) {
    const bool longFirst = (form & kLongFirst) != 0;
    if (longFirst) {
        lk();
        out_.put(',');
        mem();
    } else {
        mem();
        out_.put(',');
        lk();
    }
    nar();
    return 2;
}

// The form picks the operand order and whether BMAR, needing no second word, replaces the long
// constant.
unsigned Formatter::blockMove(std::uint16_t form) {
    switch (form) {
    case 0x1: out_.put("BMAR,"); mem(); nar(); return 1;
    case 0x2: mem(); out_.put(",BMAR"); nar(); return 1;
    case 0x1000: lk(); out_.put(','); mem(); nar(); return 2;
    default: mem(); out_.put(','); lk(); nar(); return 2;
    }
}

unsigned Formatter::longOperation() {
    switch (w_ & 0xFF) {
    case 1: case 2: case 3: case 5: case 6: case 7:
        lk();
        // The shift is left out when 0: 0xC305 prints the constant, then ",3".
        if (bits8to11() != 0) {
            out_.put(',').dec(bits8to11());
        }
        return 2;
    case 0x40: out_.dec(bits8to11()); return 1;
    default: return 0;
    }
}

// Returns null with no operands written, so format can still start on an empty buffer.
const char* Formatter::exactTwoWords() {
    switch (w_) {
    case kCalaWord: return "CALA";
    case 0xC00B: lk(); return "MPYK";
    case 0xC020: pma(); return "RPTB";
    case 0xC021: lk(); return "RPT";
    case 0xC050: lk(); return "ANDH";
    case 0xC060: lk(); return "ORH";
    case 0xC070: lk(); return "XORH";
    default: break;
    }
    // The mask skips bits 9 to 11, which hold the register: 0xC630 matches and gives AR3.
    if ((w_ & 0xF1FF) == 0xC030) {
        out_.put("AR").dec((w_ >> 9) & 7).put(',');
        lk();
        return "LRLK";
    }
    return nullptr;
}

unsigned Formatter::format(const DisasmEntry& row) {
    const std::uint16_t form = row.form & ~kCall;
    switch (row.kind) {
    case kNoOperands: return 1;
    case kMemory: return memory(form);
    case kBranch: return branch(form);
    case kConditional: return conditional(form);
    case kShortConstant:
        if (form == 0) {
            out_.put("16");
        } else {
            // The form is the number of low bits kept: form 2 masks with 3, form 8 with 0xFF.
            out_.put("#0").hex(w_ & ((1u << form) - 1), 1).put('h');
        }
        return 1;
    case kAuxiliary: out_.put("AR").dec((w_ >> 9) & 7).put(','); return memory(form);
    // The length of 1 returned by memory is dropped, because the constant adds a second word.
    case kLongAndMemory: out_.put("#0").hex(w2_, 4).put("h,"); memory(form); return 2;
    case kMemoryAndLong: return memoryAndLong(form);
    case kAuxiliaryConstant:
        out_.put("AR").dec((w_ >> 9) & 7).put(",#0").hex(w_ & 0xFF, 1).put('h');
        return 1;
    case kBlockMove: return blockMove(form);
    case kSubTableC: return longOperation();
    default: return 0;
    }
}

}  // namespace

std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t /*address*/, const Unit* code, char* text) {
    const Unit w = code[0];
    // Read before the length is known, so the caller must supply two units even for a one-word
    // instruction.
    const Unit w2 = code[1];
    for (const ExactWord& exact : kSingleWords) {
        if (exact.word == w) {
            return answerTableDecode(flags, text, 1, false, exact.mnemonic, "", kDataWord, w);
        }
    }

    Formatter formatter(w, w2);
    const char* mnemonic = nullptr;
    unsigned length = 0;
    bool call = false;
    if (const char* exact = formatter.exactTwoWords()) {
        mnemonic = exact;
        length = 2;
        call = w == kCalaWord;
    } else {
        // A copy, so that a sub-table row can take its place without touching the constant table.
        DisasmEntry row = kPrimary[w >> 8];
        if (row.kind == kSubTableD) {
            row = kSubTableDRows[w & 0x3F];
        } else if (row.kind == kSubTableC) {
            row = subTableC(w);
        }
        // Taken from the final row, after any replacement, and before format strips the mark from
        // its own copy of the form.
        call = (row.form & kCall) != 0;
        mnemonic = row.mnemonic;
        length = formatter.format(row);
    }

    return answerTableDecode(flags, text, length, call, mnemonic, formatter.operands(), kDataWord, w);
}

}  // namespace disasm::pavok
