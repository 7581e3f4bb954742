/*
 * Holds the state kept between sessions in a profile store, and reduces a command line to one path
 * to open. InitProfile writes the editor defaults and then loads both recent lists; after that the
 * lists change in memory until a save writes them back. The recent-entry handlers turn a menu id
 * into a list index, normalize the stored path and pass it to an opener supplied by the caller.
 * The project list is a pointer that stays null until LoadProjectMruList has run, so the methods
 * that use it test it first.
 */
#include "ide/shell/nwb_app.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/split_path.h"
#include "platform/paths.h"

namespace nwb {
namespace {

constexpr const char* kEditor = "Editor";
constexpr const char* kAsm = "Editor\\ASM Files";
constexpr const char* kC = "Editor\\C Files";
constexpr int kAbsent = -1;

}  // namespace

RecentFileList::RecentFileList(std::string section, std::string entryFormat, size_t size)
    : section_(std::move(section)), format_(std::move(entryFormat)), size_(size) {}

// The index counts from 0 and the stored number from 1, so index 0 with "File%d" gives "File1".
// The format must take exactly one int.
std::string RecentFileList::EntryName(size_t index) const {
    char name[64];
    std::snprintf(name, sizeof name, format_.c_str(), static_cast<int>(index + 1));
    return name;
}

// Missing and empty entries are skipped, which closes gaps: with only File1 and File3 stored,
// File3 becomes index 1 and the next Save writes it as File2.
void RecentFileList::Load(const platform::ProfileStore& profile) {
    entries_.clear();
    for (size_t i = 0; i < size_; ++i) {
        std::string v = profile.GetString(section_, EntryName(i), "");
        if (!v.empty()) entries_.push_back(v);
    }
}

// Walks every slot, not just the filled ones. Without the deletions, entries of a longer earlier
// list would come back at the next Load.
void RecentFileList::Save(platform::ProfileEdit& profile) const {
    for (size_t i = 0; i < size_; ++i) {
        if (i < entries_.size())
            profile.WriteString(section_, EntryName(i), entries_[i]);
        else
            profile.DeleteKey(section_, EntryName(i));
    }
}

// Erasing before inserting moves a known path instead of doubling it. The comparison is exact, so
// two spellings of one path count as two entries unless the caller normalizes them.
void RecentFileList::Add(const std::string& path) {
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > size_) entries_.resize(size_);
}

void RecentFileList::Remove(size_t index) {
    if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<long>(index));
}

std::optional<StartRequest> InterpretCommandLine(const std::vector<std::string>& args,
                                                 const std::string& startFolder) {
    std::string path;
    // The program name in args[0] is skipped. Joining lets an unquoted path hold blanks: "my" and
    // "demo.c" become "my demo.c".
    for (size_t i = 1; i < args.size(); ++i) path += (i > 1 ? " " : "") + args[i];
    if (path.empty()) return std::nullopt;
    // The last character goes whatever it is; a lone quote leaves an empty path, caught by the
    // next test.
    if (path[0] == '"') path = path.size() >= 2 ? path.substr(1, path.size() - 2) : "";
    if (path.empty()) return std::nullopt;
    const std::string nws = res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    CSplitPath split(path);
    if (split.GetExtension().empty()) path += nws;
    // Made absolute and normal here, so that "./demo" and "../proj/demo.nws" are the project's one
    // path before anything compares or records it.
    path = platform::normalPath(path, startFolder);
    // Read again because the extension may have been added above; case is ignored in the
    // comparison.
    std::string ext = CSplitPath(path).GetExtension();
    bool project = ext.size() == nws.size() && ::strcasecmp(ext.c_str(), nws.c_str()) == 0;
    return StartRequest{path, project};
}

