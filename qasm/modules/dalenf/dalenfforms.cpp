// DalenF patterns 2-6: condition words, the A operand, branches, field
// instructions and LD.
#include "qasm/modules/dalenf/dalenf.h"

namespace dalenf {

namespace {

// Rows with this bit accept an optional condition before the target; the others go straight to the
// address.
constexpr std::uint16_t kFlagCondition = 0x0010;  // F of pattern 4
// LD's flags.
constexpr std::uint16_t kFPostModify = 0x0001;
// The F bits come from the row's word1 and say which destinations LD accepts; the G bits come from
// word2 and say which sources. One handler can so serve rows that allow different operand kinds.
constexpr std::uint16_t kFBus = 0x0002;
constexpr std::uint16_t kFRegisters = 0x0004;
constexpr std::uint16_t kFAccumulator = 0x0200;
constexpr std::uint16_t kGPostModify = 0x0001;
constexpr std::uint16_t kGRegisters = 0x0004;
constexpr std::uint16_t kGImmediate = 0x0040;

// A and AH share a register number, so the class has to be compared as well; the number alone
// would not tell them apart.
bool isA(const RegisterRow* r) { return r && regClass(r) == kClassAP && regNumber(r) == kRegA; }
bool isAH(const RegisterRow* r) { return r && regClass(r) == kClassBus && regNumber(r) == kRegAH; }

// LD bus register, source.
std::int32_t loadToBus(const InstructionRow* row, Words& out, const RegisterRow* dst) {
    // The caller has already placed the destination in bits 4 and up and matched the comma, so
    // what follows adds the source bits alone.
    const std::uint16_t g = row->word2;
    std::uint16_t& w = out.W();
    std::int32_t bank = 0;
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        switch (regClass(r)) {
        case kClassBus:
            advance();
            w |= n;
            return 0;
        case kClassPsPt:
            // PS needs the register bit of G, while the other registers of this class are accepted
            // without it.
            if (n == kRegPS && !(g & kGRegisters)) return kErrOperand;
            advance();
            w |= static_cast<std::uint16_t>(n | 0x1200);
            return 0;
        case kClassData:
            if (!(g & kGRegisters)) return kErrOperand;
            advance();
            w |= static_cast<std::uint16_t>(n | 0x0200);
            // readBank adds 0x0100 to the word when the digit after the colon is 1.
            return readBank(out, &bank);
        case kClassPointer:
            if (!(g & kGRegisters)) return kErrOperand;
            advance();
            w |= static_cast<std::uint16_t>(n | 0x1200);
            return readBank(out, &bank);
        default: return kErrOperand;
        }
    }
    if (tok() == kTokPound) {
        if (!(g & kGImmediate)) return kErrOperand;
        advance();
        w |= 0x0800;
        return readImmediate(out);
    }
    if (tok() == kTokAt) {
        if (!(g & kGPostModify)) return kErrOperand;
        advance();
        w |= 0x0200;
        return readPointer(out, true);
    }
    // No register, "#" or "@" is left, so this must be a bare data address, which is accepted for
    // AH alone.
    if (!isAH(dst)) return kErrOperand;
    // Assigned rather than ORed: this form has its own opcode and no destination field. The low
    // nine bits stay free for the address, so address 511 gives 0x07FF.
    w = 0x0600;
    return readDataAddress(out);
}

// The source of the PS/PT, Dn, Pn and pointer destinations: a bus register
// or, with G 0040, "#" and an immediate.
bool busSource(std::uint16_t* number) {
    // On a mismatch nothing is consumed and `number` is left alone, so the caller can go on to
    // test the same token for "#".
    const RegisterRow* r = peekRegister();
    if (!r || regClass(r) != kClassBus) return false;
    *number = regNumber(r);
    advance();
    return true;
}

}  // namespace

