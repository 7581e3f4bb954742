// The first word's top seven bits select a row; a row names its mnemonic and
// the operand kind whose formatter writes the operands and says the length
// (0: the word is no instruction of that row).
#include "disasm/dalena/dalenadecoder.h"

#include "disasm/common/addressname.h"
#include "disasm/common/disasmline.h"

#include <array>

namespace disasm::dalena {
namespace {

// A null mnemonic leaves the choice to the formatter. A row left at its defaults has kind kNone,
// whose length 0 makes the word print as data.
struct DisasmEntry {
    const char* mnemonic = nullptr;
    std::uint16_t kind = 0;
    std::uint16_t form = 0;  // bit 15: subroutine call
};

constexpr std::uint16_t kCall = 0x8000;

enum Kind : std::uint16_t {
    kNone = 0,
    kEmpty = 1,
    kAccumulatorOperation = 2,
    kRegisterMove = 14,
    kTarget = 23,
};

struct SpecialWord {
    std::uint16_t word;
    const char* mnemonic;
};
// Searched before the table, because some of these words would decode otherwise: 0x0065 falls in
// row 0 and would read as POP PC instead of RET, while the 0x94xx words fall in row 74, which is
// empty and would print as data.
constexpr SpecialWord kSpecialWords[] = {{0x0000, "NOP"},  {0x9402, "CCF"}, {0x9404, "CIEF"},
                                         {0x9408, "COPF"}, {0x0065, "RET"}, {0x9403, "SCF"},
                                         {0x9405, "SIEF"}, {0x9409, "SOPF"}};

using Table = std::array<DisasmEntry, 128>;

// Pairs rows with kinds by position, or gives every row the one kind listed. With several kinds
// there must be at least as many as rows; a shorter list reads past its end, which the compiler
// rejects because kTable is built at compile time.
constexpr void fill(Table& t, const char* mnemonic, std::initializer_list<int> rows,
                    std::initializer_list<std::uint16_t> kinds) {
    auto kind = kinds.begin();
    for (int row : rows) {
        t[static_cast<std::size_t>(row)] = {mnemonic, *kind, 0};
        if (kinds.size() > 1) {
            ++kind;
        }
    }
}

constexpr Table buildTable() {
    Table t{};
    t[0] = {nullptr, kRegisterMove, 0};
    fill(t, "LD", {1, 2, 3, 4, 5, 6, 7}, {16, 11, 9, 17, 19, 22, 10});
    fill(t, "LD", {9, 10}, {15, 12});
    fill(t, "LD", {12, 13, 14, 15}, {13});
    // SUB, CP, ADD, AND, OR and XOR share one pattern: offsets 0, 1, 3, 4, 5, 9 and 12 from their
    // first row, with the same seven kinds in the same order.
    fill(t, "SUB", {16, 17, 19, 20, 21, 25, 28}, {3, 5, 9, 6, 8, 4, 7});
    fill(t, "MPYS", {18, 27}, {20, 21});
    t[36] = {"CALL", kTarget, kCall};
    t[37] = {"LD", 18, 0};
    t[38] = {"JP", kTarget, 0};
    fill(t, "CP", {48, 49, 51, 52, 53, 57, 60}, {3, 5, 9, 6, 8, 4, 7});
    fill(t, "ADD", {64, 65, 67, 68, 69, 73, 76}, {3, 5, 9, 6, 8, 4, 7});
    fill(t, "MPYA", {66, 75}, {20, 21});
    fill(t, nullptr, {72, 88}, {kAccumulatorOperation});
    fill(t, "AND", {80, 81, 83, 84, 85, 89, 92}, {3, 5, 9, 6, 8, 4, 7});
    fill(t, "MLD", {82, 91}, {20, 21});
    fill(t, "OR", {96, 97, 99, 100, 101, 105, 108}, {3, 5, 9, 6, 8, 4, 7});
    // Words 0xDA00 to 0xDFFF are accepted with length 1 and print neither mnemonic nor operands,
    // unlike the unfilled rows, which print as data.
    fill(t, nullptr, {109, 110, 111}, {kEmpty});
    fill(t, "XOR", {112, 113, 115, 116, 117, 121, 124}, {3, 5, 9, 6, 8, 4, 7});
    return t;
}

constexpr Table kTable = buildTable();

constexpr const char* kRegisters[16] = {"Bus",  "X",    "Y",    "A",    "SR",   "STACK", "PC",   "P",
                                        "EXT0", "EXT1", "EXT2", "EXT3", "EXT4", "EXT5",  "EXT6", "EXT7"};
constexpr const char* kModifiers[4] = {"", "+", "-loop", "+loop"};
constexpr const char* kOperations[16] = {"RR", "RL", "SRA", "SLL", "INC", "DEC", "NEG", "ABS",
                                         "",   "+",  "-loop", "+loop", "Bus", "X", "Y", "A"};

// Conditions as searched, first match wins; the direct table below is built
// from this order.
struct Condition {
    // Five bits, taken from bits 4 to 8 of the word. Setting 0x10 reverses the test: 0x04 is "nc"
    // and 0x14 is "c".
    std::uint8_t key;
    const char* name;
};
constexpr Condition kConditionOrder[] = {
    {0x14, "c"},  {0x15, "eq"}, {0x11, "ie"}, {0x17, "mi"}, {0x04, "nc"},  {0x05, "ne"},
    {0x01, "nie"}, {0x06, "nov"}, {0x02, "nu0"}, {0x03, "nu1"}, {0x05, "nz"}, {0x16, "ov"},
    {0x07, "pl"}, {0x12, "u0"}, {0x13, "u1"}, {0x14, "uge"}, {0x04, "ult"}, {0x15, "z"}};

constexpr std::array<const char*, 32> buildConditions() {
    std::array<const char*, 32> names{};
    for (const Condition& c : kConditionOrder) {
        // Keeps the first name listed for a key, so 0x05 prints as "ne" and the later "nz" is
        // never shown. Keys without a name stay null, and cond() prints nothing for them.
        if (names[c.key] == nullptr) {
            names[c.key] = c.name;
        }
    }
    return names;
}
constexpr std::array<const char*, 32> kConditions = buildConditions();

// Holds the two words and the growing text of one instruction. format must run before mnemonic()
// and operands() are read, and the operand pointer refers to the object's own buffer, so it lasts
// only as long as the object.
class Formatter {
public:
    Formatter(std::uint16_t w, std::uint16_t w2) : w_(w), w2_(w2) {}

