// The two file-type groups of the frame, "WEB" (which files of a project are
// web files) and "OTHER": ordered (name, patterns) pairs, kept in section
// "FILE TYPES" of "nwb.ini" as name(patterns) entries joined with ", ".
#pragma once
#include <array>
#include <string>
#include <vector>

namespace nwb {

struct FileTypeEntry {
    std::string name;
    std::string patterns;  // ";"-separated items such as *.htm
    bool operator==(const FileTypeEntry&) const = default;
};
using FileTypeGroup = std::vector<FileTypeEntry>;

enum FileTypeGroupIndex : int { kWebGroup = 0, kOtherGroup = 1 };
inline constexpr int kFileTypeGroupCount = 2;
inline constexpr const char* kFileTypesSection = "FILE TYPES";
inline constexpr std::array<const char*, kFileTypeGroupCount> kFileTypeGroupKeys = {"WEB", "OTHER"};

// One stored value as entries: name before "(", patterns up to ")", the next
// entry after the following ","; an entry without "(" or ")" ends the list.
FileTypeGroup ParseFileTypeGroup(const std::string& value);
std::string FormatFileTypeGroup(const FileTypeGroup& group);

class NrFileTypeGroups {
public:
    void LoadFileTypeGroups(const std::string& iniPath);
    // Every group the file does not already hold is written, an empty one as
    // an empty value (so a group the user emptied stays empty). False when the
    // file could not be written; `reason` then receives the system's reason.
    bool SaveFileTypeGroups(const std::string& iniPath, std::string* reason = nullptr) const;
    // Whether the path's extension is one of the "WEB" group's patterns
    // (without regard to case). A path without extension is never a web file.
    bool IsKnownFileType(const std::string& path) const;

    FileTypeGroup& Group(int index) { return groups_[static_cast<size_t>(index)]; }
    const FileTypeGroup& Group(int index) const { return groups_[static_cast<size_t>(index)]; }

private:
    std::array<FileTypeGroup, kFileTypeGroupCount> groups_;
};

}  // namespace nwb
