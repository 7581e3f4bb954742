// Sources and web files, include scanning and relocation, on real files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "project_fixture.h"

namespace nwbtest {
namespace {

// Runs each test against a project file named in the scratch folder and a target already chosen,
// with the source files written there for real. Tests write files, add them by name and then read
// back the nodes, settings, dependencies and boxes. Nodes hold absolute paths, while settings and
// dependencies are relative to the project folder for whatever lies under it.
class ProjectFilesTest : public ProjectTest {
protected:
    // The project file is only named, not written: its folder is what relative paths are resolved
    // against.
    void SetUp() override {
        project_.SetProjectFile(dir() + "p.nws");
        ASSERT_TRUE(project_.SetTarget("OrvoNB", "", "OrvoN Simulator"));
    }
    // The three fields must be set before the driver is made, because MakeAssembler copies them
    // into the new FakeAssembler. Changing them afterwards leaves an existing driver as it was.
    void CreateAssembler(const std::string& includePath = "", bool compatibility = false) {
        tools_.assembler = true;
        tools_.includePath = includePath;
        tools_.compatibility = compatibility;
        tools_.CreateAssembler(project_.GetTarget());
    }
    // Answers 1 for a file taken in, 0 for one already there and kFileRefused for one turned down.
    // Taking the path by value lets tests pass literals and keeps their own strings apart from
    // what AddFile does with its argument.
    int Add(std::string path) { return project_.AddFile(path); }
    std::vector<std::string> Sources() const {
        std::vector<std::string> out;
        for (const auto& n : project_.GetSourceFileNodes()) out.push_back(n.path);
        return out;
    }
    // Looks a source up by file name without its folder and answers the first match, so a test
    // using it needs distinct file names. A missing source throws, which fails the test with the
    // name instead of returning a dangling reference.
    const nwb::NrSourceFileNode& Node(const std::string& name) const {
        for (const auto& n : project_.GetSourceFileNodes())
            if (n.fileName == name) return n;
        throw std::runtime_error("no source " + name);
    }
};

// Four spellings lead to one file: relative, absolute, with a backslash and with a detour through
// "..". Only the first adds anything. The node then holds the absolute path and the setting the
// relative one.
TEST_F(ProjectFilesTest, SameSourceRelativeAndAbsoluteIsAddedOnce) {
    WriteFile(dir() + "src/a.s", "");
    EXPECT_EQ(Add("src/a.s"), 1);
    EXPECT_EQ(Add(dir() + "src/a.s"), 0);
    EXPECT_EQ(Add("src\\a.s"), 0);
    EXPECT_EQ(Add("src/../src/a.s"), 0);
    EXPECT_EQ(Sources(), std::vector<std::string>{dir() + "src/a.s"});
    ASSERT_EQ(project_.GetFileSettings().size(), 1u);
    EXPECT_EQ(project_.GetFileSettings()[0].path, "src/a.s");
}

// Every source the build compiles or assembles writes "<project folder><base name>.o":
// a second source of the same base name is refused where it is added, naming both.
TEST_F(ProjectFilesTest, ASecondSourceOfTheSameObjectIsRefusedNamingBoth) {
    // UTIL.s and util.s in sub2 have to be two files, so this needs a file system that tells case
    // apart.
    for (const char* f : {"sub1/util.s", "sub2/util.s", "sub2/UTIL.s", "util.c", "sub2/util.o", "lib/util.lib"})
        WriteFile(dir() + f, "");
    // The rows below are judged against this source, which claims util.o in the project folder,
    // not in sub1.
    ASSERT_EQ(Add("sub1/util.s"), 1);
    const struct {
        const char* file;
        int result;
    } cases[] = {
        {"sub2/util.s", nwb::NrProject::kFileRefused},
        {"util.c", nwb::NrProject::kFileRefused},  // its compiler output and object are util.s and util.o
        {"sub1/util.s", 0},                         // the same file: already there
        {"sub2/UTIL.s", 1},                         // UTIL.o is another file
        {"sub2/util.o", 1},                         // objects and libraries are linked as they are
        {"lib/util.lib", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Emptied for each row, so that the box counted below belongs to this file and not to an
        // earlier refusal.
        ui_.boxes.clear();
        EXPECT_EQ(Add(c.file), c.result);
        if (c.result != nwb::NrProject::kFileRefused) {
            EXPECT_TRUE(ui_.boxes.empty());
            continue;
        }
        ASSERT_EQ(ui_.boxes.size(), 1u);
        EXPECT_NE(ui_.boxes[0].text.find("cannot be added to the project"), std::string::npos);
        // The box names the refused file first, then the source that holds the place, then the
        // object both would write, each on its own line.
        EXPECT_NE(ui_.boxes[0].text.find(dir() + c.file + "\n" + dir() + "sub1/util.s\n" + dir() + "util.o"),
                  std::string::npos)
            << ui_.boxes[0].text;
    }
    // Refused files leave no trace, and the accepted ones stay in the order they were added.
    EXPECT_EQ(Sources(), (std::vector<std::string>{dir() + "sub1/util.s", dir() + "sub2/UTIL.s", dir() + "sub2/util.o",
                                                   dir() + "lib/util.lib"}));
}

TEST_F(ProjectFilesTest, AnIncludedHeaderLeavesTheSources) {
    WriteFile(dir() + "main.c", "#include \"defs.h\"\n");
    WriteFile(dir() + "defs.h", "");
    WriteFile(dir() + "inc/regs.inc", "");
    WriteFile(dir() + "a.s", "\tinclude \"inc\\regs.inc\"\n");
    // The headers go in first, as sources of their own. Adding main.c and a.s afterwards finds the
    // includes and turns the headers into dependencies, so this order is what the test is about.
    Add("defs.h");
    Add("inc/regs.inc");
    Add("main.c");
    Add("a.s");
    EXPECT_EQ(Sources(), (std::vector<std::string>{dir() + "main.c", dir() + "a.s"}));
    EXPECT_EQ(project_.GetDependencies(), (std::vector<std::string>{"defs.h", "inc/regs.inc"}));
    // The include is written with a backslash but kept with a slash, and the lookup respects case.
    EXPECT_TRUE(project_.IsDependency("inc/regs.inc"));
    EXPECT_FALSE(project_.IsDependency("INC/REGS.INC"));
}

TEST_F(ProjectFilesTest, IncludeLinesAndTheirForms) {
    WriteFile(dir() + "regs.inc", "");
    WriteFile(dir() + "plain.inc", "");
    WriteFile(dir() + "c.h", "");
    WriteFile(dir() + "angle.h", "");
    WriteFile(dir() + "open.h", "");
    const std::string source = "\t.include \"regs.inc\" ; quoted\n"
                               "  INCLUDE plain.inc\n"
                               "#include \"c.h\"\n"
                               "#  include <angle.h>\n"
                               "#include \"open.h\n"
                               "#include x\n"
                               "; include \"regs2.inc\"\n";
    WriteFile(dir() + "a.s", source);
    // Both modes read the same text. A missing closing quote is tolerated in either, while the
    // commented line, the bare "#include x" and angle.h yield nothing in either.
    for (bool compatibility : {false, true}) {
        SCOPED_TRACE(compatibility ? "compatibility" : "plain");
        CreateAssembler("", compatibility);
        Add("a.s");
        // In the second round a.s is already in the project, so adding it brings nothing new; this
        // update is what scans it again under the new mode.
        project_.UpdateDependencies(true);
        std::vector<std::string> expected{dir() + "regs.inc", dir() + "c.h", dir() + "open.h"};
        // Only compatibility mode accepts a name without quotes. Includes follow the order of the
        // lines, so plain.inc belongs at index 1, between regs.inc and c.h.
        if (compatibility) expected.insert(expected.begin() + 1, dir() + "plain.inc");
        EXPECT_EQ(Node("a.s").includes, expected);
    }
}

// one.inc and two.inc include each other, so the scan ends only because a file already found is
// not followed again. two.inc is reached from three places and still listed once.
TEST_F(ProjectFilesTest, IncludesAreFoundTransitivelyAndOnce) {
    WriteFile(dir() + "a.s", "include \"one.inc\"\ninclude \"two.inc\"\n");
    WriteFile(dir() + "one.inc", "include \"two.inc\"\ninclude \"sub/three.inc\"\n");
    WriteFile(dir() + "two.inc", "include \"one.inc\"\n");  // a circle
    WriteFile(dir() + "sub/three.inc", "include \"four.inc\"\n");
    WriteFile(dir() + "four.inc", "");  // beside the source, not beside three.inc
    Add("a.s");
    EXPECT_EQ(Node("a.s").includes, (std::vector<std::string>{dir() + "one.inc", dir() + "two.inc",
                                                               dir() + "sub/three.inc", dir() + "four.inc"}));
}

TEST_F(ProjectFilesTest, OneUpdateReadsEachFileOnce) {
    WriteFile(dir() + "a.s", "include \"x.inc\"\n");
    WriteFile(dir() + "b.s", "include \"x.inc\"\ninclude \"y.inc\"\n");
    WriteFile(dir() + "x.inc", "include \"y.inc\"\n");
    WriteFile(dir() + "y.inc", "");
    // Both nodes are scanned directly, without the project, and share this cache. There is no
    // BeginPass between the two scans, so they count as one update.
    nwb::ScanCache cache;
    const nwb::ScanContext context{dir(), false, &cache};
    std::vector<std::string> unreadable;
    nwb::NrSourceFileNode a, b;
    a.path = dir() + "a.s";
    b.path = dir() + "b.s";
    a.folder = b.folder = dir();
    a.ScanDependencies({}, unreadable, context);
    // Once read, a file's includes come from the cache: the changed text is not read again.
    WriteFile(dir() + "x.inc", "");
    b.ScanDependencies({}, unreadable, context);
    // The four are a.s, x.inc and y.inc from the first scan, plus b.s from the second.
    EXPECT_EQ(cache.scans.size(), 4u);
    EXPECT_EQ(a.includes, (std::vector<std::string>{dir() + "x.inc", dir() + "y.inc"}));
    EXPECT_EQ(b.includes, (std::vector<std::string>{dir() + "x.inc", dir() + "y.inc"}));
    EXPECT_TRUE(unreadable.empty());
}

// Across updates a file's scan is kept while the file is the one read: a pass
// takes what the cache holds for a file whose stamp is unchanged, and reads a
// file again that was rewritten, even with its old size and time.
TEST_F(ProjectFilesTest, AScanIsKeptWhileItsFileIsTheOneRead) {
    for (const char* header : {"x.inc", "y.inc", "z.inc"}) WriteFile(dir() + header, "");
    const std::string source = dir() + "a.s";
    WriteFile(source, "include \"x.inc\"\n");
    nwb::ScanCache cache;
    const nwb::ScanContext context{dir(), false, &cache};
    std::vector<std::string> unreadable;
    nwb::NrSourceFileNode a;
    a.path = source;
    a.folder = dir();
    a.ScanDependencies({}, unreadable, context);
    EXPECT_EQ(a.includes, std::vector<std::string>{dir() + "x.inc"});
    // What the cache holds stands for the unchanged file in the next pass.
    cache.scans[source].names = {"y.inc"};
    // Starts a new update, in which a cached scan has to be checked against its file again.
    cache.BeginPass();
    a.ScanDependencies({}, unreadable, context);
    EXPECT_EQ(a.includes, std::vector<std::string>{dir() + "y.inc"});
    const auto time = std::filesystem::last_write_time(source);
    // The new text is as long as the old one and the time is put back below, so size and
    // modification time both match. The stamp has to tell the rewrite by something more than these
    // two.
    WriteFile(source, "include \"z.inc\"\n");
    std::filesystem::last_write_time(source, time);
    cache.BeginPass();
    a.ScanDependencies({}, unreadable, context);
    EXPECT_EQ(a.includes, std::vector<std::string>{dir() + "z.inc"});
    EXPECT_TRUE(unreadable.empty());
}

// Files added and removed as one batch: the dependency list follows the sources
// that remain, and a header added among sources that include it leaves them.
TEST_F(ProjectFilesTest, FilesAddedAndRemovedAsOneBatch) {
    WriteFile(dir() + "a.s", "include \"x.inc\"\n");
    WriteFile(dir() + "b.s", "include \"y.inc\"\n");
    WriteFile(dir() + "c.s", "include \"y.inc\"\n");
    WriteFile(dir() + "x.inc", "");
    WriteFile(dir() + "y.inc", "");
    std::vector<std::string> paths{"a.s", "x.inc", "b.s", "c.s", "a.s"};
    // Results stand in the order of the paths: x.inc counts as added although it ends up as a
    // dependency, and the repeated a.s gives 0.
    EXPECT_EQ(project_.AddFiles(paths), (std::vector<int>{1, 1, 1, 1, 0}));
    EXPECT_EQ(Sources(), (std::vector<std::string>{dir() + "a.s", dir() + "b.s", dir() + "c.s"}));
    EXPECT_EQ(project_.GetDependencies(), (std::vector<std::string>{"x.inc", "y.inc"}));
    ASSERT_EQ(project_.GetFileSettings().size(), 3u);
    // Relative and absolute names both work, and gone.s is passed over without being counted.
    // x.inc goes with a.s, its only user, while y.inc stays because c.s still includes it.
    EXPECT_EQ(project_.RemoveFiles({"a.s", dir() + "b.s", "gone.s"}), 2);
    EXPECT_EQ(Sources(), std::vector<std::string>{dir() + "c.s"});
    EXPECT_EQ(project_.GetDependencies(), std::vector<std::string>{"y.inc"});
    ASSERT_EQ(project_.GetFileSettings().size(), 1u);
    EXPECT_EQ(project_.GetFileSettings()[0].path, "c.s");
}

TEST_F(ProjectFilesTest, SearchFoldersFromOptionsAndTheAssembler) {
    WriteFile(dir() + "inc/stdio.h", "");
    WriteFile(dir() + "asm/regs.inc", "");
    WriteFile(dir() + "main.c", "#include <stdio.h>\n#include <nested/regs.inc>\n");
    WriteFile(dir() + "other.c", "#include <stdio.h>\n");
    // The text is cut at both ";" and ",", so the trailing comma leaves an empty last entry. A
    // folder that does not exist is kept in the list.
    CreateAssembler("asm ; " + dir() + "none,");
    project_.GetCOptionList()->push_back("-I" + dir() + "inc");
    Add("main.c");
    Add("other.c");
    EXPECT_EQ(project_.GetIncludePaths(), (std::vector<std::string>{"asm/", dir() + "none/", ""}));
    // stdio.h comes from the -I option and regs.inc from the assembler's folders. There is no
    // "nested" folder: the name is found in asm/ by its last part alone.
    EXPECT_EQ(Node("main.c").includes, (std::vector<std::string>{dir() + "inc/stdio.h", dir() + "asm/regs.inc"}));

    // A removal of the folder for one file takes it out of that file's search only.
    std::vector<nwb::SRCFILEINFO> settings = project_.GetFileSettings();
    // Entry 0 is main.c, the first one added. ccSub lists options taken away from the common ones
    // for this file, so other.c still finds stdio.h.
    settings[0].options.ccSub = std::make_shared<nwb::OptionList>(nwb::OptionList{"-I" + dir() + "inc"});
    project_.SetFileSettings(settings, nullptr);
    project_.UpdateDependencies(true);
    EXPECT_EQ(Node("main.c").includes, std::vector<std::string>{dir() + "asm/regs.inc"});
    EXPECT_EQ(Node("other.c").includes, std::vector<std::string>{dir() + "inc/stdio.h"});
}

// The comment line is 702 characters long; it must neither raise a read error nor hide the include
// on the line after it.
TEST_F(ProjectFilesTest, LongLinesAreScannedWhole) {
    WriteFile(dir() + "regs.inc", "");
    WriteFile(dir() + "a.s", "; " + std::string(700, 'x') + "\n include \"regs.inc\"\n");
    Add("a.s");
    project_.UpdateDependencies(false);
    EXPECT_TRUE(ui_.readErrors.empty());
    EXPECT_EQ(Node("a.s").includes, std::vector<std::string>{dir() + "regs.inc"});
}

TEST_F(ProjectFilesTest, UnreadableFilesAreListedOnce) {
    // Set before adding, since the chip's web support decides whether missing.htm becomes a web
    // file or a source.
    frame_.chip.WebSupport = 1;
    WriteFile(dir() + "a.s", "");
    Add("a.s");
    Add(dir() + "gone.s");
    Add("web/missing.htm");
    EXPECT_TRUE(ui_.readErrors.empty());  // adding runs quietly
    project_.UpdateDependencies(false);
    // One box lists all the missing files, the source by its absolute path and the web file by its
    // relative one. The later update with true adds no second box.
    ASSERT_EQ(ui_.readErrors.size(), 1u);
    EXPECT_EQ(ui_.readErrors[0],
              "NWB can not find or open the following files:\r\r\n" + dir() + "gone.s\r\r\nweb/missing.htm");
    project_.UpdateDependencies(true);
    EXPECT_EQ(ui_.readErrors.size(), 1u);
}

// /dev/zero never comes to an end, so a scan that tried to read it whole would not return.
TEST_F(ProjectFilesTest, ADeviceNamedAsASourceIsNotRead) {
    WriteFile(dir() + "a.s", "include \"/dev/zero\"\n");
    Add("/dev/zero");
    Add("a.s");
    project_.UpdateDependencies(false);
    ASSERT_EQ(ui_.readErrors.size(), 1u);
    // The include took the device out of the sources; as an include it is unreadable.
    EXPECT_EQ(ui_.readErrors[0], "NWB can not find or open the following files:\r\r\n/dev/zero");
    EXPECT_EQ(Node("a.s").includes, std::vector<std::string>{"/dev/zero"});
}

TEST_F(ProjectFilesTest, WebFilesAndTheirConvertedSources) {
    frame_.chip.WebSupport = 1;
    WriteFile(dir() + "web/page.htm", "");
    WriteFile(dir() + "web/C Source/page_htm.c", "");
    EXPECT_EQ(Add("web/page.htm"), 1);
    EXPECT_EQ(Add(dir() + "web/page.htm"), 0);
    Add("web/C Source/page_htm.c");
    ASSERT_EQ(project_.GetWebFiles().size(), 1u);
    EXPECT_EQ(project_.GetWebFiles()[0].path, "web/page.htm");
    EXPECT_EQ(project_.GetWebFiles()[0].conversionNeeded, 1);
    EXPECT_EQ(Sources(), std::vector<std::string>{dir() + "web/C Source/page_htm.c"});
    // Removing the page also takes out the source converted from it, page_htm.c in "C Source"; a
    // second removal finds nothing and answers 0.
    EXPECT_EQ(project_.RemoveFile("web/page.htm"), 1);
    EXPECT_TRUE(project_.GetWebFiles().empty());
    EXPECT_TRUE(Sources().empty());
    EXPECT_EQ(project_.RemoveFile("web/page.htm"), 0);
    // Without web support the same file is a source.
    frame_.chip.WebSupport = 0;
    Add("web/page.htm");
    EXPECT_EQ(Sources(), std::vector<std::string>{dir() + "web/page.htm"});
}

TEST_F(ProjectFilesTest, MovingTheProjectTakesItsTreeAlong) {
    WriteFile(dir() + "old/src/a.c", "");
    WriteFile(dir() + "lib/b.c", "");
    WriteFile(dir() + "new/src/a.c", "");
    // Replaces the project file from SetUp, so that old/ is the project folder: src/a.c lies
    // inside it and lib/b.c outside.
    project_.SetProjectFile(dir() + "old/p.nws");
    Add("src/a.c");
    Add(dir() + "lib/b.c");
    frame_.breakpointFiles = {{dir() + "old/src/a.c", {{3, 0, 0}}}, {dir() + "lib/b.c", {}}};
    // Paths under old/ are carried over to new/, in the nodes and in the breakpoint files alike.
    // lib/b.c keeps its place and its absolute setting, while the setting "src/a.c" reads the same
    // before and after.
    project_.MoveProject(dir() + "new/");
    EXPECT_EQ(Sources(), (std::vector<std::string>{dir() + "new/src/a.c", dir() + "lib/b.c"}));
    EXPECT_EQ(Node("a.c").relativeFolder, "src/");
    EXPECT_EQ(project_.GetWorkspacePath(), dir() + "new/p.nws");
    EXPECT_EQ(project_.GetFileSettings()[0].path, "src/a.c");
    EXPECT_EQ(project_.GetFileSettings()[1].path, dir() + "lib/b.c");
    EXPECT_EQ(frame_.breakpointFiles[0].name, dir() + "new/src/a.c");
    EXPECT_EQ(frame_.breakpointFiles[1].name, dir() + "lib/b.c");
}

TEST_F(ProjectFilesTest, IncludePathTextIsCutIntoFolders) {
    // Blanks around a name are dropped, backslashes become slashes and a closing slash is added
    // where it is missing. The empty piece between the two commas stays as an empty entry, just as
    // an empty text gives one empty entry and not an empty list.
    project_.SetIncludePaths(" a ;b\\c,, d/ ");
    EXPECT_EQ(project_.GetIncludePaths(), (std::vector<std::string>{"a/", "b/c/", "", "d/"}));
    project_.SetIncludePaths("");
    EXPECT_EQ(project_.GetIncludePaths(), std::vector<std::string>{""});
}

}  // namespace
}  // namespace nwbtest
