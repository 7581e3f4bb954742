// The librarian: creates an archive library from object modules and lists,
// adds, deletes, replaces and extracts its members.
#pragma once
#include "qlib/host.h"

namespace qlib {

constexpr const char* kProgramName = "Qlib";
constexpr const char* kVersion = "D1.00";
// The exit code after a message that ends the run.
constexpr int kExitFailed = 2;

// Runs one command line; all text goes to the host. Returns the exit code: 0
// when the run completes, kExitFailed after a message that ends it. Every
// run starts with a fresh name table and gives its pools back at its end, so
// runs in one process are alike.
int libRun(int argc, const char* const* argv, const LibHost& host);

}  // namespace qlib
