#include "platform/paths.h"

#include "platform/dynlib.h"
#include "scratchfixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PathsTest, FolderOfKeepsEverythingUpToTheLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"/opt/tools/bin/qasm", "/opt/tools/bin/"},
        {"a/b/c.txt", "a/b/"},
        {"c.txt", ""},
        {"", ""},
        {"/x", "/"},
        {"dir/", "dir/"},
        {"./m.so", "./"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::folderOf(c.path), c.folder) << c.path;
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int localFunction() {
    return 42;
}

using FolderOfCodeTest = ScratchFolderTest;  // runs from a folder unrelated to the program

TEST_F(FolderOfCodeTest, ProgramFolderIsAbsoluteWhereverWeRun) {
    std::string folder = platform::folderOfCode(reinterpret_cast<const void*>(&localFunction));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(sameFile(folder + "platform_tests", "/proc/self/exe")) << folder;
}

TEST_F(FolderOfCodeTest, SharedObjectFolderHoldsThatObject) {
    std::string error;
    platform::LibraryHandle libc = platform::libraryOpen("libc.so.6", &error);
    ASSERT_NE(libc, nullptr) << error;
    void* symbol = platform::librarySymbol(libc, "getpid");
    ASSERT_NE(symbol, nullptr);
    std::string folder = platform::folderOfCode(symbol);
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(exists(folder + "libc.so.6")) << folder;
    platform::libraryClose(libc);
}

// The one spelling of a place: relative paths from the base, "." steps and
// repeated separators gone, ".." as the system takes it; links kept.
TEST(PathsTest, NormalPathIsAbsoluteAndNormal) {
    struct Case {
        const char* path;
        const char* base;
        const char* normal;
    };
    const Case cases[] = {
        {"./demo.nws", "/home/u/proj", "/home/u/proj/demo.nws"},
        {"../proj/demo.nws", "/home/u/other", "/home/u/proj/demo.nws"},
        {"../proj/demo.nws", "/home/u/other/", "/home/u/proj/demo.nws"},
        {"/home/u/proj//demo.nws", "/elsewhere", "/home/u/proj/demo.nws"},
        {"//home///u/./proj/.//demo.nws", "", "/home/u/proj/demo.nws"},
        {"demo.nws", "/home/u//proj/./", "/home/u/proj/demo.nws"},
        {"/home/u/proj/", "", "/home/u/proj/"},
        {"/home/u/proj/.", "", "/home/u/proj/"},
        {"/home/u/proj/src/..", "", "/home/u/proj/"},
        {"/../../x", "", "/x"},
        {"/", "", "/"},
        {"/.", "", "/"},
        {"/home/caf\xc3\xa9/./pr\xc3\xb8j//a.s", "", "/home/caf\xc3\xa9/pr\xc3\xb8j/a.s"},
        {"", "/home/u", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::normalPath(c.path, c.base), c.normal) << c.path << " from " << c.base;
}

// Without a base the current folder is the one it is taken from; a relative base is itself taken
// from the current folder.
TEST_F(FolderOfCodeTest, NormalPathTakesARelativePathFromTheCurrentFolder) {
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(platform::normalPath("./a//b.s"), std::string(here) + "/a/b.s");
    EXPECT_EQ(platform::normalPath("b.s", "sub/./"), std::string(here) + "/sub/b.s");
}

// ".." after a linked folder leads up from the folder the link names, as the
// system opens such a path: the normal path names the same file. A link is
// otherwise kept as spelled.
TEST_F(FolderOfCodeTest, NormalPathStepsUpFromALinkedFolderAsTheSystemDoes) {
    char here[PATH_MAX];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    const std::string root = here;
    ASSERT_EQ(::mkdir("real", 0755), 0);
    ASSERT_EQ(::mkdir("real/deep", 0755), 0);
    touch("real/sibling.s");
    touch("beside.s");
    ASSERT_EQ(::symlink("real/deep", "linked"), 0);
    EXPECT_EQ(platform::normalPath("linked/../sibling.s"), root + "/real/sibling.s");
    EXPECT_TRUE(sameFile(platform::normalPath("linked/../sibling.s"), "linked/../sibling.s"));
    EXPECT_EQ(platform::normalPath("linked/./x/../y.s"), root + "/linked/y.s");
    EXPECT_EQ(platform::normalPath("real/deep/../../beside.s"), root + "/beside.s");
}

TEST_F(FolderOfCodeTest, AddressOutsideAnyObjectGivesNothing) {
    int local = 0;
    EXPECT_EQ(platform::folderOfCode(&local), "");
    EXPECT_EQ(platform::folderOfCode(nullptr), "");
}

}  // namespace
