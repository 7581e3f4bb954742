/*
 * Turns what unfinished saves left behind into messages for the user. The three entry points, for
 * a project, for one source and for kept copies whose file is gone, each make one clearing call to
 * the platform layer and pass the records it returns to Lines, which joins one line of text per
 * record. No state is kept between calls, and an empty list of records gives an empty string.
 */
#include "ide/project/write_leftovers.h"

#include <unordered_set>

#include "platform/leftover_sweep.h"
#include "platform/paths.h"

namespace nwb {
namespace {

std::string LeftoverLine(const platform::WriteLeftover& left) {
    // Must come before the plain kept-copy case, which would match too and wrongly say that a
    // later save may remove the copy.
    if (left.keptCopy && left.fileGone)
        return left.file + ": a save that did not end may have left it part written; its earlier content is kept in " +
               left.path + ". The file is no longer there: the copy stays until you remove it.\n";
    if (left.keptCopy)
        return left.file + ": a save that did not end may have left it part written; its earlier content is kept in " +
               left.path + "; a save of the file may remove it.\n";
    if (left.file.empty()) return left.path + ": left by a save that did not end; kept for you to look at.\n";
    return left.path + ": content for " + left.file +
           " from a save that did not end, newer than the file; kept for you to look at.\n";
}

std::string Lines(const std::vector<platform::WriteLeftover>& kept) {
    std::string said;
    for (const platform::WriteLeftover& left : kept) said += LeftoverLine(left);
    return said;
}

}  // namespace

std::string ClearWriteLeftovers(const std::string& projectFolder, const std::vector<std::string>& sources) {
    // An empty folder stays empty: adding a slash would turn relative sources into paths from the
    // root.
    const std::string project =
        projectFolder.empty() || projectFolder.back() == '/' ? projectFolder : projectFolder + "/";
    std::vector<std::string> folders{project};
    std::vector<std::string> files;
    std::unordered_set<std::string> seen{project};
    for (const std::string& source : sources) {
        const std::string folder = platform::folderOf(source);
        // With project "/p/", a folder "src/" becomes "/p/src/" and an absolute one stands as it
        // is.
        const std::string dir = folder.empty() ? project : folder[0] == '/' ? folder : project + folder;
        if (seen.insert(dir).second) folders.push_back(dir);
        // Relies on folder being a leading part of source, so that cutting its length leaves the
        // rest of the path.
        files.push_back(dir + source.substr(folder.size()));
    }
    return Lines(platform::clearWriteLeftovers(folders, files));
}

std::string ClearWriteLeftoversOf(const std::string& source) { return Lines(platform::clearWriteLeftoversOf(source)); }

std::string SayOrphanedCopies() { return Lines(platform::clearOrphanedCopies()); }

}  // namespace nwb
