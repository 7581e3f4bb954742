// The debug dialogs' file-open picker answered by the shell's file dialogs.
#pragma once
#include "ide/shell/shell_dialogs.h"
#include "ide/views/file_picker.h"

namespace nwb {

class ShellFilePicker final : public FilePicker {
public:
    explicit ShellFilePicker(ShellDialogs& dialogs) : dialogs_(dialogs) {}
    std::optional<std::string> PickFile(const FilePickRequest& request) override;

private:
    ShellDialogs& dialogs_;
};

}  // namespace nwb
