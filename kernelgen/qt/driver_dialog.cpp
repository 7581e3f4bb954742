/*
 * Builds the two-field driver form and keeps it open until CheckDriverDialog finds no fault. The
 * constructor fills the edits from the caller's strings, OK runs the check, and Name and Handler
 * then give the trimmed entries. Controls carry their numeric ids as object names.
 */
#include "kernelgen/qt/driver_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "kernelgen/page_rules.h"
#include "kernelgen/qt/page_frame.h"

namespace kernelgen::qt {
namespace {

constexpr int kDialogId = 5103;
constexpr const char* kNameLabel = "Device &Name ";
constexpr const char* kHandlerLabel = "Device &Handler";

}  // namespace

NrDeviceDriverDlg::NrDeviceDriverDlg(const QString& name, const QString& handler, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kDialogId));
    setWindowTitle(tr("Device Drivers"));
    setAccessibleName(windowTitle());
    name_ = new QLineEdit(name, this);
    name_->setObjectName(QString::number(kDriverNameEdit));
    name_->setAccessibleName(Plain(kNameLabel));
    handler_ = new QLineEdit(handler, this);
    handler_->setObjectName(QString::number(kDriverHandlerEdit));
    handler_->setAccessibleName(Plain(kHandlerLabel));
    // Created without a parent; addLayout below hands it to the dialog's main layout.
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QString::fromUtf8(kNameLabel), this);
    // The ampersand in the label makes a shortcut, and the buddy is the edit that receives focus
    // from it.
    nameLabel->setBuddy(name_);
    auto* handlerLabel = new QLabel(QString::fromUtf8(kHandlerLabel), this);
    handlerLabel->setBuddy(handler_);
    form->addRow(nameLabel, name_);
    form->addRow(handlerLabel, handler_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // accept is virtual, so this connection reaches the override below and its check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    name_->setMinimumWidth(220);
}

QString NrDeviceDriverDlg::Name() const { return name_->text().trimmed(); }
QString NrDeviceDriverDlg::Handler() const { return handler_->text().trimmed(); }

void NrDeviceDriverDlg::accept() {
    // The raw text is passed because the check trims for itself; what it approves matches what
    // Name and Handler return.
    if (const auto fault = CheckDriverDialog(name_->text().toStdString(), handler_->text().toStdString())) {
        Box(this, fault->message, platform::ui::BoxIcon::Error);
        (fault->focusId == kDriverNameEdit ? name_ : handler_)->setFocus();
        // Leaving without the base accept keeps the dialog open with both entries intact, and the
        // cursor in the field at fault.
        return;
    }
    QDialog::accept();
}

}  // namespace kernelgen::qt
