// DalenF's entry, decoder-suffix lookup and statement frame: the pending
// suffix bits live from the mnemonic to the end of the statement, and every
// bit no operand pattern took is warned about.
#include "qasm/modules/dalenf/dalenf.h"

#include "qasm/modules/common/moduleframe.h"

namespace dalenf {

// Bound on each call to miEntryDalenF, before the request is even looked at. The suffix lookup,
// the parser and the operand readers all reach the current token, its value and the error calls
// through this pointer, so the entry has to run before any of them.
MachineInterface* g_mi = nullptr;

namespace {

// Pattern 1 has no operands, so stepping past the mnemonic is its whole job; the opcode is already
// in `out`. The other patterns hand both the row and the word buffer to their handler, whose
// nonzero result becomes the statement's error number.
std::int32_t dispatch(const InstructionRow* row, Words& out) {
    switch (row->pattern) {
    case 1: advance(); return 0;
    case 2: return handleCondition(row, out);
    case 3: return handleAOperand(row, out);
    case 4: return handleBranch(row, out);
    case 5: return handleField(row, out);
    case 6: return handleLoad(row, out);
    case 7: return handleArith(row, out);
    case 8: return handleClear(row, out);
    case 9: return handleLoadCond(row, out);
    case 10: return handleLea(row, out);
    case 11: return handleRegisterFile(row, out);
    case 12: return handleRotate(row, out);
    case 13: return handleShift(row, out);
    case 14: return handleMultiply(row, out);
    case 15: return handleIndexed(row, out);
    default: g_mi->yyfatali(kFatalInternal, "qasmdalenf", __LINE__); return -1;
    }
}

// Letters of the suffix bits in the order their warnings come.
struct SuffixLetter {
    std::uint32_t bit;
    char letter;
};
// Kept as a table so that the order of the warnings does not depend on the values of the bits.
constexpr SuffixLetter kWarnOrder[] = {{kSufS, 'S'}, {kSufN, 'N'}, {kSufZ, 'Z'}, {kSufC, 'C'}, {kSufP, 'P'}, {kSufW, 'W'}};

}  // namespace

}  // namespace dalenf

using namespace dalenf;

extern "C" DALENF_EXPORT std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    // A request other than the fill still rebinds g_mi and reports success, but leaves the
    // descriptor untouched.
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->conditions = kConditions;
    d->conditionCount = kConditionCount;
    d->registers = kRegisters;
    d->registerCount = kRegisterCount;
    d->instructions = instructions();
    d->instructionCount = instructionCount();
    d->vectors = kVectors;
    d->vectorCount = kVectorCount;
    d->vectorSection = "$VectorR";
    d->structuredJumps = kStructuredJumps;
    d->parse = miParseDalenF;
    d->decoderLookup = miDecoderLookupDalenF;
    d->branchOptimiser = nullptr;
    d->fillValue = 0x0000;  // NOP
    return 0;
}

extern "C" DALENF_EXPORT const InstructionRow* miDecoderLookupDalenF(const InstructionRow* row, const char* suffix) {
    // This asks whether the row takes any suffix at all, not whether it takes this one. A known
    // suffix that the row has no use for is accepted here and warned about at the end of
    // miParseDalenF.
    if (!row || !suffix || (row->flags & kSuffixMask) == 0) return nullptr;
    const ModuleKeywordRow* found = g_mi->miDDirLookup(suffix, suffixTable(), suffixCount());
    if (!found) return nullptr;
    // The suffix bits sit above the low byte of the token: a token of 0x0300 would leave 0x0003 in
    // the value.
    g_mi->value->suffix = static_cast<std::uint16_t>(found->token >> 8);
    return row;
}

extern "C" DALENF_EXPORT std::int32_t miParseDalenF(StatementLabel* label, const InstructionRow* row) {
    MachineInterface* mi = g_mi;
    modulecommon::defineStatementLabel(mi, label);
    ProcessorDescriptor* d = mi->descriptor;
    // Copied before dispatch, because the handlers advance at once and `value` belongs to the
    // current token.
    d->decoderFlags = mi->value->suffix;
    Words out;
    // The opcode goes in first, so most operand readers need only OR their fields into the word.
    out.W() = row->opcode;
    const std::int32_t result = dispatch(row, out);
    // Units go out before the result is tested, so a failed statement still emits as many words as
    // its handler had set.
    modulecommon::emitUnits(mi, out.n, out.w);
    if (result != 0)
        mi->yyerror1(result);
    else if (!atEnd())
        mi->yywarning1(kWarnExtra);
    // Runs after a failed parse as well: bits are cleared one by one as handlers use them, and
    // whatever is left was not encoded.
    for (const SuffixLetter& s : kWarnOrder)
        if (d->decoderFlags & s.bit) mi->yywarningc(kWarnSuffix, s.letter);
    d->decoderFlags = 0;
    return result;
}
