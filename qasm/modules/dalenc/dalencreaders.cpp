// The value readers: each evaluates one expression and places it in a field
// of the instruction, handing relocatable values to the core's matchers in
// pass 2.
#include <cmath>
#include <cstring>

#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {

// The address space handed to exprTypeEval: data for direct addresses and data pages, program for
// branch targets and other program values.
constexpr std::uint8_t kSpaceData = 8;
constexpr std::uint8_t kSpaceProgram = 1;

// The special case is needed because shifting a 32-bit value by 32 is undefined in C++.
std::uint32_t mask(std::int32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// Relies on the order of the kind constants: a kind numbered from kRelRelocatable upwards counts
// as relocatable.
bool isRelocatable(const ExprValue& v) { return v.kind >= kRelRelocatable; }

const RegisterRow* registerOf(const ExprValue& v) { return v.type == kTypeRegister ? v.reg() : nullptr; }

bool isAr(const RegisterRow* r) { return r && regClass(r) == kClassAr; }
bool isAddressRegister(const RegisterRow* r) { return r && (regClass(r) == kClassAr || regClass(r) == kClassMmr); }

// An undefined value (a forward reference in pass 1): reported, and the
// reader goes on with its field unchanged.
bool undefined(const ExprValue& v) {
    if (v.kind != kRelUndefined) return false;
    // Callers return 0 after this, so miParseDalenC does not report the operand a second time.
    g_mi->yyerror1(kErrInvalidOperand);
    return true;
}

// The usual range of a w-bit field: integers from -2^(w-1), characters,
// complements and fixed-point values from 0, all up to 2^w - 1.
std::int32_t checkRange(const ExprValue& v, std::int32_t width) {
    const std::int64_t value = v.value;
    const std::int64_t top = static_cast<std::int64_t>(mask(width));
    switch (v.type) {
    // For width 8 this accepts -128 to 255, for width 16 -32768 to 65535. The 64-bit arithmetic
    // keeps the bounds exact for a width of 32 as well.
    case kTypeInteger: return value < -(top + 1) / 2 || value > top ? kErrOperandOutRange : 0;
    case kTypeCharacter:
    case kTypeComplement:
    case kTypeFixed: return value < 0 || value > top ? kErrOperandOutRange : 0;
    default: return kErrInvalidOperand;
    }
}

// Short immediates exist for widths 8 and 9 alone. Negative values do not fit, so -1 needs the
// long form.
bool fitsShort(std::int32_t width, std::int64_t value) {
    if (width == 8) return value >= 0 && value <= 0xFF;
    if (width == 9) return value >= 0 && value <= 0x1FF;
    return false;
}

// The error call takes the double as two 32-bit halves, low half first, hence the copy of its
// bits.
std::int32_t reportFixedRange(double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    g_mi->yyerrorr(kErrFixedPointNumberOutRange1, static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
    return -1;
}

}  // namespace

// Puts the low seven bits of a data address into w, so 0x0385 contributes 0x05. An AR or
// memory-mapped register contributes the low bits of its address instead.
std::int32_t readDirect(std::uint16_t& w) {
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, kSpaceData) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind == kRelAbsolute) {
        if (const RegisterRow* r = registerOf(v)) {
            if (!isAddressRegister(r)) return kErrInvalidOperand;
            w |= regAddress(r) & 0x7F;
            return 0;
        }
        if (v.type != kTypeInteger && v.type != kTypeCharacter && v.type != kTypeComplement && v.type != kTypeFixed)
            return kErrInvalidOperand;
        // Only the address's offset within its page: no range check.
        w |= static_cast<std::uint16_t>(v.value & 0x7F);
        return 0;
    }
    // Retyped before the match, because the field takes just the low part of the address.
    if ((v.kind == kRelRelocatable || v.kind == kRelExternal) && v.type == kTypeInteger) v.type = kTypeLowByte;
    // Pass 1 returns with the field unfilled; the statement's length does not depend on it.
    if (!passTwo()) return 0;
    const std::int32_t r = g_mi->MatchAddress(&v, 7, 0);
    // Read after the match, which receives a pointer to v, and merged even if the match failed.
    w |= static_cast<std::uint16_t>(v.value & 0x7F);
    return r;
}

