// What the tests of the windows' command gate share: a window whose gate the test sets, and the
// check that a control's context menu shows every entry disabled.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include "ide/views/window_command_gate.h"
#include "modal_helper.h"

// A window (`Base`: a widget or a main window) answering its controls' gate as the test sets it.
template <class Base>
class GatedWindow : public Base, public nwb::WindowCommandGate {
public:
    bool WindowCommandMayRun() const override { return mayRun; }
    bool mayRun = true;
};

// Opens the context menu of a control as its menu key does: every entry shown disabled.
inline void ExpectContextMenuDisabled(QWidget* on) {
    bool shown = false;
    WhenShown<QMenu>(
        [&](QMenu* menu) {
            shown = true;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator()) {
                    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
                }
            }
            menu->close();
        },
        true);
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), on->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(on, &e);
    EXPECT_TRUE(shown);
}
