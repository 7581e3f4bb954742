// The index displacement and the word and address fields, whose width the
// mode suffix or the ADL mode gives (16 or 24 bits).
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

using orvocommon::WideField;

std::int32_t storeAddress(Insn& in, std::int32_t pos, ExprValue& v, bool isLong, bool reportUndefined) {
    return orvocommon::storeWide(in, pos, isLong ? 3 : 2, v, reportUndefined ? WideField::Address : WideField::Word);
}

std::int32_t readIndexDisplacement(Insn& in, std::int32_t pos) {
    in.b[pos] = 0;
    if (tok() != tokRParen) {
        const std::int32_t e = encodeDisplacement(in, pos);
        if (e != 0) return e;
    }
    return g_mi->MatchRParen();
}

std::int32_t encodeWordField(Insn& in, std::int32_t pos) {
    return orvocommon::encodeWide(in, pos, fieldSize(), WideField::Word);
}
std::int32_t encodeAddressField(Insn& in, std::int32_t pos) {
    return orvocommon::encodeWide(in, pos, fieldSize(), WideField::Address);
}
std::int32_t fieldSize() { return lengthLong() ? 3 : 2; }

}  // namespace orvob
