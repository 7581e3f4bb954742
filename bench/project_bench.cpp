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

namespace {

constexpr int kSources = 500;
constexpr int kHeaders = 100;
constexpr int kIncludesPerSource = 20;
constexpr int kNestingHeaders = 10;

class NoBoxes : public nwb::UiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
    void ShowFileReadError(const std::string& text) override { MessageBox(text, nwb::MsgIcon::None, {}); }
};

std::string Name(const char* prefix, int n, const char* extension) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%03d%s", prefix, n, extension);
    return buffer;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The generated tree, made once per process and removed at exit.
struct Tree {
    Tree() {
        char pattern[] = "/tmp/nwbbenchXXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        folder = std::string(pattern) + "/";
        const std::string body(40, ';');
        for (int h = 0; h < kHeaders; ++h) {
            std::string text = "; header " + std::to_string(h) + "\n" + body + "\n";
            if (h < kNestingHeaders)
                for (int k = 1; k <= 2; ++k) text += "\tinclude \"" + Name("h", kNestingHeaders + (h * 7 + k * 13) % (kHeaders - kNestingHeaders), ".inc") + "\"\n";
            Write(folder + Name("h", h, ".inc"), text);
        }
        unsigned seed = 12345;
        for (int s = 0; s < kSources; ++s) {
            std::string text = "; source " + std::to_string(s) + "\n";
            for (int i = 0; i < kIncludesPerSource; ++i) {
                seed = seed * 1103515245u + 12345u;
                text += "\tinclude \"" + Name("h", static_cast<int>((seed >> 16) % kHeaders), ".inc") + "\"\n";
            }
            for (int line = 0; line < 50; ++line) text += "\tld a,(hl) ; " + body + "\n";
            Write(folder + Name("s", s, ".s"), text);
            Write(folder + Name("s", s, ".o"), "");
        }
        Write(folder + "p.ld", "");
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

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
    nwb::ToolDrivers tools;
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
