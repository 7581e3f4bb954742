// Opening the project model's generated project (500 sources, 100 headers)
// through the main frame's open command, with the project viewer filled and
// every dependency scanned: the time from the command to an open project.
// With the Qt libraries, also through the main window (offscreen), up to the
// Project Workspace's tree filled, laid out and painted.
#include <benchmark/benchmark.h>

#ifdef NV_BENCH_WINDOW
#include <QApplication>
#include <QTreeWidgetItemIterator>

#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/project_workspace.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/frame_dispatcher.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/project_viewer.h"
#include "platform/profile_store.h"
#include "project_tree.h"

namespace {

using benchtree::Name;
using benchtree::NoBoxes;
using benchtree::TheTree;

// The workspace of the generated tree for the shipped database, written once.
std::string Workspace(nwb::UiServices& ui, const std::string& program) {
    const std::string path = TheTree().folder + "p.nws";
    if (std::filesystem::exists(path)) return path;
    benchtree::WriteOrvoNWorkspace(ui, program, path, [&](nwb::NrProject& p) {
        for (int s = 0; s < benchtree::kSources; ++s) {
            std::string file = TheTree().folder + Name("s", s, ".s");
            p.AddFile(file);
        }
        p.UpdateDependencies(true);
    });
    return path;
}

// The program folder, with the shipped device database in it.
std::string ProgramFolder() {
    const std::string program = TheTree().folder + "prog/";
    std::filesystem::create_directories(program);
    std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, program + nwb::kDeviceDatabaseFile,
                               std::filesystem::copy_options::overwrite_existing);
    return program;
}

void BM_OpenProject(benchmark::State& state) {
    NoBoxes ui;
    const std::string program = ProgramFolder();
    const std::string path = Workspace(ui, program);
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile(TheTree().folder + "profile.ini");
    nwb::CMainFrame frame(ui, dispatcher, profile, program);
    if (frame.OnCreate() != nwb::CMainFrame::kCreateOk) std::abort();
    nwb::NrProjectViewerBar viewer;
    frame.ProjectCommands().SetProjectView(&viewer);
    for (auto _ : state) {
        if (!frame.OpenProject(path)) std::abort();
        state.PauseTiming();
        if (!frame.ProjectCommands().CloseProject()) std::abort();
        state.ResumeTiming();
    }
    frame.OpenProject(path);
    state.counters["sources"] = static_cast<double>(frame.GetProject().GetFileSettings().size());
    state.counters["dependencies"] = static_cast<double>(frame.GetProject().GetDependencies().size());
    state.counters["tree items"] = static_cast<double>(viewer.GetFileView().GetCount());
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

#ifdef NV_BENCH_WINDOW
// Everything the event loop has pending: the tree's delayed layout, then its paint.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void BM_OpenProjectInWindow(benchmark::State& state) {
    NoBoxes ui;
    const std::string program = ProgramFolder();
    const std::string path = Workspace(ui, program);
    platform::ProfileStore profile(TheTree().folder + "window-profile.ini");
    nwb::qt::MainWindow window(ui, profile, program);
    if (window.Create() != nwb::CMainFrame::kCreateOk) std::abort();
    window.resize(1200, 800);
    window.show();
    Settle();
    auto treeItems = [&] {
        std::size_t n = 0;
        for (QTreeWidgetItemIterator it(&window.Workspace().FileView()); *it; ++it) ++n;
        return n;
    };
    for (auto _ : state) {
        if (!window.Frame().OpenProject(path)) std::abort();
        Settle();
        state.PauseTiming();
        if (treeItems() != window.ProjectViewer().GetFileView().GetCount()) std::abort();
        if (!window.Frame().ProjectCommands().CloseProject()) std::abort();
        Settle();
        state.ResumeTiming();
    }
    window.Frame().OpenProject(path);
    Settle();
    state.counters["sources"] = static_cast<double>(window.Frame().GetProject().GetFileSettings().size());
    state.counters["tree items"] = static_cast<double>(treeItems());
    window.Frame().ProjectCommands().CloseProject();
}
BENCHMARK(BM_OpenProjectInWindow)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef NV_BENCH_WINDOW
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
