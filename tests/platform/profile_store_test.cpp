#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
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

std::string Text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A profile reached through links keeps its links: the file they lead to
// gets every value. A profile that is no regular file (a FIFO, a device) is
// read as empty without waiting and is never written or replaced.
TEST(ProfileStore, LinksAreFollowedAndFifosAndDevicesAreLeftAlone) {
    namespace fs = std::filesystem;
    enum class Kind { Linked, Refused };
    const struct {
        const char* name;
        Kind kind;
        std::function<void(const fs::path& dir)> make;  // makes dir/nwb.ini
        const char* target;                             // where a followed link lands, from dir
    } cases[] = {
        {"link", Kind::Linked,
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             std::ofstream(d / "real" / "nwb.ini") << "[Old]\nKey=kept\n";
             fs::create_symlink("real/nwb.ini", d / "nwb.ini");
         },
         "real/nwb.ini"},
        {"link to a link", Kind::Linked,
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             std::ofstream(d / "real" / "settings") << "[Old]\nKey=kept\n";
             fs::create_symlink(d / "real" / "settings", d / "middle");
             fs::create_symlink("middle", d / "nwb.ini");
         },
         "real/settings"},
        {"dangling link", Kind::Linked,
         [](const fs::path& d) {
             fs::create_directory(d / "real");
             fs::create_symlink("real/new.ini", d / "nwb.ini");
         },
         "real/new.ini"},
        {"FIFO", Kind::Refused, [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "nwb.ini").c_str(), 0600), 0); },
         nullptr},
        {"link to a FIFO", Kind::Refused,
         [](const fs::path& d) {
             ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
             fs::create_symlink("pipe", d / "nwb.ini");
         },
         nullptr},
        {"link to a device", Kind::Refused, [](const fs::path& d) { fs::create_symlink("/dev/null", d / "nwb.ini"); },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch("profile-");
        const fs::path dir = scratch.path();
        c.make(dir);
        const fs::path path = dir / "nwb.ini";
        const bool wasLink = fs::is_symlink(path);
        platform::ProfileStore store(path.string());
        // Run apart, so that a store waiting on a FIFO fails the case instead of holding the test.
        auto run = std::async(std::launch::async, [&] {
            const bool readEmpty = !store.GetString("Editor", "Case").has_value();
            const bool wrote = store.WriteInt("Editor", "Case", 1);
            return std::make_pair(readEmpty, wrote);
        });
        if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the store waits on the profile";
            // A writer that comes and goes ends each wait.
            do {
                const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            } while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
        }
        const auto [readEmpty, wrote] = run.get();
        EXPECT_TRUE(readEmpty);
        EXPECT_EQ(fs::is_symlink(path), wasLink);
        if (c.kind == Kind::Linked) {
            EXPECT_TRUE(wrote);
            const std::string text = Text(dir / c.target);
            EXPECT_NE(text.find("[Editor]\nCase=1\n"), std::string::npos) << text;
            EXPECT_EQ(store.GetInt("Editor", "Case", 0), 1);
            if (fs::exists(dir / "real" / "nwb.ini")) {
                EXPECT_EQ(store.GetString("Old", "Key", ""), "kept");
            }
        } else {
            EXPECT_FALSE(wrote);
            EXPECT_FALSE(fs::is_regular_file(path));
            EXPECT_FALSE(store.GetString("Editor", "Case").has_value());
        }
        // Nothing is left beside the profile but the lock file.
        for (auto& e : fs::recursive_directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// An update that changes nothing leaves the file untouched; a read sees
// another writer's change at once.
TEST(ProfileStore, WritesOnlyWhatChangedAndReadsSeeOtherWriters) {
    ScratchFolder scratch("profile-");
    const std::string path = (scratch.path() / "p.ini").string();
    platform::ProfileStore mine(path), other(path);
    ASSERT_TRUE(mine.Update([](platform::ProfileEdit& e) {
        e.WriteInt("A", "One", 1);
        e.WriteString("A", "Two", "2");
        EXPECT_EQ(e.GetInt("a", "one", 0), 1);  // the edit sees its own changes
    }));
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    EXPECT_TRUE(mine.WriteInt("A", "One", 1));
    EXPECT_TRUE(mine.DeleteKey("A", "Absent"));
    struct stat same {};
    ASSERT_EQ(::stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, first.st_ino);
    EXPECT_EQ(same.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    EXPECT_EQ(mine.GetInt("A", "One", 0), 1);
    ASSERT_TRUE(other.WriteString("A", "Two", "two"));
    EXPECT_EQ(mine.GetString("A", "Two", ""), "two");
    // Even a change in place of the same length, once the file clock (a tick of a few ms) has moved on.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(path, std::ios::in | std::ios::out) << "[A]\nOne=7\n";
    EXPECT_EQ(mine.GetInt("A", "One", 0), 7);
}

// A change that cannot be written answers false with the system's reason,
// naming the folder where no file could be made, and keeps the old file whole
// (a writable file in such a folder is written in place);
// the same profile still takes an update that changes nothing (nothing is
// lost). The first rows fail whoever runs them, the rest only an ordinary user.
TEST(ProfileStore, AChangeThatCannotBeWrittenSaysWhyAndKeepsTheOldFile) {
    namespace fs = std::filesystem;
    ScratchFolder scratch("profile-");
    const fs::path root = scratch.path();
    const std::string kOld = "[Editor]\nTab Size=4\n";
    struct Case {
        const char* what;
        const char* file;  // below the scratch folder
        void (*setup)(const fs::path& root);
        const char* reason;  // "@" stands for the scratch folder; none: written, in place
        bool ordinaryUser;
    };
    const Case cases[] = {
        {"the settings folder is a plain file", "plain/norvane/nwb.ini",
         [](const fs::path& r) { std::ofstream(r / "plain") << "x"; },
         "cannot create the folder @/plain/norvane: Not a directory", false},
        {"a folder at the file's path", "dir/nwb.ini", [](const fs::path& r) { fs::create_directories(r / "dir" / "nwb.ini"); },
         "Is a directory", false},
        {"no room for the text", "full/nwb.ini",
         [](const fs::path& r) {
             fs::create_directory(r / "full");
             std::ofstream(r / "full" / "nwb.ini") << "[Editor]\nTab Size=4\n";
         },
         "File too large", false},
        {"a read-only file", "ro/nwb.ini",
         [](const fs::path& r) {
             fs::create_directory(r / "ro");
             std::ofstream(r / "ro" / "nwb.ini") << "[Editor]\nTab Size=4\n";
             ::chmod((r / "ro" / "nwb.ini").c_str(), 0444);
         },
         "Permission denied", true},
        {"an unwritable folder", "shut/nwb.ini",
         [](const fs::path& r) {
             fs::create_directory(r / "shut");
             std::ofstream(r / "shut" / "nwb.ini") << "[Editor]\nTab Size=4\n";
             ::chmod((r / "shut").c_str(), 0555);
         },
         "cannot create a file in @/shut: Permission denied", true},
        {"an unwritable folder with its lock file", "shutlock/nwb.ini",
         [](const fs::path& r) {
             fs::create_directory(r / "shutlock");
             std::ofstream(r / "shutlock" / "nwb.ini") << "[Editor]\nTab Size=4\n";
             std::ofstream(r / "shutlock" / "nwb.ini.lock");
             ::chmod((r / "shutlock").c_str(), 0555);
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup(root);
        const std::string path = (root / c.file).string();
        const auto attempt = [&path, full = std::string(c.file).rfind("full", 0) == 0] {
            platform::ProfileStore store(path);
            std::string reason;
            bool wrote;
            {
                std::optional<ScopedFileSizeLimit> noRoom;
                if (full) noRoom.emplace(1);
                wrote = store.Update([](platform::ProfileEdit& e) { e.WriteInt("Editor", "Tab Size", 7); }, &reason);
            }
            const bool same = store.Update([](platform::ProfileEdit& e) { e.WriteInt("Editor", "Tab Size", 4); });
            return std::string(wrote ? "written" : "refused: " + reason) + (same ? ", unchanged taken" : "");
        };
        const std::optional<std::string> seen = RunRow(c.ordinaryUser, root, c.what, attempt);
        if (!seen) continue;
        if (c.reason == nullptr) {
            // The file itself is writable: a folder that takes no new file keeps it where it is.
            EXPECT_EQ(*seen, "written, unchanged taken");
            EXPECT_EQ(Text(path), kOld);  // the second update, in place too
            continue;
        }
        std::string reason = c.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, root.string());
        const bool folderInPlace = std::string(c.file).rfind("dir", 0) == 0 || std::string(c.file).rfind("plain", 0) == 0;
        EXPECT_EQ(*seen, "refused: " + reason + (folderInPlace ? "" : ", unchanged taken"));
        if (!folderInPlace) {
            EXPECT_EQ(Text(path), kOld);
        }
        for (auto& e : fs::recursive_directory_iterator(root))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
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
