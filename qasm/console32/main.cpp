// qasm: the macro assembler as a console program, with the processor
// modules bound in at build time.
#include <cstdio>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/module/module.h"

// Every module of the registry is built in.
#define QASM_DECLARE_ENTRY(name, library) extern "C" std::int32_t miEntry##name(std::int32_t request, MachineInterface* mi);
QASM_PROCESSOR_MODULES(QASM_DECLARE_ENTRY)
#undef QASM_DECLARE_ENTRY

namespace {

void consoleEmit(const char* text) { std::fputs(text, stdout); }

// The console cannot be cancelled and shows no progress.
const AsmFrontEnd kConsoleFrontEnd = {consoleEmit, nullptr, kConsoleErrorLimit, kConsoleWarningLimit};

// In the registry's slot order.
const ModuleEntry kModules[kModuleSlots] = {
#define QASM_ENTRY(name, library) miEntry##name,
    QASM_PROCESSOR_MODULES(QASM_ENTRY)
#undef QASM_ENTRY
};

}  // namespace

int main(int argc, char** argv) {
    g_frontEnd = &kConsoleFrontEnd;
    g_staticModuleEntries = kModules;
    g_lstDateText = lstConsoleDateText;
    const int code = asmRun(argc, argv);
    std::fflush(stdout);
    return code;
}
