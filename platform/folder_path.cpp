/*
 * Trims the path, makes its levels from the top down, then checks the result.
 */
#include "platform/folder_path.h"

#include <sys/stat.h>

#include <cerrno>

namespace platform {
namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CreateFolderPath(const std::string& path) {
    if (path.empty()) return false;
    const size_t first = path.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    std::string folder = path.substr(first, path.find_last_not_of(' ') - first + 1);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (IsFolder(folder)) return true;
    // Each growing prefix in turn; one that exists already is simply left.
    for (size_t cut = folder.find('/', 1); ; cut = folder.find('/', cut + 1)) {
        // For "/a/b" this is "/a", then "/a/b": the search starts at 1 to skip the root, and a cut
        // of npos takes the whole path.
        const std::string level = folder.substr(0, cut);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (cut == std::string::npos) break;
    }
    // EEXIST is also what mkdir reports for a plain file, so this last look decides.
    return IsFolder(folder);
}

}  // namespace platform
