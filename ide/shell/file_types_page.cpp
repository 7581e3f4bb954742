/*
 * Edits the page's own copy of the file-type groups, one entry at a time. The static s_folder and
 * s_group select the entry and are shared by all page states, while `patterns` holds its text
 * during editing. SetGroups brings the data in, RefreshGroups then fits the selection to the
 * lists, and GetGroups hands the result out. Edited text returns to its entry through
 * StorePatterns or OnKillActive, so GetGroups sees the last edit only after one of them.
 */
#include "ide/shell/file_types_page.h"

#include <strings.h>

#include <cstdio>

namespace nwb {
namespace {

// `format` must contain "%s", otherwise replace throws. The value is inserted as it is, so a
// percent sign in it has no effect.
std::string Format(const char* format, const std::string& value) {
    std::string out = format;
    out.replace(out.find("%s"), 2, value);
    return out;
}

}  // namespace

int NrFileTypesPageState::s_folder = 0;
int NrFileTypesPageState::s_group = 0;

std::optional<std::string> CheckPatterns(const std::string& patterns) {
    if (patterns.empty()) return std::string(kEmptyTypes);
    if (patterns.find(',') != std::string::npos) return std::string(kCommaInTypes);
    if (patterns.find_first_of("()[]") != std::string::npos) return std::string(kInvalidTypeCharacters);
    // Checks item by item: "*.htm; *.asp" passes, "*.htm;asp" fails and names "asp". Blank items,
    // as in "*.a;;*.b", are accepted.
    size_t start = 0;
    for (;;) {
        const size_t semi = patterns.find(';', start);
        std::string item = patterns.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        item.erase(0, item.find_first_not_of(" \t") == std::string::npos ? item.size() : item.find_first_not_of(" \t"));
        if (!item.empty() && item[0] != '*') return Format(kTypeNeedsStar, item);
        if (semi == std::string::npos) return std::nullopt;
        start = semi + 1;
    }
}

// The length limit counts bytes, not characters. A "(" in a name would end it early when
// ParseFileTypeGroup reads the stored text.
bool IsValidGroupName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxGroupNameLength && name.find_first_of(",;()[]") == std::string::npos;
}

// Appends to the lists already held, so a second call would add the entries again.
void NrFileTypesPageState::SetGroups(const NrFileTypeGroups& groups) {
    for (int f = 0; f < kFileTypeGroupCount; ++f) {
        FileTypeGroup& mine = groups_.Group(f);
        const FileTypeGroup& theirs = groups.Group(f);
        mine.insert(mine.end(), theirs.begin(), theirs.end());
    }
}

void NrFileTypesPageState::GetGroups(NrFileTypeGroups& groups) const {
    for (int f = 0; f < kFileTypeGroupCount; ++f) groups.Group(f) = groups_.Group(f);
}

// The selection may stem from an earlier page with other lists, so both indexes are checked before
// use. An s_group of -1 means the folder has no entry; once it has some, the first is selected.
void NrFileTypesPageState::RefreshGroups() {
    if (s_folder < 0 || s_folder >= kFileTypeGroupCount) s_folder = 0;
    const FileTypeGroup& list = Groups();
    if (list.empty()) {
        s_group = -1;
        patterns.clear();
        return;
    }
    if (s_group < 0 || s_group >= static_cast<int>(list.size())) s_group = 0;
    patterns = list[static_cast<size_t>(s_group)].patterns;
}

void NrFileTypesPageState::StorePatterns() {
    if (s_group >= 0) groups_.Group(s_folder)[static_cast<size_t>(s_group)].patterns = patterns;
}

void NrFileTypesPageState::OnGroupChanged(int group) {
    if (group < 0 || group == s_group || s_group < 0 || group >= static_cast<int>(Groups().size())) return;
    // Has to run before s_group changes, since it stores through the current selection.
    StorePatterns();
    s_group = group;
    patterns = Groups()[static_cast<size_t>(group)].patterns;
}

void NrFileTypesPageState::OnFolderChanged(int folder) {
    if (folder == s_folder || folder < 0 || folder >= kFileTypeGroupCount) return;
    StorePatterns();
    s_folder = folder;
    // RefreshGroups turns this 0 into -1 when the new folder is empty.
    s_group = 0;
    RefreshGroups();
}

// Names are compared without regard to case and only within the current folder. The new entry
// starts without patterns, which OnKillActive refuses until some are entered.
std::optional<std::string> NrFileTypesPageState::AddGroup(const std::string& name) {
    FileTypeGroup& list = groups_.Group(s_folder);
    for (const FileTypeEntry& e : list)
        if (::strcasecmp(e.name.c_str(), name.c_str()) == 0) return Format(kGroupNameExists, name);
    list.push_back({name, ""});
    s_group = static_cast<int>(list.size()) - 1;
    patterns.clear();
    return std::nullopt;
}

void NrFileTypesPageState::OnDelete() {
    FileTypeGroup& list = groups_.Group(s_folder);
    if (list.empty() || s_group < 0) return;
    list.erase(list.begin() + s_group);
    if (list.empty()) {
        s_group = -1;
        patterns.clear();
        return;
    }
    // The following entry moves into the freed index and becomes selected; deleting index 2 of
    // three selects index 0.
    if (s_group >= static_cast<int>(list.size())) s_group = 0;
    patterns = list[static_cast<size_t>(s_group)].patterns;
}

std::optional<std::string> NrFileTypesPageState::OnKillActive() {
    if (s_group >= 0) {
        std::string& stored = groups_.Group(s_folder)[static_cast<size_t>(s_group)].patterns;
        // A change of letter case alone is not stored.
        if (::strcasecmp(stored.c_str(), patterns.c_str()) != 0) stored = patterns;
    }
    for (int f = 0; f < kFileTypeGroupCount; ++f) {
        const FileTypeGroup& list = groups_.Group(f);
        for (size_t g = 0; g < list.size(); ++g) {
            auto failure = CheckPatterns(list[g].patterns);
            if (!failure) continue;
            // The first failing entry of either folder becomes the selection. If it is already
            // selected, `patterns` stays exactly as typed.
            if (f != s_folder || static_cast<int>(g) != s_group) {
                s_folder = f;
                s_group = static_cast<int>(g);
                patterns = list[g].patterns;
            }
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace nwb
