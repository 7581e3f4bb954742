// Field encoders of the Orvo-family modules: bytes with their ranges and
// the signed displacement rule, and words, addresses and displacements of
// 16, 24 or 32 bits.
#include "qasm/modules/orvocommon/orvocommon.h"

namespace orvocommon {

namespace {

// Selects what encode8 accepts: a register for Byte and Displacement, a text for Immediate, and
// the signed range alone for Displacement.
enum class ByteField { Byte, Immediate, Port, Displacement };

std::int32_t encode8(Insn& in, std::int32_t pos, ByteField field) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    // Cleared before the error check, so a failed expression leaves a defined zero byte.
    in.b[pos] = 0;
    if (r != 0) return r;
    if (v.kind == kRelUndefined) {
        if (field == ByteField::Immediate) return kErrInvalidOperand;
        // The error is reported but 0 is returned, so the caller carries on with a zero byte; an
        // immediate returns the error instead.
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    if (v.kind > kRelNegated) return kErrInvalidOperand;
    if (v.kind >= kRelRelocatable) {
        // Pass one leaves the byte zero; the relocation is made in pass two alone.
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
    // An integer may be written signed or unsigned: -1 stores FFh and 200 stores C8h, though 200
    // as a displacement is out of range.
    case kTypeInteger: lo = -128; break;
    case kTypeCharacter: break;
    // A complement keeps its low byte with no range check, so -257 stores FFh.
    case kTypeComplement: in.b[pos] = static_cast<std::uint8_t>(x); return 0;
    // Masking comes before the range check: 10041h becomes 41h and passes, while -1 becomes FFFFh
    // and is refused.
    case kTypeFixed: x &= 0xFFFF; break;
    case kTypeRegister:
        if (field != ByteField::Byte && !displacement) return kErrInvalidOperand;
        in.b[pos] = v.reg() ? regCode(v.reg()) : 0;
        return 0;
    case kTypeText: {
        if (field != ByteField::Immediate) return kErrInvalidOperand;
        const char* t = v.text();
        // An empty text is accepted and leaves the zero byte.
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

// Writes the low byte first: 123456h in three bytes becomes 56 34 12.
void store(Insn& in, std::int32_t pos, std::int32_t bytes, std::uint32_t x) {
    for (std::int32_t i = 0; i < bytes; ++i) in.b[pos + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

}  // namespace

std::int32_t encodeByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Byte); }
std::int32_t encodeImmediateByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Immediate); }
std::int32_t encodePortByte(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Port); }
std::int32_t encodeDisplacement(Insn& in, std::int32_t pos) { return encode8(in, pos, ByteField::Displacement); }

std::int32_t encodeWide(Insn& in, std::int32_t pos, std::int32_t bytes, WideField field) {
    ExprValue v{};
    const int r = g_mi->expressioneval(&v);
    store(in, pos, bytes, 0);
    if (r != 0) return r;
    return storeWide(in, pos, bytes, v, field);
}

// Also entered directly with a value the caller has evaluated, so it clears the field itself.
std::int32_t storeWide(Insn& in, std::int32_t pos, std::int32_t bytes, ExprValue& v, WideField field) {
    store(in, pos, bytes, 0);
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
    // Computed in 64 bits because a four-byte field would overflow 32. Two bytes give half 32768
    // and a top of 65535, or 32767 for a displacement.
    const std::int64_t half = std::int64_t{1} << (bytes * 8 - 1);
    const std::int64_t top = field == WideField::Displacement ? half - 1 : 2 * half - 1;
    switch (v.type) {
    case kTypeInteger:
        // Four-byte fields skip the range check and store the low 32 bits.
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

}  // namespace orvocommon
