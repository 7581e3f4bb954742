/*
 * Connects the assembler core to the processor modules. Loading binds entry functions into slots
 * by target type; a fill then has one module write its tables into the shared g_descriptor, and
 * the lookups, statement assembly and branch rounds work from that record. Entries take a request
 * number: 0 fills the descriptor, 1 announces a target, 2 starts a pass. Entries must therefore be
 * bound before any request or fill, and a fill must come before exclusions are marked, since those
 * are flags in the rows it supplies.
 */
#include "qasm/core/module/module.h"
#include "qasm/core/state/tablesearch.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/object/section.h"
#include "qasm/core/target/target.h"

ProcessorDescriptor g_descriptor;
const ModuleEntry* g_staticModuleEntries = nullptr;

namespace {

// Compares a word, folded to upper case, with an upper-case key in signed
// byte order; a word that ends first is smaller. Sets `rest` to where the
// word goes on when the key ended first.
int compareUpper(const char* word, const char* key, const char** rest) {
    std::size_t i = 0;
    for (;; ++i) {
        const signed char k = static_cast<signed char>(key[i]);
        // toupper is defined for unsigned char values and EOF, so the byte is widened as unsigned
        // first and made signed again for the comparison.
        const signed char w = static_cast<signed char>(std::toupper(static_cast<unsigned char>(word[i])));
        // The key's end is tested before the bytes are compared, so a longer word counts as
        // greater. "mov.w" against "MOV" matches three letters, then sets rest to ".w" and returns
        // 1.
        if (k == 0) {
            if (rest) *rest = word + i;
            return w == 0 ? 0 : 1;
        }
        if (w != k) return w < k ? -1 : 1;
    }
}

struct ModuleLibrary {
    const char* file;
    const char* entry;
    ModuleSlot slot;
};

const ModuleLibrary kVelkLib = {"qasm32velk.so", "miEntryVelk", kSlotVelk};
const ModuleLibrary kDalenALib = {"qasm32dalena.so", "miEntryDalenA", kSlotDalenA};
// Shares its library file with DalenA; the entry name and the slot tell the two apart. DalenB and
// DalenC share a file in the same way.
const ModuleLibrary kMirrixLib = {"qasm32dalena.so", "miEntryMirrix", kSlotMirrix};
const ModuleLibrary kOrvoBLib = {"qasm32orvob.so", "miEntryOrvoB", kSlotOrvoB};
const ModuleLibrary kOrvoDLib = {"qasm32orvod.so", "miEntryOrvoD", kSlotOrvoD};
const ModuleLibrary kDalenFLib = {"qasm32dalenf.so", "miEntryDalenF", kSlotDalenF};
const ModuleLibrary kDalenBLib = {"qasm32dalenc.so", "miEntryDalenB", kSlotDalenB};
const ModuleLibrary kDalenCLib = {"qasm32dalenc.so", "miEntryDalenC", kSlotDalenC};
const ModuleLibrary kTolqLib = {"qasm32tolq.so", "miEntryTolq", kSlotTolq};

ModuleEntry g_entries[kModuleSlots];
// Sized for the largest load: target type 3 binds two libraries, the other types one.
platform::LibraryHandle g_libraries[2];
int g_libraryCount = 0;

// The entry slot that serves a module type.
int slotOfModuleType(std::int32_t moduleType) {
    switch (moduleType) {
    case 1: case 2: case 3: return kSlotVelk;
    case 4: case 5: return kSlotOrvoB;
    case 6: case 7: return kSlotOrvoD;
    case 8: return kSlotDalenF;
    case 9: return kSlotDalenA;
    case 10: return kSlotMirrix;
    case 11: return kSlotDalenB;
    case 12: return kSlotDalenC;
    case 13: return kSlotTolq;
    // Also the answer for module type 0, which a cleared descriptor holds; entryFor treats -1 as
    // an internal error.
    default: return -1;
    }
}

void bind(const ModuleLibrary& lib) {
    // With a built-in table the slot is copied and no library is opened, so the file name serves
    // just for the error about a null slot.
    if (g_staticModuleEntries) {
        g_entries[lib.slot] = g_staticModuleEntries[lib.slot];
        if (!g_entries[lib.slot]) asmFatal(kFatalCannotAccessLibrary, lib.file);
        return;
    }
    g_entries[lib.slot] = asmLoadModuleEntry(lib.file, lib.entry);
}

ModuleEntry entryFor(int slot) {
    // Catches a type without a slot as well as a slot that the current target's load did not bind.
    if (slot < 0 || !g_entries[slot]) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    return g_entries[slot];
}

}  // namespace

