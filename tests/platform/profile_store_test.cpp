#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/scratch_folder.h"
#include "platform/profile_store.h"

namespace {

TEST(ProfileStore, NamesMatchWithoutCaseAndValuesKeepTheirText) {
    ScratchFolder scratch("profile-");
    platform::ProfileStore store((scratch.path() / "a" / "b" / "p.ini").string());
    EXPECT_FALSE(store.GetString("Editor", "Tab Size").has_value());
    EXPECT_EQ(store.GetInt("Editor", "Tab Size", 4), 4);
    ASSERT_TRUE(store.WriteInt("Editor", "Tab Size", 8));
    EXPECT_EQ(store.GetInt("editor", "Tab size", 0), 8);
    ASSERT_TRUE(store.WriteInt("EDITOR", "TAB SIZE", 2));  // the same key
    EXPECT_EQ(store.GetInt("Editor", "Tab Size", 0), 2);
    ASSERT_TRUE(store.WriteString("Texts", "Multi", "a=b\nc\\d"));
    EXPECT_EQ(store.GetString("texts", "multi", ""), "a=b\nc\\d");
    ASSERT_TRUE(store.WriteString("Texts", "Empty", ""));
    EXPECT_EQ(store.GetString("Texts", "Empty", "?"), "");
    EXPECT_TRUE(store.DeleteKey("Texts", "Multi"));
    EXPECT_FALSE(store.GetString("Texts", "Multi").has_value());
    // A value that is no number reads as the default.
    store.WriteString("Editor", "Width", "12x");
    EXPECT_EQ(store.GetInt("Editor", "Width", 7), 7);
    // No temporary is left beside the file.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(scratch.path() / "a" / "b"))
        if (e.path().filename().string().find(".tmp") != std::string::npos) ++files;
    EXPECT_EQ(files, 0);
}

// Two stores on one file, as two running programs: each write re-reads the
// file, so neither loses the other's values.
TEST(ProfileStore, TwoWritersLoseNothing) {
    ScratchFolder scratch("profile-");
    std::string path = (scratch.path() / "p.ini").string();
    platform::ProfileStore first(path), second(path);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            platform::ProfileStore& s = w == 0 ? first : second;
            for (int i = 0; i < 50; ++i) s.WriteInt("S" + std::to_string(w), "K" + std::to_string(i), i);
        });
    }
    for (auto& t : writers) t.join();
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(first.GetInt("S" + std::to_string(w), "K" + std::to_string(i), -1), i) << w << " " << i;
}

TEST(ProfileStore, DefaultPathFollowsTheConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(platform::ProfileStore::DefaultPath("nwb"), "/cfg/norvane/nwb.ini");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
