// Entry and statement frame of the Tolq module: the descriptor's tables, and
// one 32-bit unit per statement whatever its operands gave.
#include "qasm/modules/tolq/tolq.h"

namespace tolq {

// The core enters through two functions: miEntryTolq() keeps the interface record and, on a fill
// request, hands over the module's tables and parser; miParseTolq() then assembles one statement.
// The parser puts the opcode in the upper half of a unit, lets the pattern chosen by the row or in
// the operand fields, and emits the result. The record pointer is shared by the module's operand
// readers and patterns, so the entry call has to come before any of them.
MachineInterface* g_mi = nullptr;

// Also true in passes after the second.
bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
bool atEnd() { return tok() == tokEos || tok() == tokEnd; }

namespace {

std::int32_t dispatch(const InstructionRow* row, std::uint32_t& w) {
    switch (row->pattern) {
    case 1: return patternBare(row, w);
    case 2: return patternRegister(row, w);
    case 3: return patternArith(row, w);
    case 4: return patternCompare(row, w);
    case 5: return patternBitRange(row, w);
    case 6: return patternLoad(row, w);
    case 7: return patternDma(row, w);
    case 8: return patternBranch(row, w);
    case 9: return patternControl(row, w);
    default: g_mi->yyfatali(kFatalInternalAt, "qasmtolq", __LINE__); return kReported;
    }
}

}  // namespace

}  // namespace tolq

using namespace tolq;

extern "C" std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->vectors = nullptr;
    d->vectorCount = 0;
    d->vectorSection = nullptr;
    d->structuredJumps = kTolqStructuredJumps;
    d->decoderLookup = nullptr;
    d->branchOptimiser = nullptr;
    d->instructions = tolqInstructions();
    d->instructionCount = tolqInstructionCount();
    d->opcodePages = nullptr;
    d->opcodePageCount = 0;
    d->registers = tolqRegisters();
    d->registerCount = tolqRegisterCount();
    d->conditions = kTolqConditions;
    d->conditionCount = kTolqConditionCount;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->parse = miParseTolq;
    d->fillValue = 0x3000;  // the NOP opcode, the upper half of its unit
    return 0;
}

extern "C" std::int32_t miParseTolq(StatementLabel* label, const InstructionRow* row) {
    // The label is defined before the unit is emitted. A kind other than public, scoped or local
    // falls into the ordinary space.
    if (label && label->name)
        g_mi->symLabelDefine(SymbolKey{label->kind == tokPublicLabel   ? kSpacePublic
                                       : label->kind == tokScopedLabel ? kSpaceScoped
                                       : label->kind == tokLocalLabel ? kSpaceLocalLabel
                                                            : kSpaceOrdinary,
                                       label->name});
    std::uint32_t w = static_cast<std::uint32_t>(row->opcode) << 16;
    advance();
    const std::int32_t result = dispatch(row, w);
    // Emitted before the result is looked at, so a statement with bad operands still takes up its
    // unit and the code behind it keeps its place. The unit then holds whatever fields were filled
    // before the error.
    g_mi->omfEmitLong(static_cast<std::int32_t>(w));
    if (result != 0)
        g_mi->yyerror1(result);
    else if (!atEnd())
        g_mi->yywarning1(kWarnExtraCharactersSourceStatement);
    return result;
}
