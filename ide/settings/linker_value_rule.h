// Whether the linker reads a text as one value: the expression its command
// file gives a symbol definition and a copy's location (numbers with their
// radix suffixes, '%' hexadecimal, symbol names, the address functions, unary
// and binary operators, parentheses), read as the linker's scanner and
// expression reader do, up to the end of the text. Whether its names are
// defined only the link can tell.
#pragma once
#include <string_view>

namespace nwb {

// The characters such a value may hold (a ';' would start a comment).
inline constexpr std::string_view kLnkValueTaken =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.?@#$ +-*/%&|^~!<>()";

bool LnkReadsAsValue(std::string_view text);
// Whether the linker reads a text as a group's or noload's list of section
// names: names separated by commas, blanks around them.
bool LnkReadsAsSectionList(std::string_view text);

}  // namespace nwb
