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

TEST_F(FolderOfCodeTest, AddressOutsideAnyObjectGivesNothing) {
    int local = 0;
    EXPECT_EQ(platform::folderOfCode(&local), "");
    EXPECT_EQ(platform::folderOfCode(nullptr), "");
}

}  // namespace
