// Folder helpers: the tools find their libraries and data beside themselves.
#include "platform/paths.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

void appendSteps(std::vector<std::string>& steps, const std::string& path);

// The steps up to here as a path from "/".
std::string joined(const std::vector<std::string>& steps) {
    std::string out;
    for (const std::string& step : steps) out += "/" + step;
    return out.empty() ? "/" : out;
}

// One step up from `steps`: from the linked folder's own parent when the last
// step is a symbolic link (the system's meaning of "link/..").
void stepUp(std::vector<std::string>& steps) {
    if (steps.empty()) return;
    const std::string here = joined(steps);
    struct stat st {};
    if (::lstat(here.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(here.c_str(), real) != nullptr) {
            steps.clear();
            appendSteps(steps, real);
        }
    }
    if (!steps.empty()) steps.pop_back();
}

void appendSteps(std::vector<std::string>& steps, const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string step = path.substr(start, end - start);
        if (step == "..") stepUp(steps);
        else if (!step.empty() && step != ".") steps.push_back(step);
        start = end + 1;
    }
}

bool endsAsFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    return last.empty() || last == "." || last == "..";
}

}  // namespace

std::string normalPath(const std::string& path, const std::string& base) {
    if (path.empty()) return path;
    std::vector<std::string> steps;
    if (path.front() != '/') {
        std::string from = base;
        if (from.empty()) {
            char here[PATH_MAX];
            if (::getcwd(here, sizeof here) == nullptr) return path;
            from = here;
        }
        appendSteps(steps, from.front() == '/' ? from : normalPath(from));
    }
    appendSteps(steps, path);
    std::string out = joined(steps);
    if (!steps.empty() && endsAsFolder(path)) out += '/';
    return out;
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
