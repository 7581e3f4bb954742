// What saves killed half way left beside a project's files: cleared when the
// project opens, and what may still matter to the user said by name.
#pragma once
#include <string>
#include <vector>

namespace nwb {

// Clears what killed writes left in the project's folder and in its sources'
// folders; answers one line for each leftover kept (newer content than its
// file, or the earlier content of a file written in place), empty when none.
std::string ClearWriteLeftovers(const std::string& projectFolder, const std::vector<std::string>& sources);

}  // namespace nwb
