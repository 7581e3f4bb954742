// The indirect operand ("*" forms through the auxiliary registers) and the
// memory operand that most instructions take.
#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {


// Indirect forms.
constexpr std::int32_t kFormPlain = 0;
// These numbers are part of the encoding: readIndirect sets bit 3, then shifts the value left by
// four. Decrement therefore gives 0x90 and increment 0xA0.
constexpr std::int32_t kFormDecrement = 1;
constexpr std::int32_t kFormIncrement = 2;
constexpr std::int32_t kFormBitReversedDown = 4;
constexpr std::int32_t kFormIndexDown = 5;
constexpr std::int32_t kFormIndexUp = 6;
constexpr std::int32_t kFormBitReversedUp = 7;

// The next token names an auxiliary register, directly or through a symbol.
bool atArRegister() {
    const RegisterRow* r = nullptr;
    if (tok() == tokRegister) {
        r = g_mi->value->asPtr<const RegisterRow>();
    } else if (tok() == tokSymbol) {
        const SymbolView* s = symbolView(g_mi->value->asPtr<const SymbolRecord>());
        // Both tests are needed before the cast below, because the raw value of a symbol is a
        // register row pointer only when the symbol is absolute and of register type.
        if (s && s->kind == kKindAbsolute && s->valueType == kTypeRegister)
            r = reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
    }
    return r && regClass(r) == kClassAr;
}

// A shift count of 16 selects the high-word instruction of the same family.
bool highWordOpcode(std::uint16_t base, bool indirect, std::uint16_t& w) {
    // Mask for the direct form, which keeps the address bits already placed in w. It plays no part
    // in the indirect form.
    const std::uint16_t keepMask = base == 0xA000 && !indirect ? 0x00FF : 0x01FF;
    std::uint16_t opcode = 0;
    switch (base) {
    case 0x4000: opcode = 0x9C00; break;
    case 0x6000: opcode = 0x9200; break;
    case 0xA000: opcode = 0x9900; break;
    default: return false;
    }
    // A direct 0x4012 becomes 0x9C12. An indirect 0x40A0 becomes 0x9CA0: bit 7 and the three form
    // bits survive and the low four bits are cleared, to be filled later if an AR follows.
    w = indirect ? static_cast<std::uint16_t>(opcode | 0x80 | (w & 0x70)) : static_cast<std::uint16_t>((w & keepMask) | opcode);
    return true;
}

// "," and a shift count after the operand: W |= count << 8, or the
// high-word opcode for a count of 16 where the row has one.
std::int32_t readOperandShift(const InstructionRow* row, Insn& in, bool indirect) {
    const std::uint16_t flags = rowFlags(row);
    // A pattern 5 row with kOpShift sets the size of the count field itself; other rows get four
    // bits, that is counts 0 to 15.
    const std::int32_t bits = row->pattern == 5 && (flags & kOpShift) ? rowWidth(row) : 4;
    std::int32_t count = 0;
    const std::int32_t r = readShiftCount(bits, count);
    // Works because readShiftCount stores the count before it checks the range, so a 16 that
    // failed the check can still be recognised. A row with a five-bit field accepts 16 as an
    // ordinary count and does not come this way.
    if (r == kErrOperandOutRange && count == 16 && (flags & kOpShift16) && highWordOpcode(rowBase(row), indirect, in.w[0]))
        return 0;
    if (r != 0) return r;
    in.w[0] |= static_cast<std::uint16_t>(count << 8);
    return 0;
}

}  // namespace

std::int32_t readIndirect(std::uint16_t& w, std::int32_t* form) {
    // Steps past the star with the raw name flag set for this one token, ahead of the literal
    // match on BR0 below.
    advanceRaw();
    std::int32_t m = kFormPlain;
    std::int32_t result = 0;
    // The token is left in place, since the caller decides whether a comma may follow.
    if (atComma() || atEnd()) {
        m = kFormPlain;
    } else if (tok() == tokMinus) {
        m = kFormDecrement;
        advance();
    } else if (tok() == tokPlus) {
        m = kFormIncrement;
        advance();
    } else if (tok() == tokInteger) {
        // After the star the one integer accepted is 0, and a sign must follow: *0+ is form 6 and
        // *0- is form 5.
        if (g_mi->value->asInt() != 0) return kErrInvalidOperand;
        advance();
        if (tok() == tokPlus)
            m = kFormIndexUp;
        else if (tok() == tokMinus)
            m = kFormIndexDown;
        else
            return kErrInvalidOperand;
        advance();
    } else {
        static const char* const kBitReversed[] = {"BR0"};
        std::int32_t count = 1;
        // No advance follows a successful match: the sign test below relies on the match having
        // moved past the name.
        if (g_mi->MatchLiteral(kBitReversed, &count) != 0) return kErrInvalidOperand;
        if (tok() == tokPlus)
            m = kFormBitReversedUp;
        else if (tok() == tokMinus)
            m = kFormBitReversedDown;
        else
            return kErrSyntaxError;
        advance();
        // DalenB has no bit-reversed addressing; the word still counts.
        if (!onDalenC()) result = kErrInvalidAddressingMode;
    }
    // For *+ this is (2 | 8) << 4 = 0xA0. The bits go in even when the addressing mode error is
    // pending, whereas the early returns above leave w untouched.
    w |= static_cast<std::uint16_t>((m | 8) << 4);
    if (form) *form = m;
    return result;
}

