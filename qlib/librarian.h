// The librarian: creates an archive library from object modules and lists,
// adds, deletes, replaces and extracts its members.
#pragma once
#include <cstdio>

namespace qlib {

constexpr const char* kProgramName = "Qlib";
constexpr const char* kVersion = "D1.00";

// Runs one command line; all text goes to `out`. Returns the exit code: 0
// when the run completes, 2 after a message that ends it.
int libRun(int argc, const char* const* argv, std::FILE* out);

}  // namespace qlib
