// The converter as a separate process: arguments, messages on standard error,
// exit codes and the exact bytes of the C source it leaves behind.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct PageRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spit(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the program in the current folder with its outputs captured in files
// beside the folder, so they never show up among the files it made.
PageRun runPagegen(const std::vector<std::string>& args, const fs::path& captureFolder) {
    const std::string outPath = (captureFolder / "stdout").string();
    const std::string errPath = (captureFolder / "stderr").string();
    std::vector<char*> argv;
    std::string program = PAGEGEN_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    PageRun run;
    // Spawned rather than forked: a copy of a sanitizer build's address
    // space would make every run slow.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return run;
    run.exitCode = WEXITSTATUS(status);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

// Every regular file under the folder, as relative paths.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file() || e.is_symlink()) names.insert(e.path().lexically_relative(folder).string());
    }
    return names;
}

const std::string kHead =
    "/* THIS IS AN AUTOMATICALLY GENERATED FILE */\r\n"
    "/* DO NOT EDIT - CHANGES MADE TO THIS FILE WILL BE LOST */\r\n"
    "#include <http.h>\r\n";

std::string pageRecord(const std::string& id) {
    return "const struct staticpage " + id + "={(unsigned char *)" + id + "_data,sizeof(" + id + "_data)};\r\n";
}

std::string allByteValues() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// The data lines for the bytes 00 to FF in order: ten to a line.
std::string allByteLines() {
    const char* hex = "0123456789abcdef";
    std::string text;
    for (int b = 0; b < 256; ++b) {
        if (b % 10 == 0) text += "\r\n\t";
        text += std::string("0x") + hex[b >> 4] + hex[b & 15] + ",";
    }
    return text;
}

struct Case {
    const char* title;
    std::map<std::string, std::string> inputs;  // files made before the run
    std::vector<std::string> args;
    int exitCode;
    std::string err;
    std::string outputPath;  // empty: no output expected
    std::string outputBytes;
};

std::vector<Case> cases() {
    const std::string abcPage = kHead + "const unsigned char index_htm_data[] = {\r\n\t0x61,0x62,0x63,};\r\n" +
                                pageRecord("index_htm");
    return {
        {"example", {{"index.htm", "abc"}}, {"index.htm"}, 0, "Opened index.htm\nOpening index_htm.c\n",
         "index_htm.c", abcPage},
        {"empty input", {{"empty.txt", ""}}, {"empty.txt"}, 0, "Opened empty.txt\nOpening empty_txt.c\n",
         "empty_txt.c", kHead + "const unsigned char empty_txt_data[] = {};\r\n" + pageRecord("empty_txt")},
        {"ten bytes", {{"ten.bin", "0123456789"}}, {"ten.bin"}, 0, "Opened ten.bin\nOpening ten_bin.c\n",
         "ten_bin.c",
         kHead + "const unsigned char ten_bin_data[] = {\r\n\t0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,};\r\n" +
             pageRecord("ten_bin")},
        {"eleven bytes", {{"k.raw", "ABCDEFGHIJK"}}, {"k.raw"}, 0, "Opened k.raw\nOpening k_raw.c\n", "k_raw.c",
         kHead +
             "const unsigned char k_raw_data[] = {\r\n\t0x41,0x42,0x43,0x44,0x45,0x46,0x47,0x48,0x49,0x4a,"
             "\r\n\t0x4b,};\r\n" +
             pageRecord("k_raw")},
        {"every byte value", {{"all.gif", allByteValues()}}, {"all.gif"}, 0, "Opened all.gif\nOpening all_gif.c\n",
         "all_gif.c", kHead + "const unsigned char all_gif_data[] = {" + allByteLines() + "};\r\n" + pageRecord("all_gif")},
        {"input in a folder, output beside it", {{"web/page.html", "\n"}}, {"web/page.html"}, 0,
         "Opened web/page.html\nOpening web/page_html.c\n", "web/page_html.c",
         kHead + "const unsigned char page_html_data[] = {\r\n\t0x0a,};\r\n" + pageRecord("page_html")},
        {"output folder made, input folder ignored", {{"web/index.htm", "abc"}}, {"out", "web/index.htm"}, 0,
         "Opened web/index.htm\nOpening out/index_htm.c\n", "out/index_htm.c", abcPage},
        {"backslash separators", {{"web/index.htm", "abc"}}, {"web\\index.htm"}, 0,
         "Opened web/index.htm\nOpening web/index_htm.c\n", "web/index_htm.c", abcPage},
        {"backslashes with an output folder", {{"web/index.htm", "abc"}}, {"gen\\", "web\\index.htm"}, 0,
         "Opened web/index.htm\nOpening gen//index_htm.c\n", "gen/index_htm.c", abcPage},
        {"missing input", {}, {"nothere.htm"}, 2, "Unable to open nothere.htm\n", "", ""},
        {"missing input with an output folder", {}, {"out", "nothere.htm"}, 2, "Unable to open nothere.htm\n", "",
         ""},
        {"a folder as input", {{"site.d/x.htm", "abc"}}, {"site.d"}, 2, "Unable to open site.d\n", "", ""},
        {"no dot", {{"README", "abc"}}, {"README"}, 4, "Opened README\nCan't find the '.' in README\n", "", ""},
        {"dot in a folder name only", {{"web.d/page", "abc"}}, {"web.d/page"}, 4,
         "Opened web.d/page\nCan't find the '.' in web.d/page\n", "", ""},
        {"output folder's parent missing", {{"index.htm", "abc"}}, {"no/such", "index.htm"}, 3,
         "Opened index.htm\nUnable to open no/such/index_htm.c\n", "", ""},
        {"output folder is a file", {{"index.htm", "abc"}, {"plain.txt", "x"}}, {"plain.txt", "index.htm"}, 3,
         "Opened index.htm\nUnable to open plain.txt/index_htm.c\n", "", ""},
    };
}

