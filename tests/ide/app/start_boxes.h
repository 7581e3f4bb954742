// The boxes nwb shows while it starts, each handed to `onBox` once the splash
// is gone and then answered by Escape. Called from a routine that runs as the
// program's application object is made (qAddPreRoutine): RunNwb makes its own.
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ide/shell/qt/splash_window.h"

inline void AnswerStartBoxes(std::function<void(QMessageBox*)> onBox) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [onBox = std::move(onBox)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || nwb::qt::NrSplashWnd::Current()) return;
        onBox(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    timer->start(50);
}
