// The shell's file dialogs: the toolkit's own (non-native) file dialog with
// an OK caption of the caller's, and its collecting form with "&Add All",
// which takes every listed entry of the folder (sub-folders too).
#pragma once
#include <QFileDialog>
#include <optional>

#include "ide/shell/shell_dialogs.h"

class QLabel;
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
    // The folder as the system names it: the caller's own bytes while the dialog shows that
    // folder (its name may not be valid UTF-8, which the toolkit cannot keep).
    std::string FolderBytes(const QString& folder) const;
    // Says, under the buttons, which entries of the shown folder the toolkit cannot list.
    void ShowUnlisted();
    int CurrentFilterIndex() const;
    void Collect(const QStringList& paths);

    FileDialogRequest request_;
    std::vector<std::string> picked_;
    int filterIndex_ = 0;
    QPushButton* addAll_ = nullptr;
    QLabel* unlisted_ = nullptr;
};

}  // namespace nwb::qt
