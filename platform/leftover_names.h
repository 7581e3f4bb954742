// The names a write gives its files while it is under way, their reading back,
// and the marks by which another process tells a write in progress from what a
// killed one left.
#pragma once
#include <sys/stat.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The endings of what a killed write leaves: the temporary with the new content
// ("<pattern's letters><number>.<file's name>.nvnew"), the second name of the
// file a temporary is renamed over, kept for a put back until the commit ends
// ("<letters><number>.<file's name>.nvbak"), and, for a file written in place,
// the copy of its old content ("nvk<number>.<file's key>.<file's name>.nvold",
// beside it or in the user's kept-copy folder). The file's name is left out
// when the whole would be too long for a name. While a temporary or a copy is
// being written its mode is 0, so one left half written is known, and its
// writer holds a shared lock on it, so a live write is told from a killed one.
// Where a file system keeps no mode 0 (or makes no nameless file), the name
// itself says so: kUnfinishedMark follows the number until the file is whole.
inline constexpr const char* kNewContentSuffix = ".nvnew";
inline constexpr const char* kReplacedSuffix = ".nvbak";
inline constexpr const char* kKeptCopySuffix = ".nvold";
inline constexpr const char* kKeptCopyPattern = "nvkXXXXXX";
inline constexpr const char* kKeptCopyFolderPrefix = "nvkept-";
inline constexpr char kUnfinishedMark = '~';

// The folder that keeps the old content of files written in place whose own
// folder takes no file, and the records of every kept copy
// (kept_copy_record.h): the user's own, where a crash and the reboot after it
// keep it ($XDG_STATE_HOME/norvane/kept/, else ~/.local/state/norvane/kept/,
// mode 0700); it is removed again once empty. `make` creates it when missing.
// Empty (errno set) when it is not there or is not this user's alone (a link,
// another owner, open to others): nothing is kept in it nor read from it.
// `tried` receives its path either way.
std::string keptCopyFolder(bool make, std::string* tried = nullptr);
inline constexpr const char* kKeptCopyFolderName = "norvane/kept/";

// Where earlier builds kept such copies: "nvkept-<uid>/" in the system's
// temporary folder ($TMPDIR, else /tmp). Read, never written; empty as above.
std::string earlierKeptCopyFolder();

// The key a name carries: 16 hex digits of a text, made as the text comes.
inline constexpr std::size_t kKeyDigits = 16;
class TextKey {
public:
    void add(std::string_view text);
    std::string digits() const;

private:
    unsigned long long hash_ = 14695981039346656037ull;
};
std::string keyOf(std::string_view text);

enum class LeftoverKind { NewContent, Replaced, KeptCopy };

struct LeftoverName {
    LeftoverKind kind;
    std::string key;   // a kept copy's: the identity of the file it was made for
    std::string file;  // the file's name, empty when it did not fit
    bool unfinished = false;  // named as still being written (kUnfinishedMark)
};

// A name a write gives, read back; nothing for any other name.
std::optional<LeftoverName> parseLeftover(const std::string& name);

// What follows the number in a leftover's name for the file `real`.
std::string leftoverSuffix(const std::string& real, std::size_t patternSize, LeftoverKind kind,
                           const std::string& key = {});

// The identity of the file at `path` that its kept copy carries: its full path
// with every link resolved, as 16 hex digits; empty when there is no such file.
// Neither its device nor its file number is part of it: a stick plugged into
// another port, an image on another loop device or a file system mounted again
// gives the same file others, and its copy must still be found.
std::string fileKey(const std::string& path);

// The keys a kept copy of the file at `path` may carry: today's, and the one
// copies were made with before (the full path with the device and file
// number), which still names the file as long as it has not moved.
struct FileKeys {
    std::string now;
    std::string earlier;
    bool has(const std::string& key) const { return !key.empty() && (key == now || key == earlier); }
};
FileKeys fileKeys(const std::string& path);

// Whether a kept copy named so holds the old content of the file called `name`
// (its keys `keys`). Beside the file, in its folder, its name says so whatever
// path the file had when it was made (the folder moved, the stick mounted
// elsewhere); a copy whose file's name did not fit in its own is known by its
// key. Away from it, in the user's kept-copy folder, where files of the same
// name from any folder meet, only its key counts.
bool keptCopyOf(const LeftoverName& copy, bool beside, const std::string& name, const FileKeys& keys);

// Whether a leftover owned as `leftover` says anything about a file in a
// folder `folder`: one of another user's counts too (a file shared with others,
// or on a stick whose owners the mount sets, is written in place by whoever
// saves it), except in a folder where others may put files but not replace
// them (the sticky bit), where another's leftover may have been put there to
// be taken for the user's own text.
bool leftoverCounts(const struct stat& leftover, const struct stat& folder);

// The files (device and inode) some process holds a lock on now, as the
// system lists them; a system that lists none answers unknown, and each file
// is then asked on its own.
class HeldFiles {
public:
    HeldFiles();
    // `st` is of the leftover at `path`.
    bool held(const std::string& path, const struct stat& st) const;

private:
    struct Entry {
        unsigned major, minor;
        unsigned long long inode;
        bool operator<(const Entry& o) const;
    };
    bool known_ = false;
    std::vector<Entry> entries_;  // sorted
};

}  // namespace platform
