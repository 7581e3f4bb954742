// Assemblies through the real qasm32.so, on a worker thread as a build runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "build_fixture.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/tool_calls.h"
#include "ide/project/families.h"
#include "ide/project/mcu_database.h"
#include "common/symbol_typos.h"

namespace nwb {
namespace {

namespace fs = std::filesystem;

struct RealAssembler : test::BuildRig {
    test::TempFolder project{"nwbproj"};
    fs::path previous = fs::current_path();
    NrAssembler assembler{context};
    TARGETINFO target;

    RealAssembler() : BuildRig(NV_BIN_DIR) {
        target.chipId = "OrvoNB";
        target.familyName = "OrvoN";
    }
    ~RealAssembler() {
        std::error_code ec;
        fs::current_path(previous, ec);  // every run makes the project folder current
    }
    bool assembleOnWorker(const std::string& source, const std::string& base) {
        bool ok = false;
        std::thread worker([&] { ok = assembler.AssembleFile(target, project.folder(), source, base, {}); });
        worker.join();
        return ok;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(project.path() / name) << text; }
};

TEST(AssemblerRun, TheSampleBecomesAnObjectWithItsCounts) {
    RealAssembler rig;
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.project.path() / "counter.s");
    rig.assembler.ResetCounters();
    ASSERT_TRUE(rig.assembleOnWorker("counter.s", "counter")) << rig.output.BuildText();
    EXPECT_TRUE(fs::exists(rig.project.path() / "counter.o"));
    EXPECT_TRUE(fs::exists(rig.project.path() / "counter.lst"));
    EXPECT_EQ(rig.assembler.LastRun().errors, 0);
    EXPECT_EQ(rig.assembler.LastRun().warnings, 0);
    EXPECT_GT(rig.assembler.LastRun().statements, 40);
    EXPECT_EQ(rig.assembler.StatementTotal(), rig.assembler.LastRun().statements);
    ASSERT_EQ(rig.output.tool.size(), 1u);  // the echo
    EXPECT_EQ(rig.output.tool[0].rfind(ShellWord(std::string(NV_BIN_DIR) + "/qasm") + " " + ShellWord("-o" + rig.project.folder() + "counter.o") + " -pOrvoNB ", 0), 0u)
        << rig.output.tool[0];
    EXPECT_TRUE(rig.ui.boxes.empty());

    // A second run adds to the totals.
    ASSERT_TRUE(rig.assembleOnWorker("counter.s", "counter"));
    EXPECT_EQ(rig.assembler.StatementTotal(), 2 * rig.assembler.LastRun().statements);
}

// The object's record names the chip as the assembler was told of it: the same chip described
// otherwise (a range the database changed) is no longer what made the object.
TEST(AssemblerRun, AnObjectOfTheChipAsDescribedBeforeIsNotCurrent) {
    RealAssembler rig;
    rig.target.addressRanges = NrMcuDatabase::NewAddressRange(nullptr, "ROM", 0, 0x20000);
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.project.path() / "counter.s");
    rig.assembler.SetCompilerOutput(0);
    ASSERT_TRUE(rig.assembleOnWorker("counter.s", "counter")) << rig.output.BuildText();
    const auto state = [&] {
        return CheckBuildRecord(rig.assembler.JobOf(rig.target, rig.project.folder(), "counter.s", "counter", 0, {}));
    };
    EXPECT_EQ(state(), BuildRecordState::Current);
    rig.target.addressRanges->length = 0x40000;
    EXPECT_EQ(state(), BuildRecordState::OtherCommand);
    // The echo, which names the chip only, is the same.
    EXPECT_EQ(rig.assembler.BuildArguments(rig.target, rig.project.folder(), "counter.s", "counter"),
              rig.assembler.JobOf(rig.target, rig.project.folder(), "counter.s", "counter", 0, {}).command);
}

