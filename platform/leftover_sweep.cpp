// The sweep of what killed writes left: every folder read once, each leftover
// judged against the file it was written for.
#include "platform/leftover_sweep.h"

#include "platform/kept_copy_record.h"
#include "platform/file_identity.h"
#include "platform/folder_reader.h"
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

bool sameContent(const std::string& a, const std::string& b) {
    const std::optional<std::string> ta = readWholeFile(a);
    if (!ta) return false;
    const std::optional<std::string> tb = readWholeFile(b);
    return tb && *ta == *tb;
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
    std::optional<std::string> owner;  // the file its record ties it to, where its name does not
};

class Sweep {
public:
    // `only`: the one file whose leftovers count (its path as given), else every one in the folders.
    // `files`: files a record may tie a copy to besides those of its file's name in the folders.
    Sweep(const std::vector<std::string>& folders, std::optional<std::string> only,
          const std::vector<std::string>& files = {})
        : only_(std::move(only)), files_(files) {
        // Today's kept-copy folder, and the one earlier builds kept copies in.
        std::vector<std::pair<std::string, struct stat>> kept;
        for (const std::string& k : {keptCopyFolder(false), earlierKeptCopyFolder()}) {
            struct stat st;
            if (!k.empty() && ::stat(k.c_str(), &st) == 0) kept.push_back({k, st});
        }
        const auto keptOne = [&kept](const struct stat& st) {
            return std::any_of(kept.begin(), kept.end(), [&st](const auto& k) {
                return k.second.st_dev == st.st_dev && k.second.st_ino == st.st_ino;
            });
        };
        std::set<std::pair<dev_t, ino_t>> seen;
        std::vector<bool> away;
        for (const std::string& f : folders) {
            const std::string dir = asFolder(f);
            struct stat st;
            if (::stat(dir.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
            folders_.push_back({dir, list(dir, true), st});
            away.push_back(keptOne(st));
        }
        if (only_) {
            onlyKeys_ = fileKeys(*only_);
            onlyName_ = nameOf(*only_);
        }
        for (std::size_t i = 0; i < folders_.size(); ++i) take(folders_[i].dir, &folders_[i], away[i], folders_[i].names);
        for (const auto& k : kept) {
            if (seen.count({k.second.st_dev, k.second.st_ino}) != 0) continue;
            take(k.first, nullptr, true, list(k.first, false));
            keptFolders_.push_back(k.first);
        }
        takeRecorded();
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
        // A kept-copy folder goes once it holds nothing (a write about to use it makes it again).
        for (const std::string& folder : keptFolders_) (void)::rmdir(folder.c_str());
        return kept;
    }

private:
    // A folder's names (`all`), or only those a write gives.
    static std::vector<std::string> list(const std::string& dir, bool all) {
        std::vector<std::string> names;
        if (const FolderReader d = openFolderReader(dir)) {
            while (const dirent* e = ::readdir(d.get()))
                if (all || (maybeLeftover(e->d_name) && parseLeftover(e->d_name))) names.emplace_back(e->d_name);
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
            Candidate c{dir + name, folder, away, std::move(*parsed), {}, std::nullopt};
            if (::lstat(c.path.c_str(), &c.st) != 0 || !S_ISREG(c.st.st_mode)) continue;
            // The kept-copy folder is the user's alone: only the user's own files there. Beside the
            // files, another user's leftover is about the same file.
            if ((folder == nullptr || away) ? c.st.st_uid != ::geteuid() : !leftoverCounts(c.st, folder->st)) continue;
            candidates_.push_back(std::move(c));
        }
    }

    // The copies records tie to a file swept where their names do not: the one file (by any
    // tie), or a file of the name the record gives in a folder swept.
    void takeRecorded() {
        records_ = readKeptCopyRecords();
        std::map<std::pair<dev_t, ino_t>, std::size_t> taken;
        for (std::size_t i = 0; i < candidates_.size(); ++i)
            taken[{candidates_[i].st.st_dev, candidates_[i].st.st_ino}] = i;
        for (const KeptCopyRecord& r : records_) {
            const std::optional<std::string> copy = locateKeptCopy(r);
            if (!copy) continue;
            Candidate c{*copy, nullptr, true, {}, {}, std::nullopt};
            std::optional<LeftoverName> parsed = parseLeftover(nameOf(r.copy));
            if (!parsed || parsed->kind != LeftoverKind::KeptCopy) continue;
            if (::lstat(c.path.c_str(), &c.st) != 0 || !S_ISREG(c.st.st_mode) || c.st.st_uid != ::geteuid()) continue;
            const auto already = taken.find({c.st.st_dev, c.st.st_ino});
            // One found by its name already is its file's open's (a copy beside its file, or one whose key is its file's).
            if (already != taken.end() && (only_ || !candidates_[already->second].away)) continue;
            if (only_) {
                if (keptCopyTie(r, *only_, c.path) != KeptCopyTie::None) c.owner = *only_;
            } else {
                if (byName_.empty()) indexNames();
                std::vector<std::string> files = files_;
                const auto found = byName_.find(nameOf(r.file));
                if (found != byName_.end())
                    for (const Folder* folder : found->second) files.push_back(folder->dir + nameOf(r.file));
                if (const std::optional<std::size_t> owner = keptCopyOwnerAmong(r, files, c.path))
                    c.owner = files[*owner];
            }
            if (!c.owner) continue;
            if (already != taken.end()) {
                candidates_[already->second].owner = c.owner;
                continue;
            }
            c.name = std::move(*parsed);
            taken[{c.st.st_dev, c.st.st_ino}] = candidates_.size();
            candidates_.push_back(std::move(c));
        }
    }

    void indexNames() {
        for (const Folder& folder : folders_)
            for (const std::string& name : folder.names) byName_[name].push_back(&folder);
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
        if (byName_.empty()) indexNames();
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
                const std::optional<std::string> owner = c.owner ? c.owner : ownerOf(c);
                if (!owner) {
                    // Not this open's: one in the kept-copy folder is left to its own file's open. One
                    // beside files none of which is its own any more is named, unless never whole (the
                    // file is written only once its copy is).
                    if (c.away) return;
                    if (halfWritten) {
                        remove(c);
                        return;
                    }
                    kept.push_back({c.path, std::string(), false});
                    // Its record follows it to where it lies now, for the start to name it with its file.
                    if (const KeptCopyRecord* r = recordOfCopy(records_, c.path))
                        if (fullPathOf(c.path) != r->copy) retargetKeptCopyRecord(*r, c.path, std::string());
                    return;
                }
                if (halfWritten || sameContent(c.path, *owner)) {
                    remove(c);
                    return;
                }
                kept.push_back({c.path, *owner, true});
                // Its record follows the file and the copy to where they are now: the next
                // start does not take it for an orphan.
                if (const KeptCopyRecord* r = recordOfCopy(records_, c.path))
                    if (fullPathOf(c.path) != r->copy || keptCopyTie(*r, *owner, c.path) != KeptCopyTie::Path)
                        retargetKeptCopyRecord(*r, c.path, *owner);
                return;
            }
        }
    }

