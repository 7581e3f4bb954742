// The text forms the Orvo tests compare against: bytes as "21 34 12",
// messages as "E58 W16".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// `count` bytes from `from` (all that are there when fewer).
inline std::string hex(const std::vector<std::uint8_t>& bytes, std::size_t from = 0, std::size_t count = SIZE_MAX) {
    std::string out;
    for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", bytes[i]);
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& messages) {
    std::string out;
    for (const auto& m : messages) out += (out.empty() ? "" : " ") + m;
    return out;
}
