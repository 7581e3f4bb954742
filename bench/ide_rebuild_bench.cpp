// Rebuild All of a generated 200-source project through the headless main
// frame (assembler and linker libraries in the process, on the build
// threads, the Build pane drained on the UI thread as the window does)
// against the console assembler and linker run on the same files with the
// same arguments, one process per file, in the same folder. The two sides
// alternate round by round; every round's outputs (objects, listings, the
// absolute file, hex, map and symbol file) must equal the first IDE round's
// byte for byte. Prints the median wall time of each side, their ratio and
// the load average. Usage: ide_rebuild_bench [rounds]
//
// With "--nothing-to-do [sources] [rounds]" (default 1000 sources): F7 on a
// project that was just built, whose out-of-date test finds nothing to do;
// prints the median wall time of one F7 (its test and the summary line).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ide/build/assembler_target.h"
#include "ide/build/command_file.h"
#include "ide/build/tool_factories.h"
#include "ide/project/frame_services.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/output_bar.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSources = 200;
constexpr int kDefaultRounds = 7;
constexpr int kStatementsPerSource = 60;
const char* const kProject = "bench";
// What a round writes beside the sources.
const char* const kSourceOutputs[] = {".o", ".lst"};
const char* const kLinkOutputs[] = {".ld", ".hex", ".map", ".sym"};

// Any box is a failure of the benchmark.
class NoBoxes : public nwb::NullUiServices {
public:
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon, nwb::MsgButtons) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        std::abort();
    }
};

// The panes as the window keeps them: the text appended per pane.
class Panes : public nwb::OutputPaneView {
public:
    void CreatePane(nwb::PaneKind kind, bool) override { text[kind]; }
    void AppendText(nwb::PaneKind kind, const std::string& t) override { text[kind] += t; }
    void SetText(nwb::PaneKind kind, const std::string& t) override { text[kind] = t; }
    void ShowTab(int) override {}
    std::map<nwb::PaneKind, std::string> text;
};

// A source with one routine of its own that calls the next file's.
void WriteSource(const std::string& path, int index, int sources = kSources,
                 int statements = kStatementsPerSource) {
    std::ofstream out(path);
    out << "        .global f" << index << "\n";
    if (index + 1 < sources) out << "        .extern f" << index + 1 << "\n";
    out << "        .text\nf" << index << ":\n";
    for (int i = 0; i < statements; ++i) out << "        ld a," << (i & 0xFF) << "\n        add a,b\n";
    if (index + 1 < sources) out << "        call f" << index + 1 << "\n";
    out << "        ret\n        .data\nv" << index << ": .byte 1,2,3,4\n";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs a console tool in `folder` with its standard output discarded; true when it answered 0.
bool Run(const std::vector<std::string>& args, const std::string& folder) {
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Load() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Every output of a round by path.
using Outputs = std::map<std::string, std::string>;

// What may differ between two runs on the same inputs: the time stamps. An
// object or absolute file keeps its own in the file header; a listing or map
// prints them in its page headers (the library's form one blank longer than
// the console's) and the map the link's and every module's.
// Pieces of a time stamp matched at a place of a line, by character class: d a digit, U an upper-
// case letter, l a lower-case one, s a blank or a digit, any other character itself. (Hand-made:
// GCC 12 warns inside its own regular expressions at this build's optimisation.)
bool ClassesAt(const std::string& line, std::size_t at, std::string_view pattern) {
    if (at > line.size() || line.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[at + i]);
        const bool ok = pattern[i] == 'd'   ? std::isdigit(c) != 0
                        : pattern[i] == 'U' ? std::isupper(c) != 0
                        : pattern[i] == 'l' ? std::islower(c) != 0
                        : pattern[i] == 's' ? c == ' ' || std::isdigit(c) != 0
                                            : c == static_cast<unsigned char>(pattern[i]);
        if (!ok) return false;
    }
    return true;
}

std::size_t BlanksAt(const std::string& line, std::size_t at) {
    std::size_t n = 0;
    while (at + n < line.size() && line[at + n] == ' ') ++n;
    return n;
}

// The length of a date "dd-Mon-yy  hh:mm:ss " at the place, 0 when none stands there.
std::size_t DateAt(const std::string& line, std::size_t at) {
    constexpr std::string_view kDay = "dd-Ull-dd", kTime = "dd:dd:dd";
    if (!ClassesAt(line, at, kDay)) return 0;
    std::size_t n = kDay.size();
    const std::size_t gap = BlanksAt(line, at + n);
    if (gap == 0 || !ClassesAt(line, at + n + gap, kTime)) return 0;
    n += gap + kTime.size();
    return n + BlanksAt(line, at + n);
}

// The length of a stamp "Day Mon dd hh:mm:ss yyyy" at the place, 0 when none stands there.
std::size_t StampAt(const std::string& line, std::size_t at) {
    constexpr std::string_view kStamp = "Ull Ull sd dd:dd:dd dddd";
    return ClassesAt(line, at, kStamp) ? kStamp.size() : 0;
}

// Every match, leftmost first and not overlapping, replaced by the text.
std::string ReplaceAll(const std::string& line, std::size_t (*matchAt)(const std::string&, std::size_t),
                       const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        if (const std::size_t n = matchAt(line, at); n > 0) {
            out += text;
            at += n;
        } else {
            out += line[at++];
        }
    }
    return out;
}