// On an error or an undefined value n is left unchanged, so callers start it at 0 and can encode
// it regardless of the result.
std::int32_t readArNumber(std::int32_t& n) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind != kRelAbsolute) return kErrInvalidOperand;
    if (const RegisterRow* r = registerOf(v)) {
        if (!isAr(r)) return kErrInvalidOperand;
        n = regNumber(r) & 0xFF;
        return 0;
    }
    if (v.type != kTypeInteger && v.type != kTypeCharacter && v.type != kTypeComplement) return kErrInvalidOperand;
    // A plain number from 0 to 7 is as good as a register name.
    if (v.value < 0 || v.value > 7) return kErrOperandOutRange;
    n = v.value;
    return 0;
}

std::int32_t readShiftCount(std::int32_t bits, std::int32_t& count) {
    std::int32_t value = 0;
    if (const std::int32_t r = g_mi->MatchAbsInt(&value)) return r;
    // Stored ahead of the range check on purpose: callers look for a count of 16 after the range
    // error. With four bits, 15 passes and 16 fails but is still returned.
    count = value;
    return value < 0 || value >= (1 << bits) ? kErrOperandOutRange : 0;
}

// A missing comma is an error here, so callers for whom the AR is optional test atComma first. The
// marker bit 3 goes in even if the number is bad.
std::int32_t readCommaAr(std::uint16_t& w) {
    if (const std::int32_t r = g_mi->MatchComma()) return r;
    std::int32_t n = 0;
    const std::int32_t r = readArNumber(n);
    w |= static_cast<std::uint16_t>(n | 8);
    return r;
}

std::int32_t readConstantField(Insn& in, std::int32_t width, std::int32_t shift, std::int32_t word) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind == kRelAbsolute) {
        std::uint32_t value = 0;
        if (const RegisterRow* r = registerOf(v)) {
            // An AR used as a constant stands for its address. Other registers are refused here,
            // though readDirect also takes memory-mapped ones.
            if (!isAr(r)) return kErrInvalidOperand;
            value = regAddress(r);
        } else {
            if (const std::int32_t e = checkRange(v, width)) return e;
            value = static_cast<std::uint32_t>(v.value);
        }
        // Masking comes before the shift so that a negative value cannot spill into neighbouring
        // bits: -1 in an 8-bit field is 0xFF.
        in.w[word] |= static_cast<std::uint16_t>((value & mask(width)) << shift);
        return 0;
    }
    // A shifted field cannot take a relocation; the value still goes in.
    if (shift > 0) g_mi->yyerror1(kErrInvalidOperand);
    if (!passTwo()) return 0;
    const std::int32_t r = g_mi->MatchAddress(&v, width, word);
    in.w[word] |= static_cast<std::uint16_t>(static_cast<std::uint32_t>(v.value) & mask(width));
    return r;
}

std::int32_t readCountField(std::uint16_t& w, std::int32_t width, std::int32_t shift) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind != kRelAbsolute) return kErrInvalidOperand;
    if (v.type != kTypeInteger && v.type != kTypeCharacter && v.type != kTypeComplement && v.type != kTypeFixed)
        return kErrInvalidOperand;
    // Counts run from 1 to 2^w; the field holds the count less one.
    if (v.value < 1 || static_cast<std::int64_t>(v.value) > static_cast<std::int64_t>(mask(width)) + 1) return kErrOperandOutRange;
    // With width 8, a count of 1 is stored as 0 and 256 as 0xFF.
    w |= static_cast<std::uint16_t>(((static_cast<std::uint32_t>(v.value) - 1) & mask(width)) << shift);
    return 0;
}

std::int32_t readDataPage(std::uint16_t& w) {
    if (tok() == tokPound) advance();
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, kSpaceData) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind == kRelAbsolute) {
        if (v.type == kTypeInteger) {
            // The signed and unsigned ranges of nine bits together; -1 is stored as 0x1FF.
            if (v.value < -256 || v.value > 511) return kErrOperandOutRange;
        } else if (v.type == kTypeCharacter || v.type == kTypeComplement || v.type == kTypeFixed) {
            // As an unsigned number a negative value exceeds 511, so one comparison checks both
            // ends.
            if (static_cast<std::uint32_t>(v.value) > 511) return kErrOperandOutRange;
        } else {
            return kErrInvalidOperand;
        }
        w |= static_cast<std::uint16_t>(v.value & 0x1FF);
        return 0;
    }
    if (!passTwo()) return 0;
    const std::int32_t r = g_mi->MatchPage(&v, -9, 0);
    w |= static_cast<std::uint16_t>(v.value & 0x1FF);
    return r;
}

