// Operand readers and field encoders shared by every instruction form, with
// the widths the immediate mode gives the word, address and displacement
// fields.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

const RegisterRow* symbolRegister(const SymbolRecord* symbol) {
    if (!symbol) return nullptr;
    const SymbolView* s = symbolView(symbol);
    if (s->kind != kKindAbsolute || s->valueType != kTypeRegister) return nullptr;
    return reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
}

SymbolRecord* tokenSymbol() {
    if (tok() == tokSymbol) return g_mi->value->asPtr<SymbolRecord>();
    if (tok() == tokName) return g_mi->symLabelRefer(SymbolKey{kSpaceOrdinary, g_mi->value->asPtr<const char>()});
    return nullptr;
}

enum class ByteField { Byte, Immediate, Port, Displacement };

std::int32_t encode8(Insn& in, std::int32_t pos, ByteField field) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    in.b[pos] = 0;
    if (r != 0) return r;
    if (v.kind == kRelUndefined) {
        if (field == ByteField::Immediate) return kErrInvalidOperand;
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind > kRelNegated) return kErrInvalidOperand;
    if (v.kind >= kRelRelocatable) {
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, 8, pos);
        in.b[pos] = static_cast<std::uint8_t>(v.value);
        return m;
    }
    // Displacements are signed bytes; the other fields also take the
    // unsigned range.
    const bool displacement = field == ByteField::Displacement;
    std::int32_t x = v.value;
    std::int32_t lo = displacement ? -128 : 0;
    const std::int32_t hi = displacement ? 127 : 255;
    switch (v.type) {
    case kTypeInteger: lo = -128; break;
    case kTypeCharacter: break;
    case kTypeComplement: in.b[pos] = static_cast<std::uint8_t>(x); return 0;
    case kTypeFixed: x &= 0xFFFF; break;
    case kTypeRegister:
        if (field != ByteField::Byte && !displacement) return kErrInvalidOperand;
        in.b[pos] = v.reg() ? regCode(v.reg()) : 0;
        return 0;
    case kTypeText: {
        if (field != ByteField::Immediate) return kErrInvalidOperand;
        const char* t = v.text();
        if (!t || !t[0]) return 0;
        if (t[1]) return kErrInvalidOperand;
        in.b[pos] = static_cast<std::uint8_t>(t[0]);
        return 0;
    }
    default: return kErrInvalidOperand;
    }
    if (x < lo || x > hi) return kErrOperandOutRange;
    in.b[pos] = static_cast<std::uint8_t>(x);
    return 0;
}

void store(Insn& in, std::int32_t pos, std::int32_t bytes, std::uint32_t x) {
    for (std::int32_t i = 0; i < bytes; ++i) in.b[pos + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

enum class WideField { Word, Address, Displacement };

// A 16-, 24- or 32-bit field. Displacements are signed in every width;
// words and addresses also take the unsigned range.
std::int32_t encodeWide(Insn& in, std::int32_t pos, std::int32_t bytes, WideField field) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    store(in, pos, bytes, 0);
    if (r != 0) return r;
    if (v.kind == kRelUndefined) {
        if (field == WideField::Word) return kErrInvalidOperand;
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind > kRelNegated) return kErrInvalidOperand;
    if (v.kind >= kRelRelocatable) {
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, bytes * 8, pos);
        store(in, pos, bytes, static_cast<std::uint32_t>(v.value));
        return m;
    }
    std::int64_t x = v.value;
    const std::int64_t half = std::int64_t{1} << (bytes * 8 - 1);
    const std::int64_t top = field == WideField::Displacement ? half - 1 : 2 * half - 1;
    switch (v.type) {
    case kTypeInteger:
        if (bytes < 4 && (x < -half || x > top)) return kErrOperandOutRange;
        break;
    case kTypeCharacter:
        if (bytes < 4 && (x < 0 || x > top)) return kErrOperandOutRange;
        break;
    case kTypeComplement: break;
    case kTypeFixed: x &= 0xFFFF; break;
    default: return kErrInvalidOperand;
    }
    store(in, pos, bytes, static_cast<std::uint32_t>(x));
    return 0;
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
    if (tok() == tokName || tok() == tokSymbol) {
        const SymbolRecord* symbol = tokenSymbol();
        if (const RegisterRow* row = symbolRegister(symbol)) {
            const SymbolView* s = symbolView(symbol);
            const std::uint32_t defined = passTwo() ? kSymDefined2 : kSymDefined1;
            if (!(s->flags & defined)) {
                g_mi->yyerrors(kErrSymbolNotDefinedForwardReferenced, s->name);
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
    if (!isReg(peekRegister(), cls, code)) return 0;
    const RegisterRow* checked = nullptr;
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

std::int32_t encodeByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Byte); }
std::int32_t encodeImmediateByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Immediate); }
std::int32_t encodePortByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Port); }
std::int32_t encodeWord16(Insn& in, std::int32_t pos) { return encodeWide(in, pos, 2, WideField::Word); }

std::int32_t wordBytes() { return 2 + static_cast<std::int32_t>(immediateMode()); }
std::int32_t displacementBytes() { return 1 + static_cast<std::int32_t>(immediateMode()); }

std::int32_t encodeWordField(Insn& in, std::int32_t pos) {
    const std::int32_t bytes = wordBytes();
    consumeImmediate();
    return encodeWide(in, pos, bytes, WideField::Word);
}

std::int32_t encodeAddressField(Insn& in, std::int32_t pos) {
    const std::int32_t bytes = wordBytes();
    consumeImmediate();
    return encodeWide(in, pos, bytes, WideField::Address);
}

std::int32_t encodeDisplacementField(Insn& in, std::int32_t pos) {
    const std::int32_t bytes = displacementBytes();
    consumeImmediate();
    if (tok() == tokRParen) {
        store(in, pos, bytes, 0);
        return 0;
    }
    if (bytes == 1) return encode8(in, pos, ByteField::Displacement);
    return encodeWide(in, pos, bytes, WideField::Displacement);
}

std::int32_t readDisplacementClose(Insn& in, std::int32_t pos) {
    const std::int32_t e = encodeDisplacementField(in, pos);
    if (e != 0) return e;
    return g_mi->MatchRParen();
}

std::int32_t appendWord(Insn& in) {
    const std::int32_t at = in.n;
    in.n += wordBytes();
    return encodeWordField(in, at);
}

std::int32_t appendAddress(Insn& in) {
    const std::int32_t at = in.n;
    in.n += wordBytes();
    return encodeAddressField(in, at);
}

std::int32_t appendDisplacementClose(Insn& in) {
    const std::int32_t at = in.n;
    in.n += displacementBytes();
    return readDisplacementClose(in, at);
}

}  // namespace orvod
