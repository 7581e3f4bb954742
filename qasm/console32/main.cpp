// qasm: the macro assembler as a console program.
#include <cstdio>

#include "qasm/core/asmstate.h"
#include "qasm/core/driver.h"

namespace {

void consoleEmit(const char* text) { std::fputs(text, stdout); }

// The console cannot be cancelled and shows no progress.
const AsmFrontEnd kConsoleFrontEnd = {consoleEmit, nullptr, kConsoleErrorLimit, kConsoleWarningLimit};

}  // namespace

int main(int argc, char** argv) {
    g_frontEnd = &kConsoleFrontEnd;
    const int code = asmRun(argc, argv);
    std::fflush(stdout);
    return code;
}
