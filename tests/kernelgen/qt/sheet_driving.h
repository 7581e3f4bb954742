// Driving the kernel wizard's modal windows offscreen: a wait that acts on
// the next modal window a test names, and the controls by their ids.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/required.h"

namespace kgqt {

inline constexpr int kWaitMs = 30000;

// The waits of the running test: one still waiting at its end failed it.
inline QObject* g_waits = nullptr;

// Acts on the next modal window that `match` accepts, once it is shown.
inline void WhenModal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act) {
    auto* timer = new QTimer(g_waits);
    timer->setInterval(20);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        const bool found = w && w->isVisible() && match(w);
        if (!found && clock->elapsed() < kWaitMs) return;
        timer->stop();
        timer->deleteLater();
        if (found) {
            try {
                act(w);
            } catch (const testreq::Missing& missing) {
                // Thrown on through the window system's loop it would end the program unnamed.
                [&] { FAIL() << missing.what(); }();
            }
            // A step that stopped the test leaves its window open: closed, the test runs to its
            // end instead of waiting for ever.
            if (testing::Test::HasFatalFailure() && w->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            }
            return;
        }
        ADD_FAILURE() << "the awaited window was not shown; active: "
                      << (w ? w->objectName().toStdString() + " " + w->metaObject()->className() : "none");
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    });
    timer->start();
}

inline bool IsSheet(QWidget* w) { return w->objectName() == "KivoOSGen"; }
inline bool IsDriverDialog(QWidget* w) { return w->objectName() == "5103"; }
inline bool IsBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

// Answers the next message box, keeping its text.
inline void AnswerBox(std::vector<std::string>& texts, QMessageBox::StandardButton button) {
    WhenModal(IsBox, [&texts, button](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        texts.push_back(box->text().toStdString());
        // Every box of the wizard carries the program's one caption.
        EXPECT_EQ(box->windowTitle(), "nwb") << texts.back();
        QAbstractButton* b = box->button(button);
        if (!b) b = box->buttons().front();
        b->click();
    });
}

// The control with the id; a missing one stops the test (testreq::Missing).
template <class T>
T* Child(QWidget* root, int id) {
    return &testreq::Required(root->findChild<T*>(QString::number(id)), "control " + std::to_string(id));
}

inline void Click(QWidget* root, int id) { Child<QAbstractButton>(root, id)->click(); }

// Fills the driver dialog and presses OK.
inline void EnterDriver(const char* name, const char* handler) {
    WhenModal(IsDriverDialog, [=](QWidget* d) {
        Child<QLineEdit>(d, 5011)->setText(name);
        Child<QLineEdit>(d, 5001)->setText(handler);
        Click(d, 1);
    });
}

}  // namespace kgqt
