/*
 * Offers the two memory models as radio buttons and keeps the answer as a number, 1 or 0, for the
 * caller to read once the dialog is accepted.
 */
#include "ide/project/qt/memory_model_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ide/project/qt/dialog_util.h"

namespace nwb::qt {
namespace {

constexpr const char* kCaption = "Memory Model";

}  // namespace

NrSelectMemoryModel::NrSelectMemoryModel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kCaption);
    auto* small = Named<QRadioButton>("1316", "Small Model. Stack and data reside in internal memory");
    auto* large = Named<QRadioButton>("1317", "Large Model. Stack and data reside in external memory");
    // setChecked does not emit clicked, so this mark must agree with smallModel_, which starts at
    // 1; OK without a click then returns the small model.
    small->setChecked(true);
    connect(small, &QRadioButton::clicked, this, [this] { smallModel_ = 1; });
    connect(large, &QRadioButton::clicked, this, [this] { smallModel_ = 0; });
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = OkCancelButtons(this, &ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(small);
    layout->addWidget(large);
    layout->addWidget(buttons);
}

}  // namespace nwb::qt
