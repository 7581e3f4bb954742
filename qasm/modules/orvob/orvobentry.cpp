// Entry of the Orvo-family module: keeps the interface pointer, fills the
// processor descriptor for OrvoB or OrvoN, and looks up mode suffixes.
#include <cctype>
#include <cstring>

#include "qasm/modules/orvob/orvob.h"

namespace orvob {

std::uint16_t g_adlMode = kAdlOff;

namespace {

const ModuleKeywordRow* findSuffix(const char* text) {
    if (g_mi && g_mi->miDDirLookup) return g_mi->miDDirLookup(text, kSuffixes, kSuffixCount);
    // Case-insensitive search of the lower-case table.
    std::int32_t lo = 0, hi = kSuffixCount - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const char* a = text;
        const char* b = kSuffixes[mid].name;
        while (*a && std::tolower(static_cast<unsigned char>(*a)) == *b) ++a, ++b;
        const int c = std::tolower(static_cast<unsigned char>(*a)) - static_cast<unsigned char>(*b);
        if (c == 0) return &kSuffixes[mid];
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return nullptr;
}

}  // namespace

OpcodePage* allocateOpcodePages() {
    auto* pages = static_cast<OpcodePage*>(g_mi->allocate(sizeof(OpcodePage) * kOpcodePageCount, 1));
    if (!pages) return nullptr;
    std::memset(pages, 0, sizeof(OpcodePage) * kOpcodePageCount);
    static const std::uint16_t kPrefixes[kOpcodePageCount][2] = {
        {0, 0}, {0xCB, 0}, {0xED, 0}, {0xDD, 0}, {0xFD, 0}, {0xDD, 0xCB}, {0xFD, 0xCB}};
    static const std::int32_t kCounts[kOpcodePageCount] = {0, 1, 1, 1, 1, 2, 2};
    for (int i = 0; i < kOpcodePageCount; ++i) {
        pages[i].prefixCount = kCounts[i];
        pages[i].prefixes[0] = kPrefixes[i][0];
        pages[i].prefixes[1] = kPrefixes[i][1];
    }
    return pages;
}

}  // namespace orvob

using namespace orvob;

extern "C" ORVOB_EXPORT std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    const std::int32_t pass = mi->passWords->pass;
    // The core calls the entry on an Orvo target only when it selects the
    // target (run start, .cpu) and before pass 2; each starts ADL mode off,
    // at the same statements in both passes. A section switch among Orvo
    // sections does not call the entry, so the mode outlives it.
    g_adlMode = kAdlOff;
    if (request != kModuleRequestFill) return 0;
    ProcessorDescriptor* d = mi->descriptor;
    d->keywords = nullptr;
    d->keywordCount = 0;
    d->conditions = kConditions;
    d->conditionCount = kConditionCount;
    d->vectors = nullptr;
    d->vectorCount = 0;
    d->vectorSection = nullptr;
    d->structuredJumps = kStructuredJumps;
    d->structuredCompare = "cp";
    d->parse = miParseOrvoB;
    d->branchOptimiser = miOptimBranchOrvoB;
    d->fillValue = 0;
    d->opcodePageCount = kOpcodePageCount;
    if (pass >= 2 && !d->opcodePages) d->opcodePages = allocateOpcodePages();
    switch (d->moduleType) {
    case kModuleOrvoB:
        d->instructions = orvobInstructions();
        d->instructionCount = orvobInstructionCount();
        d->registers = kOrvoBRegisters;
        d->registerCount = kOrvoBRegisterCount;
        d->decoderLookup = nullptr;
        break;
    case kModuleOrvoN:
        d->instructions = orvonInstructions();
        d->instructionCount = orvonInstructionCount();
        d->registers = kOrvoNRegisters;
        d->registerCount = kOrvoNRegisterCount;
        d->decoderLookup = miDecoderLookupOrvoI;
        break;
    default:
        break;
    }
    return 0;
}

extern "C" ORVOB_EXPORT const InstructionRow* miDecoderLookupOrvoI(const InstructionRow* row, const char* suffix) {
    if (!row || !suffix || (row->flags & kSufAnyMask) == 0) return nullptr;
    const ModuleKeywordRow* found = findSuffix(suffix);
    if (!found) return nullptr;
    const auto value = static_cast<std::int8_t>(found->token >> 8);
    if (g_mi) g_mi->value->suffix = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    return row;
}
