// Module loading: which library and entry serve each module type, binding the
// entries (from the libraries beside the assembler, or those built into the
// console program), and unloading them at the end of a run.
#include "qasm/core/module/module.h"

#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/target/target.h"

const ModuleEntry* g_staticModuleEntries = nullptr;

namespace {

struct ModuleLibrary {
    const char* file;
    const char* entry;
    ModuleSlot slot;
};

const ModuleLibrary kVelkLib = {"qasm32velk.so", "miEntryVelk", kSlotVelk};
const ModuleLibrary kDalenALib = {"qasm32dalena.so", "miEntryDalenA", kSlotDalenA};
const ModuleLibrary kMirrixLib = {"qasm32dalena.so", "miEntryMirrix", kSlotMirrix};
const ModuleLibrary kOrvoBLib = {"qasm32orvob.so", "miEntryOrvoB", kSlotOrvoB};
const ModuleLibrary kOrvoDLib = {"qasm32orvod.so", "miEntryOrvoD", kSlotOrvoD};
const ModuleLibrary kDalenFLib = {"qasm32dalenf.so", "miEntryDalenF", kSlotDalenF};
const ModuleLibrary kDalenBLib = {"qasm32dalenc.so", "miEntryDalenB", kSlotDalenB};
const ModuleLibrary kDalenCLib = {"qasm32dalenc.so", "miEntryDalenC", kSlotDalenC};
const ModuleLibrary kTolqLib = {"qasm32tolq.so", "miEntryTolq", kSlotTolq};

ModuleEntry g_entries[kModuleSlots];
platform::LibraryHandle g_libraries[2];
int g_libraryCount = 0;

void bind(const ModuleLibrary& lib) {
    if (g_staticModuleEntries) {
        g_entries[lib.slot] = g_staticModuleEntries[lib.slot];
        if (!g_entries[lib.slot]) asmFatal(kFatalCannotAccessLibrary, lib.file);
        return;
    }
    g_entries[lib.slot] = asmLoadModuleEntry(lib.file, lib.entry);
}

}  // namespace

int miSlotOfModuleType(std::int32_t moduleType) {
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
    default: return -1;
    }
}

ModuleEntry miBoundEntry(int slot) {
    if (slot < 0 || !g_entries[slot]) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    return g_entries[slot];
}

ModuleEntry asmLoadModuleEntry(const char* library, const char* entry) {
    // Module libraries lie beside the assembler library (or program) itself.
    const std::string path = platform::folderOfCode(reinterpret_cast<const void*>(&asmLoadModuleEntry)) + library;
    platform::LibraryHandle handle = platform::libraryOpen(path);
    if (!handle) asmFatal(kFatalCannotAccessLibrary, library);
    void* address = platform::librarySymbol(handle, entry);
    if (!address) {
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
    switch (row->targetType) {
    case 0: case 1: case 2: bind(kVelkLib); break;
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

void asmUnloadProcessorModules() {
    while (g_libraryCount > 0) platform::libraryClose(g_libraries[--g_libraryCount]);
    for (ModuleEntry& e : g_entries) e = nullptr;
}
