// The nine Tolq instruction patterns; each works on the unit W, which starts
// as the opcode in the upper half.
#include "qasm/modules/tolq/tolq.h"

namespace tolq {

namespace {

// Each pattern reads the operands of one instruction shape and merges their fields into the unit,
// with the row's two words deciding which forms are allowed or which extra bits go in. Most forms
// put the first register in bits 20-23 and the second in bits 16-19, or a constant there when an
// immediate takes its place. Patterns look ahead with peekRegister() or the current token to pick
// a form, then call the readers in source order. An error returns at once, leaving the unit as far
// as it was built.
constexpr std::uint32_t kFieldD = 20;  // first register
constexpr std::uint32_t kFieldS = 16;  // second register
constexpr std::uint32_t kNoRegister = 0x000F0000;  // bits 16-19 of an immediate form

std::int32_t comma() { return g_mi->MatchComma(); }

// A second register, which must be of `type`: its number in bits 16-19.
std::int32_t readSecond(std::uint16_t type, std::uint32_t* field) {
    // The type must match exactly, so a high register cannot be paired with a low one.
    const RegisterRow* s = nullptr;
    if (std::int32_t e = readRegister(&s)) return e;
    if (regType(s) != type) return kErrExpectedHardwareRegisterOperand87;
    *field = regNumber(s) << kFieldS;
    return 0;
}

}  // namespace

// The row's second word supplies the whole lower half, as there are no operands.
std::int32_t patternBare(const InstructionRow* row, std::uint32_t& w) {
    w |= wordB(row);
    return 0;
}

std::int32_t patternRegister(const InstructionRow*, std::uint32_t& w) {
    std::uint32_t r = 0;
    if (std::int32_t e = readWordRegister(&r)) return e;
    w |= r << kFieldD;
    return 0;
}

std::int32_t patternArith(const InstructionRow* row, std::uint32_t& w) {
    w |= wordB(row);
    const RegisterRow* d = nullptr;
    if (std::int32_t e = readRegister(&d)) return e;
    if (std::int32_t e = comma()) return e;
    const bool registers = peekRegister() != nullptr;
    const std::uint32_t dn = regNumber(d) << kFieldD;
    std::uint32_t sf = 0;
    if (regType(d) == kRegWord) {
        if (registers) {
            if (std::int32_t e = readSecond(kRegWord, &sf)) return e;
            // Added, not or-ed: opcode bits that overlap the constant carry upwards. In the
            // immediate form below, a set bit 26 plus 0xC40F0000 carries into bit 27, so replacing
            // += with |= would change such encodings.
            w += 0xC0000000u | dn | sf;
            return 0;
        }
        if (!(wordA(row) & kAWordImmediate)) return kErrInvalidAddressingMode;
        // The constant already includes the 0x000F0000 that the other immediate forms take from
        // kNoRegister.
        w += 0xC40F0000u | dn;
        return readImmediate(&w, 16);
    }
    const bool high = regType(d) == kRegHigh;
    // Any type other than word or high takes the low form. Both halves accept a 16-bit immediate.
    const std::uint32_t form = high ? 0x80000000u : 0x40000000u;
    if (registers) {
        if (std::int32_t e = readSecond(regType(d), &sf)) return e;
        w |= form | dn | sf;
        return 0;
    }
    w |= form | kNoRegister | dn;
    return readImmediate(&w, 16);
}

// Here the row words serve purely as permissions and are not merged into the unit: word B allows a
// word register against an immediate, word A allows high and low registers at all. Two word
// registers need neither.
std::int32_t patternCompare(const InstructionRow* row, std::uint32_t& w) {
    const RegisterRow* d = nullptr;
    if (std::int32_t e = readRegister(&d)) return e;
    if (std::int32_t e = comma()) return e;
    const bool registers = peekRegister() != nullptr;
    const std::uint32_t dn = regNumber(d) << kFieldD;
    std::uint32_t sf = 0;
    if (regType(d) == kRegWord) {
        if (registers) {
            if (std::int32_t e = readSecond(kRegWord, &sf)) return e;
            w |= dn | sf;
            return 0;
        }
        if (!(wordB(row) & kBShortImmediate)) return kErrInvalidAddressingMode;
        w |= dn | kNoRegister;
        // Five bits, so a plain number from -16 to 31 is accepted, against 16 bits for the high
        // and low registers.
        return readImmediate(&w, 5);
    }
    if (!(wordA(row) & kAByteRegisters)) return kErrExpectedHardwareRegisterOperand87;
    // High and low are marked by bits 25 and 26 here, unlike patternArith(), which uses bits 31
    // and 30.
    const std::uint32_t form = regType(d) == kRegHigh ? 0x02000000u : 0x04000000u;
    if (registers) {
        if (std::int32_t e = readSecond(regType(d), &sf)) return e;
        w |= form | dn | sf;
        return 0;
    }
    w |= form | kNoRegister | dn;
    return readImmediate(&w, 16);
}

std::int32_t patternBitRange(const InstructionRow*, std::uint32_t& w) {
    std::uint32_t r1 = 0;
    std::uint32_t r2 = 0;
    if (std::int32_t e = readWordRegister(&r1)) return e;
    if (std::int32_t e = comma()) return e;
    if (std::int32_t e = readWordRegister(&r2)) return e;
    // Both registers are merged before the last comma is checked, so they are in the unit even if
    // the immediate is missing.
    w |= (r1 << kFieldD) | (r2 << kFieldS);
    if (std::int32_t e = comma()) return e;
    return readImmediate(&w, 16);
}

std::int32_t patternLoad(const InstructionRow* row, std::uint32_t& w) {
    // An opening parenthesis decides for a store before the row words are tested, so those tests
    // cover loads and moves alone.
    if (tok() == tokLParen) {
        // Store: the memory operand first.
        bool based = false;
        if (std::int32_t e = readMemory(&w, &based)) return e;
        if (std::int32_t e = comma()) return e;
        std::uint32_t s = 0;
        if (std::int32_t e = readWordRegister(&s)) return e;
        w |= s << kFieldD;
        return 0;
    }
    // A load or move on a row that has none is refused as a whole.
    if (wordB(row) != 1) return kErrInvalidAddressingMode;
    const RegisterRow* d = nullptr;
    if (std::int32_t e = readRegister(&d)) return e;
    if (std::int32_t e = comma()) return e;
    const std::uint32_t dn = regNumber(d) << kFieldD;
    if (tok() == tokLParen) {
        const std::uint32_t width = regType(d) == kRegWord ? 0xC0000000u : regType(d) == kRegHigh ? 0x80000000u : 0x40000000u;
        // Kept because readMemory() may or in a base or displacement before it fails; the error
        // path rebuilds the unit from this copy, and the emitted word carries no half-read
        // operand.
        const std::uint32_t start = w;
        // Bit 27 of the opcode is dropped for loads; a store keeps it.
        w = (w | width) & ~0x08000000u;
        bool based = false;
        if (std::int32_t e = readMemory(&w, &based)) {
            w = (start | width) & ~0x08000000u;
            return e;
        }
        w |= dn;
        return 0;
    }
    if (wordA(row) != 1) return kErrInvalidAddressingMode;
    const std::uint32_t width = regType(d) == kRegWord ? 0xD0000000u : regType(d) == kRegHigh ? 0x90000000u : 0x50000000u;
    // Clears bits 24-27 of the opcode, which the width constants leave at zero. A word immediate
    // then sets bit 26 again below, so the low digit of its top byte is 4, while the register and
    // half-register forms have 0.
    w = (w | width) & ~0x0F000000u;
    if (peekRegister()) {
        std::uint32_t sf = 0;
        if (std::int32_t e = readSecond(regType(d), &sf)) return e;
        w |= dn | sf;
        return 0;
    }
    w |= dn | kNoRegister;
    if (regType(d) == kRegWord) w |= 0x04000000u;
    return readImmediate(&w, 16);
}

// The operand order picks the direction bits: memory first sets bit 28, register first sets bits
// 30 and 31. The register lands in bits 20-23 either way.
std::int32_t patternDma(const InstructionRow*, std::uint32_t& w) {
    if (tok() == tokLParen) {
        bool based = false;
        if (std::int32_t e = readMemory(&w, &based)) return e;
        if (std::int32_t e = comma()) return e;
        std::uint32_t r = 0;
        if (std::int32_t e = readWordRegister(&r)) return e;
        w |= 0x10000000u | (r << kFieldD);
        return 0;
    }
    std::uint32_t r = 0;
    if (std::int32_t e = readWordRegister(&r)) return e;
    if (std::int32_t e = comma()) return e;
    w |= 0xC0000000u | (r << kFieldD);
    bool based = false;
    return readMemory(&w, &based);
}

std::int32_t patternBranch(const InstructionRow* row, std::uint32_t& w) {
    const std::uint16_t a = wordA(row);
    bool qualified = false;
    if (tok() == tokCondition) {
        if (!(a & kAConditionAllowed)) return kErrInvalidAddressingMode;
        const std::uint32_t code = g_mi->value->asPtr<const ConditionRow>()->code;
        // The code starts at bit 13, just above the 13-bit address. Code 3 gives 0x01006000.
        w |= 0x01000000u | ((code & 0xFF) << 13);
        advance();
        qualified = true;
    } else if (peekRegister()) {
        // r "," RST or SET "," bit: a bit test.
        std::uint32_t r = 0;
        if (std::int32_t e = readWordRegister(&r)) return e;
        w |= 0x01000000u | (r << kFieldD);
        // The comma after the register is optional, while the one before the bit number is
        // required.
        if (tok() == tokComma) advance();
        static const char* const kRstSet[] = {"RST", "SET"};
        std::int32_t index = 2;
        if (std::int32_t e = g_mi->MatchLiteral(kRstSet, &index)) return e;
        // RST is index 0 and leaves bit 19 clear; SET is index 1 and sets it.
        w |= static_cast<std::uint32_t>(index) << 19;
        if (std::int32_t e = comma()) return e;
        std::int32_t bit = 0;
        if (std::int32_t e = g_mi->MatchAbsInt(&bit)) return e;
        // The largest number, 36, needs six bits and so fills bits 13-18 at most, staying below
        // the RST or SET flag in bit 19. Bit 36 becomes 0x00048000.
        if (bit < 0 || bit > 36) return kErrOperandOutRange;
        w |= static_cast<std::uint32_t>(bit) << 13;
        qualified = true;
    }
    // Rows without an address stop here; anything left on the line is then warned about by
    // miParseTolq().
    if (!(a & kAAddressFollows)) return 0;
    if (qualified) {
        // The address may be left out, with or without a qualifier, and its 13 bits stay zero.
        // Just a qualifier calls for a comma before it.
        if (atEnd()) return 0;
        if (std::int32_t e = comma()) return e;
    } else if (atEnd()) {
        return 0;
    }
    return readImmediate(&w, 13);
}

// The opcode itself selects the operand form here, so changing one of the four named opcodes in
// the table without its constant would send that row to the shift form at the end.
std::int32_t patternControl(const InstructionRow* row, std::uint32_t& w) {
    switch (row->opcode) {
    case kOpBreak: {
        static const char* const kAll[] = {"ALL", ""};
        std::int32_t index = 2;
        if (std::int32_t e = g_mi->MatchLiteral(kAll, &index)) return e;
        if (index == 0) w |= 1;
        return 0;
    }
    case kOpEnable:
    // The number goes into bits 0-5, and a plain value may run from -32 to 63.
    case kOpDisable: return readImmediate(&w, 6);
    case kOpReenable: return 0;
    default: break;
    }
    // ROTL, SHL, SHR.
    std::uint32_t r1 = 0;
    if (std::int32_t e = readWordRegister(&r1)) return e;
    if (std::int32_t e = comma()) return e;
    w |= r1 << kFieldD;
    // The shift count comes from a second word register in bits 16-19, or from a 5-bit immediate
    // with those bits all set. Shifting register 2 by 4 adds 0x002F0004 to the opcode.
    if (peekRegister()) {
        std::uint32_t sf = 0;
        if (std::int32_t e = readSecond(kRegWord, &sf)) return e;
        w |= sf;
        return 0;
    }
    w |= kNoRegister;
    return readImmediate(&w, 5);
}

}  // namespace tolq
