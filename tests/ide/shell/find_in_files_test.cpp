#include "ide/shell/find_in_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using nwb::FindParameters;

class RecordingOutput : public nwb::FindOutput {
public:
    void Append(const std::string& text) override { pane += text; }
    void ReadFailed(const std::string& message) override { boxes.push_back(message); }
    std::string pane;
    std::vector<std::string> boxes;
};

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class FindInFilesTest : public ::testing::Test {
protected:
    FindInFilesTest() : scratch("nwb-find-"), root(scratch.path().string()) {}
    std::string Run(FindParameters p, int* hits = nullptr) {
        out = RecordingOutput{};
        int n = nwb::SearchFiles(p, out, stop);
        if (hits) *hits = n;
        return out.pane;
    }
    ScratchFolder scratch;
    std::string root;
    std::atomic<int> stop{0};
    RecordingOutput out;
};

TEST(FindMatchLine, WholeWordCaseAndEmptyText) {
    struct Case {
        const char* line;
        const char* what;
        bool matchCase, wholeWord, hit;
    } cases[] = {
        {"call init now", "init", false, true, true},    // before a blank
        {"call init(1)", "init", false, true, false},    // before "(": no white space
        {"reinit", "init", false, true, false},          // inside a longer word
        {"init", "init", false, true, true},             // the whole line
        {"x\tinit\r", "init", false, true, true},        // tab before, CR after
        {"init(x) init", "init", false, true, true},     // the second place counts
        {"\xA0init", "init", false, true, false},        // bytes above 127 are no blanks
        {"CALL Init", "init", false, false, true},       // letters without case
        {"CALL Init", "init", true, false, false},       // match case
        {"CALL init", "init", true, false, true},
        {"anything", "", false, false, true},            // empty text: every line
        {"", "", false, false, true},
        {"in", "init", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nwb::MatchLine(c.line, c.what, c.matchCase, c.wholeWord), c.hit) << c.line << " / " << c.what;
}

TEST(FindMatchFileName, WildcardsAndCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool hit;
    } cases[] = {
        {"a.c", "*.c", true},      {"a.C", "*.c", false},  // names as the file system spells them
        {"a.cpp", "*.c", false},   {"Makefile", "*.*", true}, {"a.b.c", "*.c", true},
        {"ab.s", "a?.s", true},    {"abc.s", "a?.s", false}, {"x", "*", true},
        {"a.c", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(nwb::MatchFileName(c.name, c.pattern), c.hit) << c.name << " " << c.pattern;
}

// The worker's search on one tree, case by case: the exact pane text.
TEST_F(FindInFilesTest, SearchesTheTreeAsTheCasesSay) {
    Write(root + "/a.c", "int init = 0;\ninit(x);\nreinit\n");
    Write(root + "/b.h", "init init init\n");
    Write(root + "/sub/c.c", "x init\ny");
    Write(root + "/sub/d.h", "no hit here\nlast init");  // last line without an end
    Write(root + "/e.txt", "init\n");
    const std::string r = root + "/";
    struct Case {
        const char* name;
        FindParameters p;
        std::string pane;
    } cases[] = {
        {"whole word, .c before .h, one line per line",
         {0, 1, 0, "*.c;*.h", root, "init"},
         "Searching for 'init'...\n" + r + "a.c(1):\tint init = 0;\n" + r + "b.h(1):\tinit init init\n" +
             "\n2 occurrence(s) have been found.\n"},
        {"subfolders: every .c before any .h; the last line without end",
         {0, 0, 1, "*.c;*.h", root + "/", "init"},
         "Searching for 'init'...\n" + r + "a.c(1):\tint init = 0;\n" + r + "a.c(2):\tinit(x);\n" + r +
             "a.c(3):\treinit\n" + r + "sub/c.c(1):\tx init\n" + r + "b.h(1):\tinit init init\n" + r +
             "sub/d.h(2):\tlast init\n" + "\n6 occurrence(s) have been found.\n"},
        {"no match",
         {1, 0, 1, "*.c", root, "INIT"},
         "Searching for 'INIT'...\nCannot find the string 'INIT'\n"},
        {"an empty piece names no file",
         {0, 0, 0, ";*.txt;", root, "init"},
         "Searching for 'init'...\n" + r + "e.txt(1):\tinit\n\n1 occurrence(s) have been found.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.p), c.pane) << c.name;
}

TEST_F(FindInFilesTest, LongLinesNulBytesAndCarriageReturns) {
    std::string longLine(100000, 'x');
    longLine.replace(99990, 4, "init");
    Write(root + "/long.c", "first\n" + longLine + "\nafter init\n");
    Write(root + "/nul.c", std::string("a\0b init\r\nplain\r\n", 18));
    int hits = 0;
    const std::string pane = Run({0, 0, 0, "*.c", root, "init"}, &hits);
    EXPECT_EQ(hits, 3);
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_NE(pane.find(root + "/long.c(2):\t" + longLine + "\n"), std::string::npos);
    EXPECT_NE(pane.find(root + "/long.c(3):\tafter init\n"), std::string::npos);
    EXPECT_NE(pane.find(root + "/nul.c(1):\t" + std::string("a\0b init", 8) + "\n"), std::string::npos);
}

TEST_F(FindInFilesTest, LinkLoopsUnreadableFilesAndReadErrors) {
    Write(root + "/top/a.c", "init\n");
    fs::create_directory_symlink(root + "/top", root + "/top/loop");  // a loop when followed
    fs::create_symlink(root + "/top/a.c", root + "/top/link.c");     // a link to a file is a file
    Write(root + "/top/locked.c", "init\n");
    ::chmod((root + "/top/locked.c").c_str(), 0);
    // Opens, but reading at offset 0 fails: a real read error.
    fs::create_symlink("/proc/self/mem", root + "/top/mem.c");
    int hits = 0;
    Run({0, 0, 1, "*.c", root + "/top", "init"}, &hits);
    const bool root_user = ::geteuid() == 0;  // root reads a file without permissions
    EXPECT_EQ(hits, root_user ? 3 : 2);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0], "Failed reading file '" + root + "/top/mem.c '");
}

TEST_F(FindInFilesTest, StopRequestEndsWithTheCancelLine) {
    Write(root + "/a.c", "init\n");
    stop = 1;
    int hits = 0;
    EXPECT_EQ(Run({0, 0, 0, "*.c", root, "init"}, &hits),
              "Searching for 'init'...\n\nTool execution cancel by user.\n");
    EXPECT_EQ(hits, 0);
}

TEST_F(FindInFilesTest, CollectionKeepsDuplicatesAndSkipsPipes) {
    Write(root + "/a.c", "x\n");
    ::mkfifo((root + "/pipe.c").c_str(), 0600);  // reading would wait forever
    auto files = nwb::CollectFiles(root + "/", "*.c;*.*", false, stop);
    EXPECT_EQ(files, (std::vector<std::string>{root + "/a.c", root + "/a.c"}));
    EXPECT_TRUE(nwb::CollectFiles(root + "/missing/", "*.c", true, stop).empty());
}

}  // namespace
