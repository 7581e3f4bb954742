// File-system helpers the tools need beyond the standard library.
#pragma once
#include <string>

namespace platform {

// Folder part of a path, with a trailing '/', or "" when the path has none.
std::string folderOf(const std::string& path);

// Folder of the shared object or program that contains `address`, with a
// trailing '/'; "" when it cannot be told.
std::string folderOfCode(const void* address);

}  // namespace platform
