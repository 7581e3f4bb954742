// The shell's file dialogs: the toolkit's own (non-native) file dialog with
// an OK caption of the caller's, and its collecting form with "&Add All",
// which takes every listed entry of the folder (sub-folders too).
#pragma once
#include <QFileDialog>
#include <optional>

#include "ide/shell/shell_dialogs.h"

class QPushButton;

namespace nwb::qt {

class CFileDlgEx : public QFileDialog {
public:
    static constexpr int kAddAllId = 1004;

    CFileDlgEx(const FileDialogRequest& request, QWidget* parent = nullptr);

    // The picked-file list of an accepted dialog: the folder first, then the
    // chosen names without folder; empty otherwise.
    const std::vector<std::string>& Picked() const { return picked_; }
    int FilterIndex() const { return filterIndex_; }
    // Runs the dialog; none on Cancel.
    std::optional<FileDialogResult> Run();

    // "&Add All": every entry the dialog lists for its folder and filter is
    // selected, and the dialog closes as accepted.
    void AddAll();

protected:
    void accept() override;

private:
    std::vector<std::string> ListedEntries() const;
    int CurrentFilterIndex() const;
    void Collect(const QStringList& paths);

    FileDialogRequest request_;
    std::vector<std::string> picked_;
    int filterIndex_ = 0;
    QPushButton* addAll_ = nullptr;
};

}  // namespace nwb::qt
