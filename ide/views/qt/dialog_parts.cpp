/*
 * Builds dialog controls whose object name is their numeric id in decimal, and finds them again by
 * that name. The builders also derive the accessible name from the visible caption, so screen
 * readers get it without mnemonic marks. ShowRefusal relies on the same ids to lead the user back
 * to the refused field.
 */
#include "ide/views/qt/dialog_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ide/project/ui_services.h"
#include "ide/views/memory_dialog_checks.h"

namespace nwb::qt {

// "&Line:" gives "Line". Every ampersand goes, doubled ones too, but only one colon at the end.
QString PlainText(const QString& text) {
    QString out = text;
    out.remove('&');
    if (out.endsWith(':')) out.chop(1);
    return out;
}

QPushButton* IdButton(const QString& text, unsigned id, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAccessibleName(PlainText(text));
    return b;
}

QRadioButton* IdRadio(const QString& text, unsigned id, QWidget* parent) {
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QString::number(id));
    r->setAccessibleName(PlainText(text));
    return r;
}

QCheckBox* IdCheck(const QString& text, unsigned id, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QString::number(id));
    c->setAccessibleName(PlainText(text));
    return c;
}

QLineEdit* IdEdit(unsigned id, int maxLength, QLabel* label, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    // Zero or less leaves QLineEdit's own limit in place.
    if (maxLength > 0) e->setMaxLength(maxLength);
    if (label) {
        // The buddy makes the label's mnemonic focus this field.
        label->setBuddy(e);
        e->setAccessibleName(PlainText(label->text()));
    }
    return e;
}

QComboBox* IdCombo(unsigned id, QLabel* label, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::number(id));
    if (label) {
        label->setBuddy(c);
        c->setAccessibleName(PlainText(label->text()));
    }
    return c;
}

// Searches nested children too and gives null when no widget has the id.
QWidget* Control(QWidget* dialog, unsigned id) { return dialog->findChild<QWidget*>(QString::number(id)); }

void ShowRefusal(UiServices& ui, QWidget* dialog, const DialogRefusal& refusal) {
    ui.MessageBox(refusal.message, MsgIcon::Warning, MsgButtons::Ok);
    // Focus moves after the message call returns; an id without a control leaves it alone.
    if (QWidget* field = Control(dialog, refusal.focus)) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }
}

}  // namespace nwb::qt
