// The descriptor fill: each fill starts the module's slots afresh and asks the
// module's entry to set its tables; the other requests a target selection and
// a pass start make of a module; the target's excluded mnemonics.
#include "qasm/core/module/module.h"

#include <strings.h>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/target/target.h"

void miFillDescriptor(std::int32_t moduleType) {
    ModuleEntry entry = miBoundEntry(moduleType);
    // A fill starts from clean module slots, so nothing of another module's
    // tables survives into this one.
    ProcessorDescriptor& d = g_descriptor;
    // The opcode pages count for the whole of pass 2; only another module
    // starts them anew.
    const ProcessorModule* previous = procModuleOf(d.moduleType);
    if (!previous || previous->slot != procModuleOf(moduleType)->slot) {
        d.opcodePages = nullptr;
        d.opcodePageCount = 0;
    }
    d.vectors = nullptr;
    d.vectorCount = 0;
    d.vectorSection = "$VectorC";
    d.structuredJumps = nullptr;
    d.decoderLookup = nullptr;
    d.branchOptimiser = nullptr;
    d.instructions = nullptr;
    d.instructionCount = 0;
    d.registers = nullptr;
    d.registerCount = 0;
    d.conditions = nullptr;
    d.conditionCount = 0;
    d.keywords = nullptr;
    d.keywordCount = 0;
    d.parse = nullptr;
    d.fillValue = 0;
    d.moduleType = moduleType;
    entry(kModuleRequestFill, miInterface());
    if (g_asm.pass < 2)
        for (std::int32_t i = 0; i < d.instructionCount; ++i) d.instructions[i].refCount = 0;
}

void miTargetRequest(std::int32_t targetType) {
    const ProcessorRow* p = procOfTargetType(targetType);
    if (p && p->selectRequest) miBoundEntry(p->moduleType())(kModuleRequestKeepInterface, miInterface());
}

std::int32_t miPassStart(const TargetRow* row) {
    const ProcessorRow* p = procOfTargetType(row->targetType);
    if (p && p->passStartRequest) return miBoundEntry(p->moduleType())(kModuleRequestPassStart, miInterface());
    return 0;
}

void miExcludeInstructions(const ExcludedMnemonic* list) {
    for (std::int32_t i = 0; i < g_descriptor.instructionCount; ++i) g_descriptor.instructions[i].flags &= ~kInstExcluded;
    for (; list; list = list->next)
        for (std::int32_t i = 0; i < g_descriptor.instructionCount; ++i)
            if (strcasecmp(g_descriptor.instructions[i].mnemonic, list->mnemonic) == 0)
                g_descriptor.instructions[i].flags |= kInstExcluded;
}