ModuleEntry asmLoadModuleEntry(const char* library, const char* entry) {
    // Module libraries lie beside the assembler library (or program) itself.
    const std::string path = platform::folderOfCode(reinterpret_cast<const void*>(&asmLoadModuleEntry)) + library;
    platform::LibraryHandle handle = platform::libraryOpen(path);
    if (!handle) asmFatal(kFatalCannotAccessLibrary, library);
    void* address = platform::librarySymbol(handle, entry);
    if (!address) {
        // The handle is not recorded yet, so asmUnloadProcessorModules could not close it later.
        platform::libraryClose(handle);
        asmFatal(kFatalCannotAccessLibrary, library);
    }
    if (g_libraryCount < 2) g_libraries[g_libraryCount++] = handle;
    return reinterpret_cast<ModuleEntry>(address);
}

void asmLoadProcessorModules() {
    // A host that runs several assemblies in one process gets each run's
    // libraries afresh.
    asmUnloadProcessorModules();
    const TargetRow* row = asmDefaultTarget();
    // Target types and module types are numbered separately: target type 9 binds DalenF, which
    // slotOfModuleType reaches from module type 8.
    switch (row->targetType) {
    case 0: case 1: case 2: bind(kVelkLib); break;
    // The one target type that needs two modules: Velk serves module types 1 to 3 and DalenA
    // serves 9, so fills can switch between them.
    case 3:
        bind(kVelkLib);
        bind(kDalenALib);
        break;
    case 4: case 5: case 6: bind(kOrvoBLib); break;
    case 7: case 8: bind(kOrvoDLib); break;
    case 9: bind(kDalenFLib); break;
    case 10: bind(kDalenALib); break;
    case 11: bind(kMirrixLib); break;
    case 12: bind(kDalenBLib); break;
    case 13: bind(kDalenCLib); break;
    case 14: bind(kTolqLib); break;
    default: yyfatali(kFatalInternalAt, "qasm", __LINE__);
    }
}

// Closes the handles in reverse order of opening. The entries are cleared as well, because their
// addresses are not valid once their library is unmapped; with built-in entries there are no
// handles and just the slots are emptied.
void asmUnloadProcessorModules() {
    while (g_libraryCount > 0) platform::libraryClose(g_libraries[--g_libraryCount]);
    for (ModuleEntry& e : g_entries) e = nullptr;
}

