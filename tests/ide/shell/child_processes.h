// The child processes of this process (from /proc), by their command name:
// what a debug session leaves running after it ends.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "common/process_table.h"

namespace shelltest {

inline std::vector<std::string> ChildProcesses() {
    std::vector<std::string> out;
    for (const proctable::ProcessRow& row : proctable::Processes())
        if (row.parent == ::getpid()) out.push_back(row.name);
    return out;
}

}  // namespace shelltest
