// A tool library for the host's tests. Its first argument picks what the
// entry does: "echo" sends every vector element back and counts them,
// "poll" polls the cancel callback until it answers nonzero, "throw" lets an
// exception out, "busy" notes whether another call was inside the entry at
// the same time.
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "toolhost/dllentryargs.h"

namespace {
std::atomic<int> g_inside{0};
}

extern "C" __attribute__((visibility("default"))) std::int32_t faketooldllentry(DllEntryArgs* args) {
    const char* mode = args->argc > 1 ? args->argv[1] : "";
    if (std::strcmp(mode, "echo") == 0) {
        for (int i = 0; i < args->argc; ++i) {
            args->output(args->argv[i]);
            std::this_thread::yield();
        }
        args->output(args->argv[args->argc] == nullptr ? "terminated" : "unterminated");
        if (args->errors) *args->errors = args->argc;
        if (args->warnings) *args->warnings = 0;
        return toolhost::kExitOk;
    }
    if (std::strcmp(mode, "poll") == 0) {
        std::int32_t polls = 0;
        while (args->cancel() == 0) ++polls;
        if (args->errors) *args->errors = polls;
        return toolhost::kExitFatal;
    }
    if (std::strcmp(mode, "throw") == 0) throw std::runtime_error("tool fault");
    if (std::strcmp(mode, "busy") == 0) {
        const bool overlap = g_inside.fetch_add(1) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        g_inside.fetch_sub(1);
        return overlap ? toolhost::kExitErrors : toolhost::kExitOk;
    }
    return toolhost::kExitUsage;
}
