// A folder being read, closed however the reading ends: a refused allocation
// in the middle of a listing must not leave the folder open.
#pragma once
#include <dirent.h>

#include <memory>
#include <string>

namespace platform {

using FolderReader = std::unique_ptr<DIR, int (*)(DIR*)>;

inline FolderReader openFolderReader(const std::string& folder) {
    return FolderReader(::opendir(folder.c_str()), &::closedir);
}

}  // namespace platform
