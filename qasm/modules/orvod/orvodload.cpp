// LD and LDW: the destination decides the path, the source follows ",".
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// Encodes LD and LDW by looking at the destination first and the source second. handleLoad reads
// the destination and picks a helper: one in parentheses goes to loadToAddress or
// loadToRegisterMemory, which match ")" and the comma themselves, while for a register handleLoad
// matches the comma and branches on its class. The helpers call registerNext to tell a register
// source from an immediate value or an address. Where the opcode depends on a source not yet read,
// a placeholder byte is put first and patched later, so byte positions in Insn matter throughout.
constexpr std::uint8_t kEd = 0xED;
constexpr std::uint8_t kDd = 0xDD;
constexpr std::uint8_t kFd = 0xFD;
constexpr std::uint8_t kCb = 0xCB;

// Looks without consuming, so the caller can still hand the same token to readRegister or to an
// expression reader.
bool registerNext() { return peekRegister() != nullptr || tok() == tokRegister; }
// SP is left out because the forms built with pairQ have no place for it; callers treat it on its
// own or refuse it.
bool isWordPair(const RegisterRow* r) { return isClass(r, kRegPair) && regCode(r) != kCodeSP; }
// Comparing prefixes rather than codes lets this work for index halves as well as whole index
// registers.
bool sameIndex(const RegisterRow* a, const RegisterRow* b) { return regPrefix(a) == regPrefix(b); }
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// (nn) as destination: the address stands at byte 1 until the source shows
// that a first byte comes before it.
std::int32_t loadToAddress(bool ld, Insn& in) {
    // Holds the place of the opcode, which is not known until the source has been read.
    in.put(0);
    const std::int32_t e = appendAddress(in);
    if (e != 0) return e;
    if (std::int32_t m = g_mi->MatchRParen()) return m;
    if (std::int32_t m = g_mi->MatchComma()) return m;
    const RegisterRow* src = nullptr;
    if (std::int32_t m = readRegister(&src)) return m;
    std::uint8_t first = 0, op = 0;
    if (isReg(src, kRegByte, kCodeA) && ld) {
        op = 0x32;
    } else if (isReg(src, kRegPair, kCodeHL)) {
        // Must be tested before the general pair case, which would also accept HL and give the
        // longer ED 63.
        op = 0x22;
    } else if (isClass(src, kRegPair)) {
        first = kEd;
        // Pair code 1 gives 0x43 + 16 = 0x53, and code 3 gives 0x73.
        op = u8(0x43 + 16 * regCode(src));
    } else if (isClass(src, kRegIndex)) {
        first = regPrefix(src);
        op = 0x22;
    } else {
        return kErrInvalidOperand;
    }
    if (first) {
        // Copies from the end down so that no byte is overwritten before it has moved. With three
        // bytes, 00 lo hi becomes 00 00 lo hi, and the two leading bytes then take the prefix and
        // the opcode.
        for (std::int32_t i = in.n; i > 0; --i) in.b[i] = in.b[i - 1];
        in.n += 1;
        in.b[0] = first;
        in.b[1] = op;
        // The address has moved from byte 1 to byte 2, so its relocation entry has to move by one
        // as well.
        g_mi->omfAdjustRLDList(1);
    } else {
        in.b[0] = op;
    }
    return 0;
}

