// The earlier-layout record and descriptor live in their own namespace here,
// apart from the current ones the core uses.
#include "common/earlierhost.h"

#include "platform/dynlib.h"
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/target/target.h"

namespace earlier {
#include "qasm/modules/common/machine_earlier.h"
}

namespace earlierhost {

namespace {

using EarlierEntry = std::int32_t (*)(std::int32_t, earlier::MachineInterface*);

// Lets the current core drive a module built for the earlier interface layout. load() binds the
// library's entry and remembers the module's type numbers; entry() then rebuilds the earlier
// record and descriptor from the core's, calls the module and, for request 0, copies its answers
// back. The record, descriptor and target row are single file-wide objects, so one module is
// served at a time. load() must have succeeded before entry() is called, and unload() ends the
// binding.
platform::LibraryHandle g_library = nullptr;
EarlierEntry g_entry = nullptr;
earlier::MachineInterface g_record{};
earlier::ProcessorDescriptor g_descriptor{};
EarlierModule g_module{};
TargetRow g_target{};

// Only the bound module's own type is renumbered: with kDalenB 11 becomes 9, while another number
// such as 12 passes through unchanged.
std::int32_t earlierType(std::int32_t currentType) {
    return currentType == g_module.currentType ? g_module.earlierType : currentType;
}

// The earlier record: the same services, the earlier slot order.
void fillRecord(MachineInterface* mi) {
    earlier::MachineInterface& r = g_record;
    r.token = mi->token;
    r.value = mi->value;
    r.lexFlags = mi->lexFlags;
    r.passWords = reinterpret_cast<PassWords*>(mi->passWords);
    // The module fills this stand-alone descriptor, not the core's, whose field order it does not
    // know; entry() carries the results across.
    r.descriptor = &g_descriptor;
    r.currentSection = reinterpret_cast<SectionRecord**>(mi->currentSection);
    // The slot's own type is taken from the earlier record, and the cast leaves the address as it
    // is. Slots assigned without a cast have to agree in type, or the build fails.
    r.miDDirLookup = reinterpret_cast<decltype(r.miDDirLookup)>(mi->miDDirLookup);
    r.allocate = mi->allocate;
    r.expressioneval = mi->expressioneval;
    r.exprTreeArith = reinterpret_cast<decltype(r.exprTreeArith)>(mi->exprTreeArith);
    r.exprTypeEval = mi->exprTypeEval;
    r.MatchAbsInt = mi->MatchAbsInt;
    r.MatchAddress = mi->MatchAddress;
    r.MatchColon = mi->MatchColon;
    r.MatchComma = mi->MatchComma;
    r.MatchLiteral = mi->MatchLiteral;
    r.MatchLParen = mi->MatchLParen;
    r.MatchPage = mi->MatchPage;
    r.MatchRegAddr = mi->MatchRegAddr;
    r.MatchPound = mi->MatchPound;
    r.MatchRelative = mi->MatchRelative;
    r.MatchRParen = mi->MatchRParen;
    r.omfAccumBegin = mi->omfAccumBegin;
    r.omfAccumEnd = mi->omfAccumEnd;
    r.omfAdjustRLDList = mi->omfAdjustRLDList;
    r.omfEmitByte = mi->omfEmitByte;
    r.omfEmitBytes = mi->omfEmitBytes;
    r.omfEmitWord = mi->omfEmitWord;
    r.omfEmitWords = mi->omfEmitWords;
    r.omfEmitLong = mi->omfEmitLong;
    r.symLabelDefine = mi->symLabelDefine;
    r.symLabelRefer = mi->symLabelRefer;
    r.yyadvance = mi->yyadvance;
    r.yyretract = mi->yyretract;
    r.yyerror1 = mi->yyerror1;
    r.yyerrorr = mi->yyerrorr;
    r.yyerrors = mi->yyerrors;
    r.yyfatal1 = mi->yyfatal1;
    r.yyfatali = mi->yyfatali;
    r.yywarning1 = mi->yywarning1;
    r.yywarningc = mi->yywarningc;
}

}  // namespace

bool load(const std::string& path, const EarlierModule& module) {
    g_library = platform::libraryOpen(path);
    // When the library opens but the entry is missing, load() also returns false and the library
    // stays open until unload().
    if (!g_library) return false;
    g_module = module;
    g_entry = reinterpret_cast<EarlierEntry>(platform::librarySymbol(g_library, module.entryName));
    return g_entry != nullptr;
}

void unload() {
    if (g_library) platform::libraryClose(g_library);
    g_library = nullptr;
    g_entry = nullptr;
}

std::int32_t entry(std::int32_t request, MachineInterface* mi) {
    fillRecord(mi);
    ProcessorDescriptor* d = mi->descriptor;
    // Cleared for each request, so nothing the module set during an earlier call remains.
    g_descriptor = earlier::ProcessorDescriptor{};
    g_descriptor.moduleType = earlierType(d->moduleType);
    g_descriptor.targetType = d->targetType;
    if (d->target) {
        // The row is copied because its type number is changed next; the core's own row must keep
        // the current number.
        g_target = *d->target;
        g_target.moduleType = earlierType(g_target.moduleType);
        g_descriptor.target = &g_target;
    }
    const std::int32_t result = g_entry(request, &g_record);
    // For other requests only the result goes back, and what the module wrote into its descriptor
    // is not passed on.
    if (request != 0) return result;
    // Only the pointers are carried over. The rows stay where the module has them and are read as
    // the current row types, so both layouts must agree.
    d->vectors = reinterpret_cast<const VectorRow*>(g_descriptor.vectors);
    d->vectorCount = g_descriptor.vectorCount;
    d->vectorSection = g_descriptor.vectorSection;
    d->structuredJumps = g_descriptor.structuredJumps;
    d->instructions = reinterpret_cast<InstructionRow*>(g_descriptor.instructions);
    d->instructionCount = g_descriptor.instructionCount;
    d->registers = reinterpret_cast<const RegisterRow*>(g_descriptor.registers);
    d->registerCount = g_descriptor.registerCount;
    d->conditions = reinterpret_cast<const ConditionRow*>(g_descriptor.conditions);
    d->conditionCount = g_descriptor.conditionCount;
    d->keywords = reinterpret_cast<const ModuleKeywordRow*>(g_descriptor.keywords);
    d->keywordCount = g_descriptor.keywordCount;
    d->parse = g_descriptor.parse;
    d->fillValue = g_descriptor.fillValue;
    return result;
}

}  // namespace earlierhost
