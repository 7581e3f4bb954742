// Whole assembler runs over generated label-and-comment sources of growing
// size: statements per second, and whether the cost stays linear in the
// number of statements.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qasm/core/asmstate.h"
#include "qasm/core/driver.h"
#include "qasm/core/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

namespace {

void discardText(const char*) {}

const AsmFrontEnd kQuietFrontEnd = {discardText, nullptr, kConsoleErrorLimit, kConsoleWarningLimit};

// A source of exactly `statements` lines: a mix of lone labels, comment lines,
// labels with a comment and blank lines. Every label is distinct so the run
// reports no error.
std::string writeSource(std::int64_t statements) {
    const std::string name = "bench" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    for (std::int64_t i = 0; i < statements; ++i) {
        switch (i % 4) {
        case 0: std::fprintf(f, "L%lld:\n", static_cast<long long>(i)); break;
        case 1: std::fputs("\t; a comment line of ordinary length\n", f); break;
        case 2: std::fprintf(f, "L%lld: ; more\n", static_cast<long long>(i)); break;
        default: std::fputs("\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

void BM_AssembleLabelsAndComments(benchmark::State& state) {
    const std::int64_t statements = state.range(0);
    const std::string source = writeSource(statements);
    if (source.empty()) {
        state.SkipWithError("cannot write the generated source");
        return;
    }
    g_frontEnd = &kQuietFrontEnd;
    static const ModuleEntry kModules[kModuleSlots] = {miEntryOrvoB};
    g_staticModuleEntries = kModules;
    char* argv[] = {const_cast<char*>("qasm"), const_cast<char*>("-pOrvoN"), const_cast<char*>(source.c_str()), nullptr};
    for (auto _ : state) {
        const int code = asmRun(3, argv);
        if (code != 0) {
            state.SkipWithError("the run reported errors");
            break;
        }
        // Only statements the passes really read count towards the rate.
        if (g_asm.statements != statements) {
            state.SkipWithError("the pass did not read every generated statement");
            break;
        }
    }
    std::remove(source.c_str());
    state.SetComplexityN(statements);
    state.counters["statements/s"] =
        benchmark::Counter(static_cast<double>(statements) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_AssembleLabelsAndComments)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

// Runs in a private scratch folder, since every run creates its work files in
// the current folder.
int main(int argc, char** argv) {
    char folder[] = "/tmp/asm_bench.XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
        std::perror("asm_bench: scratch folder");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    int status = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        status = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    if (::chdir("/") != 0 || ::rmdir(folder) != 0) std::perror("asm_bench: removing the scratch folder");
    return status;
}
