// Path and list helpers the drivers share.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

// `folder` with one '/' at its end (an empty folder stays empty).
std::string WithTrailingSlash(std::string folder);
std::string JoinPath(const std::string& folder, const std::string& file);
// Entries separated by commas, each trimmed of blanks and tabs, empty entries dropped.
std::vector<std::string> SplitList(std::string_view text);

}  // namespace nwb
