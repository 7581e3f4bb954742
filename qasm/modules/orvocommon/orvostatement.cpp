// Statement services of the Orvo-family modules: the pass, the current
// token, and the statement label's symbol space.
#include "qasm/modules/orvocommon/orvocommon.h"

namespace orvocommon {

MachineInterface* g_mi = nullptr;

bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
bool atEnd() { return tok() == tokEos || tok() == tokEnd; }

void advanceConditionsFirst() {
    g_mi->passWords->optionFlags |= kOptCondFirst;
    g_mi->yyadvance();
    g_mi->passWords->optionFlags &= ~kOptCondFirst;
}

SymbolKey labelKey(const StatementLabel* label) {
    const std::uint32_t space = label->kind == tokPublicLabel   ? kSpacePublic
                                : label->kind == tokScopedLabel ? kSpaceScoped
                                : label->kind == tokLocalLabel  ? kSpaceLocalLabel
                                                                : kSpaceOrdinary;
    return SymbolKey{space, label->name};
}

}  // namespace orvocommon
