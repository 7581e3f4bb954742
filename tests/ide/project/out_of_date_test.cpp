// The out-of-date test, with file times the test sets.
#include <functional>

#include "project_fixture.h"

namespace nwbtest {
namespace {

class OutOfDateTest : public ProjectTest {
protected:
    void SetUp() override {
        project_.SetProjectFile(dir() + "p.nws");
        ASSERT_TRUE(project_.SetTarget("OrvoNB", "", "OrvoN Simulator"));
    }
    // A file with its modification time.
    void File(const std::string& name, long seconds, const std::string& text = "", long nanos = 0) {
        WriteFile(dir() + name, text);
        SetTime(dir() + name, seconds, nanos);
    }
    void Add(std::string path) { project_.AddFile(path); }
    bool Marked(const std::string& name) const {
        for (const auto& n : project_.GetSourceFileNodes())
            if (n.fileName == name) return n.buildNeeded != 0;
        throw std::runtime_error("no source " + name);
    }
    // The three results: any, compile, link.
    std::array<bool, 3> Test(bool hex = false, bool absolute = false, bool both = false) {
        const bool any = project_.IsOutOfDate(hex, absolute, both);
        return {any, project_.IsCompileNeeded(), project_.IsLinkNeeded()};
    }
    using R = std::array<bool, 3>;
};

TEST_F(OutOfDateTest, EverythingCurrent) {
    File("a.s", 10);
    File("a.o", 20);
    File("p.ld", 30);
    Add("a.s");
    EXPECT_EQ(Test(), (R{false, false, false}));
    EXPECT_EQ(project_.GetOutOfDateCount(), 0);
    EXPECT_FALSE(Marked("a.s"));
    EXPECT_EQ(project_.GetObjectExtension(), ".o");
    EXPECT_EQ(project_.GetLoadFileExtension(), ".ld");
}

TEST_F(OutOfDateTest, MissingLoadFileNeedsALink) {
    File("a.s", 10);
    File("a.o", 20);
    Add("a.s");
    EXPECT_EQ(Test(), (R{true, false, true}));
    EXPECT_FALSE(Marked("a.s"));
}

// A project whose link would read nothing makes no load file: its absence is no reason to build,
// nor a changed link job; with something to link the missing load file is.
TEST_F(OutOfDateTest, NothingToLinkNeedsNoLink) {
    tools_.linker = true;
    tools_.CreateLinker(project_.GetTarget());
    tools_.madeLinker->hasInputs = false;
    tools_.madeLinker->jobChanged = true;
    EXPECT_EQ(Test(), (R{false, false, false}));
    EXPECT_EQ(Test(true, false, true), (R{false, false, false}));
    tools_.madeLinker->hasInputs = true;
    EXPECT_EQ(Test(), (R{true, false, true}));
}

TEST_F(OutOfDateTest, AnIncludeNewerThanTheObject) {
    File("a.s", 10, "include \"regs.inc\"\n");
    File("regs.inc", 25);
    File("a.o", 20);
    File("p.ld", 30);
    Add("a.s");
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_TRUE(Marked("a.s"));
    EXPECT_EQ(project_.GetOutOfDateCount(), 1);
}

TEST_F(OutOfDateTest, TimesCompareAtFullResolution) {
    File("a.s", 20, "", 500000000);  // saved within the object's second, after it
    File("a.o", 20, "", 100000000);
    File("p.ld", 30);
    Add("a.s");
    EXPECT_EQ(Test(), (R{true, true, true}));
    SetTime(dir() + "a.s", 20, 100000000);  // the same instant is not newer
    EXPECT_EQ(Test(), (R{false, false, false}));
}

TEST_F(OutOfDateTest, ObjectNewerThanTheLoadFile) {
    File("a.s", 10);
    File("a.o", 40);
    File("p.ld", 30);
    Add("a.s");
    EXPECT_EQ(Test(), (R{true, false, true}));
    EXPECT_FALSE(Marked("a.s"));
}

TEST_F(OutOfDateTest, AbsoluteAssemblyMarksWithoutCompileOrLink) {
    File("a.s", 10);
    Add("a.s");
    EXPECT_EQ(Test(false, true), (R{true, false, false}));
    EXPECT_TRUE(Marked("a.s"));
    EXPECT_EQ(project_.GetObjectExtension(), ".hex");
    File("a.hex", 20);
    EXPECT_EQ(Test(false, true), (R{false, false, false}));
}

TEST_F(OutOfDateTest, LibraryProjectWithoutItsLibrary) {
    File("a.s", 10);
    File("a.o", 20);
    Add("a.s");
    project_.SetProjectType(nwb::kProjectLib);
    EXPECT_EQ(Test(), (R{true, false, false}));
    File("p.lib", 30);
    EXPECT_EQ(Test(), (R{false, false, false}));
}

TEST_F(OutOfDateTest, ALibraryAmongTheSources) {
    File("a.s", 10);
    File("a.o", 20);
    File("lib/util.lib", 40);
    File("p.ld", 30);
    Add("a.s");
    Add("lib/util.lib");
    EXPECT_EQ(Test(), (R{true, false, true}));
    EXPECT_FALSE(Marked("util.lib"));
}

TEST_F(OutOfDateTest, LinkerInputsNewerThanTheOutput) {
    tools_.linker = true;
    tools_.linkerText = " , extra.o , " + dir() + "abs.o";
    tools_.CreateLinker(project_.GetTarget());
    File("p.ld", 30);
    File("extra.o", 20);
    File("abs.o", 40);
    EXPECT_EQ(Test(), (R{true, false, true}));
    SetTime(dir() + "abs.o", 5);
    EXPECT_EQ(Test(), (R{false, false, false}));
}

// A tool chain whose link run compiles the sources (Xtensa): no object file is made, so each source
// and its includes compare with the program.
TEST_F(OutOfDateTest, WhereTheLinkCompilesTheProgramStandsForTheObjects) {
    tools_.linker = true;
    tools_.CreateLinker(project_.GetTarget());
    tools_.madeLinker->compilesSources = true;
    File("main.c", 10, "#include \"main.h\"\n");
    File("main.h", 10);
    Add("main.c");
    EXPECT_EQ(Test(), (R{true, true, true}));  // no program yet
    File("p.ld", 30);
    EXPECT_EQ(Test(), (R{false, false, false}));
    EXPECT_FALSE(Marked("main.c"));
    SetTime(dir() + "main.h", 40);
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_TRUE(Marked("main.c"));
    SetTime(dir() + "main.h", 10);
    SetTime(dir() + "main.c", 40);
    EXPECT_EQ(Test(), (R{true, true, true}));
    // Other tool chains still want the object.
    tools_.madeLinker->compilesSources = false;
    SetTime(dir() + "main.c", 10);
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_TRUE(Marked("main.c"));
}

// The drivers' records of the commands that made the outputs: an output whose
// time is current but which another command made (settings saved and opened
// again, another project in the folder) is built, as a missing one is.
TEST_F(OutOfDateTest, AnOutputMadeByAnotherCommandIsBuilt) {
    const struct {
        const char* name;
        std::function<void(ChosenTools&)> change;
        R result;
        bool marked;  // a.c is built
    } cases[] = {
        {"every record current", [](ChosenTools&) {}, R{false, false, false}, false},
        {"the assembler's", [](ChosenTools& t) { t.madeAssembler->changed = {"a"}; }, R{true, true, true}, true},
        {"the compiler's", [](ChosenTools& t) { t.madeCompiler->changed = {"a"}; }, R{true, true, true}, true},
        {"another source's", [](ChosenTools& t) { t.madeAssembler->changed = {"b"}; }, R{false, false, false},
         false},
        {"the link's", [](ChosenTools& t) { t.madeLinker->jobChanged = true; }, R{true, false, true}, false},
    };
    File("a.c", 10);
    File("a.o", 20);
    File("p.ld", 30);
    Add("a.c");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools_.compiler = tools_.assembler = tools_.linker = true;
        tools_.CreateCompiler(project_.GetTarget());
        tools_.CreateAssembler(project_.GetTarget());
        tools_.CreateLinker(project_.GetTarget());
        c.change(tools_);
        EXPECT_EQ(Test(), c.result);
        EXPECT_EQ(Marked("a.c"), c.marked);
        EXPECT_EQ(project_.GetOutOfDateCount(), c.marked ? 1 : 0);
    }
    // Where the link run compiles the sources, no object stands for them to ask about.
    tools_.madeLinker->jobChanged = false;
    tools_.madeLinker->compilesSources = true;
    tools_.madeAssembler->changed = {"a"};
    EXPECT_EQ(Test(), (R{false, false, false}));
}

TEST_F(OutOfDateTest, ALibraryMadeByAnotherCommandIsBuilt) {
    project_.SetProjectType(nwb::kProjectLib);
    tools_.archiver = true;
    tools_.CreateArchiver(project_.GetTarget());
    File("a.s", 10);
    File("a.o", 20);
    File("p.lib", 30);
    Add("a.s");
    EXPECT_EQ(Test(), (R{false, false, false}));
    tools_.madeArchiver->changed = true;
    EXPECT_EQ(Test(), (R{true, false, false}));
    EXPECT_FALSE(Marked("a.s"));
}

TEST_F(OutOfDateTest, HexAndBothOutputs) {
    const_cast<nwb::TARGETINFO&>(project_.GetTarget()).outputFormat = 5;
    File("p.ld", 30);
    EXPECT_EQ(Test(true), (R{true, false, true}));  // the load file is p.pgm
    EXPECT_EQ(project_.GetLoadFileExtension(), ".pgm");
    File("p.pgm", 30);
    EXPECT_EQ(Test(true), (R{false, false, false}));
    // Both outputs: the objects compare with the hex file.
    File("a.s", 10);
    File("a.o", 35);
    Add("a.s");
    SetTime(dir() + "p.ld", 40);
    EXPECT_EQ(Test(true, false, true), (R{true, false, true}));
    EXPECT_EQ(project_.GetLoadFileExtension(), ".ld");
}

TEST_F(OutOfDateTest, WebFilesAndTheirConvertedSources) {
    frame_.chip.WebSupport = 1;
    File("p.ld", 100);
    File("web/page.htm", 50);
    File("web/C Source/page_htm.c", 10);
    File("page_htm.o", 40);
    Add("web/page.htm");
    // No source node for the converted file yet.
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_EQ(project_.GetWebFiles()[0].conversionNeeded, 1);
    EXPECT_EQ(project_.GetOutOfDateCount(), 1);
    // The page is newer than the object of its converted source: both are marked.
    Add("web/C Source/page_htm.c");
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_TRUE(Marked("page_htm.c"));
    EXPECT_EQ(project_.GetOutOfDateCount(), 1);
    SetTime(dir() + "web/C Source/page_htm.c", 45);  // the node itself stale as well
    EXPECT_EQ(Test(), (R{true, true, true}));
    EXPECT_EQ(project_.GetOutOfDateCount(), 2);
    SetTime(dir() + "web/C Source/page_htm.c", 10);
    SetTime(dir() + "page_htm.o", 60);
    EXPECT_EQ(Test(), (R{false, false, false}));
    EXPECT_EQ(project_.GetWebFiles()[0].conversionNeeded, 0);
}

}  // namespace
}  // namespace nwbtest
