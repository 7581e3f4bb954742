/*
 * Turns a pick request into a file dialog request and joins the answered folder and the first
 * chosen name into one path.
 */
#include "ide/shell/shell_file_picker.h"

namespace nwb {

std::optional<std::string> ShellFilePicker::PickFile(const FilePickRequest& request) {
    FileDialogRequest dialog;
    dialog.title = request.title;
    dialog.folder = request.folder;
    for (const auto& [text, patterns] : request.filters) dialog.filters.push_back({text, patterns});
    dialog.defaultExtension = request.defaultExtension;
    dialog.mustExist = request.mustExist;
    const std::optional<FileDialogResult> result = dialogs_.ShowFileDialog(dialog);
    // Entry 0 is the folder, so fewer than two entries means no file was chosen.
    if (!result || result->picked.size() < 2) return std::nullopt;
    std::string folder = result->Folder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + result->picked[1];
}

}  // namespace nwb
