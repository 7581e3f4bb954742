// The build commands through the headless main frame, with the real tool
// libraries: Build, Rebuild All, Compile and Stop Build, the decisions of a
// build, the update rules, outputs, web pages and the close question.
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "build_rig.h"
#include "ide/build/compiler_driver.h"
#include "ide/shell/project_commands.h"
#include "ide/res/commands.h"

namespace buildtest {
namespace {

using nwb::MsgAnswer;
namespace res = nwb::res;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A latch the scripted compiler waits on, so a build thread can be held.
struct Gate {
    std::mutex mutex;
    // Both waits share this one variable with different conditions, so each notify is a notify_all
    // and each wait has its own predicate. A wake-up meant for the other side then just goes back
    // to waiting.
    std::condition_variable cv;
    bool entered = false, open = false;
    // Runs on the build thread, inside the compiler's callback. The flag is set before the wait,
    // so a WaitEntered that starts late still sees it, and the wait gives up the mutex so that
    // Open can take it. Once open is true the gate does not close again: a second source passes
    // straight through.
    void Enter() {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [this] { return open; });
    }
    // Blocks the test's own thread until the compiler has been reached. Use it only where the
    // build surely compiles through the scripted compiler, because in a build that merely links,
    // or does nothing, it would wait forever.
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [this] { return entered; });
    }
    // May come before Enter: the flag is kept, so a build thread that arrives later finds the gate
    // open and does not wait.
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(BuildCommands, BuildAssemblesAndLinksTheSampleThenFindsItUpToDateAndRebuildsAll) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_TRUE(rig.Exists("counter.o"));
    EXPECT_TRUE(rig.Exists("demo.ld"));
    EXPECT_TRUE(rig.Exists("demo.hex"));
    EXPECT_TRUE(rig.Exists("demo.cmd"));  // the record of the last good link
    // The streamed text is evaluated only when the expectation fails, that is, when there is at
    // least one box, so index 0 exists whenever it is read.
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.BoxTexts()[0];
    EXPECT_EQ(rig.BuildPane(),
              "Building...\ncounter.s\n0 error(s), 0 warning(s)\nLinking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n");

    // Up to date: one summary line and no thread.
    rig.Command(res::ID_BUILD_BUILD);
    // Checked without a Pump first: with nothing to compile or link no thread was started, and the
    // summary is already in the pane. The pane holds that one line alone, so a new build also
    // clears the text of the one before.
    EXPECT_FALSE(rig.frame->IsBuildRunning());
    EXPECT_EQ(rig.BuildPane(), "demo.ld - 0 error(s), 0 warning(s)\n");

    // The project is up to date here, so the compile and link lines below can come only from the
    // outputs having been deleted first.
    rig.Command(res::ID_BUILD_REBUILD_ALL);
    rig.Pump();
    EXPECT_EQ(rig.BuildPane(), "Deleting output files for project\nBuilding...\ncounter.s\n0 error(s), 0 warning(s)\n"
                               "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n");
    EXPECT_TRUE(rig.Exists("demo.hex"));
    EXPECT_TRUE(rig.Exists("counter.o"));
}

