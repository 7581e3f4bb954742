#include "ide/shell/source_document.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ide/project/ui_services.h"
#include "ide/shell/shell_dialogs.h"
#include "ide/shell/split_path.h"
#include "platform/profile_store.h"

namespace nwb {
namespace {

constexpr const char* kEditorSection = "Editor";
constexpr const char* kTreatHAsAsm = "TreatHFileAsASM";
constexpr int kAbsent = -1;
constexpr const char* kTitleCut = " #%;/\\";

struct KindRow {
    const char* extension;
    bool assembly;
};
// ".h" follows "TreatHFileAsASM"; the rest by the table.
constexpr KindRow kKinds[] = {
    {"c", false}, {"cpp", false}, {"cxx", false}, {"inc", true}, {"asm", true}, {"s", true},
};

const FileFilter kSaveFilters[] = {
    {"NWB Files (*.asm)", "*.asm"},
    {"C Files(*.c)", "*.c"},
    {"All Files (*.*)", "*.*"},
};

// The filter last accepted in this process.
int g_saveFilterIndex = 0;

std::string ExtensionOf(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

}  // namespace

LanguageChoice ChooseLanguage(const std::string& path, const platform::ProfileStore& profile) {
    const std::string ext = ExtensionOf(path);
    int treatH = profile.GetInt(kEditorSection, kTreatHAsAsm, kAbsent);
    if (treatH == kAbsent) treatH = 0;
    if (::strcasecmp(ext.c_str(), "h") == 0)
        return treatH ? LanguageChoice{kAsmFilesSection, 1} : LanguageChoice{kCFilesSection, 0};
    for (const KindRow& k : kKinds)
        if (::strcasecmp(ext.c_str(), k.extension) == 0)
            return k.assembly ? LanguageChoice{kAsmFilesSection, 1} : LanguageChoice{kCFilesSection, 0};
    return {kDefaultFilesSection, -1};
}

CNwbDoc::CNwbDoc(platform::ProfileStore& profile, UiServices& ui, ShellDialogs& dialogs, std::string programFolder)
    : m_profile(profile), m_ui(ui), m_dialogs(dialogs), m_programFolder(std::move(programFolder)) {
    m_edit.showMessage = [this](const std::string& text) { m_ui.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok); };
}

int CNwbDoc::SyncLineStateCount(int lineCount) {
    m_lineStates.resize(static_cast<size_t>(std::max(lineCount, 0)), 0);
    return lineCount;
}

void CNwbDoc::SelectLanguage(const std::string& path) {
    const LanguageChoice choice = ChooseLanguage(path, m_profile);
    m_section = choice.section;
    if (choice.assembly >= 0) m_edit.m_bAssembly = choice.assembly;
    if (choice.section == std::string(kCFilesSection)) m_edit.ResetExtraCommentPairs();
    m_edit.ApplySettings(ReadEditorSettings(m_profile, m_section), m_programFolder);
}

void CNwbDoc::RecordTimes(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        m_modifiedTime = st.st_mtim;
        m_accessTime = st.st_atim;
    } else {
        ::clock_gettime(CLOCK_REALTIME, &m_modifiedTime);
        m_accessTime = m_modifiedTime;
    }
}

std::string CNwbDoc::ErrorText(int code) const {
    std::string text = res::LoadString(static_cast<unsigned>(code));
    return text.empty() ? std::string(std::strerror(code)) : text;
}

void CNwbDoc::SetPathName(const std::string& path, bool addToMru) {
    m_path = Absolute(path);
    m_title = m_path.substr(m_path.find_last_of('/') + 1);
    if (addToMru && m_addToRecentFlag && addToRecent) addToRecent(m_path);
}