std::string WithoutTimes(const std::string& path, std::string bytes) {
    constexpr std::size_t kTimeStampAt = 4, kTimeStampSize = 4;
    const std::string extension = fs::path(path).extension().string();
    if (extension == ".o" || extension == ".ld") {
        if (bytes.size() >= kTimeStampAt + kTimeStampSize) bytes.replace(kTimeStampAt, kTimeStampSize, kTimeStampSize, '\0');
        return bytes;
    }
    if (extension != ".lst" && extension != ".map") return bytes;
    std::string out, line;
    std::istringstream in(bytes);
    while (std::getline(in, line)) {
        if (line.find(':') != std::string::npos)
            line = ReplaceAll(ReplaceAll(line, DateAt, "<date> "), StampAt, "<time>");
        out += line + '\n';
    }
    return out;
}

Outputs ReadOutputs(const std::string& folder, const std::vector<std::string>& names) {
    Outputs out;
    auto take = [&](const std::string& path) {
        if (!fs::exists(path)) Fail("missing output " + path);
        out[path] = WithoutTimes(path, ReadFile(path));
    };
    for (const std::string& n : names)
        for (const char* e : kSourceOutputs) take(folder + n + e);
    for (const char* e : kLinkOutputs) take(folder + kProject + e);
    return out;
}

void RemoveOutputs(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        for (const char* e : kSourceOutputs) fs::remove(folder + n + e);
    for (const char* e : kLinkOutputs) fs::remove(folder + kProject + e);
}

void CheckEqual(const Outputs& reference, const Outputs& got, const char* side) {
    int different = 0;
    for (const auto& [path, bytes] : reference)
        if (got.at(path) != bytes) {
            std::ofstream(path + ".expected", std::ios::binary) << bytes;  // left to compare
            std::fprintf(stderr, "%s wrote another %s than the first IDE round (its bytes: .expected)\n", side, path.c_str());
            ++different;
        }
    if (different) Fail(std::to_string(different) + " outputs differ");
}

// The IDE's frame as the program starts it, with a new project of the simulator's chip with the
// debug settings (as New Project makes it) holding the folder's sources of these names.
struct BenchIde {
    BenchIde(const fs::path& root, const std::string& program, const std::string& folder,
             const std::vector<std::string>& names)
        : profile((root / "nwb.ini").string()), frame(ui, dispatcher, profile, program) {
        frame.GetOutputBar().Attach(&panes, [this] { dispatcher.Post([this] { frame.GetOutputBar().Drain(); }); });
        frame.GetOutputBar().Create();
        if (frame.OnCreate() != nwb::CMainFrame::kCreateOk) Fail("the frame did not start");
        services.emplace(&frame.GetMcuDatabase());
        project.emplace(frame.GetMcuDatabase(), *services, frame.Build().Tools(), ui);
        if (!project->SetTarget("OrvoNB", "", "OrvoN Simulator")) Fail("no target OrvoNB");
        services->TargetChanged(project->GetTarget());
        project->SetProjectFile(folder + kProject + ".nws");
        nwb::NrBuildTools& tools = frame.Build().Tools();
        tools.CreateCompiler(project->GetTarget());
        tools.CreateLinker(project->GetTarget());
        tools.CreateAssembler(project->GetTarget());
        tools.CreateArchiver(project->GetTarget());
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        frame.Build().SetProject(&*project, &*services);
        for (const std::string& n : names) {
            std::string path = folder + n + ".s";  // the project may rewrite the path it is given
            project->AddFile(path);
        }
    }
    ~BenchIde() {
        frame.Build().SetProject(nullptr, nullptr);
        frame.GetOutputBar().Detach();
    }
    BenchIde(const BenchIde&) = delete;
    BenchIde& operator=(const BenchIde&) = delete;

