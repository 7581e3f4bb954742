/*
 * Shows the progress of a job that keeps running in its caller, without a modal loop. The caller
 * reports through SetPos, OffsetPos or StepIt; each first runs the pending events, then lets
 * logic_ compute the position and copies it to the widgets. Cancel only sets a flag, which the job
 * has to poll with CheckCancelButton. Create disables the owner window and DestroyWindow, also run
 * by the destructor, gives it back.
 */
#include "ide/shell/qt/progress_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/res/strings.h"
#include "platform/ui/message_box.h"

namespace nwb::qt {

CProgressDlg::CProgressDlg(unsigned captionId)
    : QDialog(nullptr), captionId_(captionId ? captionId : kDefaultCaption) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QString::fromStdString(res::LoadString(captionId_)));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    status_ = new QLabel(this);
    status_->setObjectName(QString::number(kStatusId));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setMinimumWidth(status_->fontMetrics().averageCharWidth() * 44);
    percent_ = new QLabel(QString::fromLatin1(ProgressLogic::kInitialPercentText), this);
    percent_->setObjectName(QString::number(kPercentId));
    percent_->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QString::number(kBarId));
    bar_->setTextVisible(false);
    bar_->setRange(logic_.GetLower(), logic_.GetUpper());
    bar_->setValue(logic_.GetLower());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // EnableCancel finds the button by this name, so the two must agree.
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::rejected, this, &CProgressDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(percent_);
    layout->addWidget(bar_);
    layout->addWidget(buttons, 0, Qt::AlignHCenter);
}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

bool CProgressDlg::Create(QWidget* parent) {
    QWidget* owner = parent ? parent->window() : platform::ui::DialogOwner();
    // An owner that is already disabled is left alone, so DestroyWindow will not enable a window
    // that something else has blocked. The focus widget is read before the disabling can clear it.
    if (owner && owner->isEnabled()) {
        ownerFocus_ = owner->focusWidget();
        owner->setEnabled(false);
        disabledOwner_ = owner;
    }
    if (owner) {
        adjustSize();
        // Needs the final size from adjustSize: with the owner's centre at (500, 400) and a 300 x
        // 120 dialog, rect().center() is (149, 59) and the dialog goes to (351, 341).
        move(owner->geometry().center() - rect().center());
    }
    show();
    raise();
    activateWindow();
    return true;
}

void CProgressDlg::DestroyWindow() {
    // Both pointers turn null if their widget is deleted meanwhile. Clearing them lets a second
    // call, such as the destructor's, do no more than hide. Focus that the owner has gained since
    // is kept.
    if (disabledOwner_) {
        disabledOwner_->setEnabled(true);
        if (ownerFocus_ && !disabledOwner_->focusWidget()) ownerFocus_->setFocus(Qt::OtherFocusReason);
        disabledOwner_ = nullptr;
        ownerFocus_ = nullptr;
    }
    hide();
}

// QDialog::reject is not called: it would hide the dialog while the job still runs and the owner
// is disabled.
void CProgressDlg::reject() { cancel_ = true; }

// User input is included, so slots and handlers can run inside any call that pumps; callers must
// expect that.
void CProgressDlg::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CProgressDlg::SetStatus(const std::string& text) {
    status_->setText(QString::fromStdString(ProgressLogic::ShortenStatus(text)));
}

void CProgressDlg::SetRange(int lower, int upper) {
    logic_.SetRange(lower, upper);
    bar_->setRange(lower, upper);
}

void CProgressDlg::SetStep(int step) { logic_.SetStep(step); }

void CProgressDlg::ApplyPosition() {
    bar_->setValue(logic_.GetPos());
    if (logic_.Changed()) percent_->setText(QString::fromStdString(logic_.PercentText()));
}

int CProgressDlg::SetPos(int pos) {
    PumpMessages();
    int previous = logic_.SetPos(pos);
    ApplyPosition();
    return previous;
}

int CProgressDlg::OffsetPos(int delta) {
    PumpMessages();
    int previous = logic_.OffsetPos(delta);
    ApplyPosition();
    return previous;
}

int CProgressDlg::StepIt() {
    PumpMessages();
    int previous = logic_.StepIt();
    ApplyPosition();
    return previous;
}

// Reading clears the flag: one click gives true once, so the caller has to act on it or remember
// it.
bool CProgressDlg::CheckCancelButton() {
    PumpMessages();
    bool cancelled = cancel_;
    cancel_ = false;
    return cancelled;
}

void CProgressDlg::EnableCancel(bool on) {
    if (auto* cancel = findChild<QPushButton*>("2")) cancel->setEnabled(on);
}

}  // namespace nwb::qt