// Project folders named with characters of the linker's command language: the
// quotes of its file names carry a grave accent, so that folder links; no line
// carries a control character or DEL, so the link is refused before it runs,
// naming the field and the character, and the linker never reads such a file.
TEST(BuildCommands, AFolderNamedWithAGraveAccentLinksOneWithAControlCharacterIsRefusedBeforeTheLink) {
    const std::string refused = "Project folder: the link command file cannot carry the character ";
    const std::string tail = "; the linker did not run.";
    // A hex escape takes in the hex digits that follow it, and "s" is not one, so "it\x01s" is the
    // four characters i, t, 0x01 and s.
    const struct {
        const char* folder;
        std::string box;  // empty: linked
    } cases[] = {
        {"it`s", ""},
        {"it\x01s", refused + "0x01" + tail},
        {"it\x7Fs", refused + "0x7F" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Rig rig(c.folder);
        rig.NewProject();
        rig.AddSample("counter.s");
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        const bool linked = c.box.empty();
        // The refusal comes after the compile and after the "Linking..." line, so the source is
        // still assembled. Its text stands in the pane where the linker's output would be,
        // followed by a summary that counts one error.
        EXPECT_EQ(rig.BuildPane(), "Building...\ncounter.s\n0 error(s), 0 warning(s)\nLinking...\n" +
                                       (linked ? "\ndemo.ld - 0 error(s), 0 warning(s)\n"
                                               : c.box + "\n\ndemo.ld - 1 error(s), 0 warning(s)\n"));
        EXPECT_EQ(rig.BoxTexts(), linked ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(rig.Exists("demo.ld"), linked);
        // demo.cmd is kept for a good link, so a refused one must not leave it behind.
        EXPECT_EQ(rig.Exists("demo.cmd"), linked);
        // The refusal counts as a linker error although the linker did not run, which is where the
        // 1 in the pane's summary comes from.
        EXPECT_EQ(rig.frame->Build().GetLinkerErrorCount(), linked ? 0 : 1);
    }
}

// Paths past the 255 bytes the console tools' names once had: the tools take
// every name the system takes, and the project builds and links.
TEST(BuildCommands, LongFolderAndSourceNamesBuildAndLink) {
    // With the 251-byte folder, "/vvv.s" adds 6 bytes and the source's path is 257 long. In the
    // other case the name itself is long: 240 + 2 bytes for the source and 240 + 4 for the
    // listing, still within the 255 that common file systems allow for one name.
    const struct {
        const char* name;
        std::size_t folderBytes;  // the project folder's path without its last "/"; 0: as the rig makes it
        std::size_t baseBytes;    // the source's base name
    } cases[] = {
        {"a 251-byte folder", 251, 3},
        {"a 240-byte source name", 0, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.folderBytes) {
            // Names of at most 200 bytes each, as the system takes them.
            std::string folder = rig.projectFolder.substr(0, rig.projectFolder.size() - 1);
            // Each round adds a slash and up to 200 bytes. From a 30-byte folder, room is 251 - 30
            // - 1 = 220, so 201 bytes are added and the size is 231; then room is 19, 20 bytes are
            // added and the size is 251. The loop condition keeps the unsigned subtraction from
            // going below zero.
            while (folder.size() < c.folderBytes) {
                const std::size_t room = c.folderBytes - folder.size() - 1;
                folder += "/" + std::string(std::min<std::size_t>(room, 200), 'f');
            }
            // Also catches a scratch folder that is already longer than the target: the loop would
            // not run and the case would test another length than its name says.
            ASSERT_EQ(folder.size(), c.folderBytes);
            fs::create_directories(folder);
            // Must be set before NewProject, which creates the project in this folder. The closing
            // slash is put back because file names are appended to it directly.
            rig.projectFolder = folder + "/";
        }
        rig.NewProject();
        const std::string base(c.baseBytes, 'v');
        rig.AddText(base + ".s", "        .global start\n        .text\nstart:\n        ld a,1\n        ret\n");
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_EQ(rig.BuildPane(), "Building...\n" + base + ".s\n0 error(s), 0 warning(s)\nLinking...\n\n" +
                                       "demo.ld - 0 error(s), 0 warning(s)\n");
        EXPECT_TRUE(rig.ui.boxes.empty());
        // Beside the object and the load files this checks the listing, whose name is the longest
        // of the four at 244 bytes in the second case.
        for (const std::string& made : {base + ".o", base + ".lst", std::string("demo.ld"), std::string("demo.hex")})
            EXPECT_TRUE(rig.Exists(made)) << made;
        // And current: nothing to do the second time.
        rig.Command(res::ID_BUILD_BUILD);
        EXPECT_EQ(rig.BuildPane(), "demo.ld - 0 error(s), 0 warning(s)\n");
    }
}

}  // namespace
}  // namespace buildtest

