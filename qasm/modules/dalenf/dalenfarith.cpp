// DalenF patterns 7-11: the arithmetic and logic set, CLR and EXP, the
// conditional loads, LEA and the register-file transfers.
#include "qasm/modules/dalenf/dalenf.h"

namespace dalenf {

namespace {

// Flags F and G of pattern 7.
constexpr std::uint16_t kFBus = 0x0002;
// F is the row's word1 and says which first operands an instruction takes; G is its word2 and
// covers the second operand.
constexpr std::uint16_t kFAH = 0x0100;
constexpr std::uint16_t kFA = 0x0200;
constexpr std::uint16_t kFCompare = 0x0400;
constexpr std::uint16_t kGPointer = 0x0001;
constexpr std::uint16_t kGBus = 0x0002;
constexpr std::uint16_t kGRegisters = 0x0004;
constexpr std::uint16_t kGAddress = 0x0008;
// With this bit alone a compare takes just an 8-bit immediate; together with kGImmediate it also
// has the 16-bit form.
constexpr std::uint16_t kGCompareImmediate = 0x0020;
constexpr std::uint16_t kGImmediate = 0x0040;
constexpr std::uint16_t kGCount = 0x0080;
constexpr std::uint16_t kGSource = 0x0100;
constexpr std::uint16_t kGAccumulator = 0x0200;
// The three compare bits are tested before the plain flag for the same operand, so they win when
// both are set.
constexpr std::uint16_t kGCompareBus = 0x0800;
constexpr std::uint16_t kGComparePointer = 0x1000;
constexpr std::uint16_t kGCompareData = 0x2000;
// Flags F of patterns 8 and 11.
constexpr std::uint16_t kFPointer = 0x0001;
constexpr std::uint16_t kFRegisters = 0x0004;
constexpr std::uint16_t kFImmediate = 0x0020;

std::uint32_t rowMask(const InstructionRow* row) { return row->flags & kSuffixMask; }

// The compare forms replace the operation's bits.
void compareWord(Words& out, std::uint16_t bits) {
    // Clears bits 12-15 and bit 4, then sets the new ones; register, bank and the other suffix
    // bits stay. For example, 0x1203 with 0x2010 becomes 0x2213.
    out.W() = static_cast<std::uint16_t>((out.W() & 0x0FEF) | bits);
}

// A as the first operand.
std::int32_t arithA(const InstructionRow* row, Words& out) {
    const std::uint16_t f = row->word1;
    const std::uint16_t g = row->word2;
    std::uint16_t& w = out.W();
    takeSuffix(out, rowMask(row));
    // A compare replaces the whole word, including the suffix bits just taken; other operations
    // add to it.
    if (f & kFCompare)
        w = 0x2010;
    else if (!(f & kFA))
        return kErrNotAllowed;
    std::int32_t e = g_mi->MatchComma();
    if (e != 0) return e;
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        switch (regClass(r)) {
        case kClassBus:
            if (!(g & kGSource)) return kErrNotAllowed;
            if (n == kRegPDR) return kErrOperand;
            advance();
            w |= n;
            return 0;
        case kClassAP:
            // A compare with A or P needs no flag in G.
            if (!(f & kFCompare) && !(g & kGAccumulator)) return kErrNotAllowed;
            advance();
            w |= static_cast<std::uint16_t>(n | 0x0100);
            return 0;
        case kClassData: {
            if (!(g & kGSource) || !(g & kGRegisters)) return kErrNotAllowed;
            advance();
            w |= static_cast<std::uint16_t>(n | 0x0040);
            std::int32_t bank = 0;
            // The reader sets bit 8 for bank 1 itself, so the bank value is not needed afterwards.
            return readBank(out, &bank);
        }
        default: return kErrOperand;
        }
    }
    if (tok() == kTokAt) {
        if (!(g & kGSource) || !(g & kGPointer)) return kErrNotAllowed;
        advance();
        w |= 0x0240;
        // No post-modification here, unlike the pointer form of AH.
        return readPointer(out, false);
    }
    return kErrOperand;
}

// AH as the first operand.
std::int32_t arithAH(const InstructionRow* row, Words& out) {
    const std::uint16_t g = row->word2;
    std::uint16_t& w = out.W();
    if (!(row->word1 & kFAH)) return kErrNotAllowed;
    std::int32_t e = g_mi->MatchComma();
    if (e != 0) return e;
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        // Takes only the W, P, C and Z suffixes; N and S stay pending. Without a register operand
        // this line is not reached, so the immediate branch below still finds the suffix bits
        // pending.
        takeSuffix(out, 0x000F);
        std::int32_t bank = 0;
        switch (regClass(r)) {
        case kClassBus:
            advance();
            w |= n;
            if (g & kGCompareBus)
                compareWord(out, 0x2010);
            else if (!(g & kGBus))
                return kErrNotAllowed;
            return 0;
        case kClassPsPt:
            if (n == kRegPS) return kErrOperand;
            advance();
            // PT1 has number 0x105 and adds 0x1305, PT0 adds 0x1205.
            w |= static_cast<std::uint16_t>(n | 0x1200);
            return (g & kGRegisters) ? 0 : kErrNotAllowed;
        case kClassData:
            advance();
            w |= static_cast<std::uint16_t>(n | 0x0200);
            if (g & kGCompareData)
                compareWord(out, 0x2010);
            else if (!(g & kGRegisters))
                return kErrNotAllowed;
            return readBank(out, &bank);
        case kClassPointer:
            advance();
            w |= n;
            if (g & kGCompareData) {
                // 0x3210 is the usual compare pattern 0x2010 together with the 0x1200 that marks a
                // pointer register.
                compareWord(out, 0x3210);
            } else {
                if (!(g & kGRegisters)) return kErrNotAllowed;
                w |= 0x1200;
            }
            return readBank(out, &bank);
        default: return kErrOperand;
        }
    }
    if (tok() == kTokPound) {
        advance();
        // C and Z land on bits 6 and 7 once shifted left by 4, so the second test also catches an
        // opcode that already has them set.
        if ((pending() & (kSufW | kSufC | kSufZ)) || (w & 0x00C0)) {
            // Carry, zero and word-width operations have the long form only.
            w |= 0x0800;
            takeSuffix(out, 0x000F);
            if (!(g & kGImmediate)) return kErrNotAllowed;
            return readImmediate(out);
        }
        if (g & kGCompareImmediate) {
            if (!(g & kGImmediate)) {
                w |= 0x1800;
                return readField(out, 8, 0, 0, false);
            }
            bool isShort = false;
            e = readShortLong(out, 8, &isShort);
            if (isShort)
                w |= 0x1800;
            else
                w = static_cast<std::uint16_t>((w & 0x07EF) | 0x2810);
            return e;
        }
        if (g & kGCount) {
            bool isShort = false;
            e = readShortLong(out, 4, &isShort);
            if (isShort) {
                // 0x1830 is the count form that handleArith builds for other bus registers, with
                // AH's number 3 in bits 4-7. Those bits are where suffixes normally go, so P moves
                // to bit 8 and is cleared by hand.
                w |= 0x1830;
                if (pending() & kSufP) {
                    w |= 0x0100;
                    clearPending(kSufP);
                }
            } else {
                w |= 0x0800;
                takeSuffix(out, 0x000F);
            }
            return e;
        }
        return kErrNotAllowed;
    }
    if (tok() == kTokAt) {
        advance();
        takeSuffix(out, rowMask(row));
        if (g & kGComparePointer)
            compareWord(out, 0x2010);
        else if (!(g & kGPointer))
            return kErrNotAllowed;
        w |= 0x0200;
        return readPointer(out, true);
    }
    // Whatever is not a register, "#" or "@" is read as a data address, whose 9 bits fit below
    // these two.
    w |= 0x0600;
    if (!(g & kGAddress)) return kErrNotAllowed;
    return readDataAddress(out);
}

}  // namespace

