// DalenF statement services and operand readers: registers, conditions,
// bank digits, pointers, values, addresses, fields, immediates and counts.
#include "qasm/modules/dalenf/dalenf.h"

#include "qasm/modules/common/moduleframe.h"

namespace dalenf {

namespace {

// Set in an expression's flags; it keeps readShortLong from choosing the short form.
constexpr std::uint32_t kForward = 0x01;

// The integer types the readers accept. Type 1 is checked apart from the rest, as the one whose
// lower limit is negative in the 16-bit and field checks.
bool integerType(std::uint8_t type) { return type == 1 || type == 6 || type == 7 || type == 8; }

}  // namespace

// Address matching waits for this. In the first pass the readers return success once the length is
// settled, leaving the address bits unset.
bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
// A token of -1 counts as the end too, so a statement cut off by the end of input is not reported
// as having extra operands.
bool atEnd() { return tok() == kTokEos || tok() == -1; }

// Looks without consuming; the caller advances once it accepts the register. A symbol can also
// stand for a register, so code testing for registers should come here rather than compare the
// token itself.
const RegisterRow* peekRegister() {
    if (tok() == kTokRegister) return g_mi->value->asPtr<const RegisterRow>();
    if (tok() == kTokSymbol) return modulecommon::registerOfSymbol(g_mi->value->asPtr<SymbolRecord>());
    return nullptr;
}

std::uint32_t pending() { return static_cast<std::uint32_t>(g_mi->descriptor->decoderFlags); }
// Each handler clears exactly the bits it has encoded; what stays set is warned about when the
// statement ends.
void clearPending(std::uint32_t bits) { g_mi->descriptor->decoderFlags &= ~static_cast<std::uintptr_t>(bits); }

void takeSuffix(Words& out, std::uint32_t mask) {
    // Limited to the bits the row allows and to W, P, C and Z. S and N have encodings of their own
    // in handleMultiply and handleBranch.
    const std::uint32_t bits = pending() & mask & (kSufW | kSufP | kSufC | kSufZ);
    // The bits move up four places as a group, so a suffix bit of 0x0020 would become 0x0200 in
    // the opcode.
    out.W() |= static_cast<std::uint16_t>(bits << 4);
    clearPending(bits);
}

std::int32_t readCondition(std::int32_t* code, bool comma) {
    *code = 0x10;
    // A missing condition is no error: the default code 0x10 stands and no token is consumed.
    if (tok() != kTokCondition) return 0;
    *code = g_mi->value->asPtr<const ConditionRow>()->code;
    advance();
    // The comma belongs to the condition, so it is looked for only when one was written.
    return comma ? g_mi->MatchComma() : 0;
}

std::int32_t readBank(Words& out, std::int32_t* bank, bool setBit) {
    *bank = 0;
    std::int32_t e = g_mi->MatchColon();
    if (e != 0) return e;
    if (tok() != kTokInteger) return kErrBank;
    const std::int32_t v = g_mi->value->asInt();
    // The digit is consumed before its range is checked; on a bad one `bank` stays 0.
    advance();
    if (v < 0 || v > 1) return kErrBank;
    *bank = v;
    // A caller that passes setBit as false gets the bank back without a mark in the word, for
    // encodings that have no bank bit.
    if (v && setBit) out.W() |= 0x0100;
    return 0;
}

std::int32_t readPointer(Words& out, bool modify, std::int32_t* bank) {
    // The caller has already consumed the "@".
    const RegisterRow* r = peekRegister();
    if (!r || regClass(r) != kClassPointer) return kErrIndirect;
    out.W() |= regNumber(r);
    advance();
    // A local takes the digit because the caller may pass no place for the bank.
    std::int32_t b = 0;
    const std::int32_t e = readBank(out, &b);
    if (bank) *bank = b;
    // Without `modify` a "+" or "-" after the pointer is left unread and turns up as an extra
    // operand.
    if (e != 0 || !modify) return e;
    if (tok() == kTokPlus) {
        // Plus sets bits 2 and 3, minus sets bit 3 alone, and a pointer without either leaves both
        // clear.
        out.W() |= 0x000C;
        advance();
    } else if (tok() == kTokMinus) {
        out.W() |= 0x0008;
        advance();
    }
    return 0;
}

std::int32_t readValue(Words& out, std::uint8_t mask) {
    // Set first so that every return below, errors included, keeps the two-word length.
    out.n = 2;
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, mask) != 0) return -1;
    if (v.kind == 0) {
        // Reported here and returned as success, so the caller carries on with the rest of the
        // statement and the error is not reported twice.
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (!integerType(v.type)) return kErrOperand;
        // Signed and unsigned spellings of a 16-bit word are both accepted: -1 and 65535 each
        // store 0xFFFF.
        if (v.type == 1 ? (v.value < -32768 || v.value > 65535) : (v.value > 0xFFFF)) return kErrRange;
        out.X() = static_cast<std::uint16_t>(v.value);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 16, 1);
    // Read after MatchAddress, which gets `v` by address and may change it.
    out.X() = static_cast<std::uint16_t>(v.value);
    return m;
}

