// The nine linker directive edit dialogs, one class built by kind from the
// plain dialog table: name, address space or bank area, text, the copy's
// location choice and the bounds fields with their radix and bounds radios.
// OK runs the plain checks; a failed check says its message and focuses its field.
#pragma once
#include <QDialog>

#include "ide/settings/linker_dialog_rules.h"
#include "ide/settings/qt/settings_context.h"

class QLineEdit;
class QComboBox;
class QRadioButton;
class QLabel;

namespace nwb::qt {

class LinkerEditDialog : public QDialog {
public:
    LinkerEditDialog(LnkDialogKind kind, LnkDialogState state, const SettingsPageContext& context,
                     QWidget* parent = nullptr);
    const LnkDialogState& State() const { return state_; }
    // The dialog's end after OK: Cancel when the entry was empty.
    LnkDialogEnd End() const { return end_; }

    void accept() override;

private:
    void Read();
    void Show();
    void Fail(const LnkCheck& check);
    void SwitchTo(LnkBounds to);
    void UpdateLocation();

    LnkDialogKind kind_;
    LnkDialogState state_;
    const SettingsPageContext& context_;
    LnkDialogEnd end_ = LnkDialogEnd::Cancel;
    QLineEdit* name_ = nullptr;
    QComboBox* spaces_ = nullptr;
    QLineEdit* space_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* textLabel_ = nullptr;
    QRadioButton *linkerPlaces_ = nullptr, *atLocation_ = nullptr;
    QLineEdit *start_ = nullptr, *second_ = nullptr;
    QLabel* secondLabel_ = nullptr;
    QRadioButton *range_ = nullptr, *length_ = nullptr, *hex_ = nullptr, *decimal_ = nullptr;
    bool switching_ = false;
};

}  // namespace nwb::qt
