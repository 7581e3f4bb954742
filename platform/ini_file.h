// NrIniFile: one settings file named by its full path, read and written a
// value at a time. Sections and keys match without regard to case, values may
// be of any length, and a write replaces the file atomically (a failed write
// keeps the old file).
#pragma once
#include <string>

namespace platform {

class NrIniFile {
public:
    // An empty path names the file after the running program: its folder,
    // then its base name followed by ".ini".
    explicit NrIniFile(std::string path = {});

    const std::string& Path() const { return path_; }

    // out receives the value, or `def` when the file has none; true when out differs from `def`.
    bool GetString(const std::string& section, const std::string& key, const std::string& def,
                   std::string& out) const;
    // False when the file could not be written; `reason` then receives the system's reason.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                     std::string* reason = nullptr);

    // The ini path of a program file: "/opt/nv/nwb" gives "/opt/nv/nwb.ini".
    static std::string IniPathOfProgram(const std::string& programPath);

private:
    std::string path_;
};

}  // namespace platform
