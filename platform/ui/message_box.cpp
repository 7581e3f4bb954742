#include "platform/ui/message_box.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>

namespace platform::ui {

QWidget* DialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    while (owner && (owner->testAttribute(Qt::WA_DeleteOnClose) || owner->windowType() == Qt::SplashScreen))
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    return owner;
}

BoxAnswer ShowMessageBox(QWidget* parent, const QString& text, BoxIcon icon, BoxButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLatin1(kBoxCaption));
    box.setText(text);
    switch (icon) {
    case BoxIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case BoxIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // The named buttons answer by the object they are, the standard ones by their code.
    QAbstractButton* named[3] = {};
    switch (buttons) {
    case BoxButtons::ReloadWriteOverSaveAsCancel:
        named[0] = box.addButton(QString::fromLatin1(kReloadButton), QMessageBox::AcceptRole);
        named[1] = box.addButton(QString::fromLatin1(kWriteOverButton), QMessageBox::DestructiveRole);
        named[2] = box.addButton(QString::fromLatin1(kSaveAsButton), QMessageBox::ActionRole);
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const int code = box.exec();
    constexpr BoxAnswer kNamedAnswers[3] = {BoxAnswer::Reload, BoxAnswer::WriteOver, BoxAnswer::SaveAs};
    for (int i = 0; i < 3; ++i)
        if (named[i] && box.clickedButton() == named[i]) return kNamedAnswers[i];
    switch (code) {
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Ok: return BoxAnswer::Ok;
    default:
        // Closing the box without a button answers as its escape button would.
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
    }
}

}  // namespace platform::ui
