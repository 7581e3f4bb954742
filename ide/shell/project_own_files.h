// The files the open project keeps as its own: its workspace, the window
// layout beside it, and what its build writes (its load files or its
// library, and the objects of its sources). Save As never writes a source over one of them.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace nwb {

class NrProject;

// What each file is to the project, as a refused Save As names it.
inline constexpr const char* kOwnWorkspaceRole = "the open project's own file (its workspace)";
inline constexpr const char* kOwnLayoutRole = "the open project's window layout file";
inline constexpr const char* kOwnLoadFileRole = "a load file the open project's build writes";
inline constexpr const char* kOwnLibraryRole = "the library the open project's build writes";
inline constexpr const char* kOwnObjectRole = "an object file the open project's build writes";

struct OwnFile {
    std::string path;
    const char* role;
};

// The project's own files; `hexOutput` and `bothOutputs` as the linker answers them.
std::vector<OwnFile> ProjectOwnFiles(const NrProject& project, bool hexOutput, bool bothOutputs);

// What `path` is to the project (the role of the first own file it names), none when nothing.
std::optional<std::string> OwnFileRole(const std::vector<OwnFile>& files, const std::string& path);

}  // namespace nwb
