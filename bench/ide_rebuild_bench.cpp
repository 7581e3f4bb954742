// Rebuild All of a generated 200-source project through the headless main
// frame (assembler and linker libraries in the process, on the build
// threads) against the console assembler and linker run on the same files,
// one process per file. Prints the median wall time of each and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/main_frame.h"
#include "ide/res/commands.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSources = 200;
constexpr int kRounds = 5;
constexpr int kStatementsPerSource = 60;

class QuietUi : public nwb::UiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        return nwb::MsgAnswer::Ok;
    }
};

// A source with one routine of its own that calls the next file's.
void WriteSource(const std::string& path, int index) {
    std::ofstream out(path);
    out << "        .global f" << index << "\n";
    if (index + 1 < kSources) out << "        .extern f" << index + 1 << "\n";
    out << "        .text\nf" << index << ":\n";
    for (int i = 0; i < kStatementsPerSource; ++i) out << "        ld a," << (i & 0xFF) << "\n        add a,b\n";
    if (index + 1 < kSources) out << "        call f" << index + 1 << "\n";
    out << "        ret\n        .data\nv" << index << ": .byte 1,2,3,4\n";
}

int Run(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<char*> argv;
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const fs::path root = fs::temp_directory_path() / ("nwb-rebuild-bench-" + std::to_string(::getpid()));
    const std::string program = (root / "program").string() + "/";
    const std::string ide = (root / "ide").string() + "/";
    const std::string console = (root / "console").string() + "/";
    for (const std::string& f : {program, ide, console}) fs::create_directories(f);
    for (const char* tool : {"qasm32.so", "qasm32orvob.so", "qlink32.so", "pagegen", "norvanemcu.nvd"})
        fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::vector<std::string> names;
    for (int i = 0; i < kSources; ++i) {
        names.push_back("src" + std::to_string(i));
        WriteSource(ide + names.back() + ".s", i);
        WriteSource(console + names.back() + ".s", i);
    }

    QuietUi ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile((root / "nwb.ini").string());
    std::vector<double> ideTimes, consoleTimes;
    {
        nwb::CMainFrame frame(ui, dispatcher, profile, program);
        if (frame.OnCreate() != nwb::CMainFrame::kCreateOk) return 1;
        nwb::PlainFrameServices services(&frame.GetMcuDatabase());
        nwb::NrProject project(frame.GetMcuDatabase(), services, frame.Build().Tools(), ui);
        if (!project.SetTarget("OrvoNB", "", "OrvoN Simulator")) return 1;
        project.SetProjectFile(ide + "bench.nws");
        nwb::NrBuildTools& tools = frame.Build().Tools();
        tools.CreateCompiler(project.GetTarget());
        tools.CreateLinker(project.GetTarget());
        tools.CreateAssembler(project.GetTarget());
        tools.CreateArchiver(project.GetTarget());
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        frame.Build().SetProject(&project, &services);
        for (const std::string& n : names) {
            std::string path = ide + n + ".s";
            project.AddFile(path);
        }
        for (int round = 0; round < kRounds; ++round) {
            frame.GetOutputBar().Drain();
            const auto start = Clock::now();
            frame.OnCommand(nwb::res::ID_BUILD_REBUILD_ALL);
            while (frame.IsBuildRunning()) dispatcher.Pump(1);
            frame.WaitForWorkers({nwb::Worker::CompileProject, nwb::Worker::Link});
            ideTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!fs::exists(ide + "bench.hex")) {
                std::fprintf(stderr, "the IDE build made no load file\n");
                return 1;
            }
        }
        frame.Build().SetProject(nullptr, nullptr);
    }
    for (int round = 0; round < kRounds; ++round) {
        for (const std::string& n : names) fs::remove(console + n + ".o");
        const auto start = Clock::now();
        for (const std::string& n : names)
            Run({std::string(NV_BIN_DIR) + "/qasm", "-q", "-g", "-pOrvoN", "-o" + n + ".o", n + ".s"}, console);
        std::vector<std::string> link{std::string(NV_BIN_DIR) + "/qlink", "-q", "-Z", "-g", "-m", "bench.map",
                                      "-o", "bench"};
        for (const std::string& n : names) link.push_back(n + ".o");
        Run(link, console);
        consoleTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!fs::exists(console + "bench.hex")) {
            std::fprintf(stderr, "the console link made no load file\n");
            return 1;
        }
    }
    const double a = Median(ideTimes), b = Median(consoleTimes);
    std::printf("Rebuild All, %d sources, median of %d: IDE frame %.1f ms, console qasm+qlink %.1f ms, ratio %.2f\n",
                kSources, kRounds, a, b, a / b);
    fs::remove_all(root);
    return 0;
}
