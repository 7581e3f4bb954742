// Start-up of `nwb` to the first show of its main window, through the very
// start-up the program runs (profile defaults, window, device database),
// over several runs in one process: prints each time and the slowest.
#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ide/app/nwb_run.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/main_window.h"

int main() {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto cfg = std::filesystem::temp_directory_path() / "nwb-startup-bench";
    ::setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
    double slowest = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        double shownMs = 0;
        char name[] = "nwb";
        char* argv[] = {name, nullptr};
        int status = nwb::RunNwb(1, argv, [&](nwb::qt::MainWindow& w) {
            shownMs = clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, &w, [&w] { w.Commands().Action(nwb::res::ID_FILE_EXIT)->trigger(); });
        });
        std::printf("run %d: first show after %.1f ms (status %d)\n", run + 1, shownMs, status);
        slowest = std::max(slowest, shownMs);
    }
    std::printf("slowest start-up to first show: %.1f ms\n", slowest);
    std::filesystem::remove_all(cfg);
}