    NoBoxes ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile;
    Panes panes;
    nwb::CMainFrame frame;
    std::optional<nwb::PlainFrameServices> services;
    std::optional<nwb::NrProject> project;
};

// F7 with nothing to do: the out-of-date test over every source and the summary line.
int NothingToDo(int sources, int rounds) {
    const fs::path root = fs::temp_directory_path() / ("nwb-uptodate-bench-" + std::to_string(::getpid()));
    const std::string program = (root / "program").string() + "/";
    const std::string folder = (root / "project").string() + "/";
    for (const std::string& f : {program, folder}) fs::create_directories(f);
    for (const char* tool : {"qasm32.so", "qasm32orvob.so", "qlink32.so", "pagegen", "norvanemcu.nvd"})
        fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    // Short routines: a thousand of them fit the chip's program memory.
    constexpr int kStatementsEach = 4;
    for (int i = 0; i < sources; ++i)
        WriteSource(folder + "src" + std::to_string(i) + ".s", i, sources, kStatementsEach);
    const std::string loadBefore = Load();
    std::vector<std::string> names;
    for (int i = 0; i < sources; ++i) names.push_back("src" + std::to_string(i));
    std::vector<double> times;
    {
        BenchIde ide(root, program, folder, names);
        nwb::CMainFrame& frame = ide.frame;
        nwb::QueueDispatcher& dispatcher = ide.dispatcher;
        Panes& panes = ide.panes;
        auto command = [&](unsigned id) {
            frame.GetOutputBar().Drain();
            panes.text[nwb::PaneKind::Build].clear();
            const auto start = Clock::now();
            if (!frame.OnCommand(id)) Fail("the command was refused");
            while (frame.IsBuildRunning()) dispatcher.Pump(1);
            frame.WaitForWorkers({nwb::Worker::CompileProject, nwb::Worker::Link});
            while (dispatcher.Pump(0)) {
            }
            frame.GetOutputBar().Drain();
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        const std::string summary = std::string(kProject) + ".ld - 0 error(s), 0 warning(s)\n";
        command(nwb::res::ID_BUILD_REBUILD_ALL);
        const std::string& pane = panes.text[nwb::PaneKind::Build];
        if (pane.size() < summary.size() || pane.compare(pane.size() - summary.size(), summary.size(), summary) != 0)
            Fail("Rebuild All did not end with \"" + summary + "\":\n" + pane.substr(pane.size() - std::min<std::size_t>(pane.size(), 2000)));
        // One untimed F7: the files' metadata cached as for every later one.
        command(nwb::res::ID_BUILD_BUILD);
        for (int round = 0; round < rounds; ++round) {
            times.push_back(command(nwb::res::ID_BUILD_BUILD));
            if (panes.text[nwb::PaneKind::Build] != summary)
                Fail("F7 found something to do:\n" + panes.text[nwb::PaneKind::Build]);
        }
    }
    std::printf("F7 with nothing to do, %d sources, median of %d rounds: %.2f ms (load before %s, after %s)\n", sources,
                rounds, Median(times), loadBefore.c_str(), Load().c_str());
    fs::remove_all(root);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--nothing-to-do") {
        constexpr int kDefaultSources = 1000, kDefaultF7Rounds = 21;
        return NothingToDo(argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultSources,
                           argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultF7Rounds);
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const fs::path root = fs::temp_directory_path() / ("nwb-rebuild-bench-" + std::to_string(::getpid()));
    const std::string program = (root / "program").string() + "/";
    const std::string folder = (root / "project").string() + "/";
    const std::string console = (root / "console").string() + "/";
    for (const std::string& f : {program, folder, console}) fs::create_directories(f);
    for (const char* tool : {"qasm32.so", "qasm32orvob.so", "qlink32.so", "pagegen", "norvanemcu.nvd"})
        fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::vector<std::string> names;
    for (int i = 0; i < kSources; ++i) {
        names.push_back("src" + std::to_string(i));
        WriteSource(folder + names.back() + ".s", i);
    }
    const std::string loadBefore = Load();

    std::vector<double> ideTimes, consoleTimes;
    {
        BenchIde ide(root, program, folder, names);
        nwb::CMainFrame& frame = ide.frame;
        nwb::QueueDispatcher& dispatcher = ide.dispatcher;
        Panes& panes = ide.panes;
        nwb::NrProject& project = *ide.project;
        nwb::NrBuildTools& tools = frame.Build().Tools();

        // The console side's commands: the arguments the IDE's assembler gets, run by
        // the console program, and the IDE's linker command file read by qlink. The
        // chip is a derivative: the IDE hands its record to the library, the console
        // program reads it from the derivative file beside it.
        nwb::NrAssembler* assembler = tools.Assembler();
        nwb::NrLinker* linker = tools.Linker();
        if (!assembler || !linker) Fail("no assembler or linker for OrvoNB");
        const nwb::TARGETINFO& target = project.GetTarget();
        std::ofstream(console + nwb::kDerivativeFileName) << nwb::DerivativeSection(nwb::AssemblerTargetOf(target));
        fs::create_symlink(fs::path(NV_BIN_DIR) / "qasm", console + "qasm");
        std::vector<std::vector<std::string>> assemble;
        for (const std::string& n : names) {
            std::vector<std::string> args = assembler->BuildArguments(target, folder, folder + n + ".s", n);
            args[0] = console + "qasm";
            assemble.push_back(std::move(args));
        }
        nwb::LinkJob job;
        job.target = &project.GetTarget();
        job.projectFolder = folder;
        job.projectName = kProject;
        for (const nwb::NrSourceFileNode& node : project.GetSourceFileNodes())
            job.files.push_back({node.path, node.fileName, node.baseName});
        std::string commandText;
        for (const nwb::CommandLine& line : nwb::CommandFileLines(linker->Settings(), job)) commandText += line.text;
        const std::string commandFile = nwb::NrLinker::CommandFilePath(job);
        std::vector<std::string> link{std::string(NV_BIN_DIR) + "/qlink"};
        if (linker->Settings().quiet) link.push_back("-q");
        link.push_back(commandFile);

        const std::string summary = std::string(kProject) + ".ld - 0 error(s), 0 warning(s)\n";
        auto ideRound = [&] {
            frame.GetOutputBar().Drain();
            panes.text[nwb::PaneKind::Build].clear();
            const auto start = Clock::now();
            if (!frame.OnCommand(nwb::res::ID_BUILD_REBUILD_ALL)) Fail("Rebuild All was refused");
            while (frame.IsBuildRunning()) dispatcher.Pump(1);
            frame.WaitForWorkers({nwb::Worker::CompileProject, nwb::Worker::Link});
            while (dispatcher.Pump(0)) {
            }
            frame.GetOutputBar().Drain();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const std::string& pane = panes.text[nwb::PaneKind::Build];
            if (pane.size() < summary.size() || pane.compare(pane.size() - summary.size(), summary.size(), summary) != 0)
                Fail("the IDE build did not end with \"" + summary + "\":\n" + pane);
            // The command file of a good link stays as its record.
            if (!fs::exists(commandFile)) Fail("the IDE kept no command file of its link");
            return ms;
        };
        auto consoleRound = [&] {
            RemoveOutputs(folder, names);
            std::ofstream(commandFile, std::ios::binary) << commandText;
            const auto start = Clock::now();
            for (const std::vector<std::string>& args : assemble)
                if (!Run(args, folder)) { std::string all; for (auto& a : args) all += a + " "; Fail("qasm failed: " + all); }
            if (!Run(link, folder)) Fail("qlink failed");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            fs::remove(commandFile);
            return ms;
        };

        // An untimed round of each side first: libraries and programs loaded, files cached,
        // and the reference outputs.
        ideRound();
        const Outputs reference = ReadOutputs(folder, names);
        consoleRound();
        CheckEqual(reference, ReadOutputs(folder, names), "the console tools");
        for (int round = 0; round < rounds; ++round) {
            ideTimes.push_back(ideRound());
            CheckEqual(reference, ReadOutputs(folder, names), "the IDE");
            consoleTimes.push_back(consoleRound());
            CheckEqual(reference, ReadOutputs(folder, names), "the console tools");
        }
    }
    const double a = Median(ideTimes), b = Median(consoleTimes);
    std::printf("Rebuild All, %d sources, median of %d interleaved rounds: IDE frame %.1f ms, console qasm+qlink %.1f ms, "
                "ratio %.2f (load before %s, after %s)\n",
                kSources, rounds, a, b, a / b, loadBefore.c_str(), Load().c_str());
    fs::remove_all(root);
    return 0;
}
