// The register reader of the Orvo-family modules: register tokens and
// symbols equated to a register, which must be defined before their use.
#include "qasm/modules/orvocommon/orvocommon.h"

namespace orvocommon {

namespace {

// The register a symbol equated to one stands for, or null.
const RegisterRow* symbolRegister(const SymbolRecord* symbol) {
    if (!symbol) return nullptr;
    const SymbolView* s = symbolView(symbol);
    if (s->kind != kKindAbsolute || s->valueType != kTypeRegister) return nullptr;
    // The symbol's value is the address of a register row, not a number, so that row must outlive
    // the symbol.
    return reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
}

// A symbol token already carries its record, while a name token carries text that must be looked
// up first.
SymbolRecord* tokenSymbol() {
    if (tok() == tokSymbol) return g_mi->value->asPtr<SymbolRecord>();
    if (tok() == tokName) return g_mi->symLabelRefer(SymbolKey{kSpaceOrdinary, g_mi->value->asPtr<const char>()});
    return nullptr;
}

}  // namespace

// Name tokens are not looked up here, so a register symbol still in that form yields null.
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
    if (tok() == tokName || tok() == tokSymbol) {
        const SymbolRecord* symbol = tokenSymbol();
        if (const RegisterRow* row = symbolRegister(symbol)) {
            const SymbolView* s = symbolView(symbol);
            // Each pass has its own flag, so in pass two a symbol equated further down is refused
            // even though pass one already knows its register.
            const std::uint32_t defined = passTwo() ? kSymDefined2 : kSymDefined1;
            if (!(s->flags & defined)) {
                g_mi->yyerrors(kErrSymbolNotDefinedForwardReferenced, s->name);
                // The token is consumed and the error already reported; -1 tells the caller to
                // stop.
                advance();
                return -1;
            }
            *reg = row;
            advance();
            return 0;
        }
    }
    return kErrExpectedHardwareRegisterOperand87;
}

std::int32_t readOptional(std::uint16_t cls, std::uint8_t code, bool* found, bool* lone) {
    *found = false;
    *lone = false;
    // A different operand is no error: 0 is returned with both flags false and the token left for
    // the caller.
    if (!isReg(peekRegister(), cls, code)) return 0;
    const RegisterRow* checked = nullptr;
    // Reading again through readRegister adds the definition check that peekRegister does not
    // make.
    const std::int32_t e = readRegister(&checked);
    if (e != 0) return e;
    *found = true;
    if (tok() == tokComma)
        advance();
    else
        *lone = true;
    return 0;
}

std::int32_t expectRegister(std::uint16_t cls, std::uint8_t code) {
    const RegisterRow* r = nullptr;
    const std::int32_t e = readRegister(&r);
    if (e != 0) return e;
    return isReg(r, cls, code) ? 0 : kErrInvalidOperand;
}

}  // namespace orvocommon