// The first operand picks the path: A and AH have functions of their own, and other bus registers
// take only a "#" count from 1 to 16. Both helpers expect the first operand to be consumed
// already.
std::int32_t handleArith(const InstructionRow* row, Words& out) {
    advance();
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    const std::uint16_t cls = regClass(r);
    if (cls == kClassAP && n == kRegA) {
        advance();
        return arithA(row, out);
    }
    if (cls == kClassBus && n == kRegAH) {
        advance();
        return arithAH(row, out);
    }
    if (cls != kClassBus || n == kRegStack || n == kRegPC || n == kRegPDR) return kErrOperand;
    advance();
    std::uint16_t& w = out.W();
    // X, number 1, adds 0x1810; the count then fills the low 4 bits.
    w |= static_cast<std::uint16_t>(0x1800 | (n << 4));
    if (pending() & kSufP) {
        w |= 0x0100;
        clearPending(kSufP);
    }
    if (!(row->word1 & kFBus) || !(row->word2 & kGCount)) return kErrNotAllowed;
    std::int32_t e = g_mi->MatchComma();
    if (e != 0 || (e = g_mi->MatchPound()) != 0) return e;
    return readCount(out);
}

std::int32_t handleClear(const InstructionRow* row, Words& out) {
    advance();
    const std::uint16_t f = row->word1;
    std::uint16_t& w = out.W();
    takeSuffix(out, rowMask(row));
    if (tok() == kTokAt) {
        if (!(f & kFPointer)) return kErrNotAllowed;
        advance();
        w |= 0x0240;
        return readPointer(out, false);
    }
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    switch (regClass(r)) {
    case kClassBus:
        if (!(f & kFBus)) return kErrNotAllowed;
        if (n == kRegPDR) return kErrOperand;
        advance();
        w |= n;
        return 0;
    case kClassAP:
        if (!(f & 0x0200)) return kErrNotAllowed;
        if (n != kRegA) return kErrOperand;
        advance();
        // A adds no register bits; the opcode alone stands for it.
        return 0;
    case kClassPsPt:
        if (!(f & kFRegisters)) return kErrNotAllowed;
        if (n == kRegPS) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>(n | 0x1200);
        return 0;
    case kClassData: {
        if (!(f & kFRegisters)) return kErrNotAllowed;
        advance();
        w |= static_cast<std::uint16_t>(n | 0x0040);
        std::int32_t bank = 0;
        return readBank(out, &bank);
    }
    default: return kErrOperand;
    }
}

