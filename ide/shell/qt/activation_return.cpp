#include "ide/shell/qt/activation_return.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <QWidget>

namespace nwb::qt {
namespace {

// A window that takes the activation and gives it back of itself: menus,
// tool tips and the splash do not count.
bool OwnsActivation(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// The toolkit may drop its active window before the hide is announced; the
// window system's focus window is still the hidden one then.
bool HadActivation(const QWidget* w) {
    const QWindow* focus = QGuiApplication::focusWindow();
    return QApplication::activeWindow() == w || (focus && focus == w->windowHandle());
}

bool CanTake(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && !w->isMinimized(); }

}  // namespace

ActivationReturn::ActivationReturn(QWidget* main) : QObject(main), main_(main) { qApp->installEventFilter(this); }

ActivationReturn::~ActivationReturn() { qApp->removeEventFilter(this); }

bool ActivationReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    // Only a window that had the activation: one the user left for another program keeps it there.
    if (!w->isWindow() || !OwnsActivation(w) || w == main_ || !HadActivation(w)) return false;
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // After the hide has run its course: a window manager may have handed the activation on meanwhile.
    QTimer::singleShot(0, this, [this, owner = QPointer<QWidget>(owner)] { HandBack(owner); });
    return false;
}

void ActivationReturn::HandBack(QPointer<QWidget> owner) {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return;
    QWidget* to = nullptr;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) to = modal;
    else if (CanTake(owner)) to = owner;
    else if (CanTake(main_)) to = main_;
    if (to) to->activateWindow();
}

}  // namespace nwb::qt
