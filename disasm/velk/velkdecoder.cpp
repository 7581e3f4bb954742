// One row per first byte: the mnemonic, the operand kind (which formatter) and
// the operand form (which layout of that kind). Forms are one-bit codes; bit
// 15 marks a subroutine call.
#include "disasm/velk/velkdecoder.h"

#include "disasm/common/disasmline.h"

#include <array>
#include <utility>

namespace disasm::velk {
namespace {

enum Kind : std::uint16_t {
    kNone = 0,
    kNoOperands = 2,
    kOneOperand = 3,
    kTwoOperands = 4,
    kLoad = 6,
    kRelative = 7,
    kJump = 8,
    kBitTestJump = 10,
    kExtendedLoad = 11,
};

// Kept in the form field so that a call can share its operand layout with a jump. format strips it
// before choosing a case, and Disassemble reads it from the row.
constexpr std::uint16_t kCall = 0x8000;

struct DisasmEntry {
    const char* mnemonic = nullptr;
    std::uint16_t kind = kNone;
    std::uint16_t form = 0;
};

using Table = std::array<DisasmEntry, 256>;

// Names of the rows whose columns 0-1 take one operand and 2-7 two.
constexpr const char* kColumnNames[16][2] = {
    {"DEC", "ADD"}, {"RLC", "ADC"}, {"INC", "SUB"}, {nullptr, "SBC"},
    {"DA", "OR"},   {"POP", "AND"}, {"COM", "TCM"}, {"PUSH", "TM"},
    {"DECW", nullptr}, {"RL", nullptr}, {"INCW", "CP"}, {"CLR", "XOR"},
    {"RRC", nullptr}, {"SRA", nullptr}, {"RR", nullptr}, {"SWAP", nullptr},
};
constexpr const char* kColumnF[12] = {"WDH", "WDT", "STOP", "HALT", "DI", "EI",
                                      "RET", "IRET", "RCF", "SCF", "CCF", "NOP"};
// Indexed by the low nibble minus 2. Byte 04h, for instance, is ADD from column 4, so it takes
// entry 2, form 0x8: two register bytes, the source first.
constexpr std::uint16_t kTwoOperandForms[6] = {0x2, 0x1000, 0x8, 0x1, 0x10, 0x20};

// The loop lays down the regular columns, then the single assignments fill cells it leaves empty
// because the name there is null. Cells that neither reaches keep the default row, which is no
// instruction.
constexpr Table buildTable() {
    Table t{};
    // h is the high nibble. In columns 8 to E it doesn't change the row, because the formatter
    // takes it from the byte again as a register or condition number: 5Ah is DJNZ with R5.
    for (int h = 0; h < 16; ++h) {
        const int base = h << 4;
        t[base + 0x8] = {"LD", kLoad, 0x1};
        t[base + 0x9] = {"LD", kLoad, 0x2};
        t[base + 0xA] = {"DJNZ", kRelative, 0x1};
        t[base + 0xB] = {"JR", kRelative, 0x2};
        t[base + 0xC] = {"LD", kLoad, 0x4};
        t[base + 0xD] = {"JP", kJump, 0x4};
        t[base + 0xE] = {"INC", kOneOperand, 0x4};
        // Column F has names from 4Fh on only, so 0Fh, 1Fh, 2Fh and 3Fh stay empty.
        if (h >= 4) {
            t[base + 0xF] = {kColumnF[h - 4], kNoOperands, 0};
        }
        if (const char* one = kColumnNames[h][0]) {
            const bool pair = h == 0x8 || h == 0xA;  // DECW, INCW
            // Column 0 of the pair instructions gets the form that rejects odd pairs. Column 1
            // names the pair through a pointer register, so it keeps the ordinary indirect form.
            t[base + 0] = {one, kOneOperand, static_cast<std::uint16_t>(pair ? 0x8 : 0x1)};
            t[base + 1] = {one, kOneOperand, 0x2};
        }
        if (const char* two = kColumnNames[h][1]) {
            for (int c = 2; c < 8; ++c) {
                t[base + c] = {two, kTwoOperands, kTwoOperandForms[c - 2]};
            }
        }
    }
    t[0x30] = {"JP", kJump, 0x8};
    t[0x31] = {"SRP", kOneOperand, 0x10};
    t[0x82] = {"LDE", kLoad, 0x10};
    t[0x83] = {"LDEI", kLoad, 0x20};
    t[0x92] = {"LDE", kLoad, 0x40};
    t[0x93] = {"LDEI", kLoad, 0x80};
    t[0xC2] = {"LDC", kLoad, 0x10};
    t[0xC3] = {"LDCI", kLoad, 0x20};
    t[0xC7] = {"LD", kLoad, 0x400};
    t[0xD2] = {"LDC", kLoad, 0x100};
    t[0xD3] = {"LDCI", kLoad, 0x200};
    // Same layout as JP at 30h. Only the call bit tells the two forms apart.
    t[0xD4] = {"CALL", kJump, 0x8 | kCall};
    t[0xD6] = {"CALL", kJump, 0x10 | kCall};
    t[0xD7] = {"LD", kLoad, 0x800};
    t[0xE3] = {"LD", kLoad, 0x1000};
    t[0xE4] = {"LD", kTwoOperands, 0x8};
    t[0xE5] = {"LD", kTwoOperands, 0x1};
    t[0xE6] = {"LD", kTwoOperands, 0x10};
    t[0xE7] = {"LD", kTwoOperands, 0x20};
    t[0xF3] = {"LD", kTwoOperands, 0x40};
    t[0xF5] = {"LD", kTwoOperands, 0x80};
    // The bytes the assembler emits for the bit-test jumps; 0xF7 is the form
    // with an indirect register.
    t[0xF6] = {nullptr, kBitTestJump, 0};
    // The mnemonic is null because the first byte doesn't settle it; bitTestJump sets it from the
    // second byte.
    t[0xF7] = {nullptr, kBitTestJump, 0x1};
    // The assembler's LDX forms, always three bytes.
    t[0x84] = {"LDX", kExtendedLoad, 0x1};
    t[0x85] = {"LDX", kExtendedLoad, 0x2};
    t[0x94] = {"LDX", kExtendedLoad, 0x4};
    t[0x95] = {"LDX", kExtendedLoad, 0x8};
    t[0x86] = {"LDX", kExtendedLoad, 0x10};
    t[0x96] = {"LDX", kExtendedLoad, 0x20};
    t[0x87] = {"LDX", kExtendedLoad, 0x40};
    t[0x97] = {"LDX", kExtendedLoad, 0x80};
    return t;
}

constexpr Table kTable = buildTable();

// Indexed by the high nibble of the first byte. Entry 8 is a placeholder that cc() skips.
constexpr const char* kConditions[16] = {"F",  "LT", "LE", "ULE", "OV", "MI", "Z",  "C",
                                         " ",  "GE", "GT", "UGT", "NOV", "PL", "NZ", "NC"};

// The bytes of one instruction and the text being built.
class Formatter {
public:
    // Takes three bytes whatever the instruction's length, since the length is known only after
    // formatting. Text is appended to out_, so use one object per instruction and call format
    // once.
    Formatter(std::uint32_t address, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
        : address_(address), b0_(b0), b1_(b1), b2_(b2) {}

    // Returns the length, 0 when the bytes are no instruction of this row.
    unsigned format(const DisasmEntry& row);
    const char* mnemonic() const { return mnemonic_; }
    const char* operands() const { return out_.str(); }

private:
    unsigned oneOperand(std::uint16_t form);
    unsigned twoOperands(std::uint16_t form);
    unsigned load(std::uint16_t form);
    unsigned relative(std::uint16_t form);
    unsigned jump(std::uint16_t form);
    unsigned bitTestJump(std::uint16_t form);
    unsigned extendedLoad(std::uint16_t form);

    unsigned hi() const { return b1_ >> 4; }
    unsigned lo() const { return b1_ & 0xF; }
    unsigned op() const { return b0_ >> 4; }

    void r(unsigned n) { out_.put('R').dec(n); }
    void rr(unsigned n) { out_.put('R'); r(n); }
    void atRR(unsigned n) { out_.put('@'); rr(n); }
    // The leading 0 makes the number start with a digit even when its first hex digit is a letter.
    void hex(std::uint8_t b) { out_.put('0').hex(b, 1).put('h'); }
    // Bytes E0h to EFh stand for the working registers, so E5h prints as R5, while 25h prints as a
    // register address.
    void reg(std::uint8_t b) {
        if ((b >> 4) == 0xE) {
            r(b & 0xF);
        } else {
            hex(b);
        }
    }
    // A 12-bit register address: the low nibble of b1, then b2.
    void extended() { out_.put('0').hex(static_cast<std::uint32_t>(lo()) << 8 | b2_, 3).put('h'); }
    void imm(std::uint8_t b) { out_.put("#0").hex(b, 2).put('h'); }
    void da() { out_.number(static_cast<std::uint32_t>(b1_) << 8 | b2_, 4); }
    // The displacement is signed and counts from the end of the instruction, so length must be the
    // full byte count. At address 0100h with d = FEh and length 2 the target is 0100h again. The
    // mask wraps the sum to 16 bits: address 0, d = F0h and length 2 give FFF2h.
    void rel(std::uint8_t d, unsigned length) {
        std::uint32_t target = (address_ + static_cast<std::uint32_t>(static_cast<std::int8_t>(d)) + length) & 0xFFFF;
        out_.put('0').hex(target, 4, false).put('h');
    }
    // Condition 8 prints neither name nor comma, so 8Dh shows just the address, while 6Dh shows
    // "Z," before it.
    void cc() {
        if (op() != 0x8) {
            out_.put(kConditions[op()]).put(',');
        }
    }
    // A register pair as a working pair or a register address; odd ones are
    // no pair. Returns false for an odd number.
    bool pairOrAddress() {
        // The text is written even when the number is odd. Callers must turn false into length 0
        // so that the row is refused.
        if ((b1_ >> 4) == 0xE) {
            rr(lo());
            return (lo() & 1) == 0;
        }
        hex(b1_);
        return (b1_ & 1) == 0;
    }

    std::uint32_t address_;
    std::uint8_t b0_, b1_, b2_;
    const char* mnemonic_ = nullptr;
    TextBuilder out_;
};

unsigned Formatter::format(const DisasmEntry& row) {
    mnemonic_ = row.mnemonic;
    // Without this a CALL form such as 0x8008 would match no case in jump().
    const std::uint16_t form = row.form & ~kCall;
    switch (row.kind) {
    case kNoOperands: return 1;
    case kOneOperand: return oneOperand(form);
    case kTwoOperands: return twoOperands(form);
    case kLoad: return load(form);
    case kRelative: return relative(form);
    case kJump: return jump(form);
    case kBitTestJump: return bitTestJump(form);
    case kExtendedLoad: return extendedLoad(form);
    default: return 0;
    }
}

unsigned Formatter::oneOperand(std::uint16_t form) {
    switch (form) {
    case 0x1: reg(b1_); return 2;
    case 0x2: out_.put('@'); reg(b1_); return 2;
    // The register sits in the first byte itself, so 5Eh is INC R5 in a single byte.
    case 0x4: r(op()); return 1;
    case 0x8: return pairOrAddress() ? 2 : 0;
    case 0x10: imm(b1_); return 2;
    default: return 0;
    }
}

// Two-byte forms pack both registers into b1, destination in the high nibble. Three-byte register
// forms store the source first, so b2 is printed before b1: 04 20 30 adds register 20h to 30h.
// Immediate forms have the destination in b1 and the value in b2.
unsigned Formatter::twoOperands(std::uint16_t form) {
    switch (form) {
    case 0x2: r(hi()); out_.put(", "); r(lo()); return 2;
    case 0x1000: r(hi()); out_.put(", @"); r(lo()); return 2;
    case 0x8: reg(b2_); out_.put(", "); reg(b1_); return 3;
    case 0x1: reg(b2_); out_.put(",@"); reg(b1_); return 3;
    case 0x10: reg(b1_); out_.put(", #"); hex(b2_); return 3;
    case 0x20: out_.put('@'); reg(b1_); out_.put(", #"); hex(b2_); return 3;
    case 0x40: out_.put('@'); r(hi()); out_.put(", "); r(lo()); return 2;
    case 0x80: out_.put('@'); reg(b2_); out_.put(", "); reg(b1_); return 3;
    default: return 0;
    }
}

unsigned Formatter::load(std::uint16_t form) {
    // Worked out for every form but used only by those with a register pair in the low nibble. C2
    // 35 names pair 5, which is odd, so it returns 0.
    const bool evenPair = (lo() & 1) == 0;
    switch (form) {
    case 0x1: r(op()); out_.put(','); reg(b1_); return 2;
    case 0x2: hex(b1_); out_.put(','); r(op()); return 2;
    case 0x4: r(op()); out_.put(",#"); hex(b1_); return 2;
    case 0x1000: r(hi()); out_.put(",@"); r(lo()); return 2;
    case 0x10: r(hi()); out_.put(','); atRR(lo()); return evenPair ? 2 : 0;
    case 0x20: out_.put('@'); r(hi()); out_.put(','); atRR(lo()); return evenPair ? 2 : 0;
    case 0x40:
    case 0x100: atRR(lo()); out_.put(','); r(hi()); return evenPair ? 2 : 0;
    case 0x80:
    case 0x200: atRR(lo()); out_.put(",@"); r(hi()); return evenPair ? 2 : 0;
    // The index register is the low nibble and the offset is b2: C7 34 10 loads R3 from offset 10h
    // plus R4. Form 0x800 is the same with the operands exchanged.
    case 0x400: r(hi()); out_.put(','); hex(b2_); out_.put('('); r(lo()); out_.put(')'); return 3;
    case 0x800: hex(b2_); out_.put('('); r(lo()); out_.put("),"); r(hi()); return 3;
    default: return 0;
    }
}

unsigned Formatter::relative(std::uint16_t form) {
    // Form 0x1 reads the first byte's high nibble as the counter register, the other form as a
    // condition.
    if (form == 0x1) {
        r(op());
        out_.put(", ");
    } else {
        cc();
    }
    rel(b1_, 2);
    return 2;
}

unsigned Formatter::jump(std::uint16_t form) {
    switch (form) {
    case 0x4: cc(); da(); return 3;
    case 0x8: out_.put('@'); return pairOrAddress() ? 2 : 0;
    case 0x10: da(); return 3;
    default: return 0;
    }
}

// The target counts from the end of the three bytes, where the assembler
// and the simulator put it.
unsigned Formatter::bitTestJump(std::uint16_t form) {
    // Bit 7 of b1 picks the sense of the test, bits 4 to 6 the bit number and the low nibble the
    // register. B4h gives BTJNZ, bit 3, R4.
    mnemonic_ = (b1_ & 0x80) != 0 ? "BTJNZ" : "BTJZ";
    out_.dec(hi() & 7).put(',');
    if (form == 0x1) {
        out_.put('@');
    }
    r(lo());
    out_.put(',');
    rel(b2_, 3);
    return 3;
}

// LDX: r(hi) with a 12-bit register address, or a pair (b1) holding the
// address with a register (b2).
unsigned Formatter::extendedLoad(std::uint16_t form) {
    switch (form) {
    case 0x1: r(hi()); out_.put(','); extended(); return 3;
    case 0x2: out_.put('@'); r(hi()); out_.put(','); extended(); return 3;
    case 0x4: extended(); out_.put(','); r(hi()); return 3;
    case 0x8: extended(); out_.put(",@"); r(hi()); return 3;
    default: break;
    }
    // pairOrAddress writes only to out_, but form 0x10 and form 0x40 print the pair last. Swapping
    // in an empty builder captures the pair's text by itself; the second swap puts out_ back and
    // must come before anything else is printed.
    TextBuilder pair;
    std::swap(pair, out_);
    const bool even = pairOrAddress();
    std::swap(pair, out_);
    // One check covers the four pair forms below. The first four forms have returned already, as
    // they hold no pair.
    if (!even) {
        return 0;
    }
    switch (form) {
    // Example: 86 E4 25 prints register address 25h, then @RR4.
    case 0x10: reg(b2_); out_.put(",@").put(pair.str()); return 3;
    case 0x20: out_.put('@').put(pair.str()).put(','); reg(b2_); return 3;
    case 0x40: out_.put('@'); reg(b2_); out_.put(",@").put(pair.str()); return 3;
    case 0x80: out_.put('@').put(pair.str()).put(",@"); reg(b2_); return 3;
    default: return 0;
    }
}

}  // namespace

std::uint32_t Disassemble(std::uint32_t* flags, std::uint32_t address, const Unit* code, char* text) {
    // Three units are read before the length is known, so code must hold three readable units even
    // for a one-byte instruction.
    const auto b0 = static_cast<std::uint8_t>(code[0]);
    const auto b1 = static_cast<std::uint8_t>(code[1]);
    const auto b2 = static_cast<std::uint8_t>(code[2]);
    const DisasmEntry& row = kTable[b0];

    Formatter formatter(address, b0, b1, b2);
    // Must run before the mnemonic and operands are fetched, because it fills in both. Keep it a
    // statement of its own: the order in which call arguments are evaluated is not fixed.
    const unsigned length = formatter.format(row);
    // A length of 0 marks a refused row, and the operand text may then be partly built. The call
    // bit comes from the row, since format works on a stripped copy of the form.
    return answerTableDecode(flags, text, length, (row.form & kCall) != 0, formatter.mnemonic(),
                             formatter.operands(), kDataByte, b0);
}

}  // namespace disasm::velk
