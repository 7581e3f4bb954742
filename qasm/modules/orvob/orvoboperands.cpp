// Operand readers and field encoders shared by every instruction form.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

// The register a symbol equated to one stands for, or null.
const RegisterRow* symbolRegister(const SymbolRecord* symbol) {
    if (!symbol) return nullptr;
    const SymbolView* s = symbolView(symbol);
    if (s->kind != kKindAbsolute || s->valueType != 12) return nullptr;
    return reinterpret_cast<const RegisterRow*>(static_cast<std::uintptr_t>(s->value.raw));
}

SymbolRecord* tokenSymbol() {
    if (tok() == tokSymbol) return g_mi->value->asPtr<SymbolRecord>();
    if (tok() == tokName) return g_mi->symLabelRefer(SymbolKey{kSpaceOrdinary, g_mi->value->asPtr<const char>()});
    return nullptr;
}


enum class ByteField { Byte, Displacement, Immediate, Port };

std::int32_t encode8(Insn& in, std::int32_t pos, ByteField field) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    in.b[pos] = 0;
    if (r != 0) return r;
    if (v.kind == 0) {
        if (field == ByteField::Immediate) return kErrInvalidOperand;
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind > 5) return kErrInvalidOperand;
    if (v.kind >= 2) {
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, 8, pos);
        in.b[pos] = static_cast<std::uint8_t>(v.value);
        return m;
    }
    // Index displacements are signed bytes; the other byte fields also take
    // the unsigned range.
    const bool signedOnly = field == ByteField::Displacement;
    std::int32_t x = v.value;
    std::int32_t lo = 0, hi = signedOnly ? 127 : 255;
    switch (v.type) {
    case 1: lo = -128; break;
    case 6: break;
    case 7: in.b[pos] = static_cast<std::uint8_t>(x); return 0;
    case 8: x &= 0xFFFF; break;
    case 12:
        if (field != ByteField::Byte && field != ByteField::Displacement) return kErrInvalidOperand;
        in.b[pos] = v.reg() ? regCode(v.reg()) : 0;
        return 0;
    case 10: {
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

std::int32_t encodeWide(Insn& in, std::int32_t pos, bool address) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    const bool isLong = lengthLong();
    in.b[pos] = in.b[pos + 1] = 0;
    if (isLong) in.b[pos + 2] = 0;
    if (r != 0) return r;
    return storeAddress(in, pos, v, isLong, address);
}

}  // namespace

std::int32_t storeAddress(Insn& in, std::int32_t pos, ExprValue& v, bool isLong, bool reportUndefined) {
    const std::int32_t width = isLong ? 24 : 16;
    const auto put = [&](std::uint32_t x) {
        in.b[pos] = static_cast<std::uint8_t>(x);
        in.b[pos + 1] = static_cast<std::uint8_t>(x >> 8);
        if (isLong) in.b[pos + 2] = static_cast<std::uint8_t>(x >> 16);
    };
    put(0);
    if (v.kind == 0) {
        if (!reportUndefined) return kErrInvalidOperand;
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind > 5) return kErrInvalidOperand;
    if (v.kind >= 2) {
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, width, pos);
        put(static_cast<std::uint32_t>(v.value));
        return m;
    }
    const std::int32_t top = isLong ? 0xFFFFFF : 0xFFFF;
    const std::int32_t bottom = isLong ? -0x800000 : -0x8000;
    std::int32_t x = v.value;
    switch (v.type) {
    case 1:
        if (x < bottom || x > top) return kErrOperandOutRange;
        break;
    case 6:
        if (x < 0 || x > top) return kErrOperandOutRange;
        break;
    case 7: break;
    case 8: x &= 0xFFFF; break;
    default: return kErrInvalidOperand;
    }
    put(static_cast<std::uint32_t>(x));
    return 0;
}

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

std::int32_t readOptionalA(bool* found, bool* lone) {
    *found = false;
    *lone = false;
    const RegisterRow* r = peekRegister();
    if (!isReg(r, kRegByte, kCodeA)) return 0;
    if (tok() == tokSymbol) {
        const RegisterRow* checked = nullptr;
        const std::int32_t e = readRegister(&checked);
        if (e != 0) return e;
    } else {
        advance();
    }
    *found = true;
    if (tok() == tokComma) {
        advance();
    } else {
        *lone = true;
    }
    return 0;
}

std::int32_t readIndexDisplacement(Insn& in, std::int32_t pos) {
    in.b[pos] = 0;
    if (tok() != tokRParen) {
        const std::int32_t e = encodeDisplacement(in, pos);
        if (e != 0) return e;
    }
    return g_mi->MatchRParen();
}

std::int32_t encodeByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Byte); }
std::int32_t encodeDisplacement(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Displacement); }
std::int32_t encodeImmediateByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Immediate); }
std::int32_t encodePortByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Port); }
std::int32_t encodeWordField(Insn& in, std::int32_t pos) { return encodeWide(in, pos, false); }
std::int32_t encodeAddressField(Insn& in, std::int32_t pos) { return encodeWide(in, pos, true); }
std::int32_t fieldSize() { return lengthLong() ? 3 : 2; }

}  // namespace orvob
