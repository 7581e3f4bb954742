// Patterns 6, 8, 12 and 13: one register or memory operand (INC, DEC, MLT,
// shifts and rotates), bit operations, PUSH and POP, LEA and PEA.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

// The row's F1 flags decide which operand forms are accepted, and its prefix decides the layout.
// Rows with prefix 0 are taken as INC or DEC, told apart by opcode 04h or 05h, with the register
// in bits 3-5. The others emit their prefix first and carry the register in bits 0-2. A new row
// with prefix 0 would be encoded as INC or DEC.
std::int32_t handleUnary(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t f1 = rowF1(row);
    const std::uint8_t o = rowOpcode(row);
    const std::uint8_t p = rowPrefix(row);
    const bool incDec = p == 0;
    // Without the flag a parenthesis is not consumed here; it reaches readRegister below, which
    // refuses it with error 87.
    if (tok() == tokLParen && (f1 & kF1ParenHL)) {
        advance();
        const RegisterRow* r = nullptr;
        if (std::int32_t e = readRegister(&r)) return e;
        if (isReg(r, kRegPair, kCodeHL)) {
            if (incDec) {
                // Memory takes the place of register code 6, and 8 * 6 is 30h: INC (HL) is 04h +
                // 30h = 34h.
                in.b[0] = static_cast<std::uint8_t>(0x30 + o);
                in.set(1);
            } else {
                in.b[0] = p;
                in.b[1] = static_cast<std::uint8_t>(o + 6);
                in.set(2);
            }
            consumeDataSize();
            return g_mi->MatchRParen();
        }
        if (isIndex(r) && (f1 & kF1IndexDisp)) {
            in.b[0] = regPrefix(r);
            if (incDec) {
                in.b[1] = static_cast<std::uint8_t>(0x30 + o);
                in.set(3);
            } else {
                in.b[1] = p;
                // The displacement sits before the final opcode byte, so b[2] is left for the call
                // below: RLC (IX+5) becomes DD CB 05 06.
                in.b[3] = static_cast<std::uint8_t>(o + 6);
                in.set(4);
            }
            consumeDataSize();
            return readIndexDisplacement(in, 2);
        }
        return kErrInvalidOperand;
    }
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    switch (regClass(r)) {
    case kRegByte:
        if (!(f1 & kF1Byte)) return kErrInvalidOperand;
        if (incDec) {
            // INC A, with register code 7, gives 04h + 38h = 3Ch.
            in.b[0] = static_cast<std::uint8_t>(o + 8 * regCode(r));
            in.set(1);
        } else {
            in.b[0] = p;
            in.b[1] = static_cast<std::uint8_t>(o + regCode(r));
            in.set(2);
        }
        return 0;
    case kRegPair: {
        if (!(f1 & kF1Pair)) return kErrInvalidOperand;
        if (regCode(r) == kCodeSP && !(f1 & kF1PairSP)) return kErrInvalidOperand;
        const std::uint8_t rr = regCode(r);
        if (incDec) {
            // The pair forms have base opcodes of their own, not derivable from the byte forms:
            // INC BC is 03h, DEC SP is 0Bh + 30h = 3Bh.
            in.b[0] = static_cast<std::uint8_t>((o == 0x04 ? 0x03 : 0x0B) + 16 * rr);
            in.set(1);
        } else {
            in.b[0] = p;
            in.b[1] = static_cast<std::uint8_t>(o + 16 * rr);
            in.set(2);
        }
        consumeDataSize();
        return 0;
    }
    case kRegIndex:
        // Both flags are required because the opcodes below are those of INC HL and DEC HL behind
        // an index prefix. A row that accepts plain pairs alone, such as a multiply, must not get
        // here.
        if ((f1 & (kF1Pair | kF1Index)) != (kF1Pair | kF1Index)) return kErrInvalidOperand;
        in.b[0] = regPrefix(r);
        in.b[1] = o == 0x04 ? 0x23 : 0x2B;
        in.set(2);
        consumeDataSize();
        return 0;
    case kRegIndexHalf:
        if ((f1 & (kF1Byte | kF1Index)) != (kF1Byte | kF1Index)) return kErrInvalidOperand;
        in.b[0] = regPrefix(r);
        // The upper half has code 0 and the lower half code 1, so INC IXL is DD, then 24h + 8 =
        // 2Ch.
        in.b[1] = static_cast<std::uint8_t>((o == 0x04 ? 0x24 : 0x25) + 8 * regCode(r));
        in.set(2);
        return 0;
    default: return kErrInvalidOperand;
    }
}

