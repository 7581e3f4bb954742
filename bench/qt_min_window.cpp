// The yardsticks of `nwb_startup_bench`, with the same probe as `nwb`: the
// least a Qt Widgets program does before its window shows, one empty main
// window; and with the argument "menus", a main window whose nine menus and
// toolbar are filled before it shows, the least a window a user can work
// with does. With "menus area" the same window has an empty document area
// in the middle, as nwb's has, which gives it nwb's size: under a virtual X
// server no window manager maximises, and a window keeps the default size
// that follows its size hint (menus and a toolbar alone: 100 pixels high, a
// seventh of the pixels nwb paints).
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <cstring>

#include "ide/app/startup_probe.h"

namespace {

constexpr int kItemsPerMenu = 12;
constexpr int kToolbarButtons = 16;

void FillMenusAndToolbar(QMainWindow& window) {
    const char* titles[] = {"&File", "&Edit", "&View", "&Project", "&Build", "&Debug", "&Tools", "&Window", "&Help"};
    QToolBar* bar = window.addToolBar("Tools");
    for (const char* title : titles) {
        QMenu* menu = window.menuBar()->addMenu(title);
        for (int i = 0; i < kItemsPerMenu; ++i) {
            QAction* a = menu->addAction(QString("%1 item &%2").arg(QString(title).remove('&')).arg(i));
            if (bar->actions().size() < kToolbarButtons) bar->addAction(a);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Qt");
    if (argc > 1 && std::strcmp(argv[1], "menus") == 0) FillMenusAndToolbar(window);
    if (argc > 2 && std::strcmp(argv[2], "area") == 0) window.setCentralWidget(new QMdiArea);
    window.showMaximized();
    nwb::ProbeFirstExpose(window);
    return app.exec();
}