// Fills a field in the given word and leaves count alone, so callers set the length themselves,
// before the call.
std::int32_t readProgramValue(Insn& in, std::int32_t width, std::int32_t word) {
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, kSpaceProgram) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind == kRelAbsolute) {
        // Registers are refused as well, since checkRange accepts only the numeric types it lists.
        if (const std::int32_t e = checkRange(v, width)) return e;
        in.w[word] |= static_cast<std::uint16_t>(static_cast<std::uint32_t>(v.value) & mask(width));
        return 0;
    }
    if (!passTwo()) return 0;
    const std::int32_t r = g_mi->MatchAddress(&v, width, word);
    in.w[word] |= static_cast<std::uint16_t>(static_cast<std::uint32_t>(v.value) & mask(width));
    return r;
}

std::int32_t readPageAddress(std::uint16_t& w) {
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, kSpaceProgram) != 0) return -1;
    if (undefined(v)) return 0;
    if (v.kind == kRelAbsolute) {
        switch (v.type) {
        case kTypeInteger:
            if (v.value < -32768 || v.value > 0xFFFF) return kErrOperandOutRange;
            break;
        case kTypeCharacter:
        case kTypeComplement:
            if (static_cast<std::uint32_t>(v.value) > 0xFFFF) return kErrOperandOutRange;
            break;
        case kTypeFixed: break;
        default: return kErrInvalidOperand;
        }
        // The value is checked against 16 bits above, but just its low byte is encoded: 0x1234
        // gives 0x34.
        w |= static_cast<std::uint16_t>(v.value & 0xFF);
        return 0;
    }
    if (!passTwo()) return 0;
    // The target must lie in the statement's 256-word page.
    const std::int32_t r = g_mi->MatchPage(&v, 8, 0);
    w |= static_cast<std::uint16_t>(v.value & 0xFF);
    return r;
}

