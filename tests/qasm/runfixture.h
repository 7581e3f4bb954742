// Whole runs of the assembler in a scratch folder with a chosen way of
// binding the processor modules: the Orvo module bound in (as the console
// program does), a stand-in module for every other family, or the module
// libraries loaded from the tests' folder as the tool library loads them.
#pragma once
#include <string>
#include <vector>

#include "asmfixture.h"
#include "common/orvo_bound_run.h"
#include "filebytes.h"
#include "objreader.h"
#include "qasm/core/module/module.h"

namespace runfix {

// A module that fills nothing: enough for sources made of directives only.
inline std::int32_t plainModuleEntry(std::int32_t, MachineInterface*) { return 0; }

// OrvoB in its own slot, the plain module in every other one.
inline const ModuleEntry* everyModule() {
    static ModuleEntry table[kModuleSlots];
    for (ModuleEntry& e : table) e = plainModuleEntry;
    table[kSlotOrvoB] = miEntryOrvoB;
    return table;
}

class ModuleRunTest : public OrvoBoundRunTest {
protected:
    // null: the libraries are loaded from the tests' folder.
    static void bind(const ModuleEntry* entries) { g_staticModuleEntries = entries; }

    // Writes `source` as `name` and runs the assembler on it.
    int assemble(const std::string& name, const std::string& source, std::vector<std::string> options) {
        write(name, source);
        options.push_back(name);
        return run(options);
    }
};

// The message codes in a run's output ("E0058", "W0004", "F0015" ...), in order.
inline std::vector<std::string> messageCodes(const std::string& text) {
    std::vector<std::string> codes;
    for (std::size_t at = text.find("QASM-"); at != std::string::npos; at = text.find("QASM-", at + 1))
        if (at + 10 <= text.size()) codes.push_back(text.substr(at + 5, 5));
    return codes;
}

}  // namespace runfix
