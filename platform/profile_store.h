// The user part of the settings: one text file per user (under
// $XDG_CONFIG_HOME/norvane/, else ~/.config/norvane/). "[section]" lines open
// a section, "key=value" lines hold its values; sections and keys match
// without regard to case. Every read looks at the file as it is now, and
// every write re-reads the file, changes one value and replaces the file
// atomically, so two programs writing different values lose nothing and a
// crash never leaves half a file.
#pragma once
#include <optional>
#include <string>

namespace platform {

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

    // False when the file could not be written (the old file then stays).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInt(const std::string& section, const std::string& key, int value);
    // Removes a key; true when the file holds no such key afterwards.
    bool DeleteKey(const std::string& section, const std::string& key);

private:
    bool Change(const std::string& section, const std::string& key, const std::optional<std::string>& value);
    std::string path_;
};

}  // namespace platform
