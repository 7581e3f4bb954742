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
// Name part of a path: what follows its last '/', the whole path when it has none.
std::string nameOf(const std::string& path);

// `path` made absolute and normal, the one spelling of a place that paths the
// user gives are compared and recorded by: a relative path is taken from
// `base` (the current folder when empty); "." steps and repeated separators
// go; ".." takes away the step before it as the system does, so that where
// that step is a symbolic link it leads up from the folder the link names.
// Links are otherwise kept as spelled. A trailing separator (or a last "."
// or "..") leaves one. "" stays "".
std::string normalPath(const std::string& path, const std::string& base = {});

// Folder of the shared object or program that contains `address`, with a
// trailing '/'; "" when it cannot be told.
std::string folderOfCode(const void* address);

}  // namespace platform
