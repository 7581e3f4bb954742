#include "platform/ui/keyboard_context_menu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {
namespace {

bool Inside(const QWidget* w, const QWidget* window) {
    for (; w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

bool OpensMenu(const QKeyEvent& k) {
    if (k.key() == Qt::Key_F10 && k.modifiers() == Qt::ShiftModifier) return true;
    // X turns the Menu key into a context-menu event of its own.
    return k.key() == Qt::Key_Menu && k.modifiers() == Qt::NoModifier &&
           QGuiApplication::platformName() != QLatin1String("xcb");
}

// Where the menu stands: the current item of a list or tree, else the caret, else the middle.
QPoint MenuPoint(QWidget* w) {
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->currentIndex().isValid())
        return view->viewport()->mapTo(w, view->visualRect(view->currentIndex()).center());
    const QRect caret = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return caret.isValid() ? caret.center() : w->rect().center();
}

}  // namespace

KeyboardContextMenu::KeyboardContextMenu(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

KeyboardContextMenu::~KeyboardContextMenu() { qApp->removeEventFilter(this); }

bool KeyboardContextMenu::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    QWidget* focus = QApplication::focusWidget();
    // The key once, as it reaches the focus widget; an open menu keeps its own keys.
    if (watched != focus || QApplication::activePopupWidget() || !Inside(focus, window_)) return false;
    const auto& key = static_cast<const QKeyEvent&>(*e);
    if (!OpensMenu(key)) return false;
    const QPoint at = MenuPoint(focus);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at), key.modifiers());
    QCoreApplication::sendEvent(focus, &menu);
    return true;
}

}  // namespace platform::ui
