// The include scanner: which files a source pulls in, through the assembler's
// include directive and the C preprocessor's, found transitively.

#include <unordered_set>

#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "platform/regular_file.h"

namespace nwb {
namespace {

constexpr std::string_view kAsmInclude = "include";
constexpr std::string_view kCInclude = "#include";
constexpr const char* kIncludeSwitch = "-I";
constexpr size_t kIncludeSwitchLength = 2;
// A quoted name needs its quote and at least a character or two after it.
constexpr size_t kMinQuotedAsm = 3;
constexpr size_t kMinQuotedC = 3;
// Far above any source; a longer file counts as unreadable.
constexpr std::uint64_t kMaxSourceBytes = 64u << 20;

bool IsLeader(char c) { return c == '.' || c == ' ' || c == '\t' || c == '\f'; }

std::string_view SkipLeaders(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsLeader(s[i])) ++i;
    return s.substr(i);
}

// The name up to the closing character; without one, the rest of the line.
std::string QuotedName(std::string_view rest, std::string_view closers) {
    rest.remove_prefix(1);
    const size_t close = rest.find_first_of(closers);
    return std::string(close == std::string_view::npos ? text::TrimRight(rest) : rest.substr(0, close));
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& s : list)
        if (s == item) return true;
    return false;
}

}  // namespace

bool ScanCache::Exists(const std::string& path) {
    auto [it, fresh] = exists.try_emplace(path, false);
    if (fresh) it->second = ppath::FileExists(path);
    return it->second;
}

bool ScanCache::Changed(const std::string& path) {
    const auto it = scans.find(path);
    if (it == scans.end()) return true;
    Scan& scan = it->second;
    if (scan.pass == pass) return false;  // looked at, and read again if it had to be, in this pass
    if (scan.checkedPass != pass) {
        scan.checkedPass = pass;
        const std::optional<Stamp> now = StampOf(path);
        scan.changed = !now || scan.stamp != now;
    }
    return scan.changed;
}

const ScanCache::Scan& ScanCache::ScanOf(const std::string& path, bool compatibilityMode) {
    auto [it, fresh] = scans.try_emplace(path);
    Scan& scan = it->second;
    if (!fresh && scan.pass == pass) return scan;
    scan.pass = pass;
    std::optional<Stamp> now = StampOf(path);
    // A file that was no regular file is asked again: it may be one now.
    if (!fresh && now && scan.stamp == now && scan.compatibilityMode == compatibilityMode) return scan;
    scan.compatibilityMode = compatibilityMode;
    scan.names.clear();
    // Only regular files are read: a device or a pipe named as a source has no end.
    platform::RegularFileStream in(path, kMaxSourceBytes);
    scan.readable = in.is_open();
    if (scan.readable) {
        FindIncludeNames(in, compatibilityMode, scan.names);
        if (in.bad()) scan.readable = false;
    }
    // Changed while it was read: its next scan reads it again.
    scan.stamp = scan.readable && StampOf(path) == now ? now : std::nullopt;
    return scan;
}

void FindIncludeNames(std::istream& in, bool compatibilityMode, std::vector<std::string>& names) {
    std::string line;
    while (text::ReadLine(in, line)) {
        const std::string_view s = SkipLeaders(line);
        if (text::StartsWithNoCase(s, kAsmInclude)) {
            const std::string_view rest = text::TrimRight(SkipLeaders(s.substr(kAsmInclude.size())));
            if (rest.size() >= kMinQuotedAsm && rest.front() == '"')
                names.push_back(QuotedName(rest, "\""));
            else if (!rest.empty() && compatibilityMode)
                names.emplace_back(rest);
        } else if (text::StartsWithNoCase(s, kCInclude)) {
            const std::string_view rest = text::TrimRight(SkipLeaders(s.substr(kCInclude.size())));
            if (rest.size() >= kMinQuotedC && (rest.front() == '"' || rest.front() == '<'))
                names.push_back(QuotedName(rest, "\">"));
        }
    }
}

void NrSourceFileNode::CollectIncludeFolders(const OptionList& cOptions) {
    includeFolders.clear();
    for (const auto& option : cOptions)
        if (option.find(kIncludeSwitch) != std::string::npos) includeFolders.push_back(option);
    if (options.ccSub) {
        for (const auto& option : *options.ccSub) {
            if (option.find(kIncludeSwitch) == std::string::npos) continue;
            for (auto it = includeFolders.begin(); it != includeFolders.end();) {
                if (*it == option)
                    it = includeFolders.erase(it);
                else
                    ++it;
            }
        }
    }
    if (options.ccAdd) {
        for (const auto& option : *options.ccAdd)
            if (option.find(kIncludeSwitch) != std::string::npos && !Contains(cOptions, option))
                includeFolders.push_back(option);
    }
    for (auto& folder : includeFolders) {
        size_t at;
        while ((at = folder.find(kIncludeSwitch)) != std::string::npos) folder.erase(at, kIncludeSwitchLength);
        folder = ppath::FromStored(folder);
    }
}

void NrSourceFileNode::ScanDependencies(const std::vector<std::string>& folders, std::vector<std::string>& unreadable,
                                        const ScanContext& context) {
    includes.clear();
    if (ScanIncludes(path, folders, context) != 0) unreadable.push_back(path);
    // The list grows while it is walked: includes of includes are found in turn.
    for (size_t i = 0; i < includes.size(); ++i) {
        const std::string include = includes[i];
        if (ScanIncludes(include, folders, context) != 0) unreadable.insert(unreadable.begin(), include);
    }
}

int NrSourceFileNode::ScanIncludes(const std::string& fileIn, const std::vector<std::string>& folders,
                                   const ScanContext& context) {
    const std::string file = ppath::Absolute(fileIn, context.projectFolder);
    ScanCache local;
    ScanCache& cache = context.cache ? *context.cache : local;
    const ScanCache::Scan& scan = cache.ScanOf(file, context.compatibilityMode);
    // The entry may move when the cache grows; copy what is needed first.
    const bool readable = scan.readable;
    const std::vector<std::string> names = scan.names;
    for (const auto& name : names) AddInclude(name, folders, context);
    return readable ? 0 : -1;
}

void NrSourceFileNode::AddInclude(const std::string& name, const std::vector<std::string>& folders,
                                  const ScanContext& context) {
    std::optional<std::string> resolved = ResolveInclude(name, folders, context);
    if (!resolved || Contains(includes, *resolved)) return;
    includes.push_back(std::move(*resolved));
}

std::optional<std::string> NrSourceFileNode::ResolveInclude(const std::string& nameIn,
                                                            const std::vector<std::string>& folders,
                                                            const ScanContext& context) const {
    ScanCache local;
    ScanCache& cache = context.cache ? *context.cache : local;
    const std::string name = ppath::FromStored(nameIn);
    if (name.empty()) return std::nullopt;
    if (ppath::HasDrive(name)) {
        if (cache.Exists(name)) return name;
        return std::nullopt;
    }
    // Beside the source, with the name's own folder part.
    const std::string beside = ppath::Absolute(name, folder.empty() ? context.projectFolder : folder);
    if (cache.Exists(beside)) return beside;
    // In the search folders, by file name alone.
    const std::string fileName = ppath::FileName(name);
    for (const auto& f : folders) {
        std::string searchFolder = ppath::WithTrailingSeparator(ppath::FromStored(f));
        searchFolder = ppath::Absolute(searchFolder, context.projectFolder);
        const std::string candidate = ppath::WithTrailingSeparator(searchFolder) + fileName;
        if (cache.Exists(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace nwb
