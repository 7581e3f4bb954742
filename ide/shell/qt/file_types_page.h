// The Options sheet's "File Types" page (3937) and "Add File Group" (3938)
// over the plain page state.
#pragma once
#include <QDialog>

#include "ide/project/ui_services.h"
#include "ide/shell/file_types_page.h"
#include "platform/ui/property_sheet.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace nwb::qt {

class NrAddFileGrpDlg : public QDialog {
public:
    NrAddFileGrpDlg(UiServices& ui, const std::string& name, QWidget* parent = nullptr);
    std::string Name() const;
    void accept() override;

private:
    // Held by reference, so the object has to outlive the dialog.
    UiServices& ui_;
    QLineEdit* name_;
    QPushButton* ok_;
};

class NrFileTypesPP : public platform::ui::PropertyPage {
public:
    explicit NrFileTypesPP(UiServices& ui, QWidget* parent = nullptr);
    void SetGroups(const NrFileTypeGroups& groups);
    // Reads the page state, not the widgets.
    void GetGroups(NrFileTypeGroups& groups) const { state_.GetGroups(groups); }
    bool OnKillActive() override;
    void OnAdd();
    void OnDelete();
    const NrFileTypesPageState& State() const { return state_; }

private:
    // Copies state_ into the widgets; call it after each change to the state that the user should
    // see.
    void Show();
    UiServices& ui_;
    NrFileTypesPageState state_;
    QComboBox* folder_;
    QListWidget* groups_;
    QLineEdit* patterns_;
    // True only while Show fills the widgets; the folder and group handlers return at once when it
    // is set.
    bool showing_ = false;
};

}  // namespace nwb::qt