// Looks at the spelling, whether the lexer delivered a register, a symbol or a bare name, and
// consumes nothing; readBmar does the advance.
bool atBmar() {
    const char* name = nullptr;
    if (tok() == tokRegister)
        name = g_mi->value->asPtr<const RegisterRow>()->name;
    else if (tok() == tokSymbol)
        name = symbolView(g_mi->value->asPtr<const SymbolRecord>())->name;
    else if (tok() == tokName)
        name = g_mi->value->asPtr<const char>();
    if (!name) return false;
    const char* bmar = "BMAR";
    // Clearing bit 5 turns a lower-case letter into upper case, 'b' 0x62 into 'B' 0x42. Both
    // strings must end together, so BMA and BMARX are refused.
    for (; *name && *bmar; ++name, ++bmar)
        if ((*name & ~0x20) != *bmar) return false;
    return *name == 0 && *bmar == 0;
}

// Expects the mnemonic to be consumed already. The first token decides the path: a star leads to
// the indirect form, anything else to a direct or program address. Fields are ORed into w[0] as
// they are read, so an error return can leave some of them in place.
std::int32_t readMemoryOperand(const InstructionRow* row, Insn& in) {
    const std::uint16_t flags = rowFlags(row);
    const bool takesShift = (flags & (kOpShift | kOpSecondRequired)) != 0;
    // Done before the operand is read, so the statement counts two words even if the operand
    // fails.
    if (flags & kOpNopWord) {
        in.w[1] = kNopWord;
        in.count = 2;
    }
    if (tok() != tokStar) {
        if (flags & (kOpDirect | kOpArFirst)) {
            if (const std::int32_t r = readDirect(in.w[0])) return r;
        } else if (flags & kOpIndirect) {
            return kErrInvalidAddressingMode;
        } else {
            // A row with none of the direct, AR or indirect flags takes a 16-bit program address
            // as its second word.
            in.count = 2;
            if (const std::int32_t r = readProgramValue(in, 16, 1)) return r;
        }
        if (!takesShift) return 0;
        // Ending without a comma is an error only where the row demands a second operand.
        if (!atComma()) return (flags & kOpSecondRequired) ? kErrSyntaxError : 0;
        advance();
        return readOperandShift(row, in, false);
    }

    if (!(flags & kOpIndirect)) return kErrInvalidAddressingMode;
    if (const std::int32_t r = readIndirect(in.w[0])) return r;
    if (!atComma()) return (flags & kOpSecondRequired) ? kErrSyntaxError : 0;
    if (takesShift) {
        advance();
        std::int32_t n = 0;
        // An AR name right after the "," stands for the register, the count left out.
        if ((flags & kOpShift) && atArRegister()) {
            const std::int32_t r = readArNumber(n);
            // Bit 3 accompanies the register number, so number 2 gives 0xA. If the read failed, n
            // is still 0 and r carries the error.
            in.w[0] |= static_cast<std::uint16_t>(n | 8);
            return r;
        }
        if (const std::int32_t r = readOperandShift(row, in, true)) return r;
        // An AR may follow the count. With base 0x4000, the operand *+,4,AR2 builds 0x40A0, then
        // 0x44A0, then 0x44AA.
        return atComma() ? readCommaAr(in.w[0]) : 0;
    }
    // Rows without a shift accept nothing but an AR after the comma, and only if they are flagged
    // for it.
    if (flags & kOpIndirectAr) return readCommaAr(in.w[0]);
    return kErrSyntaxError;
}

}  // namespace dalenc
