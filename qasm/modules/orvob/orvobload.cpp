// Pattern 5: LD in all its forms, chosen by the destination operand.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// Accepts BC, DE and HL but not SP, and takes a null row as no match. Callers can then form the
// opcode as a base plus 16 times the code.
bool isPairBDH(const RegisterRow* r) { return r && regClass(r) == kRegPair && regCode(r) <= kCodeHL; }

// A 16/24-bit field at byte `pos` that also settles both suffix parts.
std::int32_t addressField(Insn& in, std::int32_t pos, bool address) {
    // The width is read here and again by the encoder, both before consumeLength; clearing the
    // length part first could turn a 24-bit field into a 16-bit one. Both parts are cleared even
    // if the encoding fails.
    in.set(pos + fieldSize());
    const std::int32_t e = address ? encodeAddressField(in, pos) : encodeWordField(in, pos);
    consumeLength();
    consumeDataSize();
    return e;
}

// "(" already consumed and a register follows: reads it.
std::int32_t readParenRegister(const RegisterRow** r) { return readRegister(r); }

std::int32_t loadByteRegister(const InstructionRow* row, const RegisterRow* dst, Insn& in) {
    if (!(rowF1(row) & kF1Byte)) return kErrInvalidOperand;
    const std::uint8_t r = regCode(dst);
    const bool isA = r == kCodeA;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (tok() == tokLParen) {
        advance();
        // No register after the parenthesis means an address, which only A can load from. The
        // parenthesis is handed back so that the address reader sees the whole operand, and no
        // closing match follows here.
        if (!peekRegister()) {
            if (!isA) return kErrInvalidOperand;
            g_mi->yyretract(tokLParen);
            in.b[0] = 0x3A;
            return addressField(in, 1, true);
        }
        const RegisterRow* s = nullptr;
        if (std::int32_t e = readParenRegister(&s)) return e;
        if (isReg(s, kRegPair, kCodeHL)) {
            // The destination sits in bits 3 to 5 of the opcode: H has code 4, so LD H,(HL) is 46h
            // + 20h = 66h.
            in.b[0] = static_cast<std::uint8_t>(0x46 + 8 * r);
            in.set(1);
        } else if (isA && regClass(s) == kRegPair && regCode(s) <= 1) {
            in.b[0] = regCode(s) == 0 ? 0x0A : 0x1A;
            in.set(1);
        } else if (isIndex(s)) {
            // Returns at once, so the size consumption and closing parenthesis below serve only
            // the (HL), (BC) and (DE) forms.
            return encodeIndexedMemory(in, s, static_cast<std::uint8_t>(0x46 + 8 * r));
        } else {
            return kErrInvalidOperand;
        }
        consumeDataSize();
        return g_mi->MatchRParen();
    }
    const RegisterRow* s = nullptr;
    const std::int32_t e = readRegister(&s);
    // Here 87 means that no register was found, which is not a failure: the operand is then read
    // as an immediate byte. Other nonzero results are passed on as errors.
    if (e == 87) {
        in.b[0] = static_cast<std::uint8_t>(0x06 + 8 * r);
        in.set(2);
        return encodeImmediateByte(in, 1);
    }
    if (e != 0) return e;
    switch (regClass(s)) {
    case kRegByte:
        // Only a register loaded from itself is affected. LD H,H would be 40h + 20h + 4 = 64h;
        // OrvoN gets a one-byte 00 and a warning instead, and the statement still succeeds.
        if (regCode(s) == r && isOrvoN()) {
            // The extended set gives these encodings other meanings.
            in.b[0] = 0x00;
            in.set(1);
            g_mi->yywarning1(kWarnInstructionUnsupportedCurrentProcessor);
            return 0;
        }
        in.b[0] = static_cast<std::uint8_t>(0x40 + 8 * r + regCode(s));
        in.set(1);
        return 0;
    case kRegIndexHalf:
        if (r == 4 || r == 5) return kErrInvalidOperand;  // H and L would name the index halves
        in.b[0] = regPrefix(s);
        // The source half is the low digit of the opcode: E (code 3) from the half with code 1
        // gives 44h + 18h + 1 = 5Dh, behind the index prefix.
        in.b[1] = static_cast<std::uint8_t>(0x44 + 8 * r + regCode(s));
        in.set(2);
        return 0;
    case kRegSpecial:
        if (!isA) return kErrInvalidOperand;
        in.b[0] = 0xED;
        in.set(2);
        switch (regCode(s)) {
        case kCodeI: in.b[1] = 0x57; return 0;
        case kCodeR: in.b[1] = 0x5F; return 0;
        case kCodeMB: in.b[1] = 0x6E; return 0;
        // The size was set ahead of the switch, so it is taken back here to keep a half-built ED
        // instruction from being emitted.
        default: in.set(0); return kErrInvalidOperand;
        }
    default: return kErrInvalidOperand;
    }
}

