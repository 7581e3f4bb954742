// The compiler entry: runs the outside `xt-gcc` once with the installation folder's options ahead
// of the caller's arguments, its standard error in "out.txt" of the current folder, then hands
// every line to the caller, rewriting "file:N:" messages into the Build pane's "file: line N:"
// form and counting errors and warnings.
#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "toolhost/dllentryargs.h"

namespace xtbridge {

inline constexpr const char* kCompilerProgram = "xt-gcc";
inline constexpr const char* kInstallDirVariable = "GNU_INSTALL_DIR";
inline constexpr const char* kCompilerOutputFile = "out.txt";

// The runner's time limit: a compiler still running at `limitMs` is ended and the run fails.
struct CompilerRunLimits {
    int limitMs = 10000;
};

// The whole entry; the exported `NrXtensadllentry` runs it with the default limits.
std::int32_t RunCompilerEntry(DllEntryArgs& args, const CompilerRunLimits& limits);

// xt-gcc's arguments (its name not included): the installation folder's options (each one
// argument, whatever the folder holds), then those of the record's items 1 to argc - 1, read by
// toolhost::AppendXtensaItemArguments.
std::vector<std::string> CompilerArguments(const std::string& installDir, const DllEntryArgs& args);

// Reads the compiler's messages from a file; -1 when it cannot be opened (counters untouched).
int ParseCompilerOutput(const std::string& path, void (*output)(const char*), std::int32_t* errors,
                        std::int32_t* warnings);
// The same over a stream.
void ParseCompilerStream(std::istream& in, void (*output)(const char*), std::int32_t* errors,
                         std::int32_t* warnings);

// A message's line-number field: digits only once blanks at both ends are gone (empty counts);
// 1000 characters or more never.
bool IsAllDigits(const std::string& field);

}  // namespace xtbridge
