// Whole assembler runs over generated sources of growing size: statements per
// second, and whether the cost stays linear in the number of statements.
// One family of sources holds only labels and comments (the passes and the
// symbol table); the others mix OrvoN, Velk or DalenC instructions and labels
// (the modules, the expression evaluator, relocations and the emitters; the
// Velk case also relaxes its jumps with -J, the DalenC case moves delayed
// instructions); two more mix DalenF and Mirrix instructions the same way for
// the word-addressed modules, and one mixes OrvoD instructions with relative
// branches of all three sizes (the branch rounds).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi);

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

// A source of exactly `statements` lines of OrvoN code in ADL mode (so that
// addresses beyond 64K stay in range): a cycle of sixteen forms with labels
// every eight lines, jumps back to the nearest label, index displacements,
// mode suffixes and addresses that take relocations.
std::string writeOrvoSource(std::int64_t statements) {
    const std::string name = "orvo" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fputs("L0:\t.assume adl=1\n", f);
    long long label = 0;
    for (std::int64_t i = 1; i < statements; ++i) {
        const long long n = static_cast<long long>(i);
        switch (i % 16) {
        case 0: std::fprintf(f, "L%lld:\tld a,(ix%+lld)\n", label = n, n % 256 - 128); break;
        case 1: std::fputs("\tadd a,b\n", f); break;
        case 2: std::fprintf(f, "\tld hl,L%lld\n", label); break;
        case 3: std::fprintf(f, "\tjr nz,L%lld\n", label); break;
        case 4: std::fprintf(f, "\tcall L%lld\n", label); break;
        case 5: std::fputs("\tld.sis bc,1234h\n", f); break;
        case 6: std::fputs("\tbit 3,(iy+5)\n", f); break;
        case 7: std::fputs("\tpush ix\n", f); break;
        case 8: std::fprintf(f, "L%lld:\n", label = n); break;
        case 9: std::fprintf(f, "\tld (L%lld),de\n", label); break;
        case 10: std::fprintf(f, "\tdjnz L%lld\n", label); break;
        case 11: std::fputs("\tlea hl,ix-4\n", f); break;
        case 12: std::fputs("\tinc (hl)\n", f); break;
        case 13: std::fputs("\tout (c),a ; a comment\n", f); break;
        case 14: std::fputs("\tex de,hl\n", f); break;
        default: std::fputs("\tret nz\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A source of exactly `statements` lines of OrvoD code: a cycle of sixteen
// forms with labels every eight lines, index displacements, decoder suffixes,
// word instructions, and relative branches of every size: JR and DJNZ back
// to the nearest label (short), JR back to a label of the cycle four before
// (16-bit), CALR to an external (24-bit with a relocation).
std::string writeOrvoDSource(std::int64_t statements) {
    const std::string name = "orvod" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fputs("\t.extern ext\n", f);
    long long label = 1;
    long long labels[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // the first label of the last eight cycles
    for (std::int64_t i = 1; i < statements; ++i) {
        const long long n = static_cast<long long>(i);
        switch (i % 16) {
        case 0:
            labels[(n / 16) % 8] = n;
            std::fprintf(f, "L%lld:\tld a,(ix%+lld)\n", label = n, n % 256 - 128);
            break;
        case 1: std::fputs(i == 1 ? "L1:\tadd a,b\n" : "\tadd a,b\n", f); break;
        case 2: std::fprintf(f, "\tld.ib hl,L%lld\n", label); break;
        case 3: std::fprintf(f, "\tjr nz,L%lld\n", label); break;
        case 4: std::fputs("\tcalr ext\n", f); break;
        case 5: std::fputs("\taddw hl,(ix+4)\n", f); break;
        case 6: std::fputs("\tbit 3,(iy+5)\n", f); break;
        case 7: std::fputs("\tpush ix\n", f); break;
        case 8: std::fprintf(f, "L%lld:\n", label = n); break;
        case 9: std::fputs("\tld (ext),de\n", f); break;
        case 10: std::fprintf(f, "\tdjnz L%lld\n", label); break;
        case 11: std::fputs("\tlea hl,ix-4\n", f); break;
        case 12: std::fprintf(f, "\tjr L%lld\n", labels[(n / 16 + 4) % 8]); break;
        case 13: std::fputs("\tldw (hl),1234h ; a comment\n", f); break;
        case 14: std::fputs("\tex de,hl\n", f); break;
        default: std::fputs("\tret nz\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A source of exactly `statements` lines of Velk code: a cycle of sixteen
// forms with labels every eight lines, relative jumps and DJNZ back to the
// nearest label, calls and jumps that take relocations. Every 8192 lines a
// new section begins, so that 16-bit addresses stay in range; its first
// label comes before any jump in it.
std::string writeVelkSource(std::int64_t statements) {
    const std::string name = "velk" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fputs("L0:\tnop\n", f);
    long long label = 0;
    for (std::int64_t i = 1; i < statements; ++i) {
        const long long n = static_cast<long long>(i);
        switch (i % 16) {
        case 0: std::fprintf(f, "L%lld:\tld r%lld,#%lld\n", label = n, n % 16, n % 256); break;
        case 1: std::fputs("\tadd r1,r2\n", f); break;
        case 2: std::fprintf(f, "\tjr nz,L%lld\n", label); break;
        case 3: std::fprintf(f, "\tcall L%lld\n", label); break;
        case 4: std::fputs("\tld 20h,@r3\n", f); break;
        case 5: std::fprintf(f, "\tdjnz r4,L%lld\n", label); break;
        case 6: std::fputs("\tlde r5,@rr6\n", f); break;
        case 7: std::fputs("\tbset 3,@20h ; a comment\n", f); break;
        case 8:
            if (i % 8192 == 8)
                std::fprintf(f, "\t.sect \"c%lld\"\n", n);
            else
                std::fprintf(f, "L%lld:\n", label = n);
            break;
        case 9:
            // The first label of a new section: no jump goes back across.
            if (i % 8192 == 9) label = n;
            if (label == n)
                std::fprintf(f, "L%lld:\tjp c,L%lld\n", n, label);
            else
                std::fprintf(f, "\tjp c,L%lld\n", label);
            break;
        case 10: std::fputs("\tinc r7\n", f); break;
        case 11: std::fputs("\tldc @rr4,r1\n", f); break;
        case 12: std::fprintf(f, "\tjr L%lld\n", label); break;
        case 13: std::fputs("\tand 30h,#0Fh\n", f); break;
        case 14: std::fputs("\tpush flags\n", f); break;
        default: std::fputs("\tret\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A source of exactly `statements` lines of DalenC code: a cycle of ten forms
// (indirect operands, shift counts, long and short immediates, branches with
// and without a prefix word) with a label and one delayed return, whose two
// following words are moved in front of it, in every cycle. Branch targets
// are absolute, as the code outgrows the 16-bit program space.
std::string writeDalenCSource(std::int64_t statements) {
    const std::string name = "dalenc" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    for (std::int64_t i = 0; i < statements; ++i) {
        switch (i % 10) {
        case 0: std::fprintf(f, "L%lld:\tLAC *+,3,AR1\n", static_cast<long long>(i)); break;
        case 1: std::fputs("\tADD #5\n", f); break;
        case 2: std::fputs("\tSACL 20h,7\n", f); break;
        case 3: std::fputs("\tB 100h,*-,AR2\n", f); break;
        case 4: std::fputs("\tMAR *BR0+,AR3\n", f); break;
        case 5: std::fputs("\tRETD\n", f); break;
        case 6: std::fputs("\tNOP\n", f); break;
        case 7: std::fputs("\tSFL\n", f); break;
        case 8: std::fputs("\tADD #300,4 ; a comment\n", f); break;
        default: std::fputs("\tBZ 200h,*+\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A source of exactly `statements` lines of DalenF code: sixteen forms with
// decoder suffixes, short and long immediates, pointers, indexed stores,
// second-word shifts and jumps to an external (so that no address outgrows
// its 16-bit word), labels every eight lines.
std::string writeDalenFSource(std::int64_t statements) {
    const std::string name = "dalenf" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fputs("\t.extern ext\n", f);
    for (std::int64_t i = 1; i < statements; ++i) {
        const long long n = static_cast<long long>(i);
        switch (i % 16) {
        case 0: std::fprintf(f, "L%lld:\tADD.c AH,#5\n", n); break;
        case 1: std::fputs("\tLD X,#1234h\n", f); break;
        case 2: std::fputs("\tJP c,ext\n", f); break;
        case 3: std::fputs("\tADD.p X,#3\n", f); break;
        case 4: std::fputs("\tMPYA Y,D0:0\n", f); break;
        case 5: std::fputs("\tLD P1:0,#300\n", f); break;
        case 6: std::fputs("\tSRLI A,X,#3\n", f); break;
        case 7: std::fputs("\tCP AH,#200 ; a comment\n", f); break;
        case 8: std::fprintf(f, "L%lld:\n", n); break;
        case 9: std::fputs("\tSTXS #4(FP),X\n", f); break;
        case 10: std::fputs("\tLD @P0:0+,X\n", f); break;
        case 11: std::fputs("\tLDCC eq,X\n", f); break;
        case 12: std::fputs("\tCALL ext\n", f); break;
        case 13: std::fputs("\tLEA SP,#-4\n", f); break;
        case 14: std::fputs("\tADD.zc AH,X\n", f); break;
        default: std::fputs("\tMLD D0:1,@P1:0+\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A source of exactly `statements` lines of Mirrix code: sixteen forms with
// pointer modes and their prefix words, immediates of both forms, and
// relative jumps back to the nearest label, labels every eight lines.
std::string writeMirrixSource(std::int64_t statements) {
    const std::string name = "mirrix" + std::to_string(statements) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fputs("L0:\tNOP\n", f);
    long long label = 0;
    for (std::int64_t i = 1; i < statements; ++i) {
        const long long n = static_cast<long long>(i);
        switch (i % 16) {
        case 0: std::fprintf(f, "L%lld:\tADD A,#5\n", label = n); break;
        case 1: std::fputs("\tLD X,@P1:0+\n", f); break;
        case 2: std::fprintf(f, "\tJP nz,L%lld\n", label); break;
        case 3: std::fputs("\tADD A,#600\n", f); break;
        case 4: std::fputs("\tMPYA @P1:1,@P0:0\n", f); break;
        case 5: std::fputs("\tLD 100h,@D1:0\n", f); break;
        case 6: std::fputs("\tPUSH @FP -1\n", f); break;
        case 7: std::fputs("\tCP A,#63 ; a comment\n", f); break;
        case 8: std::fprintf(f, "L%lld:\n", label = n); break;
        case 9: std::fputs("\tMOVE @P0:0+,D1:1\n", f); break;
        case 10: std::fputs("\tREP #5\n", f); break;
        case 11: std::fprintf(f, "\tCALL L%lld\n", label); break;
        case 12: std::fputs("\tLD D1:0,X\n", f); break;
        case 13: std::fputs("\tADD eq,A,@P0:0\n", f); break;
        case 14: std::fputs("\tPOP @A\n", f); break;
        default: std::fputs("\tSLL A,4\n", f); break;
        }
    }
    return std::fclose(f) == 0 ? name : std::string();
}

// A block of `units` equal bytes and a string repeated to as many: a repeat
// count costs a copy of the units, whatever the count.
std::string writeRepeatSource(std::int64_t units) {
    const std::string name = "repeat" + std::to_string(units) + ".asm";
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) return {};
    std::fprintf(f, "\t.blkb %lld, 0A5h\n\t.ascii [%lld] \"ab\"\n", static_cast<long long>(units),
                 static_cast<long long>(units / 2));
    return std::fclose(f) == 0 ? name : std::string();
}

void runAssembler(benchmark::State& state, std::int64_t statements, const std::string& source,
                  std::initializer_list<const char*> options = {"-pOrvoN"}) {
    if (source.empty()) {
        state.SkipWithError("cannot write the generated source");
        return;
    }
    g_frontEnd = &kQuietFrontEnd;
    static const ModuleEntry kModules[kModuleSlots] = {miEntryOrvoB,  miEntryOrvoD, miEntryVelk,   miEntryDalenF,
                                                       miEntryDalenA, miEntryMirrix, miEntryDalenB, miEntryDalenC};
    g_staticModuleEntries = kModules;
    std::vector<char*> argv = {const_cast<char*>("qasm")};
    for (const char* o : options) argv.push_back(const_cast<char*>(o));
    argv.push_back(const_cast<char*>(source.c_str()));
    argv.push_back(nullptr);
    for (auto _ : state) {
        const int code = asmRun(static_cast<int>(argv.size() - 1), argv.data());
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

void BM_AssembleLabelsAndComments(benchmark::State& state) {
    runAssembler(state, state.range(0), writeSource(state.range(0)));
}

void BM_AssembleOrvoCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeOrvoSource(state.range(0)));
}

void BM_AssembleOrvoDCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeOrvoDSource(state.range(0)), {"-pOrvoD"});
}

void BM_AssembleVelkCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeVelkSource(state.range(0)), {"-pVelk", "-J"});
}

void BM_AssembleDalenCCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeDalenCSource(state.range(0)), {"-pDalenC"});
}

void BM_AssembleDalenFCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeDalenFSource(state.range(0)), {"-pDalenF"});
}

void BM_AssembleMirrixCode(benchmark::State& state) {
    runAssembler(state, state.range(0), writeMirrixSource(state.range(0)), {"-pMirrix"});
}

void BM_AssembleRepeatedValues(benchmark::State& state) {
    runAssembler(state, 2, writeRepeatSource(state.range(0)));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AssembleRepeatedValues)
    ->Arg(1 << 20)
    ->Arg(1 << 24)
    ->Arg(1 << 26)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleLabelsAndComments)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleOrvoCode)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleOrvoDCode)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleVelkCode)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleDalenCCode)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleDalenFCode)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK(BM_AssembleMirrixCode)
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