std::int32_t loadPair(const InstructionRow* row, const RegisterRow* dst, Insn& in) {
    const std::uint8_t rr = regCode(dst);
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (tok() == tokLParen) {
        advance();
        if (!peekRegister()) {
            g_mi->yyretract(tokLParen);
            // HL has a one-byte opcode and its address starts at byte 1. The other pairs need ED
            // and a second opcode byte, so their address starts at byte 2: DE gives ED 5B.
            if (rr == kCodeHL) {
                in.b[0] = 0x2A;
                return addressField(in, 1, true);
            }
            in.b[0] = 0xED;
            in.b[1] = rr == kCodeSP ? 0x7B : static_cast<std::uint8_t>(0x4B + 16 * rr);
            return addressField(in, 2, true);
        }
        const RegisterRow* s = nullptr;
        if (std::int32_t e = readParenRegister(&s)) return e;
        // Loading a pair through a register needs the row's kF1ParenHL flag, and SP has no such
        // form. The plain address form above is not subject to this flag.
        if (!(rowF1(row) & kF1ParenHL) || rr == kCodeSP) return kErrInvalidOperand;
        if (isReg(s, kRegPair, kCodeHL)) {
            in.b[0] = 0xED;
            // BC, DE and HL give ED 07, ED 17 and ED 27. The indexed form below passes on the same
            // second byte, with the displacement left to encodeIndexedMemory.
            in.b[1] = static_cast<std::uint8_t>(0x07 + 16 * rr);
            in.set(2);
            consumeDataSize();
            return g_mi->MatchRParen();
        }
        if (isIndex(s)) return encodeIndexedMemory(in, s, static_cast<std::uint8_t>(0x07 + 16 * rr));
        return kErrInvalidOperand;
    }
    const RegisterRow* s = nullptr;
    const std::int32_t e = readRegister(&s);
    if (e == 87) {
        // An immediate word, not an address, hence the false. LD HL,nn is 21h followed by two
        // bytes, or three when the length is long.
        in.b[0] = static_cast<std::uint8_t>(0x01 + 16 * rr);
        return addressField(in, 1, false);
    }
    if (e != 0) return e;
    // Between registers only SP can be loaded, and only from HL or an index register;
    // encodeHlOrIndex returns false for other sources.
    if (rr != kCodeSP) return kErrInvalidOperand;
    if (!encodeHlOrIndex(in, s, 0xF9)) return kErrInvalidOperand;
    consumeDataSize();
    return 0;
}

std::int32_t loadSpecial(const InstructionRow* row, const RegisterRow* dst, Insn& in) {
    if (std::int32_t e = g_mi->MatchComma()) return e;
    const RegisterRow* s = nullptr;
    // These registers take no immediate, so the 87 that means "no register" elsewhere is turned
    // into error 58.
    if (std::int32_t e = readRegister(&s)) return e == 87 ? 58 : e;
    if (!isReg(s, kRegByte, kCodeA)) return kErrInvalidOperand;
    in.b[0] = 0xED;
    switch (regCode(dst)) {
    case kCodeI: in.b[1] = 0x47; break;
    case kCodeR:
        if (!(rowF1(row) & kF1Byte)) return kErrInvalidOperand;
        in.b[1] = 0x4F;
        break;
    case kCodeMB: in.b[1] = 0x6D; break;
    default: return kErrInvalidOperand;
    }
    // Set last, so a rejected form leaves the size unset.
    in.set(2);
    return 0;
}

std::int32_t loadIndexHalf(const InstructionRow* row, const RegisterRow* dst, Insn& in) {
    const std::uint8_t h = regCode(dst);
    if (std::int32_t e = g_mi->MatchComma()) return e;
    in.b[0] = regPrefix(dst);
    const RegisterRow* s = nullptr;
    const std::int32_t e = readRegister(&s);
    // The immediate form is handled ahead of the kF1Byte test and so does not depend on it; the
    // register forms below do. The two halves give 26h and 2Eh.
    if (e == 87) {
        in.b[1] = static_cast<std::uint8_t>(0x26 + 8 * h);
        in.set(3);
        return encodeImmediateByte(in, 2);
    }
    if (e != 0) return e;
    if (!(rowF1(row) & kF1Byte)) return kErrInvalidOperand;
    if (regClass(s) == kRegByte) {
        // With a prefix, H and L would name the index halves.
        if (regCode(s) == 4 || regCode(s) == 5) return kErrInvalidOperand;
        in.b[1] = static_cast<std::uint8_t>(0x60 + 8 * h + regCode(s));
    } else if (regClass(s) == kRegIndexHalf && regPrefix(s) == regPrefix(dst)) {
        in.b[1] = static_cast<std::uint8_t>(0x64 + 8 * h + regCode(s));
    } else {
        return kErrInvalidOperand;
    }
    in.set(2);
    return 0;
}

