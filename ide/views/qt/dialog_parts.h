// Small pieces the debug dialogs build their controls from: every control
// carries its id as object name and an accessible name, a field its label as
// buddy; a refused input is shown and its field focused.
#pragma once
#include <QString>
#include <string>

class QWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;
class QComboBox;
class QCheckBox;

namespace nwb {
class UiServices;
struct DialogRefusal;
}

namespace nwb::qt {

QPushButton* IdButton(const QString& text, unsigned id, QWidget* parent);
QRadioButton* IdRadio(const QString& text, unsigned id, QWidget* parent);
QCheckBox* IdCheck(const QString& text, unsigned id, QWidget* parent);
// A field and its label (the label names the field for a screen reader).
QLineEdit* IdEdit(unsigned id, int maxLength, QLabel* label, QWidget* parent);
QComboBox* IdCombo(unsigned id, QLabel* label, QWidget* parent);
// The widget of a control id inside a dialog.
QWidget* Control(QWidget* dialog, unsigned id);
// The message box of a refused input; the field named by the refusal takes the focus.
void ShowRefusal(UiServices& ui, QWidget* dialog, const DialogRefusal& refusal);
// The text with '&' mnemonics removed (accessible names).
QString PlainText(const QString& text);

}  // namespace nwb::qt
