// qasm: the macro assembler as a console program, with the processor
// modules bound in at build time.
#include <cstdio>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/listing/listing.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi);

namespace {

void consoleEmit(const char* text) { std::fputs(text, stdout); }

// The console cannot be cancelled and shows no progress.
const AsmFrontEnd kConsoleFrontEnd = {consoleEmit, nullptr, kConsoleErrorLimit, kConsoleWarningLimit};

// In the slot order OrvoB, OrvoD, Velk, DalenF, DalenA, Mirrix, DalenB,
// DalenC, Tolq; a module not built yet has an empty slot.
const ModuleEntry kModules[kModuleSlots] = {
    miEntryOrvoB, miEntryOrvoD, miEntryVelk, miEntryDalenF, miEntryDalenA, miEntryMirrix, miEntryDalenB, miEntryDalenC, miEntryTolq,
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