std::int32_t loadIndex(const InstructionRow* row, const RegisterRow* dst, Insn& in) {
    if (std::int32_t e = g_mi->MatchComma()) return e;
    const std::uint8_t pfx = regPrefix(dst);
    if (tok() == tokLParen) {
        advance();
        if (!peekRegister()) {
            g_mi->yyretract(tokLParen);
            in.b[0] = pfx;
            in.b[1] = 0x2A;
            return addressField(in, 2, true);
        }
        const RegisterRow* s = nullptr;
        if (std::int32_t e = readParenRegister(&s)) return e;
        if (!(rowF1(row) & kF1ParenHL)) return kErrInvalidOperand;
        if (isReg(s, kRegPair, kCodeHL)) {
            in.b[0] = 0xED;
            // Through (HL) no index prefix is present, so the opcode itself names the destination:
            // ED 37 for index code 0, ED 31 for the other.
            in.b[1] = regCode(dst) == 0 ? 0x37 : 0x31;
            in.set(2);
            consumeDataSize();
            return g_mi->MatchRParen();
        }
        // The prefix follows the base register, so the opcode tells only whether the destination
        // is that same register (37h) or the other one (31h). LD IX,(IY+d) therefore uses 31h.
        if (isIndex(s)) return encodeIndexedMemory(in, s, regCode(s) == regCode(dst) ? 0x37 : 0x31);
        return kErrInvalidOperand;
    }
    const RegisterRow* s = nullptr;
    const std::int32_t e = readRegister(&s);
    // An index register has no register source at all, so a successful read is the error and 87
    // leads on to the immediate form.
    if (e == 0) return kErrInvalidOperand;
    if (e != 87) return e;
    in.b[0] = pfx;
    in.b[1] = 0x21;
    return addressField(in, 2, false);
}

// The source of a store through (HL) or (IX+d), after its comma: an
// immediate byte (opcode 36h) or a byte register (70h+r), the opcode at byte
// `at` behind any prefix and `len` bytes before the immediate. Sets `*stored`
// when it encoded one of these; otherwise any other register is left in `*s`.
std::int32_t storeByte(Insn& in, std::int32_t at, std::int32_t len, const RegisterRow** s, bool* stored) {
    const std::int32_t e = readRegister(s);
    if (e == 87) {
        *stored = true;
        // Through (HL) this gives 36 n, with size 2. Through an index it gives prefix, 36, d, n,
        // with size 4, as the displacement already holds byte 2.
        in.b[at] = 0x36;
        in.set(len + 1);
        return encodeImmediateByte(in, len);
    }
    if (e != 0) return e;
    // Success without *stored being set: the caller must test the flag before it looks at *s for a
    // pair or an index register.
    if (regClass(*s) != kRegByte) return 0;
    *stored = true;
    in.b[at] = static_cast<std::uint8_t>(0x70 + regCode(*s));
    in.set(len);
    return 0;
}

