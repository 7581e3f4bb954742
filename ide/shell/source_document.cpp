#include "ide/shell/source_document.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <utility>
#include <unistd.h>

#include "ide/project/ui_services.h"
#include "ide/shell/shell_dialogs.h"
#include "ide/shell/split_path.h"
#include "platform/paths.h"
#include "platform/scoped_flag.h"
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

// The path with the part of it that exists made real (links, "." and ".."
// resolved) and the rest appended, normalised; as spelled when that fails.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? platform::normalPath(path) : real.string();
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

bool IsSameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(a, b, ec);
    if (!ec) return same;
    // Not both there: the same place when their folders are one folder (the
    // real path of what exists of each, links and ".." resolved) and the rest
    // of the names match.
    return Resolved(a) == Resolved(b);
}

CNwbDoc::CNwbDoc(platform::ProfileStore& profile, UiServices& ui, ShellDialogs& dialogs, std::string programFolder)
    : profile_(profile), ui_(ui), dialogs_(dialogs), programFolder_(std::move(programFolder)) {
    edit_.showMessage = [this](const std::string& text) { ui_.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok); };
}

int CNwbDoc::SyncLineStateCount(int lineCount) {
    lineStates_.resize(static_cast<size_t>(std::max(lineCount, 0)), 0);
    return lineCount;
}

void CNwbDoc::SelectLanguage(const std::string& path) {
    const LanguageChoice choice = ChooseLanguage(path, profile_);
    section_ = choice.section;
    if (choice.assembly >= 0) edit_.bAssembly_ = choice.assembly;
    if (choice.section == std::string(kCFilesSection)) edit_.ResetExtraCommentPairs();
    edit_.ApplySettings(ReadEditorSettings(profile_, section_), programFolder_);
}

void CNwbDoc::RecordStamp(const std::string& path) {
    written_ = StampDocumentFile(path);
    seen_ = written_;
}

std::string CNwbDoc::ErrorText(int code) const {
    // The buffer's own answers are string ids; any other is a system code,
    // whose number may also be that of an unrelated string.
    for (int own : {kReadDataError, kMaxLineLengthError, kOutOfMemoryError, kFileReadOnlyError})
        if (code == own) return res::LoadString(static_cast<unsigned>(code));
    return std::strerror(code);
}

void CNwbDoc::SetPathName(const std::string& path, bool addToMru) {
    path_ = platform::normalPath(path);
    title_ = path_.substr(path_.find_last_of('/') + 1);
    if (addToMru && addToRecentFlag_ && addToRecent) addToRecent(path_);
}

