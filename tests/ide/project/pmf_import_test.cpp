// Older ".pmf" projects: converted into a workspace beside them, never opened.
#include "project_fixture.h"

namespace nwbtest {
namespace {

using nwb::MsgAnswer;

class PmfImportTest : public ProjectTest {
protected:
    // Imports the text as old.pmf (answering Yes) and answers what reading said.
    int Import(const std::string& text, const char* name = "old.pmf") {
        WriteFile(dir() + name, text);
        ui_.answers = {MsgAnswer::Yes};
        return Open(dir() + name);
    }
};

TEST_F(PmfImportTest, ConvertsIntoAWorkspaceBesideIt) {
    const std::string text = "# an older project\n"
                             "PROJECT = blinky.prj\n"
                             "TARGET = OrvoNB\n"
                             "PROJPATH = " + dir() + "\n"
                             "PROJSRC = " + dir() + "main.s  \\\n"
                             "   \t" + dir() + "util.s \\\n"
                             "\t/elsewhere/lib.s\n"
                             "DEP_1 = a.inc\n"
                             "DEP_2 = b.inc \\\n"
                             "  c.inc\n"
                             "garbage line\n";
    EXPECT_EQ(Import(text), -1);  // the import never opens the project
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text,
              "An older project version has been detected.\nDo you want to convert it to a prj format?");
    EXPECT_EQ(project_.GetWorkspacePath(), dir() + "blinky.nws");
    ASSERT_EQ(project_.GetFileSettings().size(), 3u);
    EXPECT_EQ(project_.GetFileSettings()[0].path, "main.s");
    EXPECT_EQ(project_.GetFileSettings()[1].path, "util.s");
    EXPECT_EQ(project_.GetFileSettings()[2].path, "/elsewhere/lib.s");
    EXPECT_EQ(project_.GetDependencies(), (std::vector<std::string>{"b.inc", "c.inc"}));

    // The written workspace opens.
    ui_.boxes.clear();
    ASSERT_EQ(Open(dir() + "blinky.nws"), 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(project_.GetTarget().chipId, "OrvoNB");
    EXPECT_EQ(project_.GetSourceFileNodes().front().path, dir() + "main.s");
}

TEST_F(PmfImportTest, WithoutProjectKeepsTheFileName) {
    EXPECT_EQ(Import("TARGET = OrvoNB\n"), -1);
    EXPECT_TRUE(nwb::ppath::FileExists(dir() + "old.nws"));
    EXPECT_EQ(project_.GetFileTitle(), "old.nws");
}

// A line of more than 512 characters is taken in pieces of 512: a source name is never longer,
// and what follows the first piece is read as lines of its own.
TEST_F(PmfImportTest, LongLinesAreTakenInPiecesOf512) {
    const std::string head = "PROJSRC = /";
    struct Row {
        size_t nameLength;
        std::string after;  // the rest of the line after the name
        size_t sourceLength;
        const char* target;
    } rows[] = {
        {512 - head.size(), "", 512 - head.size() + 1, ""},
        {513 - head.size(), "", 512 - head.size() + 1, ""},
        {512 - head.size(), "TARGET = OrvoNB", 512 - head.size() + 1, "OrvoNB"},
        {10u << 20, "", 512 - head.size() + 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nameLength);
        project_.Clear();
        EXPECT_EQ(Import(head + std::string(row.nameLength, 's') + row.after + "\n"), -1);
        ASSERT_EQ(project_.GetFileSettings().size(), 1u);
        EXPECT_EQ(project_.GetFileSettings()[0].path.size(), row.sourceLength);
        EXPECT_EQ(project_.GetTarget().chipId, row.target);
    }
}

TEST_F(PmfImportTest, LastLineWithoutLineFeedIsDropped) {
    EXPECT_EQ(Import("TARGET = OrvoNB\nPROJECT = new.prj"), -1);
    EXPECT_TRUE(nwb::ppath::FileExists(dir() + "old.nws"));
    EXPECT_FALSE(nwb::ppath::FileExists(dir() + "new.nws"));
}

TEST_F(PmfImportTest, OptionsGoToTheDriversThatExist) {
    tools_.assembler = tools_.linker = true;
    tools_.CreateAssembler(project_.GetTarget());
    tools_.CreateLinker(project_.GetTarget());
    tools_.madeAssembler->options = {"-old"};
    EXPECT_EQ(Import("TARGET = OrvoNB\nQASM_OPTS = -g -l\nQLINK_OPTS=-m -bad -x\n"), -1);
    EXPECT_EQ(tools_.madeAssembler->calls, std::vector<std::string>{"defaults"});
    EXPECT_EQ(tools_.madeAssembler->options, (nwb::OptionList{"g", "l"}));
    EXPECT_EQ(tools_.madeLinker->calls, std::vector<std::string>{});  // no reset before
    EXPECT_EQ(tools_.madeLinker->options, (nwb::OptionList{"m", "bad", "x"}));
    // The assembler stops at the token it refuses.
    EXPECT_EQ(Import("TARGET = OrvoNB\nQASM_OPTS = -a -bad -c\n"), -1);
    EXPECT_EQ(tools_.madeAssembler->options, (nwb::OptionList{"a", "bad"}));
}

TEST_F(PmfImportTest, DecliningConvertsNothing) {
    WriteFile(dir() + "old.PMF", "TARGET = OrvoNB\n");
    ui_.answers = {MsgAnswer::No};
    EXPECT_EQ(Open(dir() + "old.PMF"), -1);
    EXPECT_FALSE(nwb::ppath::FileExists(dir() + "old.nws"));
}

}  // namespace
}  // namespace nwbtest
