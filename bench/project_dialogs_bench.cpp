// Opening the new-project dialog on the shipped database, as the user sees it:
// the dialog built, its three lists filled, the chip's start-up values read
// and the window shown offscreen. Cold: a fresh database object each time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/qt/new_project_dialog.h"
#include "ide/project/tool_drivers.h"

namespace {

class NoBoxes : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
};

void OpenDialog(nwb::NrMcuDatabase& db, NoBoxes& ui) {
    nwb::PlainFrameServices frame(&db);
    nwb::NullToolDrivers tools;
    nwb::NrProject project(db, frame, tools, ui);
    project.SetTarget("OrvoNB", "OrvoN", "OrvoN Simulator");
    nwb::qt::NrProjectNewDlg dialog(ui, db, frame, project);
    dialog.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(dialog.GetTargetName().data());
    dialog.hide();
}

void BM_NewProjectDialogOpenCold(benchmark::State& state) {
    NoBoxes ui;
    for (auto _ : state) {
        nwb::NrMcuDatabase db(ui);
        db.SetPath(NV_SHIPPED_DEVICEDB);
        db.Init();
        OpenDialog(db, ui);
    }
}
BENCHMARK(BM_NewProjectDialogOpenCold)->Unit(benchmark::kMillisecond);

void BM_NewProjectDialogOpenWarm(benchmark::State& state) {
    NoBoxes ui;
    nwb::NrMcuDatabase db(ui);
    db.SetPath(NV_SHIPPED_DEVICEDB);
    db.Init();
    OpenDialog(db, ui);
    for (auto _ : state) OpenDialog(db, ui);
}
BENCHMARK(BM_NewProjectDialogOpenWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
