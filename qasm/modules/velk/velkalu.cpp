// One-operand, increment, two-operand arithmetic and bit-mask instructions.
#include "qasm/modules/velk/velk.h"

namespace velk {

// CLR COM DA DEC POP PUSH RL RLC RR RRC SRA SWAP: [@]R.
std::int32_t handleUnary(const InstructionRow* row, Insn& in) {
    advance();
    in.n = 2;
    // An "@" selects the next opcode up; indirect() has then consumed it, so readRegister starts
    // at the register itself.
    in.b[0] = static_cast<std::uint8_t>(op1(row) + (indirect() ? 1 : 0));
    RegOperand r;
    if (std::int32_t e = readRegister(&r)) return e;
    placeAddress(in, 1, r);
    return 0;
}

// INC DECW INCW SRP: the row's flags say which forms it has.
std::int32_t handleIncrement(const InstructionRow* row, Insn& in) {
    advance();
    const std::uint16_t flags = rowFlags(row);
    in.b[0] = op1(row);
    in.n = 2;
    if (tok() == tokPound) {
        if (!(flags & kFlagImmediate)) return kErrInvalidAddressingMode;
        return readImmediate(in, 1);
    }
    if (tok() == tokAt) {
        if (!(flags & kFlagIndirect)) return kErrInvalidAddressingMode;
        advance();
        in.b[0] = static_cast<std::uint8_t>(op1(row) + 1);
        RegOperand r;
        if (std::int32_t e = readRegister(&r)) return e;
        placeAddress(in, 1, r);
        return 0;
    }
    // The first flag that matches returns, so a row with this flag never gets to the pair or
    // register form below.
    if (flags & kFlagShortWorking) {
        RegOperand r;
        if (std::int32_t e = readRegister(&r)) return e;
        if (r.working()) {
            // A working register fits into the opcode byte: op2 replaces op1, the length drops
            // from 2 to 1, and register 5 goes in as a high nibble of 5.
            in.b[0] = op2(row);
            in.n = 1;
            placeNibble(in, 0, r, true);
            return 0;
        }
        placeAddress(in, 1, r);
        return 0;
    }
    if (flags & kFlagPair) {
        RegOperand rr;
        if (std::int32_t e = readIndirectPair(&rr)) return e;
        placeAddress(in, 1, rr);
        return 0;
    }
    if (flags & kFlagRegister) {
        RegOperand r;
        if (std::int32_t e = readRegister(&r)) return e;
        placeAddress(in, 1, r);
        return 0;
    }
    return kErrInvalidAddressingMode;
}

// ADC ADD AND CP OR SBC SUB TCM TM XOR.
std::int32_t handleArith(const InstructionRow* row, Insn& in) {
    advance();
    // The operand forms are offsets from this base: 0 and 1 for two working registers, 2 and 3 for
    // full addresses, 4 and 5 for an immediate source. The odd ones have the "@".
    const std::uint8_t op = op1(row);
    in.b[0] = op;
    in.n = 3;
    RegOperand dst;
    if (indirect()) {
        // "@" R, "#" imm.
        in.b[0] = static_cast<std::uint8_t>(op + 5);
        if (std::int32_t e = readRegister(&dst)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        placeAddress(in, 1, dst);
        return readImmediate(in, 2);
    }
    if (std::int32_t e = readRegister(&dst)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (tok() == tokPound) {
        in.b[0] = static_cast<std::uint8_t>(op + 4);
        placeAddress(in, 1, dst);
        return readImmediate(in, 2);
    }
    const bool srcIndirect = indirect();
    RegOperand src;
    if (std::int32_t e = readRegister(&src)) return e;
    // Both must be working registers to share one byte: destination 3 and source 5 give 35h. If
    // just one is, the three-byte form below is used, where working register 3 stands as its
    // address E3h.
    if (dst.working() && src.working()) {
        in.b[0] = static_cast<std::uint8_t>(op + (srcIndirect ? 1 : 0));
        in.n = 2;
        in.b[1] = 0;
        placeNibble(in, 1, dst, true);
        placeNibble(in, 1, src, false);
        return 0;
    }
    // The register forms give the source first.
    in.b[0] = static_cast<std::uint8_t>(op + (srcIndirect ? 3 : 2));
    placeAddress(in, 1, src);
    placeAddress(in, 2, dst);
    return 0;
}

// BCLR BCOM BSET: bit "," [@]R, with the bit's mask in the third byte.
std::int32_t handleBitOp(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = static_cast<std::uint8_t>(op1(row) + 4);
    in.n = 3;
    std::int32_t bit = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&bit)) return e;
    // Checked ahead of the shift below, which is undefined for a negative count.
    if (bit < 0 || bit > 7) return kErrOperandOutRange;
    // op2 keeps or inverts the mask: bit 3 gives 08h with op2 = 00h and F7h with op2 = FFh.
    in.b[2] = static_cast<std::uint8_t>((1u << bit) ^ op2(row));
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // The "@" comes after the bit number, so the direct opcode set at the start is replaced only
    // here.
    if (indirect()) in.b[0] = static_cast<std::uint8_t>(op1(row) + 5);
    RegOperand r;
    if (std::int32_t e = readRegister(&r)) return e;
    placeAddress(in, 1, r);
    return 0;
}

}  // namespace velk
