// Entry, decoder-suffix lookup and the statement frame: the decoder word,
// the checks of a pending decoder value against the row, the dispatch to
// the pattern handlers and the closing messages.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

// Connects the module to its host and carries each statement from label to closing message.
// miEntryOrvoD stores the interface in g_mi and fills the descriptor with tables and callbacks, so
// it has to run before the rest. miDecoderLookupOrvoD leaves a suffix value in the shared value
// record, where miParseOrvoD picks it up, moves it to decoderFlags and dispatches the row.
// decoderFlags is the state that pattern handlers read, and it outlives a statement only when the
// handler asks for that.
std::uint32_t pending() { return static_cast<std::uint32_t>(g_mi->descriptor->decoderFlags); }
void consumeImmediate() { g_mi->descriptor->decoderFlags &= ~static_cast<std::uintptr_t>(kPartI); }
std::uint32_t immediateMode() { return pending() & kPartI; }

namespace {

std::int32_t dispatch(const InstructionRow* row, Insn& in, bool* keepPending) {
    switch (row->pattern) {
    case kPatIndividual:
        // DDIR is split off here because it alone needs keepPending, which handleIndividual does
        // not receive.
        if (rowOpcode(row) == 0xC0) return handleDdir(in, keepPending);
        return handleIndividual(row, in);
    case kPatImplied: return handleImplied(row, in);
    case kPatOptionalA:
    case kPatOptionalHL: return handleOptionalReg(row, in);
    case kPatArith: return handleArith(row, in);
    case kPatLoad: return handleLoad(row, in);
    case kPatLogic: return handleLogic(row, in);
    case kPatWordAlu: return handleWordAlu(row, in);
    case kPatBit: return handleBit(row, in);
    case kPatSingle: return handleSingle(row, in);
    case kPatInterrupt: return handleInterrupt(row, in);
    case kPatRet: return handleRet(row, in);
    case kPatJump: return handleJump(row, in);
    case kPatCalr:
    case kPatJr: return handleRelative(row, in);
    case kPatStack: return handleStack(row, in);
    case kPatLea: return handleLea(row, in);
    default: g_mi->yyfatali(kFatalInternalAt, "qasmorvod", __LINE__); return -1;
    }
}

}  // namespace

}  // namespace orvod

using namespace orvod;

extern "C" ORVOD_EXPORT std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi) {
    // Stored before the request is tested, so every call refreshes the pointer, even one that
    // fills nothing.
    g_mi = mi;
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->conditions = kConditions;
    d->conditionCount = kConditionCount;
    d->registers = kRegisters;
    d->registerCount = kRegisterCount;
    d->instructions = kInstructions;
    d->instructionCount = kInstructionCount;
    d->vectors = kVectors;
    d->vectorCount = kVectorCount;
    d->vectorSection = nullptr;
    d->structuredJumps = kStructuredJumps;
    d->parse = miParseOrvoD;
    d->decoderLookup = miDecoderLookupOrvoD;
    d->branchOptimiser = miOptimBranchOrvoD;
    d->fillValue = 0;
    return 0;
}

extern "C" ORVOD_EXPORT const InstructionRow* miDecoderLookupOrvoD(const InstructionRow* row, const char* suffix) {
    if (!row || !suffix || !g_mi || (row->flags & kSufAny) == 0) return nullptr;
    const ModuleKeywordRow* found = g_mi->miDDirLookup(suffix, kSuffixes, kSuffixCount);
    if (!found) return nullptr;
    // The value sits above the low byte of the token and is sign-extended to 16 bits: 0x80 is
    // stored as 0xFF80, and miParseOrvoD masks it back to 0x80.
    const auto value = static_cast<std::int8_t>(found->token >> 8);
    g_mi->value->suffix = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    return row;
}

extern "C" ORVOD_EXPORT std::int32_t miParseOrvoD(StatementLabel* label, const InstructionRow* row) {
    MachineInterface* mi = g_mi;
    ProcessorDescriptor* d = mi->descriptor;
    mi->omfAccumBegin();
    if (label && label->name) mi->symLabelDefine(labelKey(label));
    const std::uint32_t suffix = mi->value->suffix & 0xFF;
    if (suffix != 0) {
        // A suffix replaces a value still pending from an earlier statement; the two are not
        // merged.
        if (d->decoderFlags != 0) mi->yywarning1(kWarnMultipleDecoderDirectives);
        d->decoderFlags = suffix;
        // A suffix with only a distance part emits no decoder word.
        if (suffix & (kPartI | kPartData)) {
            std::uint8_t word[2];
            decoderWord(suffix, word);
            mi->omfEmitBytes(2, word);
            mi->passWords->optionFlags = (mi->passWords->optionFlags & ~kOptListCountMask) | 2;
        }
    }
    std::uint32_t v = static_cast<std::uint32_t>(d->decoderFlags);
    if (v != 0) {
        // Here and in the next two tests, a part the row cannot take is warned about and dropped,
        // so that the handlers do not act on it.
        if (!(row->flags & kSufImmediate) && (v & kPartI)) {
            mi->yywarning1(kWarnDecoderIDirectiveNoEffectInstruction);
            v &= ~kPartI;
        }
        if (!(row->flags & kSufData) && (v & kPartData)) {
            mi->yywarning1(kWarnDecoderLDirectiveNoEffectInstruction);
            v &= ~kPartData;
        }
        if (!(row->flags & kSufDistance) && (v & kPartDistance)) {
            mi->yywarning1(kWarnDistanceModifierNoEffectInstruction);
            v &= ~kPartDistance;
        }
        d->decoderFlags = v;
    }
    Insn in;
    bool keepPending = false;
    const std::int32_t result = dispatch(row, in, &keepPending);
    // Bytes gathered before an error are emitted as well, so a handler's early placeholder bytes
    // count even when it fails.
    if (!in.emitted && in.n > 0) mi->omfEmitBytes(in.n, in.b);
    mi->omfAccumEnd();
    if (result != 0)
        mi->yyerror1(result);
    else if (!atEnd())
        mi->yywarning1(kWarnExtraCharactersSourceStatement);
    // After a DDIR the value must reach the next statement, so the clearing below is skipped.
    if (keepPending) return result;
    if ((row->flags & kSufImmediate) && (d->decoderFlags & kPartI)) mi->yywarning1(kWarnDecoderIDirectiveNoEffectInstruction);
    d->decoderFlags = 0;
    return result;
}
