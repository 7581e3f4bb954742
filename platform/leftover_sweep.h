// The clearing of what killed writes left (platform/leftover_names.h names
// it): what provably holds nothing the user lacks is removed, the rest is
// answered for the user to be told where it lies. A leftover some process is
// still writing (it holds the writer's lock) is neither removed nor named.
#pragma once
#include <string>
#include <vector>

namespace platform {

// What a write killed half way left, to be said to the user.
struct WriteLeftover {
    std::string path;  // the leftover
    std::string file;  // the file it was written for (empty when that is not known)
    bool keptCopy;     // the old content of `file` written in place, else content never put in place
    bool fileGone = false;  // a kept copy whose file is no longer where it was, nor found elsewhere yet
};

// Looks in each of `folders` for what killed writes left there, whatever file
// it was for, and in the user's kept-copy folders (keptCopyFolder, and
// earlierKeptCopyFolder for copies earlier builds kept) for the copies of files
// in those folders, matched by each file's key (keptCopyOf) or tied by their
// records to a file of the name the record gives;
// beside its file another user's leftover counts as well (leftoverCounts). Every
// folder is read once; the system's temporary folder itself is never read. A temporary left half written, or
// holding what its file holds, goes; so does a replaced file's second name and a kept
// copy its file still equals; the rest is answered, a kept copy with its file.
// A copy whose record ties it to one of `files` (a project's sources: another
// name of one, a folder renamed, a stick mounted elsewhere) is named with it.
std::vector<WriteLeftover> clearWriteLeftovers(const std::vector<std::string>& folders,
                                               const std::vector<std::string>& files = {});
std::vector<WriteLeftover> clearWriteLeftovers(const std::string& folder);

// The kept copies whose records (kept_copy_record.h) name a file no longer
// there: each is answered with the file it was made for, to be said at the
// start. A copy never whole goes with its record; so does a record whose copy
// was taken away.
std::vector<WriteLeftover> clearOrphanedCopies();

// The same for the one file at `path`: only what was left for it; a kept copy
// whose record ties it to that file counts wherever it lies (another name of the
// file, a folder renamed, a stick mounted elsewhere).
std::vector<WriteLeftover> clearWriteLeftoversOf(const std::string& path);

}  // namespace platform
