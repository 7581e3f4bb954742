// The sweep of what killed writes left: every folder read once, each leftover
// judged against the file it was written for.
#include "platform/leftover_sweep.h"

#include "platform/leftover_names.h"
#include "platform/outfile.h"
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

namespace platform {
namespace {

// A name longer than this may have been left out of its leftovers' names.
constexpr std::size_t kLongName = NAME_MAX - 40;

std::string asFolder(const std::string& folder) {
    return folder.empty() ? std::string("./") : folder.back() == '/' ? folder : folder + "/";
}

bool readAll(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool sameContent(const std::string& a, const std::string& b) {
    std::string ta, tb;
    return readAll(a, ta) && readAll(b, tb) && ta == tb;
}

// Cheap first look, before any copy of the name: a leftover's name ends ".nv" and three letters.
bool maybeLeftover(const char* name) {
    const std::size_t n = std::strlen(name);
    return n > 6 && name[n - 6] == '.' && name[n - 5] == 'n' && name[n - 4] == 'v';
}

bool regularFile(const std::string& path, struct stat* st) {
    return ::stat(path.c_str(), st) == 0 && S_ISREG(st->st_mode);
}

// A folder swept, as read once.
struct Folder {
    std::string dir;
    std::vector<std::string> names;  // sorted
    struct stat st;
    bool has(const std::string& name) const { return std::binary_search(names.begin(), names.end(), name); }
};

struct Candidate {
    std::string path;
    const Folder* folder;  // where it lies; null for the kept-copy folder when not swept itself
    bool away;             // in the kept-copy folder: a copy of a file anywhere
    LeftoverName name;
    struct stat st;
};

class Sweep {
public:
    // `only`: the one file whose leftovers count (its path as given), else every one in the folders.
    Sweep(const std::vector<std::string>& folders, std::optional<std::string> only) : only_(std::move(only)) {
        const std::string temp = keptCopyFolder(false);
        struct stat tempSt;
        const bool tempThere = !temp.empty() && ::stat(temp.c_str(), &tempSt) == 0;
        std::set<std::pair<dev_t, ino_t>> seen;
        bool tempSwept = false;
        for (const std::string& f : folders) {
            const std::string dir = asFolder(f);
            struct stat st;
            if (::stat(dir.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
            folders_.push_back({dir, list(dir, true), st});
            if (tempThere && st.st_dev == tempSt.st_dev && st.st_ino == tempSt.st_ino) {
                tempSwept = true;
                tempIndex_ = folders_.size() - 1;
            }
        }
        if (only_) {
            onlyKeys_ = fileKeys(*only_);
            onlyName_ = nameOf(*only_);
        }
        for (std::size_t i = 0; i < folders_.size(); ++i)
            take(folders_[i].dir, &folders_[i], i == tempIndex_, folders_[i].names);
        if (!tempSwept && tempThere) {
            take(temp, nullptr, true, list(temp, false));
            keptFolder_ = temp;
        }
        // Said in an order that does not depend on the disk.
        std::sort(candidates_.begin(), candidates_.end(),
                  [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
    }

    std::vector<WriteLeftover> run() {
        // The locks are read after every leftover was found: a write under way when it was found still holds its lock.
        const HeldFiles held;
        std::vector<WriteLeftover> kept;
        for (const Candidate& c : candidates_) {
            if (held.held(c.path, c.st)) continue;
            judge(c, kept);
        }
        // The user's kept-copy folder goes once it holds nothing (a write about to use it makes it again).
        if (!keptFolder_.empty()) (void)::rmdir(keptFolder_.c_str());
        return kept;
    }

private:
    static std::string nameOf(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // A folder's names (`all`), or only those a write gives.
    static std::vector<std::string> list(const std::string& dir, bool all) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (all || (maybeLeftover(e->d_name) && parseLeftover(e->d_name))) names.emplace_back(e->d_name);
            ::closedir(d);
        }
        if (all) std::sort(names.begin(), names.end());
        return names;
    }

    // Whether a leftover naming `file` (empty: named by no file) can be the one file's.
    bool forTheOne(const std::string& file) const {
        if (!only_) return true;
        return file.empty() ? onlyName_.size() > kLongName : file == onlyName_;
    }

    void take(const std::string& dir, const Folder* folder, bool away, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            std::optional<LeftoverName> parsed = parseLeftover(name);
            if (!parsed) continue;
            // Away from its file's folder only a kept copy lies, and only its file's open looks at it.
            if (folder == nullptr && parsed->kind != LeftoverKind::KeptCopy) continue;
            if (!forTheOne(parsed->file)) continue;
            if (only_ && parsed->kind == LeftoverKind::KeptCopy && !keptCopyOf(*parsed, !away, onlyName_, onlyKeys_))
                continue;
            Candidate c{dir + name, folder, away, std::move(*parsed), {}};
            if (::lstat(c.path.c_str(), &c.st) != 0 || !S_ISREG(c.st.st_mode)) continue;
            // The kept-copy folder is the user's alone: only the user's own files there. Beside the
            // files, another user's leftover is about the same file.
            if ((folder == nullptr || away) ? c.st.st_uid != ::geteuid() : !leftoverCounts(c.st, folder->st)) continue;
            candidates_.push_back(std::move(c));
        }
    }

    // The file a kept copy was made for, by its identity: beside it, or for one in the
    // kept-copy folder, in any folder swept.
    std::optional<std::string> ownerOf(const Candidate& c) {
        if (only_) return *only_;  // taken only when it is the one file's (keptCopyOf)
        if (!c.away) return matches(*c.folder, c.name, true);
        if (c.name.file.empty()) {
            for (const Folder& folder : folders_)
                if (std::optional<std::string> owner = matches(folder, c.name, false)) return owner;
            return std::nullopt;
        }
        // Only the folders that hold a file of that name, found through one index of every name.
        if (byName_.empty())
            for (const Folder& folder : folders_)
                for (const std::string& name : folder.names) byName_[name].push_back(&folder);
        const auto found = byName_.find(c.name.file);
        if (found == byName_.end()) return std::nullopt;
        for (const Folder* folder : found->second)
            if (std::optional<std::string> owner = matches(*folder, c.name, false)) return owner;
        return std::nullopt;
    }

    // The file of `folder` a copy named so was made for (`beside`: the copy lies in that folder).
    // Keys are worked out once a file, and only where the name does not decide.
    std::optional<std::string> matches(const Folder& folder, const LeftoverName& name, bool beside) {
        const auto keyed = [this](const std::string& path) -> const FileKeys& {
            auto it = keys_.find(path);
            if (it == keys_.end()) it = keys_.emplace(path, fileKeys(path)).first;
            return it->second;
        };
        if (!name.file.empty()) {
            if (!folder.has(name.file)) return std::nullopt;
            const std::string path = folder.dir + name.file;
            if (keptCopyOf(name, beside, name.file, beside ? FileKeys{} : keyed(path))) return path;
            return std::nullopt;
        }
        for (const std::string& file : folder.names)
            if (file.size() > kLongName && keptCopyOf(name, beside, file, keyed(folder.dir + file)))
                return folder.dir + file;
        return std::nullopt;
    }

    void judge(const Candidate& c, std::vector<WriteLeftover>& kept) {
        // Marked by its mode, or where the file system keeps none, by its name.
        const bool halfWritten = (c.st.st_mode & 07777) == 0 || c.name.unfinished;
        const std::string file =
            c.name.file.empty() || c.folder == nullptr ? std::string() : c.folder->dir + c.name.file;
        struct stat target;
        const bool hasFile = !file.empty() && regularFile(file, &target);
        switch (c.name.kind) {
            case LeftoverKind::NewContent:
                // Judged by what it holds: a file time may be rounded (2 s on some disks) or set ahead.
                if (halfWritten || (hasFile && sameContent(c.path, file)))
                    remove(c);
                else
                    kept.push_back({c.path, file, false});
                return;
            case LeftoverKind::Replaced:
                // The file's second name (the rename not yet done), or its old self replaced by a
                // whole new file (the rename done): either way the file holds what was asked.
                if (hasFile || halfWritten)
                    remove(c);
                else
                    kept.push_back({c.path, std::string(), false});
                return;
            case LeftoverKind::KeptCopy: {
                const std::optional<std::string> owner = ownerOf(c);
                if (!owner) {
                    // Not this open's: one in the kept-copy folder is left to its own file's open. One
                    // beside files none of which is its own any more is named, unless never whole (the
                    // file is written only once its copy is).
                    if (c.away) return;
                    if (halfWritten)
                        remove(c);
                    else
                        kept.push_back({c.path, std::string(), false});
                    return;
                }
                if (halfWritten || sameContent(c.path, *owner))
                    remove(c);
                else
                    kept.push_back({c.path, *owner, true});
                return;
            }
        }
    }

    // Only the very leftover judged: a name taken again meanwhile is another write's.
    static void remove(const Candidate& c) {
        struct stat now;
        if (::lstat(c.path.c_str(), &now) == 0 && now.st_dev == c.st.st_dev && now.st_ino == c.st.st_ino)
            ::unlink(c.path.c_str());
    }

    std::optional<std::string> only_;
    FileKeys onlyKeys_;
    std::string onlyName_;
    std::vector<Folder> folders_;
    std::string keptFolder_;  // read on its own
    std::size_t tempIndex_ = static_cast<std::size_t>(-1);  // the kept-copy folder among them
    std::vector<Candidate> candidates_;
    std::map<std::string, FileKeys> keys_;                                // a file's path: its keys
    std::unordered_map<std::string, std::vector<const Folder*>> byName_;  // a name: the folders holding it
};

}  // namespace

std::vector<WriteLeftover> clearWriteLeftovers(const std::vector<std::string>& folders) {
    return Sweep(folders, std::nullopt).run();
}

std::vector<WriteLeftover> clearWriteLeftovers(const std::string& folder) {
    return clearWriteLeftovers(std::vector<std::string>{folder});
}

std::vector<WriteLeftover> clearWriteLeftoversOf(const std::string& path) {
    // A link's leftovers lie beside the file it names.
    const std::string real = outputTarget(path);
    return Sweep({folderOf(real)}, real).run();
}

}  // namespace platform
