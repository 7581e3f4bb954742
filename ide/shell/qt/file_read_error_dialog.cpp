#include "ide/shell/qt/file_read_error_dialog.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace nwb::qt {
namespace {

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// The dialog's size in dialog units (a quarter of the average character width, an eighth of its height).
constexpr int kWidthDlu = 342;
constexpr int kHeightDlu = 174;
}  // namespace

CFileReadErrorDlg::CFileReadErrorDlg(const std::string& message, QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(tr("File Reading Errors"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QString::number(kEditId));
    edit_->setReadOnly(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setPlainText(QString::fromStdString(message));
    // The text takes the keys first; Enter there is the dialog's OK.
    edit_->installEventFilter(this);
    // The caret stands at the end of the text, without a selection.
    QTextCursor end = edit_->textCursor();
    end.movePosition(QTextCursor::End);
    edit_->setTextCursor(end);
    edit_->ensureCursorVisible();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    const QFontMetrics fm = fontMetrics();
    resize(fm.averageCharWidth() * kWidthDlu / 4, fm.height() * kHeightDlu / 8);
}

bool CFileReadErrorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CFileReadErrorDlg::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) return accept();
    QDialog::keyPressEvent(event);
}

}  // namespace nwb::qt