    // Only the very leftover judged: a name taken again meanwhile is another write's. A copy's
    // record goes with it.
    void remove(const Candidate& c) {
        struct stat now;
        if (::lstat(c.path.c_str(), &now) == 0 && now.st_dev == c.st.st_dev && now.st_ino == c.st.st_ino) {
            ::unlink(c.path.c_str());
            if (c.name.kind == LeftoverKind::KeptCopy)
                if (const KeptCopyRecord* r = recordOfCopy(records_, c.path)) ::unlink(r->record.c_str());
        }
    }

    std::optional<std::string> only_;
    std::vector<std::string> files_;
    FileKeys onlyKeys_;
    std::string onlyName_;
    std::vector<Folder> folders_;
    std::vector<std::string> keptFolders_;  // the kept-copy folders read on their own
    std::vector<KeptCopyRecord> records_;
    std::vector<Candidate> candidates_;
    std::map<std::string, FileKeys> keys_;                                // a file's path: its keys
    std::unordered_map<std::string, std::vector<const Folder*>> byName_;  // a name: the folders holding it
};

}  // namespace

std::vector<WriteLeftover> clearWriteLeftovers(const std::vector<std::string>& folders,
                                               const std::vector<std::string>& files) {
    return Sweep(folders, std::nullopt, files).run();
}

std::vector<WriteLeftover> clearWriteLeftovers(const std::string& folder) {
    return clearWriteLeftovers(std::vector<std::string>{folder});
}

std::vector<WriteLeftover> clearOrphanedCopies() {
    std::vector<WriteLeftover> orphans;
    const std::vector<KeptCopyRecord> records = readKeptCopyRecords();
    const HeldFiles held;
    for (const KeptCopyRecord& r : records) {
        const std::optional<std::string> copy = locateKeptCopy(r);
        struct stat st;
        if (!copy || ::lstat(copy->c_str(), &st) != 0) {
            // The copy taken away: its record goes too. Where its folder is not there (a stick
            // out, a folder moved away) the copy may still be, and the record stays.
            struct stat folder;
            if (::stat(asFolder(folderOf(r.copy)).c_str(), &folder) == 0) ::unlink(r.record.c_str());
            continue;
        }
        if (!S_ISREG(st.st_mode) || held.held(*copy, st)) continue;
        const std::optional<LeftoverName> name = parseLeftover(nameOf(*copy));
        if ((st.st_mode & 07777) == 0 || (name && name->unfinished)) {
            // Never whole: its file was never touched.
            ::unlink(copy->c_str());
            ::unlink(r.record.c_str());
            continue;
        }
        // Its file's open names it with the file.
        if (fileIdentities().identify(r.file)) continue;
        orphans.push_back({*copy, r.file, true, true});
    }
    return orphans;
}

std::vector<WriteLeftover> clearWriteLeftoversOf(const std::string& path) {
    // A link's leftovers lie beside the file it names.
    const std::string real = outputTarget(path);
    return Sweep({folderOf(real)}, real).run();
}

}  // namespace platform
