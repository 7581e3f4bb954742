// Shared body of the linker's fuzz targets: the input becomes one file of a
// link that runs whole, in a folder of its own; no run may crash, report an
// internal error (fatal 3: a bad input is the input's fault, reported as
// such), or leave work files or output temporaries behind.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qlink/driver.h"
#include "qlink/messages.h"

namespace qlinkfuzz {

// Set by a fatal 3 report; the run ends first, so that the abort meets the
// fuzzer's own handler (the run's handlers would end it unannounced).
inline bool& internalError() {
    static bool seen = false;
    return seen;
}

inline void watch(const std::string& text) {
    // Each text is one report; only its own number counts (a file name in
    // another report may read like anything).
    if (text.rfind("QLINK-F0003 ", 0) == 0) internalError() = true;
}

// The first call makes a folder of the run's own and moves into it.
inline void enterFolder() {
    static const bool ready = [] {
        char dir[] = "/tmp/qlinkfuzzXXXXXX";
        if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
        qlink::lnkSetOutput(watch);
        return true;
    }();
    (void)ready;
}

inline void runLink(const std::uint8_t* data, std::size_t size, const char* name, std::vector<std::string> args) {
    enterFolder();
    if (std::FILE* f = std::fopen(name, "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    args.insert(args.begin(), "qlink");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    qlink::lnkRun(static_cast<int>(argv.size()), argv.data());
    if (internalError()) std::abort();
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        if (n.rfind("qlink", 0) == 0 || n.rfind("nvo", 0) == 0) std::abort();
    }
}

}  // namespace qlinkfuzz