// Picks the short form, with the value ORed into w[0], or the long form, with the value in w[1].
// Callers either preload the short opcode in w[0] and the long one in w[1] with count at 1, or set
// count to 2 beforehand to keep w[0]. Some paths leave form unset, so callers initialise it.
std::int32_t readImmediate(Insn& in, std::int32_t width, std::uint16_t shortPerm, std::uint16_t longPerm,
                           ImmForm& form) {
    if (tok() == tokPound) advance();
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return -1;
    const bool longAllowed = (longPerm & kPermLong) != 0;
    // A shift count after the value needs a form that takes one.
    const bool shortAllowed = (shortPerm & kPermShort) && !(atComma() && !(shortPerm & kPermShift));
    // A forward reference has its value in pass 2 but not in pass 1. Preferring the long form for
    // it, where allowed, gives the statement the same length in both passes.
    const bool forward = (v.flags & kExprForward) != 0;

    auto takeShort = [&](std::uint32_t value) {
        in.w[0] |= static_cast<std::uint16_t>(value & mask(width));
        form = ImmForm::Short;
        return 0;
    };
    auto takeLong = [&](std::uint32_t value) {
        // The long opcode has to be copied down before w[1] is overwritten with the value.
        if (in.count == 1) in.w[0] = in.w[1];
        in.count = 2;
        in.w[1] = static_cast<std::uint16_t>(value & 0xFFFF);
        form = ImmForm::Long;
        return 0;
    };

    if (v.kind == kRelUndefined) {
        // Both passes count the long form for a value not known yet.
        if (longAllowed) takeLong(0);
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (isRelocatable(v)) {
        if (longAllowed) {
            // Comes before the pass test so that pass 1 counts the second word too; the zero is
            // replaced after the match in pass 2.
            takeLong(0);
            if (!passTwo()) return 0;
            const std::int32_t r = g_mi->MatchAddress(&v, 16, 1);
            in.w[1] = static_cast<std::uint16_t>(v.value & 0xFFFF);
            return r;
        }
        form = ImmForm::Short;
        if (!passTwo()) return 0;
        const std::int32_t r = g_mi->MatchAddress(&v, width, 0);
        in.w[0] |= static_cast<std::uint16_t>(static_cast<std::uint32_t>(v.value) & mask(width));
        return r;
    }

    const std::int64_t value = v.value;
    if (const RegisterRow* r = registerOf(v)) {
        if (!isAddressRegister(r)) return kErrInvalidOperand;
        // From here on a register is treated as its address, through the fixed-point case, which
        // reads v.value again because the copy above was taken before this change.
        v.type = kTypeFixed;
        v.value = regAddress(r);
    }
    switch (v.type) {
    case kTypeInteger:
        // With an 8-bit short field, 5 goes short, while 300 becomes the long word 0x012C and -1
        // the long word 0xFFFF.
        if (shortAllowed && fitsShort(width, value) && !forward) return takeShort(static_cast<std::uint32_t>(value));
        if (longAllowed) {
            if (value < -32768 || value > 0xFFFF) return kErrOperandOutRange;
            return takeLong(static_cast<std::uint32_t>(value));
        }
        // With no long form, a fitting value goes short even if it is a forward reference or a
        // comma follows; that comma is left for the caller.
        return fitsShort(width, value) ? takeShort(static_cast<std::uint32_t>(value)) : kErrOperandOutRange;
    case kTypeCharacter:
    case kTypeComplement: {
        const std::uint32_t u = static_cast<std::uint32_t>(value);
        if (shortAllowed && u <= mask(width) && !forward) return takeShort(u);
        if (!longAllowed) return kErrOperandOutRange;
        // A character constant must fit 16 bits, but a complement is cut to its low half:
        // 0xFFFFFFFA goes in as 0xFFFA.
        if (v.type == kTypeCharacter && u > 0xFFFF) return kErrOperandOutRange;
        return takeLong(u);
    }
    case kTypeFixed: {
        const std::uint32_t u = static_cast<std::uint32_t>(v.value);
        if (longAllowed) {
            // The fit is judged on the low 16 bits, the part the long form would hold.
            if (shortAllowed && (u & 0xFFFF) <= mask(width) && !forward) return takeShort(u);
            return takeLong(u);
        }
        return u > 0xFF ? kErrOperandOutRange : takeShort(u);
    }
    case kTypeFloat:
        // Fractions run from -1.0 up to but not including 1.0, which keeps the scaled result
        // within 16 signed bits: 0.5 becomes 0x4000 and -1.0 becomes 0x8000.
        if (v.real < -1.0 || v.real >= 1.0) return reportFixedRange(v.real);
        if (!longAllowed) return kErrOperandOutRange;
        return takeLong(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::trunc(v.real * 32768.0))));
    default: return kErrInvalidOperand;
    }
}

std::int32_t readLongAddress(Insn& in) {
    // The instruction word stays: the address goes to X only.
    in.count = 2;
    ImmForm form = ImmForm::Long;
    // The zero short perm rules out the one-word form, and count at 2 stops the long opcode copy,
    // which would replace the instruction word with w[1].
    return readImmediate(in, 16, 0, kPermLong, form);
}

std::int32_t readConditionList(std::uint16_t& w) {
    for (;;) {
        // Tested again after each comma, so both an empty list and a trailing comma are errors.
        if (tok() != tokCondition) return kErrInvalidOperand;
        const ConditionRow* c = g_mi->value->asPtr<const ConditionRow>();
        // The low byte of a code goes in as it is and the high byte four bits up: 0x0408 adds
        // 0x48. The three values tested below go in at bit 8 instead, 0x10 becoming 0x100.
        const std::uint16_t low = c->code & 0xFF;
        const std::uint16_t high = c->code >> 8;
        // TC and NTC sit in a field of their own.
        if (low == 0x10 || low == 0x20 || low == 0x30)
            w |= static_cast<std::uint16_t>(low * 16);
        else
            w |= static_cast<std::uint16_t>(low | (high << 4));
        advance();
        if (!atComma()) return 0;
        advance();
    }
}

std::int32_t readBmar() {
    // atBmar only looks, so the name is consumed here after a match; on failure the token stays
    // where it is.
    if (!atBmar()) return kErrInvalidOperand;
    advance();
    return 0;
}

}  // namespace dalenc