std::int32_t handleCondition(const InstructionRow* row, Words& out) {
    advance();
    std::int32_t code = 0;
    const std::int32_t e = readCondition(&code, false);
    // With no condition written, readCondition leaves 0x10, which puts 0x0100 into the word.
    out.W() = static_cast<std::uint16_t>(row->opcode | (code << 4));
    return e;
}

std::int32_t handleAOperand(const InstructionRow*, Words& out) {
    advance();
    std::int32_t code = 0;
    // The comma is demanded only after a written condition; without one the A operand follows the
    // mnemonic directly.
    std::int32_t e = readCondition(&code, true);
    out.W() |= static_cast<std::uint16_t>(code << 4);
    if (e != 0) return e;
    const RegisterRow* r = peekRegister();
    if (!isA(r) && !isAH(r)) return kErrNotA;
    // Bit 3 tells A from AH; AH leaves it clear.
    if (isA(r)) out.W() |= 0x0008;
    advance();
    return 0;
}

std::int32_t handleBranch(const InstructionRow* row, Words& out) {
    advance();
    // Set before anything can fail, so a branch with a bad operand still occupies two words.
    out.n = 2;
    if (pending() & kSufN) {
        out.W() |= 0x0008;
        // Cleared once it is encoded, otherwise the end of the statement would warn about the N.
        clearPending(kSufN);
    }
    if (row->word1 & kFlagCondition) {
        std::int32_t code = 0;
        const std::int32_t e = readCondition(&code, true);
        out.W() |= static_cast<std::uint16_t>(code << 4);
        if (e != 0) return e;
    }
    return readValue(out, 1);
}

std::int32_t handleField(const InstructionRow* row, Words& out) {
    advance();
    // A nonzero word1 is the complete word for the form without operands and replaces the opcode.
    // Where word1 is zero the operand is compulsory, and a missing one fails at the "#" below.
    if (atEnd() && row->word1 != 0) {
        out.W() = row->word1;
        return 0;
    }
    const std::int32_t e = g_mi->MatchPound();
    if (e != 0) return e;
    // word2 packs the field's place: width in the low byte, shift in the high byte. A word2 of
    // 0x0402 would mean two bits starting at bit 4.
    return readField(out, row->word2 & 0xFF, row->word2 >> 8, 0, false);
}

