/*
 * Creates folder paths inside a scratch folder and checks the result on disk, covering missing
 * levels, odd spelling, paths blocked by a plain file, and the mode that new folders get.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/scratch_folder.h"
#include "platform/folder_path.h"

namespace {

namespace fs = std::filesystem;

TEST(CreateFolderPath, CreatesEveryMissingLevel) {
    ScratchFolder scratch("folders-");
    const std::string root = scratch.path().string();
    fs::create_directory(root + "/one");
    std::ofstream(root + "/file") << "x";
    struct Case {
        std::string path;
        bool want;
        std::string mustExist;
    } cases[] = {
        {root + "/one/two/three", true, root + "/one/two/three"},  // two levels made below one that exists
        {"  " + root + "/blank/ ", true, root + "/blank"},         // blanks and a trailing '/' ignored
        {root + "/one//", true, root + "/one"},
        {root + "/file", false, ""},                               // a file, not a folder
        {root + "/file/below", false, ""},
        {"rel/sub", true, root + "/rel/sub"},                      // relative: in the current folder
        {"", false, ""},
        {"   ", false, ""},
        {"/", true, "/"},
    };
    // The rows run in order on one shared tree, and the relative row expects the scratch folder to
    // be the current one.
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.path + "'");
        EXPECT_EQ(platform::CreateFolderPath(c.path), c.want);
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(fs::is_directory(c.mustExist));
        }
    }
    // The two refused rows that go through this file must not have replaced it with a folder.
    EXPECT_TRUE(fs::is_regular_file(root + "/file"));
}

TEST(CreateFolderPath, NewFoldersFollowTheUmask) {
    ScratchFolder scratch("folders-");
    // The umask belongs to the whole process, so it is put back before any assertion can leave the
    // test.
    const mode_t old = ::umask(027);
    const bool made = platform::CreateFolderPath(scratch.path().string() + "/a/b");
    ::umask(old);
    ASSERT_TRUE(made);
    struct stat st;
    ASSERT_EQ(::stat((scratch.path() / "a/b").c_str(), &st), 0);
    // 0777 with the bits of 027 taken away leaves 0750, here read from the deepest folder.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

}  // namespace
