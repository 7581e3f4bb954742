// Add Files and Remove of 300 sources through the main frame's own commands
// (Project > Add to Project > Files... answered with the 300 picked names, and
// Delete on the 300 selected in the project viewer), into projects of 0, 1,000
// and 2,700 sources. Every source includes one of 20 headers. The project is
// opened again, untimed, before each round. Linear in what is added: the
// rows of one command should take about the same time whatever the project holds.
// With the Qt libraries, also the Add Files box (offscreen) taking 300 names
// picked in its list, from its accept to its answer.
#include <benchmark/benchmark.h>

#ifdef NV_BENCH_WINDOW
#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>

#include "ide/shell/qt/file_dialog.h"
#endif

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ide/project/frame_dispatcher.h"
#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/project_viewer.h"
#include "ide/shell/shell_dialogs.h"
#include "platform/profile_store.h"
#include "project_tree.h"

namespace {

constexpr int kAdded = 300;
constexpr int kHeaders = 20;
constexpr int kMostSources = 2700;

using benchtree::NoBoxes;

std::string Name(const char* prefix, int n, const char* extension) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%04d%s", prefix, n, extension);
    return buffer;
}

// Headers, the project's sources ("p0000.s" on) and the added ones ("a0000.s" on), made once.
struct Files {
    Files() {
        char pattern[] = "/tmp/nwbaddbenchXXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        folder = std::string(pattern) + "/";
        program = folder + "prog/";
        std::filesystem::create_directories(program);
        std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, program + nwb::kDeviceDatabaseFile);
        for (int h = 0; h < kHeaders; ++h) benchtree::Write(folder + Name("h", h, ".inc"), "VAL equ 1\n");
        for (int s = 0; s < kMostSources; ++s) Write(Name("p", s, ".s"), s);
        for (int s = 0; s < kAdded; ++s) Write(Name("a", s, ".s"), s);
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Write(const std::string& name, int n) const {
        std::string text = "\tinclude \"" + Name("h", n % kHeaders, ".inc") + "\"\n";
        for (int line = 0; line < 20; ++line) text += "\tld a,VAL\n";
        benchtree::Write(folder + name, text);
    }
    // A workspace holding the first `sources` project sources, written once per size.
    std::string Workspace(nwb::UiServices& ui, int sources) const {
        const std::string path = folder + "p" + std::to_string(sources) + ".nws";
        if (std::filesystem::exists(path)) return path;
        benchtree::WriteOrvoNWorkspace(ui, program, path, [&](nwb::NrProject& p) {
            std::vector<nwb::SRCFILEINFO> list;
            for (int s = 0; s < sources; ++s) list.push_back({Name("p", s, ".s"), {}});
            p.SetFileSettings(list, nullptr);
        });
        return path;
    }
    std::string folder, program;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Add Files' box, answered with the 300 picked names in the project folder.
class PickedNames : public nwb::ShellDialogs {
public:
    std::optional<nwb::FileDialogResult> ShowFileDialog(const nwb::FileDialogRequest&) override {
        nwb::FileDialogResult result;
        result.picked.push_back(TheFiles().folder.substr(0, TheFiles().folder.size() - 1));
        for (int s = 0; s < kAdded; ++s) result.picked.push_back(Name("a", s, ".s"));
        return result;
    }
    std::optional<std::string> BrowseFolder(const nwb::FolderRequest&) override { return std::nullopt; }
};

struct Frame {
    Frame()
        : profile(TheFiles().folder + "profile.ini"), frame(ui, dispatcher, profile, TheFiles().program) {
        if (frame.OnCreate() != nwb::CMainFrame::kCreateOk) std::abort();
        frame.ProjectCommands().SetProjectView(&viewer);
        frame.ProjectCommands().SetShellDialogs(&picked);
    }
    void Open(int sources) {
        if (!frame.OpenProject(TheFiles().Workspace(ui, sources))) std::abort();
    }
    void Close() {
        frame.GetProject().SetModified(0);
        if (!frame.ProjectCommands().CloseProject()) std::abort();
    }
    size_t Sources() const { return const_cast<nwb::CMainFrame&>(frame).GetProject().GetFileSettings().size(); }
    // The added files selected in the viewer's tree, as a user selects them.
    void SelectAdded() {
        nwb::NrFileView& view = viewer.GetFileView();
        view.ClearSelection();
        for (auto item = view.GetRootItem(); item != nwb::kNoItem; item = view.GetNextItem(item))
            if (view.GetItemText(item).rfind('a', 0) == 0) view.SetItemSelected(item, true, false);
    }

    NoBoxes ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile;
    nwb::CMainFrame frame;
    nwb::NrProjectViewerBar viewer;
    PickedNames picked;
};

void BM_AddFiles(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    Frame f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Open(sources);
        state.ResumeTiming();
        f.frame.OnCommand(nwb::res::ID_PROJECT_ADD_FILES);
        state.PauseTiming();
        if (f.Sources() != static_cast<size_t>(sources + kAdded)) std::abort();
        f.Close();
        state.ResumeTiming();
    }
    state.counters["sources"] = sources;
}
BENCHMARK(BM_AddFiles)->Arg(0)->Arg(1000)->Arg(kMostSources)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RemoveFiles(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    Frame f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Open(sources);
        f.frame.OnCommand(nwb::res::ID_PROJECT_ADD_FILES);
        f.SelectAdded();
        state.ResumeTiming();
        f.frame.ProjectCommands().OnEditDelete();
        state.PauseTiming();
        if (f.Sources() != static_cast<size_t>(sources)) std::abort();
        f.Close();
        state.ResumeTiming();
    }
    state.counters["sources"] = sources;
}
BENCHMARK(BM_RemoveFiles)->Arg(0)->Arg(1000)->Arg(kMostSources)->Unit(benchmark::kMillisecond)->Iterations(20);

#ifdef NV_BENCH_WINDOW
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void BM_AddFilesBoxTakesPickedNames(benchmark::State& state) {
    // A folder of the 300 files alone, as a user picks them all.
    const std::string folder = TheFiles().folder + "box";
    std::filesystem::create_directories(folder);
    for (int s = 0; s < kAdded; ++s) TheFiles().Write("box/" + Name("a", s, ".s"), s);
    nwb::FileDialogRequest request;
    request.folder = folder;
    request.multiSelect = true;
    request.addAll = true;
    request.filters = {{"Assembly Files(*.asm, *.s)", "*.asm;*.s"}};
    size_t picked = 0;
    double pickSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        nwb::qt::CFileDlgEx box(request);
        box.show();
        // The list fills as the folder is read.
        QAbstractItemView* list = box.findChild<QAbstractItemView*>("listView");
        for (int round = 0; round < 1000 && list->model()->rowCount(list->rootIndex()) < kAdded; ++round) Settle();
        // Picking the names (the selection fills the name field) is timed apart.
        const auto pickStart = std::chrono::steady_clock::now();
        list->selectAll();
        Settle();
        pickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - pickStart).count();
        state.ResumeTiming();
        static_cast<QDialog&>(box).accept();
        picked = box.Picked().size();
        state.PauseTiming();
        if (picked != static_cast<size_t>(kAdded) + 1) std::abort();
        state.ResumeTiming();
    }
    state.counters["names"] = static_cast<double>(picked - 1);
    state.counters["pick ms"] = pickSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AddFilesBoxTakesPickedNames)->Unit(benchmark::kMillisecond)->Iterations(3);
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
