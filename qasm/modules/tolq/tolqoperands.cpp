// Operand readers of the Tolq module: registers (also through register
// symbols), n-bit immediates and the memory operands.
#include "qasm/modules/tolq/tolq.h"

namespace tolq {

namespace {

// Operands are read from the current token and turned into register rows or bits of the
// instruction unit. A register may be named directly or through a symbol whose value is the
// address of a register row; peekRegister() only looks, so patterns can choose a form before
// readRegister() consumes the token. Immediates are or-ed into the unit, so their field must be
// clear beforehand, and readMemory() builds on both kinds of reader.
const RegisterRow* symbolRegister(const SymbolRecord* symbol) {
    const SymbolView* s = symbol ? symbolView(symbol) : nullptr;
    if (!s || s->kind != kKindAbsolute || s->valueType != kTypeRegister) return nullptr;
    return reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
}

}  // namespace

const RegisterRow* peekRegister() {
    if (tok() == tokRegister) return g_mi->value->asPtr<const RegisterRow>();
    if (tok() == tokSymbol) return symbolRegister(g_mi->value->asPtr<SymbolRecord>());
    return nullptr;
}

std::int32_t readRegister(const RegisterRow** reg) {
    if (tok() == tokRegister) {
        *reg = g_mi->value->asPtr<const RegisterRow>();
        advance();
        return 0;
    }
    if (tok() == tokSymbol) {
        SymbolRecord* s = g_mi->value->asPtr<SymbolRecord>();
        if (const RegisterRow* row = symbolRegister(s)) {
            // An alias used before its definition in this pass.
            const std::uint32_t defined = passTwo() ? kSymDefined2 : kSymDefined1;
            // peekRegister() skips this test, so an alias can select the register form there and
            // still be refused here.
            if (!(symbolView(s)->flags & defined)) {
                g_mi->yyerrors(kErrSymbolNotDefinedForwardReferenced, symbolView(s)->name);
                advance();
                return kReported;
            }
            *reg = row;
            advance();
            return 0;
        }
    }
    return kErrExpectedHardwareRegisterOperand87;
}

std::int32_t readWordRegister(std::uint32_t* number) {
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (regType(r) != kRegWord) return kErrExpectedHardwareRegisterOperand87;
    *number = regNumber(r);
    return 0;
}

std::int32_t readImmediate(std::uint32_t* w, int n) {
    ExprValue v{};
    if (g_mi->expressioneval(&v) != 0) return kReported;
    // For n = 5 the mask is 31, and a plain number may run from -16 to 31; -1 is stored as 0x1F.
    const std::int64_t mask = (std::int64_t{1} << n) - 1;
    std::int64_t value = v.value;
    if (v.kind > 5) return kErrInvalidOperand;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind >= 2) {
        // Kinds 2 to 5 leave the field empty in pass one; from pass two on, MatchAddress() is
        // called first and the field is taken from v.value afterwards.
        if (!passTwo()) return 0;
        if (g_mi->MatchAddress(&v, n, 0) != 0) return kReported;
        *w |= static_cast<std::uint32_t>(v.value & mask);
        return 0;
    }
    switch (v.type) {
    case 1:
        // Fits as a signed or as an unsigned n-bit number.
        if (value < -(std::int64_t{1} << (n - 1)) || value > mask) return kErrOperandOutRange;
        break;
    case 6:
        if (value < 0 || value > mask) return kErrOperandOutRange;
        break;
    case 8:
        // Cut to 16 bits before the range test, so 0x10005 passes as 5 even in a 5-bit field.
        value &= 0xFFFF;
        if (value > mask) return kErrOperandOutRange;
        break;
    case 7: break;
    default: return kErrInvalidOperand;
    }
    *w |= static_cast<std::uint32_t>(value & mask);
    return 0;
}

std::int32_t readMemory(std::uint32_t* w, bool* based) {
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    *based = peekRegister() != nullptr;
    if (*based) {
        const RegisterRow* r = nullptr;
        if (std::int32_t e = readRegister(&r)) return e;
        // Bases above 7 are refused. Base 3 with displacement 5 gives 0x01030005; an address
        // reuses bits 16-19, and bit 24 tells the two forms apart.
        if (regType(r) != kRegWord || regNumber(r) > kLastBase) return kErrInvalidOperand;
        *w |= 0x01000000u | (regNumber(r) << 16);
        if (tok() != tokRParen)
            if (std::int32_t e = readImmediate(w, 10)) return e;
    } else if (std::int32_t e = readImmediate(w, 20)) {
        return e;
    }
    return g_mi->MatchRParen();
}

}  // namespace tolq
