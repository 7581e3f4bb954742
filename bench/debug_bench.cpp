// The debug core on a generated absolute file of 2,000 C modules, 20,000
// functions and 500,000 line entries: the load (reading, line tables, sorts
// and the lookup indexes) and each source-level lookup. Peak memory is
// printed after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "ide/debug/debug_host.h"
#include "ide/debug/processor_debuggers.h"
#include "platform/gcc12_warnings.h"

namespace {

constexpr int kModules = 2000;
constexpr int kFunctionsPerModule = 10;
constexpr int kLinesPerFunction = 25;
constexpr uint32_t kBytesPerLine = 2;
// One entry opens the module and one opens each function ahead of its 25 lines, so 1 + 10 * 26 =
// 261. A section then takes 65535 / 261 = 251 modules (65,511 entries), and the 2,000 modules need
// 8 sections, the last holding 243.
constexpr uint32_t kLinesPerModule = 1 + kFunctionsPerModule * (1 + kLinesPerFunction);
// A section's line count is 16 bits: each section holds whole modules.
constexpr int kModulesPerSection = static_cast<int>(65535 / kLinesPerModule);

// A host with no target behind it: it is never connected and memory reads and writes fail, so the
// debugger has only the generated file to work from.
class Host : public nwb::DebugHost {
public:
    bool GetCoffMagicNumbers(std::vector<uint16_t>& ids) override {
        // The same magic number that generate() puts in the file header.
        ids = {coff::kProcOrvoB};
        return true;
    }
    bool GetLibHelperImmediateBytes(const std::string&, const std::string&, int32_t&) override { return false; }
    int GetEmulatorType() override { return 9; }
    bool ReadTargetMemory(uint16_t*, uint32_t, uint32_t, int) override { return false; }
    bool WriteTargetMemory(const uint16_t*, uint32_t, uint32_t, int) override { return false; }
    bool HasCompilerSwitch(const std::string&) override { return false; }
    bool LinkerOverlaySupport() override { return false; }
    std::vector<std::pair<std::string, std::string>> LinkerSymbolDefinitions() override { return {}; }
    void MoveBreakpointMarker(const std::string&, int, int) override {}
    bool IsConnected() override { return false; }
};

// GCC 12 is known to give a false -Wrestrict warning for a literal joined to a temporary string,
// so the suppression covers just this function.
NV_GCC12_IGNORE_BEGIN("-Wrestrict")
std::string moduleName(int m) { return "m" + std::to_string(m) + ".c"; }
NV_GCC12_IGNORE_END

// Sections of whole modules; per module a ".file" entry and per function its entry,
// ".bf" and ".ef"; the lines of each function go down the source in address
// order, so the sorts have work to do.
std::string generate() {
    coff::CoffStringTable strings;
    std::vector<uint8_t> symbols, lines;
    // index is the table slot of the next symbol and address the next free code byte; both run on
    // across modules and sections.
    uint32_t index = 0, address = 0;
    // Writes a symbol and its one auxiliary entry. Auxiliary entries take up table slots too,
    // hence the step of 2. Names over 8 characters would go to the string table, but the longest
    // one here, "_f1999_9", just fits.
    auto add = [&](const std::string& name, uint32_t value, int16_t section, uint16_t type, uint8_t cls,
                   const coff::CoffAuxEntry& aux) {
        coff::CoffSymbol s;
        s.name = name.size() <= 8 ? coff::coffShortName(name) : coff::coffLongName(strings.add(name));
        s.value = value;
        s.sectionNumber = section;
        s.type = type;
        s.storageClass = cls;
        s.auxCount = 1;
        coff::encode(s, symbols);
        coff::encode(aux, symbols);
        index += 2;
    };
    auto line = [&lines](uint32_t value, uint16_t number) { coff::encode(coff::CoffLineNumber{value, number}, lines); };
    for (int m = 0; m < kModules; ++m) {
        coff::CoffAuxEntry file;
        file.setU32(4, strings.add(moduleName(m)));
        // A line number of 0 marks an entry whose value is a symbol index rather than an address.
        // It has to come before add(), which moves index past the symbol meant: module 0 gets 0
        // for its file and 2 for its first function.
        line(index, 0);
        add(".file", 0, coff::kSectionDebug, 0, coff::kClassFile, file);
        // Section numbers start at 1: modules 0 to 250 are in section 1, module 251 opens section
        // 2. The header loop below must split the modules the same way.
        const auto section = static_cast<int16_t>(1 + m / kModulesPerSection);
        for (int f = 0; f < kFunctionsPerModule; ++f) {
            const uint32_t size = kLinesPerFunction * kBytesPerLine;
            coff::CoffAuxEntry fa;
            fa.setU32(4, size);
            line(index, 0);
            add("_f" + std::to_string(m) + "_" + std::to_string(f), address, section, 0x24, coff::kClassExternal, fa);
            add(".bf", address, section, 0, coff::kClassFunction, {});
            // The end entry lies just past the last byte, which is also where the next function
            // starts: 50 for the first function.
            add(".ef", address + size, section, 0, coff::kClassFunction, {});
            for (int l = 0; l < kLinesPerFunction; ++l)
                line(address + static_cast<uint32_t>(l) * kBytesPerLine,
                     static_cast<uint16_t>(1000 + f * 100 + (kLinesPerFunction - l)));
            address += size;
        }
    }
    std::vector<coff::CoffSectionHeader> headers;
    const uint32_t codePerModule = kFunctionsPerModule * kLinesPerFunction * kBytesPerLine;
    const uint32_t linesPerModule = kLinesPerModule;
    const int modulesPerSection = kModulesPerSection;
    for (int first = 0; first < kModules; first += modulesPerSection) {
        const int count = std::min(modulesPerSection, kModules - first);
        coff::CoffSectionHeader sh;
        sh.name = coff::coffShortName(".t" + std::to_string(headers.size()));
        sh.virtualAddress = static_cast<uint32_t>(first) * codePerModule;
        sh.size = static_cast<uint32_t>(count) * codePerModule;
        sh.dataOffset = sh.virtualAddress;  // relative until the headers are counted
        // Counted from the start of the line table, at 6 bytes an entry; the file position is
        // added once the number of headers is known.
        sh.lineNumberOffset = static_cast<uint32_t>(first) * linesPerModule * 6;
        sh.lineNumberCount = static_cast<uint16_t>(static_cast<uint32_t>(count) * linesPerModule);
        sh.flags = 0x800;
        headers.push_back(sh);
    }
    coff::CoffFileHeader h;
    h.magic = coff::kProcOrvoB;
    h.sectionCount = static_cast<uint16_t>(headers.size());
    // The file header takes 20 bytes and each section header 40, so with 8 sections the code
    // starts at 340. By now address is the size of all the code, 1,000,000 bytes, and the line
    // table follows it.
    const uint32_t dataBase = 20 + 40 * h.sectionCount;
    for (auto& sh : headers) {
        sh.dataOffset += dataBase;
        sh.lineNumberOffset += dataBase + address;
    }
    h.symbolTableOffset = 20 + 40 * h.sectionCount + address + static_cast<uint32_t>(lines.size());
    h.symbolCount = index;
    std::vector<uint8_t> out;
    // The order written here must match the offsets above: headers, code (zeros), lines, symbols.
    // The string table has no offset of its own in the header and must directly follow the
    // symbols.
    coff::encode(h, out);
    for (const auto& s : headers) coff::encode(s, out);
    out.resize(out.size() + address, 0);
    out.insert(out.end(), lines.begin(), lines.end());
    out.insert(out.end(), symbols.begin(), symbols.end());
    coff::encode(strings, out);
    const std::string path = (std::filesystem::temp_directory_path() / "nwb_debug_bench.ld").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                 static_cast<std::streamsize>(out.size()));
    return path;
}

