// Fuzz target: one whole assembler run over the input as a source file.
//
// The whole input is the source, so a saved crash input is itself a source the
// console program can be run on. Its first byte also picks the run's shape:
//   bits 0-2  the command-line options (kOptionSets; sets 5-7 relax jumps)
//   bit  3    small error and warning limits, to reach the limit-stop path
//   bits 4-5  0: no cancellation; n: the host cancels at statement n, in
//             pass 1 when n is odd and in pass 2 when it is even
//   bit  6    the OrvoN target instead of OrvoB
// A first byte of 80h or above is no ASCII source character, so the run ends
// in the first line; the shape bits stay within ASCII for that reason.
// A run is also cancelled once it has read kStatementCap statements, so that a
// repeat block or a macro that reads statements without end ends the run.
// After every run no "qasm*" work file may be left in the scratch folder.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qasm/core/asmstate.h"
#include "qasm/core/diag.h"
#include "qasm/core/driver.h"
#include "qasm/core/module.h"

extern "C" std::int32_t miEntryOrvoB(std::int32_t request, MachineInterface* mi);

namespace {

constexpr const char* kSourceName = "fuzz.asm";

// Only options that take no output file, so the scratch folder stays clean
// apart from the source and the run's own work files.
const char* const kOptionSets[8][5] = {
    {nullptr},
    {"-P", nullptr},
    {"-x", nullptr},
    {"-w", nullptr},
    {"-W", nullptr},
    {"-dX=1", "-J", nullptr},
    {"-P", "-W", "-x", "-J", nullptr},
    {"-w", "-dX=1,Y=%1F,Z=\"s\"", "-P", "-J", nullptr},
};

int g_cancelPass = 0;
std::int32_t g_cancelAt = 0;

// The run's printed text, kept to explain an unexpected exit code.
std::string g_printed;
void keepText(const char* text) {
    if (g_printed.size() < 4096) g_printed += text;
}

// Repeat blocks and macros let a short input read statements without end;
// a run that has read this many is cancelled like a host would cancel it.
constexpr std::int32_t kStatementCap = 1 << 17;

void pollCancel() {
    if (g_asm.statements > kStatementCap) asmFatal(1);
    if (g_cancelAt != 0 && g_asm.pass == g_cancelPass && g_asm.statements >= g_cancelAt) asmFatal(1);
}

const AsmFrontEnd kWideLimits = {keepText, pollCancel, kConsoleErrorLimit, kConsoleWarningLimit};
const AsmFrontEnd kTightLimits = {keepText, pollCancel, 3, 3};

std::string g_folder;

void removeScratch() {
    if (g_folder.empty()) return;
    std::string source = g_folder + "/" + kSourceName;
    std::remove(source.c_str());
    ::rmdir(g_folder.c_str());
}

// The run's work files are all named "qasm" and something; any left over is a leak.
void checkNoWorkFiles() {
    DIR* dir = ::opendir(".");
    if (!dir) {
        std::perror("asm_fuzz: opendir");
        std::abort();
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "qasm", 4) == 0) {
            std::fprintf(stderr, "asm_fuzz: work file '%s' left behind in %s\n", entry->d_name, g_folder.c_str());
            std::abort();
        }
    }
    ::closedir(dir);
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(kSourceName, "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();

    const unsigned shape = size ? data[0] : 0;
    g_frontEnd = (shape & 0x08) ? &kTightLimits : &kWideLimits;
    g_cancelAt = static_cast<std::int32_t>((shape >> 4) & 0x03);
    g_cancelPass = (g_cancelAt & 1) ? 1 : 2;

    char* argv[10];
    int argc = 0;
    argv[argc++] = const_cast<char*>("qasm");
    // The Orvo module is bound in, as in the console program; the other
    // targets' modules are not built yet.
    argv[argc++] = const_cast<char*>((shape & 0x40) ? "-pOrvoN" : "-pOrvoB");
    for (const char* const* opt = kOptionSets[shape & 0x07]; *opt; ++opt) argv[argc++] = const_cast<char*>(*opt);
    argv[argc++] = const_cast<char*>(kSourceName);
    argv[argc] = nullptr;

    static const ModuleEntry kModules[kModuleSlots] = {miEntryOrvoB};
    g_staticModuleEntries = kModules;
    g_printed.clear();
    const int code = asmRun(argc, argv);
    // 0 clean, 1 errors, 15 fatal; a usage failure (2) would mean the option
    // sets themselves are wrong and the target tests nothing.
    if (code != 0 && code != 1 && code != 15) {
        std::fprintf(stderr, "asm_fuzz: unexpected exit code %d\n%s", code, g_printed.c_str());
        std::abort();
    }
    checkNoWorkFiles();
    return 0;
}
