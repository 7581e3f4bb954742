// One compile through the family's compiler library: the missing library
// that every C source meets here, the library's place and the argument
// vector, the failures of a run; and the supported-switch file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler_fixture.h"
#include "ide/build/tool_calls.h"

namespace nwb::test {
namespace {

namespace fs = std::filesystem;
using L = OptionList;

// The tests reach this library through links placed in the tool-chain or program folder, so the
// paths in the recorded arguments tell which of the two folders the driver chose.
const std::string kFake = std::string(FAKE_TOOLS_DIR) + "/nccfake.so";

std::string currentFolder() { return fs::current_path().string(); }

// Restores the current folder the runs change.
struct KeepCurrentFolder {
    std::string folder = currentFolder();
    ~KeepCurrentFolder() { fs::current_path(folder); }
};

// A file that cannot be opened gives an empty list, so a run that recorded nothing shows up as a
// failed comparison.
L linesOf(const std::string& path) {
    std::ifstream in(path);
    L lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A project folder, a program folder and a tool-chain folder, and an OrvoD
// driver whose project list is "-g".
struct RunRig {
    // Declared first, so it notes the folder before anything else is set up and, as members are
    // destroyed in reverse order, puts it back after the drivers and the temporary folders are
    // gone.
    KeepCurrentFolder keep;
    TempFolder project{"nwbproj"}, program{"nwbprog"}, toolchain{"nwbtc"};
    CompilerRig rig{program.path().string()};
    L switches{"-g"};
    TARGETINFO target;
    SourceOptions options;
    // A copy that a failure case may redirect. Compile() does not read it and passes
    // project.folder() instead.
    std::string projectFolder = project.folder();

    RunRig() {
        // The pending text is reached through a free function and not through the rig, so building
        // a new rig would not by itself clear it.
        CompilerPendingText().Clear();
        rig.orvoD.SetProjectSwitchList(&switches);
        // Just the base name counts: the expected paths end in nccfake or nccfake.so inside one of
        // the rig's folders, with no trace of the drive or the .dll ending.
        target.compilerLibrary = "C:\\tools\\nccfake.dll";
        options.ccAdd = std::make_shared<L>(L{"-V"});
    }
    // Gives 1 for a compile that succeeded and 0 for one that failed. The output name is fixed to
    // "main", so the output is main.s whatever the source is called.
    int Compile(const std::string& source = "main.c") {
        return rig.orvoD.CompileFile(target, project.folder(), source, "main", options, {}, {});
    }
    void InToolchain() {
        fs::create_directories(toolchain.path() / "bin");
        fs::create_symlink(kFake, toolchain.path() / "bin" / "nccfake.so");
        rig.orvoD.SetToolchainFolder(toolchain.path().string());
    }
    void BesideProgram(const char* name = "nccfake.so") { program.link(name, kFake); }
    L Arguments() const { return linesOf(project.folder() + "compiler-args.txt"); }
};

TEST(CompilerRun, WithoutALibraryNameTheSourceIsReportedAndNothingRuns) {
    RunRig r;
    r.target.compilerLibrary.clear();
    // A loadable library is in place, so the empty library name is the one thing that stops this
    // compile.
    r.InToolchain();
    const std::string before = currentFolder();
    EXPECT_EQ(r.Compile("src/main.c"), 0);
    ASSERT_EQ(r.rig.ui.boxes.size(), 1u);
    EXPECT_EQ(r.rig.ui.boxes[0].text,
              "Cannot compile the file src/main.c; Compiler for selected target not found. Please contact Norvane "
              "Tech Support.");
    EXPECT_EQ(r.rig.orvoD.GetRunErrors(), 1);
    EXPECT_EQ(r.rig.orvoD.GetErrorCount(), 1);
    EXPECT_EQ(currentFolder(), before);
    EXPECT_TRUE(r.rig.output.build.empty());
    EXPECT_TRUE(r.rig.output.tool.empty());
    EXPECT_FALSE(fs::exists(r.project.folder() + "compiler-args.txt"));

    // The totals add up over the compiles of a build.
    EXPECT_EQ(r.Compile(), 0);
    EXPECT_EQ(r.rig.orvoD.GetErrorCount(), 2);
    // The run counter starts again with the second compile, so it is 1 while the total has reached
    // 2.
    EXPECT_EQ(r.rig.orvoD.GetRunErrors(), 1);
}

TEST(CompilerRun, TheToolChainsLibraryGetsTheWholeVector) {
    RunRig r;
    r.InToolchain();
    r.BesideProgram();  // the tool chain's copy comes first
    EXPECT_EQ(r.Compile(), 1);
    const std::string tc = r.toolchain.path().string();
    // The order is the library path without its extension, the project's switches, the file's
    // additions, include folder, output and source. The "(end)" line closes the recorded file and
    // is absent from the echoed command.
    const L expected{tc + "/bin/nccfake", "-g", "-V", "-I" + tc + "/include", "-o" + r.project.folder() + "main.s",
                     "main.c", "(end)"};
    EXPECT_EQ(r.Arguments(), expected);
    EXPECT_EQ(currentFolder(), r.project.path().string());
    // The echo, the pieces joined into one line, the counters.
    ASSERT_EQ(r.rig.output.tool.size(), 1u);
    EXPECT_EQ(r.rig.output.tool[0], ShellWord(tc + "/bin/nccfake") + " -g -V " + ShellWord("-I" + tc + "/include") + " " +
                                        ShellWord("-o" + r.project.folder() + "main.s") + " main.c \n");
    EXPECT_EQ(r.rig.output.BuildText(), "main.c:(3) warning: unused\n");
    EXPECT_TRUE(r.rig.ui.boxes.empty());
    // The count is not taken from the pane's text: one warning line is shown there, yet two
    // warnings are counted.
    EXPECT_EQ(r.rig.orvoD.GetRunWarnings(), 2);
    EXPECT_EQ(r.rig.orvoD.GetWarningCount(), 2);
    EXPECT_EQ(r.rig.orvoD.GetThirdCount(), 7);
    EXPECT_EQ(r.rig.orvoD.GetErrorCount(), 0);
}

TEST(CompilerRun, BesideTheProgramTheIncludeFolderIsBesideItToo) {
    for (bool toolchainWithoutLibrary : {false, true}) {
        SCOPED_TRACE(toolchainWithoutLibrary);
        RunRig r;
        // This folder exists but holds no bin/nccfake.so, so the search goes on to the program
        // folder. The include option has to follow the place where the library was found, not the
        // tool chain that was set.
        if (toolchainWithoutLibrary) r.rig.orvoD.SetToolchainFolder(r.toolchain.path().string());
        r.BesideProgram();
        EXPECT_EQ(r.Compile(), 1);
        const std::string prog = r.program.path().string();
        EXPECT_EQ(r.Arguments(), (L{prog + "/nccfake", "-g", "-V", "-I" + prog + "/include",
                                    "-o" + r.project.folder() + "main.s", "main.c", "(end)"}));
    }
}

TEST(CompilerRun, LibraryFoundNowhere) {
    RunRig r;
    r.rig.orvoD.SetToolchainFolder(r.toolchain.path().string());
    EXPECT_EQ(r.Compile(), 0);
    // The message names the program folder, which is tried after the tool chain, although a tool
    // chain is set.
    const std::string text = r.program.path().string() + "/nccfake.so: Error loading C Compiler DLL.\n";
    ASSERT_EQ(r.rig.ui.boxes.size(), 1u);
    EXPECT_EQ(r.rig.ui.boxes[0].text, text);
    EXPECT_EQ(r.rig.ui.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(r.rig.output.BuildText(), text);
    EXPECT_EQ(r.rig.orvoD.GetErrorCount(), 1);
    // No include option without a library.
    ASSERT_EQ(r.rig.output.tool.size(), 1u);
    EXPECT_EQ(r.rig.output.tool[0].find("-I"), std::string::npos);
}

TEST(CompilerRun, FailuresOfARun) {
    struct Case {
        const char* name;
        std::function<void(RunRig&)> setUp;
        const char* source;
        std::function<std::string(RunRig&)> box;  // empty: none
        int32_t errors;
        std::function<std::string(RunRig&)> pane;  // the Build pane; empty: not checked
        bool earlierOutputGone;  // the earlier build's main.s is not left to be assembled
    };
    const auto besideProgram = [](RunRig& r) { r.BesideProgram(); };
    const Case cases[] = {
        {"project folder missing",
         [](RunRig& r) {
             r.BesideProgram();
             // The earlier main.s is still written to the real project folder, which this compile
             // is not given, so its removal is not checked in this case.
             r.projectFolder += "gone/";
         },
         "main.c",
         [](RunRig&) { return std::string("Unable to locate project directory."); }, 1, nullptr, false},
        {"entry missing",
         [](RunRig& r) {
             // The link leads to the same library under another name, so the file is there to load
             // and the failure comes from the call.
             r.BesideProgram("other.so");
             r.target.compilerLibrary = "other.dll";
         },
         "main.c", [](RunRig& r) { return r.program.path().string() + "/other.so: Compiler call error"; }, 1, nullptr,
         true},
        {"entry throws", besideProgram, "raise.c", [](RunRig&) { return std::string("Internal compiler error"); }, 1,
         nullptr, true},
        {"errors reported", besideProgram, "fail.c", nullptr, 1,
         [](RunRig&) { return std::string("main.c:(3) warning: unused\n"); }, true},
        {"command line refused, no error counted", besideProgram, "usage.c", nullptr, 1,
         [](RunRig&) {
             return "nccfake: unknown option -Q\n" + ToolFailedText("nccfake", toolhost::kExitUsage);
         },
         true},
        {"fatal code without a word", besideProgram, "fatal.c", nullptr, 1,
         [](RunRig&) { return ToolFailedText("nccfake", toolhost::kExitFatal); }, true},
        {"success without its output", besideProgram, "silent.c", nullptr, 1,
         [](RunRig& r) {
             // The success code is not enough: the driver also looks for main.s. Had the earlier
             // build's file stayed in place, it would have passed for this run's output.
             return "main.c:(3) warning: unused\n" + OutputNotWrittenText("nccfake", r.project.folder() + "main.s");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRig r;
        c.setUp(r);
        // The temporary stream closes at the end of the statement, so the old output is on disk
        // before the compile starts.
        std::ofstream(r.project.folder() + "main.s") << "; an earlier build's output\n";
        // Calls the driver directly rather than through Compile(), because the project folder and
        // the source both vary by case.
        EXPECT_EQ(r.rig.orvoD.CompileFile(r.target, r.projectFolder, c.source, "main", r.options, {}, {}), 0);
        if (c.box) {
            // Has to be fatal, since the next line indexes the first box. A failure here also ends
            // the remaining cases.
            ASSERT_EQ(r.rig.ui.boxes.size(), 1u);
            EXPECT_EQ(r.rig.ui.boxes[0].text, c.box(r));
        } else {
            EXPECT_TRUE(r.rig.ui.boxes.empty());
        }
        EXPECT_EQ(r.rig.orvoD.GetRunErrors(), c.errors);
        EXPECT_EQ(r.rig.orvoD.GetErrorCount(), c.errors);
        if (c.pane) {
            EXPECT_EQ(r.rig.output.BuildText(), c.pane(r));
        }
        if (c.earlierOutputGone) {
            EXPECT_FALSE(fs::exists(r.project.folder() + "main.s"));
        }
    }
}

// The supported-switch file.
const std::string kSwitchFixtures = std::string(NV_FIXTURES_DIR) + "/switches/";

TEST(CompilerSwitchConfig, SectionsLinesAndWhichCopyIsRead) {
    KeepCurrentFolder keep;
    TempFolder program("nwbprog"), toolchain("nwbtc");
    CompilerRig rig(program.path().string());
    NrNorvaneCompiler& d = rig.orvoD;
    d.SetSupportedSwitches({"-stale"});
    // Nothing to read: the list is emptied.
    d.ReadSwitchConfig("/nowhere/device.ini");
    EXPECT_TRUE(d.GetSupportedSwitches().empty());

    // Beside the program; only the file name of the given path counts.
    fs::copy_file(kSwitchFixtures + "device.ini", program.path() / "device.ini");
    d.ReadSwitchConfig("C:\\Norvane\\config\\device.ini");
    EXPECT_EQ(d.GetSupportedSwitches(), (L{"-g", "-O", "-v", "-O0", "-O1", "-I", "-Nbss"}));
    EXPECT_TRUE(d.IsSupported("-O1"));
    EXPECT_FALSE(d.IsSupported("-x"));

    // The tool chain's copy comes before the program's.
    d.SetToolchainFolder(toolchain.path().string());
    d.ReadSwitchConfig("/x/device.ini");
    // With a tool chain set but no config/device.ini in it, the program's copy is read again,
    // giving its seven switches.
    EXPECT_EQ(d.GetSupportedSwitches().size(), 7u);  // no copy there yet
    fs::create_directories(toolchain.path() / "config");
    fs::copy_file(kSwitchFixtures + "toolchain.ini", toolchain.path() / "config" / "device.ini");
    d.ReadSwitchConfig("/x/device.ini");
    EXPECT_EQ(d.GetSupportedSwitches(), L{"-g"});
}

// A switch value holds at most 511 characters: a longer one adds nothing; a line longer than 4095
// characters is read in pieces of 4095, so a value that follows one of them is read on its own.
TEST(CompilerSwitchConfig, LongValuesAddNothing) {
    KeepCurrentFolder keep;
    TempFolder program("nwbprog");
    CompilerRig rig(program.path().string());
    NrNorvaneCompiler& d = rig.orvoD;
    // "SW = " and a value of `length` characters: "-g" and "-" followed by x's.
    auto line = [](size_t length) { return "SW = -g-" + std::string(length - 3, 'x') + "\n"; };
    // With length 511 the value is "-g-" and 508 x's, which is just within the limit and splits
    // into "-g" and a dash with 508 x's. With 512 the whole value is dropped, the short "-g"
    // included.
    struct Row {
        const char* what;
        std::string lines;
        L want;
    } rows[] = {
        {"511", line(511), {"-g", "-" + std::string(508, 'x')}},
        {"512", line(512), {}},
        {"10 MiB", line(10u << 20), {}},
        {"a value after 4095 characters", std::string(4095, ' ') + "SW=-v\n", {"-v"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Opening the stream truncates the previous row's file. The "-O" line after the row's own
        // shows that reading goes on past an oversized value, so every expected list ends with it.
        std::ofstream(program.path() / "device.ini") << "[SWITCHES]\n" << row.lines << "SW = -O\n#end\n";
        d.ReadSwitchConfig("device.ini");
        L want = row.want;
        want.push_back("-O");
        EXPECT_EQ(d.GetSupportedSwitches(), want);
    }
}

}  // namespace
}  // namespace nwb::test
