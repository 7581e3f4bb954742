// The output window under a flood: a running worker writes 100,000 build lines
// of 80 characters made beforehand; measured are the wall time from the
// worker's first line until the Build pane shows the last one
// and the longest stretch the event loop spent in one turn (input and paint
// wait that long at most). The second argument 1 runs with Qt's
// accessibility on, as when a screen reader listens: the pane then announces
// every piece of text it appends.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <time.h>

#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/qt_ui_services.h"

namespace {

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_BuildLinesFromWorker(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    QPlatformAccessibility* accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (accessibility) accessibility->setActive(state.range(1) != 0);
    std::string tmp = (std::filesystem::temp_directory_path() / "nwb-bench.ini").string();
    platform::ProfileStore profile(tmp);
    nwb::qt::QtUiServices ui;
    double maxTurnMs = 0;
    double maxTurnCpuMs = 0;
    int longTurns = 0;
    for (auto _ : state) {
        nwb::qt::MainWindow window(ui, profile, NV_PROGRAM_FOLDER);
        window.Create();
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        auto* pane = window.Output().Pane(nwb::PaneKind::Build);
        // The lines are made and the worker is running before the clock starts: what is timed is
        // the pane taking lines as fast as a running worker hands them over.
        const std::string body(76, 'x');
        std::vector<std::string> text(static_cast<size_t>(lines));
        char head[8];
        for (int i = 0; i < lines; ++i) {
            std::snprintf(head, sizeof head, "%06d", i % 1000000);
            text[static_cast<size_t>(i)] = std::string(head, 2) + body + "\r\n";
        }
        std::atomic<bool> go{false};
        std::atomic<bool> started{false};
        std::thread worker([&] {
            started = true;
            while (!go) std::this_thread::yield();
            for (const std::string& line : text) window.Frame().OutputBuild(line);
        });
        while (!started) std::this_thread::yield();
        QElapsedTimer clock;
        clock.start();
        go = true;
        while (pane->LineCount() <= lines) {
            QElapsedTimer turn;
            turn.start();
            const double cpu0 = ThreadCpuMs();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            double ms = turn.nsecsElapsed() / 1e6;
            maxTurnMs = std::max(maxTurnMs, ms);
            maxTurnCpuMs = std::max(maxTurnCpuMs, ThreadCpuMs() - cpu0);
            if (ms > 50) ++longTurns;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        worker.join();
    }
    state.counters["max_turn_ms"] = maxTurnMs;
    state.counters["turns_over_50ms"] = longTurns;
    // The UI thread's own work in its longest turn; the rest of a long turn is
    // time the thread was not running (a loaded machine).
    state.counters["max_turn_cpu_ms"] = maxTurnCpuMs;
    std::filesystem::remove(tmp);
    if (accessibility) accessibility->setActive(false);
}
BENCHMARK(BM_BuildLinesFromWorker)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
