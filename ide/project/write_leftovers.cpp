#include "ide/project/write_leftovers.h"

#include <algorithm>

#include "platform/outfile.h"
#include "platform/paths.h"

namespace nwb {
namespace {

std::string LeftoverLine(const platform::WriteLeftover& left) {
    if (left.keptCopy)
        return left.file + ": a save that did not end may have left it part written; its earlier content is kept in " +
               left.path + ".\n";
    if (left.file.empty()) return left.path + ": left by a save that did not end; kept for you to look at.\n";
    return left.path + ": content for " + left.file +
           " from a save that did not end, newer than the file; kept for you to look at.\n";
}

}  // namespace

std::string ClearWriteLeftovers(const std::string& projectFolder, const std::vector<std::string>& sources) {
    const std::string project =
        projectFolder.empty() || projectFolder.back() == '/' ? projectFolder : projectFolder + "/";
    std::vector<std::string> folders{project};
    for (const std::string& source : sources) {
        const std::string folder = platform::folderOf(source);
        const std::string dir = folder.empty() ? project : folder[0] == '/' ? folder : project + folder;
        if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    }
    std::string said;
    for (const std::string& folder : folders)
        for (const platform::WriteLeftover& left : platform::clearWriteLeftovers(folder)) said += LeftoverLine(left);
    return said;
}

}  // namespace nwb
