// Widget tests at a scale of the screen other than the machine's: the primary screen held at a
// scale factor for a scope (as a larger font DPI or QT_SCALE_FACTOR makes it), and a click at a
// place counted in the screen's own pixels, handed to a window as the window system hands it on.
// Needs Qt's private Gui headers (Qt6::GuiPrivate).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

class ScreenScale {
public:
    explicit ScreenScale(qreal factor) { QHighDpiScaling::setScreenFactor(QGuiApplication::primaryScreen(), factor); }
    ~ScreenScale() { QHighDpiScaling::setScreenFactor(QGuiApplication::primaryScreen(), 1); }
    ScreenScale(const ScreenScale&) = delete;
    ScreenScale& operator=(const ScreenScale&) = delete;
};

// A left click at `at` in screen pixels on the widget's window (the toolkit maps it to its own
// pixels); clicks are far enough apart in time that no two make a double click.
inline void ClickAtScreenPixel(QWidget& widget, const QPoint& at) {
    static ulong time = 0;
    QWindow* window = widget.window()->windowHandle();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->handle(), nullptr);
    const QPointF local = QPointF(at - window->handle()->geometry().topLeft());
    time += 10000;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, time, local, QPointF(at), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    time += 10;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, time, local, QPointF(at), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    QApplication::processEvents();
}