// What the console assembler prints for the same options, line ends as the library's.
std::string consoleOutput(const std::vector<std::string>& args, const fs::path& folder) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        std::vector<std::string> copy(args);
        copy[0] = "qasm";
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv((std::string(NV_BIN_DIR) + "/qasm").c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

TEST(AssemblerRun, ABuildPanesLinesAreTheConsoleAssemblersLines) {
    RealAssembler rig;
    rig.target.chipId = "OrvoN";  // a name the console assembler knows by itself
    rig.write("bad.s", "\tld a,\n\t.word undefined_symbol\n\tfoo bar\n\tld a,300\n\tnop\n");
    rig.assembler.SetCompilerOutput(0);
    EXPECT_FALSE(rig.assembleOnWorker("bad.s", "bad"));
    EXPECT_GT(rig.assembler.LastRun().errors, 1);
    const std::vector<std::string> args = rig.assembler.BuildArguments(rig.target, rig.project.folder(), "bad.s", "bad");
    std::string pane = rig.output.BuildText();
    std::erase(pane, '\r');
    const std::string console = consoleOutput(args, rig.project.path());
    EXPECT_EQ(pane, console);
    EXPECT_FALSE(fs::exists(rig.project.path() / "bad.o"));
}

TEST(AssemblerRun, AStoppedBuildEndsTheRunAtTheFirstPollAndLeavesNoObject) {
    RealAssembler rig;
    {
        std::ofstream big(rig.project.path() / "big.s");
        for (int i = 0; i < 200000; ++i) big << "\tnop\n";
    }
    rig.stop = 1;  // Stop Build before the first poll
    EXPECT_FALSE(rig.assembleOnWorker("big.s", "big"));
    EXPECT_LT(rig.assembler.LastRun().statements, 200000);
    EXPECT_EQ(rig.assembler.LastRun().pass, 1);
    EXPECT_FALSE(fs::exists(rig.project.path() / "big.o"));
    EXPECT_NE(rig.output.BuildText().find("ancel"), std::string::npos) << rig.output.BuildText();
    // The next start clears the flag and the same source assembles.
    rig.stop = 0;
    rig.assembler.SetDefaults();  // without line numbers: the object takes at most 65535 per section
    EXPECT_TRUE(rig.assembleOnWorker("big.s", "big")) << rig.output.BuildText();
    EXPECT_EQ(rig.assembler.LastRun().statements, 200000);
    EXPECT_EQ(rig.assembler.LastRun().pass, 2);  // written at the polls
    EXPECT_TRUE(fs::exists(rig.project.path() / "big.o"));
}

// A typo in "Symbols to Define": the assembler refuses its command line, counts
// nothing itself and writes no object; the run counts one error, the Build pane
// has the assembler's word and the count's reason, and the earlier object is gone.
TEST(AssemblerRun, ARefusedCommandLineIsCountedAndLeavesNoEarlierObject) {
    for (const auto& [symbols, message] : kSymbolTypos) {
        SCOPED_TRACE(symbols);
        RealAssembler rig;
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.project.path() / "counter.s");
        rig.write("counter.o", "an earlier build's object");
        rig.assembler.Settings().symbols = symbols;
        rig.assembler.ResetCounters();
        EXPECT_FALSE(rig.assembleOnWorker("counter.s", "counter"));
        EXPECT_EQ(rig.assembler.LastRun().errors, 1);
        EXPECT_EQ(rig.assembler.ErrorTotal(), 1);
        const std::string pane = rig.output.BuildText();
        EXPECT_NE(pane.find(message), std::string::npos) << pane;
        EXPECT_TRUE(pane.ends_with(ToolFailedText("qasm", toolhost::kExitUsage))) << pane;
        EXPECT_FALSE(fs::exists(rig.project.path() / "counter.o"));
        EXPECT_TRUE(rig.ui.boxes.empty());
    }
}

TEST(AssemblerRun, AnUnreachableProjectFolderIsReportedAndTheRunGoesOn) {
    RealAssembler rig;
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", rig.project.path() / "counter.s");
    fs::current_path(rig.project.path());
    rig.assembler.SetDefaults();  // no listing: the only output is the object
    const std::string missing = rig.project.folder() + "gone/";
    bool ok = true;
    std::thread worker([&] { ok = rig.assembler.AssembleFile(rig.target, missing, "counter.s", "counter", {}); });
    worker.join();
    ASSERT_FALSE(rig.ui.boxes.empty());
    EXPECT_EQ(rig.ui.boxes[0].text, "Unable to locate project directory.");
    EXPECT_EQ(rig.ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_FALSE(ok);  // the object's folder does not exist
    EXPECT_NE(rig.output.BuildText(), "");
}

// Every file an absolute assembly writes is among those the driver names before it runs: one
// load file under the -o name, or the two the processor's assembly names from its source
// (which lies in a folder of its own here), the symbol file beside the source, the listing and
// the record.
TEST(AssemblerRun, EveryFileAnAbsoluteAssemblyWritesIsNamedBeforeItRuns) {
    const struct {
        int processorCode;
        const char* family;
        fs::path source;
        std::vector<const char*> loadAndSymbol;  // what the assembler itself writes
    } families[] = {
        {kProcessorVelk, "Velk", fs::path(NV_SAMPLES_DIR) / "velk/bcdsum.s", {"src/bcdsum.hex", "src/bcdsum.dat", "src/bcdsum.sym"}},
        {kProcessorDalenA, "DalenA", fs::path(NV_SAMPLES_DIR) / "scale.s", {"scale.hex", "src/scale.sym"}},
        {kProcessorOrvoN, "OrvoN", fs::path(NV_SAMPLES_DIR) / "counter.s", {"counter.hex", "src/counter.sym"}},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.family);
        RealAssembler rig;
        rig.target.chipId = family.family;
        rig.target.familyName = family.family;
        rig.target.familyId = family.processorCode;
        const std::string source = "src/" + family.source.filename().string(), base = family.source.stem().string();
        fs::create_directory(rig.project.path() / "src");
        fs::copy_file(family.source, rig.project.path() / source);
        rig.assembler.SetDebugDefaults();  // the symbol file and the listing
        rig.assembler.Settings().absoluteOutput = 1;
        rig.assembler.SetCompilerOutput(0);
        BuiltFiles named;
        rig.assembler.AddBuiltFiles(rig.target, rig.project.folder(), source, base, named);
        ASSERT_TRUE(rig.assembleOnWorker(source, base)) << rig.output.BuildText();

        std::set<std::string> listed;
        for (const BuiltFile& file : named) listed.insert(file.path);
        std::set<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(rig.project.path()))
            if (entry.is_regular_file() && entry.path() != rig.project.path() / source) written.insert(entry.path().string());
        for (const char* file : family.loadAndSymbol)
            EXPECT_EQ(written.count((rig.project.path() / file).string()), 1u) << file;
        EXPECT_EQ(written.count((rig.project.path() / (base + ".lst")).string()), 1u);
        for (const std::string& path : written) EXPECT_EQ(listed.count(path), 1u) << path << " is not named";
    }
}

}  // namespace
}  // namespace nwb
