// Fuzz target: one whole assembler run over the input as a source file.
//
// The whole input is the source, so a saved crash input is itself a source the
// console program can be run on. Its first byte also picks the run's shape:
//   bits 0-2  the command-line options (kOptionSets; sets 5-7 relax jumps)
//   bit  3    small error and warning limits, to reach the limit-stop path
//   bits 4-5  0: no cancellation; n: the host cancels at statement n, in
//             pass 1 when n is odd and in pass 2 when it is even
//   bit  6    the second target of the family the second byte picks
// The second byte's bits 5-6 pick the target family (kTargets): 0 Orvo
// (OrvoB, or OrvoN with bit 6), 1 Velk (Velk, or Velk+), 2 VelkRe, whose
// ".target DSP" reaches the VelkDSP set, or Tolq, 3 Orvo again while bits 3
// and 4 are clear, OrvoD while only bit 3 is set (OrvoD or OrvoDL, with bit 2
// OrvoDS or OrvoDSL), else Dalen (DalenB, or DalenC). A tab or a letter from
// "a" to "g" there keeps a source on the Orvo targets; "h" to "o" picks OrvoD.
// Within family 0, a second byte of 10h-1Fh (a control character other than
// tab and line ends) picks the word-addressed targets instead, by its low
// two bits: DalenA/Mirrix, DalenF/DalenA, Mirrix/DalenF, DalenA/DalenF.
// A first byte of 80h or above is no ASCII source character, so the run ends
// in the first line; the shape bits stay within ASCII for that reason.
// The run has the console program's limits and nothing more: a repeat block
// or a macro that expands without end meets the core's own expansion bound.
//
// The scratch folder holds the source, "fixed.inc" beside it and "inc/fixed.inc"
// (found only through -I). After every run:
//   - no "qasm*" work file or unfinished output file may be left, and no file
//     descriptor may stay open;
//   - listings, objects and load files the run wrote are removed;
//   - a fixed canary source is assembled and must print exactly what it printed
//     in a fresh process, so that state a run leaves behind (options, -d
//     definitions, include paths, macros, listing, target) is caught at the
//     input that left it, not at some later unrelated input.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/driver/driver.h"
#include "qasm/core/module/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryOrvoD(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryVelk(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryTolq(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenB(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenC(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenF(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryDalenA(std::int32_t request, MachineInterface* mi);
extern "C" std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi);

