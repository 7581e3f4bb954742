// The instructions of pattern 0, dispatched again by their opcode byte:
// port input and output, TST, IM, RST, LDCTL, SETC and RESC, EX, and the
// DDIR instruction.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// Encodes the instructions that need operand rules of their own, together with the DDIR directive.
// handleIndividual uses the row's opcode byte as a key, steps to the first operand and calls the
// matching routine; handleDdir is entered separately from the statement frame. Many routines put
// down default bytes before reading operands and then patch byte 1 or start again once the form is
// known. The frame emits what has been gathered even after an error, so these defaults also settle
// how many bytes a failed statement takes.
constexpr std::uint8_t kEd = 0xED;
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }
bool registerNext() { return peekRegister() != nullptr || tok() == tokRegister; }

// "(C)": "(", the 8-bit register C, ")".
std::int32_t readPortC() {
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (std::int32_t e = expectRegister(kRegByte, kCodeC)) return e;
    return g_mi->MatchRParen();
}

// "(" p ")" with the port byte at pos.
std::int32_t readPort(Insn& in, std::int32_t pos) {
    // The caller must already have put a byte at pos, since the port number is filled in there
    // rather than appended.
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (std::int32_t e = encodePortByte(in, pos)) return e;
    return g_mi->MatchRParen();
}

std::int32_t handleIn0(Insn& in) {
    // The second byte 30 stands for the forms without a byte register, IN0 (n) and IN0 F,(n). A
    // byte register replaces it with 8 times its code, so code 2 gives 10.
    in.put(kEd), in.put(0x30), in.put(0);
    if (tok() == tokLParen) return readPort(in, 2);
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (isClass(r, kRegByte))
        in.b[1] = u8(8 * regCode(r));
    else if (!isReg(r, kRegSpecial, kCodeF))
        return kErrInvalidOperand;
    return readPort(in, 2);
}

std::int32_t handleIn(Insn& in) {
    // ED 70 is complete for IN (C) and IN F,(C); a byte register overwrites the second byte below.
    in.put(kEd), in.put(0x70);
    if (tok() == tokLParen) return readPortC();
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (isReg(r, kRegSpecial, kCodeF)) return readPortC();
    if (!isClass(r, kRegByte)) return kErrInvalidOperand;
    in.b[1] = u8(0x40 + 8 * regCode(r));
    if (regCode(r) != kCodeA) return readPortC();
    // A takes the register form when C follows "(", else a port byte.
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    // Peeks rather than reads, because if C does not follow, the token belongs to the port
    // expression.
    if (isReg(peekRegister(), kRegByte, kCodeC)) {
        if (std::int32_t e = expectRegister(kRegByte, kCodeC)) return e;
        return g_mi->MatchRParen();
    }
    // Drops the two bytes already gathered, since the port form has a different first byte and no
    // ED.
    in.n = 0;
    in.put(0xDB), in.put(0);
    if (std::int32_t e = encodePortByte(in, 1)) return e;
    return g_mi->MatchRParen();
}

std::int32_t handleOut(Insn& in) {
    in.put(kEd), in.put(0x41);
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (registerNext()) {
        if (std::int32_t e = expectRegister(kRegByte, kCodeC)) return e;
        if (std::int32_t e = g_mi->MatchRParen()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (!registerNext()) {
            // An immediate source lengthens the instruction to three bytes: ED 71 and the value.
            in.b[1] = 0x71;
            in.put(0);
            return encodeImmediateByte(in, 2);
        }
        const RegisterRow* r = nullptr;
        if (std::int32_t e = readRegister(&r)) return e;
        if (!isClass(r, kRegByte)) return kErrInvalidOperand;
        // Register code 2 gives 0x41 + 16 = 0x51.
        in.b[1] = u8(0x41 + 8 * regCode(r));
        return 0;
    }
    in.n = 0;
    in.put(0xD3), in.put(0);
    if (std::int32_t e = encodePortByte(in, 1)) return e;
    if (std::int32_t e = g_mi->MatchRParen()) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // The port-number form has no field for a register, so the source must be A.
    return expectRegister(kRegByte, kCodeA);
}

std::int32_t handleTst(Insn& in) {
    in.put(kEd), in.put(0x04);
    bool found = false, lone = false;
    if (std::int32_t e = readOptional(kRegByte, kCodeA, &found, &lone)) return e;
    // A as the sole operand is the register form with A itself; A in front of another operand adds
    // nothing to the encoding, and reading goes on.
    if (found && lone) {
        in.b[1] = 0x3C;
        return 0;
    }
    if (tok() == tokLParen) {
        advance();
        in.b[1] = 0x34;
        if (std::int32_t e = expectRegister(kRegPair, kCodeHL)) return e;
        return g_mi->MatchRParen();
    }
    if (!registerNext()) {
        in.b[1] = 0x64;
        in.put(0);
        return encodeImmediateByte(in, 2);
    }
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (!isClass(r, kRegByte)) return kErrInvalidOperand;
    in.b[1] = u8(0x04 + 8 * regCode(r));
    return 0;
}

std::int32_t handleIm(Insn& in) {
    // Put before the operand is read, so a bad mode still leaves a two-byte instruction.
    in.put(kEd), in.put(0x46);
    std::int32_t v = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&v)) return e;
    // Indexed by the mode, and not in rising order: mode 2 is 5E and mode 3 is 4E. The range check
    // below has to come before the lookup.
    static const std::uint8_t kModes[4] = {0x46, 0x56, 0x5E, 0x4E};
    if (v < 0 || v > 3) return kErrOperandOutRange;
    in.b[1] = kModes[v];
    return 0;
}

