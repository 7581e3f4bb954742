// DalenF patterns 12-15: rotate and mask forms with their second word,
// shifts, the multiplier forms and the indexed loads and stores.
#include "qasm/modules/dalenf/dalenf.h"

namespace dalenf {

namespace {

// In word1: the first operand may be a register other than A or AH, and its number is then
// encoded.
constexpr std::uint16_t kFBus = 0x0002;
constexpr std::uint16_t kGFields = 0x0080;  // three 5-bit fields (RLIMRG, RLIMSK), or SRAI's count
// The two shift bits of word2 tell handleRotate to derive the whole second word from a single
// count.
constexpr std::uint16_t kGShiftLeft = 0x0020;
constexpr std::uint16_t kGShiftRight = 0x0040;
constexpr std::uint16_t kBaseMask = 0x6000;    // RLMSK
// Mnemonics that share this opcode are told apart by the G bits, not by the opcode.
constexpr std::uint16_t kBaseImmediate = 0x6800;  // RLIMSK, SLLI, SRLI
constexpr std::uint16_t kBaseSrai = 0x6880;

// The row's own suffix bits, used as the limit for takeSuffix.
std::uint32_t rowMask(const InstructionRow* row) { return row->flags & kSuffixMask; }
// True for AL and PL as well as AH and PH: all four halves fall under the same operand limits.
bool highHalf(std::uint16_t n) { return n == kRegAH || n == kRegPH || n == kRegAL || n == kRegPL; }

// "," "#" and an unsigned 5-bit field into X at `shift`.
std::int32_t fiveBits(Words& out, std::int32_t shift) {
    std::int32_t e = g_mi->MatchComma();
    if (e != 0 || (e = g_mi->MatchPound()) != 0) return e;
    // The field goes into the second word, so the caller must have set the length to two.
    return readField(out, 5, shift, 1, false);
}

std::int32_t rotateOperands(const InstructionRow* row, Words& out) {
    const std::uint16_t f = row->word1;
    const std::uint16_t base = row->opcode;
    std::uint16_t& w = out.W();
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    const std::uint16_t cls = regClass(r);
    advance();
    // Rows without the bus bit have only A or AH as first operand, which bit 8 alone can tell
    // apart, so no number is stored.
    if (f & kFBus) w |= static_cast<std::uint16_t>(n << 4);
    bool firstA = false;
    bool firstHalf = false;
    if (cls == kClassBus) {
        if (n == kRegPC || n == kRegPDR) return kErrOperand;
        if (n != kRegAH && !(f & kFBus)) return kErrOperand;
        firstHalf = highHalf(n);
    } else if (cls == kClassAP) {
        if (n == kRegA) {
            // Bit 8 set means A, clear means AH or another register.
            w |= 0x0100;
            firstA = true;
        } else if (!(f & kFBus)) {
            return kErrOperand;
        }
    } else {
        return kErrNotAllowed;
    }
    std::int32_t e = g_mi->MatchComma();
    if (e != 0) return e;
    // Told by opcode: the shift-immediate rows share their base with RLIMSK and so count as mask
    // forms.
    const bool merge = base != kBaseMask && base != kBaseImmediate;  // RLMRG, RLIMRG
    // The memory forms: a pointer or a data pointer.
    auto memoryForm = [&]() -> std::int32_t {
        if (merge) {
            // Merging from memory is refused for A and for the four halves.
            if (firstA || firstHalf) return kErrOperand;
            w |= 0x0200;
            return 0;
        }
        if (!firstA) return kErrOperand;
        // Bit 8 said "A" until now, but in the memory forms it is the bank. It has to be cleared
        // before readPointer or readBank runs, or bank 0 would be encoded as bank 1.
        w = static_cast<std::uint16_t>((w & ~0x0100) | (base == kBaseMask ? 0x0200 : 0x0400));
        return 0;
    };
    if (tok() == kTokAt) {
        advance();
        if ((e = memoryForm()) != 0) return e;
        return readPointer(out, false);
    }
    const RegisterRow* s = peekRegister();
    if (!s) return kErrOperand;
    const std::uint16_t m = regNumber(s);
    advance();
    switch (regClass(s)) {
    case kClassBus:
        w |= m;
        // A half of A or P cannot be the source when the first operand is the whole of A.
        if (m == kRegPC || m == kRegPDR || (highHalf(m) && firstA)) return kErrOperand;
        return 0;
    case kClassAP:
        w |= m;
        // The accumulator class is a valid source only when the first operand is A.
        return firstA ? 0 : kErrOperand;
    case kClassData: {
        w |= m;
        // memoryForm keeps the low bits, so the register number ORed in above survives it;
        // readBank must still come last.
        if ((e = memoryForm()) != 0) return e;
        std::int32_t bank = 0;
        return readBank(out, &bank);
    }
    default: return kErrNotAllowed;
    }
}

}  // namespace

std::int32_t handleRotate(const InstructionRow* row, Words& out) {
    advance();
    takeSuffix(out, rowMask(row));
    const std::uint16_t g = row->word2;
    // Set before the operands are read, so a failing statement keeps its two-word length.
    if (g) out.n = 2;
    std::int32_t e = rotateOperands(row, out);
    if (e != 0) return e;
    if (g & kGFields) {
        // The first field written lands lowest: #1, #2, #3 give 1 + (2 << 5) + (3 << 10) = 0x0C41.
        for (std::int32_t shift = 0; shift <= 10; shift += 5)
            if ((e = fiveBits(out, shift)) != 0) return e;
    } else if (g & kGShiftLeft) {
        if ((e = fiveBits(out, 5)) != 0) return e;
        const std::uint16_t k = (out.X() >> 5) & 0x1F;
        // The count is used twice, as rotate and as lower bound, with 31 in the top field: a count
        // of 3 gives 0x7C63.
        out.X() = static_cast<std::uint16_t>(0x7C00 | (k << 5) | k);
    } else if (g & kGShiftRight) {
        if ((e = fiveBits(out, 0)) != 0) return e;
        const std::int32_t m = out.X() & 0x1F;
        // A right shift by m becomes a rotate by 32 - m with 31 - m on top: 4 gives 27 and 28, or
        // 0x6C1C. Zero is handled apart because 32 does not fit in five bits and would run into
        // the next field.
        out.X() = static_cast<std::uint16_t>(m > 0 ? ((31 - m) << 10) | (32 - m) : 0x7C00);
    }
    return 0;
}

std::int32_t handleShift(const InstructionRow* row, Words& out) {
    advance();
    takeSuffix(out, rowMask(row));
    std::uint16_t& w = out.W();
    const bool srai = row->opcode == kBaseSrai;
    if (row->word2 & kGFields) out.n = 2;
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t cls = regClass(r);
    if (cls != kClassAP && cls != kClassBus) return kErrNotAllowed;
    if (regNumber(r) != kRegA) return kErrOperand;  // A and AH share the number
    const bool firstA = cls == kClassAP;
    if (firstA) w |= 0x0100;
    advance();
    std::int32_t e = g_mi->MatchComma();
    if (e != 0) return e;
    // SRAI marks its memory forms with a different bit from the other shifts.
    const std::uint16_t memory = srai ? 0x0400 : 0x0200;
    if (tok() == kTokAt) {
        if (!firstA) return kErrOperand;
        advance();
        // Bit 8 changes from "A" to the bank digit here too, so it is cleared before readPointer
        // can set it.
        w = static_cast<std::uint16_t>((w & ~0x0100) | memory);
        if ((e = readPointer(out, false)) != 0) return e;
    } else if (const RegisterRow* s = peekRegister()) {
        const std::uint16_t m = regNumber(s);
        switch (regClass(s)) {
        case kClassBus:
            advance();
            w |= m;
            // The same limits on the source as in rotateOperands.
            if (m == kRegPC || m == kRegPDR || (highHalf(m) && firstA)) return kErrOperand;
            break;
        case kClassAP:
            advance();
            w |= m;
            if (!firstA) return kErrOperand;
            break;
        case kClassData: {
            if (!firstA) return kErrOperand;
            advance();
            // Memory sources work with A alone, and bit 8 is again freed for the bank that
            // readBank adds.
            w = static_cast<std::uint16_t>(((w & ~0x0100) | memory) | m);
            std::int32_t bank = 0;
            if ((e = readBank(out, &bank)) != 0) return e;
            break;
        }
        default: return kErrNotAllowed;
        }
    } else {
        return kErrOperand;
    }
    // SRAI's count is written last and fills the low five bits of the second word.
    if (row->word2 & kGFields) return fiveBits(out, 0);
    return 0;
}

std::int32_t handleMultiply(const InstructionRow*, Words& out) {
    advance();
    std::uint16_t& w = out.W();
    std::int32_t e = 0;
    std::int32_t bank = 0;
    // One operand of the data-pointer or pointer kind: its fields and bank.
    auto memoryOperand = [&](std::uint16_t* fields) -> std::int32_t {
        // Read into a scratch word because readPointer can set the bank bit, which this opcode
        // uses for something else. The low byte is kept and the bank comes back separately.
        Words part;
        part.W() = 0;
        std::int32_t err = 0;
        if (tok() == kTokAt) {
            advance();
            err = readPointer(part, true, &bank);
        } else if (const RegisterRow* r = peekRegister(); r && regClass(r) == kClassData) {
            part.W() = regNumber(r);
            advance();
            err = readBank(part, &bank, false);
        } else {
            return kErrOperand;
        }
        *fields = static_cast<std::uint16_t>(part.W() & 0x00FF);
        return err;
    };
    std::uint16_t fields = 0;
    const RegisterRow* r = peekRegister();
    if (r && regClass(r) == kClassBus) {
        // X is refused as the register factor.
        if (regNumber(r) == kRegX) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>((regNumber(r) << 4) | 0x0400);
        if ((e = g_mi->MatchComma()) != 0) return e;
        if ((e = memoryOperand(&fields)) != 0) return e;
        w |= fields;
        // A memory operand paired with a bus register must lie in bank 0.
        if (bank != 0) return kErrBank;
    } else {
        if ((e = memoryOperand(&fields)) != 0) return e;
        w |= static_cast<std::uint16_t>(fields << 4);
        // With two memory operands the first must be in bank 1 and the second in bank 0. The
        // position implies the bank, so the word does not record it.
        if (bank != 1) return kErrBank;
        if ((e = g_mi->MatchComma()) != 0) return e;
        // The first operand's fields sit at bit 4, the second's at bit 0: pointer 1 with "+" and
        // pointer 2 with "-" add 0x16DA.
        w |= 0x1600;
        if ((e = memoryOperand(&fields)) != 0) return e;
        w |= fields;
        if (bank != 0) return kErrBank;
    }
    // The encoding is inverted: writing S leaves bit 8 clear, and leaving it out sets the bit.
    if (pending() & kSufS)
        clearPending(kSufS);
    else
        w |= 0x0100;
    return 0;
}

std::int32_t handleIndexed(const InstructionRow* row, Words& out) {
    advance();
    // Bits 0x00C0 of word1 mark a store. The two-word flag is then looked up in word1 for stores
    // and in word2 for loads.
    const bool store = (row->word1 & 0x00C0) != 0;
    const bool twoWords = store ? (row->word1 & 0x0040) != 0 : (row->word2 & 0x0040) != 0;
    std::uint16_t& w = out.W();
    if (twoWords) out.n = 2;
    std::int32_t e = 0;
    // A load names its register first, while a store names it last, after the address.
    if (!store) {
        const RegisterRow* d = peekRegister();
        if (!d || regClass(d) != kClassBus) return kErrOperand;
        const std::uint16_t n = regNumber(d);
        advance();
        w |= static_cast<std::uint16_t>(n << 4);
        if (n == kRegPC || n == kRegPDR) return kErrOperand;
        if ((e = g_mi->MatchComma()) != 0) return e;
    }
    if (tok() == kTokPound) {
        advance();
        if (twoWords) {
            if ((e = readValue(out, 14)) != 0) return e;
        } else {
            Words k;
            k.W() = 0;
            if ((e = readField(k, 5, 0, 0, true)) != 0) return e;
            // The signed five-bit offset is split: its low four bits stay at the bottom and its
            // sign bit moves to bit 9. An offset of -3 is 0x1D and adds 0x020D.
            w |= static_cast<std::uint16_t>((k.W() & 0x000F) | ((k.W() & 0x0010) << 5));
        }
        if ((e = g_mi->MatchLParen()) != 0) return e;
        const RegisterRow* x = peekRegister();
        if (!x || regClass(x) != kClassBus) return kErrOperand;
        const std::uint16_t n = regNumber(x);
        advance();
        // These registers cannot serve as index in either length.
        if (n == kRegSR || n == kRegStack || n == kRegPC || n == kRegMDR || n == kRegPDR) return kErrOperand;
        if (!twoWords) {
            // The one-word form has a single bit for the index register: set for FP, clear for
            // MAR, with no other choice.
            if (n == kRegFP)
                w |= 0x0100;
            else if (n != kRegMAR)
                return kErrOperand;
        } else {
            // The index takes the place the data register does not use: bit 4 and up for stores,
            // the low bits for loads.
            w |= static_cast<std::uint16_t>(store ? n << 4 : n);
        }
        if ((e = g_mi->MatchRParen()) != 0) return e;
    } else {
        // An address without "#" has no index register, and one word has no room for it. Bit 8
        // marks this form in two-word rows.
        if (!twoWords) return kErrPound;
        w |= 0x0100;
        if ((e = readValue(out, 14)) != 0) return e;
    }
    if (!store) return 0;
    if ((e = g_mi->MatchComma()) != 0) return e;
    const RegisterRow* s = peekRegister();
    if (!s || regClass(s) != kClassBus) return kErrOperand;
    advance();
    w |= regNumber(s);
    // PDR is refused as the register to store; its number is already in the word, but the error is
    // returned.
    return regNumber(s) == kRegPDR ? kErrOperand : 0;
}

}  // namespace dalenf
