// Patterns 1-4: instructions without operands, CPL and NEG, and the
// arithmetic, logical and compare instructions with their ALU operand.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// Encodes operandless, accumulator and ALU instructions into in.b, with the length given to
// in.set(). Each handler starts with advance(), then returns 0 or an error code. The arithmetic
// and logic handlers strip a leading accumulator and pass the rest to encodeAluOperand, which adds
// the operand's code to the row's base opcode. A zero prefix in the row means a single byte here,
// otherwise the prefix goes first.
void setImplied(const InstructionRow* row, Insn& in) {
    if (rowPrefix(row)) {
        in.b[0] = rowPrefix(row);
        in.b[1] = rowOpcode(row);
        in.set(2);
    } else {
        in.b[0] = rowOpcode(row);
        in.set(1);
    }
}

}  // namespace

std::int32_t handleImplied(const InstructionRow* row, Insn& in) {
    advance();
    setImplied(row, in);
    consumeDataSize();
    return 0;
}

// The operand adds nothing to the encoding, so the bytes are set before it is read. Only A is
// accepted.
std::int32_t handleOptionalA(const InstructionRow* row, Insn& in) {
    advance();
    setImplied(row, in);
    if (atEnd()) return 0;
    const RegisterRow* r = nullptr;
    const std::int32_t e = readRegister(&r);
    if (e == 87) return kErrInvalidOperand;
    if (e != 0) return e;
    return isReg(r, kRegByte, kCodeA) ? 0 : 58;
}

// With o = 0x80, register A (code 7) gives 0x87, (HL) gives 0x86 and an immediate gives 0xC6 plus
// its byte.
std::int32_t encodeAluOperand(std::uint8_t o, Insn& in) {
    if (tok() == tokLParen) {
        advance();
        if (!peekRegister() && tok() != tokRegister) {
            // A parenthesised expression is an immediate.
            g_mi->yyretract(tokLParen);
        } else {
            const RegisterRow* r = nullptr;
            if (std::int32_t e = readRegister(&r)) return e;
            if (isReg(r, kRegPair, kCodeHL)) {
                in.b[0] = static_cast<std::uint8_t>(o + 6);
                in.set(1);
                consumeDataSize();
                return g_mi->MatchRParen();
            }
            if (isIndex(r)) return encodeIndexedMemory(in, r, static_cast<std::uint8_t>(o + 6));
            return kErrInvalidOperand;
        }
    }
    const RegisterRow* r = nullptr;
    // Result 87 means no register was found and leads to the immediate form below; other errors
    // are returned as they are.
    const std::int32_t e = readRegister(&r);
    if (e == 0) {
        if (regClass(r) == kRegByte) {
            in.b[0] = static_cast<std::uint8_t>(o + regCode(r));
            in.set(1);
            return 0;
        }
        // Index halves sit from code 4 upwards behind their prefix: code 1 with o = 0x80 gives
        // 0x85.
        if (regClass(r) == kRegIndexHalf) {
            in.b[0] = regPrefix(r);
            in.b[1] = static_cast<std::uint8_t>(o + 4 + regCode(r));
            in.set(2);
            return 0;
        }
        return kErrInvalidOperand;
    }
    if (e != 87) return e;
    in.b[0] = static_cast<std::uint8_t>(o + 0x46);
    in.set(2);
    return encodeImmediateByte(in, 1);
}

std::int32_t handleArith(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    // Without a leading register the accumulator is implied, so the operand is encoded directly.
    if (tok() == tokLParen || !peekRegister()) {
        if (tok() != tokRegister) return encodeAluOperand(o, in);
    }
    const RegisterRow* a = nullptr;
    if (std::int32_t e = readRegister(&a)) return e;
    switch (regClass(a)) {
    case kRegByte:
        // Before a comma only A is valid; without one, the register just read is itself the
        // operand.
        if (tok() == tokComma) {
            if (regCode(a) != kCodeA) return kErrInvalidOperand;
            advance();
            return encodeAluOperand(o, in);
        }
        in.b[0] = static_cast<std::uint8_t>(o + regCode(a));
        in.set(1);
        return 0;
    case kRegPair: {
        if (regCode(a) != kCodeHL) return kErrExpectedHardwareRegisterOperand87;
        if (!(rowF3(row) & kF3Wide)) return kErrInvalidOperand;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (tok() == tokLParen) return kErrInvalidOperand;
        const RegisterRow* b = nullptr;
        if (std::int32_t e = readRegister(&b)) return e;
        if (regClass(b) != kRegPair) return kErrInvalidOperand;
        const std::uint8_t rr = regCode(b);
        // The index flag selects the one-byte form: SP (code 3) gives 0x09 + 48 = 0x39. Otherwise
        // bit 0x10 of the opcode picks the base behind 0xED, so 0x98 with SP gives 0x42 + 48 =
        // 0x72.
        if (rowF1(row) & kF1Index) {
            in.b[0] = static_cast<std::uint8_t>(0x09 + 16 * rr);
            in.set(1);
        } else {
            in.b[0] = 0xED;
            in.b[1] = static_cast<std::uint8_t>(((o & 0x10) ? 0x42 : 0x4A) + 16 * rr);
            in.set(2);
        }
        consumeDataSize();
        return 0;
    }
    case kRegIndex: {
        if (!(rowF1(row) & kF1Index)) return kErrInvalidOperand;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* b = nullptr;
        if (std::int32_t e = readRegister(&b)) return e;
        in.b[0] = regPrefix(a);
        // HL is refused because the prefix turns its slot into the index register: 0x29 is 0x09 +
        // 16 * 2, and means the register added to itself. Mixing two different index registers
        // fails.
        if (regClass(b) == kRegPair && regCode(b) != kCodeHL) {
            in.b[1] = static_cast<std::uint8_t>(0x09 + 16 * regCode(b));
        } else if (b == a || (regClass(b) == kRegIndex && regCode(b) == regCode(a))) {
            in.b[1] = 0x29;
        } else {
            return kErrInvalidOperand;
        }
        in.set(2);
        consumeDataSize();
        return 0;
    }
    default: return kErrExpectedHardwareRegisterOperand87;
    }
}

std::int32_t handleLogic(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    bool found = false, lone = false;
    if (std::int32_t e = readOptionalA(&found, &lone)) return e;
    // When "A," was read instead, it is already consumed and the real operand follows.
    if (found && lone) {
        // Written straight through, outside the opcode statistics.
        g_mi->omfEmitByte(o + 7);
        in.emitted = true;
        return 0;
    }
    return encodeAluOperand(o, in);
}

}  // namespace orvob