void WriteEditorDefaults(platform::ProfileStore& store) {
    // One read and, only when a value differs, one write of the file.
    store.Update([](platform::ProfileEdit& profile) {
        // The out-of-range default tells a missing key from a stored 0, which must be kept.
        if (profile.GetInt(kEditor, "TreatHFileAsASM", kAbsent) == kAbsent)
            profile.WriteInt(kEditor, "TreatHFileAsASM", 0);
        profile.WriteInt(kEditor, "CurrentTypeFileIndex", 0);
        // Writing back what was read keeps a stored 0 and creates a missing key as 1.
        profile.WriteInt(kAsm, "Chroma", profile.GetInt(kAsm, "Chroma", 1));
        profile.WriteString(kAsm, "Keywords", "asm.ini");
        profile.WriteString(kAsm, "Comment Start 1", ";");
        profile.WriteString(kAsm, "Comment End 1", "");
        profile.WriteString(kAsm, "Comment Start 2", "");
        profile.WriteString(kAsm, "Comment End 2", "");
        profile.WriteString(kAsm, "Extra word chars", ".$");
        profile.WriteInt(kAsm, "Case", 0);
        profile.WriteInt(kC, "Chroma", profile.GetInt(kC, "Chroma", 1));
        profile.WriteString(kC, "Keywords", "c.ini");
        profile.WriteString(kC, "Comment Start 1", "//");
        profile.WriteString(kC, "Comment End 1", "");
        profile.WriteString(kC, "Comment Start 2", "/*");
        profile.WriteString(kC, "Comment End 2", "*/");
        profile.WriteInt(kC, "Case", 0);
    });
}

CNwbApp::CNwbApp(platform::ProfileStore& profile)
    : profile_(profile), files_("Recent File List", "File%d", kRecentCount) {}

void CNwbApp::InitProfile() {
    WriteEditorDefaults(profile_);
    files_.Load(profile_);
    LoadProjectMruList(kRecentCount);
}

// Both lists go into one update. The result is 0 even when writing fails; the failure is reported
// only through the optional collector.
int CNwbApp::ExitInstance(SettingsWriteFailures* failures) {
    std::string reason;
    const bool saved = profile_.Update(
        [this](platform::ProfileEdit& profile) {
            if (projects_) projects_->Save(profile);
            files_.Save(profile);
        },
        &reason);
    if (!saved && failures) failures->Add(profile_.Path(), reason);
    return 0;
}

// A repeated call with a nonzero size replaces the list object: pointers from GetRecentProjects
// become stale, and additions not yet saved are lost.
void CNwbApp::LoadProjectMruList(size_t size) {
    if (size == 0) return;
    projects_ = std::make_unique<RecentFileList>("Recent Project List", "Project%d", size);
    projects_->Load(profile_);
}

void CNwbApp::SaveProjectMruList() {
    if (projects_) profile_.Update([this](platform::ProfileEdit& profile) { projects_->Save(profile); });
}

void CNwbApp::AddToRecentProjectList(const std::string& path) {
    if (projects_) projects_->Add(platform::normalPath(path));
}

bool CNwbApp::OpenDocumentFileAddMRU(DocumentList& documents, const std::string& path) {
    if (!documents.Open(path)) return false;
    files_.Add(platform::normalPath(path));
    return true;
}

bool CNwbApp::OnOpenRecentFile(unsigned id, DocumentList& documents) {
    // The subtraction is unsigned, so an id below the first wraps to a huge index and the single
    // test below refuses both ends.
    size_t index = id - res::ID_FILE_MRU_FILE1;
    if (index >= files_.Entries().size()) return false;
    // This must be a copy: Add erases from the vector that holds the entry.
    std::string path = platform::normalPath(files_.Entries()[index]);
    if (documents.Open(path)) {
        files_.Add(path);
        return true;
    }
    files_.Remove(index);
    return false;
}

// Does not move the entry to the top; that takes a call to AddToRecentProjectList.
bool CNwbApp::OnOpenRecentProject(unsigned id, const std::function<bool(const std::string&)>& openProject) {
    const size_t index = id - res::ID_RECENT_PROJECT_FIRST;
    if (!projects_ || index >= projects_->Entries().size()) return false;
    return openProject(platform::normalPath(projects_->Entries()[index]));
}

}  // namespace nwb
