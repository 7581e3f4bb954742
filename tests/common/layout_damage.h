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

// Where the first tab group of `docks` docks keeps its current tab: after the tab
// marker, the tab's index, the orientation and the dock count; npos when there is none.
inline size_t TabIndexAt(const std::string& state, uint32_t docks) {
    for (size_t at = 0; at + 10 <= state.size(); ++at) {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(state[at + i]); };
        const uint32_t count = uint32_t{byte(6)} << 24 | uint32_t{byte(7)} << 16 | uint32_t{byte(8)} << 8 | byte(9);
        if (byte(0) == 0xFA && (byte(5) == 1 || byte(5) == 2) && count == docks) return at + 1;
    }
    return std::string::npos;
}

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
