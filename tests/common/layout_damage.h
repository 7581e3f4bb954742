// Damaged window layouts for the layout file's tests: a big-endian integer put
// into a docking state (as the window writes its integers), and framed files
// with bytes changed at random offsets of the state (a fixed seed).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ide/views/layout_file.h"

namespace layouttest {

inline std::string WithInt(std::string state, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) state[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    return state;
}

// After the two integers and the dock marker: the area count, the first area, its width.
inline constexpr size_t kFirstAreaWidth = 4 + 4 + 1 + 4 + 4;

// `rounds` copies of the framed state, each with two bytes of the state changed.
inline std::vector<std::string> TwoBytesChanged(const std::string& state, unsigned seed, int rounds) {
    const std::string framed = nwb::FrameLayoutState(state);
    std::mt19937 random(seed);
    std::vector<std::string> files;
    for (int i = 0; i < rounds; ++i) {
        std::string f = framed;
        for (int k = 0; k < 2; ++k) {
            const size_t at = nwb::kLayoutHeaderBytes + random() % state.size();
            f[at] = static_cast<char>(f[at] ^ (1 + random() % 255));
        }
        files.push_back(f);
    }
    return files;
}

}  // namespace layouttest
