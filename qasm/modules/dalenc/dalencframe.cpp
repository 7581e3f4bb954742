// The statement frame: delay handling around the statement, the label,
// dispatch to the pattern handlers, emission and the closing checks.
#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {

// Used by advanceRaw, which raises this bit for a single advance and then puts back its earlier
// state, so a caller that already had it set keeps it.
constexpr std::uint32_t kLexRawNameFlag = 0x10;

}  // namespace

// The key pairs a space with the name, so labels spelled alike but of different kinds yield
// different keys. A kind without a case of its own lands in the ordinary space.
SymbolKey labelKey(const StatementLabel* label) {
    switch (label->kind) {
    case tokPublicLabel: return SymbolKey{kSpacePublic, label->name};
    case tokScopedLabel: return SymbolKey{kSpaceScoped, label->name};
    case tokLocalLabel: return SymbolKey{kSpaceLocalLabel, label->name};
    default: return SymbolKey{kSpaceOrdinary, label->name};
    }
}

namespace {

// Handlers fill in and return 0 or an error, which miParseDalenC reports once emission is over. A
// pattern number without a case is a fatal internal error, not a source error.
std::int32_t dispatch(const InstructionRow* row, Insn& in) {
    switch (row->pattern) {
    case 1: return handleNoOperand(row, in);
    case 2: return handleBranch(row, in);
    case 3: return handleCondBranch(row, in);
    case 4: return handleConstant(row, in);
    case 5: return handleMemory(row, in);
    case 6: return handleNorm(row, in);
    case 7: return handleTwoOperand(row, in);
    case 8: return handleArConstant(row, in);
    case 9: return handleImmediateMap(row, in);
    case 10: return handleDalenBSpecial(row, in);
    case 11: return handleDalenCSpecial(row, in);
    default:
        g_mi->yyfatali(kFatalInternalAt, "qasmdalenc", __LINE__);
        return 0;
    }
}

}  // namespace

bool onDalenC() {
    const ProcessorDescriptor* d = g_mi->descriptor;
    // The module type of an attached target takes precedence over the descriptor's own.
    const std::int32_t type = d->target ? targetView(d->target)->moduleType : d->moduleType;
    return type == kModuleDalenC;
}
bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
bool atEnd() { return tok() == tokEos || tok() == tokEnd; }
bool atComma() { return tok() == tokComma; }

void advanceRaw() {
    const std::uint32_t saved = *g_mi->lexFlags & kLexRawNameFlag;
    *g_mi->lexFlags |= kLexRawNameFlag;
    g_mi->yyadvance();
    *g_mi->lexFlags = (*g_mi->lexFlags & ~kLexRawNameFlag) | saved;
}

std::uint32_t currentLocation() {
    const SectionRecord* s = *g_mi->currentSection;
    return s ? sectionView(s)->location : 0;
}

}  // namespace dalenc

using namespace dalenc;

extern "C" DALENC_EXPORT std::int32_t miParseDalenC(StatementLabel* label, const InstructionRow* row) {
    MachineInterface* mi = g_mi;
    // Has to run before the label is defined: a true result suppresses the definition on the next
    // line.
    const bool labelDefined = delayBefore(row, label);
    if (label && label->name && !labelDefined) mi->symLabelDefine(labelKey(label));
    mi->omfAccumBegin();
    Insn in;
    // Loaded before dispatch because handlers OR their fields into this opcode, or replace it when
    // the operand selects another form.
    in.w[0] = rowBase(row);
    const std::int32_t result = dispatch(row, in);
    // The result is not consulted here: a statement in error still emits its words unless the
    // handler set emitNothing, so a bad operand need not change the statement's length.
    if (!in.emitNothing && in.count > 0) mi->omfEmitWords(in.count, in.w);
    mi->omfAccumEnd();
    delayAfter(row);
    // Leftover text is checked only after success, since an error can leave the current token in
    // the middle of an operand.
    if (result != 0)
        mi->yyerror1(result);
    else if (!atEnd())
        mi->yywarning1(kWarnExtraCharactersSourceStatement);
    return result;
}
