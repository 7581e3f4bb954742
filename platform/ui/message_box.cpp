/*
 * Shows a modal QMessageBox and turns the way it ended into a BoxAnswer. Buttons with labels of
 * their own are told apart by pointer, standard ones by the code from exec(), and a box closed or
 * destroyed without a button gives its escape answer. DialogOwner finds a window that does not
 * delete itself on closing; ShowMessageBox does not call it, so the parent is the caller's choice.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

namespace platform::ui {

QWidget* DialogOwner() {
    QWidget* owner = QApplication::activeWindow();
    // Each step goes to the window holding the parent widget. A window without a parent ends the
    // climb with null, which leaves the dialog without an owner.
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
    // The named buttons answer by the object they are, the standard ones by their code.
    QAbstractButton* named[3] = {};
    switch (buttons) {
    case BoxButtons::ReloadWriteOverSaveAsCancel:
    case BoxButtons::ReloadWriteOverCancel:
        named[0] = box->addButton(QString::fromLatin1(kReloadButton), QMessageBox::AcceptRole);
        named[1] = box->addButton(QString::fromLatin1(kWriteOverButton), QMessageBox::DestructiveRole);
        if (buttons == BoxButtons::ReloadWriteOverSaveAsCancel)
            named[2] = box->addButton(QString::fromLatin1(kSaveAsButton), QMessageBox::ActionRole);
        // Cancel answers Escape and, as the default button, Enter, so neither key reloads or
        // writes over by accident.
        box->setEscapeButton(box->addButton(QMessageBox::Cancel));
        box->setDefaultButton(QMessageBox::Cancel);
        break;
    case BoxButtons::Ok: box->setStandardButtons(QMessageBox::Ok); break;
    case BoxButtons::OkCancel: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case BoxButtons::YesNo: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case BoxButtons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const int answer = box->exec();
    // Read before the delete below, which would clear the guarded pointer as well.
    const bool gone = box.isNull();
    // Only the index is kept, because the buttons belong to the box and die with it. A box already
    // gone skips the loop.
    int clicked = -1;
    for (int i = 0; !gone && i < 3; ++i)
        if (named[i] && box->clickedButton() == named[i]) clicked = i;
    delete box.data();
    // Closing the box without a button answers as its escape button would.
    const BoxAnswer escape =
        buttons == BoxButtons::Ok ? BoxAnswer::Ok : buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Cancel;
    if (gone) return escape;
    // In the order of named[]: index 1 is the Write Over button.
    constexpr BoxAnswer kNamedAnswers[3] = {BoxAnswer::Reload, BoxAnswer::WriteOver, BoxAnswer::SaveAs};
    // Tested before the codes, since exec() returns an opaque value for a button that is not a
    // standard one.
    if (clicked >= 0) return kNamedAnswers[clicked];
    switch (answer) {
    case QMessageBox::Cancel: return BoxAnswer::Cancel;
    case QMessageBox::Yes: return BoxAnswer::Yes;
    case QMessageBox::No: return BoxAnswer::No;
    case QMessageBox::Ok: return BoxAnswer::Ok;
    default: return escape;
    }
}

}  // namespace platform::ui