// Generates the file at the first call; later calls only return its path.
const std::string& file() {
    static const std::string path = generate();
    return path;
}

Host g_host;

// One loaded debugger shared by the lookup benchmarks. They fetch it before their timed loop, so
// the load is not in their figures.
nwb::NrNorvaneOrvoBDebugger& loaded() {
    static auto target = [] {
        auto t = std::make_unique<nwb::NrNorvaneOrvoBDebugger>(g_host, nullptr);
        if (!t->Load(file())) std::abort();
        return t;
    }();
    return *target;
}

void BM_Load(benchmark::State& state) {
    nwb::NrNorvaneOrvoBDebugger target(g_host, nullptr);
    for (auto _ : state) {
        if (!target.Load(file())) state.SkipWithError("load failed");
    }
    std::string f;
    int line = 0;
    // Address 0 is the first line of the first function, so a load that worked must find it.
    if (!target.LineFromAddress(0, f, line)) state.SkipWithError("no lines");
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000,000 bytes. The sections join without gaps, so every address below this belongs to some
// function.
uint32_t codeSize() { return kModules * kFunctionsPerModule * kLinesPerFunction * kBytesPerLine; }

void BM_LineFromAddress(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(1);
    std::string f;
    int line = 0;
    // The remainder is taken first, then the low bit cleared, which gives the first byte of a
    // 2-byte line. The fixed seed repeats the same addresses in every run.
    for (auto _ : state) benchmark::DoNotOptimize(t.LineFromAddress(rng() % codeSize() & ~1u, f, line));
}
BENCHMARK(BM_LineFromAddress);

void BM_AddressFromLine(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(2);
    std::vector<std::string> names;
    // Built ahead so that joining strings is not timed. The file itself holds the names without a
    // folder.
    for (int m = 0; m < kModules; ++m) names.push_back("/src/" + moduleName(m));
    uint32_t address = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.AddressFromLine(names[rng() % kModules], 1000 + static_cast<int>(rng() % 1000), address));
}
BENCHMARK(BM_AddressFromLine);

// Lines from 0 to 2499 fall before, between and after a module's entries, which lie from 1001 to
// 1925. Building the module name is part of the time measured.
void BM_NextValidLine(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.NextValidLine(moduleName(static_cast<int>(rng() % kModules)), static_cast<int>(rng() % 2500)));
}
BENCHMARK(BM_NextValidLine);

void BM_GetSourceFile(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(4);
    for (auto _ : state) benchmark::DoNotOptimize(t.GetSourceFile(rng() % codeSize()));
}
BENCHMARK(BM_GetSourceFile);

void BM_FindSourceLine(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(5);
    std::string f;
    int line = 0;
    // Odd addresses are kept here, so about half of the lookups land inside a line rather than at
    // its start.
    for (auto _ : state) benchmark::DoNotOptimize(t.FindSourceLine(rng() % codeSize(), f, line));
}
BENCHMARK(BM_FindSourceLine);

void BM_IsInPrologue(benchmark::State& state) {
    auto& t = loaded();
    std::mt19937 rng(6);
    for (auto _ : state) benchmark::DoNotOptimize(t.IsInPrologue(rng() % codeSize()));
}
BENCHMARK(BM_IsInPrologue);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. The peak covers the whole process, including the buffers
    // generate() used to build the file.
    std::printf("peak resident memory: %ld MB\n", usage.ru_maxrss / 1024);
    std::filesystem::remove(file());
    return 0;
}
