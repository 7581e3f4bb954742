// Mirrix operand pieces: registers with their bank digits, the pointer
// modes after "@" and "@@", the immediate rule and the data address.
#include "qasm/modules/dalena/mirrix.h"

namespace dalena::mirrix {

namespace {

// A value with this flag never takes the short form in immediate(), even when it would fit.
constexpr std::uint32_t kForward = 0x01;

// ":" and a bank digit 0 or 1. `literal`: an integer literal is required.
std::int32_t readMirrixBank(std::int32_t* bank, bool literal) {
    *bank = 0;
    std::int32_t e = g_mi->MatchColon();
    if (e != 0) return e;
    // A literal digit is taken by itself, so that a post-modification such
    // as "+LOOP" after it is not read as part of an expression.
    if (literal || tok() == kTokInteger) return readBankLiteral(bank);
    // Other tokens go through the expression reader, so a symbol can name the bank; its value must
    // still be 0 or 1.
    std::int32_t v = 0;
    if ((e = g_mi->MatchAbsInt(&v)) != 0) return e;
    if (v < 0 || v > 1) return kErrBank;
    *bank = v;
    return 0;
}

// "+" alone 4, "+LOOP" 2, "+R" 6, "-" alone 5, "-LOOP" 3, none 0.
std::int32_t readMirrixModify(std::int32_t* m) {
    static const char* const kWords[] = {"LOOP", "R"};
    *m = 0;
    if (tok() != kTokPlus && tok() != kTokMinus) return 0;
    const bool plus = tok() == kTokPlus;
    advancePlain();
    // A sign followed by a comma or the end of the statement stands alone. Anything else must be
    // one of the words in kWords.
    if (atEnd() || tok() == kTokComma) {
        *m = plus ? 4 : 5;
        return 0;
    }
    std::int32_t which = 2;
    // `which` is the index into kWords, so 1 is "R". "-R" is refused here, which is why the last
    // line can give 6 without looking at the sign.
    if (g_mi->MatchLiteral(kWords, &which) != 0 || (!plus && which == 1)) return kErrSyntax;
    *m = which == 0 ? (plus ? 2 : 3) : 6;
    return 0;
}

// Largest value the short form of width f holds: 31 for 5, 255 for 8, 511 for 9. Width 7 gives 63,
// one bit less, as its top bit is kept for the marker. The -1 for other widths makes a test
// against the limit fail for any x from 0 up.
std::int32_t shortLimit(std::int32_t f) {
    if (f == 5 || f == 8 || f == 9) return (1 << f) - 1;
    if (f == 7) return (1 << (f - 1)) - 1;
    return -1;
}

}  // namespace

// D and P register numbers are even in their low three bits, which leaves bit 0 to the bank. P2 in
// bank 1 with "+LOOP" adds 4 + 1 + (2 << 3) = 0x15 to kPrefixPointer.
std::uint16_t prefixWord(const Operand& op) {
    if (op.kind == Kind::AtData) return static_cast<std::uint16_t>(kPrefixData + (op.number & 7) + op.bank);
    return static_cast<std::uint16_t>(kPrefixPointer + (op.number & 7) + op.bank + (op.modify << 3));
}

// Expects a one-word instruction: whatever w[1] held is overwritten.
void prepend(Words& out, std::uint16_t prefix) {
    out.w[1] = out.w[0];
    out.w[0] = prefix;
    out.n = 2;
}

// Classifies one operand by its leading token and consumes only what belongs to it. After "#" the
// value is still unread, and for Kind::Address nothing has been consumed, so the caller goes on
// with immediate() or address(). Op is reset first, so fields that a kind does not use stay at
// their defaults.
std::int32_t readOperand(Operand& op, const ReadRules& rules) {
    op = Operand{};
    if (tok() == kTokPound) {
        advance();
        op.kind = Kind::Immediate;
        return 0;
    }
    if (const RegisterRow* r = peekRegister()) {
        op.cls = regClass(r);
        op.number = regNumber(r);
        op.name = r->name;
        advance();
        if (op.cls == kClassData) {
            op.kind = Kind::Data;
            if (rules.optionalBank && tok() != kTokColon) return 0;
            return readMirrixBank(&op.bank, false);
        }
        if (op.cls == kClassPointer) {
            op.kind = Kind::Pointer;
            return readMirrixBank(&op.bank, false);
        }
        op.kind = Kind::Register;
        return 0;
    }
    if (tok() == kTokAtAt) {
        advance();
        const RegisterRow* r = peekRegister();
        if (!r || regClass(r) != kClassPointer) return kErrIndirect;
        op.kind = Kind::AtAtPointer;
        op.cls = kClassPointer;
        op.number = regNumber(r);
        advance();
        std::int32_t e = readMirrixBank(&op.bank, true);
        if (e != 0) return e;
        return rules.dalenaModify ? readPostModify(&op.modify) : readMirrixModify(&op.modify);
    }
    if (tok() != kTokAt) {
        op.kind = Kind::Address;
        return 0;
    }
    advance();
    const RegisterRow* r = peekRegister();
    if (!r) return kErrIndirect;
    op.cls = regClass(r);
    op.number = regNumber(r);
    op.name = r->name;
    advance();
    std::int32_t e = 0;
    switch (op.cls) {
    case kClassReg:
        // A and AH share number 0, so both names are accepted after "@".
        if (op.number != 0) return kErrIndirect;
        op.kind = Kind::AtA;
        return 0;
    case kClassData: op.kind = Kind::AtData; return readMirrixBank(&op.bank, false);
    case kClassPointer:
        op.kind = Kind::AtPointer;
        if ((e = readMirrixBank(&op.bank, rules.literalBank)) != 0) return e;
        return readMirrixModify(&op.modify);
    case kClassFrame: {
        op.kind = Kind::AtFrame;
        op.number = 0;
        std::int32_t n = 0;
        if ((e = g_mi->MatchAbsInt(&n)) != 0) return e;
        // The offset is kept as six bits of two's complement: -1 becomes 0x3F and -32 becomes
        // 0x20. The range is enforced only when the rules ask for it.
        op.number = static_cast<std::uint16_t>(n & 0x3F);
        if (rules.rangeFrame && (n < -32 || n > 31)) return kErrRange;
        return 0;
    }
    case kClassPort: {
        op.kind = Kind::AtPort;
        op.number = 0;
        std::int32_t n = 0;
        if ((e = g_mi->MatchAbsInt(&n)) != 0) return e;
        if (n < 0 || n > 7) return rules.portError;
        op.number = static_cast<std::uint16_t>(n);
        return 0;
    }
    case kClassParam:
        op.kind = Kind::AtParam;
        // The register number becomes an index: PAR0 (0x0D) gives 0 and PAR1 (0x0E) gives 1. The
        // "+" after the name is mandatory.
        op.number = static_cast<std::uint16_t>(op.number == 0x0E ? 1 : 0);
        if (tok() != kTokPlus) return kErrSyntax;
        advance();
        return 0;
    default: return kErrIndirect;
    }
}

// Bits 12-15 of immediateWord are the short width f, and bit 10 permits a second word. The caller
// must already have put the opcode in out.w[at], since fields are ORed into it. Returns 0, an
// error number, or -1 when evaluation fails.
std::int32_t immediate(Words& out, std::int32_t at, std::uint16_t immediateWord, std::int32_t shift) {
    const std::int32_t f = immediateWord >> 12;
    const bool longOk = immediateWord & 0x0400;
    if (!longOk && f == 0) return kErrNotAllowed;
    const std::uint16_t marker = shift >= 16 ? 0 : static_cast<std::uint16_t>(0x20 << shift);
    const std::uint16_t longMarker = shift >= 16 ? 0 : static_cast<std::uint16_t>(0x40 << shift);
    const bool plain = f == 5 || f == 8 || f == 9;  // short values without a marker
    std::uint16_t& w = out.w[at];
    auto goLong = [&] {
        w |= longMarker;
        out.n = at + 2;
    };
    out.n = at + 1;
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    // The error is reported here and 0 returned, with the length already settled: two words where
    // the long form is permitted, otherwise one.
    if (v.kind == 0) {
        if (longOk) goLong();
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (v.type == 9) {
            if (!longOk) return kErrRange;
            goLong();
            std::uint16_t word = 0;
            if (fixedWord(v.real, &word) != 0) return -1;
            out.w[at + 1] = word;
            return 0;
        }
        if (v.type != 1 && v.type != 6 && v.type != 7 && v.type != 8) return kErrOperand;
        std::int32_t x = v.value;
        // Type 8 counts as an unsigned 16-bit word, so -1 turns into 65535 and cannot pass as a
        // short value.
        if (v.type == 8) x &= 0xFFFF;
        const std::int32_t limit = shortLimit(f);
        const bool forward = v.flags & kForward;
        if (longOk) {
            // With immediateWord 0x7400 and shift 1, 63 is stored as 0x40 + 63 = 0x7F in one word,
            // while 64 goes to the second word.
            if (limit >= 0 && x >= 0 && x <= limit && !forward) {
                w |= static_cast<std::uint16_t>(marker + x);
                return 0;
            }
            goLong();
            if (v.type == 1 && (x < -32768 || x > 65535)) return kErrRange;
            out.w[at + 1] = static_cast<std::uint16_t>(x);
            return 0;
        }
        if (v.type == 6 || v.type == 7) {
            if (forward || x < 0 || x > limit) return kErrRange;
            w |= static_cast<std::uint16_t>(marker + x);
            return 0;
        }
        if (plain) {
            if (x < 0 || x > limit) return kErrRange;
            w |= static_cast<std::uint16_t>(x);
            return 0;
        }
        // One bit of the field is left for the marker, so width 6 takes 0 to 31.
        if (x < 0 || x > (1 << (f - 1)) - 1) return kErrRange;
        w |= static_cast<std::uint16_t>(marker + x);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (longOk) {
        // The length is fixed before the pass test, so both passes count the same number of words;
        // the value itself is filled in only in pass 2.
        goLong();
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, 16, at + 1);
        out.w[at + 1] = static_cast<std::uint16_t>(v.value);
        return m;
    }
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, f, at);
    // The value is cut to f bits so that it cannot spill into the opcode.
    w |= static_cast<std::uint16_t>((plain ? 0 : marker) + (v.value & ((1 << f) - 1)));
    return m;
}

// Writes only out.w[at]; out.n is left to the caller. The word is cleared first, so it stays 0 in
// pass 1 for values that MatchAddress completes in pass 2. `strict` refuses negative plain
// integers; without it -1 is stored as 0xFFFF.
std::int32_t address(Words& out, std::int32_t at, bool strict, std::uint8_t mask) {
    out.w[at] = 0;
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, mask) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        const std::int32_t x = v.value;
        switch (v.type) {
        case 1:
            if (x < (strict ? 0 : -32768) || x > 65535) return kErrRange;
            break;
        case 6:
            if (x < 0 || x > 0xFFFF) return kErrRange;
            break;
        case 7:
            if (strict && (x < 0 || x > 0xFFFF)) return kErrRange;
            break;
        case 8: break;
        default: return kErrOperand;
        }
        out.w[at] = static_cast<std::uint16_t>(x);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 16, at);
    out.w[at] = static_cast<std::uint16_t>(v.value);
    return m;
}

}  // namespace dalena::mirrix