class PagegenRunTest : public testing::Test {
protected:
    ScratchFolder scratch_{"pagegen-"};
    fs::path work_ = scratch_.path() / "work";
    void SetUp() override {
        fs::create_directories(work_);
        fs::current_path(work_);
    }
};

// One test per case, so that the runs spread over the test workers.
class PagegenCaseTest : public PagegenRunTest, public testing::WithParamInterface<Case> {};

TEST_P(PagegenCaseTest, ConvertsAsTheTableSays) {
    const Case& c = GetParam();
    std::set<std::string> expectedFiles;
    for (const auto& [name, bytes] : c.inputs) {
        spit(work_ / name, bytes);
        expectedFiles.insert(fs::path(name).lexically_normal().string());
    }
    const PageRun run = runPagegen(c.args, scratch_.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    if (!c.outputPath.empty()) {
        expectedFiles.insert(c.outputPath);
        EXPECT_EQ(slurp(work_ / c.outputPath), c.outputBytes);
    }
    // Nothing else is left behind, no work file either.
    EXPECT_EQ(filesUnder(work_), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Table, PagegenCaseTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.title;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(PagegenRunTest, UsageForNoArgumentsOrThree) {
    const std::string usage = "pagegen <filename.ext>  or\npagegen <output directory> <filename.ext>\n";
    spit(work_ / "a.htm", "abc");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"out", "a.htm", "b.htm"}}) {
        const PageRun run = runPagegen(args, scratch_.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, usage);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(filesUnder(work_), std::set<std::string>{"a.htm"});
}

TEST_F(PagegenRunTest, FailedRunLeavesTheOldOutputIntact) {
    const std::string old = "/* an older page */\r\n";
    {
        SCOPED_TRACE("input read fails midway");
        // Reading a process's own memory from offset 0 fails after the open.
        fs::create_symlink("/proc/self/mem", work_ / "index.htm");
        spit(work_ / "index_htm.c", old);
        const PageRun run = runPagegen({"index.htm"}, scratch_.path());
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "Opened index.htm\nOpening index_htm.c\nUnable to open index_htm.c\n");
        EXPECT_EQ(slurp(work_ / "index_htm.c"), old);
        EXPECT_EQ(filesUnder(work_), (std::set<std::string>{"index.htm", "index_htm.c"}));
    }
    {
        SCOPED_TRACE("output name taken by a folder");
        spit(work_ / "out/logo.png", "abc");
        fs::create_directories(work_ / "out/logo_png.c/keep");
        const PageRun run = runPagegen({"out/logo.png"}, scratch_.path());
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.err, "Opened out/logo.png\nOpening out/logo_png.c\nUnable to open out/logo_png.c\n");
        EXPECT_TRUE(fs::is_directory(work_ / "out/logo_png.c/keep"));
        EXPECT_EQ(filesUnder(work_ / "out"), std::set<std::string>{"logo.png"});
    }
}

}  // namespace
