/*
 * Splits paths into drive, folder, name and extension and joins them back to the exact input, then
 * checks the two helpers that put a folder in front of a name.
 */
#include <gtest/gtest.h>

#include "ide/shell/split_path.h"

namespace {

TEST(SplitPath, SplitsAndRejoins) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // The root slash counts as the drive, and the last dot starts the extension, so archive.tar.gz
    // gives archive.tar and .gz.
    const Case cases[] = {
        {"/home/u/proj/main.c", "/", "home/u/proj/", "main", ".c"},
        {"main.c", "", "", "main", ".c"},
        {"sub/dir/name", "", "sub/dir/", "name", ""},
        {"/a.b/c", "/", "a.b/", "c", ""},
        {"/x/archive.tar.gz", "/", "x/", "archive.tar", ".gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        nwb::CSplitPath sp(c.path);
        EXPECT_EQ(sp.GetDrive(), c.drive);
        EXPECT_EQ(sp.GetDir(), c.dir);
        EXPECT_EQ(sp.GetFileName(), c.name);
        EXPECT_EQ(sp.GetExtension(), c.ext);
        EXPECT_EQ(sp.MakePath(), c.path);
    }
}

TEST(SplitPath, AbsoluteAndCombined) {
    std::string p = "main.c";
    nwb::MakeAbsolutePath(p, "/proj/");
    EXPECT_EQ(p, "/proj/main.c");
    p = "/x/main.c";
    nwb::MakeAbsolutePath(p, "/proj/");
    EXPECT_EQ(p, "/x/main.c");
    // An empty path becomes the folder itself.
    p = "";
    nwb::MakeAbsolutePath(p, "/proj/");
    EXPECT_EQ(p, "/proj/");

    // The joining slash is added just when the folder lacks one.
    for (const char* folder : {"/a", "/a/"}) {
        std::string name = "name";
        nwb::CombinePath(name, folder);
        EXPECT_EQ(name, "/a/name") << folder;
    }
    std::string name = "name";
    nwb::CombinePath(name, "");
    EXPECT_EQ(name, "name");
}

}  // namespace
