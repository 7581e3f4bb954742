// The work files: created through the platform's registry, so that a signal
// or an early end removes them too.
#include "qasm/core/driver/workfiles.h"

#include <string>

#include "platform/tempfile.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/state/asmstate.h"

namespace {

std::FILE* createTemp(const char* pattern, const char* mode, std::string& name) {
    std::FILE* f = platform::tempCreate(pattern, mode, name);
    if (!f) asmFatal(kFatalErrorOpeningIntermediateFile, name);
    return f;
}

}  // namespace

void asmCreateWorkFiles() {
    g_asm.tokenFile = createTemp("qasmIXXXX", "w+b", g_asm.tokenFileName);
    g_asm.macroFile = createTemp("qasmMXXXX", "w+", g_asm.macroFileName);
}

void asmRemoveWorkFiles() {
    if (g_asm.tokenFile || !g_asm.tokenFileName.empty()) platform::tempRemove(g_asm.tokenFile, g_asm.tokenFileName);
    if (g_asm.macroFile || !g_asm.macroFileName.empty()) platform::tempRemove(g_asm.macroFile, g_asm.macroFileName);
    g_asm.tokenFile = g_asm.macroFile = nullptr;
    g_asm.tokenFileName.clear();
    g_asm.macroFileName.clear();
}
