/*
 * Reads one level of a folder and splits its entries into sub-folders, which bypass the patterns,
 * and files, which must match at least one. Names come back in their own spelling and without the
 * folder's path; lower-casing serves only the comparison. The UTF-8 helpers then let a caller pick
 * out names the toolkit cannot keep.
 */
#include "ide/shell/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <strings.h>

#include "ide/shell/find_in_files.h"
#include "ide/shell/shown_text.h"

namespace nwb {
namespace {

// Changes ASCII letters only, so the bytes of multi-byte characters stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    size_t start = 0;
    // "*.asm; *.S" has size 10: the pieces end at 5 and 10, giving "*.asm" and "*.s", and start =
    // 11 ends the loop. Blank pieces are dropped.
    while (start <= patterns.size()) {
        const size_t semi = std::min(patterns.find(';', start), patterns.size());
        std::string p = patterns.substr(start, semi - start);
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        while (!p.empty() && blank(p.front())) p.erase(p.begin());
        while (!p.empty() && blank(p.back())) p.pop_back();
        if (!p.empty()) out.push_back(Lower(p));
        start = semi + 1;
    }
    return out;
}

void SortByName(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        // The byte comparison gives names that differ only in case a fixed order: "A.s" before
        // "a.s".
        return c != 0 ? c < 0 : a < b;
    });
}

}  // namespace

FolderListing ListFolder(const std::string& folder, const std::string& patterns) {
    FolderListing listing;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return listing;
    const std::vector<std::string> wanted = SplitPatterns(patterns);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        // Hidden entries, as the dialogs hide them.
        if (name.empty() || name[0] == '.') continue;
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder. An entry whose stat
        // fails, such as a dangling link, is still tested as a file.
        if (::stat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            listing.folders.push_back(name);
            continue;
        }
        // MatchFileName compares letters exactly, so both sides must be lower-cased. With no
        // usable pattern no file is listed, but the folders still are.
        const std::string lower = Lower(name);
        if (std::any_of(wanted.begin(), wanted.end(), [&](const std::string& p) { return MatchFileName(lower, p); }))
            listing.files.push_back(name);
    }
    SortByName(listing.folders);
    SortByName(listing.files);
    return listing;
}

bool IsUtf8Name(const std::string& name) { return IsAllUtf8(name); }

std::vector<std::string> NamesNotUtf8(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names)
        if (!IsUtf8Name(name)) out.push_back(name);
    return out;
}

}  // namespace nwb
