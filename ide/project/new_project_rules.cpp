/*
 * Proposes a path for a new workspace, checks the one the user gives, and finds out from the chip
 * database whether startup files can be offered. The path check works on a native copy and stops
 * at the first refusal. The caller's string changes only after the name and folder have passed.
 */
#include "ide/project/new_project_rules.h"

#include <filesystem>
#include <system_error>

#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/project_dialogs.h"
#include "ide/project/project_paths.h"
#include "ide/project/workspace_format.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

// Replaces one marker only, so a "%" inside the inserted name stays as it is; a text without the
// marker comes back unchanged.
std::string ReplaceFirst(std::string text, const std::string& marker, const std::string& with) {
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), with);
    return text;
}

}  // namespace

std::string DefaultWorkspacePath() {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    // The error_code overload does not throw, so a lost working directory only leaves the folder
    // part empty.
    if (ec) folder.clear();
    return ppath::WithTrailingSeparator(folder) + res::LoadString(res::IDS_NONAME) +
           res::LoadString(res::IDS_WORKSPACE_EXTENSION);
}

WorkspacePathCheck AcceptWorkspacePath(std::string& path, UiServices& ui) {
    std::string native = ppath::FromStored(path);
    if (ppath::FileName(native).empty()) {
        ui.MessageBox(res::LoadString(res::IDS_PROJECT_FILE_NAME_INVALID), MsgIcon::Error, MsgButtons::Ok);
        return WorkspacePathCheck::NoFileName;
    }
    const std::string name = ppath::BaseName(native);
    if (name.find_first_of(wsf::kForbiddenNameCharacters) != std::string::npos) {
        ui.MessageBox(ReplaceFirst(res::LoadString(res::IDS_INVALID_PROJECT_NAME), "%", name), MsgIcon::Error,
                      MsgButtons::Ok);
        return WorkspacePathCheck::InvalidName;
    }
    const std::string folder = ppath::Folder(native);
    if (!folder.empty() && !ppath::FolderExists(folder)) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec || !ppath::FolderExists(folder)) {
            ui.MessageBox(res::LoadString(res::IDS_INVALID_PATH), MsgIcon::Error, MsgButtons::Ok);
            return WorkspacePathCheck::FolderFailed;
        }
    }
    // The extension is added before the existence test so that the file asked about is the one
    // that will be written: "demo" tests "demo.nws".
    if (ppath::Extension(native).empty()) native += res::LoadString(res::IDS_WORKSPACE_EXTENSION);
    // Stored before the question, so the caller has the completed path even after a No.
    path = native;
    if (ppath::FileExists(native) &&
        ui.MessageBox(res::LoadString(res::IDS_WORKSPACE_EXISTS_OVERWRITE), MsgIcon::Question, MsgButtons::YesNo) !=
            MsgAnswer::Yes)
        return WorkspacePathCheck::NotOverwritten;
    return WorkspacePathCheck::Accepted;
}

bool StartupFilesAvailable(NrMcuDatabase& db, bool targetMode, int32_t projectType, const std::string& chip) {
    if (targetMode || projectType == kProjectOtpOnly) return false;
    std::string family;
    db.GetFamilyOfTarget(chip, family);
    // The family data goes into a scratch record, leaving the project's own target alone.
    TARGETINFO scratch;
    scratch.chipId = chip;
    db.GetFamilyInfo(scratch, family);
    return !scratch.compilerLibrary.empty();
}

}  // namespace nwb
