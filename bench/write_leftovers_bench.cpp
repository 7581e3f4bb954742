// The sweep a project open runs for what killed saves left: a project of 3,000
// sources spread over 1, 30 or 300 folders, with the system's temporary folder
// empty and holding 10,000 files (among them kept copies of other projects'
// files of the same names). Each iteration times the sweep both ways side by
// side, beside a floor: reading the project's folders once, the least any
// sweep of them costs. Counters: empty_ms, full_ms, floor_ms (medians), and
// full_over_empty and empty_over_floor, the ratios that must stay near 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "ide/project/write_leftovers.h"
#include "platform/leftover_names.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSources = 3000;
constexpr int kTempFiles = 10000;
constexpr int kForeignCopies = 200;  // of the 10,000: kept copies of another project's sources
constexpr int kRounds = 5;

struct Tree {
    std::string root;
    std::string project;  // with a trailing slash
    std::string emptyTemp, fullTemp;
};

const Tree& TheTree() {
    static const Tree tree = [] {
        Tree t;
        char pattern[] = "/tmp/nvsweepbench.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        t.root = pattern;
        t.project = t.root + "/project/";
        t.emptyTemp = t.root + "/tmp-empty";
        t.fullTemp = t.root + "/tmp-full";
        fs::create_directories(t.emptyTemp);
        fs::create_directories(t.fullTemp);
        fs::create_directories(t.root + "/other");
        for (int i = 0; i < kTempFiles - kForeignCopies; ++i)
            std::ofstream(t.fullTemp + "/work" + std::to_string(i) + ".tmp") << "x";
        // Another project's file of a name every layout below has: its copies are not this project's.
        std::ofstream(t.root + "/other/s0.s") << "other";
        const std::string key = platform::fileKey(t.root + "/other/s0.s");
        for (int i = 0; i < kForeignCopies; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/nvk%06d.", i);
            std::ofstream(t.fullTemp + name + key + ".s0.s.nvold") << "earlier";
        }
        return t;
    }();
    return tree;
}

// The sources of a project over `folders` folders, made once per layout.
std::vector<std::string> Sources(int folders) {
    const Tree& t = TheTree();
    std::vector<std::string> sources;
    sources.reserve(kSources);
    const int perFolder = kSources / folders;
    for (int f = 0; f < folders; ++f) {
        const std::string dir = "l" + std::to_string(folders) + "/d" + std::to_string(f) + "/";
        fs::create_directories(t.project + dir);
        for (int s = 0; s < perFolder; ++s) {
            const std::string source = dir + "s" + std::to_string(s) + ".s";
            if (!fs::exists(t.project + source)) std::ofstream(t.project + source) << "; source\n";
            sources.push_back(source);
        }
    }
    return sources;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void SweepAtOpen(benchmark::State& state) {
    const Tree& t = TheTree();
    const std::vector<std::string> sources = Sources(static_cast<int>(state.range(0)));
    std::vector<std::string> folders{t.project};
    for (const std::string& s : sources) {
        const std::string dir = t.project + s.substr(0, s.rfind('/') + 1);
        if (folders.back() != dir) folders.push_back(dir);
    }
    std::vector<double> empty, full, floor;
    std::size_t said = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            ::setenv("TMPDIR", t.emptyTemp.c_str(), 1);
            empty.push_back(Seconds([&] { said += nwb::ClearWriteLeftovers(t.project, sources).size(); }));
            ::setenv("TMPDIR", t.fullTemp.c_str(), 1);
            full.push_back(Seconds([&] { said += nwb::ClearWriteLeftovers(t.project, sources).size(); }));
            floor.push_back(Seconds([&] {
                for (const std::string& dir : folders)
                    if (DIR* d = ::opendir(dir.c_str())) {
                        while (::readdir(d) != nullptr) {
                        }
                        ::closedir(d);
                    }
            }));
        }
    }
    if (said != 0) state.SkipWithError("the fixture's leftovers were named: they are not this project's");
    const double e = Median(empty), f = Median(full), fl = Median(floor);
    state.counters["empty_ms"] = e * 1e3;
    state.counters["full_ms"] = f * 1e3;
    state.counters["floor_ms"] = fl * 1e3;
    state.counters["full_over_empty"] = e > 0 ? f / e : 0;
    state.counters["empty_over_floor"] = fl > 0 ? e / fl : 0;
}
BENCHMARK(SweepAtOpen)->Arg(1)->Arg(30)->Arg(300)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TheTree().root, ec);
    return 0;
}
