// A program's many constant bytes behind its code, so that its download takes
// many requests: the source lines that carry them and the check that a target
// holds them whole.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/debug/common_debugger.h"

namespace windowtest {

// Byte i of the fill.
inline uint8_t FillByte(uint32_t i) { return static_cast<uint8_t>(i + (i >> 8)); }

// The source lines of `bytes` fill bytes from the global label fill_bytes on.
inline std::string FillSource(uint32_t bytes) {
    constexpr uint32_t kFillPerLine = 16;
    std::string text;
    if (bytes > 0) text += "        .global fill_bytes\n        .text\nfill_bytes:\n";
    for (uint32_t at = 0; at < bytes; at += kFillPerLine) {
        text += "        .byte   ";
        for (uint32_t i = at; i < std::min(at + kFillPerLine, bytes); ++i)
            text += (i > at ? ", " : "") + std::to_string(FillByte(i));
        text += "\n";
    }
    return text;
}

// Reads `count` units of code memory at `address` into `units`; false when the target refused.
using FillReader = std::function<bool(uint16_t* units, uint32_t address, uint32_t count)>;

// Where the target's code memory differs from the fill ("" when it holds it whole), read back
// through `read` in pieces of at most `piece` units.
inline std::string FillMismatch(nwb::NrCommonDebugger* target, uint32_t bytes, uint32_t piece, const FillReader& read) {
    char type = 0, cls = 0;
    int value = 0, section = 0, flags = 0;
    std::string name;
    if (!target || !target->GetSymbolInfo("fill_bytes", &type, &cls, &value, &section, &name, &flags))
        return "no fill_bytes in the program";
    std::vector<uint16_t> units(piece);
    for (uint32_t at = 0; at < bytes; at += piece) {
        const uint32_t n = std::min(piece, bytes - at);
        if (!read(units.data(), static_cast<uint32_t>(value) + at, n)) return "no read at " + std::to_string(at);
        for (uint32_t i = 0; i < n; ++i)
            if (units[i] != FillByte(at + i)) return "byte " + std::to_string(at + i) + " of the fill differs";
    }
    return "";
}

}  // namespace windowtest
