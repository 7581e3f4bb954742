// Values and files the generator's tests share.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "kernelgen/kinds.h"

namespace kgtest {

// Every kind on with its own count, ticks 100/7/3, both switches on.
inline kernelgen::SysGenValues AllOn() {
    kernelgen::SysGenValues v;
    for (size_t k = 0; k < kernelgen::kKindCount; ++k) {
        v.enabled[k] = true;
        v.counts[k] = static_cast<uint32_t>(10 + k);
    }
    v.ticks = {100, 7, 3};
    v.priorityInheritance = true;
    v.debug = true;
    return v;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Replaces the first occurrence of `from` (which must be there).
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace kgtest