namespace {

constexpr const char* kSourceName = "fuzz.asm";
constexpr const char* kCanaryName = "canary.asm";
constexpr const char* kIncludeDir = "inc";

// Files the harness itself keeps in the scratch folder; everything else a run
// writes there is removed after it.
const char* const kKeptFiles[] = {kSourceName, kCanaryName, "fixed.inc", kIncludeDir};

// A small include file: a macro, a symbol, a structure and conditional code,
// so that an include reaches the same machinery as the main source.
constexpr const char* kFixedInclude =
    "; include file written by the fuzz harness\n"
    "fixmac\t.macro v\n"
    "\t.byte v, fixval\n"
    "\t.endm\n"
    "fixval\t.set 3\n"
    "\t.if fixval == 3\n"
    "\t.word fixval\n"
    "\t.endif\n"
    "fixst\t.struct\n"
    "fa\t.byte\n"
    "fb\t.int\n"
    "fixsz\t.endstruct\n";

// The canary run: it prints messages that depend on -d definitions, include
// paths, macros, symbols and the option word, and writes a listing with the
// symbol table, so that any of these left over from an earlier run shows.
constexpr const char* kCanarySource =
    "\t.ifdef X\n\t.mmsg \"X left over\"\n\t.endif\n"
    "\t.ifdef fixval\n\t.mmsg \"fixval left over\"\n\t.endif\n"
    "\t.include \"inc/fixed.inc\"\n"
    "\t.include \"fixed.inc\"\n"
    "cm\t.macro a\n\t.byte a\n\t.endm\n"
    "\tcm 1\n"
    "\tfixmac 2\n"
    "\t.$if z\n\tnop\n\t.$endif\n"
    "lab:\t.byte lab, unknown\n"
    "\t.wmsg \"warned\"\n"
    "\tld a, 300\n";
const char* const kCanaryArgs[] = {"qasm", "-pOrvoB", "-lcanary.lst", "-t", "-x", kCanaryName, nullptr};
constexpr const char* kCanaryListing = "canary.lst";

// Options that write files name them inside the scratch folder (or take the
// derived default, which lies there too); the harness removes them.
const char* const kOptionSets[8][12] = {
    {nullptr},
    {"-P", "-l", "-t", nullptr},
    {"-x", "-lfuzz.lst", "-r", nullptr},
    {"-w", "-ofuzz.obj", "-g", "-I", kIncludeDir, nullptr},
    {"-W", "-a", "-o", "-lfuzz.lst", "-t", "-x", nullptr},
    {"-dX=1", "-J", "-Iinc", "-lfuzz.lst", "-x", "-t", "-r", nullptr},
    {"-P", "-W", "-x", "-J", "-g", "-ofuzz.obj", "-lfuzz.lst", "-t", "-r", nullptr},
    {"-w", "-dX=1,Y=%1F,Z=\"s\"", "-P", "-J", "-I", "nothere;inc", "-ofuzz.obj", "-lfuzz.lst", "-x", nullptr},
};

int g_cancelPass = 0;
std::int32_t g_cancelAt = 0;

// The run's printed text, kept to explain an unexpected exit code.
std::string g_printed;
void keepText(const char* text) {
    if (g_printed.size() < 4096) g_printed += text;
}

void pollCancel() {
    if (g_cancelAt != 0 && g_asm.pass == g_cancelPass && g_asm.statements >= g_cancelAt) asmFatal(1);
}

const AsmFrontEnd kWideLimits = {keepText, pollCancel, kConsoleErrorLimit, kConsoleWarningLimit};
const AsmFrontEnd kTightLimits = {keepText, pollCancel, 3, 3};

std::string g_folder;
int g_openFiles = 0;  // counted before each run: the fuzzer itself opens files between runs

struct CanaryResult {
    int code = 0;
    std::string printed;
    long listingSize = -1;  // its header carries the time, so only the size is compared
};
CanaryResult g_canaryFresh;

bool isKept(const char* name) {
    for (const char* kept : kKeptFiles)
        if (std::strcmp(name, kept) == 0) return true;
    return false;
}

std::vector<std::string> folderEntries(const char* path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path);
    if (!dir) {
        std::perror("asm_fuzz: opendir");
        std::abort();
    }
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

int countOpenFiles() { return static_cast<int>(folderEntries("/proc/self/fd").size()); }

void writeFile(const char* name, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

void removeScratch() {
    if (g_folder.empty()) return;
    for (const std::string& name : folderEntries(g_folder.c_str())) std::remove((g_folder + "/" + name).c_str());
    std::remove((g_folder + "/" + kIncludeDir + "/fixed.inc").c_str());
    ::rmdir((g_folder + "/" + kIncludeDir).c_str());
    ::rmdir(g_folder.c_str());
}

// The run's work files are all named "qasm" and something, its unfinished
// output files end in ".qtmp" and a number; any left over is a leak. Finished
// output files are expected and removed; an open descriptor is a leak.
void checkAndClean(const char* after) {
    for (const std::string& name : folderEntries(".")) {
        if (name.compare(0, 4, "qasm") == 0 || name.find(".qtmp") != std::string::npos) {
            std::fprintf(stderr, "asm_fuzz: work file '%s' left behind in %s after %s\n", name.c_str(), g_folder.c_str(), after);
            std::abort();
        }
        if (!isKept(name.c_str()) && std::remove(name.c_str()) != 0) {
            std::fprintf(stderr, "asm_fuzz: cannot remove '%s'\n", name.c_str());
            std::abort();
        }
    }
    const int open = countOpenFiles();
    if (open != g_openFiles) {
        std::fprintf(stderr, "asm_fuzz: %d file descriptor(s) open after %s, %d before\n", open, after, g_openFiles);
        std::abort();
    }
}

int runAssembler(const char* const* args, const AsmFrontEnd* frontEnd) {
    std::vector<char*> argv;
    for (const char* const* a = args; *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);
    static const ModuleEntry kModules[kModuleSlots] = {miEntryOrvoB,  miEntryOrvoD,  miEntryVelk,   miEntryDalenF, miEntryDalenA,
                                                       miEntryMirrix, miEntryDalenB, miEntryDalenC, miEntryTolq};
    g_staticModuleEntries = kModules;
    g_frontEnd = frontEnd;
    g_printed.clear();
    return asmRun(static_cast<int>(argv.size() - 1), argv.data());
}

CanaryResult runCanary() {
    g_cancelAt = 0;
    CanaryResult r;
    r.code = runAssembler(kCanaryArgs, &kWideLimits);
    r.printed = g_printed;
    struct stat st{};
    if (::stat(kCanaryListing, &st) == 0) r.listingSize = static_cast<long>(st.st_size);
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/asm_fuzz.XXXXXX";
    if (!::mkdtemp(pattern) || ::chdir(pattern) != 0) {
        std::perror("asm_fuzz: scratch folder");
        std::abort();
    }
    g_folder = pattern;
    std::atexit(removeScratch);
    if (::mkdir(kIncludeDir, 0700) != 0) std::abort();
    const std::size_t includeSize = std::strlen(kFixedInclude);
    writeFile("fixed.inc", kFixedInclude, includeSize);
    writeFile("inc/fixed.inc", kFixedInclude, includeSize);
    writeFile(kCanaryName, kCanarySource, std::strlen(kCanarySource));
    g_openFiles = countOpenFiles();
    g_canaryFresh = runCanary();
    if (g_canaryFresh.code != 1 || g_canaryFresh.listingSize <= 0) {
        std::fprintf(stderr, "asm_fuzz: canary run gave exit code %d\n%s", g_canaryFresh.code, g_canaryFresh.printed.c_str());
        std::abort();
    }
    checkAndClean("the first canary run");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFile(kSourceName, data, size);
    g_openFiles = countOpenFiles();

    const unsigned shape = size ? data[0] : 0;
    g_cancelAt = static_cast<std::int32_t>((shape >> 4) & 0x03);
    g_cancelPass = (g_cancelAt & 1) ? 1 : 2;

    std::vector<const char*> args = {"qasm"};
    // The modules built so far are bound in, as in the console program.
    static const char* const kTargets[7][2] = {{"-pOrvoB", "-pOrvoN"},   {"-pVelk", "-pVelk+"},
                                               {"-pVelkRe", "-pTolq"},    {"-pOrvoB", "-pOrvoN"},
                                               {"-pDalenB", "-pDalenC"},  {"-pOrvoD", "-pOrvoDL"},
                                               {"-pOrvoDS", "-pOrvoDSL"}};
    static const char* const kWordTargets[4][2] = {
        {"-pDalenA", "-pMirrix"}, {"-pDalenF", "-pDalenA"}, {"-pMirrix", "-pDalenF"}, {"-pDalenA", "-pDalenF"}};
    const unsigned second = size > 1 ? data[1] : 0;
    unsigned family = (second >> 5) & 0x03;
    const bool wordTargets = family == 0 && (second & 0xF0) == 0x10;
    if (family == 3 && (second & 0x10)) family = 4;
    if (family == 3 && (second & 0x08)) family = (second & 0x04) ? 6 : 5;
    args.push_back(wordTargets ? kWordTargets[second & 0x03][(shape & 0x40) ? 1 : 0]
                               : kTargets[family][(shape & 0x40) ? 1 : 0]);
    for (const char* const* opt = kOptionSets[shape & 0x07]; *opt; ++opt) args.push_back(*opt);
    args.push_back(kSourceName);
    args.push_back(nullptr);

    const int code = runAssembler(args.data(), (shape & 0x08) ? &kTightLimits : &kWideLimits);
    // 0 clean, 1 errors, 15 fatal; a usage failure (2) would mean the option
    // sets themselves are wrong and the target tests nothing.
    if (code != 0 && code != 1 && code != 15) {
        std::fprintf(stderr, "asm_fuzz: unexpected exit code %d\n%s", code, g_printed.c_str());
        std::abort();
    }
    checkAndClean("the run");

    const CanaryResult canary = runCanary();
    if (canary.code != g_canaryFresh.code || canary.printed != g_canaryFresh.printed ||
        canary.listingSize != g_canaryFresh.listingSize) {
        std::fprintf(stderr,
                     "asm_fuzz: the run left state behind: the canary run now gives exit code %d, listing size %ld:\n%s"
                     "and in a fresh process exit code %d, listing size %ld:\n%s",
                     canary.code, canary.listingSize, canary.printed.c_str(), g_canaryFresh.code, g_canaryFresh.listingSize,
                     g_canaryFresh.printed.c_str());
        std::abort();
    }
    checkAndClean("the canary run");
    return 0;
}