void miFillDescriptor(std::int32_t moduleType) {
    const int slot = slotOfModuleType(moduleType);
    ModuleEntry entry = entryFor(slot);
    // A fill starts from clean module slots, so nothing of another module's
    // tables survives into this one.
    ProcessorDescriptor& d = g_descriptor;
    // The opcode pages count for the whole of pass 2; only another module
    // starts them anew.
    if (slotOfModuleType(d.moduleType) != slot) {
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
    // Request 0 has the module fill the slots reset above; the loop below relies on the
    // instruction table and count it leaves.
    entry(0, miInterface());
    // Reference counts are raised in pass 2 alone, so a refill during that pass, as when the
    // source returns to an earlier module, must keep them.
    if (g_asm.pass < 2)
        for (std::int32_t i = 0; i < d.instructionCount; ++i) d.instructions[i].refCount = 0;
}

// Target types outside 0 to 3, 13 and 14 make no request. Type 3 addresses Velk, although its load
// binds DalenA too.
void miTargetRequest(std::int32_t targetType) {
    int slot = -1;
    if (targetType >= 0 && targetType <= 3) slot = kSlotVelk;
    if (targetType == 13) slot = kSlotDalenC;
    if (targetType == 14) slot = kSlotTolq;
    if (slot >= 0) entryFor(slot)(1, miInterface());
}

// Request 2 goes to DalenC and Tolq; other targets report 0 without a call.
std::int32_t miPassStart(const TargetRow* row) {
    if (row->targetType == 13) return entryFor(kSlotDalenC)(2, miInterface());
    if (row->targetType == 14) return entryFor(kSlotTolq)(2, miInterface());
    return 0;
}

void miExcludeInstructions(const ExcludedMnemonic* list) {
    // The flags sit in the module's own rows, so marks from an earlier target are removed before
    // the new list is applied. A null list therefore just lifts all exclusions.
    for (std::int32_t i = 0; i < g_descriptor.instructionCount; ++i) g_descriptor.instructions[i].flags &= ~kInstExcluded;
    for (; list; list = list->next)
        for (std::int32_t i = 0; i < g_descriptor.instructionCount; ++i)
            if (strcasecmp(g_descriptor.instructions[i].mnemonic, list->mnemonic) == 0)
                g_descriptor.instructions[i].flags |= kInstExcluded;
}

// Leaves moduleType at 0, which has no slot, so the next fill also resets the opcode pages.
void miClearDescriptor() { std::memset(&g_descriptor, 0, sizeof g_descriptor); }

const InstructionRow* miFindInstruction(const char* word, std::uint16_t* suffix) {
    if (suffix) *suffix = 0;
    // A word that goes on with '.' after a mnemonic is the decoder lookup's
    // to settle, and its answer (a row or none) ends the search.
    bool decoded = false;
    const InstructionRow* decodedRow = nullptr;
    const InstructionRow* row =
        tableSearch(g_descriptor.instructions, g_descriptor.instructionCount, [&](const InstructionRow& r) {
            const char* rest = nullptr;
            const int c = compareUpper(word, r.mnemonic, &rest);
            // A positive result with rest set means the mnemonic is a proper prefix of the word.
            // For "MOV.W" and a row "MOV" the decoder gets that row and ".W"; returning 0 then
            // stops the search. Without a decoder the word simply compares as greater.
            if (c > 0 && rest && *rest == '.' && g_descriptor.decoderLookup) {
                decoded = true;
                decodedRow = g_descriptor.decoderLookup(&r, rest);
                return 0;
            }
            return c;
        });
    return decoded ? decodedRow : row;
}

const RegisterRow* miFindRegister(const char* word) {
    return tableSearch(g_descriptor.registers, g_descriptor.registerCount,
                       [&](const RegisterRow& r) { return compareUpper(word, r.name, nullptr); });
}

// strcasecmp folds both sides, so row names may be in either case, while compareUpper needs
// upper-case names. The orders differ too: '_' sorts after letters folded to upper case but before
// letters folded to lower case.
const ConditionRow* miFindCondition(const char* word) {
    return tableSearch(g_descriptor.conditions, g_descriptor.conditionCount,
                       [&](const ConditionRow& r) { return strcasecmp(word, r.name); });
}

std::uint16_t miFindModuleKeyword(const char* word) {
    const ModuleKeywordRow* row = tableSearch(g_descriptor.keywords, g_descriptor.keywordCount,
                                              [&](const ModuleKeywordRow& r) { return compareUpper(word, r.name, nullptr); });
    return row ? row->token : kNoModuleKeyword;
}

void miAssembleStatement(StatementLabel* label, const InstructionRow* row) {
    SectionRecord* section = g_currentSection;
    const std::uint32_t location = section ? section->location : 0;
    // An excluded instruction leaves before the relocations, the accumulation start or the
    // reference count are touched.
    if (row->flags & kInstExcluded) {
        asmError(kErrInstructionUnsupportedCurrentProcessor);
        return;
    }
    omfClearLastRelocations();
    // A module that places the statement's code elsewhere (DalenC's delayed
    // instructions) opens its object code there; the line entry goes there.
    g_omfAccum.start = location;
    if (g_descriptor.parse) g_descriptor.parse(label, row);
    if (g_asm.pass < 2) return;
    // Rows are passed around as const, but the count lives in the module's table and is written
    // there.
    const_cast<InstructionRow*>(row)->refCount++;
    // A line entry needs code in the section the statement began in: a statement that moves the
    // location from 0x100 to 0x104 gets one, one that emits nothing or switches section does not.
    if (asmOpt(kOptDebugLines) && section && g_currentSection == section && section->location != location)
        omfAddLineNo(g_omfAccum.start);
}

std::int32_t miOptimizeBranch(BranchSite* site, std::int32_t* settled) {
    SectionRecord* savedSection = g_currentSection;
    const std::uint32_t savedLocation = site->section->location;
    // The site's section and location stand in as the current position while its target is
    // evaluated and the module decides. Both are put back before returning, so the caller shifts
    // the section from its real location.
    g_currentSection = site->section;
    site->section->location = site->location;
    std::int32_t growth = 0;
    ExprValue target{};
    // If the target cannot be evaluated, growth stays 0 and settled is left alone, so
    // miOptimiseBranches keeps the site for a later round.
    if (asmEvalTree(&target, site->target) == 0) {
        // Each site goes back to the module that recorded it.
        if (site->moduleType != g_descriptor.moduleType) miFillDescriptor(site->moduleType);
        // Without an optimiser the branch can never change size, so the site is marked settled and
        // drops out of the rounds.
        if (g_descriptor.branchOptimiser) growth = g_descriptor.branchOptimiser(site, &target, settled);
        else *settled = 1;
    }
    site->section->location = savedLocation;
    g_currentSection = savedSection;
    return growth;
}

void miOptimiseBranches() {
    const std::int32_t moduleType = g_descriptor.moduleType;
    // Growth can only go on while some site changes; a module that flips a
    // site back and forth must not hang the assembler.
    constexpr int kMaxRounds = 1000;
    for (int round = 0;; ++round) {
        // Rounds 0 to 999 may run; needing another one is an internal error.
        if (round == kMaxRounds) yyfatali(kFatalInternalAt, "qasm", __LINE__);
        bool changed = false;
        for (BranchSite* site = omfBranchSites(); site;) {
            // Read before the site is handled, since a settled site is taken off the list below.
            BranchSite* next = site->next;
            std::int32_t settled = 0;
            const std::int32_t growth = miOptimizeBranch(site, &settled);
            // A size change moves what follows, which can put another branch in or out of reach,
            // so one more round is needed even if this site has settled.
            if (growth != 0) {
                omfShiftAfterBranch(site, growth);
                changed = true;
            }
            if (settled) omfRemoveBranchSite(site);
            site = next;
        }
        if (!changed) break;
    }
    // Sites of other modules may have refilled the descriptor; the module that was active at the
    // start is brought back. Type 0 means none was active.
    if (g_descriptor.moduleType != moduleType && moduleType != 0) miFillDescriptor(moduleType);
}

void asmAlignBlock() {
    SectionRecord* section = g_currentSection;
    if (!section) return;
    omfAccumBegin();
    // Pads to the next multiple of 128 units: location 130 runs on to 256, while 256 itself takes
    // no padding. The loop depends on each emit advancing section->location by a unit.
    while (section->location % 128 != 0) {
        if (section->unitWidth == 2)
            omfEmitWord(g_descriptor.fillValue);
        else if (section->unitWidth == 4)
            // A 32-bit unit takes the fill as its upper half, where the
            // opcode of a long instruction lies.
            omfEmitLong(static_cast<std::int32_t>(static_cast<std::uint32_t>(g_descriptor.fillValue) << 16));
        else
            omfEmitByte(g_descriptor.fillValue & 0xFF);
    }
    omfAccumEnd();
}

void miClearDecoderFlags() { g_descriptor.decoderFlags = 0; }

// Warns when decoder flags are still pending, and leaves them set; miClearDecoderFlags resets
// them.
void miCheckDecoderFlags() {
    if (g_descriptor.decoderFlags != 0) asmWarning(kWarnDecoderDirectiveShouldPrecedeInstruction);
}
