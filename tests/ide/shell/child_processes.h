// The child processes of this process (from /proc), by their command name:
// what a debug session leaves running after it ends.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace shelltest {

inline std::vector<std::string> ChildProcesses() {
    std::vector<std::string> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    const std::string self = std::to_string(::getpid());
    while (dirent* e = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string text;
        std::getline(stat, text);
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) out.push_back(text.substr(open + 1, close - open - 1));
    }
    ::closedir(proc);
    return out;
}

}  // namespace shelltest
