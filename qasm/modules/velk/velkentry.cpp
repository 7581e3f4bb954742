// Entry of the Velk-family module: keeps the interface pointer and fills the
// processor descriptor for Velk, Velk+ or the VelkDSP instruction set.
#include "qasm/modules/velk/velk.h"

namespace velk {

MachineInterface* g_mi = nullptr;
std::uint8_t g_previousOpcode = 0;
std::uint8_t g_lastLdxOpcode = 0;
std::int32_t g_statePass = 0;
bool g_statementReported = false;

}  // namespace velk

using namespace velk;

extern "C" VELK_EXPORT std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    // Request 1 comes with the selection of the target at the start of a run:
    // nothing of an earlier run's statements may warn in this one.
    if (request == kModuleRequestKeepInterface) {
        g_previousOpcode = 0;
        g_lastLdxOpcode = 0;
        g_statePass = 0;
    }
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    RegisterSet regs = velkRegisters();
    if (d->moduleType == kModuleVelkPlus) {
        regs = (mi->passWords->optionFlags & kOptMemoryMappedRegs) ? plusMappedRegisters() : plusShortRegisters();
        d->vectors = kPlusVectors;
        d->vectorCount = kPlusVectorCount;
    } else {
        d->vectors = kVelkVectors;
        d->vectorCount = kVelkVectorCount;
    }
    d->registers = regs.rows;
    d->registerCount = regs.count;
    d->keywords = kVelkKeywords;
    d->keywordCount = kVelkKeywordCount;
    d->conditions = kVelkConditions;
    d->conditionCount = kVelkConditionCount;
    d->instructions = velkInstructions();
    d->instructionCount = velkInstructionCount();
    d->vectorSection = "$Vector8";
    d->structuredJumps = kVelkStructuredJumps;
    d->parse = miParseVelk;
    d->decoderLookup = nullptr;
    d->branchOptimiser = miOptimBranchVelk;
    d->fillValue = 0x00FF;  // NOP
    if (d->moduleType == kModuleVelkDsp) {
        d->keywords = nullptr;
        d->keywordCount = 0;
        d->conditions = kDspConditions;
        d->conditionCount = kDspConditionCount;
        const RegisterSet dsp = dspRegisters();
        d->registers = dsp.rows;
        d->registerCount = dsp.count;
        d->instructions = dspInstructions();
        d->instructionCount = dspInstructionCount();
        d->structuredJumps = kDspStructuredJumps;
        d->parse = miParseVelkDSP;
    }
    return 0;
}
