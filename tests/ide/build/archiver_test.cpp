// The librarian driver: its options, the objects and arguments of a run, a
// target without a librarian library, and the listing after a build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "build_fixture.h"
#include "ide/build/archiver_driver.h"
#include "ide/build/tool_calls.h"

namespace nwb {
namespace {

NrSourceFileNode Node(const std::string& path) {
    NrSourceFileNode n;
    n.path = path;
    n.fileName = NrProject::PathFileName(path);
    n.baseName = NrProject::PathBaseName(path);
    return n;
}

TEST(Archiver, OptionsParseAndListAsTheLibrarianPageKeepsThem) {
    test::BuildRig rig("/nowhere/");
    NrNorvaneArchiver archiver(rig.context);
    EXPECT_EQ(archiver.BuildOptionList(), (OptionList{"-q"}));
    int ok = 1, stop = 0;
    for (const char* token : {"s", "t", "q"}) archiver.ParseOption(&ok, &stop, token);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(archiver.BuildOptionList(), (OptionList{"-s", "-t", "-q"}));
    archiver.ParseOption(&ok, &stop, "x");
    EXPECT_EQ(ok, 0);
}

// Each state of the page's three boxes, written as the project stores it and read back as the
// project's reader reads it (a clear list first, then its items): the same state, "Display
// archiver version number" included, whose box the stored list shows by leaving "-q" out.
TEST(Archiver, EveryStateOfThePageComesBackFromItsStoredList) {
    test::BuildRig rig("/nowhere/");
    for (int state = 0; state < 8; ++state) {
        const ArchiverOptions set{state & 1, (state >> 1) & 1, (state >> 2) & 1};
        NrNorvaneArchiver written(rig.context);
        written.Options() = set;
        const OptionList stored = written.BuildOptionList();
        SCOPED_TRACE(testing::PrintToString(stored));
        NrNorvaneArchiver read(rig.context);
        read.RestoreDefaults();
        for (const std::string& item : stored) {
            int ok = 1, stop = 0;
            read.ParseOption(&ok, &stop, item.c_str() + 1);
            EXPECT_EQ(ok, 1);
        }
        EXPECT_EQ(read.Options(), set);
        // The librarian's line: quiet only when the box was left clear.
        const std::vector<std::string> args = read.BuildArguments("/bin/nlib", "/p/demo.lib", {});
        EXPECT_EQ(std::count(args.begin(), args.end(), "-q"), set.verbose == 0 ? 1 : 0);
    }
}

TEST(Archiver, ObjectsFollowTheProjectOrderAndArgumentsTheOptions) {
    test::BuildRig rig("/nowhere/");
    NrNorvaneArchiver archiver(rig.context);
    const std::list<NrSourceFileNode> sources{Node("/p/src/main.c"), Node("/p/inc/defs.h"), Node("/lib/extra.OBJ"),
                                              Node("/p/util.CPP"), Node("/p/boot.asm"), Node("/p/prebuilt.o")};
    const std::vector<std::string> objects = NrNorvaneArchiver::ObjectFiles("/p/", sources);
    EXPECT_EQ(objects, (std::vector<std::string>{"/p/main.o", "/lib/extra.OBJ", "/p/util.o", "/p/boot.o",
                                                 "/p/prebuilt.o"}));
    EXPECT_EQ(archiver.BuildArguments("/bin/nlib", "/p/demo.lib", {"/p/a.o"}),
              (std::vector<std::string>{"/bin/nlib", "-a", "-q", "/p/demo.lib", "/p/a.o"}));
    archiver.Options().symbolIndex = 1;
    archiver.Options().verbose = 1;
    EXPECT_EQ(archiver.BuildArguments("/bin/nlib", "/p/demo.lib", {}),
              (std::vector<std::string>{"/bin/nlib", "-a", "-s", "/p/demo.lib"}));
}

TEST(Archiver, ATargetWithoutALibrarianLibraryReportsItAndCountsOneError) {
    test::BuildRig rig("/nowhere/");
    NrNorvaneArchiver archiver(rig.context);
    TARGETINFO target;
    EXPECT_FALSE(archiver.BuildLibrary(target, "/p/", "demo", {}));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_EQ(rig.ui.boxes[0].text,
              "Libray can not be built; archiver support not found. Please contact Norvane Tech Support.");
    EXPECT_EQ(archiver.Counts().runErrors, 1);
    EXPECT_EQ(archiver.Counts().errorsTotal, 1);
    EXPECT_TRUE(rig.output.tool.empty());
}

// Runs through a stand-in librarian library named as the target names it.
struct LibrarianRun : ::testing::Test {
    test::TempFolder program{"nwblibp"};
    test::TempFolder project{"nwblibq"};
    void Use(const char* fake) { program.link("nlib.so", std::string(FAKE_TOOLS_DIR) + "/" + fake + ".so"); }
};

TEST_F(LibrarianRun, ASuccessfulBuildListsTheLibraryWhenAskedAndAFailedOneDoesNot) {
    struct Case {
        const char* fake;
        int listContents;
        bool result;
        std::vector<std::string> lines;  // what reached the Build pane
        int32_t errors;
        bool written;  // the library is this run's
    };
    const std::string lib = project.folder() + "demo.lib";
    const std::string prog = program.folder() + "nlib";
    const std::string obj = project.folder() + "a.o";
    const std::string run = prog + " -a -q " + lib + " " + obj + "\n";
    const Case cases[] = {
        {"fake_writes", 0, true, {run}, 0, true},
        {"fake_writes", 1, true, {run, prog + " -t -q " + lib + "\n"}, 0, true},
        // A run that failed without counting an error, or answered success without
        // writing the library, counts one and says so; no listing follows.
        {"fake_fails", 1, false, {ToolFailedText("nlib", toolhost::kExitFatal)}, 1, false},
        {"fake_echoes", 1, false, {run, OutputNotWrittenText("nlib", lib)}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fake) + " " + std::to_string(c.listContents));
        std::filesystem::remove(program.path() / "nlib.so");
        Use(c.fake);
        test::BuildRig rig(program.folder());
        NrNorvaneArchiver archiver(rig.context);
        archiver.Options().listContents = c.listContents;
        std::ofstream(lib) << "old";
        TARGETINFO target;
        target.archiverLibrary = "nlib.dll";
        EXPECT_EQ(archiver.BuildLibrary(target, project.folder(), "demo", {Node(project.folder() + "a.s")}), c.result);
        EXPECT_EQ(rig.output.build, c.lines);
        EXPECT_EQ(archiver.Counts().runErrors, c.errors);
        EXPECT_EQ(archiver.Counts().errorsTotal, c.errors);
        // The old library is gone before the run, so a failed run leaves none.
        std::ifstream in(lib);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.written ? "written\n" : "");
        EXPECT_EQ(std::filesystem::exists(lib), c.written);
        ASSERT_EQ(rig.output.tool.size(), 1u);
        EXPECT_EQ(rig.output.tool[0], ShellWord(prog) + " -a -q " + ShellWord(lib) + " " + ShellWord(obj) + " \n");
    }
}

TEST_F(LibrarianRun, AMissingLibraryOrEntryIsReportedByTheTargetsName) {
    struct Case {
        const char* fake;
        std::string text;
    };
    const Case cases[] = {{nullptr, "nlib.dll: Archiver load error\n\r"},
                          {"fake_no_entry", "nlib.dll: Archiver call error\n\r"}};
    for (const Case& c : cases) {
        std::filesystem::remove(program.path() / "nlib.so");
        if (c.fake) Use(c.fake);
        test::BuildRig rig(program.folder());
        NrNorvaneArchiver archiver(rig.context);
        TARGETINFO target;
        target.archiverLibrary = "nlib.dll";
        EXPECT_FALSE(archiver.BuildLibrary(target, project.folder(), "demo", {}));
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].text, c.text);
        EXPECT_EQ(rig.output.BuildText(), c.text);
        EXPECT_EQ(archiver.Counts().runErrors, 1);
    }
}

}  // namespace
}  // namespace nwb
