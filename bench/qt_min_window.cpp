// The yardstick of `nwb_startup_bench`: the least a Qt Widgets program does
// before its window shows, one empty main window, with the same probe as `nwb`.
#include <QApplication>
#include <QMainWindow>

#include "ide/app/startup_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Qt");
    window.showMaximized();
    nwb::ProbeFirstExpose(window);
    return app.exec();
}
