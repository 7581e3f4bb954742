// The run's services over the front end and the driver's clean-up hook.
#include "qasm/core/state/runservices.h"

#include <cstdarg>
#include <cstdio>

#include <string>
#include <vector>

#include "platform/outfile.h"
#include "qasm/core/state/asmstate.h"

AsmState g_asm;
void (*g_asmCleanupHook)() = nullptr;

namespace {
constexpr std::size_t kOutputBuffer = 668;
std::vector<std::string> g_claimed;
std::vector<std::unique_ptr<platform::OutputFile>> g_held;
}

// Without a front end, or with a null emit, the text is dropped silently.
void asmOutputText(const char* text) {
    if (g_frontEnd && g_frontEnd->emit) g_frontEnd->emit(text);
}

void asmOutput(const char* format, ...) {
    char buf[kOutputBuffer];
    va_list ap;
    va_start(ap, format);
    // Longer results are cut to 667 characters plus the terminating zero.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    asmOutputText(buf);
}

void asmPollCancel() {
    if (g_frontEnd && g_frontEnd->poll) g_frontEnd->poll();
}

void asmCleanup() {
    if (g_asmCleanupHook) g_asmCleanupHook();
}

// Compares against each earlier claim; a refused path is not added. Claims outlive a commit and
// end only in asmForgetOutputs.
bool asmClaimOutput(const char* path) {
    for (const std::string& other : g_claimed)
        if (platform::sameOutput(other, path)) return false;
    g_claimed.emplace_back(path);
    return true;
}

void asmHoldOutput(std::unique_ptr<platform::OutputFile> file) { g_held.push_back(std::move(file)); }

platform::OutputError asmCommitOutputs(platform::OutputFile* const* files, std::size_t count) {
    // Borrowed pointers, held outputs first, then the caller's. g_held keeps ownership of its
    // files, so it may be cleared only after commitOutputs returns; that happens whether or not
    // the commit succeeded, so a second call does not see them again.
    std::vector<platform::OutputFile*> all;
    for (const auto& held : g_held) all.push_back(held.get());
    all.insert(all.end(), files, files + count);
    const platform::OutputError result = platform::commitOutputs(all.data(), all.size());
    g_held.clear();
    return result;
}

void asmForgetOutputs() {
    g_claimed.clear();
    g_held.clear();
}