// "(" consumed: (BC), (DE), (HL), (IX+d) or an address.
std::int32_t loadToMemory(const InstructionRow* row, Insn& in) {
    if (!peekRegister()) {
        // The source after the comma decides the opcode and its length, but the address is read
        // first, so it is encoded as if the opcode took one byte.
        g_mi->yyretract(tokLParen);
        // The address goes first at byte 1; a two-byte opcode moves it on.
        const std::int32_t size = fieldSize();
        in.set(1 + size);
        const std::int32_t ea = encodeAddressField(in, 1);
        consumeLength();
        consumeDataSize();
        if (ea != 0) return ea;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* s = nullptr;
        if (std::int32_t e = readRegister(&s)) return e == 87 ? 58 : e;
        std::uint8_t op0 = 0, op1 = 0;
        bool two = true;
        if (isReg(s, kRegByte, kCodeA)) {
            op0 = 0x32;
            two = false;
        } else if (isReg(s, kRegPair, kCodeHL)) {
            op0 = 0x22;
            two = false;
        } else if (regClass(s) == kRegPair) {
            op0 = 0xED;
            op1 = regCode(s) == kCodeSP ? 0x73 : static_cast<std::uint8_t>(0x43 + 16 * regCode(s));
        } else if (isIndex(s)) {
            op0 = regPrefix(s);
            op1 = 0x22;
        } else {
            return kErrInvalidOperand;
        }
        if (two) {
            // Copies from the top down so that no byte is overwritten before it has moved. With a
            // 16-bit field, byte 2 goes to 3 and byte 1 to 2, which frees byte 1 for the second
            // opcode byte and makes the size 4.
            for (std::int32_t i = size; i >= 1; --i) in.b[i + 1] = in.b[i];
            in.b[1] = op1;
            in.set(2 + size);
            // Called with the distance the field was moved, so it belongs with the shift above and
            // must change together with it.
            g_mi->omfAdjustRLDList(1);
        }
        in.b[0] = op0;
        return 0;
    }
    const RegisterRow* d = nullptr;
    if (std::int32_t e = readParenRegister(&d)) return e;
    // Only A can be stored through (BC) or (DE), so the opcode is complete before the source is
    // read: 02h or 12h.
    if (regClass(d) == kRegPair && regCode(d) <= 1) {
        in.b[0] = regCode(d) == 0 ? 0x02 : 0x12;
        in.set(1);
        consumeDataSize();
        if (std::int32_t e = g_mi->MatchRParen()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* s = nullptr;
        if (std::int32_t e = readRegister(&s)) return e == 87 ? 58 : e;
        return isReg(s, kRegByte, kCodeA) ? 0 : 58;
    }
    if (isReg(d, kRegPair, kCodeHL)) {
        consumeDataSize();
        if (std::int32_t e = g_mi->MatchRParen()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* s = nullptr;
        bool stored = false;
        const std::int32_t e = storeByte(in, 0, 1, &s, &stored);
        if (stored || e != 0) return e;
        // Pairs and index registers through (HL) are OrvoN instructions, like the loads the
        // other way round: the OrvoB has no ED 0F/1F/2F/3F/3E.
        if (!(rowF1(row) & kF1ParenHL)) return kErrInvalidOperand;
        if (isPairBDH(s)) {
            in.b[0] = 0xED;
            in.b[1] = static_cast<std::uint8_t>(0x0F + 16 * regCode(s));
            in.set(2);
        } else if (isIndex(s)) {
            in.b[0] = 0xED;
            in.b[1] = regCode(s) == 0 ? 0x3F : 0x3E;
            in.set(2);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    if (isIndex(d)) {
        in.b[0] = regPrefix(d);
        // The opcode at byte 1 waits for the source, but the size is already fixed at 3. Only an
        // immediate source extends it, to 4.
        in.set(3);
        consumeDataSize();
        if (std::int32_t e = readIndexDisplacement(in, 2)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        const RegisterRow* s = nullptr;
        bool stored = false;
        const std::int32_t e = storeByte(in, 1, 3, &s, &stored);
        if (stored || e != 0) return e;
        // Pair stores through an index depend on kF1Pair, whereas those through (HL) depend on
        // kF1ParenHL.
        if (!(rowF1(row) & kF1Pair)) return kErrInvalidOperand;
        if (isPairBDH(s)) {
            in.b[1] = static_cast<std::uint8_t>(0x0F + 16 * regCode(s));
            return 0;
        }
        if (isIndex(s)) {
            // As in loadIndex, the prefix belongs to the base register and the opcode says whether
            // the stored register is the same one (3Fh) or the other (3Eh).
            in.b[1] = regCode(s) == regCode(d) ? 0x3F : 0x3E;
            return 0;
        }
        return kErrInvalidOperand;
    }
    return kErrInvalidOperand;
}

}  // namespace

// The first advance steps past the mnemonic. A parenthesis then means a store; otherwise a
// register must follow, and an 87 from readRegister is returned as the error.
std::int32_t handleLoad(const InstructionRow* row, Insn& in) {
    advance();
    if (tok() == tokLParen) {
        advance();
        return loadToMemory(row, in);
    }
    const RegisterRow* dst = nullptr;
    if (std::int32_t e = readRegister(&dst)) return e;
    switch (regClass(dst)) {
    case kRegByte: return loadByteRegister(row, dst, in);
    case kRegPair: return loadPair(row, dst, in);
    case kRegSpecial: return loadSpecial(row, dst, in);
    case kRegIndexHalf: return loadIndexHalf(row, dst, in);
    case kRegIndex: return loadIndex(row, dst, in);
    default: return kErrInvalidOperand;
    }
}

}  // namespace orvob

