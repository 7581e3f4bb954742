// "Find In Files" (191) over the plain dialog state: the text and file-type
// lists, the folder with its browse button, the three options.
#pragma once
#include <QDialog>

#include "ide/project/ui_services.h"
#include "ide/shell/find_dialog_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace nwb {
class ShellDialogs;
}

namespace nwb::qt {

class NrFindInFileDlg : public QDialog {
public:
    NrFindInFileDlg(NrFindInFileDlgState& state, UiServices& ui, ShellDialogs& dialogs, QWidget* parent = nullptr);
    void accept() override;
    QPushButton* FindButton() const { return find_; }

private:
    FindParameters Controls() const;
    void UpdateFind(FindCombo selectionChanged = FindCombo::None);
    void Browse();

    NrFindInFileDlgState& state_;
    UiServices& ui_;
    ShellDialogs& dialogs_;
    QComboBox* what_;
    QComboBox* types_;
    QLineEdit* folder_;
    QCheckBox *whole_, *case_, *subfolders_;
    QPushButton* find_;
};

}  // namespace nwb::qt
