// Text helpers of the compiler option conversions.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nwb::ctext {

// Blanks, tabs and line ends.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// Split at every `separator`; each piece trimmed, empty pieces kept.
std::vector<std::string> SplitTrimmed(std::string_view text, char separator);
// An include folder as a switch carries it: "\" read as "/", one final "/"
// dropped unless the folder is the root, no blank at the end.
std::string IncludeFolder(std::string folder);
bool StartsWith(std::string_view s, std::string_view prefix);

}  // namespace nwb::ctext
