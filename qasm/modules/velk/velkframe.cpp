// The Velk statement frame: label, dispatch to the pattern handlers, one
// emission of the statement's bytes, and the closing checks.
#include "qasm/modules/velk/velk.h"

namespace velk {

bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
bool atEnd() { return tok() == tokEos || tok() == tokEnd; }
SectionRecord* currentSection() { return *g_mi->currentSection; }
bool sectionAbsolute() { return sectionView(currentSection())->kind == kSectionAbsolute; }

bool indirect() {
    if (tok() != tokAt) return false;
    advance();
    return true;
}

// The flag is up only while the next token is read, so it steers that one token; left set, it
// would also govern the tokens after it.
void advanceConditionsFirst() {
    g_mi->passWords->optionFlags |= kOptConditionsFirst;
    g_mi->yyadvance();
    g_mi->passWords->optionFlags &= ~kOptConditionsFirst;
}

void defineLabel(StatementLabel* label) {
    if (!label || !label->name) return;
    g_mi->symLabelDefine(SymbolKey{label->kind == tokPublicLabel   ? kSpacePublic
                                   : label->kind == tokScopedLabel ? kSpaceScoped
                                   : label->kind == tokLocalLabel ? kSpaceLocalLabel
                                                        : kSpaceOrdinary,
                                   label->name});
}

// The previous-opcode and last-LDX bytes belong to one pass: a pass that
// starts over must not see the end of the one before.
void startPassState() {
    // Runs at each statement, but the reset happens only at the first one of a new pass.
    const std::int32_t pass = g_mi->passWords->pass;
    if (g_statePass == pass) return;
    g_statePass = pass;
    g_previousOpcode = 0;
    g_lastLdxOpcode = 0;
}

void finish(Insn& in, std::int32_t result) {
    // A handler that fails after setting in.n still has its bytes emitted, so a statement in error
    // keeps its place in the output.
    if (in.n > 0) g_mi->omfEmitBytes(in.n, in.b);
    g_mi->omfAccumEnd();
    // An operand failure that let its handler go on arrives with result 0; the flag turns it into
    // kReported here, which also keeps the extra-characters warning away.
    if (result == 0 && g_statementReported) result = kReported;
    g_statementReported = false;
    if (result != 0)
        g_mi->yyerror1(result);
    else if (!atEnd())
        g_mi->yywarning1(kWarnExtraCharactersSourceStatement);
}

namespace {

std::int32_t dispatch(const InstructionRow* row, Insn& in) {
    switch (row->pattern) {
    case 0: return handleImplied(row, in);
    case 1: return handleJump(row, in);
    case 2: return handleJr(row, in);
    case 3: return handleDjnz(row, in);
    case 4: return handleBitJump(row, in);
    case 5: return handleUnary(row, in);
    case 6: return handleIncrement(row, in);
    case 7: return handleArith(row, in);
    case 8: return handleLoad(row, in);
    case 9: return handleLoadExternal(row, in);
    case 10: return handleLoadIncrement(row, in);
    case 11: return handleLdx(row, in);
    case 12: return handleBitOp(row, in);
    default: g_mi->yyfatali(kFatalInternalAt, "qasmvelk", __LINE__); return kReported;
    }
}

}  // namespace

std::int32_t handleImplied(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 1;
    // g_previousOpcode is set after dispatch, so here it is still the opcode of the statement
    // before. It holds the table's LDX opcode, while g_lastLdxOpcode holds the form really
    // assembled, which picks the warning.
    if (g_previousOpcode == kOpLdx && op1(row) == kOpIret) {
        if (g_lastLdxOpcode == kOpLdxIndirectPair) g_mi->yywarning1(kWarnIretNotFollowLdxIRIRR);
        if (g_lastLdxOpcode == kOpLdxPairIndirect) g_mi->yywarning1(kWarnIretNotFollowLdxIRRIR);
    }
    return 0;
}

}  // namespace velk

using namespace velk;

extern "C" VELK_EXPORT std::int32_t miParseVelk(StatementLabel* label, const InstructionRow* row) {
    startPassState();
    g_statementReported = false;
    // Opens the accumulation that finish closes; no path between them returns early.
    g_mi->omfAccumBegin();
    // The label is defined before the handler runs and before any byte is emitted, so it comes
    // ahead of the statement's own bytes.
    defineLabel(label);
    Insn in;
    const std::int32_t result = dispatch(row, in);
    g_previousOpcode = op1(row);
    finish(in, result);
    return result;
}
