// The machine part of the settings: a read-only text file in the installation
// folder. A section "[Software\Norvane\Kivo]" is a key path, "name = value"
// lines its values; a key's subkeys are the sections one level below it, in
// the order the file first names them. Keys and value names compare without
// case. Lines starting with ';' or '#' are comments. Only ever read. The IDE
// and the tool libraries it loads (the kernel generator) read the same file.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

class MachineProfile {
public:
    MachineProfile() = default;
    // Reads the file; a missing or unreadable file gives an empty profile (false).
    bool Load(const std::string& path);
    void Parse(const std::string& text);

    bool HasKey(const std::string& key) const;
    std::vector<std::string> Subkeys(const std::string& key) const;
    std::optional<std::string> Value(const std::string& key, const std::string& name) const;

private:
    struct Section {
        std::string key;
        std::vector<std::pair<std::string, std::string>> values;
    };
    std::vector<Section> sections_;
};

}  // namespace platform
