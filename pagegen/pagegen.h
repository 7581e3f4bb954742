// The web page converter: any file becomes a C source that holds its bytes as
// a constant array and a page record pointing to them, for the target's web
// server to compile in.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace pagegen {

// Exit codes of a run.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,         // no argument, or more than two
    kExitInputNotOpened = 2,
    kExitOutputNotCreated = 3,
    kExitNoDot = 4,         // the input's file name has no extension
};

// Names a run derives from the input path and the optional output folder.
struct PageNames {
    std::string identifier;  // base name + "_" + extension
    std::string outputPath;
};

// Both '/' and '\' separate folders, so paths from the IDE's project files
// work as well; the returned path uses '/' only.
std::string normalizeSeparators(const std::string& path);

// Derives the identifier and output path from a normalized input path and
// output folder (empty: the output lies beside the input). False when the
// input's file name has no dot.
bool derivePageNames(const std::string& inputPath, const std::string& outputFolder, PageNames& names);

// Writes the C source for the bytes read from `in` to `out`, CR LF line ends.
// False on a read or write failure.
bool writePageSource(std::FILE* in, std::FILE* out, const std::string& identifier);

// One whole run with the program's arguments (without the program name);
// every message goes to `messages`. Returns the exit code.
int pagegenRun(const std::vector<std::string>& args, std::FILE* messages);

}  // namespace pagegen
