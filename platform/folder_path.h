// Making sure a folder exists: every missing level of the path is created
// with the user's umask.
#pragma once
#include <string>

namespace platform {

// Blanks around the path and trailing '/' are ignored. True when the folder
// exists afterwards; false for an empty path or when a level cannot be made
// (for example because a file of that name is in the way).
bool CreateFolderPath(const std::string& path);

}  // namespace platform
