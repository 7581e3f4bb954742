// The word, address and displacement fields of every instruction form,
// with the widths the immediate mode gives them.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

using orvocommon::WideField;

// Operand fields are written into an instruction buffer at a given offset through the shared wide
// encoders. The encode functions fill bytes whose place is already fixed; the append functions
// first grow in.n by the field's width, then fill the gap. Apart from the fixed 16-bit form, the
// immediate mode sets that width, and each such encoder calls consumeImmediate() once per field.
std::int32_t encodeWord16(Insn& in, std::int32_t pos) { return orvocommon::encodeWide(in, pos, 2, WideField::Word); }

std::int32_t wordBytes() { return 2 + static_cast<std::int32_t>(immediateMode()); }
std::int32_t displacementBytes() { return 1 + static_cast<std::int32_t>(immediateMode()); }

std::int32_t encodeWordField(Insn& in, std::int32_t pos) {
    // The width is fetched before consumeImmediate(), so it reflects the mode in force on entry.
    const std::int32_t bytes = wordBytes();
    consumeImmediate();
    return orvocommon::encodeWide(in, pos, bytes, WideField::Word);
}

std::int32_t encodeAddressField(Insn& in, std::int32_t pos) {
    const std::int32_t bytes = wordBytes();
    consumeImmediate();
    return orvocommon::encodeWide(in, pos, bytes, WideField::Address);
}

std::int32_t encodeDisplacementField(Insn& in, std::int32_t pos) {
    const std::int32_t bytes = displacementBytes();
    consumeImmediate();
    // No displacement was written: the field becomes zero, and the parenthesis stays current for
    // readDisplacementClose() to match.
    if (tok() == tokRParen) {
        for (std::int32_t i = 0; i < bytes; ++i) in.b[pos + i] = 0;
        return 0;
    }
    if (bytes == 1) return orvocommon::encodeDisplacement(in, pos);
    return orvocommon::encodeWide(in, pos, bytes, WideField::Displacement);
}

std::int32_t readDisplacementClose(Insn& in, std::int32_t pos) {
    const std::int32_t e = encodeDisplacementField(in, pos);
    if (e != 0) return e;
    return g_mi->MatchRParen();
}

std::int32_t appendWord(Insn& in) {
    const std::int32_t at = in.n;
    // Must equal the width encodeWordField() computes again, so nothing may consume the mode in
    // between. in.n stays grown even when encoding fails.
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
