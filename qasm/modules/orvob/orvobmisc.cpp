// Pattern 0, the individual instructions: EX, IM, IN, IN0, OUT, OUT0, TST,
// TSTIO, RST and the .ASSUME statement.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// For callers that have no immediate form: they return any nonzero result, 87 included, as a
// failure. handleTst calls readRegister directly where it must tell the two apart.
std::int32_t expectRegister(const RegisterRow** r) {
    const std::int32_t e = readRegister(r);
    return e;
}

// The rest of a register operand in parentheses after its "(", where only
// the one register named is taken: "(SP)" of EX, "(C)" of the port forms.
std::int32_t readOnlyInParens(std::uint16_t cls, std::uint8_t code) {
    // The caller has already consumed the opening parenthesis; the closing one is matched here,
    // after the register has been checked.
    const RegisterRow* r = nullptr;
    if (std::int32_t e = expectRegister(&r)) return e;
    if (!isReg(r, cls, code)) return kErrInvalidOperand;
    return g_mi->MatchRParen();
}

std::int32_t readParenSP() { return readOnlyInParens(kRegPair, kCodeSP); }
std::int32_t readPortC() { return readOnlyInParens(kRegByte, kCodeC); }

std::int32_t handleEx(Insn& in) {
    advance();
    const RegisterRow* a = nullptr;
    const RegisterRow* b = nullptr;
    if (tok() == tokLParen) {
        advance();
        if (std::int32_t e = readParenSP()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (std::int32_t e = expectRegister(&b)) return e;
        if (!encodeHlOrIndex(in, b, 0xE3)) return kErrInvalidOperand;
        consumeDataSize();
        return 0;
    }
    if (std::int32_t e = expectRegister(&a)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    // The stack operand may also come second. The register is checked before the parenthesis is
    // taken, which is why the result of encodeHlOrIndex is ignored below.
    if (tok() == tokLParen && (isReg(a, kRegPair, kCodeHL) || isIndex(a))) {
        advance();
        if (std::int32_t e = readParenSP()) return e;
        encodeHlOrIndex(in, a, 0xE3);
        // A data size given with this form stays pending and reaches the closing check in
        // miParseOrvoB.
        if (isIndex(a)) return 0;  // this spelling leaves the data size alone
        consumeDataSize();
        return 0;
    }
    if (std::int32_t e = expectRegister(&b)) return e;
    // Both exchanges are accepted with their operands in either order and give the same byte, 08h
    // here and EBh for DE with HL.
    if ((isReg(a, kRegSpecial, kCodeAF) && regClass(b) == kRegAltAF) ||
        (regClass(a) == kRegAltAF && isReg(b, kRegSpecial, kCodeAF))) {
        in.b[0] = 0x08;
        in.set(1);
        return 0;
    }
    if ((isReg(a, kRegPair, 1) && isReg(b, kRegPair, kCodeHL)) || (isReg(a, kRegPair, kCodeHL) && isReg(b, kRegPair, 1))) {
        in.b[0] = 0xEB;
        in.set(1);
        consumeDataSize();
        return 0;
    }
    return kErrInvalidOperand;
}

// IM keeps its size whatever the value, so both passes agree.
std::int32_t handleIm(Insn& in) {
    advance();
    in.b[0] = 0xED;
    // A provisional mode byte, so that an expression that fails or is out of range still leaves a
    // full two-byte instruction.
    in.b[1] = 0x46;
    in.set(2);
    std::int32_t v = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&v)) return e;
    static const std::uint8_t kModes[3] = {0x46, 0x56, 0x5E};
    // Must precede the table access, which has entries for 0 to 2 only. IM 2 gives ED 5E.
    if (v < 0 || v > 2) return kErrOperandOutRange;
    in.b[1] = kModes[v];
    return 0;
}

std::int32_t handleIn(Insn& in) {
    advance();
    in.b[0] = 0xED;
    if (tok() == tokLParen) {
        advance();
        // With no destination register the opcode is 70h, the same byte that F, given code 6,
        // yields below: 40h + 30h.
        in.b[1] = 0x70;
        in.set(2);
        return readPortC();
    }
    const RegisterRow* d = nullptr;
    if (std::int32_t e = expectRegister(&d)) return e;
    std::uint8_t code;
    if (regClass(d) == kRegByte)
        code = regCode(d);
    else if (isReg(d, kRegSpecial, kCodeF))
        code = 6;
    else
        return kErrInvalidOperand;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    // Only A can read from a port given as a number, and that form replaces the ED already stored
    // with DB. IN A,(C) has a register in the parentheses and goes on to the ED form.
    if (code == kCodeA && !peekRegister()) {
        in.b[0] = 0xDB;
        in.set(2);
        if (std::int32_t e = encodePortByte(in, 1)) return e;
        return g_mi->MatchRParen();
    }
    in.b[1] = static_cast<std::uint8_t>(0x40 + 8 * code);
    in.set(2);
    return readPortC();
}

