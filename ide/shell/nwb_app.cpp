#include "ide/shell/nwb_app.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <strings.h>

#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/split_path.h"

namespace nwb {
namespace {

constexpr const char* kEditor = "Editor";
constexpr const char* kAsm = "Editor\\ASM Files";
constexpr const char* kC = "Editor\\C Files";
constexpr int kAbsent = -1;

std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

RecentFileList::RecentFileList(std::string section, std::string entryFormat, size_t size)
    : m_section(std::move(section)), m_format(std::move(entryFormat)), m_size(size) {}

std::string RecentFileList::EntryName(size_t index) const {
    char name[64];
    std::snprintf(name, sizeof name, m_format.c_str(), static_cast<int>(index + 1));
    return name;
}

void RecentFileList::Load(const platform::ProfileStore& profile) {
    m_entries.clear();
    for (size_t i = 0; i < m_size; ++i) {
        std::string v = profile.GetString(m_section, EntryName(i), "");
        if (!v.empty()) m_entries.push_back(v);
    }
}

void RecentFileList::Save(platform::ProfileEdit& profile) const {
    for (size_t i = 0; i < m_size; ++i) {
        if (i < m_entries.size())
            profile.WriteString(m_section, EntryName(i), m_entries[i]);
        else
            profile.DeleteKey(m_section, EntryName(i));
    }
}

void RecentFileList::Add(const std::string& path) {
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), path), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_size) m_entries.resize(m_size);
}

void RecentFileList::Remove(size_t index) {
    if (index < m_entries.size()) m_entries.erase(m_entries.begin() + static_cast<long>(index));
}

std::optional<StartRequest> InterpretCommandLine(const std::vector<std::string>& args,
                                                 const std::string& startFolder) {
    std::string path;
    for (size_t i = 1; i < args.size(); ++i) path += (i > 1 ? " " : "") + args[i];
    if (path.empty()) return std::nullopt;
    if (path[0] == '"') path = path.size() >= 2 ? path.substr(1, path.size() - 2) : "";
    if (path.empty()) return std::nullopt;
    const std::string nws = res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    CSplitPath split(path);
    if (split.GetExtension().empty()) path += nws;
    if (!HasDrive(path)) CombinePath(path, startFolder);
    std::string ext = CSplitPath(path).GetExtension();
    bool project = ext.size() == nws.size() && ::strcasecmp(ext.c_str(), nws.c_str()) == 0;
    return StartRequest{path, project};
}

void WriteEditorDefaults(platform::ProfileStore& store) {
    // One read and, only when a value differs, one write of the file.
    store.Update([](platform::ProfileEdit& profile) {
        if (profile.GetInt(kEditor, "TreatHFileAsASM", kAbsent) == kAbsent)
            profile.WriteInt(kEditor, "TreatHFileAsASM", 0);
        profile.WriteInt(kEditor, "CurrentTypeFileIndex", 0);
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
    : m_profile(profile), m_files("Recent File List", "File%d", kRecentCount) {}

void CNwbApp::InitProfile() {
    WriteEditorDefaults(m_profile);
    m_files.Load(m_profile);
    LoadProjectMruList(kRecentCount);
}

int CNwbApp::ExitInstance() {
    m_profile.Update([this](platform::ProfileEdit& profile) {
        if (m_projects) m_projects->Save(profile);
        m_files.Save(profile);
    });
    return 0;
}

void CNwbApp::LoadProjectMruList(size_t size) {
    if (size == 0) return;
    m_projects = std::make_unique<RecentFileList>("Recent Project List", "Project%d", size);
    m_projects->Load(m_profile);
}

void CNwbApp::SaveProjectMruList() {
    if (m_projects) m_profile.Update([this](platform::ProfileEdit& profile) { m_projects->Save(profile); });
}

void CNwbApp::AddToRecentProjectList(const std::string& path) {
    if (m_projects) m_projects->Add(Absolute(path));
}

bool CNwbApp::OpenDocumentFileAddMRU(DocumentList& documents, const std::string& path) {
    if (!documents.Open(path)) return false;
    m_files.Add(Absolute(path));
    return true;
}

bool CNwbApp::OnOpenRecentFile(unsigned id, DocumentList& documents) {
    size_t index = id - res::ID_FILE_MRU_FILE1;
    if (index >= m_files.Entries().size()) return false;
    std::string path = Absolute(m_files.Entries()[index]);
    if (documents.Open(path)) {
        m_files.Add(path);
        return true;
    }
    m_files.Remove(index);
    return false;
}

}  // namespace nwb
