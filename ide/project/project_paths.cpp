/*
 * Works on project paths as plain strings and asks the file system about them through stat. The
 * splitting helpers look for '/' only, so a path read from the workspace has to pass through
 * FromStored before Folder, FileName or the link checks see it. CanBeStored alone takes both
 * separators. The link checks build on the splitters: UnlinkableIn picks the part of a path the
 * link will name and hands it to FirstUnlinkable. Nothing is cached, so each file query reflects
 * the disk at that moment.
 */
#include "ide/project/project_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "ide/project/text_lines.h"
#include "platform/paths.h"

namespace nwb::ppath {

bool HasDrive(std::string_view path) { return !path.empty() && path.front() == kSeparator; }

std::string Folder(std::string_view path) {
    const size_t slash = path.rfind(kSeparator);
    // Keeping the slash means Folder plus FileName always gives the path back: "src/main.c" splits
    // into "src/" and "main.c", and "main.c" into "" and "main.c".
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileName(std::string_view path) {
    const size_t slash = path.rfind(kSeparator);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string BaseName(std::string_view path) {
    const std::string name = FileName(path);
    // Searching the file name alone keeps a dot in a folder out of it: "v1.2/readme" has no
    // extension. The last dot counts, so "a.tar.gz" gives "a.tar" here and ".gz" in Extension.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string Extension(std::string_view path) {
    const std::string name = FileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string WithTrailingSeparator(std::string_view folder) {
    // Surplus separators go first, then a missing one is added: "lib//" and "lib" both end as
    // "lib/". The loop stops at one character, so the root "/" survives.
    std::string out(folder);
    while (out.size() > 1 && out.back() == kSeparator && out[out.size() - 2] == kSeparator) out.pop_back();
    if (!out.empty() && out.back() != kSeparator) out += kSeparator;
    return out;
}

std::string FromStored(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), kStoredSeparator, kSeparator);
    return out;
}

std::string ToStored(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), kSeparator, kStoredSeparator);
    return out;
}

bool CanBeStored(std::string_view path) {
    if (path.find_first_of("\n\r") != std::string_view::npos) return false;
    size_t start = 0;
    // The bound is inclusive so that a path ending in a separator gets a last pass with an empty
    // name, which is accepted; start then moves past the size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view name = path.substr(start, end - start);
        // A value's ends are trimmed: its first name (relative to the project
        // folder, which may move) and the file name's last character.
        if (!name.empty() && (text::IsWhite(name.front()) || (end == path.size() && text::IsWhite(name.back()))))
            return false;
        start = end + 1;
    }
    return true;
}

bool LiesUnder(std::string_view path, std::string_view folder) {
    // Without its closing separator the folder "/prj/a" would also claim "/prj/ab/x.c".
    return !folder.empty() && path.size() >= folder.size() && path.substr(0, folder.size()) == folder;
}

std::string Absolute(std::string_view path, std::string_view folder) {
    // The two are joined with nothing between them, so a relative path needs a folder that already
    // ends in a separator.
    std::string full = HasDrive(path) ? std::string(path) : std::string(folder) + std::string(path);
    // Relative against no folder, it stays so: the current folder is not the project's.
    return HasDrive(full) ? platform::normalPath(full) : full;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder, and a link whose
    // target is gone as no file.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsBuiltSource(std::string_view path) {
    // Without a copy: the project-wide checks ask it of every source.
    const size_t slash = path.rfind(kSeparator);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot);
    // Only the path's side is lowered, so entries here must stay in lower case. The size test
    // comes first because std::equal would otherwise read past a shorter entry.
    for (const std::string_view built : {".s", ".asm", ".c", ".cpp", ".cxx"})
        if (extension.size() == built.size() &&
            std::equal(extension.begin(), extension.end(), built.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which a plain char may hold for bytes
                // above 0x7F.
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return true;
    return false;
}

bool LinkRefuses(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

std::optional<char> FirstUnlinkable(std::string_view name) {
    for (const char c : name)
        if (LinkRefuses(static_cast<unsigned char>(c)) || c == '"') return c;
    return std::nullopt;
}

std::optional<char> UnlinkableIn(std::string_view path) {
    // A quote in a folder name does no harm to a source, as only its base name is checked, but the
    // same folder in front of "x.lib" is reported.
    if (IsBuiltSource(path)) return FirstUnlinkable(BaseName(path));
    const std::string extension = Extension(path);
    for (const char* linked : {".o", ".obj", ".lib"})
        if (extension == linked) return FirstUnlinkable(path);
    return std::nullopt;
}

std::optional<int64_t> ModificationTime(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    constexpr int64_t kNanosPerSecond = 1000000000;
    // The cast comes before the product so that it is computed in 64 bits; 1.5 seconds after the
    // epoch gives 1500000000.
    return static_cast<int64_t>(st.st_mtim.tv_sec) * kNanosPerSecond + st.st_mtim.tv_nsec;
}

}  // namespace nwb::ppath
