// Whether a workspace file can be opened, asked before the open project is
// let go for it (a reload after another program changed the file): the file
// is read into a project of its own, without build drivers and without
// questions, so the open project and the frame's values stay as they are.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace nwb {

class NrMcuDatabase;

// What the reasons below say of a file that is there but holds nothing to read.
inline constexpr const char* kWorkspaceEmptyText = "the file is empty";
inline constexpr const char* kWorkspaceNotRegularText = "it is not a regular file";
inline constexpr const char* kWorkspaceNoProjectText = "it holds no project that can be read (cut short or not a project file)";

// Why the workspace at `path` cannot be opened: the system's reason (missing,
// unreadable, a folder or no regular file), an empty file, or no project in
// it; none when a project reads it. `formatVersion` and `lastCompatible` are
// the program's project-format versions.
std::optional<std::string> WorkspaceUnreadableReason(const std::string& path, NrMcuDatabase& database,
                                                     int32_t formatVersion, int32_t lastCompatible);

}  // namespace nwb
