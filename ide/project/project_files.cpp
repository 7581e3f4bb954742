// The project's files: sources kept as file settings and as source nodes in
// step, web files, the dependency list, and relocation of a moved project.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "platform/paths.h"

namespace nwb {
namespace {

// ConvertedSource puts these two around the name, so "index.htm" in "web/" gives "web/C
// Source/index_htm.c". RemoveWebFile finds the converted source by this name alone, so a change
// here must match the names the project's converted sources carry.
constexpr const char* kConvertedFolder = "C Source/";
constexpr const char* kConvertedExtension = ".c";
constexpr const char* kUnreadableText = "NWB can not find or open the following files:";
constexpr const char* kUnreadableSeparator = "\r\r\n";
constexpr const char* kNotStorableText =
    "This file cannot be added to the project: its path holds a line break, a folder or file name that "
    "begins with a blank, or a file name that ends with one.\n\n";
constexpr const char* kTooLongText =
    "This file cannot be added to the project: its path is too long to be kept in the workspace.\n\n";
// "<new>" and "<in project>" both build "<object>".
constexpr const char* kSameObjectText =
    "This file cannot be added to the project: it and a file of the project would both build one object, "
    "and each would replace the other's.\n\n";
constexpr const char* kSameObjectPairsText =
    "These files of the project would each build the same object, and each would replace the other's; "
    "remove one of each pair or rename it:";
// Used here for the message texts only. The object is shown directly in the project folder
// whatever folder the source lies in, which is why two sources with one base name collide.
constexpr const char* kObjectExtension = ".o";
constexpr const char* kUnlinkableText = "This file cannot be added to the project: its name holds ";
constexpr const char* kUnlinkableTail = ", which the link command file cannot carry.\n\n";
constexpr const char* kUnlinkableBuildText = ": its name holds ";
constexpr const char* kUnlinkableBuildTail =
    ", which the link command file cannot carry; rename it or remove it from the project (counted as one error).\n";
// The pieces are joined as later file, this text, earlier file, the middle, the object's path and
// the tail.
constexpr const char* kSameObjectBuildText = ": it and ";
constexpr const char* kSameObjectBuildMiddle = " would both build ";
constexpr const char* kSameObjectBuildTail =
    ", each replacing the other's; remove one of them or rename it (counted as one error).\n";
// Of a long path, a message shows this many characters.
constexpr size_t kShownPathChars = 200;
constexpr const char* kCutMark = "...";

// A path as a message shows it: a long one cut short.
std::string Shown(const std::string& path) {
    // A path of exactly 200 characters is shown whole; one of 201 becomes its first 200 and "...".
    return path.size() <= kShownPathChars ? path : path.substr(0, kShownPathChars) + kCutMark;
}

// The converted source of a web file in `folder`.
std::string ConvertedSource(const std::string& folder, const std::string& baseName, const std::string& extension) {
    // The extension comes with its dot, which is cut off here. An empty one must skip the cut,
    // since substr(1) of an empty string throws.
    const std::string bare = extension.empty() ? extension : extension.substr(1);
    return folder + kConvertedFolder + baseName + "_" + bare + kConvertedExtension;
}

}  // namespace

// What a batch of added files is checked against: the sources' paths, and
// the built sources by base name (each writes "<project folder><base>.o").
// It names the nodes' own strings, which stay in place while the nodes do.
struct NrProject::SourceIndex {
    // The views stay good while nodes are appended, because a std::list never moves its elements.
    // Erasing a node leaves its views dangling, so an index must not be used after any source has
    // left.
    std::unordered_set<std::string_view> paths;
    // With each node its place in the project's order.
    std::unordered_multimap<std::string_view, std::pair<size_t, const NrSourceFileNode*>> builtByBase;
    void Add(const NrSourceFileNode& node) {
        paths.insert(node.path);
        // The size just after the insert is the node's place: 1 for the first source, 2 for the
        // second. The multimap promises no order among equal base names, so AddOne compares these
        // places to find the earliest.
        if (ppath::IsBuiltSource(node.path)) builtByBase.emplace(node.baseName, std::pair(paths.size(), &node));
    }
};

NrProject::SourceIndex NrProject::IndexSources() const {
    SourceIndex index;
    index.paths.reserve(sources_.size());
    index.builtByBase.reserve(sources_.size());
    for (const auto& node : sources_) index.Add(node);
    return index;
}

// The path goes through a one-element list and is copied back, so the caller sees the absolute
// form AddOne gives an accepted source. After a refusal, or for a web file, it is as it was.
int NrProject::AddFile(std::string& path) {
    std::vector<std::string> paths{path};
    const int result = AddFiles(paths).front();
    path = paths.front();
    return result;
}

std::vector<int> NrProject::AddFiles(std::vector<std::string>& paths) {
    // One index serves the whole batch and AddOne enters each new node in it, so two files of the
    // same batch are also checked against each other.
    SourceIndex index = IndexSources();
    std::vector<NrSourceFileNode*> added;
    std::vector<int> results;
    results.reserve(paths.size());
    bool sources = false;
    for (std::string& path : paths) {
        const int result = AddOne(path, index, added);
        results.push_back(result);
        // A source that was already there (answer 0) counts too: nothing is scanned for it, but
        // AppendFileSettings still runs and rebuilds the settings if their number does not fit the
        // sources.
        if (result != kFileRefused && !IsWebPath(path)) sources = true;
    }
    if (sources) {
        // The settings must come first. ScanAdded may erase nodes that `added` points to, and
        // AppendFileSettings needs those pointers and the full number of sources. The answers are
        // fixed by now: a file answered with 1 can still leave during the scan when some source
        // includes it.
        AppendFileSettings(added);
        ScanAdded(added);
    }
    return results;
}

bool NrProject::IsWebPath(const std::string& path) const {
    return frame_.HasWebSupport() && frame_.IsKnownFileType(path);
}

// All the refusals come before the first change, so a refused file leaves the path, the index and
// the project untouched. Sources pass every test; web files branch off after the storage tests.
int NrProject::AddOne(std::string& path, SourceIndex& index, std::vector<NrSourceFileNode*>& added) {
    if (path.size() > platform::kMaxPathLength) {
        ui_.MessageBox(kTooLongText + Shown(path), MsgIcon::Error, MsgButtons::Ok);
        return kFileRefused;
    }
    if (!ppath::CanBeStored(path)) {
        ui_.MessageBox(kNotStorableText + path, MsgIcon::Error, MsgButtons::Ok);
        return kFileRefused;
    }
    const bool web = IsWebPath(path);
    // The line the workspace keeps it in must be one its reader takes.
    const std::string absolute = ppath::Absolute(ppath::FromStored(path), projectFolder_);
    const std::string folder = ppath::Folder(absolute);
    // This is the form the workspace line would hold: with the project in "/p/", "/p/src/a.c" is
    // measured as "src/a.c", while a file outside the project is measured with its whole path.
    const std::string stored = ppath::LiesUnder(folder, projectFolder_) ? absolute.substr(projectFolder_.size()) : absolute;
    if (!wsf::FitsLine(web ? wsf::kWeb : wsf::kSource, ppath::ToStored(stored))) {
        ui_.MessageBox(kTooLongText + Shown(path), MsgIcon::Error, MsgButtons::Ok);
        return kFileRefused;
    }
    // Web files skip the link and object tests below. AddWebFile does its own duplicate test and
    // wants the absolute path.
    if (web) return AddWebFile(absolute);
    if (const std::optional<char> refused = ppath::UnlinkableIn(absolute)) {
        ui_.MessageBox(UnlinkableText(absolute, *refused), MsgIcon::Error, MsgButtons::Ok);
        return kFileRefused;
    }
    // Only built sources can collide over an object, so other files may share a base name with a
    // source.
    if (ppath::IsBuiltSource(absolute)) {
        const std::string base = ppath::BaseName(absolute);
        // The first one of that object in the project's order, as a user finds it.
        std::pair<size_t, const NrSourceFileNode*> other{0, nullptr};
        const auto [first, last] = index.builtByBase.equal_range(base);
        // The file itself is passed over, so adding it a second time ends in the answer 0 below
        // and not in a refusal. Of several others the lowest place wins: with places 5 and 2, the
        // box names the file at 2.
        for (auto it = first; it != last; ++it)
            if (it->second.second->path != absolute && (!other.second || it->second.first < other.first))
                other = it->second;
        if (const NrSourceFileNode* node = other.second) {
            ui_.MessageBox(kSameObjectText + Shown(absolute) + "\n" + Shown(node->path) + "\n" +
                               Shown(projectFolder_ + node->baseName + kObjectExtension),
                           MsgIcon::Error, MsgButtons::Ok);
            return kFileRefused;
        }
    }
    // From here on the caller's path is absolute, also when the file turns out to be in the
    // project already.
    path = absolute;
    if (index.paths.count(absolute)) return 0;
    // The node must be in the list before it is indexed, because the index keeps views of the
    // node's own strings; those of a temporary would dangle. The pointer put in `added` survives
    // later appends for the same reason.
    sources_.push_back(NodeOf(absolute));
    index.Add(sources_.back());
    added.push_back(&sources_.back());
    return 1;
}

// A new node has no option lists (all four are null) and no includes until ScanNode runs, and it
// is marked as needing a build. `path` must already be absolute.
NrSourceFileNode NrProject::NodeOf(const std::string& path) const {
    NrSourceFileNode node;
    node.path = path;
    node.fileName = ppath::FileName(path);
    node.baseName = ppath::BaseName(path);
    node.folder = ppath::Folder(path);
    node.relativeFolder =
        ppath::LiesUnder(node.folder, projectFolder_) ? node.folder.substr(projectFolder_.size()) : node.folder;
    node.buildNeeded = 1;
    return node;
}

std::vector<std::pair<const NrSourceFileNode*, const NrSourceFileNode*>> NrProject::SameObjectPairs() const {
    // Each pair once: the later file with the first one of its base name.
    std::vector<std::pair<const NrSourceFileNode*, const NrSourceFileNode*>> pairs;
    std::unordered_map<std::string, const NrSourceFileNode*> first;
    for (const auto& node : sources_) {
        if (!ppath::IsBuiltSource(node.path)) continue;
        // try_emplace keeps the first file of a base name, so later ones are all paired with it:
        // a.c in folders x, y and z gives (x, y) and (x, z), but not (y, z).
        const auto [it, fresh] = first.try_emplace(node.baseName, &node);
        if (!fresh) pairs.emplace_back(it->second, &node);
    }
    return pairs;
}

// AddOne refuses such a pair, but BuildSourceNodes takes the stored entries without that test, so
// a project read from its workspace can hold some. All pairs go into one box, and without a pair
// no box appears.
void NrProject::SaySameObjectPairs() {
    std::string said;
    for (const auto& [earlier, later] : SameObjectPairs()) {
        said += '\n';
        said += Shown(earlier->path);
        said += '\n';
        said += Shown(later->path);
        said += "\n    -> ";
        said += Shown(projectFolder_ + later->baseName + kObjectExtension);
        said += '\n';
    }
    if (!said.empty()) ui_.MessageBox(kSameObjectPairsText + said, MsgIcon::Warning, MsgButtons::Ok);
}

std::string NrProject::UnlinkableText(const std::string& path, char refused) {
    return kUnlinkableText + text::CharacterName(refused) + kUnlinkableTail + Shown(path);
}

std::vector<std::string> NrProject::BuildRefusals() const {
    std::vector<std::string> said;
    // The two loops are independent: a file with an unlinkable name that is also the later one of
    // a pair gets two lines. Nothing is shown or changed here; the caller gets the lines.
    for (const auto& node : sources_)
        if (const std::optional<char> refused = ppath::UnlinkableIn(node.path))
            said.push_back(Shown(node.path) + kUnlinkableBuildText + text::CharacterName(refused.value()) +
                           kUnlinkableBuildTail);
    for (const auto& [earlier, later] : SameObjectPairs())
        said.push_back(Shown(later->path) + kSameObjectBuildText + Shown(earlier->path) + kSameObjectBuildMiddle +
                       Shown(projectFolder_ + later->baseName + kObjectExtension) + kSameObjectBuildTail);
    return said;
}

// Unlike AddFile, this shows no box and makes none of AddOne's checks; it only tests whether the
// path is already a source. The caller's path becomes absolute in either case.
int NrProject::AddSourceFile(std::string& path) {
    path = ppath::Absolute(ppath::FromStored(path), projectFolder_);
    SourceIndex index = IndexSources();
    std::vector<NrSourceFileNode*> added;
    int result = 0;
    if (!index.paths.count(path)) {
        sources_.push_back(NodeOf(path));
        added.push_back(&sources_.back());
        result = 1;
    }
    // Called even when nothing was added: the settings are then rebuilt if their number differs
    // from the sources, and ScanAdded returns at once.
    AppendFileSettings(added);
    ScanAdded(added);
    return result;
}

// `path` must be absolute, since it is compared with the absolute folder plus file name of each
// entry. The `path` stored in the entry is the project-relative one, which RemoveWebFile looks
// for.
int NrProject::AddWebFile(const std::string& path) {
    for (const auto& web : webFiles_)
        if (web.folder + web.fileName == path) return 0;
    NrFile web;
    web.folder = ppath::Folder(path);
    web.baseName = ppath::BaseName(path);
    web.fileName = ppath::FileName(path);
    web.relativeFolder =
        ppath::LiesUnder(web.folder, projectFolder_) ? web.folder.substr(projectFolder_.size()) : web.folder;
    web.path = web.relativeFolder + web.fileName;
    web.conversionNeeded = 1;
    webFiles_.push_back(std::move(web));
    return 1;
}

int NrProject::RemoveFile(const std::string& path) { return RemoveFiles({path}); }

int NrProject::RemoveFiles(const std::vector<std::string>& paths) {
    int removed = 0;
    // A set, so a source named twice in `paths` is removed and counted once.
    std::unordered_set<std::string> sources;
    for (const std::string& path : paths) {
        const std::string native = ppath::FromStored(path);
        if (IsWebPath(native)) {
            // Web files are named by their project-relative path.
            const std::string relative =
                ppath::LiesUnder(native, projectFolder_) ? native.substr(projectFolder_.size()) : native;
            // RemoveWebFile also takes out the converted source through RemoveFile, which does its
            // own rebuilding. That source is not counted here: the web file adds 1 whether or not
            // it had one.
            removed += RemoveWebFile(relative);
        } else {
            sources.insert(ppath::Absolute(native, projectFolder_));
        }
    }
    if (sources.empty()) return removed;
    // The first node of each path goes; the others' include lists stay as they are,
    // so the dependency list is rebuilt from them without a scan.
    for (auto it = sources_.begin(); it != sources_.end();) {
        // Erasing from the set is both the test and the bookkeeping: it succeeds once per path, so
        // a path that is no source adds nothing to the count, and the sources are walked just once
        // for the whole batch.
        if (sources.erase(it->path)) {
            it = sources_.erase(it);  // the option lists go with their last owner
            ++removed;
        } else {
            ++it;
        }
    }
    // Both lists are remade even when no path matched. Includes that only the removed sources had
    // drop out of the dependency list.
    RebuildFileSettings(false);
    RebuildDependencyList(false);
    return removed;
}

// Removes one source and remakes the file settings, but leaves the dependency list as it is;
// RemoveFiles is the one that updates both.
int NrProject::RemoveSourceFile(const std::string& path) {
    const std::string full = ppath::Absolute(ppath::FromStored(path), projectFolder_);
    int result = 0;
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
        if (it->path == full) {
            // The iterator is invalid after this, so the loop has to end here.
            sources_.erase(it);  // the option lists go with their last owner
            result = 1;
            break;
        }
    }
    RebuildFileSettings(false);
    return result;
}

