// Small statement services the word-addressed processor modules share:
// register symbols, the statement's label, the emission of its units and
// fixed-point operands. Include after the module interface header (either
// revision); everything goes through the record the module was handed.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace modulecommon {

constexpr std::uint8_t kRegisterType = 12;
constexpr int kErrFixedRange = 83;

// The register a symbol equated to one stands for, or null.
inline const RegisterRow* registerOfSymbol(const SymbolRecord* symbol) {
    const SymbolView* s = symbol ? symbolView(symbol) : nullptr;
    if (!s || s->kind != ::kKindAbsolute || s->valueType != kRegisterType) return nullptr;
    return reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
}

// Defines the statement's label in the symbol space its token kind names.
inline void defineStatementLabel(MachineInterface* mi, const StatementLabel* label) {
    if (!label || !label->name) return;
    const std::uint32_t space = label->kind == 263 ? 5u : label->kind == 267 ? 3u : label->kind == 269 ? 0u : 4u;
    mi->symLabelDefine(SymbolKey{space, label->name});
}

inline void emitUnits(MachineInterface* mi, std::int32_t count, const std::uint16_t* words) {
    if (count == 1)
        mi->omfEmitWord(words[0]);
    else if (count > 1)
        mi->omfEmitWords(count, words);
}

// A fixed-point value in [-1.0, 1.0) as its 16-bit word (the value times
// 2^15, truncated toward zero); outside, error 83 with the value is
// reported and false returned.
inline bool fixedToWord(MachineInterface* mi, double real, std::uint16_t* word) {
    if (!(real >= -1.0 && real < 1.0)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        mi->yyerrorr(kErrFixedRange, static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
        return false;
    }
    *word = static_cast<std::uint16_t>(static_cast<std::int32_t>(std::trunc(real * 32768.0)));
    return true;
}

}  // namespace modulecommon
