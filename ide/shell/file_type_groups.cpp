#include "ide/shell/file_type_groups.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "ide/project/text_lines.h"
#include "platform/ini_file.h"
#include "platform/profile_store.h"

namespace nwb {
namespace {

std::string Trim(const std::string& s, const char* set) {
    const size_t a = s.find_first_not_of(set);
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(set) - a + 1);
}

// The extension with its dot; none when the file name has no dot.
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

}  // namespace

FileTypeGroup ParseFileTypeGroup(const std::string& value) {
    FileTypeGroup group;
    size_t at = 0;
    while (at < value.size()) {
        const size_t open = value.find('(', at);
        if (open == std::string::npos) break;
        const size_t close = value.find(')', open + 1);
        if (close == std::string::npos) break;
        group.push_back({Trim(value.substr(at, open - at), "\t, "), value.substr(open + 1, close - open - 1)});
        const size_t comma = value.find(',', close + 1);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return group;
}

std::string FormatFileTypeGroup(const FileTypeGroup& group) {
    std::string text;
    for (const auto& e : group) {
        if (!text.empty()) text += ", ";
        text += e.name + "(" + e.patterns + ")";
    }
    return text;
}

void NrFileTypeGroups::LoadFileTypeGroups(const std::string& iniPath) {
    platform::NrIniFile ini(iniPath);
    for (int i = 0; i < kFileTypeGroupCount; ++i) {
        std::string value;
        ini.GetString(kFileTypesSection, kFileTypeGroupKeys[static_cast<size_t>(i)], "", value);
        groups_[static_cast<size_t>(i)] = ParseFileTypeGroup(value);
    }
}

bool NrFileTypeGroups::SaveFileTypeGroups(const std::string& iniPath, std::string* reason) const {
    // One read of the file, then at most one write holding every changed group.
    platform::ProfileStore ini(platform::NrIniFile(iniPath).Path());
    std::vector<size_t> changed;
    for (size_t i = 0; i < groups_.size(); ++i) {
        // A group the file already holds is not written again, so a file the
        // user may not write (beside an installed program) is no failure
        // while the groups are as it says.
        if (ParseFileTypeGroup(ini.GetString(kFileTypesSection, kFileTypeGroupKeys[i], "")) != groups_[i])
            changed.push_back(i);
    }
    if (changed.empty()) return true;
    return ini.Update(
        [&](platform::ProfileEdit& e) {
            for (const size_t i : changed)
                e.WriteString(kFileTypesSection, kFileTypeGroupKeys[i], FormatFileTypeGroup(groups_[i]));
        },
        reason);
}

bool NrFileTypeGroups::IsKnownFileType(const std::string& path) const {
    const std::string extension = LowerCase(ExtensionOf(path));
    // Without an extension an empty pattern item would match; such a file is no web file.
    if (extension.empty()) return false;
    for (const auto& entry : groups_[kWebGroup]) {
        const std::string patterns = LowerCase(entry.patterns);
        const size_t first = patterns.find(extension);
        if (first == std::string::npos) continue;
        size_t at = first;
        while (true) {
            const size_t end = patterns.find(';', at);
            const std::string item = Trim(patterns.substr(at, end == std::string::npos ? std::string::npos : end - at), " \t");
            const size_t found = item.find(extension);
            if (found != std::string::npos && item.substr(found) == extension) return true;
            if (end == std::string::npos) break;
            at = end + 1;
        }
    }
    return false;
}

}  // namespace nwb
