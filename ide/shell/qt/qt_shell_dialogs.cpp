/*
 * Builds each dialog on the stack for one modal call over owner_ and hands its outcome back as an
 * optional.
 */
#include "ide/shell/qt/qt_shell_dialogs.h"

#include "ide/shell/qt/dir_dialog.h"
#include "ide/shell/qt/file_dialog.h"
#include "ide/shell/qt/progress_dialog.h"

namespace nwb::qt {

std::optional<FileDialogResult> QtShellDialogs::ShowFileDialog(const FileDialogRequest& request) {
    CFileDlgEx dlg(request, owner_);
    return dlg.Run();
}

std::optional<std::string> QtShellDialogs::BrowseFolder(const FolderRequest& request) {
    CDirDialog dlg;
    dlg.caption = request.caption;
    dlg.root = request.root;
    dlg.initialFolder = request.initialFolder;
    dlg.title = request.title;
    // A false return yields an empty optional, so folder is read only after a successful browse.
    if (!dlg.DoBrowse(owner_)) return std::nullopt;
    return dlg.folder;
}

}  // namespace nwb::qt
