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

// ".s", ".asm", ".c", ".cpp", ".cxx": sources the build compiles or assembles.
bool IsSourceExtension(std::string_view ext);
// ".c", ".cpp", ".cxx": sources that go through the C compiler.
bool IsCSourceExtension(std::string_view ext);
// The C compiler's output beside the project: "<folder><base>.s", which the build then assembles.
inline constexpr const char* kCompilerOutputExtension = ".s";

// ".o", ".obj": objects the project holds as they are.
bool IsObjectExtension(std::string_view ext);

}  // namespace nwb
