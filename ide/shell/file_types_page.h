// The Options sheet's "File Types" page (3937) as a plain state: the page's
// copy of the two file-type groups, the folder and group shown (remembered
// for the program's run), the syntax checks of patterns and names, and what
// Add, Delete and leaving the page do. The Qt page shows it.
#pragma once
#include <optional>
#include <string>

#include "ide/shell/file_type_groups.h"

namespace nwb {

inline constexpr size_t kMaxGroupNameLength = 512;
inline constexpr const char* kGroupNameExists = "File type '%s' is already in the list";
inline constexpr const char* kInvalidGroupName = "Invalid group name";
inline constexpr const char* kEmptyTypes = "Included file types can not be empty!";
inline constexpr const char* kCommaInTypes = "Types should be seperated by a semicolon, ';'";
inline constexpr const char* kInvalidTypeCharacters = "Types contain invalid characters";
inline constexpr const char* kTypeNeedsStar = "%s type should be prefixed by '*'";

// The first failure of one group's patterns, or none.
std::optional<std::string> CheckPatterns(const std::string& patterns);
// Whether a name may name a group: not empty, at most 512 characters and
// none of ",;()[]" (uniqueness is the page's check).
bool IsValidGroupName(const std::string& name);

class NrFileTypesPageState {
public:
    // The selected folder and group, kept for the program's run.
    static int s_folder;
    static int s_group;

    // SetGroups appends the frame's lists; GetGroups replaces them.
    void SetGroups(const NrFileTypeGroups& groups);
    void GetGroups(NrFileTypeGroups& groups) const;

    // The group index becomes valid for the folder shown (0 when past the
    // end, -1 without groups); the patterns shown follow it.
    void RefreshGroups();
    int Folder() const { return s_folder; }
    int Group() const { return s_group; }
    const FileTypeGroup& Groups() const { return groups_.Group(s_folder); }
    // The edit's text, kept here while it is typed.
    std::string patterns;
    bool PatternsEnabled() const { return s_group >= 0; }

    void OnGroupChanged(int group);
    void OnFolderChanged(int folder);
    // Add step 1: the typed patterns go with the group shown.
    void StorePatterns();
    // Add steps 3-4 with the dialog's name: the duplicate message (the dialog
    // is shown again), or none when the group was added and selected.
    std::optional<std::string> AddGroup(const std::string& name);
    void OnDelete();

    // Leaving the page: the failing group's message, after which that group
    // is the one shown; none when the page may be left.
    std::optional<std::string> OnKillActive();

private:
    NrFileTypeGroups groups_;
};

}  // namespace nwb
