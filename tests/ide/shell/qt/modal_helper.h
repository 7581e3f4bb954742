// Runs `act` on the next modal dialog (or popup menu) of type T once it is
// shown, so that a test can look at it and close it while exec() runs.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/required.h"

// How long a dialog may take to come, in wall time: a loaded machine slows
// the timer's ticks, so they are not counted.
inline constexpr int kWhenShownWaitMs = 60000;

template <class T>
void WhenShown(std::function<void(T*)> act, bool popup = false) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, popup, clock] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        T* t = qobject_cast<T*>(w);
        if (!t && clock->elapsed() < kWhenShownWaitMs) return;
        timer->stop();
        timer->deleteLater();
        if (t) {
            try {
                act(t);
            } catch (const testreq::Missing& missing) {
                // Thrown on through the window system's loop it would end the program unnamed.
                [&] { FAIL() << missing.what(); }();
            }
            // A step that stopped the test leaves its dialog open: closed, the test runs to its
            // end instead of waiting for ever.
            if (testing::Test::HasFatalFailure() && t->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(static_cast<QWidget*>(t))) d->reject();
                else t->close();
            }
            return;
        }
        // The dialog never came: say so, and close whatever modal stands in
        // its place, which would otherwise wait for ever.
        ADD_FAILURE() << "the awaited " << T::staticMetaObject.className() << " was not shown; active: "
                      << (w ? w->metaObject()->className() : "none");
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        else if (w) w->close();
    });
    timer->start();
}

// Chooses `path` in a file dialog as a user does, by its name in the file
// name field, and presses OK. (QFileDialog::selectFile leaves that field as it
// is while it has the keyboard focus, which the dialog has once the window
// system activated it: whether that happened before the test acts is up to
// the machine's load, and an empty field leaves the dialog open for ever.) A
// dialog that stays open all the same fails the test and is closed.
inline void ChooseInFileDialog(QFileDialog* dlg, const QString& path) {
    const QFileInfo chosen(path);
    dlg->setDirectory(chosen.absolutePath());
    auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(chosen.fileName());
    QMetaObject::invokeMethod(dlg, "accept", Qt::DirectConnection);
    if (dlg->isVisible()) {
        ADD_FAILURE() << "the file dialog did not take " << path.toStdString();
        dlg->reject();
    }
}

// Chooses `text` in the dialog's combo box `id` as a user does: the item made current and
// activated, so that the dialog's handlers run.
inline void ChooseInComboBox(QDialog* dialog, const char* id, const char* text) {
    auto* box = dialog->findChild<QComboBox*>(id);
    ASSERT_NE(box, nullptr) << id;
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
    emit box->activated(index);
}
