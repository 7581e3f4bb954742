// Runs `act` on the next modal dialog (or popup menu) of type T once it is
// shown, so that a test can look at it and close it while exec() runs.
#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class T>
void WhenShown(std::function<void(T*)> act, bool popup = false) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, popup, tries] {
        QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        T* t = qobject_cast<T*>(w);
        // Give up after about ten seconds: the dialog never came.
        if (!t && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (t) act(t);
    });
    timer->start();
}