std::int32_t handleLoad(const InstructionRow* row, Words& out) {
    advance();
    const std::uint16_t f = row->word1;
    const std::uint16_t g = row->word2;
    std::uint16_t& w = out.W();
    std::int32_t e = 0;
    std::int32_t bank = 0;
    // Null when the token is no register, which is normal for the "@" form; the null test
    // therefore comes after that branch.
    const RegisterRow* dst = peekRegister();
    // Pointer destination: the pointer fields fill the low bits, so a bus source has to go into
    // bits 4 and up.
    if (tok() == kTokAt) {
        if (!(f & kFPostModify)) return kErrOperand;
        advance();
        w |= 0x0400;
        if ((e = readPointer(out, true)) != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        std::uint16_t n = 0;
        if (busSource(&n)) {
            w |= static_cast<std::uint16_t>(n << 4);
            return 0;
        }
        if (tok() != kTokPound || !(g & kGImmediate)) return kErrOperand;
        advance();
        w |= 0x0C00;
        return readImmediate(out);
    }
    if (!dst) return kErrOperand;
    const std::uint16_t r = regNumber(dst);
    switch (regClass(dst)) {
    case kClassBus:
        // PC is refused as a destination whatever the row allows.
        if (r == kRegPC || !(f & kFBus)) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>(r << 4);
        if ((e = g_mi->MatchComma()) != 0) return e;
        return loadToBus(row, out, dst);
    case kClassAP: {
        if (!(f & kFAccumulator)) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>(r << 4);
        if ((e = g_mi->MatchComma()) != 0) return e;
        const RegisterRow* s = peekRegister();
        // Both operands must be of the accumulator class and must differ, so a register cannot be
        // loaded from itself.
        if (!s || regClass(s) != kClassAP || regNumber(s) == r) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>(regNumber(s) | 0x0100);
        return 0;
    }
    case kClassPsPt: {
        if (!(f & kFRegisters)) return kErrOperand;
        advance();
        std::uint16_t m = r;
        bool pair = false;
        if (r == kRegPS) {
            // PS names a pair with the register that follows it directly.
            const RegisterRow* second = peekRegister();
            // PS cannot stand alone: when a comma follows it, there is no second register and the
            // statement fails.
            if (!second) return kErrOperand;
            if (regClass(second) == kClassPsPt && (regNumber(second) == kRegPT0 || regNumber(second) == kRegPT1)) {
                m = regNumber(second);
                advance();
            } else if (regClass(second) == kClassPointer) {
                m = regNumber(second);
                advance();
                // The bank digit belongs to the pointer and sets 0x0100 in the word, a bit the
                // encodings below leave in place.
                if ((e = readBank(out, &bank)) != 0) return e;
            } else {
                return kErrOperand;
            }
            pair = true;
        }
        if ((e = g_mi->MatchComma()) != 0) return e;
        std::uint16_t n = 0;
        if (busSource(&n)) {
            // With a bus source the register number stays in the low bits, the source takes bits 4
            // and up, and bit 3 marks a pair.
            w |= static_cast<std::uint16_t>(m | (n << 4) | 0x1400 | (pair ? 0x0008 : 0));
            return 0;
        }
        if (tok() != kTokPound || !(g & kGImmediate)) return kErrOperand;
        advance();
        // With an immediate the number's low four bits move up to bit 4, bit 8 stays where it is
        // and the pair mark moves to bit 7. A pair whose m is 0x0101 adds 0x0991.
        w |= static_cast<std::uint16_t>((m & 0x0100) | ((m & 0x000F) << 4) | 0x0801 | (pair ? 0x0080 : 0));
        return readImmediate(out);
    }
    case kClassData: {
        if (!(f & kFRegisters)) return kErrOperand;
        advance();
        // The data pointer's number keeps the low bits whichever source follows; the immediate
        // form then adds 0x0800.
        w |= static_cast<std::uint16_t>(0x0400 | r);
        if ((e = readBank(out, &bank)) != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        std::uint16_t n = 0;
        if (busSource(&n)) {
            w |= static_cast<std::uint16_t>(n << 4);
            return 0;
        }
        if (tok() != kTokPound || !(g & kGImmediate)) return kErrOperand;
        advance();
        w |= 0x0C00;
        return readImmediate(out);
    }
    case kClassPointer: {
        if (!(f & kFRegisters)) return kErrOperand;
        advance();
        if ((e = readBank(out, &bank)) != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        std::uint16_t n = 0;
        if (busSource(&n)) {
            w |= static_cast<std::uint16_t>(r | (n << 4) | 0x1400);
            return 0;
        }
        if (tok() != kTokPound || !(g & kGImmediate)) return kErrOperand;
        advance();
        bool isShort = false;
        // Read into a separate buffer, since the layout of the word depends on whether the value
        // turns out short or long.
        Words value;
        value.W() = 0;
        e = readShortLong(value, 8, &isShort);
        // The length has to be copied by hand because the reader worked on `value`: a long value
        // makes the instruction two words.
        out.n = value.n;
        if (isShort) {
            // The bank bit moves from bit 8 to bit 10.
            w = static_cast<std::uint16_t>((w & ~0x0100) | (bank ? 0x0400 : 0) | 0x1800 | (r << 8) | value.W());
        } else {
            // The long form leaves the bank in bit 8 and puts the pointer number at bit 4; the
            // value gets the second word.
            w |= static_cast<std::uint16_t>((r << 4) | 0x0801);
            out.X() = value.X();
        }
        return e;
    }
    default: return kErrOperand;
    }
}

}  // namespace dalenf