    unsigned format(std::uint16_t kind);
    const char* mnemonic() const { return mnemonic_; }
    void setMnemonic(const char* m) { mnemonic_ = m; }
    const char* operands() const { return out_.str(); }

private:
    unsigned bit(int n) const { return (w_ >> n) & 1u; }
    unsigned bits4to7() const { return (w_ >> 4) & 0xF; }

    // Bits 0 and 1 give the pointer number and bit 8 the digit after the colon: low bits 2 with
    // bit 8 set print "P2:1".
    void p() { out_.put('P').dec(w_ & 3).put(':').dec(bit(8)); }
    void d() { out_.put('D').dec((w_ >> 2) & 3).put(':').dec(bit(8)); }
    void atP() { out_.put('@'); p(); out_.put(kModifiers[(w_ >> 2) & 3]); }
    void mem() {
        // Low bits of 3 do not name a pointer here but select the D form, and bits 2 and 3 then
        // give the D number instead of a modifier.
        if ((w_ & 3) == 3) {
            d();
        } else {
            atP();
        }
    }
    void rs() { out_.put(kRegisters[(w_ >> 4) & 0xF]); }
    void cond() {
        if (const char* name = kConditions[(w_ >> 4) & 0x1F]) {
            out_.put(name).put(',');
        }
    }
    void onOff() { out_.put(bit(8) != 0 ? ",on" : ",off"); }
    unsigned registerMove();

