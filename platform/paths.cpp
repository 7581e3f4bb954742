// Folder helpers: the tools find their libraries and data beside themselves.
#include "platform/paths.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace platform {

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash + 1);
}

std::string folderOfCode(const void* address) {
    Dl_info info{};
    struct link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    // The program itself is reported under the name it was started by, which
    // may be bare or relative to a folder long left; the kernel knows better.
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) {
        char buffer[PATH_MAX];
        ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length > 0) {
            return folderOf(std::string(buffer, static_cast<std::size_t>(length)));
        }
    }
    std::string file(info.dli_fname);
    if (!file.empty() && file[0] != '/') {
        char resolved[PATH_MAX];
        if (::realpath(file.c_str(), resolved) != nullptr) {
            file = resolved;
        }
    }
    return folderOf(file);
}

}  // namespace platform