std::int32_t handleBit(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    std::int32_t bit = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&bit)) return e;
    // A bad bit number is reported once the operand is read, so that the
    // statement keeps its size.
    std::int32_t bitError = 0;
    if (bit < 0 || bit > 7) {
        bitError = 73;
        bit = 0;
    }
    // With no comma the bit error still wins, but no bytes have been set yet, so the size is not
    // kept in this case.
    if (std::int32_t e = g_mi->MatchComma()) return bitError ? bitError : e;
    // The bit number goes in bits 3-5 and the register in bits 0-2: SET 7,A is C0h + 38h + 7 =
    // FFh.
    const std::uint8_t op = static_cast<std::uint8_t>(o + 8 * bit);
    std::int32_t e = 0;
    if (tok() == tokLParen) {
        advance();
        const RegisterRow* r = nullptr;
        e = readRegister(&r);
        if (e == 0) {
            if (isReg(r, kRegPair, kCodeHL)) {
                in.b[0] = 0xCB;
                in.b[1] = static_cast<std::uint8_t>(op + 6);
                in.set(2);
                consumeDataSize();
                e = g_mi->MatchRParen();
            } else if (isIndex(r)) {
                in.b[0] = regPrefix(r);
                in.b[1] = 0xCB;
                in.b[3] = static_cast<std::uint8_t>(op + 6);
                in.set(4);
                consumeDataSize();
                e = readIndexDisplacement(in, 2);
            } else {
                e = 58;
            }
        }
    } else {
        const RegisterRow* r = nullptr;
        e = readRegister(&r);
        if (e == 0) {
            if (regClass(r) == kRegByte) {
                in.b[0] = 0xCB;
                in.b[1] = static_cast<std::uint8_t>(op + regCode(r));
                in.set(2);
            } else {
                e = 58;
            }
        }
    }
    return bitError ? bitError : e;
}

// Handles PUSH and POP with one formula on the row's opcode. SP is refused because its slot, code
// 3, belongs to AF here: POP AF is C1h + 30h = F1h. IX and IY use HL's opcode behind their prefix,
// so PUSH IY is FD E5.
std::int32_t handleStack(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint8_t o = rowOpcode(row);
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (regClass(r) == kRegPair && regCode(r) <= kCodeHL) {
        in.b[0] = static_cast<std::uint8_t>(o + 16 * regCode(r));
        in.set(1);
    } else if (isReg(r, kRegSpecial, kCodeAF)) {
        in.b[0] = static_cast<std::uint8_t>(o + 0x30);
        in.set(1);
    } else if (isIndex(r)) {
        in.b[0] = regPrefix(r);
        in.b[1] = static_cast<std::uint8_t>(o + 0x20);
        in.set(2);
    } else {
        return kErrInvalidOperand;
    }
    consumeDataSize();
    return 0;
}

// The size is fixed at three before the operands are read, so an operand error still leaves a
// three-byte statement. A row without kF1Pair has no destination, and the null dst then selects
// the PEA opcodes.
std::int32_t handleLea(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = 0xED;
    in.b[1] = rowOpcode(row);
    in.set(3);
    consumeDataSize();
    const RegisterRow* dst = nullptr;
    if (rowF1(row) & kF1Pair) {
        if (std::int32_t e = readRegister(&dst)) return e;
        const bool pair = regClass(dst) == kRegPair && regCode(dst) <= kCodeHL;
        if (!pair && !isIndex(dst)) return kErrInvalidOperand;
        if (std::int32_t e = g_mi->MatchComma()) return e;
    }
    const RegisterRow* base = nullptr;
    if (std::int32_t e = readRegister(&base)) return e;
    if (!isIndex(base)) return kErrInvalidOperand;
    const bool baseIY = regCode(base) == 1;
    if (!dst) {
        in.b[1] = baseIY ? 0x66 : 0x65;
    } else if (regClass(dst) == kRegPair) {
        // LEA DE,IY+d gives 03h + 10h = 13h.
        in.b[1] = static_cast<std::uint8_t>((baseIY ? 0x03 : 0x02) + 16 * regCode(dst));
    } else if (regCode(dst) == 0) {
        // Index destinations follow no formula: 32h and 33h are used when destination and base are
        // the same register, 54h and 55h when they differ.
        in.b[1] = baseIY ? 0x54 : 0x32;
    } else {
        in.b[1] = baseIY ? 0x33 : 0x55;
    }
    return encodeDisplacement(in, 2);
}

}  // namespace orvob
