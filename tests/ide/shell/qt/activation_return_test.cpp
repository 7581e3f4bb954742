// A box of the program that closes while active hands the activation back to
// the window it belongs to (a floating dock for a box over it), or to the main
// window for a box of its own or of no window; no window manager does it here.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include "ide/shell/qt/activation_return.h"

namespace activationreturn {

std::string NameOf(const QWidget* w) { return w ? w->windowTitle().toStdString() : "no window"; }

TEST(ActivationReturn, AClosedBoxHandsTheActivationToItsOwner) {
    QMainWindow main;
    main.setWindowTitle("main window");
    main.setCentralWidget(new QLabel("centre"));
    new nwb::qt::ActivationReturn(&main);
    auto* dock = new QDockWidget("floating dock", &main);
    dock->setWidget(new QLabel("content"));
    main.addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setFloating(true);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));
    const struct Row {
        const char* what;
        QWidget* owner;
        QWidget* before;  // active before the box came
        QWidget* after;   // active once it has gone
    } rows[] = {
        {"a box over the floating dock, the main window active before", dock, &main, dock},
        {"a box over the main window, the dock active before", &main, dock, &main},
        {"a box of no window", nullptr, dock, &main},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.before->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == row.before; }))
            << NameOf(QApplication::activeWindow());
        QDialog box(row.owner);
        box.setWindowTitle("box");
        box.setModal(true);
        box.show();
        box.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }))
            << NameOf(QApplication::activeWindow());
        box.accept();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == row.after; }))
            << NameOf(QApplication::activeWindow());
    }
}

}  // namespace activationreturn
