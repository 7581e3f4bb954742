// A project's open against what the sweep for killed saves' leftovers reads: a
// project of 3,000 sources spread over 1, 30 or 300 folders, opened through
// the main frame's open command with the system's temporary folder empty and
// holding 10,000 files of other programs and, in the kept-copy folder earlier
// builds made there, 200 kept copies of another project's files named as 200 of this
// project's sources are, the two opens taking turns. Beside them the sweep
// alone, both ways, and its floors: reading the project's folders once, the
// least any sweep of them costs, and reading the full temporary folder once.
// Counters (medians of the thread's CPU time, ms): open_empty, open_full, sweep_empty, sweep_full,
// floor, temp_floor; the ratio open_full_over_empty, which must
// stay within 1.1, and sweep_empty_over_floor, which must not grow with the
// folders.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ide/project/frame_dispatcher.h"
#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/write_leftovers.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/project_viewer.h"
#include "platform/leftover_names.h"
#include "platform/profile_store.h"
#include "project_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSources = 3000;
constexpr int kTempFiles = 10000;
constexpr int kForeignCopies = 200;
constexpr int kRounds = 9;

// Any message box is a failure of the benchmark: nothing here is this project's leftover.
using benchtree::NoBoxes;

struct Tree {
    std::string root;  // with a trailing slash
    std::string program;
    std::string emptyTemp, fullTemp;
};

const Tree& TheTree() {
    static const Tree tree = [] {
        Tree t;
        char pattern[] = "/tmp/nvsweepbench.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        t.root = std::string(pattern) + "/";
        t.program = t.root + "prog/";
        t.emptyTemp = t.root + "tmp-empty";
        t.fullTemp = t.root + "tmp-full";
        for (const std::string& dir : {t.program, t.emptyTemp, t.fullTemp, t.root + "other"})
            fs::create_directories(dir);
        fs::copy_file(NV_SHIPPED_DEVICEDB, t.program + nwb::kDeviceDatabaseFile);
        for (int i = 0; i < kTempFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/work%05d.tmp", i);
            std::ofstream(t.fullTemp + name) << "x";
        }
        ::setenv("TMPDIR", t.fullTemp.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (t.root + "state").c_str(), 1);
        // Where earlier builds kept copies, inside the temporary folder: still read by every sweep.
        const std::string kept = t.fullTemp + "/" + platform::kKeptCopyFolderPrefix + std::to_string(::geteuid()) + "/";
        if (::mkdir(kept.c_str(), 0700) != 0) std::abort();
        for (int i = 0; i < kForeignCopies; ++i) {
            char source[32], copy[32];
            std::snprintf(source, sizeof source, "s%d.s", i);
            std::snprintf(copy, sizeof copy, "nvk%06d.", i);
            std::ofstream(t.root + "other/" + source) << "; another project's\n";
            std::ofstream(kept + copy + platform::fileKey(t.root + "other/" + source) + "." + source + ".nvold")
                << "; earlier\n";
        }
        return t;
    }();
    return tree;
}

struct Layout {
    std::string workspace;
    std::string folder;  // the project's, with a trailing slash
    std::vector<std::string> sources;
    std::vector<std::string> folders;  // every folder a sweep reads
};

// The project over `count` folders, its workspace written once.
Layout MakeLayout(nwb::UiServices& ui, int count) {
    const Tree& t = TheTree();
    Layout l;
    l.folder = t.root + "p" + std::to_string(count) + "/";
    l.workspace = l.folder + "p.nws";
    l.folders.push_back(l.folder);
    for (int f = 0; f < count; ++f) {
        char dir[32];
        std::snprintf(dir, sizeof dir, "d%d/", f);
        fs::create_directories(l.folder + dir);
        l.folders.push_back(l.folder + dir);
        for (int s = 0; s < kSources / count; ++s) {
            // Named once in the project (each builds its own object); the other project has the first 200.
            char name[32];
            std::snprintf(name, sizeof name, "s%d.s", f * (kSources / count) + s);
            const std::string source = std::string(dir) + name;
            std::ofstream(l.folder + source) << "; source\n\tnop\n";
            l.sources.push_back(source);
        }
    }
    benchtree::WriteOrvoNWorkspace(ui, t.program, l.workspace, [&](nwb::NrProject& p) {
        for (const std::string& source : l.sources) {
            std::string file = l.folder + source;
            p.AddFile(file);
        }
        p.UpdateDependencies(true);
    });
    return l;
}

// The window's thread's CPU time for `work`: the sweep runs there, and the load of other
// processes on the machine does not count.
double Seconds(const std::function<void()>& work) {
    timespec start{}, end{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

void ReadFolder(const std::string& dir) {
    if (DIR* d = ::opendir(dir.c_str())) {
        while (::readdir(d) != nullptr) {
        }
        ::closedir(d);
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void ProjectOpen(benchmark::State& state) {
    const Tree& t = TheTree();
    NoBoxes ui;
    const Layout l = MakeLayout(ui, static_cast<int>(state.range(0)));
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile(t.root + "profile.ini");
    nwb::CMainFrame frame(ui, dispatcher, profile, t.program);
    if (frame.OnCreate() != nwb::CMainFrame::kCreateOk) std::abort();
    nwb::NrProjectViewerBar viewer;
    frame.ProjectCommands().SetProjectView(&viewer);
    std::vector<double> openEmpty, openFull, sweepEmpty, sweepFull, floor, tempFloor;
    const auto open = [&](const std::string& temp) {
        ::setenv("TMPDIR", temp.c_str(), 1);
        const double seconds = Seconds([&] {
            if (!frame.OpenProject(l.workspace)) std::abort();
        });
        if (!frame.ProjectCommands().CloseProject()) std::abort();
        return seconds;
    };
    const auto sweep = [&](const std::string& temp) {
        ::setenv("TMPDIR", temp.c_str(), 1);
        return Seconds([&] {
            if (!nwb::ClearWriteLeftovers(l.folder, l.sources).empty()) std::abort();
        });
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Each goes first in turn: neither has the other's warm caches.
            if (round % 2 == 0) {
                openEmpty.push_back(open(t.emptyTemp));
                openFull.push_back(open(t.fullTemp));
            } else {
                openFull.push_back(open(t.fullTemp));
                openEmpty.push_back(open(t.emptyTemp));
            }
            sweepEmpty.push_back(sweep(t.emptyTemp));
            sweepFull.push_back(sweep(t.fullTemp));
            floor.push_back(Seconds([&] {
                for (const std::string& dir : l.folders) ReadFolder(dir);
            }));
            tempFloor.push_back(Seconds([&] { ReadFolder(t.fullTemp); }));
        }
    }
    const double oe = Median(openEmpty), of = Median(openFull), se = Median(sweepEmpty), fl = Median(floor);
    state.counters["open_empty_ms"] = oe * 1e3;
    state.counters["open_full_ms"] = of * 1e3;
    state.counters["sweep_empty_ms"] = se * 1e3;
    state.counters["sweep_full_ms"] = Median(sweepFull) * 1e3;
    state.counters["floor_ms"] = fl * 1e3;
    state.counters["temp_floor_ms"] = Median(tempFloor) * 1e3;
    state.counters["open_full_over_empty"] = oe > 0 ? of / oe : 0;
    state.counters["sweep_empty_over_floor"] = fl > 0 ? se / fl : 0;
}
BENCHMARK(ProjectOpen)->Arg(1)->Arg(30)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheTree().root, ec);
    return 0;
}
