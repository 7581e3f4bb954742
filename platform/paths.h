// File-system helpers the tools need beyond the standard library.
#pragma once
#include <climits>
#include <cstddef>
#include <string>

namespace platform {

// The longest path name the system takes, in characters (its own limit counts
// the closing NUL): no longer name is taken in anywhere.
inline constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

// Folder part of a path, with a trailing '/', or "" when the path has none.
std::string folderOf(const std::string& path);

// Folder of the shared object or program that contains `address`, with a
// trailing '/'; "" when it cannot be told.
std::string folderOfCode(const void* address);

}  // namespace platform
