// The processes the system lists (from /proc): each one's id, command name, state, parent and
// process group, for tests of what a program leaves running.
#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace proctable {

struct ProcessRow {
    pid_t pid = 0;
    std::string name;
    char state = '?';  // 'Z': ended, waiting only to be reaped
    pid_t parent = 0;
    pid_t group = 0;
};

inline std::vector<ProcessRow> Processes() {
    std::vector<ProcessRow> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* e = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string text;
        std::getline(stat, text);
        // The name may hold blanks and parentheses: it runs to the last ')'.
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > text.size()) continue;
        ProcessRow row;
        row.pid = static_cast<pid_t>(std::stol(e->d_name));
        row.name = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        rest >> row.state >> row.parent >> row.group;
        if (rest) out.push_back(row);
    }
    ::closedir(proc);
    return out;
}

// The members of process group `group` that still run: an ended one that no parent has reaped
// yet (a sanitizer's helper left by a killed program, reparented to the system) holds nothing.
inline std::vector<ProcessRow> LiveMembersOf(pid_t group) {
    std::vector<ProcessRow> out;
    for (const ProcessRow& row : Processes())
        if (row.group == group && row.state != 'Z') out.push_back(row);
    return out;
}

}  // namespace proctable
