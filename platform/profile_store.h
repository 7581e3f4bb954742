// The user part of the settings: one text file per user (under
// $XDG_CONFIG_HOME/norvane/, else ~/.config/norvane/). "[section]" lines open
// a section, "key=value" lines hold its values; sections and keys match
// without regard to case. A read answers from the file as it is now: the
// store keeps the lines it read last and reads again only when the file's
// identity (device, inode, size, modification time) has changed. Every update
// re-reads the file under a lock file, applies its changes and, only when the
// text changed, replaces the file atomically, so two programs writing
// different values lose nothing and a crash never leaves half a file. A
// symbolic link is followed (the link stays, its target gets the text); a
// profile that is no regular file (a FIFO, a device, a folder) reads as empty
// and is never opened or written.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The profile's lines while an update holds the lock: reads see the changes
// made so far.
class ProfileEdit {
public:
    std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
    // A value that is not a whole number reads as `def`.
    int GetInt(const std::string& section, const std::string& key, int def) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInt(const std::string& section, const std::string& key, int value);
    void DeleteKey(const std::string& section, const std::string& key);

private:
    friend class ProfileStore;
    explicit ProfileEdit(std::vector<std::string>& lines) : lines_(lines) {}
    void Change(const std::string& section, const std::string& key, const std::optional<std::string>& value);
    std::vector<std::string>& lines_;
};

class ProfileStore {
public:
    explicit ProfileStore(std::string path) : path_(std::move(path)) {}

    // The default file of `name` ("nwb" gives .../norvane/nwb.ini).
    static std::string DefaultPath(const std::string& name);

    const std::string& Path() const { return path_; }

    std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a whole number reads as `def`.
    int GetInt(const std::string& section, const std::string& key, int def) const;

    // False when the file could not be written (the old file then stays);
    // `reason` then receives why, as for Update.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                     std::string* reason = nullptr);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    // Removes a key; true when the file holds no such key afterwards.
    bool DeleteKey(const std::string& section, const std::string& key);

    // Several changes with one read and at most one write: `change` edits the
    // lines read under the lock; the file is replaced only when they differ
    // from what was read. False when the file had to be written and could not;
    // `reason` then receives the system's reason, naming the folder where no
    // file could be made ("cannot create a file in <folder>: Permission
    // denied"). A file that cannot be written but already holds the values is
    // no failure: nothing is lost.
    bool Update(const std::function<void(ProfileEdit&)>& change, std::string* reason = nullptr);

private:
    // What tells one version of the file from another without reading it.
    struct Stamp {
        bool regular = false;  // false: absent or no regular file
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedSec = 0, modifiedNsec = 0;
        bool operator==(const Stamp&) const = default;
    };
    // Of the open file `fd`, or of `path` when fd is negative.
    static Stamp StampOf(int fd, const std::string& path);
    static std::vector<std::string> ReadProfile(const std::string& path, Stamp& stamp);
    std::vector<std::string> Lines() const;

    std::string path_;
    mutable std::mutex mutex_;  // guards the cache below
    mutable bool cached_ = false;
    mutable Stamp stamp_;
    mutable std::vector<std::string> lines_;
};

}  // namespace platform