std::int32_t handleLoadCond(const InstructionRow*, Words& out) {
    advance();
    std::int32_t code = 0;
    const std::int32_t e = readCondition(&code, true);
    // Without a condition the code is 0x10, which sets 0x0100.
    out.W() |= static_cast<std::uint16_t>(code << 4);
    if (e != 0) return e;
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    const std::uint16_t cls = regClass(r);
    advance();
    out.W() |= n;
    // Relies on the order of the class numbers: only the bus class and A, P lie below kClassPsPt.
    if (cls >= kClassPsPt) return kErrNotAllowed;
    // AH shares number 3 with A and the word does not record the class, so once AH is refused a 3
    // can only mean A.
    if (cls == kClassBus && (n == kRegAH || n == kRegStack || n == kRegPH || n == kRegAL || n == kRegPL))
        return kErrNotAllowed;
    return 0;
}

std::int32_t handleLea(const InstructionRow*, Words& out) {
    advance();
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    const std::uint16_t cls = regClass(r);
    std::uint16_t& w = out.W();
    advance();
    std::int32_t e = 0;
    if (cls == kClassBus && n == kRegMAR) {
        w |= 0x2100;
    } else if (cls == kClassBus && n == kRegSP) {
        w |= 0x2000;
    } else if (cls == kClassPsPt && n == kRegPT0) {
        w |= 0xE000;
    } else if (cls == kClassPsPt && n == kRegPT1) {
        w |= 0xE100;
    } else if (cls == kClassPointer) {
        // Pointer number 1 gives 0xA000 and 2 gives 0xC000; a 3 would run into PT0's 0xE000.
        w |= static_cast<std::uint16_t>(0x8000 | (n << 13));
        std::int32_t bank = 0;
        if ((e = readBank(out, &bank)) != 0) return e;
    } else {
        return kErrNotAllowed;
    }
    if ((e = g_mi->MatchComma()) != 0 || (e = g_mi->MatchPound()) != 0) return e;
    // The signed offset stays within the low byte, -1 becoming 0xFF, which leaves bit 8 to the
    // bank or to the choice between PT0 and PT1.
    return readField(out, 8, 0, 0, true);
}

std::int32_t handleRegisterFile(const InstructionRow* row, Words& out) {
    advance();
    const std::uint16_t f = row->word1;
    std::uint16_t& w = out.W();
    if (tok() == kTokPound) {
        if (!(f & kFImmediate)) return kErrNotAllowed;
        advance();
        return readField(out, 8, 0, 0, false);
    }
    if (tok() == kTokAt) {
        if (!(f & kFPointer)) return kErrNotAllowed;
        advance();
        w |= 0x0040;
        return readPointer(out, false);
    }
    const RegisterRow* r = peekRegister();
    if (!r) return kErrOperand;
    const std::uint16_t n = regNumber(r);
    const std::uint16_t cls = regClass(r);
    advance();
    // Where the row also takes an immediate, bit 8 marks the register form, as the immediate can
    // fill the whole low byte.
    w |= static_cast<std::uint16_t>(n | 0x0020 | ((f & kFImmediate) ? 0x0100 : 0));
    if (cls == kClassBus) {
        if (n == kRegPC) return kErrNotAllowed;
        // The stack, MDR and PDR are accepted in every row; other bus registers need flag 0x0002,
        // and PC is refused even then.
        if (n != kRegStack && n != kRegMDR && n != kRegPDR && !(f & 0x0002)) return kErrNotAllowed;
        return 0;
    }
    if (cls == kClassData) {
        // Data registers depend on the same flag as "@" pointers and share their bit 0x0040; bit
        // 0x0020 set above tells the two apart.
        if (!(f & kFPointer)) return kErrNotAllowed;
        w |= 0x0040;
        std::int32_t bank = 0;
        return readBank(out, &bank);
    }
    return kErrNotAllowed;
}

}  // namespace dalenf
