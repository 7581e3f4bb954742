// The files the open project keeps as its own: its workspace, the window
// layout beside it, and every file its next build writes (as the project's
// drivers name them). Save As never writes a source over one of them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/project/built_files.h"

namespace nwb {

class NrProject;

// What each file is to the project, as a refused Save As names it.
inline constexpr const char* kOwnWorkspaceRole = "the open project's own file (its workspace)";
inline constexpr const char* kOwnLayoutRole = "the open project's window layout file";
inline constexpr const char* kOwnLoadFileRole = "a load file the open project's build writes";
inline constexpr const char* kOwnLibraryRole = "the library the open project's build writes";
inline constexpr const char* kOwnObjectRole = "an object file the open project's build writes";
inline constexpr const char* kOwnCompilerOutputRole = "the assembly text the open project's C compiler writes";
inline constexpr const char* kOwnListingRole = "a listing the open project's build writes";
inline constexpr const char* kOwnCommandFileRole = "the linker command file the open project's build writes";
inline constexpr const char* kOwnBuildRecordRole = "a build record the open project's build writes";
inline constexpr const char* kOwnMapFileRole = "the map file the open project's build writes";
inline constexpr const char* kOwnSymbolFileRole = "the symbol file the open project's build writes";
inline constexpr const char* kOwnBuiltFileRole = "a file the open project's build writes";

// The role of each kind of file a build writes.
const char* BuiltFileRole(BuiltFileKind kind);

struct OwnFile {
    std::string path;
    const char* role;
};

// The project's own files, with what its next build writes as its drivers name it now.
std::vector<OwnFile> ProjectOwnFiles(NrProject& project);

// What `path` is to the project (the role of the first own file it names,
// however either is spelled), none when nothing.
std::optional<std::string> OwnFileRole(const std::vector<OwnFile>& files, const std::string& path);

}  // namespace nwb
