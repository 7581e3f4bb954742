// What saves killed half way left for a project's files or for one source:
// cleared when they open, and what may still matter to the user said by name.
#pragma once
#include <string>
#include <vector>

namespace nwb {

// Clears what killed writes left in the project's folder and in its sources'
// folders, and the kept copies of their files wherever they lie; answers one
// line for each leftover kept (newer content than its file, or the earlier
// content of a file written in place), empty when none.
std::string ClearWriteLeftovers(const std::string& projectFolder, const std::vector<std::string>& sources);

// The same for one source opened on its own: only what was left for it.
std::string ClearWriteLeftoversOf(const std::string& source);

// One line for each kept copy whose file is no longer where it was made and
// was not found elsewhere since (the program's start says them); empty when none.
std::string SayOrphanedCopies();

}  // namespace nwb