bool CNwbDoc::OnNewDocument() {
    m_section = kDefaultFilesSection;
    m_edit.ApplySettings(ReadEditorSettings(m_profile, m_section), m_programFolder);
    m_fileName.clear();
    m_edit.SetLines({});
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::OnOpenDocument(const std::string& path) {
    RecordTimes(path);
    SelectLanguage(path);
    m_fileName = path.substr(path.find_last_of('/') + 1);
    const int result = m_edit.ReadFile(path);
    if (result != 0) {
        m_ui.MessageBox(path + "\n" + ErrorText(result), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::OnSaveDocument(const std::string& path) {
    if (beforeWrite) beforeWrite();
    const int result = m_edit.WriteFile(path);
    RecordTimes(path);
    SelectLanguage(path);
    m_fileName = path.substr(path.find_last_of('/') + 1);
    if (updateAllViews) updateAllViews();
    if (result != 0) {
        m_ui.MessageBox(path + "\n" + ErrorText(result), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::IsChangedOnDisk() {
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) {
        ::clock_gettime(CLOCK_REALTIME, &m_modifiedTime);
        m_accessTime = m_modifiedTime;
        return false;
    }
    auto later = [](const timespec& a, const timespec& b) {
        return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
    };
    const bool changed = later(st.st_mtim, m_modifiedTime) && later(st.st_mtim, m_accessTime);
    m_modifiedTime = st.st_mtim;
    m_accessTime = st.st_atim;
    return changed;
}

bool CNwbDoc::SaveModified() {
    if (!m_modified) return true;
    char text[1024];
    std::snprintf(text, sizeof text, kSaveChangesQuestion, (m_path.empty() ? m_title : m_path).c_str());
    switch (m_ui.MessageBox(text, MsgIcon::Warning, MsgButtons::YesNoCancel)) {
    case MsgAnswer::Cancel:
        return false;
    case MsgAnswer::No:
        return true;
    default:
        return DoSave(m_path, true);
    }
}

bool CNwbDoc::PromptFileName(std::string& name) {
    FileDialogRequest request;
    request.title = kSaveAsTitle;
    request.filters.assign(std::begin(kSaveFilters), std::end(kSaveFilters));
    request.filterIndex = g_saveFilterIndex;
    request.mustExist = false;
    request.save = true;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) request.folder = name.substr(0, slash);
    request.initialName = name.substr(slash == std::string::npos ? 0 : slash + 1);
    auto result = m_dialogs.ShowFileDialog(request);
    if (!result || result->picked.size() < 2) return false;
    g_saveFilterIndex = result->filterIndex;
    name = result->picked[1];
    CombinePath(name, result->Folder());
    if (ExtensionOf(name).empty() && result->filterIndex == kCFilterIndex) name += ".c";
    return true;
}

bool CNwbDoc::DoSave(const std::string& path, bool replace) {
    std::string newName = path;
    if (newName.empty()) {
        newName = m_path;
        if (replace && newName.empty()) {
            newName = m_title.substr(0, m_title.find_first_of(kTitleCut)) + kDefaultExtension;
        }
    }
    if (path.empty()) {
        if (!PromptFileName(newName)) return false;
        if (ExtensionOf(newName).empty()) newName += kDefaultExtension;
    }
    m_ui.BeginWaitCursor();
    // A failed write leaves only its temporary behind, which the writer removes.
    const bool saved = OnSaveDocument(newName);
    m_ui.EndWaitCursor();
    if (!saved) return false;
    if (replace) SetPathName(newName, true);
    return true;
}

void CNwbDoc::OnFileSave() {
    if (m_path.empty() || !IsReadOnlyFile(m_path)) {
        DoSave(m_path, true);
        return;
    }
    if (m_ui.MessageBox(m_path + kReadOnlySaveText, MsgIcon::Warning, MsgButtons::OkCancel) == MsgAnswer::Ok)
        DoSave("", true);
}

void CNwbDoc::OnFileSaveAs() {
    m_addToRecentFlag = true;
    DoSave("", true);
    m_addToRecentFlag = false;
}

}  // namespace nwb
