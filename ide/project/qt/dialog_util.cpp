#include "ide/project/qt/dialog_util.h"

#include "ide/project/help.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>

namespace nwb::qt {
namespace {

// Makes OK the dialog's own default button the first time the dialog shows:
// the box joins the dialog only with its layout, after the fields, and a
// button outside a dialog cannot become its default.
class OkIsDefault : public QObject {
public:
    OkIsDefault(QDialog* dialog, QPushButton* ok) : QObject(dialog), ok_(ok) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            // Set again: the flag was set outside the dialog, which did not hear of it.
            ok_->setDefault(false);
            ok_->setDefault(true);
            parent()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPushButton* ok_;
};

}  // namespace

int RunModal(const DialogRunner& runner, QDialog& dialog) { return runner ? runner(dialog) : dialog.exec(); }

QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton** ok) {
    // Without a parent until the dialog's layout takes it, after the fields:
    // Tab then reaches the fields first and the first field has the focus
    // when the dialog opens, not a button that Enter would press.
    auto* box = new QDialogButtonBox;
    QPushButton* okButton = box->addButton("OK", QDialogButtonBox::AcceptRole);
    okButton->setObjectName(kIdOk);
    okButton->setDefault(true);
    QPushButton* cancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName(kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (ok) *ok = okButton;
    dialog->installEventFilter(new OkIsDefault(dialog, okButton));
    return box;
}

QPushButton* AddHelpButton(QDialogButtonBox* box, UiServices& ui) {
    QPushButton* help = box->addButton("Help", QDialogButtonBox::HelpRole);
    help->setObjectName("9");
    QObject::connect(help, &QPushButton::clicked, box, [&ui] { ShowHelpNotFound(ui); });
    return help;
}

}  // namespace nwb::qt
