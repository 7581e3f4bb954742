#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/shell/nwb_app.h"

namespace {

class NwbAppTest : public ::testing::Test {
protected:
    NwbAppTest() : scratch("nwb-app-"), profile((scratch.path() / "cfg" / "nwb.ini").string()) {}
    ScratchFolder scratch;
    platform::ProfileStore profile;
};

// Two starts with the user's changes in between: the reset values come back,
// the user's choices stay.
TEST_F(NwbAppTest, EditorDefaultsOverTwoStarts) {
    {
        nwb::CNwbApp app(profile);
        app.InitProfile();
    }
    EXPECT_EQ(profile.GetInt("Editor", "TreatHFileAsASM", -1), 0);
    EXPECT_EQ(profile.GetInt("Editor\\ASM Files", "Chroma", -1), 1);
    EXPECT_EQ(profile.GetString("Editor\\ASM Files", "Extra word chars", "?"), ".$");
    EXPECT_FALSE(profile.GetString("Editor\\C Files", "Extra word chars").has_value());
    EXPECT_EQ(profile.GetString("Editor\\C Files", "Comment Start 2", "?"), "/*");

    profile.WriteInt("Editor", "CurrentTypeFileIndex", 2);
    profile.WriteInt("Editor\\ASM Files", "Chroma", 0);
    profile.WriteInt("Editor", "TreatHFileAsASM", 1);
    profile.WriteString("Editor\\ASM Files", "Keywords", "mine.ini");
    // Another program's key in the same file is kept by every write.
    profile.WriteString("Other", "Key", "value");
    {
        nwb::CNwbApp app(profile);
        app.InitProfile();
    }
    EXPECT_EQ(profile.GetInt("Editor", "CurrentTypeFileIndex", -1), 0);
    EXPECT_EQ(profile.GetInt("Editor\\ASM Files", "Chroma", -1), 0);
    EXPECT_EQ(profile.GetInt("Editor", "TreatHFileAsASM", -1), 1);
    EXPECT_EQ(profile.GetString("Editor\\ASM Files", "Keywords", "?"), "asm.ini");
    EXPECT_EQ(profile.GetString("Other", "Key", "?"), "value");

    // A start that changes nothing leaves the file as it is: not replaced, not touched.
    const auto before = std::filesystem::last_write_time(profile.Path());
    struct stat old {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &old), 0);
    {
        nwb::CNwbApp app(profile);
        app.InitProfile();
    }
    struct stat now {};
    ASSERT_EQ(::stat(profile.Path().c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(std::filesystem::last_write_time(profile.Path()), before);
}

TEST(CommandLine, OnePathRule) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* path;  // null: nothing to open
        bool project;
    };
    const Case cases[] = {
        {"none", {"nwb"}, nullptr, false},
        {"quoted workspace", {"nwb", "\"/home/u/p/demo.nws\""}, "/home/u/p/demo.nws", true},
        {"unquoted workspace", {"nwb", "/home/u/p/demo.nws"}, "/home/u/p/demo.nws", true},
        {"upper-case extension", {"nwb", "/home/u/p/DEMO.NWS"}, "/home/u/p/DEMO.NWS", true},
        {"no extension", {"nwb", "/home/u/p/demo"}, "/home/u/p/demo.nws", true},
        {"source with drive", {"nwb", "/home/u/p/main.c"}, "/home/u/p/main.c", false},
        {"relative source", {"nwb", "src/main.c"}, "/start/src/main.c", false},
        {"two paths are one", {"nwb", "/a/x.c", "/b/y.c"}, "/a/x.c /b/y.c", false},
        {"blank inside quotes", {"nwb", "\"/a b/p.nws\""}, "/a b/p.nws", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = nwb::InterpretCommandLine(c.args, "/start");
        if (!c.path) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->path, c.path);
        EXPECT_EQ(r->project, c.project);
    }
}

TEST_F(NwbAppTest, RecentFileWhoseFileWasDeletedIsRemoved) {
    shelltest::FakeDocuments docs;
    docs.openable["/p/a.c"] = true;
    docs.openable["/p/b.c"] = true;
    nwb::CNwbApp app(profile);
    app.InitProfile();
    EXPECT_TRUE(app.OpenDocumentFileAddMRU(docs, "/p/a.c"));
    EXPECT_TRUE(app.OpenDocumentFileAddMRU(docs, "/p/b.c"));
    EXPECT_FALSE(app.OpenDocumentFileAddMRU(docs, "/p/missing.c"));
    ASSERT_EQ(app.GetRecentFiles().Entries(), (std::vector<std::string>{"/p/b.c", "/p/a.c"}));

    // Opening the second entry moves it to the top.
    EXPECT_TRUE(app.OnOpenRecentFile(57617, docs));
    EXPECT_EQ(app.GetRecentFiles().Entries(), (std::vector<std::string>{"/p/a.c", "/p/b.c"}));
    // b.c is deleted: the attempt removes it.
    docs.openable.erase("/p/b.c");
    EXPECT_FALSE(app.OnOpenRecentFile(57617, docs));
    EXPECT_EQ(app.GetRecentFiles().Entries(), std::vector<std::string>{"/p/a.c"});
    app.ExitInstance();

    nwb::CNwbApp again(profile);
    again.InitProfile();
    EXPECT_EQ(again.GetRecentFiles().Entries(), std::vector<std::string>{"/p/a.c"});
}

// The recent lists that the exit cannot write join the exit's failures with
// their cause; an exit that changed nothing has nothing to say.
TEST_F(NwbAppTest, RecentListsTheExitCannotWriteAreNamedWithTheirCause) {
    std::ofstream((scratch.path() / "cfg").string()) << "a plain file where the settings folder belongs";
    shelltest::FakeDocuments docs;
    docs.openable["/p/a.c"] = true;
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "a file opened" : "nothing changed");
        nwb::CNwbApp app(profile);
        app.InitProfile();
        if (opened) {
            ASSERT_TRUE(app.OpenDocumentFileAddMRU(docs, "/p/a.c"));
        }
        nwb::SettingsWriteFailures failures;
        EXPECT_EQ(app.ExitInstance(&failures), 0);
        if (!opened) {
            EXPECT_TRUE(failures.Empty());
            continue;
        }
        EXPECT_EQ(failures.Text(), std::string(nwb::kSettingsNotSavedText) + "\n" + profile.Path() +
                                       ": cannot create a file in " + (scratch.path() / "cfg").string() +
                                       ": Not a directory");
    }
}

TEST_F(NwbAppTest, RecentProjectsKeepFourNewestFirst) {
    nwb::CNwbApp app(profile);
    app.InitProfile();
    ASSERT_NE(app.GetRecentProjects(), nullptr);
    for (const char* p : {"/a.nws", "/b.nws", "/c.nws", "/d.nws", "/e.nws", "/c.nws"}) app.AddToRecentProjectList(p);
    EXPECT_EQ(app.GetRecentProjects()->Entries(),
              (std::vector<std::string>{"/c.nws", "/e.nws", "/d.nws", "/b.nws"}));
    app.ExitInstance();
    EXPECT_EQ(profile.GetString("Recent Project List", "Project1", "?"), "/c.nws");
    EXPECT_EQ(profile.GetString("Recent Project List", "project4", "?"), "/b.nws");
}

}  // namespace