std::int32_t readDataAddress(Words& out) {
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, 6) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (!integerType(v.type)) return kErrOperand;
        // The address shares the instruction word with the opcode and has nine bits, hence 0 to
        // 511.
        if (v.value < 0 || v.value > 511) return kErrRange;
        out.W() |= static_cast<std::uint16_t>(v.value);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 9, 0);
    out.W() |= static_cast<std::uint16_t>(v.value & 0x1FF);
    return m;
}

std::int32_t readField(Words& out, std::int32_t width, std::int32_t shift, std::int32_t index, bool isSigned) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    // For width 5 the mask is 31 and the lower limit -16; the upper limit is 15 when signed and 31
    // when not.
    const std::int32_t mask = (1 << width) - 1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (!integerType(v.type)) return kErrOperand;
        const std::int32_t low = -(1 << (width - 1));
        const std::int32_t high = isSigned ? (1 << (width - 1)) - 1 : mask;
        // The lower limit is the same for unsigned fields, so small negative numbers are accepted
        // there too.
        if ((v.type == 1 && v.value < low) || v.value > high) return kErrRange;
        // Masking comes before the shift, so a negative value cannot spill into the neighbouring
        // fields: -1 with width 5 and shift 10 adds 0x7C00.
        out.w[index] |= static_cast<std::uint16_t>((v.value & mask) << shift);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    // MatchAddress is told a width and a word but no bit position, so an address in a shifted
    // field is reported.
    if (shift > 0) g_mi->yyerror1(kErrOperand);
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, width, index);
    out.w[index] |= static_cast<std::uint16_t>(v.value & mask);
    return m;
}

std::int32_t readImmediate(Words& out) {
    out.n = 2;
    ExprValue v{};
    // Unlike readValue this evaluates without a type mask; the caller has already consumed the
    // "#".
    if (g_mi->expressioneval(&v) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (!integerType(v.type)) return kErrOperand;
        if ((v.type == 1 && (v.value < -32768 || v.value > 65535)) ||
            ((v.type == 6 || v.type == 7) && v.value > 0xFFFF))
            return kErrRange;
        out.X() = static_cast<std::uint16_t>(v.value);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 16, 1);
    out.X() = static_cast<std::uint16_t>(v.value);
    return m;
}

std::int32_t readCount(Words& out) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    // An empty expression is returned as an error here, not reported on the spot as in the other
    // readers.
    if (v.kind == 0 || v.kind > 5) return kErrOperand;
    if (v.kind == 1) {
        if (!integerType(v.type)) return kErrOperand;
        if (v.value < 1 || v.value > 16) return kErrRange;
        // Sixteen is stored as 0, because four bits hold no more than 15; counts 1 to 15 are
        // stored as they are.
        out.W() |= static_cast<std::uint16_t>(v.value & 0xF);
        return 0;
    }
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 4, 0);
    out.W() |= static_cast<std::uint16_t>(v.value & 0xF);
    return m;
}

std::int32_t readShortLong(Words& out, std::int32_t width, bool* isShort) {
    *isShort = false;
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) {
        // Any failure to evaluate takes the long length.
        out.n = 2;
        return -1;
    }
    if (v.kind == 0) {
        out.n = 2;
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        // Type 9 is a real number. It is converted to a fixed-point word and uses the long form
        // even when the result is small.
        if (v.type == 9) {
            out.n = 2;
            std::uint16_t word = 0;
            if (!modulecommon::fixedToWord(g_mi, v.real, &word)) return -1;
            out.X() = word;
            return 0;
        }
        if (!integerType(v.type)) return kErrOperand;
        const std::int32_t x = v.value;
        // Width 4 is a count from 1 to 16, width 8 runs from 0 to 255, and any other width is
        // treated as nine bits, 0 to 511.
        const bool fits = width == 4 ? (x >= 1 && x <= 16) : (x >= 0 && x <= (width == 8 ? 255 : 511));
        // A value flagged as forward goes long even if it fits, so that the instruction's length
        // does not hang on a value settled later.
        if (fits && !(v.flags & kForward)) {
            *isShort = true;
            // For width 4 a count of 16 masks to 0, the same encoding readCount uses.
            out.W() |= static_cast<std::uint16_t>(x & ((1 << width) - 1));
            return 0;
        }
        out.n = 2;
        if ((v.type == 1 && (x < -32768 || x > 65535)) || ((v.type == 6 || v.type == 7) && x > 0xFFFF)) return kErrRange;
        out.X() = static_cast<std::uint16_t>(x);
        return 0;
    }
    // Addresses take the long form, since their value is not settled when the length is chosen.
    out.n = 2;
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 16, 1);
    out.X() = static_cast<std::uint16_t>(v.value);
    return m;
}

}  // namespace dalenf
