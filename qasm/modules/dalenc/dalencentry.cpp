// Entries of the DalenB/DalenC module: keep the interface pointer, fill the
// processor descriptor, and start the DalenC delay list at each pass.
#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

MachineInterface* g_mi = nullptr;

namespace {

constexpr std::uint32_t kOptionMmregs = 0x2000;
constexpr std::uint16_t kPadFill = kNopWord;

void fillCommon(ProcessorDescriptor* d) {
    d->vectors = kVectors;
    d->vectorCount = kVectorCount;
    d->vectorSection = ".vector";
    d->structuredJumps = kStructuredJumps;
    d->decoderLookup = nullptr;
    d->branchOptimiser = nullptr;
    // The memory-mapped register names exist once the source asked for them.
    if (g_mi->passWords->optionFlags & kOptionMmregs) {
        d->registers = kExtendedRegisters;
        d->registerCount = kExtendedRegisterCount;
    } else {
        d->registers = kShortRegisters;
        d->registerCount = kShortRegisterCount;
    }
    d->conditions = kConditions;
    d->conditionCount = kConditionCount;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->parse = miParseDalenC;
}

}  // namespace

}  // namespace dalenc

using namespace dalenc;

extern "C" DALENC_EXPORT std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->instructions = dalenbInstructions();
    d->instructionCount = dalenbInstructionCount();
    d->fillValue = kPadFill;
    fillCommon(d);
    return 0;
}

extern "C" DALENC_EXPORT std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request == kModuleRequestPassStart) delayPassStart();
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->instructions = dalencInstructions();
    d->instructionCount = dalencInstructionCount();
    d->fillValue = kPadFill;
    fillCommon(d);
    return 0;
}