std::int32_t handleOutw(Insn& in) {
    in.put(0xDD), in.put(0x41);
    if (std::int32_t e = readPortC()) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (!registerNext()) {
        in.n = 0;
        // Starts over with the immediate form and leaves two bytes free, which encodeWord16 fills
        // from position 2.
        in.put(0xFD), in.put(0x79), in.n += 2;
        return encodeWord16(in, 2);
    }
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    // Refusing SP also keeps the index into the three-entry table below in range.
    if (!isClass(r, kRegPair) || regCode(r) == kCodeSP) return kErrInvalidOperand;
    static const std::uint8_t kOps[3] = {0x41, 0x51, 0x79};
    in.b[1] = kOps[regCode(r)];
    return 0;
}

std::int32_t handleInw(Insn& in) {
    in.put(0xDD), in.put(0x40);
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (!isClass(r, kRegPair) || regCode(r) == kCodeSP) return kErrInvalidOperand;
    static const std::uint8_t kOps[3] = {0x40, 0x50, 0x78};
    // The opcode is settled before the port is read, because here the register comes first, the
    // reverse of OUTW.
    in.b[1] = kOps[regCode(r)];
    if (std::int32_t e = g_mi->MatchComma()) return e;
    return readPortC();
}

// The first byte of the three control registers XSR, DSR and YSR.
std::uint8_t controlPrefix(const RegisterRow* r) {
    // Call this only after isControl has accepted the register; other special registers may have
    // codes outside the table.
    static const std::uint8_t kFirst[4] = {0, 0xDD, 0xED, 0xFD};
    return kFirst[regCode(r)];
}
bool isControl(const RegisterRow* r) {
    return isClass(r, kRegSpecial) && regCode(r) >= kCodeXSR && regCode(r) <= kCodeYSR;
}

