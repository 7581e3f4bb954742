// The project model on a generated project: 500 sources, each including 20 of
// 100 headers (the first ten headers include two others each). Measures a
// dependency update (every source scanned, each file read once) and the
// out-of-date test with the file system's cache warm.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"
#include "ide/project/mcu_database.h"
#include "ide/project/project.h"
#include "ide/project/tool_drivers.h"
#include "project_tree.h"

namespace {

using benchtree::kSources;
using benchtree::Name;
using benchtree::NoBoxes;
using benchtree::TheTree;

struct Project {
    Project() : db(ui), project(db, frame, tools, ui) {
        project.SetProjectFile(TheTree().folder + "p.nws");
        std::vector<nwb::SRCFILEINFO> files;
        for (int s = 0; s < kSources; ++s) files.push_back({Name("s", s, ".s"), {}});
        project.SetFileSettings(files, nullptr);
    }
    NoBoxes ui;
    nwb::NrMcuDatabase db;
    nwb::PlainFrameServices frame;
    nwb::NullToolDrivers tools;
    nwb::NrProject project;
};

void BM_UpdateDependencies(benchmark::State& state) {
    Project p;
    for (auto _ : state) p.project.UpdateDependencies(true);
    size_t includes = 0;
    for (const auto& node : p.project.GetSourceFileNodes()) includes += node.includes.size();
    state.counters["sources"] = static_cast<double>(p.project.GetSourceFileNodes().size());
    state.counters["includes"] = static_cast<double>(includes);
    state.counters["dependencies"] = static_cast<double>(p.project.GetDependencies().size());
}
BENCHMARK(BM_UpdateDependencies)->Unit(benchmark::kMillisecond);

void BM_IsOutOfDate(benchmark::State& state) {
    Project p;
    p.project.UpdateDependencies(true);
    p.project.IsOutOfDate(false, false, false);
    for (auto _ : state) benchmark::DoNotOptimize(p.project.IsOutOfDate(false, false, false));
    state.counters["stale"] = p.project.GetOutOfDateCount();
}
BENCHMARK(BM_IsOutOfDate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
