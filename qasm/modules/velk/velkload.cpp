// Loads: LD with its register, immediate, indirect and indexed forms, the
// program- and data-memory loads LDC/LDE and their incrementing forms, and
// the extended-register load LDX.
#include "qasm/modules/velk/velk.h"

namespace velk {

namespace {

// Bytes of a one-byte register pair: high nibble `high`, low nibble `low`.
void packNibbles(Insn& in, std::int32_t pos, RegOperand& high, RegOperand& low) {
    // placeNibble ORs into the byte, so it is cleared first. High register 1 and low register 2
    // give 12h.
    in.b[pos] = 0;
    placeNibble(in, pos, high, true);
    placeNibble(in, pos, low, false);
}

// "(" r2 ")" of the indexed forms, the register going into the low nibble.
std::int32_t readIndex(RegOperand* r2) {
    advance();
    if (std::int32_t e = readWorking(r2)) return e;
    return g_mi->MatchRParen();
}

}  // namespace

// The first operand is read before the form is known; what follows it, "(", "#" or "@", and
// whether the registers are working ones then choose opcode and length. Where two full register
// bytes are stored, the source comes first and the destination last.
std::int32_t handleLoad(const InstructionRow*, Insn& in) {
    advance();
    in.b[0] = 0xE4;
    // Three bytes is the default, and the short encodings cut it to two. An operand that fails
    // before the cut leaves a three-byte statement.
    in.n = 3;
    RegOperand dst;
    if (indirect()) {
        if (std::int32_t e = readRegister(&dst)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (tok() == tokPound) {
            in.b[0] = 0xE7;
            placeAddress(in, 1, dst);
            return readImmediate(in, 2);
        }
        RegOperand src;
        if (std::int32_t e = readRegister(&src)) return e;
        // The short form needs both registers to be working ones: "@" register 1 from register 2
        // gives F3 12, while any other mix takes a full byte per register.
        if (dst.working() && src.working()) {
            in.b[0] = 0xF3;
            in.n = 2;
            packNibbles(in, 1, dst, src);
            return 0;
        }
        in.b[0] = 0xF5;
        placeAddress(in, 1, src);
        placeAddress(in, 2, dst);
        return 0;
    }
    if (std::int32_t e = readRegister(&dst)) return e;
    if (tok() == tokLParen) {
        // x "(" r2 ")" "," r1: the displacement came first.
        in.b[0] = 0xD7;
        RegOperand r2;
        if (std::int32_t e = readIndex(&r2)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        RegOperand r1;
        if (std::int32_t e = readWorking(&r1)) return e;
        // dst holds the displacement here, not a destination register.
        packNibbles(in, 1, r1, r2);
        placeAddress(in, 2, dst);
        return 0;
    }
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (tok() == tokPound) {
        if (dst.working()) {
            in.b[0] = 0x0C;
            in.n = 2;
            // ORed into the opcode: register 3 with immediate 5 gives 3C 05.
            placeNibble(in, 0, dst, true);
            return readImmediate(in, 1);
        }
        in.b[0] = 0xE6;
        placeAddress(in, 1, dst);
        return readImmediate(in, 2);
    }
    if (indirect()) {
        RegOperand src;
        if (std::int32_t e = readRegister(&src)) return e;
        if (dst.working() && src.working()) {
            in.b[0] = 0xE3;
            in.n = 2;
            packNibbles(in, 1, dst, src);
            return 0;
        }
        in.b[0] = 0xE5;
        placeAddress(in, 1, src);
        placeAddress(in, 2, dst);
        return 0;
    }
    RegOperand src;
    if (std::int32_t e = readRegister(&src)) return e;
    if (tok() == tokLParen) {
        // r1 "," x "(" r2 ")".
        in.b[0] = 0xC7;
        // Only a working register fits the nibble beside the index; the check stands before the
        // index is read.
        if (!dst.working()) return kErrExpectedWorkingRegister;
        RegOperand r2;
        if (std::int32_t e = readIndex(&r2)) return e;
        packNibbles(in, 1, dst, r2);
        placeAddress(in, 2, src);
        return 0;
    }
    // Tested before the source, so two working registers take this form: register 1 from register
    // 2 gives 18 E2, the source as its address E0h + 2.
    if (dst.working()) {
        in.b[0] = 0x08;
        in.n = 2;
        placeNibble(in, 0, dst, true);
        placeAddress(in, 1, src);
        return 0;
    }
    if (src.working()) {
        in.b[0] = 0x09;
        in.n = 2;
        placeNibble(in, 0, src, true);
        placeAddress(in, 1, dst);
        return 0;
    }
    placeAddress(in, 1, src);
    placeAddress(in, 2, dst);
    return 0;
}

// LDC LDE: r "," "@" rr, or "@" rr "," r.
std::int32_t handleLoadExternal(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 2;
    RegOperand r;
    RegOperand rr;
    if (indirect()) {
        in.b[0] = op2(row);
        if (std::int32_t e = readWorkingPair(&rr)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (std::int32_t e = readWorking(&r)) return e;
    } else {
        if (std::int32_t e = readWorking(&r)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (!indirect()) return kErrInvalidOperand;
        if (std::int32_t e = readWorkingPair(&rr)) return e;
    }
    // Register high, pair low in both directions; only the opcode tells them apart. Both calls OR,
    // so byte 1 has to be zero beforehand.
    placeNibble(in, 1, r, true);
    placePairNibble(in, 1, rr);
    return 0;
}

// LDCI LDEI: "@" r "," "@" rr, or "@" rr "," "@" r.
std::int32_t handleLoadIncrement(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 2;
    if (!indirect()) return kErrInvalidOperand;
    RegOperand first;
    // The form read here fixes the direction: a pair first takes the second opcode and wants a
    // working register next, a working register first wants a pair.
    if (std::int32_t e = readWorkingOrPair(&first)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    RegOperand second;
    if (first.form == RegForm::Pair) {
        in.b[0] = op2(row);
        if (!indirect()) return kErrExpectedIndirectWorkingRegister;
        if (std::int32_t e = readWorking(&second)) return e;
        placeNibble(in, 1, second, true);
        placePairNibble(in, 1, first);
        return 0;
    }
    if (!indirect()) return kErrExpectedIndirectWorkingRegisterPair;
    if (std::int32_t e = readWorkingPair(&second)) return e;
    placeNibble(in, 1, first, true);
    placePairNibble(in, 1, second);
    return 0;
}

namespace {

// The forms with a working register and a 12-bit address: r << 4 and the
// address's high nibble, then its low byte.
void placeExtended(Insn& in, std::uint8_t op, RegOperand& r, ExtendedOperand& er) {
    in.b[0] = op;
    in.b[1] = 0;
    placeNibble(in, 1, r, true);
    std::uint16_t address = er.address;
    // In pass 2 a relocatable address goes through the 12-bit check on a copy of its value; a
    // failed check leaves address 0.
    if (er.relocatable && passTwo()) {
        ExprValue v = er.value;
        address = g_mi->MatchAddress(&v, 12, 1) == 0 ? static_cast<std::uint16_t>(v.value) : 0;
    }
    // Register 3 with address 2A5h gives 32 A5 in bytes 1 and 2.
    in.b[1] = static_cast<std::uint8_t>(in.b[1] | ((address >> 8) & 0x0F));
    in.b[2] = static_cast<std::uint8_t>(address);
}

// Rebuilds the operand the placers expect from the bare number readExtended returns for a working
// register.
RegOperand workingOf(std::uint8_t r) {
    RegOperand op;
    op.form = RegForm::Working;
    op.byte = static_cast<std::uint8_t>(0xE0 | r);
    return op;
}

std::int32_t ldxDirectFirst(Insn& in) {
    ExtendedOperand first;
    if (std::int32_t e = readExtended(&first)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // readExtended accepts both a working register and a 12-bit address, so its answer decides
    // which half of the LDX forms can follow.
    if (first.working) {
        RegOperand r = workingOf(first.r);
        if (indirect()) {
            // r, "@" rr; a working register after "@" has no form here.
            in.b[0] = 0x86;
            RegOperand rr;
            if (std::int32_t e = readLdxIndirect(&rr)) return e;
            if (rr.form != RegForm::Pair) return kErrInvalidOperand;
            // The pair takes byte 1 and the register byte 2 although the register was written
            // first: register 3 from "@" pair 6 gives 86 E6 E3.
            placeWholeByte(in, 1, rr);
            placeWholeByte(in, 2, r);
            return 0;
        }
        // The opcode is set before the second operand is read, so a failing one still leaves this
        // form's opcode for handleLdx to record.
        in.b[0] = 0x84;
        ExtendedOperand er;
        if (std::int32_t e = readExtended(&er)) return e;
        if (er.working) return kErrExpectedRegister;
        placeExtended(in, 0x84, r, er);
        return 0;
    }
    if (indirect()) {
        // ER, "@" r; a pair after an ER has no form.
        in.b[0] = 0x95;
        RegOperand r;
        if (std::int32_t e = readLdxIndirect(&r)) return e;
        if (r.form != RegForm::Working) return kErrInvalidOperand;
        placeExtended(in, 0x95, r, first);
        return 0;
    }
    in.b[0] = 0x94;
    RegOperand r;
    if (std::int32_t e = readWorking(&r)) return e;
    placeExtended(in, 0x94, r, first);
    return 0;
}

std::int32_t ldxIndirectFirst(Insn& in) {
    RegOperand first;
    if (std::int32_t e = readLdxIndirect(&first)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // indirect() consumes the "@", so it is asked once and its answer kept.
    const bool secondIndirect = indirect();
    if (first.form == RegForm::Pair) {
        // "@" rr, R  or  "@" rr, "@" R.
        in.b[0] = secondIndirect ? 0x97 : 0x96;
        RegOperand r;
        if (secondIndirect) {
            if (std::int32_t e = readLdxIndirect(&r)) return e;
            if (r.form == RegForm::Pair) return kErrInvalidOperand;
        } else if (std::int32_t e = readRegister(&r)) {
            return e;
        }
        placeWholeByte(in, 1, first);
        placeWholeByte(in, 2, r);
        return 0;
    }
    if (secondIndirect) {
        // "@" R, "@" rr (a working register is its address E0h + r).
        in.b[0] = 0x87;
        RegOperand rr;
        if (std::int32_t e = readLdxIndirect(&rr)) return e;
        if (rr.form != RegForm::Pair) return kErrInvalidOperand;
        placeWholeByte(in, 1, rr);
        placeWholeByte(in, 2, first);
        return 0;
    }
    // A first operand outside the working registers has a form only with "@" rr as its partner,
    // and that was handled above.
    if (first.form != RegForm::Working) return kErrInvalidOperand;
    // "@" r, ER.
    in.b[0] = 0x85;
    ExtendedOperand er;
    if (std::int32_t e = readExtended(&er)) return e;
    if (er.working) return kErrExpectedRegister;
    placeExtended(in, 0x85, first, er);
    return 0;
}

}  // namespace

std::int32_t handleLdx(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 3;
    const std::int32_t result = indirect() ? ldxIndirectFirst(in) : ldxDirectFirst(in);
    // Taken from the byte, not the row, because the helpers replace it with the form chosen;
    // handleImplied compares it when an IRET follows. It is recorded on failure as well.
    g_lastLdxOpcode = in.b[0];
    return result;
}

}  // namespace velk