// `path` must have the form stored in the entry: relative for a file under the project folder, the
// whole path for one outside it.
int NrProject::RemoveWebFile(const std::string& path) {
    const std::string native = ppath::FromStored(path);
    auto it = std::find_if(webFiles_.begin(), webFiles_.end(), [&](const NrFile& w) { return w.path == native; });
    if (it == webFiles_.end()) return 0;
    // The name has to be worked out before the erase below, because it is read from the entry. It
    // is relative when `path` is; RemoveFile makes it absolute.
    const std::string converted = ConvertedSource(ppath::Folder(native), it->baseName, ppath::Extension(it->fileName));
    webFiles_.erase(it);
    RemoveFile(converted);
    return 1;
}

// Splits at both ";" and "," and replaces the former folders. With "/" as separator, " inc ; lib/"
// gives "inc/" and "lib/". Empty pieces are kept as empty entries, so an empty text gives one
// entry rather than none.
void NrProject::SetIncludePaths(const std::string& text) {
    includeFolders_.clear();
    size_t start = 0;
    while (true) {
        const size_t cut = text.find_first_of(";,", start);
        std::string piece(text::Trim(std::string_view(text).substr(start, cut == std::string::npos ? cut : cut - start)));
        piece = ppath::FromStored(piece);
        // An empty piece gets no separator, since a separator alone would name the root folder.
        if (!piece.empty() && piece.back() != ppath::kSeparator) piece += ppath::kSeparator;
        includeFolders_.push_back(piece);
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
}

// Appends to the sources without clearing them or looking for duplicates, so for a fresh start the
// caller runs FreeSourceNodes first. The project folder must be set, as relative entries are
// resolved against it.
void NrProject::BuildSourceNodes() {
    for (auto& entry : fileSettings_) {
        NrSourceFileNode node;
        node.path = ppath::Absolute(entry.path, projectFolder_);
        node.folder = ppath::Folder(node.path);
        node.relativeFolder =
            ppath::LiesUnder(node.folder, projectFolder_) ? node.folder.substr(projectFolder_.size()) : node.folder;
        node.fileName = ppath::FileName(node.path);
        node.baseName = ppath::BaseName(node.path);
        // Copies the shared pointers, not the lists: a change made to a list through the entry is
        // seen through the node.
        node.options = entry.options;
        node.buildNeeded = 1;
        // Brings the entry to the form FileSettingOf gives. For a file outside the project the
        // relative folder is the whole folder, so the path stays absolute.
        entry.path = node.relativeFolder + node.fileName;
        sources_.push_back(std::move(node));
    }
}

SRCFILEINFO NrProject::FileSettingOf(const NrSourceFileNode& node, bool absolute) const {
    SRCFILEINFO entry;
    entry.options = node.options;
    if (absolute || !ppath::LiesUnder(node.folder, projectFolder_))
        entry.path = node.path;
    else
        entry.path = node.folder.substr(projectFolder_.size()) + node.fileName;
    return entry;
}

// Gives one entry per source, in the order of the sources. AppendFileSettings builds on that order
// and number.
void NrProject::RebuildFileSettings(bool absolute) {
    fileSettings_.clear();
    fileSettings_.reserve(sources_.size());
    for (const auto& node : sources_) fileSettings_.push_back(FileSettingOf(node, absolute));
}

// Must run before any source leaves: with 10 entries and 2 added files it appends only if there
// are 12 sources. Only the numbers are compared, not the entries.
void NrProject::AppendFileSettings(const std::vector<NrSourceFileNode*>& added) {
    // The new nodes are the last ones; the entries before them stand as they are.
    if (fileSettings_.size() + added.size() != sources_.size()) return RebuildFileSettings(false);
    for (const NrSourceFileNode* node : added) fileSettings_.push_back(FileSettingOf(*node, false));
}

// With the project in "/p/", "/p/inc/a.h" becomes "inc/a.h". Forms can be compared only when made
// with the same `absolute`, so callers pass one value through list and lookup.
std::string NrProject::DependencyForm(const std::string& path, bool absolute) const {
    const std::string folder = ppath::Folder(path);
    if (absolute || !ppath::LiesUnder(folder, projectFolder_)) return path;
    return folder.substr(projectFolder_.size()) + ppath::FileName(path);
}

std::unordered_set<std::string> NrProject::ListDependencies(bool absolute) {
    dependencies_.clear();
    std::unordered_set<std::string> seen;
    for (const auto& node : sources_) {
        for (const auto& include : node.includes) {
            std::string entry = DependencyForm(include, absolute);
            // The set takes a copy, so the entry can still be moved into the list. Only the first
            // sighting is listed, which keeps the order in which the includes were found.
            if (seen.insert(entry).second) dependencies_.push_back(std::move(entry));
        }
    }
    return seen;
}

void NrProject::RebuildDependencyList(bool absolute) { DropIncludedSources(ListDependencies(absolute), absolute); }

// BeginScan must have run, as it refreshes the include folders. The empty line between folders and
// options keeps a text that moves from one list to the other from giving the same result.
std::string NrProject::ScanSettings(const ScanContext& context) const {
    std::string text = context.compatibilityMode ? "compatible\n" : "plain\n";
    for (const auto& folder : includeFolders_) text += folder + '\n';
    text += '\n';
    for (const auto& option : cOptions_) text += option + '\n';
    return text;
}

void NrProject::RescanChangedSources() {
    const ScanContext context = BeginScan();
    const std::string settings = ScanSettings(context);
    // Before the first full scan `scannedWith_` is still empty, while a settings text starts with
    // "compatible" or "plain", so every source is scanned.
    const bool all = settings != scannedWith_;
    std::vector<std::string> unreadable;
    bool rescanned = false;
    for (auto& node : sources_) {
        bool changed = all || scanCache_.Changed(node.path);
        // Uses the includes found by the last scan and stops at the first changed one, which is
        // enough to scan the source again.
        for (size_t i = 0; !changed && i < node.includes.size(); ++i) changed = scanCache_.Changed(node.includes[i]);
        if (!changed) continue;
        ScanNode(node, context, unreadable);
        rescanned = true;
    }
    scanCache_.EndPass();
    scannedWith_ = settings;
    // RebuildDependencyList would also drop sources that others include, so only the list is
    // remade. Files that could not be read are not reported on this path.
    if (rescanned) ListDependencies(false);
}

void NrProject::DropIncludedSources(const std::unordered_set<std::string>& dependencies, bool absolute) {
    // A file that some source includes never stays a source.
    bool dropped = false;
    for (auto it = sources_.begin(); it != sources_.end();) {
        if (dependencies.count(DependencyForm(it->path, absolute))) {
            it = sources_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped) RebuildFileSettings(false);
}

void NrProject::ScanAdded(const std::vector<NrSourceFileNode*>& added) {
    // Returns before BeginScan, so without new sources the include folders and the scan cache are
    // not touched.
    if (added.empty()) return;
    std::vector<std::string> unreadable;
    ScanContext context = BeginScan();
    for (NrSourceFileNode* node : added) ScanNode(*node, context, unreadable);
    // `scannedWith_` is left alone: only the new sources were scanned with these settings, and
    // setting it would keep RescanChangedSources from scanning the others after a change of
    // folders.
    scanCache_.EndPass();
    // The other sources' include lists are as they were: the new includes join the list.
    // A file's list form names it alone, so a source leaves when it is one of the
    // files new to the list, or when it is new and its form is in the list.
    std::unordered_set<std::string> seen(dependencies_.begin(), dependencies_.end());
    // Holds absolute paths, while `seen` holds list forms. If util.c is a source and the new
    // main.c includes it, util.c is new to the list and leaves. If main.c was there first and
    // util.c is added, util.c's form is already listed and the second loop finds it.
    std::unordered_set<std::string> leaving;
    for (const NrSourceFileNode* node : added) {
        for (const auto& include : node->includes) {
            std::string entry = DependencyForm(include, false);
            if (!seen.insert(entry).second) continue;
            dependencies_.push_back(std::move(entry));
            leaving.insert(include);
        }
    }
    for (const NrSourceFileNode* node : added)
        if (seen.count(DependencyForm(node->path, false))) leaving.insert(node->path);
    if (leaving.empty()) return;
    for (auto it = sources_.begin(); it != sources_.end();)
        it = leaving.count(it->path) ? sources_.erase(it) : std::next(it);
    RebuildFileSettings(false);
}

// Starts every scan: takes the assembler's include path as it is now (no folders without an
// assembler) and opens a new cache pass. The context points into this project's cache; callers end
// the pass with EndPass.
ScanContext NrProject::BeginScan() {
    NrCommonAssembler* assembler = tools_.GetAssembler();
    if (assembler)
        SetIncludePaths(assembler->GetIncludePath());
    else
        includeFolders_.clear();
    scanCache_.BeginPass();
    return ScanContext{projectFolder_, assembler && assembler->IsCompatibilityMode(), &scanCache_};
}

void NrProject::ScanNode(NrSourceFileNode& node, const ScanContext& context, std::vector<std::string>& unreadable) {
    // Fills the node's own include folders, so it must precede their use below. The scan gets the
    // assembler's folders first, then the node's.
    node.CollectIncludeFolders(cOptions_);
    std::vector<std::string> folders = includeFolders_;
    folders.insert(folders.end(), node.includeFolders.begin(), node.includeFolders.end());
    node.ScanDependencies(folders, unreadable, context);
}

// Compares exact texts, so `name` must be in the list's form, such as "src/a.h" for a file under
// the project folder.
bool NrProject::IsDependency(const std::string& name) const {
    return std::find(dependencies_.begin(), dependencies_.end(), name) != dependencies_.end();
}

void NrProject::UpdateDependencies(bool quiet) {
    const ScanContext context = BeginScan();
    std::vector<std::string> unreadable;
    for (auto& node : sources_) ScanNode(node, context, unreadable);
    scannedWith_ = ScanSettings(context);
    scanCache_.EndPass();
    // Web files are not scanned for includes, only tested for existence; missing ones join the
    // same message.
    for (const auto& web : webFiles_)
        if (!ppath::FileExists(ppath::Absolute(web.path, projectFolder_))) unreadable.push_back(web.path);
    RebuildDependencyList(false);
    // `quiet` holds back only the box; the scan and the dropping of included sources have been
    // done either way.
    if (!quiet && !unreadable.empty()) {
        std::string text = kUnreadableText;
        for (const auto& name : unreadable) text += kUnreadableSeparator + name;
        ui_.ShowFileReadError(text);
    }
}

void NrProject::MoveProject(const std::string& newFolderIn) {
    // A copy, because projectFolder_ is replaced below while the breakpoint names still have to be
    // matched against the old folder.
    const std::string oldFolder = projectFolder_;
    const std::string newFolder = ppath::WithTrailingSeparator(newFolderIn);
    for (auto& node : sources_) {
        if (!ppath::LiesUnder(node.folder, oldFolder)) continue;
        // Empty for a file directly in the project folder. With a move from "/old/" to "/new/",
        // "/old/src/a.c" leaves "src/" here and ends as "/new/src/a.c"; sources outside the old
        // folder keep their paths.
        const std::string rest = node.folder.substr(oldFolder.size());
        node.folder = newFolder + rest;
        node.relativeFolder = rest;
        node.path = newFolder + rest + node.fileName;
    }
    for (auto& web : webFiles_) {
        if (!ppath::LiesUnder(web.folder, oldFolder)) continue;
        // The entry's `path` and `relativeFolder` do not name the project folder, so they stay
        // right without a change.
        web.folder = newFolder + web.folder.substr(oldFolder.size());
    }
    projectFolder_ = newFolder;
    workspacePath_ = projectFolder_ + fileTitle_;
    // Breakpoints keep their place in the project's tree.
    std::vector<std::string> names;
    // Every file gives a name, moved or not, so the new names match the breakpoint files one for
    // one and in order.
    for (const auto& file : frame_.GetBreakpointFiles())
        names.push_back(ppath::LiesUnder(file.name, oldFolder) ? newFolder + file.name.substr(oldFolder.size())
                                                               : file.name);
    frame_.RenameBreakpointFiles(names);
    // Needs the new projectFolder_: measured against the old one, the moved sources would lie
    // outside the project and be stored with absolute paths.
    RebuildFileSettings(false);
    // The include lists and the dependency list still come from the old folder; this scan remakes
    // them and names the files that cannot be found after the move.
    UpdateDependencies(false);
}

}  // namespace nwb
