#include "ide/project/qt/dialog_util.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace nwb::qt {

int RunModal(const DialogRunner& runner, QDialog& dialog) { return runner ? runner(dialog) : dialog.exec(); }

QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton** ok) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* okButton = box->addButton("OK", QDialogButtonBox::AcceptRole);
    okButton->setObjectName(kIdOk);
    okButton->setDefault(true);
    QPushButton* cancel = box->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName(kIdCancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (ok) *ok = okButton;
    return box;
}

}  // namespace nwb::qt