std::int32_t handleLdctl(Insn& in) {
    in.put(0xDD), in.put(0xC8);
    const RegisterRow* dst = nullptr;
    if (std::int32_t e = readRegister(&dst)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (isReg(dst, kRegByte, kCodeA) || isReg(dst, kRegPair, kCodeHL)) {
        const RegisterRow* src = nullptr;
        if (std::int32_t e = readRegister(&src)) return e;
        // A goes with the three control registers and HL with SR; the crossed pairings are
        // refused.
        if (isClass(dst, kRegByte) && isControl(src)) {
            in.b[0] = controlPrefix(src), in.b[1] = 0xD0;
        } else if (isClass(dst, kRegPair) && isReg(src, kRegSpecial, kCodeSR)) {
            in.b[0] = kEd, in.b[1] = 0xC0;
        } else {
            return kErrInvalidOperand;
        }
        return 0;
    }
    const bool sr = isReg(dst, kRegSpecial, kCodeSR);
    if (!isControl(dst) && !sr) return kErrInvalidOperand;
    // SR has no entry in controlPrefix, so its first byte is given here, and its second bytes
    // differ from those of the other three.
    const std::uint8_t first = sr ? 0xDD : controlPrefix(dst);
    if (!registerNext()) {
        in.b[0] = first, in.b[1] = sr ? 0xCA : 0xDA;
        in.put(0);
        return encodeImmediateByte(in, 2);
    }
    const RegisterRow* src = nullptr;
    if (std::int32_t e = readRegister(&src)) return e;
    if (isReg(src, kRegByte, kCodeA)) {
        in.b[0] = first, in.b[1] = sr ? 0xC8 : 0xD8;
    } else if (sr && isReg(src, kRegPair, kCodeHL)) {
        // HL can be written to SR alone, and this form changes the first byte to ED.
        in.b[0] = kEd, in.b[1] = 0xC8;
    } else {
        return kErrInvalidOperand;
    }
    return 0;
}

// OUTA/OUTAW (nn),A|HL and INA/INAW A|HL,(nn).
std::int32_t handleAddressedPort(const InstructionRow* row, Insn& in, bool out) {
    in.put(rowPrefix(row)), in.put(rowOpcode(row));
    const bool byte = (rowF1(row) & kF1Byte) != 0;
    // The flag in the row fixes the register, A for the byte forms and HL for the word forms, so
    // it is checked but does not alter the opcode.
    const auto readReg = [&] { return byte ? expectRegister(kRegByte, kCodeA) : expectRegister(kRegPair, kCodeHL); };
    if (!out) {
        if (std::int32_t e = readReg()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
    }
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (std::int32_t e = appendAddress(in)) return e;
    if (std::int32_t e = g_mi->MatchRParen()) return e;
    // For input the register was read before the address; for output it comes last, after the
    // comma.
    if (!out) return 0;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    return readReg();
}

std::int32_t handleFlagControl(const InstructionRow* row, Insn& in) {
    in.put(rowPrefix(row)), in.put(rowOpcode(row));
    static const char* const kWords[] = {"LW", "LCK", "XM", nullptr};
    *g_mi->lexFlags |= kLexRaw;
    // The raw flag must be on before the token is read. For this reason handleIndividual passes
    // these rows on before its own advance.
    advance();
    *g_mi->lexFlags &= ~kLexRaw;
    // Starts at the index of the closing null, which the range check below rejects, so a word that
    // sets nothing cannot reach the table.
    std::int32_t which = 3;
    if (std::int32_t e = g_mi->MatchLiteral(kWords, &which)) return e;
    static const std::uint8_t kFirst[3] = {0xDD, 0xED, 0xFD};
    if (which < 0 || which > 2) return kErrInvalidOperand;
    // The word chooses the first byte and the opcode stays that of the row: LCK gives ED.
    in.b[0] = kFirst[which];
    return 0;
}

}  // namespace

std::int32_t handleIndividual(const InstructionRow* row, Insn& in) {
    const std::uint8_t o = rowOpcode(row);
    // These rows leave before the advance below, because their operand has to be read in raw mode.
    if (o == 0xF7 || o == 0xFF) return handleFlagControl(row, in);
    advance();
    switch (o) {
    case 0x01: return orvocommon::encodeOut0(in, kRegByte);
    case 0x04: return handleTst(in);
    case 0x08: return handleExchange(in);
    case 0x30: return handleIn0(in);
    case 0x40: return handleIn(in);
    case 0x41: return handleOut(in);
    case 0x46: return handleIm(in);
    case 0x74: return orvocommon::encodeTestIo(in);
    case 0x79: return handleOutw(in);
    case 0xC7: return orvocommon::encodeRestart(in);
    case 0xC8: return handleLdctl(in);
    case 0xD3: return handleAddressedPort(row, in, true);
    case 0xDB: return handleAddressedPort(row, in, false);
    case 0xDD: return handleInw(in);
    default:
        // Rows without a case have a fixed encoding. No operand is read, so anything left on the
        // line draws the extra-characters warning from miParseOrvoD.
        in.put(rowPrefix(row)), in.put(o);
        return 0;
    }
}

std::int32_t handleDdir(Insn& in, bool* keepPending) {
    *g_mi->lexFlags |= kLexRaw;
    std::uint32_t gathered = 0, mask = 0;
    std::int32_t error = 0;
    do {
        advance();
        const ModuleKeywordRow* k = nullptr;
        if (tok() == tokName) k = g_mi->miDDirLookup(g_mi->value->asPtr<const char>(), kDdirKeywords, kDdirKeywordCount);
        if (!k) {
            // Errors leave the loop by break instead of returning, so that the raw flag is cleared
            // on this path too.
            error = kErrInvalidOperand;
            break;
        }
        // The low byte of a token says which bits the keyword governs and the rest gives their
        // value: 0x0203 would govern 03 and set 02.
        const std::uint32_t kMask = k->token & 0xFF, kValue = k->token >> 8;
        // Refuses a keyword whose bits were already governed by an earlier one, which covers
        // repeats as well as contradictions.
        if (mask & kMask) {
            error = kErrInvalidOperand;
            break;
        }
        mask |= kMask;
        gathered |= kValue;
        advance();
    } while (tok() == tokComma);
    *g_mi->lexFlags &= ~kLexRaw;
    if (error != 0) {
        // A failed directive still takes two bytes, and keepPending stays false, so nothing
        // carries over to the next statement.
        in.put(0xDD), in.put(0xC0);
        return error;
    }
    in.n = 2;
    decoderWord(gathered, in.b);
    // Replaces what was pending. The frame leaves it in place for the next statement, whose
    // handlers read it through pending().
    g_mi->descriptor->decoderFlags = gathered;
    *keepPending = true;
    return 0;
}

}  // namespace orvod
