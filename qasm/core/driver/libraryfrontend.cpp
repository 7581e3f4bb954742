// The tool library's front end: every text goes to the host's output
// callback with CR LF line ends, and the host's cancel callback is polled.
#include <cstddef>

#include "qasm/core/diag/diag.h"
#include "qasm/core/driver/driver.h"

const AsmFrontEnd* g_frontEnd = &kLibraryFrontEnd;

namespace {

// Twice the run's line buffer: room for a whole line with every "\n"
// doubled. Fixed, so a run out of memory can still say so.
constexpr std::size_t kHostLine = 2 * 668 + 2;

void libraryEmit(const char* text) {
    const DllEntryArgs* host = g_asm.host;
    if (!host || !host->output) return;
    char out[kHostLine];
    std::size_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (n + 3 > sizeof out) {  // longer than any text of a run: pass it on in pieces
            out[n] = 0;
            host->output(out);
            n = 0;
        }
        if (*p == '\n') out[n++] = '\r';
        out[n++] = *p;
    }
    out[n] = 0;
    host->output(out);
}

void libraryPoll() {
    const DllEntryArgs* host = g_asm.host;
    if (!host) return;
    const std::int32_t n = g_asm.statements;
    if (n % (g_asm.pass == 1 ? 2048 : 128) != 0) return;
    if (host->errors) *host->errors = g_asm.pass == 1 ? 0 : g_asm.errors;
    if (host->warnings) *host->warnings = g_asm.pass == 1 ? 0 : g_asm.warnings;
    if (host->pass) *host->pass = g_asm.pass;
    if (host->lines) *host->lines = n;
    if (host->cancel && host->cancel() != 0) asmFatal(kFatalAssemblyCancelledUser);
}

}  // namespace

const AsmFrontEnd kLibraryFrontEnd = {libraryEmit, libraryPoll, kLibraryErrorLimit, kLibraryWarningLimit};
