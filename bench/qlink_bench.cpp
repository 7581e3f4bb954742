// Linker speed: 1,000 generated modules with 100 public labels each, every
// module calling labels of the next one; linked from objects, and from one
// library of 1,000 members that a single object pulls in one by one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/qlink_objects.h"
#include "coff/archive.h"
#include "qlink/driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int kModules = 1000;
// Must stay above 63: a module calls labels 0, 7, 14 up to 9 * 7 = 63 of the next one, and each of
// these has to be defined there.
constexpr int kPublics = 100;

std::string numbered(const char* prefix, int number, const char* suffix = "") {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s%d%s", prefix, number, suffix);
    return buffer;
}

std::string label(int module, int index) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "label_%d_%d", module, index);
    return buffer;
}

void write(const fs::path& path, const coff::Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Module m defines its labels and calls ten labels of module m+1.
coff::Bytes module(int m) {
    std::vector<std::string> publics, externs;
    for (int i = 0; i < kPublics; ++i) publics.push_back(label(m, i));
    // The last module (m = 999) calls nothing, so the chain of references ends there with no label
    // left undefined.
    if (m + 1 < kModules)
        for (int i = 0; i < 10; ++i) externs.push_back(label(m + 1, i * 7));
    return qlinkbench::makeModule(numbered("m", m, ".s"), publics, externs);
}

// Makes a scratch folder the current directory for its lifetime, so the benchmarks can name their
// files without a path. The process id in the name keeps runs at the same time apart.
struct Folder {
    fs::path dir, previous;
    Folder() : dir(fs::temp_directory_path() / numbered("qlinkbench-", static_cast<int>(::getpid()))), previous(fs::current_path()) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Folder() {
        // Step out first, so that the folder being removed is no longer the current directory.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

// Runs the linker inside this process, so no process start is timed. The arguments come by value
// because argv points into their own writable characters; the program name goes in first, since a
// later insert could move the strings.
int link(std::vector<std::string> args) {
    args.insert(args.begin(), "qlink");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return qlink::lnkRun(static_cast<int>(argv.size()), argv.data());
}

// The generated code outgrows the 64K of the default ROM; -r lets the
// 16-bit call fields wrap.
void writeRange() { std::ofstream("range.lnk") << "range ROM 0:3FFFFh\n"; }

// On Linux ru_maxrss is in kilobytes. It is the peak of the whole process so far, so a benchmark
// run second also reports what the first one reached.
void peakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void LinkObjects(benchmark::State& state) {
    Folder folder;
    writeRange();
    std::vector<std::string> args{"-q", "-a", "-r", "range.lnk"};
    for (int m = 0; m < kModules; ++m) {
        write(numbered("m", m, ".o"), module(m));
        args.push_back(numbered("m", m, ".o"));
    }
    for (auto _ : state) {
        if (link(args) != 0) state.SkipWithError("link failed");
    }
    state.counters["modules"] = kModules;
    state.counters["symbols"] = kModules * kPublics;
    peakMemory(state);
}
BENCHMARK(LinkObjects)->Unit(benchmark::kMillisecond);

void LinkLibrary(benchmark::State& state) {
    Folder folder;
    std::vector<coff::ArchiveInput> members;
    // Starts at 1 because m0 stays outside as the single object: it needs labels of m1, which
    // needs m2, and so on to m999.
    for (int m = 1; m < kModules; ++m) {
        coff::ArchiveInput in;
        in.name = numbered("m", m, ".o");
        in.bytes = module(m);
        for (int i = 0; i < kPublics; ++i) in.symbols.push_back(label(m, i));
        members.push_back(std::move(in));
    }
    write("all.lib", coff::encodeArchive(members));
    writeRange();
    write("m0.o", module(0));
    for (auto _ : state) {
        if (link({"-q", "-a", "-r", "range.lnk", "m0.o", "all.lib"}) != 0) state.SkipWithError("link failed");
    }
    state.counters["members"] = kModules - 1;
    peakMemory(state);
}
BENCHMARK(LinkLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
