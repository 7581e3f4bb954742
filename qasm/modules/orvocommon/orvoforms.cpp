// The forms whose bytes the OrvoB/OrvoN and the OrvoD sets give alike.
#include "qasm/modules/orvocommon/orvocommon.h"

namespace orvocommon {

// The size stays one byte whatever the value, so both passes agree.
std::int32_t encodeRestart(Insn& in) {
    in.b[0] = 0xC7;
    in.set(1);
    std::int32_t v = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&v)) return e;
    if (v < 0 || v > 0x38 || (v & 7) != 0) return kErrOperandOutRange;
    in.b[0] = static_cast<std::uint8_t>(0xC7 + v);
    return 0;
}

std::int32_t encodeTestIo(Insn& in) {
    in.b[0] = 0xED;
    in.b[1] = 0x74;
    in.set(3);
    return encodeImmediateByte(in, 2);
}

std::int32_t encodeOut0(Insn& in, std::uint16_t byteClass) {
    in.b[0] = 0xED;
    in.b[1] = 0x01;
    in.set(3);
    if (std::int32_t e = g_mi->MatchLParen()) return e;
    if (std::int32_t e = encodePortByte(in, 2)) return e;
    if (std::int32_t e = g_mi->MatchRParen()) return e;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    const RegisterRow* r = nullptr;
    if (std::int32_t e = readRegister(&r)) return e;
    if (!isClass(r, byteClass)) return kErrInvalidOperand;
    in.b[1] = static_cast<std::uint8_t>(0x01 + 8 * regCode(r));
    return 0;
}

}  // namespace orvocommon
