// The shell dialogs of the frame's commands, shown over the main window.
#pragma once
#include "ide/shell/shell_dialogs.h"

class QWidget;

namespace nwb::qt {

class QtShellDialogs : public ShellDialogs {
public:
    explicit QtShellDialogs(QWidget* owner) : owner_(owner) {}
    std::optional<FileDialogResult> ShowFileDialog(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseFolder(const FolderRequest& request) override;

private:
    QWidget* owner_;
};

}  // namespace nwb::qt