bool CNwbDoc::OnNewDocument() {
    section_ = kDefaultFilesSection;
    edit_.ApplySettings(ReadEditorSettings(profile_, section_), programFolder_);
    fileName_.clear();
    edit_.SetLines({});
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::OnOpenDocument(const std::string& path) {
    // Taken before the read: a file written while it is read is then not the
    // one recorded. Kept only when the read succeeds: a reload that fails
    // leaves the stamp of the file the text came from.
    const std::optional<DocumentStamp> stamp = StampDocumentFile(path);
    SelectLanguage(path);
    fileName_ = path.substr(path.find_last_of('/') + 1);
    const int result = edit_.ReadFile(path);
    if (result != 0) {
        ui_.MessageBox(path + "\n" + ErrorText(result), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    written_ = stamp;
    seen_ = stamp;
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::OnSaveDocument(const std::string& path) {
    saveFailure_.clear();
    if (const int line = beforeWrite ? beforeWrite() : 0; line > 0) {
        char text[256];
        std::snprintf(text, sizeof text, kCannotHoldCharacterText, line);
        ui_.MessageBox(path + text, MsgIcon::Warning, MsgButtons::Ok);
        // Said on one line: the box's text after its blank line.
        saveFailure_ = text + std::string(text).find_first_not_of('\n');
        return false;
    }
    std::string reason;
    const int result = edit_.WriteFile(path, &reason);
    RecordStamp(path);
    SelectLanguage(path);
    fileName_ = path.substr(path.find_last_of('/') + 1);
    if (updateAllViews) updateAllViews();
    if (result != 0) {
        saveFailure_ = reason.empty() ? ErrorText(result) : reason;
        ui_.MessageBox(path + "\n" + saveFailure_, MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CNwbDoc::IsChangedOnDisk() {
    // The document's own save asks about its file; a check run from inside
    // one of its boxes leaves it alone and finds the change afterwards.
    if (saving_) return false;
    // A file that cannot be examined counts as unchanged; one that comes back is a change.
    const std::optional<DocumentStamp> now = StampDocumentFile(path_);
    const bool changed = now && now != seen_;
    seen_ = now;
    return changed;
}

CNwbDoc::WriteOverChoice CNwbDoc::CheckBeforeWriteOver() {
    // The user may write over only the file the question was about: one
    // written again while the box was open is asked about again.
    for (std::optional<DocumentStamp> accepted = written_;;) {
        const std::optional<DocumentStamp> now = StampDocumentFile(path_);
        // Nothing there to write over, or the very file read, last written or just accepted.
        if (!now || now == accepted) return WriteOverChoice::Write;
        // The user hears of this change here; the change check does not ask about it again.
        seen_ = now;
        switch (ui_.MessageBox(path_ + "\n\n" + res::LoadString(res::IDS_FILE_CHANGED_BEFORE_SAVE), MsgIcon::Warning,
                               MsgButtons::ReloadWriteOverSaveAsCancel)) {
        case MsgAnswer::WriteOver:
            accepted = now;
            break;
        case MsgAnswer::Reload:
            return reloadFromDisk && reloadFromDisk() ? WriteOverChoice::Reloaded : WriteOverChoice::Cancel;
        case MsgAnswer::SaveAs:
            return WriteOverChoice::SaveAs;
        default:
            return WriteOverChoice::Cancel;
        }
    }
}

bool CNwbDoc::SaveModified() {
    if (!modified_) return true;
    char text[1024];
    std::snprintf(text, sizeof text, kSaveChangesQuestion, (path_.empty() ? title_ : path_).c_str());
    switch (ui_.MessageBox(text, MsgIcon::Warning, MsgButtons::YesNoCancel)) {
    case MsgAnswer::Cancel:
        return false;
    case MsgAnswer::No:
        return true;
    default:
        return DoSave(path_, true);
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
    auto result = dialogs_.ShowFileDialog(request);
    if (!result || result->picked.size() < 2) return false;
    g_saveFilterIndex = result->filterIndex;
    name = result->picked[1];
    CombinePath(name, result->Folder());
    if (ExtensionOf(name).empty() && result->filterIndex == kCFilterIndex) name += ".c";
    return true;
}

bool CNwbDoc::DoSave(const std::string& path, bool replace) {
    // A save the user calls off below leaves no failure of an earlier one.
    saveFailure_.clear();
    std::string newName = path;
    if (newName.empty()) {
        newName = path_;
        if (replace && newName.empty()) {
            newName = title_.substr(0, title_.find_first_of(kTitleCut)) + kDefaultExtension;
        }
    }
    if (path.empty()) {
        if (!PromptFileName(newName)) return false;
        if (ExtensionOf(newName).empty()) newName += kDefaultExtension;
    }
    const platform::ScopedFlag saving(saving_);
    // Under another name: never over a file the open project keeps as its own.
    if (projectFileRole && (path_.empty() || !IsSameFile(newName, path_))) {
        if (const std::optional<std::string> role = projectFileRole(newName)) {
            const std::string format = kSaveOverProjectFileFormat;
            const std::size_t at = format.find("%s");
            std::string text = newName;
            text.append(format, 0, at);
            text += *role;
            text.append(format, at + 2);
            ui_.MessageBox(text, MsgIcon::Warning, MsgButtons::Ok);
            return false;
        }
    }
    if (!path_.empty() && IsSameFile(newName, path_)) {
        switch (CheckBeforeWriteOver()) {
        case WriteOverChoice::Write:
            break;
        case WriteOverChoice::Reloaded:
            return true;
        case WriteOverChoice::SaveAs:
            return DoSave("", replace);
        case WriteOverChoice::Cancel:
            return false;
        }
    }
    ui_.BeginWaitCursor();
    // A failed write leaves only its temporary behind, which the writer removes.
    const bool saved = OnSaveDocument(newName);
    ui_.EndWaitCursor();
    if (!saved) return false;
    if (replace) SetPathName(newName, true);
    return true;
}

void CNwbDoc::OnFileSave() {
    saveFailure_.clear();
    if (path_.empty() || !IsReadOnlyFile(path_)) {
        DoSave(path_, true);
        return;
    }
    if (ui_.MessageBox(path_ + kReadOnlySaveText, MsgIcon::Warning, MsgButtons::OkCancel) == MsgAnswer::Ok)
        DoSave("", true);
}

void CNwbDoc::OnFileSaveAs() {
    addToRecentFlag_ = true;
    DoSave("", true);
    addToRecentFlag_ = false;
}

}  // namespace nwb
