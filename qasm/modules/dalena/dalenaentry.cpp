// DalenA's entry and statement frame: keeps the interface pointer, fills the
// descriptor, and assembles one statement through the pattern handlers.
#include "qasm/modules/dalena/dalena.h"

namespace dalena {

// Connects the module to its host and assembles DalenA statements. The entry call stores the
// host's interface record in g_mi, which the statement code works through, so it has to come
// before a parse; a fill request also hands over the tables and the parse callback. Each parse
// seeds the first word with the row's opcode, lets the handler for the row's pattern merge operand
// bits into it, and then emits and reports through finishStatement.
MachineInterface* g_mi = nullptr;

namespace {

// Pattern 2: [condition ","] A; pattern 3: [condition ","] program address.
std::int32_t conditionForm(const InstructionRow* row, Words& out, bool address) {
    // The size is fixed before an operand is read, because finishStatement emits out.n units even
    // when an error comes back.
    out.n = address ? 2 : 1;
    std::int32_t code = 0;
    std::int32_t e = dalenaCondition(&code, true);
    // The code lands from bit 4 up: code 5 adds 0x50, and a statement without a condition adds 0.
    out.w[0] = static_cast<std::uint16_t>(row->opcode + (code << 4));
    if (e != 0) return e;
    if (address) return readProgramAddress(out);
    const RegisterRow* a = nullptr;
    return readARegister(kClassBus, &a);
}

// Pattern 4: A "," source.
std::int32_t arithmetic(const InstructionRow* row, Words& out) {
    out.n = 1;
    const RegisterRow* a = nullptr;
    std::int32_t e = readARegister(kClassBus, &a);
    if (e != 0) return e;
    if ((e = g_mi->MatchComma()) != 0) return e;
    // Both row words contribute permission bits. With pattern 4 and load false, dalenaSource does
    // not consult destA.
    return dalenaSource(row, out, static_cast<std::uint32_t>(row->word1) | row->word2, false, true);
}

std::int32_t dispatch(const InstructionRow* row, Words& out) {
    switch (row->pattern) {
    case 1: out.n = 1; return 0;
    case 2: return conditionForm(row, out, false);
    case 3: return conditionForm(row, out, true);
    case 4: return arithmetic(row, out);
    case 5: return dalenaMultiply(row, out);
    case 6: return dalenaLoad(row, out);
    case 7: return dalenaStack(row, out);
    // out.n is still 0 here, so an unknown pattern emits no units.
    default: g_mi->yyfatali(kFatalInternal, "qasmdalena", __LINE__); return -1;
    }
}

}  // namespace

std::int32_t dalenaCondition(std::int32_t* code, bool needComma) {
    *code = 0;
    if (tok() != kTokCondition) return 0;
    *code = g_mi->value->asPtr<const ConditionRow>()->code;
    // The code is copied out first, since advancing replaces the current token and its value.
    advance();
    return needComma ? g_mi->MatchComma() : 0;
}

}  // namespace dalena

using namespace dalena;

void dalena::fillDescriptor(ProcessorDescriptor* d, const ProcessorTables& t) {
    d->vectors = kVectors;
    d->vectorCount = kVectorCount;
    d->vectorSection = "$VectorC";
    d->structuredJumps = kStructuredJumps;
    d->decoderLookup = nullptr;
    d->instructions = t.instructions;
    d->instructionCount = t.instructionCount;
    d->registers = t.registers;
    d->registerCount = t.registerCount;
    d->conditions = t.conditions;
    d->conditionCount = t.conditionCount;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->parse = t.parse;
    d->fillValue = 0x0000;  // NOP
}

extern "C" DALENA_EXPORT std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request != kModuleRequestFill) return 0;
    fillDescriptor(mi->descriptor, {dalenaInstructions(), dalenaInstructionCount(), kDalenARegisters,
                                    kDalenARegisterCount, kDalenAConditions, kDalenAConditionCount, miParseDalenA});
    return 0;
}

extern "C" DALENA_EXPORT std::int32_t miParseDalenA(StatementLabel* label, const InstructionRow* row) {
    defineLabel(label);
    advance();  // past the mnemonic
    Words out;
    out.w[0] = row->opcode;
    const std::int32_t result = dispatch(row, out);
    finishStatement(out, result);
    return result;
}