// On entry "(" and the register have been consumed, but ")" has not, because SP and the index
// registers may still have a displacement in front of it.
std::int32_t loadToRegisterMemory(bool ld, const RegisterRow* dst, Insn& in) {
    if (isReg(dst, kRegPair, kCodeHL)) {
        if (std::int32_t e = g_mi->MatchRParen()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (!registerNext()) {
            // The mnemonic decides the size of the immediate here: LD stores one byte after 36,
            // LDW a word after ED 36.
            if (ld) {
                in.put(0x36), in.put(0);
                return encodeImmediateByte(in, 1);
            }
            in.put(kEd), in.put(0x36);
            return appendWord(in);
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        // With LDW a byte register fails this test and the later ones and ends in the error, while
        // word sources are taken under either mnemonic.
        if (isClass(src, kRegByte) && ld) {
            in.put(u8(0x70 + regCode(src)));
        } else if (isWordPair(src)) {
            in.put(kFd), in.put(u8(0x0F + 16 * pairQ(src)));
        } else if (isClass(src, kRegIndex)) {
            in.put(regPrefix(src)), in.put(0x31);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    if (isClass(dst, kRegPair) && regCode(dst) <= kCodeDE) {
        const std::uint8_t code = regCode(dst);
        if (std::int32_t e = g_mi->MatchRParen()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (!registerNext()) {
            if (!ld) {
                in.put(kEd), in.put(u8(0x06 + 16 * code));
                return appendWord(in);
            }
            // LD has no immediate form through BC or DE, so the message asks for a register.
            return kErrExpectedHardwareRegisterOperand87;
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isReg(src, kRegByte, kCodeA) && ld) {
            in.put(u8(0x02 + 16 * code));
        } else if (isWordPair(src)) {
            // The destination code is added directly and the source pair in steps of 16: code 1
            // with a pairQ of 3 gives 0x0C + 1 + 48 = 0x3D.
            in.put(kFd), in.put(u8(0x0C + code + 16 * pairQ(src)));
        } else if (isClass(src, kRegIndex)) {
            in.put(regPrefix(src)), in.put(u8(0x01 + 16 * code));
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    if (isReg(dst, kRegPair, kCodeSP)) {
        if (tok() == tokRParen) {
            // (SP) alone: the immediate form, or d = 0 for a register.
            advance();
            if (std::int32_t e = g_mi->MatchComma()) return e;
            if (!registerNext()) {
                in.put(kEd), in.put(0x26);
                return appendWord(in);
            }
            in.put(kDd), in.put(kCb);
            // Room is left for a displacement as long as the decoder mode calls for, but the bytes
            // are not written here, so d = 0 rests on what in.b already holds.
            in.n += displacementBytes();
            consumeImmediate();
        } else {
            in.put(kDd), in.put(kCb);
            if (std::int32_t e = appendDisplacementClose(in)) return e;
            if (std::int32_t e = g_mi->MatchComma()) return e;
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isWordPair(src)) {
            in.put(u8(0x09 + 16 * pairQ(src)));
        } else if (isClass(src, kRegIndex)) {
            // The first byte was put down as DD before the source was known; an index source
            // replaces it with its own prefix.
            in.b[0] = regPrefix(src);
            in.put(0x29);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    if (isClass(dst, kRegIndex)) {
        // Byte 1 stays open because the source decides between a one-byte opcode there and CB with
        // the opcode after the displacement.
        in.put(regPrefix(dst)), in.put(0);
        if (std::int32_t e = appendDisplacementClose(in)) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (!registerNext()) {
            if (!ld) return kErrInvalidOperand;
            in.b[1] = 0x36;
            in.put(0);
            // The displacement can vary in length, so the position is taken from the end: with a
            // one-byte displacement in.n is 4 and the immediate goes to byte 3.
            return encodeImmediateByte(in, in.n - 1);
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isClass(src, kRegByte) && ld) {
            in.b[1] = u8(0x70 + regCode(src));
        } else if (isWordPair(src)) {
            in.b[1] = kCb;
            in.put(u8(0x0B + 16 * pairQ(src)));
        } else if (isClass(src, kRegIndex) && !sameIndex(src, dst)) {
            in.b[1] = kCb;
            in.put(0x2B);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    return kErrInvalidOperand;
}

// Reached for LD alone, since handleLoad refuses a byte destination for LDW.
std::int32_t loadToByte(const RegisterRow* dst, Insn& in) {
    const std::uint8_t r = regCode(dst);
    const bool isA = r == kCodeA;
    if (tok() == tokLParen) {
        advance();
        if (!registerNext()) {
            if (!isA) return kErrInvalidOperand;
            // The "(" is given back so that appendAddress reads the parenthesised address whole;
            // that is why no MatchRParen follows, unlike in loadToAddress.
            g_mi->yyretract(tokLParen);
            in.put(0x3A);
            return appendAddress(in);
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isReg(src, kRegPair, kCodeHL)) {
            // Destination code 2 gives 0x46 + 16 = 0x56. The index form below uses the same opcode
            // behind a prefix, followed by the displacement.
            in.put(u8(0x46 + 8 * r));
            return g_mi->MatchRParen();
        }
        if (isA && isClass(src, kRegPair) && regCode(src) <= kCodeDE) {
            in.put(u8(0x0A + 16 * regCode(src)));
            return g_mi->MatchRParen();
        }
        if (isClass(src, kRegIndex)) {
            in.put(regPrefix(src)), in.put(u8(0x46 + 8 * r));
            return appendDisplacementClose(in);
        }
        return kErrInvalidOperand;
    }
    if (!registerNext()) {
        in.put(u8(0x06 + 8 * r)), in.put(0);
        return encodeImmediateByte(in, 1);
    }
    const RegisterRow* src = nullptr;
    if (std::int32_t e = readRegister(&src)) return e;
    if (isClass(src, kRegByte)) {
        // Destination code 2 with source code 3 gives 0x40 + 16 + 3 = 0x53.
        in.put(u8(0x40 + 8 * r + regCode(src)));
    } else if (isA && isReg(src, kRegSpecial, kCodeI)) {
        in.put(kEd), in.put(0x57);
    } else if (isA && isReg(src, kRegSpecial, kCodeR)) {
        in.put(kEd), in.put(0x5F);
    } else if (isClass(src, kRegIndexHalf) && r != kCodeH && r != kCodeL) {
        in.put(regPrefix(src)), in.put(u8(0x44 + 8 * r + regCode(src)));
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

// Takes no ld flag, so LD and LDW produce the same bytes for a pair destination.
std::int32_t loadToPair(const RegisterRow* dst, Insn& in) {
    const std::uint8_t rr = regCode(dst);
    const bool sp = rr == kCodeSP;
    if (tok() == tokLParen) {
        advance();
        if (!registerNext()) {
            g_mi->yyretract(tokLParen);
            if (rr == kCodeHL) {
                in.put(0x2A);
            } else {
                // SP has code 3 and gives ED 7B, from 0x4B + 48.
                in.put(kEd), in.put(u8(0x4B + 16 * rr));
            }
            return appendAddress(in);
        }
        // SP can be loaded from a plain address, handled above, but not through a register.
        if (sp) return kErrInvalidOperand;
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        const std::uint8_t q = pairQ(dst);
        if (isWordPair(src)) {
            in.put(kDd), in.put(u8(0x0C + 16 * q + pairQ(src)));
            return g_mi->MatchRParen();
        }
        if (isReg(src, kRegPair, kCodeSP)) {
            in.put(kDd), in.put(kCb);
            // The error is held back until the opcode, which follows the displacement, has been
            // added. The bytes are emitted even on failure, so the opcode is then still among
            // them. The index case below does the same.
            const std::int32_t e = appendDisplacementClose(in);
            in.put(u8(0x01 + 16 * q));
            return e;
        }
        if (isClass(src, kRegIndex)) {
            in.put(regPrefix(src)), in.put(kCb);
            const std::int32_t e = appendDisplacementClose(in);
            in.put(u8(0x03 + 16 * q));
            return e;
        }
        return kErrInvalidOperand;
    }
    if (!registerNext()) {
        in.put(u8(0x01 + 16 * rr));
        return appendWord(in);
    }
    const RegisterRow* src = nullptr;
    if (std::int32_t e = readRegister(&src)) return e;
    if (sp) {
        if (isReg(src, kRegPair, kCodeHL)) {
            in.put(0xF9);
        } else if (isClass(src, kRegIndex)) {
            in.put(regPrefix(src)), in.put(0xF9);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    const std::uint8_t q = pairQ(dst);
    if (isWordPair(src)) {
        static const std::uint8_t kFirst[4] = {kEd, kDd, 0, kFd};
        // The source picks the first byte and the destination the second: a source pairQ of 3 and
        // a destination pairQ of 1 give FD 12.
        in.put(kFirst[pairQ(src)]), in.put(u8(0x02 + 16 * q));
    } else if (isClass(src, kRegIndex)) {
        in.put(regPrefix(src)), in.put(u8(0x0B + 16 * q));
    } else if (rr == kCodeHL && isReg(src, kRegSpecial, kCodeI)) {
        in.put(kDd), in.put(0x57);
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

std::int32_t loadToIndex(const RegisterRow* dst, Insn& in) {
    const std::uint8_t pfx = regPrefix(dst);
    if (tok() == tokLParen) {
        advance();
        if (!registerNext()) {
            g_mi->yyretract(tokLParen);
            in.put(pfx), in.put(0x2A);
            return appendAddress(in);
        }
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isWordPair(src)) {
            in.put(pfx), in.put(u8(0x03 + 16 * pairQ(src)));
            return g_mi->MatchRParen();
        }
        if (isReg(src, kRegPair, kCodeSP) || (isClass(src, kRegIndex) && !sameIndex(src, dst))) {
            const bool fromSp = isClass(src, kRegPair);
            // From (SP+d) the first byte names the destination; from an index register it names
            // the base, and the destination is the other one. The final byte, 21 or 23, tells the
            // two forms apart.
            in.put(fromSp ? pfx : regPrefix(src)), in.put(kCb);
            const std::int32_t e = appendDisplacementClose(in);
            in.put(fromSp ? 0x21 : 0x23);
            return e;
        }
        return kErrInvalidOperand;
    }
    if (!registerNext()) {
        in.put(pfx), in.put(0x21);
        return appendWord(in);
    }
    const RegisterRow* src = nullptr;
    if (std::int32_t e = readRegister(&src)) return e;
    if (isWordPair(src)) {
        in.put(pfx), in.put(u8(0x07 + 16 * pairQ(src)));
    } else if (isClass(src, kRegIndex) && !sameIndex(src, dst)) {
        // The prefix is that of the destination; the source is implied to be the other index
        // register, so loading one from itself is refused.
        in.put(pfx), in.put(0x27);
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

std::int32_t loadToIndexHalf(bool ld, const RegisterRow* dst, Insn& in) {
    const std::uint8_t h = regCode(dst);
    if (!registerNext()) {
        in.put(regPrefix(dst)), in.put(u8(0x26 + 8 * h)), in.put(0);
        // The immediate sits at byte 2, behind the prefix and the opcode. For half code 1 the
        // opcode is 0x26 + 8 = 0x2E.
        return encodeImmediateByte(in, 2);
    }
    const RegisterRow* src = nullptr;
    if (std::int32_t e = readRegister(&src)) return e;
    if (!ld) return kErrInvalidOperand;
    // H and L are refused as sources because the prefix would turn their codes into halves of the
    // index register.
    if (isClass(src, kRegByte) && regCode(src) != kCodeH && regCode(src) != kCodeL) {
        in.put(regPrefix(dst)), in.put(u8(0x60 + 8 * h + regCode(src)));
    } else if (isClass(src, kRegIndexHalf) && sameIndex(src, dst)) {
        in.put(regPrefix(dst)), in.put(u8(0x64 + 8 * h + regCode(src)));
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

}  // namespace

std::int32_t handleLoad(const InstructionRow* row, Insn& in) {
    advance();
    // The row's flag tells LD from LDW; the helpers use it to refuse byte operands or to choose
    // the size of an immediate.
    const bool ld = (rowF1(row) & kF1Byte) != 0;
    if (tok() == tokLParen) {
        advance();
        // An opening parenthesis without a register behind it starts a plain address.
        if (!registerNext()) return loadToAddress(ld, in);
        const RegisterRow* dst = nullptr;
        if (std::int32_t e = readRegister(&dst)) return e;
        return loadToRegisterMemory(ld, dst, in);
    }
    const RegisterRow* dst = nullptr;
    if (std::int32_t e = readRegister(&dst)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    switch (regClass(dst)) {
    case kRegByte:
        if (!ld) return kErrInvalidOperand;
        return loadToByte(dst, in);
    case kRegPair: return loadToPair(dst, in);
    case kRegSpecial: {
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        if (isReg(dst, kRegSpecial, kCodeI) && isReg(src, kRegByte, kCodeA)) {
            in.put(kEd), in.put(0x47);
        } else if (isReg(dst, kRegSpecial, kCodeI) && isReg(src, kRegPair, kCodeHL)) {
            in.put(kDd), in.put(0x47);
        } else if (isReg(dst, kRegSpecial, kCodeR) && isReg(src, kRegByte, kCodeA) && ld) {
            in.put(kEd), in.put(0x4F);
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    case kRegIndexHalf: return loadToIndexHalf(ld, dst, in);
    case kRegIndex: return loadToIndex(dst, in);
    default: return kErrInvalidOperand;
    }
}

}  // namespace orvod
