// Directive rows: the keyword table entries the lexer finds and the pass
// loop dispatches.
#pragma once
#include <cstdint>

struct DirectiveRow {
    const char* keyword;   // lower case
    std::int32_t number;   // 1-116; keywords may share a number
    std::uint32_t flags;   // bit 0: disabled for the selected target
};

constexpr std::int32_t kDirElse = 25;
constexpr std::int32_t kDirElseIf = 26;
constexpr std::int32_t kDirEndIf = 30;
constexpr std::int32_t kDirIfFirst = 50;
constexpr std::int32_t kDirIfLast = 59;
