// The banner and the usage report, which ends the run with exit code 2.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "qasm/core/diag/diag.h"
#include "qasm/core/driver/driver.h"

namespace {
// Sends the banner and the fault report through the run's text output; asmUsage ends by throwing
// AsmExit, so its callers write no error path.
constexpr std::size_t kOutputBuffer = 668;
constexpr const char* kUsageLine =
    "Usage: %s [-?] [-a] [-d<symbol>[=<value>]] [-g] [-I <path>] [-J] [-l[<listfile>]] "
    "[-o[<objectfile>]] [-p[<processor>]] [-P] [-q] [-r] [-t] [-w] [-W] [-x] <source>\n";
}  // namespace

void asmBanner() {
    if (!asmOpt(kOptQuiet)) asmOutput("%s Version %s.\n", kBannerName, kBannerVersion);
}

void asmUsage(const char* format, ...) {
    // Clears -q so that the banner shows.
    g_asm.optionFlags &= ~kOptQuiet;
    asmBanner();
    if (format) {
        char buf[kOutputBuffer];
        va_list ap;
        va_start(ap, format);
        // Cuts the text at 666 characters, leaving room for the newline and the terminator.
        std::vsnprintf(buf, sizeof buf - 1, format, ap);
        va_end(ap);
        std::strcat(buf, "\n");
        asmOutputText(buf);
    }
    asmOutput(kUsageLine, kToolName);
    throw AsmExit{toolhost::kExitUsage};
}
