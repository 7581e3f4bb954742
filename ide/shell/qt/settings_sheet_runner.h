// Runs the project settings sheet's window for Project > Settings...: the
// pages' context (message boxes, the project's folder and address spaces, the
// object and library file browser through the shell dialogs) and the modal
// run, which tests may script through the runner they set.
#pragma once
#include <QWidget>

#include "ide/project/qt/dialog_util.h"
#include "ide/shell/project_command_frame.h"
#include "ide/shell/settings_command.h"
#include "ide/shell/shell_dialogs.h"

namespace nwb::qt {

// It sees of the frame what the project commands see (the project, the chip
// record and message boxes), and the project commands' linker defaults.
class QtSettingsSheetRunner : public SettingsSheetRunner {
public:
    QtSettingsSheetRunner(ProjectCommandFrame& frame, NrProjectCommands& projectCommands, ShellDialogs& dialogs,
                          QWidget* parent)
        : frame_(frame), projectCommands_(projectCommands), dialogs_(dialogs), parent_(parent) {}
    int Run(CSettingsSheet& sheet, const std::string& workspacePath) override;
    // The sheet's modal run and the pages' inner dialogs (tests answer them).
    void SetDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }

private:
    ProjectCommandFrame& frame_;
    NrProjectCommands& projectCommands_;
    ShellDialogs& dialogs_;
    QWidget* parent_;
    DialogRunner runner_;
};

}  // namespace nwb::qt
