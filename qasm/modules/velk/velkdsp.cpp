// The VelkDSP instruction set: one-byte pointer operations, loads of the
// hardware registers, the multiply and modify operations, and BRA.
#include <strings.h>

#include "qasm/modules/velk/velk.h"

namespace velk {

namespace {

// Turns one VelkDSP statement into one to three bytes. miParseVelkDSP defines the label,
// dispatch() picks a handler by the row's pattern, the handler consumes the operand tokens and
// fills the Insn, and finish() is called whatever the result. Handlers set opcode and length
// before they read operands, so a failed statement still has a size. Pointer numbers and modifiers
// are packed into the opcode byte. A result is 0, an error number, or kReported when the message
// is already out.
struct Pointer {
    std::uint8_t p = 0;         // R0-R3
    std::uint8_t modifier = 0;  // 0 none, 1 "+", 2 "-!", 3 "+!"
};

// Only looks at the token; the caller advances. Null stands for another kind of token and for a
// register of another class alike, so callers give one error for both.
const RegisterRow* registerToken(std::uint16_t cls) {
    if (tok() != tokRegister) return nullptr;
    const RegisterRow* r = g_mi->value->asPtr<const RegisterRow>();
    return r && regClass(r) == cls ? r : nullptr;
}

// "(" pointer register [modifier] ")".
std::int32_t readPointer(Pointer*) {
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    return 0;
}

std::int32_t readPointerInside(Pointer* out) {
    const RegisterRow* r = registerToken(kRegPointer);
    if (!r) return kErrExpectedPointerRegisterOperand;
    out->p = static_cast<std::uint8_t>(regNumber(r));
    advance();
    out->modifier = 0;
    if (tok() == tokPlus) {
        advance();
        out->modifier = 1;
        if (tok() == tokBang) {
            advance();
            out->modifier = 3;
        }
    } else if (tok() == tokMinus) {
        advance();
        if (tok() != tokBang) return kErrInvalidAddressingMode;
        advance();
        out->modifier = 2;
    }
    return g_mi->MatchRParen();
}

std::int32_t readFullPointer(Pointer* out) {
    if (std::int32_t e = readPointer(out)) return e;
    return readPointerInside(out);
}

std::int32_t dspStop(const InstructionRow* row, Insn& in) {
    *g_mi->lexFlags |= kLexPlainNames;
    // The plain-name flag covers just this read of the word after the mnemonic.
    advance();
    *g_mi->lexFlags &= ~kLexPlainNames;
    in.b[0] = op1(row);
    in.n = 1;
    static const char* const kStop[] = {"STOP"};
    std::int32_t count = 1;
    return g_mi->MatchLiteral(kStop, &count);
}

std::int32_t dspAddSub(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 1;
    Pointer ptr;
    if (std::int32_t e = readFullPointer(&ptr)) return e;
    // Pointer in bits 2-3, modifier in bits 0-1: pointer 2 with "+" adds 8 + 1 = 9.
    in.b[0] = static_cast<std::uint8_t>(op1(row) + (ptr.p << 2) + ptr.modifier);
    return 0;
}

std::int32_t dspLoadImmediate(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 2;
    const RegisterRow* r = registerToken(kRegPointer);
    if (!r) return kErrExpectedHardwareRegisterOperand87;
    in.b[0] = static_cast<std::uint8_t>(op1(row) + regNumber(r));
    advance();
    if (std::int32_t e = g_mi->MatchComma()) return e;
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return kReported;
    std::int32_t value = 0;
    // A plain integer must fit 8 bits. A relocatable value goes through MatchAddress in pass 2 and
    // counts as 0 in pass 1; kind 0 also leaves 0. The length is 2 in each case, so later
    // locations do not depend on it.
    if (v.kind == 1) {
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
    } else if (v.kind >= 2 && v.kind <= 5 && v.type >= 1 && v.type <= 8) {
        if (passTwo()) {
            if (g_mi->MatchAddress(&v, 8, 1) != 0) return kReported;
            value = v.value;
        }
    } else if (v.kind != 0) {
        return kErrInvalidOperand;
    }
    in.b[1] = static_cast<std::uint8_t>(value);
    return 0;
}

std::int32_t dspMultiply(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 1;
    Pointer first;
    Pointer second;
    if (std::int32_t e = readFullPointer(&first)) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (std::int32_t e = readFullPointer(&second)) return e;
    const bool mld = op1(row) == 0xC0;
    if (mld) {
        // The two forms take their pointers from opposite banks: here the first is 0 or 1 and the
        // second 2 or 3. Pointers 1 and 3 give C0h + 10h + 08h = D8h, plus the mode.
        if (first.p > 1 || second.p < 2) return kErrInvalidBank;
        const std::uint8_t mode = kMldModes[first.modifier][second.modifier];
        if (mode == kMldNotAllowed) return kErrInvalidAddressingMode;
        in.b[0] = static_cast<std::uint8_t>(0xC0 + ((first.p & 1) << 4) + ((second.p & 1) << 3) + mode);
        return 0;
    }
    if (second.p > 1 || first.p < 2) return kErrInvalidBank;
    // First pointer 3 with "+" and second pointer 1 with "-!" add 20h + 08h + 04h + 02h = 2Eh.
    in.b[0] = static_cast<std::uint8_t>(op1(row) + ((first.p & 1) << 5) + (first.modifier << 3) + ((second.p & 1) << 2) +
                                        second.modifier);
    return 0;
}

std::int32_t modOperation(std::uint8_t* value) {
    if (tok() == tokShl || tok() == tokShr) {
        *value = tok() == tokShl ? 3 : 2;
        advance();
        return 0;
    }
    if (tok() != tokName) return kErrInvalidOperand;
    const char* name = g_mi->value->asPtr<const char>();
    // The binary search needs kDspModOperations sorted the way strcasecmp orders names, without
    // regard to case.
    std::int32_t lo = 0, hi = kDspModOperationCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int c = strcasecmp(name, kDspModOperations[mid].name);
        if (c == 0) {
            *value = kDspModOperations[mid].value;
            advance();
            return 0;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return kErrInvalidOperand;
}

std::int32_t dspModify(const InstructionRow* row, Insn& in) {
    in.b[0] = op1(row);
    in.n = 1;
    // Without a condition the field stays 1, which adds 08h to the opcode.
    std::uint8_t field = 1;
    std::uint8_t value = 0;
    std::int32_t e = 0;
    if (tok() == tokCondition) {
        // The high byte of the condition code serves here, the low byte in dspBranch. A high byte
        // of 82h gives field 2, which adds 10h.
        const std::uint8_t high = static_cast<std::uint8_t>(g_mi->value->asPtr<const ConditionRow>()->code >> 8);
        field = (high & 0x80) ? static_cast<std::uint8_t>(high & 0x03) : 0;
        advance();
        e = g_mi->MatchComma();
    }
    if (e == 0) e = modOperation(&value);
    in.b[0] = static_cast<std::uint8_t>(op1(row) + (field << 3) + value);
    return e;
}

std::int32_t dspLoadStore(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 1;
    if (tok() != tokLParen) {
        const RegisterRow* r = registerToken(kRegHardware);
        if (!r) return kErrExpectedHardwareRegisterOperand87;
        advance();
        // The row holds the number of the one hardware register it accepts; that number, not op1,
        // then makes the opcode.
        if (regNumber(r) != rowFlags(row)) return kErrInvalidAddressingMode;
        in.b[0] = static_cast<std::uint8_t>(0x80 + regNumber(r));
        return 0;
    }
    Pointer ptr;
    if (std::int32_t e = readFullPointer(&ptr)) return e;
    // A row with argument 0 has no two-operand form; a comma is then left unread, for finish() to
    // find as a left-over token.
    if (rowArgument(row) == 0 || tok() != tokComma) {
        // Low bits of 3 belong to the two-operand form below, where pointer 1 gives op2 + 7, so
        // "+!" is refused here.
        if (ptr.modifier == 3) return kErrInvalidAddressingMode;
        in.b[0] = static_cast<std::uint8_t>(op1(row) + (ptr.p << 2) + ptr.modifier);
        return 0;
    }
    advance();
    in.b[0] = static_cast<std::uint8_t>(op2(row) + (ptr.p << 2) + 3);
    if (ptr.modifier != 0) return kErrInvalidAddressingMode;
    const RegisterRow* r = registerToken(kRegHardware);
    if (!r) return kErrExpectedHardwareRegisterOperand87;
    advance();
    if (regNumber(r) != rowArgument(row)) return kErrInvalidAddressingMode;
    return 0;
}

std::int32_t dspBranch(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    in.b[0] = static_cast<std::uint8_t>(op1(row) + 2);
    in.n = 3;
    if (tok() == tokCondition) {
        const std::uint8_t low = static_cast<std::uint8_t>(g_mi->value->asPtr<const ConditionRow>()->code);
        // Bit 7 marks a condition the branch accepts, and bits 0-1 replace the 2 that stands for
        // no condition: 83h gives op1 + 3.
        if (!(low & 0x80)) return kErrInvalidOperand;
        in.b[0] = static_cast<std::uint8_t>(op1(row) + (low & 0x03));
        advance();
        if (std::int32_t e = g_mi->MatchComma()) return e;
    }
    return readAddress(in, 1, true);
}

std::int32_t dispatch(const InstructionRow* row, Insn& in) {
    switch (row->pattern) {
    case 0: return dspStop(row, in);
    case 1: return dspAddSub(row, in);
    case 2: return dspLoadImmediate(row, in);
    case 3: return dspMultiply(row, in);
    case 4: {
        // Operation names are read as plain names for the whole operand.
        *g_mi->lexFlags |= kLexPlainNames;
        advance();
        // Held in e so that the flag is cleared on an error as well.
        const std::int32_t e = dspModify(row, in);
        *g_mi->lexFlags &= ~kLexPlainNames;
        return e;
    }
    case 5: return dspLoadStore(row, in);
    case 6: return dspBranch(row, in);
    default: g_mi->yyfatali(kFatalInternalAt, "qasmvelkdsp", __LINE__); return kReported;
    }
}

}  // namespace

}  // namespace velk

using namespace velk;

extern "C" VELK_EXPORT std::int32_t miParseVelkDSP(StatementLabel* label, const InstructionRow* row) {
    // Reset for each statement, or an error reported in an earlier one would make this one end as
    // failed.
    g_statementReported = false;
    g_mi->omfAccumBegin();
    defineLabel(label);
    Insn in;
    const std::int32_t result = dispatch(row, in);
    finish(in, result);
    return result;
}
