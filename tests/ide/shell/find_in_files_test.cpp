#include "ide/shell/find_in_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "ide/shell/output_lines.h"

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
    Write(root + "/f.s", "Init x\ninit\nreInit(1)\nINIT(2)\n");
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
        {"match case on, whole word off: the letters as typed, also inside words",
         {1, 0, 0, "*.s", root, "Init"},
         "Searching for 'Init'...\n" + r + "f.s(1):\tInit x\n" + r + "f.s(3):\treInit(1)\n" +
             "\n2 occurrence(s) have been found.\n"},
        {"match case off, whole word on: any letters, between blanks only",
         {0, 1, 0, "*.s", root, "INIT"},
         "Searching for 'INIT'...\n" + r + "f.s(1):\tInit x\n" + r + "f.s(2):\tinit\n" +
             "\n2 occurrence(s) have been found.\n"},
        {"an empty piece names no file",
         {0, 0, 0, ";*.txt;", root, "init"},
         "Searching for 'init'...\n" + r + "e.txt(1):\tinit\n\n1 occurrence(s) have been found.\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.p), c.pane) << c.name;
}

// Lines are read as at most 511 characters besides their line end; a longer
// one shows the box, the rest of its file is skipped and the next file is
// searched. Each case is one folder searched for "init".
TEST_F(FindInFilesTest, LineLimitAndFailingFiles) {
    const std::string x511(511, 'x'), x512(512, 'x');
    std::string manyLines;  // line ends counted across read blocks
    for (int i = 1; i <= 100000; ++i) manyLines += i == 70000 || i == 99999 ? "init\n" : "ab\n";
    struct File {
        const char* name;
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        std::vector<std::string> hits;  // "name(line):\ttext"
        std::vector<std::string> failed;
    } cases[] = {
        {"511 characters fit, also with CR LF and as the last line",
         {{"a.c", "init" + x511.substr(4) + "\ninit" + x511.substr(4) + "\r\ninit" + x511.substr(4)}},
         {"a.c(1):\tinit" + x511.substr(4), "a.c(2):\tinit" + x511.substr(4), "a.c(3):\tinit" + x511.substr(4)},
         {}},
        {"512 characters fail the file; its earlier lines are listed, the next file searched",
         {{"a.c", "init 1\n" + x512 + "\ninit 3\n"}, {"b.c", "init b\n"}},
         {"a.c(1):\tinit 1", "b.c(1):\tinit b"},
         {"a.c"}},
        {"a long line holding the text is not listed",
         {{"a.c", "init" + x512 + "\n"}},
         {},
         {"a.c"}},
        {"a long last line without line end, and one of 512 with CR LF",
         {{"a.c", "init\n" + x512}, {"b.c", "init\r\n" + x512 + "\r\n"}},
         {"a.c(1):\tinit", "b.c(1):\tinit"},
         {"a.c", "b.c"}},
        {"line numbers across read blocks",
         {{"a.c", manyLines}},
         {"a.c(70000):\tinit", "a.c(99999):\tinit"},
         {}},
        {"NUL bytes and CR LF ends",
         {{"a.c", std::string("a\0b init\r\nplain\r\n", 18)}},
         {"a.c(1):\t" + std::string("a\0b init", 8)},
         {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = root + "/case" + std::to_string(n++) + "/";
        for (const File& f : c.files) Write(folder + f.name, f.text);
        int hits = 0;
        const std::string pane = Run({0, 0, 0, "*.c", folder, "init"}, &hits);
        std::string want = "Searching for 'init'...\n";
        for (const std::string& h : c.hits) want += folder + h + "\n";
        want += c.hits.empty() ? "Cannot find the string 'init'\n"
                               : "\n" + std::to_string(c.hits.size()) + " occurrence(s) have been found.\n";
        EXPECT_EQ(pane, want) << c.name;
        std::vector<std::string> boxes;
        for (const std::string& f : c.failed) boxes.push_back("Failed reading file '" + folder + f + " '");
        EXPECT_EQ(out.boxes, boxes) << c.name;
    }
}

// The block search against the line rule itself, line by line, on random
// texts of few letters (both cases, blanks, brackets, CR and LF) with every
// choice of match case and whole word.
TEST_F(FindInFilesTest, AgreesWithTheLineRuleOnRandomText) {
    const char alphabet[] = "aAbB (\r\n\t";
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const unsigned size = next() % 3000;
        for (unsigned i = 0; i < size; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
        std::string what;
        const unsigned length = 1 + next() % 3;
        for (unsigned i = 0; i < length; ++i) what += alphabet[next() % 6];  // no CR, LF or tab
        const std::string folder = root + "/r" + std::to_string(round) + "/";
        Write(folder + "t.c", text);
        for (int matchCase = 0; matchCase < 2; ++matchCase) {
            for (int wholeWord = 0; wholeWord < 2; ++wholeWord) {
                std::string want = "Searching for '" + what + "'...\n";
                int hits = 0, number = 0;
                for (size_t at = 0; at < text.size();) {
                    size_t end = text.find('\n', at);
                    if (end == std::string::npos) end = text.size();
                    std::string line = text.substr(at, end - at);
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    ++number;
                    if (nwb::MatchLine(line, what, matchCase, wholeWord)) {
                        ++hits;
                        want += folder + "t.c(" + std::to_string(number) + "):\t" + line + "\n";
                    }
                    at = end + 1;
                }
                want += hits ? "\n" + std::to_string(hits) + " occurrence(s) have been found.\n"
                             : "Cannot find the string '" + what + "'\n";
                ASSERT_EQ(Run({matchCase, wholeWord, 0, "*.c", folder, what}), want)
                    << "round " << round << " case " << matchCase << " word " << wholeWord;
            }
        }
    }
}

// A file without any line end, however large, fails at its first 512
// characters: nothing of it is held beyond one read block.
TEST_F(FindInFilesTest, ASparseGigabyteFileFailsWithoutBeingHeld) {
    Write(root + "/a.c", "");
    ASSERT_EQ(::truncate((root + "/a.c").c_str(), off_t{1} << 30), 0);
    Write(root + "/b.c", "init\n");
    EXPECT_EQ(Run({0, 0, 0, "*.c", root, "init"}),
              "Searching for 'init'...\n" + root + "/b.c(1):\tinit\n\n1 occurrence(s) have been found.\n");
    EXPECT_EQ(out.boxes, std::vector<std::string>{"Failed reading file '" + root + "/a.c '"});
}

// Whatever fails while a file is searched (here the read-failure box, out
// of memory) is said in the pane; the next files are searched and the
// summary ends it.
TEST_F(FindInFilesTest, AFailureIsReportedAndTheSummaryStillEnds) {
    class FailingBox : public nwb::FindOutput {
    public:
        void Append(const std::string& text) override { pane += text; }
        void ReadFailed(const std::string&) override { throw std::bad_alloc(); }
        std::string pane;
    } failing;
    Write(root + "/a.c", "init\n" + std::string(600, 'x') + "\n");
    Write(root + "/b.c", "init\n");
    nwb::SearchFiles({0, 0, 0, "*.c", root, "init"}, failing, stop);
    EXPECT_EQ(failing.pane, "Searching for 'init'...\n" + root + "/a.c(1):\tinit\nFailed reading file '" + root +
                                "/a.c '\n" + root + "/b.c(1):\tinit\n\n2 occurrence(s) have been found.\n");
}

// A name holding a line feed (or other control bytes, a backslash, bytes that
// are no UTF-8) stays on one pane line, and the line leads back to the file.
TEST_F(FindInFilesTest, OddFileNamesStayOnOneLineAndLeadBackToTheFile) {
    const std::string names[] = {"two\nlines.c", "tab\there.c", "back\\slash.c", std::string("bad\xff\x01.c"),
                                 "caf\xc3\xa9.c"};
    const std::string shown[] = {"two\\nlines.c", "tab\\there.c", "back\\\\slash.c", "bad\\xff\\x01.c",
                                 "caf\xc3\xa9.c"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string folder = root + "/n" + std::to_string(i) + "/";
        Write(folder + names[i], "x\ninit\n");
        const std::string pane = Run({0, 0, 0, "*.c", folder, "init"});
        const std::string line = folder + shown[i] + "(2):\tinit";
        EXPECT_EQ(pane, "Searching for 'init'...\n" + line + "\n\n1 occurrence(s) have been found.\n") << shown[i];
        const auto at = nwb::ParseFindLine(line);
        ASSERT_TRUE(at.has_value()) << shown[i];
        EXPECT_EQ(at->file, folder + names[i]);
        EXPECT_EQ(at->line0, 1);
        EXPECT_TRUE(fs::is_regular_file(at->file)) << shown[i];
    }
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