std::int32_t handleIn0(Insn& in) {
    advance();
    in.b[0] = 0xED;
    // Every form takes three bytes, so the size is set before anything can fail. The second byte
    // is 8 times the register code: 20h for H, and 30h for F with its code 6.
    in.set(3);
    const RegisterRow* d = nullptr;
    if (std::int32_t e = expectRegister(&d)) return e;
    std::uint8_t code;
    if (regClass(d) == kRegByte)
        code = regCode(d);
    else if (isReg(d, kRegSpecial, kCodeF))
        code = 6;
    else
        return kErrInvalidOperand;
    in.b[1] = static_cast<std::uint8_t>(8 * code);
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (std::int32_t e = encodePortByte(in, 2)) return e;
    return g_mi->MatchRParen();
}

std::int32_t handleOut(Insn& in) {
    advance();
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    // Both forms take two bytes, so the size is set before it is known which one applies.
    in.set(2);
    const RegisterRow* r = nullptr;
    if (isReg(peekRegister(), kRegByte, kCodeC)) {
        in.b[0] = 0xED;
        // Holds the place of the opcode until the register after the comma is known; H then makes
        // it 41h + 20h = 61h.
        in.b[1] = 0x41;
        if (std::int32_t e = readPortC()) return e;
        if (std::int32_t e = g_mi->MatchComma()) return e;
        if (std::int32_t e = expectRegister(&r)) return e;
        if (regClass(r) != kRegByte) return kErrInvalidOperand;
        in.b[1] = static_cast<std::uint8_t>(0x41 + 8 * regCode(r));
        return 0;
    }
    // Anything else is a port: a register there fails as an expression.
    in.b[0] = 0xD3;
    // The port is encoded before the source is checked, and A is the only source this form
    // accepts.
    if (std::int32_t e = encodePortByte(in, 1)) return e;
    if (std::int32_t e = g_mi->MatchRParen()) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (std::int32_t e = expectRegister(&r)) return e;
    if (!isReg(r, kRegByte, kCodeA)) return kErrInvalidOperand;
    return 0;
}

std::int32_t handleTst(Insn& in) {
    advance();
    in.b[0] = 0xED;
    bool found = false, lone = false;
    if (std::int32_t e = readOptionalA(&found, &lone)) return e;
    // A as the sole operand is complete here. Otherwise the operand that follows selects memory, a
    // register or an immediate.
    if (found && lone) {
        in.b[1] = 0x3C;
        in.set(2);
        return 0;
    }
    if (tok() == tokLParen) {
        advance();
        in.b[1] = 0x34;
        in.set(2);
        const RegisterRow* r = nullptr;
        if (std::int32_t e = expectRegister(&r)) return e;
        if (!isReg(r, kRegPair, kCodeHL)) return kErrInvalidOperand;
        consumeDataSize();
        return g_mi->MatchRParen();
    }
    const RegisterRow* r = nullptr;
    const std::int32_t e = readRegister(&r);
    if (e == 0) {
        // Set before the class check, so a wrong register still leaves a two-byte size. H gives
        // 04h + 20h = 24h.
        in.set(2);
        if (regClass(r) != kRegByte) return kErrInvalidOperand;
        in.b[1] = static_cast<std::uint8_t>(0x04 + 8 * regCode(r));
        return 0;
    }
    // Only 87, no register, leads to the immediate form, which has opcode 64h and one byte more
    // than the others.
    if (e != 87) return e;
    in.b[1] = 0x64;
    in.set(3);
    return encodeImmediateByte(in, 2);
}

// Sets the mode that lengthLong and checkDecoderSuffix fall back on in later statements. It takes
// no instruction buffer, so it adds no bytes of its own. The lexer flag is raised only around the
// advance and thus covers just the reading of the next token.
std::int32_t handleAssume() {
    *g_mi->lexFlags |= 0x10;
    advance();
    *g_mi->lexFlags &= ~0x10u;
    static const char* const kWords[2] = {"ADL", ""};
    std::int32_t count = 2;
    if (std::int32_t e = g_mi->MatchLiteral(kWords, &count)) return e;
    // The assignment sign is optional.
    if (tok() == tokAssign) advance();
    std::int32_t v = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&v)) return e;
    // Only 0 and 1 are accepted; other values return an error and leave the current mode as it
    // was.
    if (v == 0)
        g_adlMode = kAdlOff;
    else if (v == 1)
        g_adlMode = kAdlOn;
    else
        return kErrOperandOutRange;
    return 0;
}

}  // namespace

std::int32_t handleMisc(const InstructionRow* row, Insn& in) {
    // The row's opcode serves as a selector here, and the handler builds the real bytes: FFh, for
    // example, picks the .ASSUME statement. The handlers in this file step past the mnemonic
    // themselves; cases that call orvocommon must advance first.
    switch (rowOpcode(row)) {
    case 0x01:
        advance();
        return orvocommon::encodeOut0(in, kRegByte);
    case 0x04: return handleTst(in);
    case 0x08: return handleEx(in);
    case 0x30: return handleIn0(in);
    case 0x40: return handleIn(in);
    case 0x41: return handleOut(in);
    case 0x46: return handleIm(in);
    case 0x74:
        advance();
        return orvocommon::encodeTestIo(in);
    case 0xC7:
        advance();
        consumeDataSize();
        return orvocommon::encodeRestart(in);
    case 0xFF: return handleAssume();
    default: g_mi->yyfatali(kFatalInternalAt, "qasmorvob", __LINE__); return -1;
    }
}

}  // namespace orvob