    std::uint16_t w_, w2_;
    const char* mnemonic_ = nullptr;
    TextBuilder out_;
};

// Returns the length in words, or 0 when bits that must be clear are set. The operands may already
// be written by then, which does no harm, as answerTableDecode drops them for length 0.
unsigned Formatter::format(std::uint16_t kind) {
    switch (kind) {
    case kEmpty: return 1;
    case kAccumulatorOperation:
        mnemonic_ = kOperations[w_ & 0xF];
        cond();
        out_.put('A');
        return 1;
    case 3: out_.put("A,").put(kRegisters[w_ & 0xF]); return 1;
    // Pointer number 3 is refused, since this kind has no D form to fall back on as mem() does.
    case 4: out_.put("A,"); p(); return bits4to7() == 0 && (w_ & 3) != 3 ? 1 : 0;
    case 5: out_.put("A,"); mem(); return bits4to7() == 0 ? 1 : 0;
    case 6: out_.put("A,#").number(w2_, 4).put("+0"); return 2;
    case 7: out_.put("A,#").number(w_ & 0xFF, 2); return bit(8) == 0 ? 1 : 0;
    case 8:
        if ((w_ & 3) == 3) {
            out_.put("A,@");
            d();
        } else {
            out_.put("A,@");
            atP();
        }
        return ((w_ >> 4) & 3) == 0 ? 1 : 0;
    case 9: out_.put("A,").number(w_ & 0x1FF, 3); return 1;
    case 10: out_.number(w_ & 0x1FF, 3).put(",A"); return 1;
    case 11: mem(); out_.put(','); rs(); return 1;
    case 12: p(); out_.put(','); rs(); return 1;
    case 13:
        // Bit 10 is used twice, as the digit after the colon and as bit 8 of the value: 0x1C34
        // prints "P0:1,#0134h".
        out_.put('P').dec((w_ >> 8) & 3).put(':').dec(bit(10));
        out_.put(",#").number(bit(10) << 8 | (w_ & 0xFF), 2);
        return 1;
    case kRegisterMove: return registerMove();
    case 15: rs(); out_.put(','); p(); return ((w_ >> 2) & 3) == 0 ? 1 : 0;
    case 16: rs(); out_.put(','); mem(); return 1;
    case 17: rs(); out_.put(",#").number(w2_, 4); return (w_ & 0xF) == 0 ? 2 : 0;
    case 18: out_.put(kRegisters[(w_ & 0xFF) >> 4]).put(",@A"); return 1;
    case 19:
        rs();
        out_.put(",@");
        mem();
        return 1;
    case 20:
        rs();
        out_.put(",@P").dec(w_ & 3).put(":0").put(kModifiers[(w_ >> 2) & 3]);
        onOff();
        return 1;
    case 21:
        // The operand after "@" with ":1" comes from bits 4 to 7 and the one with ":0" from bits 0
        // to 3, each a pointer number below a modifier. 0x9716 prints "@P1:1,@P2:0+,on".
        out_.put("@P").dec((w_ >> 4) & 3).put(":1").put(kModifiers[(w_ >> 6) & 3]);
        out_.put(",@P").dec(w_ & 3).put(":0").put(kModifiers[(w_ >> 2) & 3]);
        onOff();
        return 1;
    case 22: mem(); out_.put(",#").number(w2_, 4); return bits4to7() == 0 ? 2 : 0;
    case kTarget: {
        cond();
        char name[kTextSize];
        if (LookupAddressName(w2_, name, sizeof name) != 0) {
            out_.put(name);
        } else {
            out_.number(w2_, 4);
        }
        return 2;
    }
    default: return 0;
    }
}

// Words 0x0000 to 0x01FF: POP when the source is the stack, PUSH when the
// destination is, else a move between registers.
unsigned Formatter::registerMove() {
    const unsigned s = w_ & 0xF;
    const unsigned d = (w_ >> 4) & 0xF;
    constexpr unsigned kStack = 5, kP = 7, kFirstExternal = 8;
    bool valid = bit(8) == 0;
    if (s == kStack) {
        mnemonic_ = "POP";
        out_.put(kRegisters[d]);
    } else if (d == kStack) {
        mnemonic_ = "PUSH";
        out_.put(kRegisters[s]);
    } else {
        mnemonic_ = "LD";
        out_.put(kRegisters[d]).put(',').put(kRegisters[s]);
        // A plain move into P, or between two of the EXT registers, is refused and prints as data:
        // 0x0089 would be EXT0 from EXT1. POP and PUSH skip this test and need only bit 8 clear.
        valid = valid && d != kP && !(s >= kFirstExternal && d >= kFirstExternal);
    }
    return valid ? 1 : 0;
}

}  // namespace

std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t /*address*/, const Unit* code, char* text) {
    const Unit w = code[0];
    // The second word is read before the length is known, so the caller must supply two units even
    // for a one-word instruction.
    const Unit w2 = code[1];
    for (const SpecialWord& special : kSpecialWords) {
        if (special.word == w) {
            return answerTableDecode(flags, text, 1, false, special.mnemonic, "", kDataWord, w);
        }
    }
    // A 16-bit word shifted right by 9 is at most 127, so it always falls inside the 128 rows.
    const DisasmEntry& row = kTable[w >> 9];
    Formatter formatter(w, w2);
    // Set before format runs, because accumulator operations and register moves choose their own
    // mnemonic there.
    if (row.mnemonic != nullptr) {
        formatter.setMnemonic(row.mnemonic);
    }
    const unsigned length = formatter.format(row.kind);
    // The call mark comes from the row, and only the CALL row carries it. A null mnemonic prints
    // as blanks.
    return answerTableDecode(flags, text, length, (row.form & kCall) != 0, formatter.mnemonic(),
                             formatter.operands(), kDataWord, w);
}

}  // namespace disasm::dalena
