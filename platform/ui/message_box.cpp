#include "platform/ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace platform::ui {

QWidget* DialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    while (owner && (owner->testAttribute(Qt::WA_DeleteOnClose) || owner->windowType() == Qt::SplashScreen))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    return owner;
}

BoxAnswer ShowMessageBox(QWidget* parent, const QString& text, BoxIcon icon, BoxButtons buttons) {
    // On the heap and guarded: should its owner go while the box's loop runs, the owner takes
    // the box with it, and the answer is the escape button's.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QString::fromLatin1(kBoxCaption));
    box->setText(text);
    switch (icon) {
    case BoxIcon::None: box->setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Error: box->setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box->setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box->setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box->setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case BoxButtons::Ok: box->setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::OkCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case BoxButtons::YesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const int answer = box->exec();
    const bool gone = box.isNull();
    delete box.data();
    // Closing the box without a button answers as its escape button would.
    const BoxAnswer escape =
        buttons == BoxButtons::Ok ? BoxAnswer::Ok : buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
    if (gone) return escape;
    switch (answer) {
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Ok: return BoxAnswer::Ok;
    default: return escape;
    }
}

}  // namespace platform::ui
