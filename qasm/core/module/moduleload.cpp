// Module loading: binding the entries the selected processor's row names
// (from the libraries beside the assembler, or those built into the console
// program), and unloading them at the end of a run.
#include "qasm/core/module/module.h"

#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/target/target.h"

const ModuleEntry* g_staticModuleEntries = nullptr;

namespace {

ModuleEntry g_entries[kModuleSlots];
platform::LibraryHandle g_libraries[kProcessorModules];
int g_libraryCount = 0;

void bind(ModuleSlot slot) {
    if (g_entries[slot]) return;  // a processor may use one module twice
    const ModuleLibrary& lib = kModuleLibraries[slot];
    if (g_staticModuleEntries) {
        g_entries[slot] = g_staticModuleEntries[slot];
        if (!g_entries[slot]) asmFatal(kFatalCannotAccessLibrary, lib.library);
        return;
    }
    g_entries[slot] = asmLoadModuleEntry(lib.library, lib.entry);
}

}  // namespace

ModuleEntry miBoundEntry(std::int32_t moduleType) {
    const ProcessorModule* module = procModuleOf(moduleType);
    if (!module || !g_entries[module->slot]) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    return g_entries[module->slot];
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
    if (g_libraryCount < kProcessorModules) g_libraries[g_libraryCount++] = handle;
    return reinterpret_cast<ModuleEntry>(address);
}

void asmLoadProcessorModules() {
    // A host that runs several assemblies in one process gets each run's
    // libraries afresh.
    asmUnloadProcessorModules();
    const ProcessorRow* processor = procOfTargetType(asmDefaultTarget()->targetType);
    if (!processor) yyfatali(kFatalInternalAt, "qasm", __LINE__);
    for (const ProcessorModule& m : processor->modules)
        if (m.moduleType != kModuleTypeNone) bind(m.slot);
}

void asmUnloadProcessorModules() {
    while (g_libraryCount > 0) platform::libraryClose(g_libraries[--g_libraryCount]);
    for (ModuleEntry& e : g_entries) e = nullptr;
}