namespace buildtest {
namespace {

// Built once, so the cases that follow start up to date.
void BuildOnce(Rig& rig) {
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    ASSERT_TRUE(rig.Exists("demo.ld")) << rig.BuildPane();
}

// Starts each row from a finished build, then changes one thing. Changed assembler settings
// answered with Yes compile and link, changed linker settings only link, and a missing load file
// links without a question. No keeps the existing outputs and drops the change; Cancel keeps the
// change pending, so the next build can ask again.
TEST(BuildDecisions, SettingsChangesAndTheAnswerDecideWhichThreadsRun) {
    struct Case {
        const char* name;
        bool assemblerChanged, linkerChanged, deleteLoadFile;
        std::optional<MsgAnswer> answer;  // none: no question expected
        bool compiles, links;
        bool flagsCleared;
        const char* pane;  // the whole pane when neither compile nor link runs
    };
    const Case cases[] = {
        {"nothing changed", false, false, false, {}, false, false, true, "demo.ld - 0 error(s), 0 warning(s)\n"},
        {"assembler, Cancel", true, false, false, MsgAnswer::Cancel, false, false, false,
         "Tool execution cancel by user.\n"},
        {"assembler, Yes", true, false, false, MsgAnswer::Yes, true, true, true, nullptr},
        {"assembler, No, up to date", true, false, false, MsgAnswer::No, false, false, true,
         "demo.ld - 0 error(s), 0 warning(s)\n"},
        {"linker, Yes", false, true, false, MsgAnswer::Yes, false, true, true, nullptr},
        {"load file missing", false, false, true, {}, false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        rig.AddSample("counter.s");
        BuildOnce(rig);
        // Boxes of the first build must not count, since the size checked below is the number of
        // questions this build asked.
        rig.ui.boxes.clear();
        nwb::FrameBuild& build = rig.frame->Build();
        build.SetAssemblerSettingsChanged(c.assemblerChanged);
        build.SetLinkerSettingsChanged(c.linkerChanged);
        // Removing the load file while the object stays makes the link the only step left to do.
        if (c.deleteLoadFile) std::filesystem::remove(rig.projectFolder + "demo.ld");
        if (c.answer) rig.ui.answers.push_back(*c.answer);
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        // An assertion rather than an expectation, because boxes[0] is read next and must exist
        // when an answer was given.
        ASSERT_EQ(rig.ui.boxes.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(rig.ui.boxes[0].text, Rig::Text(res::IDS_SETTINGS_CHANGED_REBUILD));
            EXPECT_EQ(rig.ui.boxes[0].buttons, nwb::MsgButtons::YesNoCancel);
        }
        const std::string pane = rig.BuildPane();
        EXPECT_EQ(Contains(pane, "Building...\ncounter.s\n"), c.compiles) << pane;
        EXPECT_EQ(Contains(pane, "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n"), c.links) << pane;
        if (c.pane) {
            EXPECT_EQ(pane, c.pane);
        }
        // A flag stays set only where the row set it and the build did not clear it. For
        // "assembler, Cancel" that is true && !false, so still modified; for "assembler, Yes" it
        // is true && !true, so cleared.
        EXPECT_EQ(build.IsAssemblerSettingsModified(), c.assemblerChanged && !c.flagsCleared);
        EXPECT_EQ(build.IsLinkerSettingsModified(), c.linkerChanged && !c.flagsCleared);
        // Cancel at the question ends the build before it starts; it prints the same line as Stop
        // Build but does not raise the stop flag.
        EXPECT_EQ(rig.frame->StopBuildFlag().load(), 0);
    }
}

// The failing source comes first on purpose: the two after it show that the loop goes on, and the
// count shows that their success does not wipe out the errors.
TEST(BuildDecisions, ACompileErrorInOneSourceLetsTheLaterOnesRunAndSkipsTheLink) {
    Rig rig;
    rig.NewProject();
    rig.AddText("first.c", "int a;\n");
    rig.AddSample("counter.s");
    rig.AddText("last.c", "int b;\n");
    // Keyed by the base name, without folder or extension.
    rig.compiler->errorsOf["first"] = 2;
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_EQ(rig.BuildPane(), "Building...\nfirst.c\ncounter.s\nlast.c\n2 error(s), 0 warning(s)\n");
    // counter.s is missing from this list because it goes straight to the assembler; the scripted
    // compiler sees just the two C files, in project order.
    EXPECT_EQ(rig.compiler->compiled,
              (std::vector<std::string>{rig.projectFolder + "first.c", rig.projectFolder + "last.c"}));
    EXPECT_TRUE(rig.Exists("counter.o"));
    EXPECT_TRUE(rig.Exists("last.o"));  // the compiler's output was assembled
    EXPECT_FALSE(rig.Exists("first.o"));
    EXPECT_FALSE(rig.Exists("demo.ld"));
    EXPECT_EQ(rig.frame->Build().GetCompilerErrorCount(), 2);
}

TEST(BuildDecisions, AlwaysCallCSendsAssemblySourcesThroughTheCompilerOnly) {
    // The statement changes the shipped rows, so it has to be given when the rig is made; the
    // project then reads its target from the changed row.
    Rig rig("proj", "UPDATE \"group\" SET AlwaysCallC = 1 WHERE GroupID = 1;\n");
    rig.NewProject();
    // Proves that the switch reached the target. Without this, a statement that matched no row
    // would show up below as a puzzling build result.
    ASSERT_EQ(rig.project->GetTarget().alwaysCallC, 1);
    rig.AddSample("counter.s");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_EQ(rig.compiler->compiled, (std::vector<std::string>{rig.projectFolder + "counter.s"}));
    EXPECT_FALSE(rig.Exists("counter.o"));  // the assembler never ran
    EXPECT_TRUE(Contains(rig.BuildPane(), "Building...\ncounter.s\n0 error(s), 0 warning(s)\n"));
}

// The shipped rows name OrvoN's compiler library, which comes with the
// maker's tool chain: without it installed the load fails with its path; a
// family row that names none reports the source instead. Neither links.
TEST(BuildDecisions, ACSourceWithoutTheCompilerLibraryIsReportedAndNotLinked) {
    const struct {
        const char* name;
        std::string sql;
        std::string box;  // filled below where it names the rig's folders
        bool inPane;
    } cases[] = {
        {"named but not installed", "", "", true},
        {"no library named", "UPDATE Families SET CompilerDLL = '' WHERE FamilyName = 'OrvoN';\n", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("proj", c.sql, false);
        rig.NewProject();
        // A driver exists in both cases, so what fails is its library. A missing driver is another
        // path, with another message, covered by the next test.
        ASSERT_NE(rig.frame->Build().Tools().GetCompiler(), nullptr);
        rig.AddSample("counter.s");
        rig.AddText("main.c", "int main(void) { return 0; }\n");
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        // The load error names the library by its full path in the program folder and ends with a
        // line feed, which the box keeps. It is printed in the pane as well, while the message for
        // a family without a library goes to the box alone.
        const std::string box = c.inPane ? rig.programFolder + "nccorvon.so: Error loading C Compiler DLL.\n"
                                         : "Cannot compile the file " + rig.projectFolder +
                                               "main.c; Compiler for selected target not found. Please contact "
                                               "Norvane Tech Support.";
        // The comparison is with a list of one, so counter.s, which needs no compiler, must not
        // add a box of its own.
        EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{box});
        const std::string pane = rig.BuildPane();
        EXPECT_TRUE(Contains(pane, "main.c\n")) << pane;
        EXPECT_EQ(Contains(pane, box), c.inPane) << pane;
        EXPECT_TRUE(Contains(pane, "1 error(s), 0 warning(s)\n")) << pane;
        EXPECT_FALSE(Contains(pane, "Linking...")) << pane;
        EXPECT_FALSE(rig.Exists("demo.ld"));
    }
}

// The compile thread ends before its first line; the link thread, released
// by the event, still links (and finds no objects).
TEST(BuildDecisions, WithoutACompilerDriverTheCompileThreadStopsAtOnce) {
    Rig rig;
    // Set before NewProject, so that the project is opened without a driver from the start.
    rig.withCompiler = false;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    EXPECT_EQ(rig.BoxTexts(), (std::vector<std::string>{"Compiler support not available"}));
    const std::string pane = rig.BuildPane();
    // rfind with position 0 can match only at the start of the text, so this is a "starts with"
    // check. It shows that neither "Building..." nor a source name was printed before the link.
    EXPECT_EQ(pane.rfind("Linking...\n", 0), 0u) << pane;
    EXPECT_TRUE(Contains(pane, "\ndemo.ld - 1 error(s), 0 warning(s)\n")) << pane;
    EXPECT_FALSE(rig.Exists("counter.o"));
}

// A library project of the shipped rows builds through qlib32.so beside the
// program; without that file, or with a tool family that names no
// librarian, the build reports it and counts one error.
TEST(BuildDecisions, ALibraryProjectBuildsThroughTheLibrarianLibraryOrReportsItsAbsence) {
    // In the "none named" row the library is installed, so the missing name in the family row is
    // the only reason left for the error. Its text goes to the box alone, whereas a load error is
    // repeated in the pane.
    const struct {
        const char* name;
        std::string sql;
        bool installed;
        std::vector<std::string> boxes;
        std::string pane;
    } cases[] = {
        {"built", "", true, {}, "\ndemo.lib - 0 error(s), 0 warning(s)\n"},
        {"library missing", "", false, {"qlib32.so: Archiver load error\n\r"},
         "qlib32.so: Archiver load error\n\r\ndemo.lib - 1 error(s), 0 warning(s)\n"},
        {"none named", "UPDATE \"group\" SET ArchiverDll = '' WHERE GroupID = 1;\n", true,
         {"Libray can not be built; archiver support not found. Please contact Norvane Tech Support."},
         "\ndemo.lib - 1 error(s), 0 warning(s)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("proj", c.sql);
        // A link to the built library stands in for an installation. The "library missing" row
        // leaves it out, and since each rig has its own program folder the rows do not affect each
        // other.
        if (c.installed) std::filesystem::create_symlink(std::filesystem::path(NV_BIN_DIR) / "qlib32.so", rig.programFolder + "qlib32.so");
        rig.NewProject("OrvoNB", "demo", nwb::kProjectLib);
        rig.AddSample("counter.s");
        rig.Command(res::ID_BUILD_BUILD);
        rig.Pump();
        EXPECT_EQ(rig.BoxTexts(), c.boxes);
        EXPECT_EQ(rig.BuildPane(), "Building...\ncounter.s\n0 error(s), 0 warning(s)\nBuilding library...\n" + c.pane);
        // The sources are assembled before the librarian is needed, so the object is there even in
        // the rows that fail.
        EXPECT_TRUE(rig.Exists("counter.o"));
        EXPECT_EQ(rig.Exists("demo.lib"), c.boxes.empty());
    }
}

// The machine part of the settings beside the program: the compiler factory
// takes the tool chain's folder and switch list from it, and New Project's
// kernel question its library key.
TEST(MachineProfile, TheFileBesideTheProgramGivesTheToolChainAndTheKernelKey) {
    // Lives outside the loop because the profiles of two rows name this folder; it has to exist as
    // long as their rigs do.
    ScratchFolder toolchain{"nwb-tc-"};
    std::filesystem::create_directories(toolchain.path() / "config");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before a rig reads it. The switch line runs two switches together: "-g-Ox" must come
    // out as "-g" and "-Ox".
    std::ofstream(toolchain.path() / "config" / "orvon.ini") << "[SWITCHES]\nSW = -g-Ox\n#end\n";
    const std::string folder = toolchain.path().string();
    // The second row has a valid folder under another section name, nccorvob instead of nccorvon.
    // It must give the same empty result as no profile at all, which shows that the section is
    // matched by the compiler's own name.
    const struct {
        const char* name;
        std::string profile;
        std::string installFolder;
        bool kernel;
        nwb::OptionList switches;
    } cases[] = {
        {"installed", "[Software\\Norvane\\C Compiler\\nccorvon]\nPath = " + folder +
                          "\n[Software\\Norvane\\KivoOSLibs]\nVersion = 1.0\n",
         folder, true, {"-g", "-Ox"}},
        {"another family's tool chain only", "[Software\\Norvane\\C Compiler\\nccorvob]\nPath = " + folder + "\n", "",
         false, {}},
        {"no profile", "", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig("proj", "", false, c.profile);
        rig.NewProject();
        EXPECT_EQ(rig.frame->GetFrameServices().GetInstallDir(), c.installFolder);
        // The cast succeeds only when the frame made the real driver, whose folder and switches
        // are read below; a scripted compiler would give null here.
        auto* compiler = dynamic_cast<nwb::NrNorvaneCompiler*>(rig.frame->Build().Tools().GetCompiler());
        ASSERT_NE(compiler, nullptr);
        EXPECT_EQ(compiler->GetToolchainFolder(), c.installFolder);
        EXPECT_EQ(compiler->GetSupportedSwitches(), c.switches);
        ASSERT_TRUE(rig.frame->GetProject().SetTarget("OrvoNB", "", "OrvoN Simulator"));
        EXPECT_EQ(rig.frame->ProjectCommands().IsKivoInstalled(), c.kernel);
    }
}

// The Build toolbar's buttons as the frame's update rules answer them.
std::map<unsigned, bool> BuildToolbarStates(Rig& rig) {
    std::map<unsigned, bool> states;
    for (const auto& bar : res::DefaultToolbars()) {
        if (bar.id != res::IDW_BUILD_BAR) continue;
        for (unsigned id : bar.buttons)
            if (id != 0) states[id] = rig.frame->QueryCommand(id).enabled;
    }
    return states;
}

TEST(ToolbarRefresh, AGoBuildThatCompilesRefreshesTheBuildToolbarAtOnce) {
    struct Case {
        const char* name;
        bool upToDate;       // built once before
        bool linkerChanged;  // the linker's settings changed, answered Yes
        std::function<void(Rig&)> start;
        bool refreshed;
    };
    // Calls the build service directly, because the priority is what sets this start apart from
    // the Build command. A refresh is expected only at this priority and only when there is a
    // source to compile.
    auto go = [](Rig& rig) { static_cast<nwb::BuildService&>(rig.frame->Build()).BuildProject(nwb::kPriorityNormal); };
    const Case cases[] = {
        {"Go with sources to compile", false, false, go, true},
        {"Build (lowest priority)", false, false, [](Rig& rig) { rig.Command(res::ID_BUILD_BUILD); }, false},
        {"Rebuild All", true, false, [](Rig& rig) { rig.Command(res::ID_BUILD_REBUILD_ALL); }, false},
        {"Go with only the link to do", true, true, go, false},
        {"Go with nothing to do", true, false, go, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.NewProject();
        rig.AddText("first.c", "int a;\n");
        rig.AddSample("counter.s");
        // Done before the callback below is set, so this first build is not held at the gate.
        if (c.upToDate) BuildOnce(rig);
        // The compile thread is held in the compiler until the states are seen.
        Gate gate;
        rig.compiler->onCompile = [&](const std::string&) { gate.Enter(); };
        // A current file, so that Compile's rule has only the build to refuse it.
        rig.docs.docs.push_back({rig.projectFolder + "counter.s"});
        rig.docs.active = 0;
        rig.window.focus = nwb::FocusOwner::Other;
        std::map<unsigned, bool> seen;
        // Takes the button states inside the refresh itself. A query after the start would also
        // pass if the refresh came too early, before the thread counted as running.
        rig.window.onToolbarUpdate = [&](unsigned) { seen = BuildToolbarStates(rig); };
        if (c.linkerChanged) {
            rig.frame->Build().SetLinkerSettingsChanged(1);
            rig.ui.answers.push_back(MsgAnswer::Yes);
        }
        c.start(rig);
        gate.Open();
        rig.Pump();
        // Looked at after the whole build has ended, so a late refresh would fail these rows too.
        if (!c.refreshed) {
            EXPECT_TRUE(rig.window.toolbarUpdates.empty());
            continue;
        }
        EXPECT_EQ(rig.window.toolbarUpdates, std::vector<unsigned>{res::IDW_BUILD_BAR});
        // At the refresh the compile thread runs: only Stop Build is offered.
        const std::map<unsigned, bool> expected{
            {res::ID_BUILD_CONVERT_WEB, false}, {res::ID_BUILD_COMPILE, false}, {res::ID_BUILD_BUILD, false},
            {res::ID_BUILD_REBUILD_ALL, false}, {res::ID_BUILD_STOP, true}};
        for (const auto& [id, enabled] : expected) {
            // at() throws for a missing key; the assertion reports the button's id instead.
            ASSERT_TRUE(seen.count(id)) << id;
            EXPECT_EQ(seen.at(id), enabled) << id;
        }
        // And once the build has ended the same rules offer building again.
        EXPECT_TRUE(BuildToolbarStates(rig).at(res::ID_BUILD_BUILD));
        EXPECT_FALSE(BuildToolbarStates(rig).at(res::ID_BUILD_STOP));
    }
}

}  // namespace
}  // namespace buildtest

namespace buildtest {
namespace {

TEST(StopBuild, StopInTheCompileLoopEndsItBeforeTheNextSourceAndLinksNothing) {
    Rig rig;
    rig.NewProject();
    rig.AddText("first.c", "int a;\n");
    rig.AddSample("counter.s");
    Gate gate;
    rig.compiler->onCompile = [&](const std::string&) { gate.Enter(); };
    rig.Command(res::ID_BUILD_BUILD);
    // Makes sure the stop arrives while first.c is in the compiler. Sent earlier, it could end the
    // loop before that name is printed, and the pane below would differ.
    gate.WaitEntered();
    EXPECT_TRUE(rig.frame->QueryCommand(res::ID_BUILD_STOP).enabled);
    rig.Command(res::ID_BUILD_STOP);  // the UI thread asks; the compiler is still running
    EXPECT_EQ(rig.frame->StopBuildFlag().load(), 1);
    gate.Open();
    rig.Pump();
    // The source in work is allowed to finish and the flag is looked at before the next one, so
    // counter.s is not even named. The compile summary is still printed after the cancel line.
    EXPECT_EQ(rig.BuildPane(), "Building...\nfirst.c\nTool execution cancel by user.\n0 error(s), 0 warning(s)\n");
    EXPECT_FALSE(rig.Exists("counter.o"));
    EXPECT_FALSE(rig.Exists("demo.cmd"));
    // The flag stays set until the next build starts.
    EXPECT_EQ(rig.frame->StopBuildFlag().load(), 1);
}

TEST(StopBuild, StopDuringTheLinkPrintsTheCancelInsteadOfTheSummary) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.UseWaitingLinker();
    rig.Command(res::ID_BUILD_BUILD);
    // Waits until the link has begun; a stop during the compile would take the other path, where
    // the compile summary follows the cancel line. The waiting linker keeps the build there until
    // it is stopped.
    ASSERT_TRUE(rig.PumpUntilPane("Linking...\n"));
    // One command serves as both Build and Stop Build, and its text follows the running threads.
    // It is back to "&Build" once they have ended.
    EXPECT_EQ(rig.frame->QueryCommand(res::ID_BUILD_MENU_BUILD).text, "Stop &Build");
    rig.Command(res::ID_BUILD_MENU_BUILD);  // F7 again stops
    rig.Pump();
    EXPECT_EQ(rig.BuildPane(),
              "Building...\ncounter.s\n0 error(s), 0 warning(s)\nLinking...\nTool execution cancel by user.\n");
    EXPECT_EQ(rig.frame->QueryCommand(res::ID_BUILD_MENU_BUILD).text, "&Build");
}

TEST(StopBuild, ClosingDuringABuildAsksStopsAndWaitsForTheThreads) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    rig.UseWaitingLinker();
    rig.Command(res::ID_BUILD_BUILD);
    ASSERT_TRUE(rig.PumpUntilPane("Linking...\n"));
    // Answers the first close question only. Cancel leaves both the window and the build as they
    // were, which the two checks after it confirm.
    rig.ui.answers.push_back(MsgAnswer::Cancel);
    EXPECT_FALSE(rig.frame->OnClose());
    EXPECT_TRUE(rig.frame->IsBuildRunning());
    EXPECT_TRUE(rig.frame->OnClose());  // OK this time
    // No Pump comes between, so OnClose itself must have waited for the threads before it returned
    // true.
    EXPECT_FALSE(rig.frame->IsBuildRunning());
    EXPECT_EQ(rig.BoxTexts(), (std::vector<std::string>(2, Rig::Text(res::IDS_BUILD_IN_PROGRESS))));
    EXPECT_TRUE(Contains(rig.BuildPane(), "Linking...\nTool execution cancel by user.\n"));
    // Nothing reads the project any more: it can go.
    rig.frame->Build().SetProject(nullptr, nullptr);
    // Comes after SetProject(nullptr, nullptr), as the build holds a plain pointer to the project
    // and must let go of it first.
    rig.project.reset();
}

TEST(Compile, TheFileDecidesWhetherAndHowItIsCompiled) {
    // The extension picks the tool without regard to case for the assembler's names, as upper.S
    // and mixed.ASM show. A file outside the project brings a question first: Yes adds and
    // compiles it, No brings a second box and leaves the pane empty.
    struct Case {
        const char* file;
        bool inProject;
        std::optional<MsgAnswer> addAnswer;
        std::vector<std::string> boxes;  // "%" stands for the path
        std::string pane;
        bool objectMade;
        bool compiled;  // through the compiler
    };
    const Case cases[] = {
        {"util.cpp", true, {}, {"Cannot compile the file %; no compile tool is associated with the file extension."},
         "", false, false},
        {"upper.S", true, {}, {}, "Compiling...\nupper.S\nupper.o - 0 error(s), 0 warning(s)\n", true, false},
        {"mixed.ASM", true, {}, {}, "Compiling...\nmixed.ASM\nmixed.o - 0 error(s), 0 warning(s)\n", true, false},
        // A C file: the compiler's summary; the assembler's only with errors or warnings.
        {"main.c", true, {}, {}, "Compiling...\nmain.c\nmain.o - 0 error(s), 0 warning(s)\n", true, true},
        {"outside.s", false, MsgAnswer::Yes,
         {"%\n\nThis file is not included in the project. Would you like to add it?"},
         "Compiling...\noutside.s\noutside.o - 0 error(s), 0 warning(s)\n", true, false},
        {"outside.s", false, MsgAnswer::No,
         {"%\n\nThis file is not included in the project. Would you like to add it?",
          "%\n\nCannot compile the file because it is not part of the project."},
         "", false, false},
    };
    const std::string sample = ReadFile(std::string(NV_SAMPLES_DIR) + "/counter.s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Rig rig;
        rig.NewProject();
        const std::string body = nwb::NrProject::PathExtension(c.file) == ".c" ? "int x;\n" : sample;
        const std::string path = c.inProject ? rig.AddText(c.file, body) : rig.projectFolder + c.file;
        // The file exists on disk but is not added, so what is asked about is its place in the
        // project and not a missing file.
        if (!c.inProject) std::ofstream(path) << body;
        rig.docs.docs.push_back({path});
        rig.docs.active = 0;
        rig.window.focus = nwb::FocusOwner::Other;
        if (c.addAnswer) rig.ui.answers.push_back(*c.addAnswer);
        // Holds for util.cpp and outside.s as well: the update rule does not look at the extension
        // or at the project's list. Those are judged when the command runs.
        EXPECT_TRUE(rig.frame->QueryCommand(res::ID_BUILD_COMPILE).enabled);
        rig.Command(res::ID_BUILD_COMPILE);
        rig.Pump();
        std::vector<std::string> boxes;
        // Taken by value because the row is const and the text is changed. Just the first "%" is
        // replaced, and each expected text has exactly one.
        for (std::string b : c.boxes) boxes.push_back(b.replace(b.find('%'), 1, path));
        EXPECT_EQ(rig.BoxTexts(), boxes);
        EXPECT_EQ(rig.BuildPane(), c.pane);
        const std::string base = nwb::NrProject::PathBaseName(c.file);
        EXPECT_EQ(rig.Exists(base + ".o"), c.objectMade);
        EXPECT_EQ(!rig.compiler->compiled.empty(), c.compiled);
        bool listed = false;
        for (const auto& node : rig.project->GetSourceFileNodes()) listed |= node.path == path;
        // An empty optional does not compare equal to Yes, so rows without a question depend on
        // inProject alone.
        EXPECT_EQ(listed, c.inProject || c.addAnswer == MsgAnswer::Yes);
    }
}

TEST(Outputs, RebuildAllReportsAReadOnlyLoadFileAndGoesOn) {
    Rig rig;
    rig.NewProject();
    rig.AddSample("counter.s");
    BuildOnce(rig);
    const std::string hex = rig.projectFolder + "demo.hex";
    // On POSIX systems the right to remove a file comes from its folder, not from the file's own
    // mode, so a plain remove would succeed here. The refusal has to come from the build looking
    // at the file's mode first.
    ASSERT_EQ(::chmod(hex.c_str(), 0444), 0);
    rig.Command(res::ID_BUILD_REBUILD_ALL);
    rig.Pump();
    const std::string pane = rig.BuildPane();
    // A check on the start of the pane: the error stands between the heading and the compile, so
    // the failed deletion did not end the rebuild.
    EXPECT_EQ(pane.rfind("Deleting output files for project\nError: Could not delete \"" + hex +
                             "\" : Access is denied\nBuilding...\ncounter.s\n",
                         0),
              0u)
        << pane;
    // How the link ends is left open, since its hex output is still read-only.
    EXPECT_TRUE(Contains(pane, "Linking...\n")) << pane;
    EXPECT_TRUE(rig.Exists("demo.hex"));
    EXPECT_TRUE(rig.Exists("counter.o"));
}

TEST(Outputs, DeleteOutputsRemovesTheProjectsOutputsAndTheSourcesObjectsAndListings) {
    Rig rig;
    rig.NewProject();
    rig.AddText("a.s", "");
    // Belongs to the project but is no source, so notes.o, though named after it, must survive.
    rig.AddText("notes.txt", "");
    const char* made[] = {"demo.hex", "demo.ihx", "demo.ld", "demo.sym", "demo.map", "a.o", "a.lst", "notes.o"};
    for (const char* name : made) std::ofstream(rig.projectFolder + name) << "x";
    rig.frame->Build().DeleteOutputs();
    // Every file was made above, so each one still there was left on purpose. The name is turned
    // into a string because comparing two char pointers would compare addresses.
    for (const char* name : made) EXPECT_EQ(rig.Exists(name), std::string(name) == "notes.o") << name;
    EXPECT_EQ(rig.BuildPane(), "Deleting output files for project\n");
}

TEST(OpenFileAtLine, TheFileIsFoundBesideTheProjectOrInTheIncludeFoldersElseReported) {
    Rig rig;
    rig.NewProject();
    std::filesystem::create_directories(rig.projectFolder + "inc1");
    std::filesystem::create_directories(rig.projectFolder + "inc2");
    std::ofstream(rig.projectFolder + "here.s") << "";
    std::ofstream(rig.projectFolder + "inc2/deep.inc") << "";
    // The include path is one string with commas between folders. deep.inc lies in the second, so
    // the search must split the list and go on past inc1.
    rig.frame->Build().Tools().Assembler()->Settings().includePath =
        rig.projectFolder + "inc1," + rig.projectFolder + "inc2";
    // Records the calls in order, so the test can tell that the old markers are cleared before the
    // new line is shown.
    struct Views : nwb::NullEditorMarks {
        std::vector<std::string> calls;
        void ClearMarkers(bool all) override { calls.push_back(all ? "clear all" : "clear errors"); }
        void ShowLine(int line, int marker) override {
            calls.push_back("line " + std::to_string(line) + " marker " + std::to_string(marker));
        }
    } views;
    rig.frame->SetEditor(&views);
    struct Case {
        std::string path;
        int line;
        std::string opened;  // empty: nothing opened
        bool reported;
    };
    const Case cases[] = {
        {"here.s", 4, rig.projectFolder + "here.s", false},
        {"deep.inc", 0, rig.projectFolder + "inc2/deep.inc", false},
        {"nowhere.inc", 2, "", true},
        {"here.s", -1, "", false},  // no line: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rig.ui.boxes.clear();
        rig.docs.opened.clear();
        views.calls.clear();
        rig.docs.openable[c.opened] = true;
        // A copy, because the call writes the full path it found back into its argument; the row's
        // short name must stay as it is.
        std::string path = c.path;
        rig.frame->Build().OpenFileAtLine(path, c.line, nwb::BuildService::kCurrentPositionMarker);
        EXPECT_EQ(rig.docs.opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
        EXPECT_EQ(rig.BoxTexts(), c.reported ? std::vector<std::string>{Rig::Text(res::IDS_FILE_NOT_IN_INCLUDE_PATH)}
                                             : std::vector<std::string>{});
        if (!c.opened.empty()) {
            EXPECT_EQ(path, c.opened);
            EXPECT_EQ(views.calls,
                      (std::vector<std::string>{"clear errors", "line " + std::to_string(c.line) + " marker 1"}));
        }
    }
}

}  // namespace
}  // namespace buildtest

namespace buildtest {
namespace {

// The folder names a shell would read as a quote or a variable.
class WebPages : public ::testing::TestWithParam<const char*> {};

TEST_P(WebPages, AreConvertedOnceAddedAsCSourcesAndCompiled) {
    Rig rig(GetParam());
    rig.NewProject("OrvoNW");
    ASSERT_EQ(rig.services->HasWebSupport(), 1);
    std::filesystem::create_directories(rig.projectFolder + "site");
    std::ofstream(rig.projectFolder + "site/index.htm") << "<html><body>counter</body></html>\n";
    // The generated name keeps the page's extension, with the dot turned into an underscore:
    // index.htm becomes index_htm.c. Its folder "C Source" has a space, so even the plain project
    // folder tests the quoting of paths.
    std::string page = rig.projectFolder + "site/index.htm";
    rig.project->AddFile(page);
    ASSERT_EQ(rig.project->GetWebFiles().size(), 1u);
    std::vector<std::string> refreshed;
    rig.frame->Build().SetProjectViewRefresh([&](const std::string& path) { refreshed.push_back(path); });

    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    const std::string generated = rig.projectFolder + "site/C Source/index_htm.c";
    EXPECT_TRUE(std::filesystem::exists(generated));
    EXPECT_TRUE(Contains(rig.BuildPane(), "Converting site/index.htm to site/C Source/index_htm.c...\nBuilding...\n"
                                          "index_htm.c\n"))
        << rig.BuildPane();
    bool listed = false;
    // File settings hold the path relative to the project, unlike the full path the compiler is
    // given below.
    for (const auto& info : rig.project->GetFileSettings()) listed |= info.path == "site/C Source/index_htm.c";
    EXPECT_TRUE(listed);
    EXPECT_EQ(refreshed, (std::vector<std::string>{rig.project->GetWorkspacePath()}));
    EXPECT_EQ(rig.compiler->compiled, (std::vector<std::string>{generated}));

    // Unchanged and already a source: a build that compiles another file
    // does not convert it again.
    rig.AddText("other.s", "");
    rig.Command(res::ID_BUILD_BUILD);
    rig.Pump();
    // The pane starts with "Building...", so no "Converting" line came before it, and the
    // compiler's list still has its one entry: the generated source was not compiled again either.
    EXPECT_EQ(rig.BuildPane().rfind("Building...\nother.s\n", 0), 0u) << rig.BuildPane();
    EXPECT_EQ(rig.compiler->compiled.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Folders, WebPages, ::testing::Values("plain", "it's $HOME"));

TEST(UpdateRules, EachBuildCommandFollowsTheProjectTheSessionAndTheThreads) {
    // The values index Row::enabled, so their order must match the columns of the table below.
    enum State { NoProject, Idle, Debug, OtpOnly, Building };
    struct Row {
        unsigned id;
        bool enabled[5];  // NoProject, Idle, Debug, OtpOnly, Building
    };
    const Row rows[] = {
        {res::ID_BUILD_COMPILE, {false, true, false, false, false}},
        {res::ID_BUILD_BUILD, {false, true, false, false, false}},
        {res::ID_BUILD_MENU_BUILD, {false, true, false, false, true}},
        {res::ID_BUILD_STOP, {false, false, false, false, true}},
        {res::ID_BUILD_REBUILD_ALL, {false, true, false, false, false}},
        {res::ID_BUILD_EXECUTE, {false, false, false, false, false}},
        {res::ID_BUILD_CONVERT_WEB, {false, true, false, false, false}},
    };
    for (State state : {NoProject, Idle, Debug, OtpOnly, Building}) {
        SCOPED_TRACE(state);
        Rig rig;
        Gate gate;
        if (state != NoProject) {
            rig.NewProject();
            rig.AddText("main.c", "int x;\n");
            rig.compiler->onCompile = [&](const std::string&) { gate.Enter(); };
        }
        // Done even without a project, so that Compile is refused in that column for the missing
        // project and not for a missing current file.
        rig.docs.docs.push_back({rig.projectFolder + "main.c"});
        rig.docs.active = 0;
        rig.window.focus = nwb::FocusOwner::Other;
        shelltest::FakeConnection session;
        session.session = true;
        if (state == Debug) rig.frame->SetConnection(&session);
        if (state == OtpOnly) rig.project->SetProjectType(nwb::kProjectOtpOnly);
        if (state == Building) {
            rig.Command(res::ID_BUILD_BUILD);
            // Holds the build in the compiler while the rules are queried; otherwise it could end
            // first and the Building column would read like Idle.
            gate.WaitEntered();
        }
        for (const Row& row : rows) EXPECT_EQ(rig.frame->QueryCommand(row.id).enabled, row.enabled[state]) << row.id;
        EXPECT_EQ(rig.frame->QueryCommand(res::ID_BUILD_MENU_BUILD).text,
                  state == Building ? "Stop &Build" : "&Build");
        // Only the Building state has a thread waiting here. The gate is local to this round, so
        // the build has to finish in Pump before the round ends.
        gate.Open();
        rig.Pump();
    }
}

TEST(UpdateRules, CompileNeedsACurrentFile) {
    Rig rig;
    rig.NewProject();
    EXPECT_FALSE(rig.frame->QueryCommand(res::ID_BUILD_COMPILE).enabled);
    // Sent to the frame although the rule refuses it, so the command handler must check for a
    // current file itself.
    rig.frame->OnCommand(res::ID_BUILD_COMPILE);  // and does nothing without one
    EXPECT_TRUE(rig.ui.boxes.empty());
    EXPECT_FALSE(rig.frame->IsBuildRunning());
}

}  // namespace
}  // namespace buildtest
