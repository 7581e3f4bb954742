// Input as the window system hands it over: queued by another thread, so that it reaches the
// widgets only when the user-interface thread's event loop takes input (a shortcut too: on the
// user-interface thread it would be tried at once), inside a command's wait as outside it.
#pragma once

#include <qpa/qwindowsysteminterface.h>

#include <QString>
#include <QWindow>
#include <functional>
#include <thread>

namespace windowtest {

inline void Deliver(const std::function<void()>& events) { std::thread(events).join(); }

inline void KeyByUser(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                      const QString& text = {}) {
    Deliver([&] {
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyPress, key,
                                                                                             mods, text);
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, QEvent::KeyRelease,
                                                                                             key, mods, text);
    });
}

}  // namespace windowtest
