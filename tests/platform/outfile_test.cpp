// Output files: what each kind of target becomes, and the all-or-nothing commit.
#include "platform/outfile.h"
#include "platform/leftover_sweep.h"
#include "platform/file_identity.h"
#include "platform/kept_copy_record.h"

#include "common/fake_file_system_calls.h"
#include "common/file_identity.h"
#include "common/file_size_limit.h"
#include "common/killed_save.h"
#include "common/ordinary_user.h"
#include "common/scoped_variable.h"
#include "platform/paths.h"
#include "scratchfixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <vector>

namespace {

using platform::OutputError;
using platform::OutputFile;

class OutputFileTest : public ScratchFolderTest {
protected:
    // Names of work files left in a folder.
    static std::vector<std::string> leftovers(const std::string& folder) {
        std::vector<std::string> found;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name).rfind("nvo", 0) == 0 || std::string(e->d_name).rfind("nvk", 0) == 0)
                    found.push_back(e->d_name);
            ::closedir(d);
        }
        return found;
    }
    // Leftovers in the kept-copy folder of the scratch state folder "tmp-state", as "<folder>/<name>",
    // and in the earlier builds' ones under the scratch temporary folder "tmp" (any user's).
    static std::vector<std::string> keptLeftovers() {
        std::vector<std::string> found;
        const std::string kept = std::string("tmp-state/") + platform::kKeptCopyFolderName;
        for (const std::string& name : leftovers(kept)) found.push_back(kept + name);
        if (DIR* d = ::opendir("tmp")) {
            while (dirent* e = ::readdir(d)) {
                const std::string sub = e->d_name;
                if (sub.rfind(platform::kKeptCopyFolderPrefix, 0) != 0) continue;
                for (const std::string& name : leftovers("tmp/" + sub)) found.push_back("tmp/" + sub + "/" + name);
            }
            ::closedir(d);
        }
        return found;
    }
    static OutputError writeOne(const std::string& path, const std::string& text) {
        OutputFile f;
        OutputError e = f.open(path, true);
        if (e != OutputError::None) return e;
        std::fputs(text.c_str(), f.stream());
        OutputFile* all[] = {&f};
        return platform::commitOutputs(all, 1);
    }
    static mode_t modeOf(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    static bool isLink(const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // Writes `text` through OutputFile::write and commits: "" when written, else the reason.
    static std::string save(const std::string& path, const std::string& text) {
        OutputFile f;
        if (f.open(path, true) != OutputError::None) return "open: " + f.failureText();
        OutputFile* all[] = {&f};
        if (!f.write(text) || platform::commitOutputs(all, 1) != OutputError::None) return f.failureText();
        return "";
    }
};

// The system's temporary folder, and the user's state folder beside it ("<folder>-state"), where
// the kept-copy folder lies, pointed into the scratch folder while it lives.
class ScopedTempFolder {
public:
    explicit ScopedTempFolder(const std::string& folder, bool make = true)
        : temp_("TMPDIR", folder), state_("XDG_STATE_HOME", folder + "-state") {
        if (make) ::mkdir(folder.c_str(), 0755);
    }

private:
    ScopedVariable temp_, state_;
};

// The disk a row's files lie on: the machine's own, or one without hard links,
// nameless files or owners that accepts and ignores modes, or refuses them (a
// FAT disk's ways, through a fake under the writer).
enum class Disk { System, NoLinksModesIgnored, NoLinksModesRefused };

// Stands a row's disk under the writer for the row's life.
class RowDisk {
public:
    explicit RowDisk(Disk disk) {
        if (disk == Disk::System) return;
        fake_.emplace(disk == Disk::NoLinksModesIgnored ? FakeFileSystemCalls::Modes::Ignored
                                                        : FakeFileSystemCalls::Modes::Refused);
        calls_.emplace(*fake_);
    }
    // From now on the disk is full (the machine's own cannot be filled).
    void fill() {
        if (fake_) fake_->fill();
    }

private:
    std::optional<FakeFileSystemCalls> fake_;
    std::optional<platform::ScopedFileSystemCalls> calls_;
};

TEST_F(OutputFileTest, EachKindOfTarget) {
    struct Case {
        const char* what;
        void (*setup)();
        const char* path;
        OutputError expected;
        const char* checkFile;  // file whose content must be `content`
        const char* content;
        const char* link;       // must still be a symbolic link
        mode_t mode;            // expected mode of checkFile, 0 = not checked
    };
    const Case cases[] = {
        {"new file", [] {}, "new.o", OutputError::None, "new.o", "NEW", nullptr, 0},
        {"existing file keeps its mode", [] { touch("old.o", "OLD"); ::chmod("old.o", 0640); },
         "old.o", OutputError::None, "old.o", "NEW", nullptr, 0640},
        {"link to a file: target replaced, link kept", [] { touch("real.o", "OLD"); ::symlink("real.o", "link.o"); },
         "link.o", OutputError::None, "real.o", "NEW", "link.o", 0},
        {"dangling link: target created", [] { ::mkdir("d", 0755); ::symlink("d/made.o", "dang.o"); },
         "dang.o", OutputError::None, "d/made.o", "NEW", "dang.o", 0},
        {"folder refused, left alone", [] { ::mkdir("dir.o", 0755); }, "dir.o", OutputError::Open, nullptr, nullptr,
         nullptr, 0},
        {"link to a folder refused", [] { ::mkdir("dir2", 0755); ::symlink("dir2", "ldir.o"); }, "ldir.o",
         OutputError::Open, nullptr, nullptr, "ldir.o", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        EXPECT_EQ(writeOne(c.path, "NEW"), c.expected);
        if (c.checkFile) {
            EXPECT_EQ(read(c.checkFile), c.content);
        }
        if (c.link) {
            EXPECT_TRUE(isLink(c.link));
        }
        if (c.mode) {
            EXPECT_EQ(modeOf(c.checkFile), c.mode);
        }
        EXPECT_TRUE(leftovers(".").empty());
        EXPECT_TRUE(leftovers("d").empty());
    }
    struct stat st;
    EXPECT_TRUE(::stat("dir.o", &st) == 0 && S_ISDIR(st.st_mode));
}

// Run as an ordinary user (the superuser may write any file), in a child that has become one.
TEST_F(OutputFileTest, ReadOnlyFileIsRefusedAndKept) {
    touch("ro.lib", "OLD");
    ::chmod("ro.lib", 0444);
    const std::optional<std::string> seen = RunRow(true, folder_.path(), "a read-only file", [] {
        return writeOne("ro.lib", "NEW") == OutputError::Open ? std::string("refused") : std::string("written");
    });
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(*seen, "refused");
    EXPECT_EQ(read("ro.lib"), "OLD");
    EXPECT_EQ(modeOf("ro.lib"), 0444u);
    EXPECT_TRUE(leftovers(".").empty());
}

// A failure's text names the folder when no file could be made in it, and
// is the system's reason alone when the target is the cause (a writable file
// in a folder that takes no new file is written in place, so it opens). The first rows
// fail whoever runs them; the last ones only an ordinary user (the superuser
// ignores modes), run in a child that has become one.
TEST_F(OutputFileTest, AFailureNamesTheFolderWhenTheFolderIsTheCause) {
    struct Case {
        const char* what;
        void (*setup)();
        const char* path;
        const char* text;
        bool ordinaryUser;
    };
    const Case cases[] = {
        {"a folder at the path", [] { ::mkdir("dir.o", 0755); }, "dir.o", "Is a directory", false},
        {"the folder is a plain file", [] { touch("plain"); }, "plain/new.o",
         "cannot create a file in plain: Not a directory", false},
        {"an unwritable folder, new file", [] { ::mkdir("shut", 0555); }, "shut/new.o",
         "cannot create a file in shut: Permission denied", true},
        {"an unwritable folder, writable file",
         [] {
             ::mkdir("shut2", 0755);
             touch("shut2/old.o", "OLD");
             ::chmod("shut2", 0555);
         },
         "shut2/old.o", "opened", true},
        {"a read-only file", [] { touch("ro.o", "OLD"); ::chmod("ro.o", 0444); }, "ro.o", "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        const auto attempt = [&c] {
            OutputFile f;
            return f.open(c.path, true) == OutputError::None ? std::string("opened") : f.failureText();
        };
        const std::optional<std::string> seen = RunRow(c.ordinaryUser, folder_.path(), c.what, attempt);
        if (!seen) continue;
        EXPECT_EQ(*seen, c.text);
        EXPECT_TRUE(leftovers(".").empty());
    }
    EXPECT_EQ(read("shut2/old.o"), "OLD");
    EXPECT_EQ(read("ro.o"), "OLD");
}

TEST_F(OutputFileTest, FifoIsWrittenIntoNotReplaced) {
    ASSERT_EQ(::mkfifo("pipe.o", 0644), 0);
    const int reader = ::open("pipe.o", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(writeOne("pipe.o", "DATA"), OutputError::None);
    char buffer[16] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "DATA");
    ::close(reader);
    struct stat st;
    ASSERT_EQ(::lstat("pipe.o", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(leftovers(".").empty());
}

// What a failure says, in the system's words; a caller that may not wait has a FIFO or a device
// refused at once, before any open that could wait for a reader.
TEST_F(OutputFileTest, AFailureSaysTheSystemsReason) {
    ::mkdir("dir.o", 0755);
    ASSERT_EQ(::mkfifo("pipe.o", 0644), 0);
    struct Case {
        const char* path;
        platform::OutputSpecial special;
        const char* reason;
    };
    const Case cases[] = {
        {"dir.o", platform::OutputSpecial::WriteInto, "Is a directory"},
        {"none/x.o", platform::OutputSpecial::WriteInto, "No such file or directory"},
        {"pipe.o", platform::OutputSpecial::Refuse, "not a regular file"},
        {"/dev/null", platform::OutputSpecial::Refuse, "not a regular file"},
    };
    for (const Case& c : cases) {
        OutputFile f;
        EXPECT_EQ(f.open(c.path, true, platform::kOutputTempPattern, platform::OutputLinks::Follow, c.special),
                  OutputError::Open)
            << c.path;
        EXPECT_EQ(f.reason(), c.reason) << c.path;
    }
    // A checked write that fails keeps the system's reason, and the finish after it does not lose it.
    {
        OutputFile f;
        ASSERT_EQ(f.open("/dev/full", true), OutputError::None);
        EXPECT_FALSE(f.write(std::string(1 << 16, 'x')) && f.flush());
        EXPECT_EQ(f.reason(), "No space left on device");
        EXPECT_FALSE(f.finish());
        EXPECT_EQ(f.reason(), "No space left on device");
    }
    // A full disk (the file size limit) fails the commit, with its reason.
    {
        OutputFile f;
        ASSERT_EQ(f.open("big.o", true), OutputError::None);
        {
            ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.ok());
            std::fputs(std::string(64, 'x').c_str(), f.stream());
            OutputFile* all[] = {&f};
            EXPECT_EQ(platform::commitOutputs(all, 1), OutputError::Write);
        }
        EXPECT_EQ(f.reason(), "File too large");
    }
    EXPECT_FALSE(std::filesystem::exists("big.o"));
    EXPECT_TRUE(leftovers(".").empty());
}

TEST_F(OutputFileTest, DeviceNodeIsWrittenIntoNotReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    // The null device's numbers, made here rather than using the system's.
    ASSERT_EQ(::mknod("null.o", S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(writeOne("null.o", "DATA"), OutputError::None);
    struct stat st;
    ASSERT_EQ(::lstat("null.o", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(leftovers(".").empty());
}

// The second output of a run fails after the first replaced its file: both
// files keep their old text. On a disk without hard links the first file's old
// self is kept by a copy under its second name, never removed as a new file;
// where that copy cannot be written, the run fails before any file is replaced.
TEST_F(OutputFileTest, CommitIsAllOrNothing) {
    // A file written in place keeps its copy's record in a state folder of the test's.
    const ScopedVariable state("XDG_STATE_HOME", (folder_.path() / "state").string());
    static constexpr auto spoilSecondRename = [] {
        for (const std::string& n : leftovers("b")) {
            ::unlink(("b/" + n).c_str());
            ::mkdir(("b/" + n).c_str(), 0755);
        }
    };
    struct Case {
        const char* what;
        void (*spoil)();  // after both are written, before the commit
        OutputError expected;
        bool bClean;  // no work file of ours may stay in b
        bool aLinked;  // a/out has a second name, so it is written in place over a kept copy
        Disk disk;
        bool fullAtCommit = false;  // both written whole, the disk is full when the commit begins
    };
    const Case cases[] = {
        {"second target became a folder", [] { ::unlink("b/out"); ::mkdir("b/out", 0755); },
         OutputError::Open, true, false, Disk::System},
        // A folder in place of the temporary file makes its rename fail.
        {"second rename fails", spoilSecondRename, OutputError::Write, false, false, Disk::System},
        // The first, written in place, is put back too, under both its names, with no copy of
        // its old text left.
        {"second rename fails after the first was written in place", spoilSecondRename, OutputError::Write, false,
         true, Disk::System},
        {"second rename fails, no hard links, modes ignored", spoilSecondRename, OutputError::Write, false, false,
         Disk::NoLinksModesIgnored},
        {"second rename fails, no hard links, modes refused", spoilSecondRename, OutputError::Write, false, false,
         Disk::NoLinksModesRefused},
        // The first file's second name must be a copy, which cannot be written: nothing is replaced.
        {"no hard links, the first file's copy cannot be written", [] {}, OutputError::Write, true, false,
         Disk::NoLinksModesIgnored, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RowDisk disk(c.disk);
        const std::string a = "a", b = "b";
        ::mkdir(a.c_str(), 0755);
        ::mkdir(b.c_str(), 0755);
        touch(a + "/out", "OLD-A");
        if (c.aLinked) {
            ASSERT_EQ(::link((a + "/out").c_str(), (a + "/alias").c_str()), 0);
        }
        touch(b + "/out", "OLD-B");
        {
            OutputFile fa, fb;
            ASSERT_EQ(fa.open(a + "/out", false), OutputError::None);
            ASSERT_EQ(fb.open(b + "/out", false), OutputError::None);
            std::fputs("NEW-A", fa.stream());
            std::fputs("NEW-B", fb.stream());
            c.spoil();
            if (c.fullAtCommit) {
                ASSERT_TRUE(fa.finish());
                ASSERT_TRUE(fb.finish());
                disk.fill();
            }
            OutputFile* all[] = {&fa, &fb};
            EXPECT_EQ(platform::commitOutputs(all, 2), c.expected);
            if (c.fullAtCommit) {
                EXPECT_EQ(fa.reason(), std::strerror(ENOSPC));
            }
        }
        EXPECT_EQ(read(a + "/out"), "OLD-A");
        if (c.aLinked) {
            EXPECT_EQ(read(a + "/alias"), "OLD-A");
        }
        EXPECT_TRUE(leftovers(a).empty());
        if (c.bClean) {
            EXPECT_TRUE(leftovers(b).empty());
        } else {
            EXPECT_EQ(read(b + "/out"), "OLD-B");
        }
        std::filesystem::remove_all(a);
        std::filesystem::remove_all(b);
    }
}

TEST_F(OutputFileTest, CommitReplacesEveryOutput) {
    touch("x.hex", "OLD");
    OutputFile f1, f2;
    ASSERT_EQ(f1.open("x.hex", false), OutputError::None);
    ASSERT_EQ(f2.open("x.sym", false), OutputError::None);
    std::fputs("H", f1.stream());
    std::fputs("S", f2.stream());
    OutputFile* all[] = {&f1, nullptr, &f2};
    EXPECT_EQ(platform::commitOutputs(all, 3), OutputError::None);
    EXPECT_EQ(read("x.hex"), "H");
    EXPECT_EQ(read("x.sym"), "S");
    EXPECT_TRUE(leftovers(".").empty());
}

TEST_F(OutputFileTest, SameOutputUnderAnySpelling) {
    touch("x.lib");
    ::mkdir("sub", 0755);
    ::symlink("x.lib", "alias.lib");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } const cases[] = {
        {"x.lib", "x.lib", true},     {"x.lib", "./x.lib", true},   {"x.lib", "sub/../x.lib", true},
        {"alias.lib", "x.lib", true}, {"x.lib", "y.lib", false},    {"new.out", "./new.out", true},
        {"new.out", "sub/new.out", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::sameOutput(c.a, c.b), c.same) << c.a << " vs " << c.b;
    }
}

}  // namespace

namespace {

// Neither the file's other names nor its owner belong to a new file: such a
// file, or one in a folder that takes no new file, is written in place. A
// write that fails (no room) leaves its old text byte for byte; one that
// succeeds shows under every name, with the owner and mode kept. Run as an
// ordinary user, with the owners set after the tree is given to that user.
TEST_F(OutputFileTest, AFileANewFileWouldChangeIsWrittenInPlaceAndAFailureLeavesItsOldText) {
    const std::string kOld(64, 'o');  // fits under the limit, so its copy can be kept
    const std::string kNew = std::string(200, 'n') + "\n";
    constexpr rlim_t kRoom = 128;
    constexpr uid_t kOtherOwner = 4242;
    struct Case {
        const char* what;
        const char* path;       // the name saved
        const char* real;       // the file it names
        const char* otherName;  // another name of the same file, or null
        bool otherOwner;        // the file is another user's, writable through the group
        void (*setup)();        // before the tree is the ordinary user's
        void (*shut)();         // after
    };
    const Case cases[] = {
        {"a second hard link", "hl/a.asm", "hl/a.asm", "hl/b.asm", false, [] { ::link("hl/a.asm", "hl/b.asm"); },
         [] {}},
        {"another user's file", "og/a.asm", "og/a.asm", nullptr, true, [] {}, [] {}},
        {"a read-only folder", "ro/a.asm", "ro/a.asm", nullptr, false, [] {}, [] { ::chmod("ro", 0555); }},
        {"a read-only folder through a link", "via/a.asm", "ro2/a.asm", nullptr, false, [] { ::symlink("ro2", "via"); },
         [] { ::chmod("ro2", 0555); }},
    };
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = platform::folderOf(c.real);
        ::mkdir(folder.c_str(), 0755);
        touch(c.real, kOld);
        ::chmod(c.real, 0664);
        c.setup();
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "skipped, giving a file to another user needs the superuser: " << c.what << "\n";
            continue;
        }
        GiveToOrdinaryUser(folder_.path());
        const auto ids = ordinary_user::Target();
        if (c.otherOwner && ids) {
            ASSERT_EQ(::chown(c.real, kOtherOwner, ids->gid), 0);
        }
        c.shut();
        const std::string before = FileIdentity(c.real);
        const std::string path = c.path;
        const std::optional<std::string> seen = AsOrdinaryUser([&path, &kOld, &kNew] {
            std::string failed;
            {
                ScopedFileSizeLimit noRoom(kRoom);
                failed = save(path, kNew);
            }
            const std::string after = read(path) == kOld ? "old" : "changed";
            return failed + "|" + after + "|" + save(path, kNew);
        });
        if (!seen) {
            std::cout << "skipped, no ordinary user to run as: " << c.what << "\n";
            continue;
        }
        EXPECT_EQ(*seen, "File too large|old|");
        EXPECT_EQ(read(c.path), kNew);
        if (c.otherName) {
            EXPECT_EQ(read(c.otherName), kNew);
        }
        EXPECT_EQ(FileIdentity(c.real), before);
        EXPECT_NE(before.find("mode 0664"), std::string::npos) << before;
        EXPECT_TRUE(leftovers(folder).empty());
        EXPECT_TRUE(keptLeftovers().empty());
        ::chmod(folder.c_str(), 0755);
    }
}

// A file in a read-only folder with nowhere to keep a copy of its old text is
// not written: the failure names the last folder tried and why, and the file
// keeps its text. Run as an ordinary user.
TEST_F(OutputFileTest, WithNowhereToKeepItsOldTextAFileInPlaceIsLeftAlone) {
    // The user's state folder cannot be made: its parent takes no new folder.
    const ScopedTempFolder temp(folder_.path().string() + "/shut/tmp", false);
    ::mkdir("shut", 0755);
    ::mkdir("ro", 0755);
    touch("ro/a.asm", "OLD");
    GiveToOrdinaryUser(folder_.path());
    ::chmod("ro", 0555);
    ::chmod("shut", 0555);
    const std::optional<std::string> seen = AsOrdinaryUser([] { return save("ro/a.asm", "NEW"); });
    ::chmod("ro", 0755);
    ::chmod("shut", 0755);
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    const std::string kept = folder_.path().string() + "/shut/tmp-state/" + platform::kKeptCopyFolderName;
    EXPECT_EQ(*seen, "cannot create a file in " + kept.substr(0, kept.size() - 1) + ": Permission denied");
    EXPECT_EQ(read("ro/a.asm"), "OLD");
    EXPECT_TRUE(leftovers("ro").empty());
}

// A kept-copy folder that is not the user's alone (here open to every user,
// as one made by someone else to catch copies would be) is neither written nor
// read: the save of a file in a read-only folder fails naming it, the file
// keeps its text, and a copy planted there for the file is not named to the
// user. Run as an ordinary user.
TEST_F(OutputFileTest, AKeptCopyFolderNotTheUsersAloneIsNeitherWrittenNorRead) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    ::mkdir("ro", 0755);
    touch("ro/a.asm", "OLD");
    const std::string state = folder_.path().string() + "/tmp-state/";
    const std::string kept = state + "norvane/kept";
    ::mkdir(state.c_str(), 0700);
    ::mkdir((state + "norvane").c_str(), 0700);
    ::mkdir(kept.c_str(), 0700);
    const std::string planted = kept + "/nvk000001." + platform::fileKey("ro/a.asm") + ".a.asm.nvold";
    touch(planted, "PLANTED");
    GiveToOrdinaryUser(folder_.path());
    ::chmod(kept.c_str(), 0777);
    ::chmod("ro", 0555);
    const std::optional<std::string> seen = AsOrdinaryUser([] {
        return save("ro/a.asm", "NEW") + "|" + std::to_string(platform::clearWriteLeftoversOf("ro/a.asm").size());
    });
    ::chmod("ro", 0755);
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(*seen, "cannot create a file in " + kept + ": Permission denied|0");
    EXPECT_EQ(read("ro/a.asm"), "OLD");
    EXPECT_EQ(leftovers(kept), std::vector<std::string>{planted.substr(kept.size() + 1)});
}

// A write killed at a fixed point of its new content (the writer's test hook,
// in a child): a file replaced by a temporary is still its old text whole, and
// the next start removes the half-written temporary; a file written in place
// has its old text whole in the kept copy, which the next start names.
TEST_F(OutputFileTest, AWriteKilledHalfWayLeavesTheOldTextWholeAndTheNextStartClearsOrNamesWhatIsLeft) {
    const std::string kOld(4096, 'o');
    const std::string kNew(9000, 'n');
    struct Case {
        const char* what;
        bool secondName;  // written in place
    };
    const Case cases[] = {{"a temporary renamed over", false}, {"written in place", true}};
    // The copy's record goes to a state folder of the test's, not the user's.
    const ScopedVariable state("XDG_STATE_HOME", (folder_.path() / "state").string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = c.secondName ? "inplace" : "renamed";
        ::mkdir(dir.c_str(), 0755);
        const std::string path = dir + "/a.asm";
        touch(path, kOld);
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), (dir + "/b.asm").c_str()), 0);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv(platform::kKillAtByteVariable, "1000", 1);
            save(path, kNew);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_FALSE(leftovers(dir).empty());
        const std::vector<platform::WriteLeftover> named = platform::clearWriteLeftovers(dir);
        if (!c.secondName) {
            EXPECT_EQ(read(path), kOld);
            EXPECT_TRUE(named.empty());
            EXPECT_TRUE(leftovers(dir).empty());
        } else {
            EXPECT_EQ(read(path).substr(0, 1000), std::string(1000, 'n'));  // killed in the write itself
            ASSERT_EQ(named.size(), 1u);
            EXPECT_TRUE(named[0].keptCopy);
            EXPECT_EQ(named[0].file, dir + "/a.asm");
            EXPECT_EQ(read(named[0].path), kOld);
            EXPECT_EQ(leftovers(dir).size(), 1u);
        }
    }
}

// What the next open does with each kind of leftover: one left half written
// (mode 0, or named so where a file system keeps no modes), or holding what its
// file holds, or a copy the file still matches, or a replaced file's second
// name, goes; other whole content, whatever its time beside its file's (older,
// or within the 2 s some disks round to), and a copy of other content stay,
// named with their file; a copy in the kept-copy folder counts only for the
// very file it was made for (its key, or the key copies carried before), not
// another of the same name, and so do those earlier builds kept in the
// temporary folder; a copy beside a file of its name is that file's
// whatever its key (the folder was elsewhere when it was made); a leftover of
// the file's length with one character changed is not its content; names this
// writer never gives are not touched.
TEST_F(OutputFileTest, TheNextStartRemovesWhatCannotMatterAndNamesTheRest) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    ::mkdir("p", 0755);
    ::mkdir("q", 0755);
    touch("p/a.asm", "TEXT");
    touch("q/a.asm", "OTHER");
    const auto stamp = [](const std::string& path, long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    };
    stamp("p/a.asm", 2000000000);
    const std::string key = platform::fileKey("p/a.asm");
    const std::string otherKey = platform::fileKey("q/a.asm");
    const std::string earlierKey = platform::fileKeys("p/a.asm").earlier;
    ASSERT_NE(earlierKey, key);
    ASSERT_EQ(key.size(), 16u);
    ASSERT_NE(key, otherKey);
    const std::string kept = platform::keptCopyFolder(true);
    ASSERT_FALSE(kept.empty());
    // Where earlier builds kept their copies: still read.
    const std::string earlier = "tmp/" + std::string(platform::kKeptCopyFolderPrefix) + std::to_string(::geteuid()) + "/";
    ASSERT_EQ(::mkdir(earlier.c_str(), 0700), 0);
    struct Case {
        std::string path;
        const char* content;  // null: a second name of p/a.asm
        mode_t mode;
        long seconds;
        bool stays;
        const char* namedFor;  // the file it is named with ("" none), or null when it is not named
    };
    const Case cases[] = {
        {"p/nvo000001.a.asm.nvnew", "half", 0, 2000000100, false, nullptr},
        {"p/nvo000002.a.asm.nvnew", "older", 0644, 1900000000, true, "p/a.asm"},
        {"p/nvo000016.a.asm.nvnew", "within the disk's rounding", 0644, 2000000001, true, "p/a.asm"},
        {"p/nvo000017.a.asm.nvnew", "TEXT", 0644, 2000000100, false, nullptr},
        {"p/nvo000018~.a.asm.nvnew", "cut where modes are not kept", 0644, 2000000100, false, nullptr},
        {"p/nvo000019~.a.asm.nvbak", "cut copy of the replaced file", 0644, 1900000000, false, nullptr},
        {"p/nvk000020~." + key + ".a.asm.nvold", "cut", 0600, 1900000000, false, nullptr},
        {"p/nvo000003.a.asm.nvnew", "newer", 0644, 2000000100, true, "p/a.asm"},
        {"p/nwr000004.gone.asm.nvnew", "of a file not there", 0644, 2000000100, true, "p/gone.asm"},
        {"p/nvk000005." + key + ".a.asm.nvold", "TEXT", 0600, 1900000000, false, nullptr},
        {"p/nvk000006." + key + ".a.asm.nvold", "EARLIER", 0600, 1900000000, true, "p/a.asm"},
        {"p/nvk000007." + key + ".a.asm.nvold", "half", 0, 1900000000, false, nullptr},
        {"p/notes.nvnew", "the user's", 0644, 2000000100, true, nullptr},
        {"p/nvo000008.a.asm", "the user's", 0644, 2000000100, true, nullptr},
        {kept + "nvk000009." + key + ".a.asm.nvold", "EARLIER", 0600, 1900000000, true, "p/a.asm"},
        {kept + "nvk000010." + otherKey + ".a.asm.nvold", "of q's file", 0600, 1900000000, true, nullptr},
        {kept + "nvk000011." + otherKey + ".a.asm.nvold", "half", 0, 1900000000, true, nullptr},
        {"p/nvo000012.a.asm.nvbak", nullptr, 0644, 2000000000, false, nullptr},
        {"p/nvo000013.a.asm.nvbak", "replaced", 0644, 1900000000, false, nullptr},
        {"p/nvo000014.gone.asm.nvbak", "of a file not there", 0644, 1900000000, true, ""},
        {"p/nvk000015." + otherKey + ".a.asm.nvold", "made elsewhere", 0600, 1900000000, true, "p/a.asm"},
        {kept + "nvk000016." + earlierKey + ".a.asm.nvold", "EARLIER", 0600, 1900000000, true, "p/a.asm"},
        {"p/nvk000017." + otherKey + ".gone.asm.nvold", "of a file not there", 0600, 1900000000, true, ""},
        // The file's length, one character changed: not the file's own content.
        {"p/nvk000021." + key + ".a.asm.nvold", "TEXX", 0600, 1900000000, true, "p/a.asm"},
        {"p/nvo000022.a.asm.nvnew", "TEXX", 0644, 2000000100, true, "p/a.asm"},
        {kept + "nvk000023." + key + ".a.asm.nvold", "TEXX", 0600, 1900000000, true, "p/a.asm"},
        {earlier + "nvk000024." + key + ".a.asm.nvold", "EARLIER", 0600, 1900000000, true, "p/a.asm"},
        {earlier + "nvk000025." + earlierKey + ".a.asm.nvold", "EARLIER", 0600, 1900000000, true, "p/a.asm"},
        {earlier + "nvk000026." + earlierKey + ".a.asm.nvold", "TEXT", 0600, 1900000000, false, nullptr},
        {earlier + "nvk000027." + otherKey + ".a.asm.nvold", "of q's file", 0600, 1900000000, true, nullptr},
    };
    for (const Case& c : cases) {
        if (c.content == nullptr) {
            ASSERT_EQ(::link("p/a.asm", c.path.c_str()), 0);
        } else {
            touch(c.path, c.content);
        }
        ::chmod(c.path.c_str(), c.mode);
        stamp(c.path, c.seconds);
    }
    std::vector<platform::WriteLeftover> named = platform::clearWriteLeftovers("p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(exists(c.path), c.stays);
        const std::string leaf = c.path.substr(c.path.rfind('/') + 1);
        const auto found = std::find_if(named.begin(), named.end(), [&leaf](const platform::WriteLeftover& w) {
            return w.path.substr(w.path.rfind('/') + 1) == leaf;
        });
        EXPECT_EQ(found != named.end(), c.namedFor != nullptr);
        if (found != named.end() && c.namedFor != nullptr) {
            EXPECT_EQ(found->file, c.namedFor);
            EXPECT_EQ(found->keptCopy, *c.namedFor != '\0' && leaf.find(".nvold") != std::string::npos);
        }
    }
    // Nothing named that no row names.
    EXPECT_EQ(named.size(), static_cast<std::size_t>(std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.namedFor != nullptr; })));
    EXPECT_EQ(read("p/a.asm"), "TEXT");
    struct stat st;
    ASSERT_EQ(::stat("p/a.asm", &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);  // its second name gone, it is replaced again from now on
    EXPECT_EQ(read("q/a.asm"), "OTHER");
}

// The scene of two projects with a source of the same name in folders that
// take no new file, so each is written in place and its old text kept in the
// user's kept-copy folder (inside the temporary folder). The first one's save
// is killed half way; the other one's main.s holds the very text the copy keeps. The other project's open (and its
// main.s opened alone) neither removes nor names the copy; the first one's
// open names it, with its own main.s. Run as an ordinary user.
TEST_F(OutputFileTest, AKeptCopyIsJudgedOnlyByTheOpenOfItsOwnFile) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    for (const char* dir : {"one", "two"}) {
        ::mkdir(dir, 0755);
        touch(std::string(dir) + "/main.s", kOld);
    }
    GiveToOrdinaryUser(folder_.path());
    ::chmod("one", 0555);
    ::chmod("two", 0555);
    const std::optional<std::string> seen = AsOrdinaryUser([&kNew] {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv(platform::kKillAtByteVariable, "1000", 1);
            save("one/main.s", kNew);
            ::_exit(0);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return std::string("not killed");
        const auto said = [](const std::vector<platform::WriteLeftover>& named) {
            std::string text = std::to_string(named.size());
            const std::string kept = platform::keptCopyFolder(false);
            for (const platform::WriteLeftover& w : named)
                text += " " + w.file + (w.keptCopy ? " kept " : " at ") +
                        (w.path.rfind(kept, 0) == 0 && !kept.empty() ? "away" : w.path) +
                        (read(w.path) == std::string(3000, 'o') + "\n" ? ", old text" : ", other text");
            return text;
        };
        std::string text = said(platform::clearWriteLeftovers(std::vector<std::string>{"two"}));
        text += "|" + said(platform::clearWriteLeftoversOf("two/main.s"));
        text += "|" + std::to_string(keptLeftovers().size());
        text += "|" + said(platform::clearWriteLeftovers(std::vector<std::string>{"one"}));
        return text;
    });
    ::chmod("one", 0755);
    ::chmod("two", 0755);
    if (!seen) GTEST_SKIP() << "no ordinary user to run as";
    EXPECT_EQ(*seen, "0|0|1|1 one/main.s kept away, old text");
    EXPECT_EQ(keptLeftovers().size(), 1u);
    EXPECT_EQ(read("two/main.s"), kOld);
}

// A write killed at any byte of its content or any step of its commit (the
// writer's hooks, in a child): the file is whole, old or new, or else written
// in place with its old text whole in a copy; the next open of that file alone
// clears every leftover or names it, and a name it leaves is one it named: a
// cut temporary or copy is never named, whatever the disk keeps of modes. A
// file renamed over keeps a single name; one with a second name keeps both.
// The row in a folder that takes no new file runs as an ordinary user.
TEST_F(OutputFileTest, AWriteKilledAtAnyByteOrStepLeavesOnlyWhatTheNextOpenClearsOrNames) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld(4096, 'o');
    const std::string kNew(9000, 'n');
    struct Case {
        const char* what;
        const char* dir;
        bool secondName;
        bool shutFolder;
        Disk disk = Disk::System;
        bool otherOwner = false;  // written in place for that
    };
    const Case cases[] = {
        {"a temporary renamed over", "renamed", false, false},
        {"in place, the copy beside", "linked", true, false},
        {"in place, the copy in the kept-copy folder", "shut", false, true},
        {"renamed over, no hard links, modes ignored", "plain", false, false, Disk::NoLinksModesIgnored},
        {"renamed over, no hard links, modes refused", "plain", false, false, Disk::NoLinksModesRefused},
        {"in place, another's file, no hard links, modes ignored", "owned", false, false, Disk::NoLinksModesIgnored,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RowDisk disk(c.disk);
        const std::string dir = c.dir;
        const std::string path = dir + "/a.asm";
        ::mkdir(dir.c_str(), 0755);
        touch(path, kOld);
        if (c.secondName) {
            ASSERT_EQ(::link(path.c_str(), (dir + "/b.asm").c_str()), 0);
        }
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "skipped, only the superuser gives a file away: " << c.what << "\n";
            continue;
        }
        if (c.otherOwner) {
            ASSERT_EQ(::chown(path.c_str(), 1, 1), 0);
        }
        if (c.shutFolder) GiveToOrdinaryUser(folder_.path());
        if (c.shutFolder) ::chmod(dir.c_str(), 0555);
        const auto body = [&]() -> std::string {
            std::string faults;
            int killedSteps = 0;
            struct Hook {
                const char* variable;
                int value;
            };
            std::vector<Hook> hooks{{platform::kKillAtByteVariable, 1},
                                    {platform::kKillAtByteVariable, 2048},
                                    {platform::kKillAtByteVariable, 8999}};
            for (int step = 1; step <= 20; ++step) hooks.push_back({platform::kKillAtStepVariable, step});
            for (const Hook& hook : hooks) {
                const std::string row = std::string(hook.variable) + "=" + std::to_string(hook.value) + ": ";
                touch(path, kOld);  // rewritten in place: its names and folder stay as they are
                const pid_t child = ::fork();
                if (child == 0) {
                    ::setenv(hook.variable, std::to_string(hook.value).c_str(), 1);
                    save(path, kNew);
                    ::_exit(0);
                }
                int status = 0;
                if (::waitpid(child, &status, 0) != child) return faults + row + "no child\n";
                const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                if (!killed && hook.variable == std::string(platform::kKillAtByteVariable))
                    faults += row + "not killed\n";
                if (!killed) break;  // the steps are over: the save ended
                if (hook.variable != std::string(platform::kKillAtByteVariable)) ++killedSteps;
                const std::string now = read(path);
                const std::vector<platform::WriteLeftover> named = platform::clearWriteLeftoversOf(path);
                bool oldKept = false;
                for (const platform::WriteLeftover& w : named) {
                    if (w.file != path) faults += row + "named for " + w.file + "\n";
                    if (w.keptCopy && read(w.path) == kOld) oldKept = true;
                    if (w.keptCopy && read(w.path) != kOld) faults += row + "named a cut copy: " + w.path + "\n";
                    if (!w.keptCopy && read(w.path) != kNew) faults += row + "named a part: " + w.path + "\n";
                }
                if (now != kOld && now != kNew && !oldKept) faults += row + "the file cut, no copy named\n";
                // Whatever is left is named; the user's taking it away makes the next row's start clean.
                std::vector<std::string> left;
                for (const std::string& name : leftovers(dir)) left.push_back(dir + "/" + name);
                for (const std::string& name : keptLeftovers()) left.push_back(name);
                for (const std::string& l : left) {
                    // Named by its full path, or by this folder's relative one.
                    const std::string tail = "/" + l;
                    const auto sameLeftover = [&l, &tail](const platform::WriteLeftover& w) {
                        return w.path == l || (w.path.size() > tail.size() &&
                                               w.path.compare(w.path.size() - tail.size(), tail.size(), tail) == 0);
                    };
                    const bool isNamed = std::any_of(named.begin(), named.end(), sameLeftover);
                    if (!isNamed) faults += row + "left unnamed: " + l + "\n";
                    ::unlink(l.c_str());
                }
                struct stat st;
                if (::stat(path.c_str(), &st) != 0 || st.st_nlink != (c.secondName ? 2u : 1u))
                    faults += row + "links: " + std::to_string(st.st_nlink) + "\n";
            }
            if (killedSteps < 4) faults += "only " + std::to_string(killedSteps) + " steps killed\n";
            return faults;
        };
        const std::optional<std::string> seen = RunRow(c.shutFolder, folder_.path(), c.what, body);
        ::chmod(dir.c_str(), 0755);
        if (!seen) continue;
        EXPECT_EQ(*seen, "");
        if (c.secondName) {
            EXPECT_EQ(read(dir + "/b.asm"), read(path));
        }
        std::filesystem::remove_all(dir);
    }
}

// A save of a file written in place that goes through makes it whole again:
// the copy a killed save of it kept goes, and so does new content an earlier
// save of it never put in place; a copy of another file of the same name, and
// another file's new content, stay; the next open names nothing.
TEST_F(OutputFileTest, ASaveThatGoesThroughDropsTheCopiesKilledSavesOfItsFileKept) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    ::mkdir("p", 0755);
    ::mkdir("q", 0755);
    touch("p/a.asm", std::string(3000, 'o'));
    ASSERT_EQ(::link("p/a.asm", "p/b.asm"), 0);
    touch("q/a.asm", "OTHER");
    const std::string foreign =
        platform::keptCopyFolder(true) + "nvk000001." + platform::fileKey("q/a.asm") + ".a.asm.nvold";
    touch(foreign, "EARLIER");
    ::chmod(foreign.c_str(), 0600);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(platform::kKillAtByteVariable, "1000", 1);
        save("p/a.asm", std::string(5000, 'n'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(leftovers("p").size(), 1u);
    touch("p/nvo000001.a.asm.nvnew", "EARLIER NEW");
    touch("p/nvo000002.c.asm.nvnew", "ANOTHER FILE'S NEW");
    EXPECT_EQ(save("p/a.asm", "WHOLE"), "");
    EXPECT_EQ(leftovers("p"), std::vector<std::string>{"nvo000002.c.asm.nvnew"});
    EXPECT_TRUE(exists(foreign));
    EXPECT_TRUE(platform::clearWriteLeftoversOf("p/a.asm").empty());
    EXPECT_EQ(read("p/b.asm"), "WHOLE");
}

// Every file shows another device and file number, as when its file system is
// mounted again on another device (a stick in another port, an image on another
// loop device, a file system in user space mounted anew).
class MountedElsewhere final : public platform::FileIdentities {
public:
    std::optional<platform::FileIdentity> identify(const std::string& path) const override {
        std::optional<platform::FileIdentity> id = system(path);
        if (id) {
            id->device += 1;
            id->inode += 7;
        }
        return id;
    }
    // The file as the system sees it.
    static std::optional<platform::FileIdentity> system(const std::string& path) {
        struct stat st;
        char* full = ::realpath(path.c_str(), nullptr);
        if (full == nullptr) return std::nullopt;
        platform::FileIdentity id{full, 0, 0};
        std::free(full);
        if (::stat(id.path.c_str(), &st) != 0) return std::nullopt;
        id.device = static_cast<unsigned long long>(st.st_dev);
        id.inode = static_cast<unsigned long long>(st.st_ino);
        return id;
    }
};

class ScopedIdentities {
public:
    explicit ScopedIdentities(const platform::FileIdentities* ids) { platform::setFileIdentities(ids); }
    ~ScopedIdentities() { platform::setFileIdentities(nullptr); }
    ScopedIdentities(const ScopedIdentities&) = delete;
    ScopedIdentities& operator=(const ScopedIdentities&) = delete;
};

// A save killed half way through a file written in place, and the file then
// reached another way: through a link to it (the save went through the link,
// the open takes the file itself), or on another device at the same path. The
// file's own open, and its folder's, name the copy of its old text with it,
// whether the copy lies beside it (the file has a second name) or in the
// user's kept-copy folder (its folder takes no new file: run as an ordinary
// user).
TEST_F(OutputFileTest, AKeptCopyIsNamedWithItsFileHoweverTheFileIsReachedAgain) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    struct Case {
        const char* what;
        const char* dir;
        const char* savedAs;  // the path the save was given
        bool shutFolder;      // the copy goes to the kept-copy folder
        bool elsewhere;       // the open sees the file on another device
    };
    const Case cases[] = {
        {"through a link, the copy beside", "q1", "p/link1.asm", false, false},
        {"through a link, the copy away", "q2", "p/link2.asm", true, false},
        {"on another device, the copy beside", "r1", "r1/a.asm", false, true},
        {"on another device, the copy away", "r2", "r2/a.asm", true, true},
    };
    ::mkdir("p", 0755);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = c.dir;
        const std::string file = dir + "/a.asm";
        ::mkdir(dir.c_str(), 0755);
        touch(file, kOld);
        if (!c.shutFolder) {
            ASSERT_EQ(::link(file.c_str(), (dir + "/b.asm").c_str()), 0);
        }
        if (std::string(c.savedAs) != file) {
            ASSERT_EQ(::symlink(("../" + file).c_str(), c.savedAs), 0);
        }
        if (c.shutFolder) ::chmod(dir.c_str(), 0555);
        const std::optional<std::string> seen = RunRow(c.shutFolder, folder_.path(), c.what, [&]() -> std::string {
            if (!KilledSave(c.savedAs, kNew)) return "not killed";
            const MountedElsewhere elsewhere;
            const ScopedIdentities ids(c.elsewhere ? &elsewhere : nullptr);
            const auto said = [&kOld](const std::vector<platform::WriteLeftover>& named) {
                std::string text = std::to_string(named.size());
                for (const platform::WriteLeftover& w : named)
                    text += " " + w.file + (w.keptCopy ? " kept" : " at") + (read(w.path) == kOld ? " the old text" : "");
                return text;
            };
            std::string text = said(platform::clearWriteLeftoversOf(file));
            text += "|" + said(platform::clearWriteLeftovers(std::vector<std::string>{dir}));
            // The user told, a save that goes through takes the copy away.
            text += "|" + save(c.savedAs, "WHOLE");
            text += said(platform::clearWriteLeftoversOf(file));
            return text + std::to_string(leftovers(dir).size() + keptLeftovers().size());
        });
        ::chmod(dir.c_str(), 0755);
        if (!seen) continue;
        EXPECT_EQ(*seen, "1 " + file + " kept the old text|1 " + file + " kept the old text|00");
    }
}

// A save killed half way through a file written in place, then the file's
// path changed before the next open: its folder renamed, the stick it lies on
// at another mount point (another folder), back through another device at the
// same path or at another one, the file opened by its other hard-link name
// (its folder renamed too, or not), a reboot emptying the temporary folder. Wherever the copy of its old text lies
// (beside the file, whose folder takes files; in the user's kept-copy folder,
// the file's folder taking none: run as an ordinary user), the file's open and
// its project's open name the copy with the file as it is reached now, the
// next start then names nothing, and a save that goes through takes the copy
// and its record away. A file renamed as well on another device can no longer
// be tied to its copy: the next start names the copy with the file it was made
// for. Nothing is removed unsaid.
TEST_F(OutputFileTest, AKeptCopyIsNamedAfterAnyMoveOfItsFileOrElseAtTheNextStart) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string records = std::string("tmp-state/") + platform::kKeptCopyFolderName;
    enum class Change {
        Renamed, OtherMount, DeviceSamePath, DeviceOtherMount, OtherName, OtherNameRenamed, Reboot, Orphaned
    };
    struct Case {
        const char* what;
        Change change;
    };
    const Case changes[] = {
        {"the folder renamed", Change::Renamed},
        {"the stick at another mount point", Change::OtherMount},
        {"another device at the same path", Change::DeviceSamePath},
        {"another device at another mount point", Change::DeviceOtherMount},
        {"the other hard-link name", Change::OtherName},
        {"the other hard-link name, the file's folder renamed", Change::OtherNameRenamed},
        {"a reboot emptying the temporary folder", Change::Reboot},
        {"renamed too, on another device elsewhere", Change::Orphaned},
    };
    int row = 0;
    for (const bool away : {false, true}) {
        for (const Case& c : changes) {
            const std::string what = std::string(c.what) + (away ? ", the copy away" : ", the copy beside");
            SCOPED_TRACE(what);
            const std::string root = "row" + std::to_string(row++) + "/";
            // Each row's file its own texts.
            const std::string kOld = std::string(3000, 'o') + root + "\n";
            const std::string kNew = std::string(6000, 'n') + root + "\n";
            const std::string made = root + "fw/a.asm";
            std::filesystem::create_directories(root + "fw");
            std::filesystem::create_directories(root + "names");
            touch(made, kOld);
            // A second name in another folder: the file is written in place.
            ASSERT_EQ(::link(made.c_str(), (root + "names/b.asm").c_str()), 0);
            if (away) ::chmod((root + "fw").c_str(), 0555);
            const std::optional<std::string> killed =
                RunRow(away, folder_.path(), what.c_str(), [&] { return KilledSave(made, kNew) ? "" : "not killed"; });
            if (!killed) continue;
            ASSERT_EQ(*killed, "");
            std::string file = made;
            const auto move = [&](const std::string& to, const std::string& name) {
                std::filesystem::create_directories(root + "media");
                // Moving a folder rewrites its entry ".." and renaming the file rewrites the folder: an
                // ordinary user needs it writable for that moment, so a shut folder is opened and shut again.
                if (away) ::chmod((root + "fw").c_str(), 0755);
                ASSERT_EQ(::rename((root + "fw").c_str(), (root + to).c_str()), 0);
                if (name != "a.asm") {
                    ASSERT_EQ(::rename((root + to + "/a.asm").c_str(), (root + to + "/" + name).c_str()), 0);
                }
                if (away) ::chmod((root + to).c_str(), 0555);
                file = root + to + "/" + name;
            };
            switch (c.change) {
                case Change::Renamed: move("fw-v2", "a.asm"); break;
                case Change::OtherMount: move("media/fw", "a.asm"); break;
                case Change::DeviceSamePath: break;
                case Change::DeviceOtherMount: move("media/fw", "a.asm"); break;
                case Change::OtherName: file = root + "names/b.asm"; break;
                case Change::OtherNameRenamed:
                    move("fw-v2", "a.asm");
                    file = root + "names/b.asm";
                    break;
                case Change::Reboot:
                    std::filesystem::remove_all("tmp");
                    ::mkdir("tmp", 01777);
                    break;
                case Change::Orphaned: move("media/fw", "c.asm"); break;
            }
            const bool elsewhere =
                c.change == Change::DeviceSamePath || c.change == Change::DeviceOtherMount || c.change == Change::Orphaned;
            const std::string folder = platform::folderOf(file);
            const std::optional<std::string> seen = RunRow(away, folder_.path(), what.c_str(), [&]() -> std::string {
                const MountedElsewhere mounted;
                const ScopedIdentities ids(elsewhere ? &mounted : nullptr);
                const auto said = [&](const std::vector<platform::WriteLeftover>& named) {
                    std::string text = std::to_string(named.size());
                    for (const platform::WriteLeftover& w : named)
                        text += " " + (w.file.empty() ? std::string("?") : w.file) + (w.keptCopy ? " kept" : " at") +
                                (read(w.path) == kOld ? " the old text" : "") + (w.fileGone ? " (gone)" : "");
                    return text;
                };
                std::string text = said(platform::clearWriteLeftoversOf(file));
                text += "|" + said(platform::clearWriteLeftovers(std::vector<std::string>{folder},
                                                                  std::vector<std::string>{file}));
                text += "|" + said(platform::clearOrphanedCopies());
                // What is left is the copy the user was told of, its old text whole.
                std::size_t copies = 0;
                for (const std::string& dir : {root + "fw-v2", root + "media/fw", root + "fw", root + "names", records})
                    for (const std::string& name : leftovers(dir)) copies += read(dir + "/" + name) == kOld ? 1 : 100;
                text += "|" + std::to_string(copies);
                const auto left = [&] {
                    std::size_t count = 0;
                    for (const std::string& dir : {root + "fw-v2", root + "media/fw", root + "fw", root + "names", records})
                        count += leftovers(dir).size();
                    for (const platform::KeptCopyRecord& r : platform::readKeptCopyRecords())
                        count += r.copy.find("/" + root) != std::string::npos || r.file.find("/" + root) != std::string::npos;
                    return std::to_string(count);
                };
                if (c.change == Change::Orphaned) {
                    // The user told, takes the copy away: the start after names nothing, and its record goes.
                    for (const std::string& dir : {root + "media/fw", records})
                        for (const std::string& name : leftovers(dir)) ::unlink((dir + "/" + name).c_str());
                    text += "|" + said(platform::clearOrphanedCopies());
                    return text + left();
                }
                // The user told, a save that goes through takes the copy and its record away.
                text += "|" + save(file, "WHOLE");
                return text + left();
            });
            ::chmod((root + "fw").c_str(), 0755);
            ::chmod((root + "media/fw").c_str(), 0755);
            ::chmod((root + "fw-v2").c_str(), 0755);
            if (!seen) continue;
            const std::string named = "1 " + file + " kept the old text";
            if (c.change != Change::Orphaned) {
                EXPECT_EQ(*seen, named + "|" + named + "|0|1|0");
            } else {
                // Beside it the copy lies among files none of which is its own: the folder's open names it.
                const std::string full = folder_.path().string() + "/" + made;
                EXPECT_EQ(*seen, std::string("0|") + (away ? "0" : "1 ? at the old text") + "|1 " + full +
                                     " kept the old text (gone)|1|00");
            }
        }
    }
}

// One file shows another's number on another device: the fake keeps the
// number and changes the device alone.
class SameNumberOnAnotherDevice final : public platform::FileIdentities {
public:
    SameNumberOnAnotherDevice(std::string path, unsigned long long inode) : path_(std::move(path)), inode_(inode) {}
    std::optional<platform::FileIdentity> identify(const std::string& path) const override {
        std::optional<platform::FileIdentity> id = MountedElsewhere::system(path);
        if (id && id->path == path_) {
            id->device += 1;
            id->inode = inode_;
        }
        return id;
    }

private:
    std::string path_;
    unsigned long long inode_;
};

// A file of a kept copy's name whose own file is gone is tied to the copy only
// by the write it holds: not by holding other text of the new text's length,
// nor by the gone file's number on another device. Its open names nothing, its
// save leaves the copy, and the next start names the copy with the file it was
// made for (its folder takes no new file: the copy is in the kept-copy folder).
TEST_F(OutputFileTest, AKeptCopyIsTiedToNoFileButItsOwn) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    struct Case {
        const char* what;
        const char* dir;
        std::string text;  // what the other file holds
        bool sameNumber;   // it shows the gone file's number on another device
    };
    const Case cases[] = {
        {"other text of the new text's length", "len", std::string(kNew.size(), 'x'), false},
        {"the gone file's number on another device", "num", "OTHER\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = std::string(c.dir) + "/";
        const std::string made = root + "fw/a.asm", other = root + "other/a.asm";
        std::filesystem::create_directories(root + "fw");
        std::filesystem::create_directories(root + "other");
        touch(made, kOld);
        ::chmod((root + "fw").c_str(), 0555);
        const std::optional<std::string> killed =
            RunRow(true, folder_.path(), c.what, [&] { return KilledSave(made, kNew) ? "" : "not killed"; });
        if (!killed) continue;
        ASSERT_EQ(*killed, "");
        struct stat st;
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // Made before the file goes, so that it cannot take the gone file's number.
        touch(other, c.text);
        GiveToOrdinaryUser(folder_.path());
        ::chmod((root + "fw").c_str(), 0755);
        ASSERT_EQ(::unlink(made.c_str()), 0);
        const std::string full = folder_.path().string() + "/" + made;
        const std::optional<std::string> seen = RunRow(true, folder_.path(), c.what, [&]() -> std::string {
            const SameNumberOnAnotherDevice renumbered(folder_.path().string() + "/" + other, st.st_ino);
            const ScopedIdentities ids(c.sameNumber ? &renumbered : nullptr);
            const auto said = [&](const std::vector<platform::WriteLeftover>& named) {
                std::string text = std::to_string(named.size());
                for (const platform::WriteLeftover& w : named)
                    text += " " + w.file + (read(w.path) == kOld ? " kept the old text" : "") +
                            (w.fileGone ? " (gone)" : "");
                return text;
            };
            std::string text = said(platform::clearWriteLeftoversOf(other));
            text += "|" + said(platform::clearWriteLeftovers(std::vector<std::string>{root + "other"},
                                                             std::vector<std::string>{other}));
            text += "|" + save(other, "WHOLE") + "|" + std::to_string(keptLeftovers().size());
            return text + "|" + said(platform::clearOrphanedCopies());
        });
        if (!seen) continue;
        EXPECT_EQ(*seen, "0|0||1|1 " + full + " kept the old text (gone)");
        for (const std::string& name : keptLeftovers()) ::unlink(name.c_str());
    }
}

// The file a kept copy was made for still stands at its path, rewritten in
// place since on its own device (holding the write's new text, or text edited
// since), or replaced there by another file, or stands in its folder renamed,
// rewritten in place with text edited since (its device and number still the
// record's): the copy is that file's, and another file of its name elsewhere
// below the same folder, holding the very text the write left, is not tied to
// it, alone or beside it.
TEST_F(OutputFileTest, AKeptCopyWhoseFileStandsIsTakenByNoOtherFileOfTheSameText) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    struct Case {
        const char* what;
        const char* dir;
        std::string now;  // what the record's file holds now
        bool sameNumber;  // rewritten in place: the file keeps its device and number
        bool renamed = false;  // its folder renamed first
    };
    const Case cases[] = {
        {"rewritten in place with the new text", "w1", kNew, true},
        {"rewritten in place with text edited since", "w2", "EDITED\n", true},
        {"replaced at its path", "w3", kNew, false},
        {"its folder renamed, rewritten in place with text edited since", "w4", "EDITED\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = std::string(c.dir) + "/";
        std::string own = root + "fw/src/a.asm", copy = root + "fw/src/kept.nvold", other = root + "fw/lib/a.asm";
        std::filesystem::create_directories(root + "fw/src");
        std::filesystem::create_directories(root + "fw/lib");
        touch(own, kOld);
        touch(copy, kOld);
        struct stat before, after;
        ASSERT_EQ(::stat(own.c_str(), &before), 0);
        ASSERT_FALSE(platform::writeKeptCopyRecord(copy, own, kNew).empty());
        // Made while the record's file holds its number, so that it cannot take that number.
        touch(other, kNew);
        if (c.renamed) {
            ASSERT_EQ(::rename((root + "fw").c_str(), (root + "fv").c_str()), 0);
            own = root + "fv/src/a.asm", copy = root + "fv/src/kept.nvold", other = root + "fv/lib/a.asm";
        }
        if (c.sameNumber) {
            std::ofstream(own, std::ios::binary | std::ios::trunc) << c.now;
        } else {
            touch(root + "fw/src/next", c.now);
            ASSERT_EQ(::rename((root + "fw/src/next").c_str(), own.c_str()), 0);
        }
        ASSERT_EQ(::stat(own.c_str(), &after), 0);
        ASSERT_EQ(after.st_dev, before.st_dev);
        ASSERT_EQ(after.st_ino == before.st_ino, c.sameNumber);
        const std::vector<platform::KeptCopyRecord> records = platform::readKeptCopyRecords();
        const platform::KeptCopyRecord* r = platform::recordOfCopy(records, copy);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(platform::keptCopyTie(*r, other, copy), platform::KeptCopyTie::None);
        EXPECT_EQ(platform::keptCopyTie(*r, own, copy), c.renamed ? platform::KeptCopyTie::Identity : platform::KeptCopyTie::Path);
        EXPECT_EQ(platform::keptCopyOwnerAmong(*r, {other}, copy), std::nullopt);
        EXPECT_EQ(platform::keptCopyOwnerAmong(*r, {other, own}, copy), std::optional<std::size_t>(1));
        ::unlink(r->record.c_str());
    }
}

// A project's open over two files of a kept copy's name: the copy's own file
// in its folder renamed (its device and number the record's), listed after a
// copy of it made once the save was killed (holding the same cut text). The
// copy is named with its own file, and the other file's save leaves it.
TEST_F(OutputFileTest, AProjectsOpenTiesACopyToItsOwnFileBeforeOneHoldingTheSameText) {
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    std::filesystem::create_directories("fw");
    std::filesystem::create_directories("other");
    touch("fw/a.asm", kOld);
    ::chmod("fw", 0555);
    const std::optional<std::string> killed =
        RunRow(true, folder_.path(), "killed", [&] { return KilledSave("fw/a.asm", kNew) ? "" : "not killed"; });
    if (!killed) GTEST_SKIP() << "no ordinary user to run as";
    ASSERT_EQ(*killed, "");
    touch("other/a.asm", read("fw/a.asm"));
    ::chmod("fw", 0755);
    ASSERT_EQ(::rename("fw", "fw-v2"), 0);
    ::chmod("fw-v2", 0555);
    GiveToOrdinaryUser(folder_.path());
    const std::optional<std::string> seen = RunRow(true, folder_.path(), "opened", [&]() -> std::string {
        std::string text;
        for (const platform::WriteLeftover& w : platform::clearWriteLeftovers(
                 std::vector<std::string>{"other", "fw-v2"}, std::vector<std::string>{"other/a.asm", "fw-v2/a.asm"}))
            text += w.file + (read(w.path) == kOld ? " kept the old text;" : ";");
        return text + save("other/a.asm", "WHOLE") + "|" + std::to_string(keptLeftovers().size());
    });
    ::chmod("fw-v2", 0755);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, "fw-v2/a.asm kept the old text;|1");
}

// An image attached to a loop device and mounted, detached on leaving.
class LoopMount {
public:
    LoopMount(const std::string& image, const std::string& at) : at_(at) {
        if (FILE* p = ::popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, p) != nullptr) device_ = std::string(line).substr(0, std::strcspn(line, "\n"));
            ::pclose(p);
        }
        mounted_ = !device_.empty() && ::mount(device_.c_str(), at.c_str(), "ext2", 0, nullptr) == 0;
    }
    ~LoopMount() {
        unmount();
        if (!device_.empty()) (void)!std::system(("losetup -d " + device_ + " 2>/dev/null").c_str());
    }
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    bool mounted() const { return mounted_; }
    // The device stays attached: the next attach takes another.
    void unmount() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    // The same device mounted again, at `at`.
    bool mountAt(const std::string& at) {
        unmount();
        at_ = at;
        mounted_ = ::mount(device_.c_str(), at.c_str(), "ext2", 0, nullptr) == 0;
        return mounted_;
    }

private:
    std::string at_, device_;
    bool mounted_ = false;
};

// An ext2 image of a few megabytes; false where the machine cannot make one.
bool MakeExt2Image(const std::string& image) {
    return std::system(("mke2fs -q -F -t ext2 " + image + " 4M >/dev/null 2>&1").c_str()) == 0;
}

// The stick's two folders below `at`, each holding `name` with `text`:
// open/, where the file has a second hard-link name `alias`, and shut/,
// which takes no new file once the tree under `owned` is the ordinary
// user's. False where the second name could not be made.
bool LayOutStick(const std::string& at, const std::string& name, const std::string& alias, const std::string& text,
                 const std::filesystem::path& owned) {
    ::mkdir((at + "/open").c_str(), 0755);
    ::mkdir((at + "/shut").c_str(), 0755);
    for (const char* folder : {"/open/", "/shut/"}) std::ofstream(at + folder + name, std::ios::binary) << text;
    if (::link((at + "/open/" + name).c_str(), (at + "/open/" + alias).c_str()) != 0) return false;
    GiveToOrdinaryUser(owned);
    ::chmod((at + "/shut").c_str(), 0555);
    return true;
}

// The same scene on a real file system, where the machine lets a test make
// one: an ext2 image mounted through a loop device, a save killed in each of
// its two folders (the copy beside a file with a second name, the copy of one
// in a folder that takes no new file in the kept-copy folder), then the image
// mounted again through another loop device, at the same place. The file's
// device is another; its open names the copy of its old text. Needs the
// superuser (and then runs the saves and opens as an ordinary user).
TEST_F(OutputFileTest, AKeptCopyIsNamedWithItsFileMountedAgainThroughAnotherLoopDevice) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting an image needs the superuser";
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string image = folder_.path().string() + "/stick.img";
    const std::string at = folder_.path().string() + "/stick";
    ::mkdir(at.c_str(), 0755);
    if (!MakeExt2Image(image)) GTEST_SKIP() << "no ext2 image could be made (mke2fs)";
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    std::optional<std::string> killed;
    dev_t before = 0;
    {
        LoopMount first(image, at);
        if (!first.mounted()) GTEST_SKIP() << "no loop device could be attached and mounted";
        ASSERT_TRUE(LayOutStick(at, "a.asm", "b.asm", kOld, folder_.path()));
        struct stat st;
        ASSERT_EQ(::stat((at + "/open/a.asm").c_str(), &st), 0);
        before = st.st_dev;
        killed = AsOrdinaryUser([&]() -> std::string {
            std::string text;
            for (const char* dir : {"/open", "/shut"})
                if (!KilledSave(at + dir + "/a.asm", kNew)) text += "not killed ";
            return text;
        });
        // Attached still: the second attach is another loop device.
        first.unmount();
        LoopMount second(image, at);
        ASSERT_TRUE(second.mounted());
        ASSERT_EQ(::stat((at + "/open/a.asm").c_str(), &st), 0);
        ASSERT_NE(st.st_dev, before);
        if (!killed) GTEST_SKIP() << "no ordinary user to run as";
        ASSERT_EQ(*killed, "");
        const std::optional<std::string> seen = AsOrdinaryUser([&]() -> std::string {
            std::string text;
            for (const char* dir : {"/open", "/shut"}) {
                const std::string file = at + dir + "/a.asm";
                for (const platform::WriteLeftover& w : platform::clearWriteLeftoversOf(file))
                    text += std::string(dir) + (w.file == file ? " its own" : " " + w.file) +
                            (w.keptCopy && read(w.path) == kOld ? " old text;" : " other;");
            }
            return text;
        });
        ::chmod((at + "/shut").c_str(), 0755);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, "/open its own old text;/shut its own old text;");
    }
}

// A stick's file system mounted again at another folder, through the same
// loop device or another, after a save of a large source was killed part way
// (the new text's head over the old text): one in a folder that takes no new
// file (its old text in the user's kept-copy folder), one with a second
// hard-link name (its old text beside it). Each of the file's open, the
// project's open and the next start names the copy; a save at the new path
// that goes through takes it away, and its record with it. Needs the
// superuser (and then saves and opens as an ordinary user).
TEST_F(OutputFileTest, AKeptCopyIsNamedWithItsFileMountedAgainAtAnotherFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting an image needs the superuser";
    // About 245 KB, 5000 lines, a word typed at its top. Both files hold it (one was copied
    // from the other): only where each stands tells their copies apart.
    std::string kOld;
    for (int line = 0; line < 5000; ++line)
        kOld += "        ld     r1, #" + std::to_string(line * 7) + "   ; line " + std::to_string(line) + " of 5000\n";
    const std::string kNew = "fix " + kOld;
    constexpr long kKillAt = 100000;
    enum class Check { FileOpen, ProjectOpen, Save, Start };
    struct Case {
        const char* what;
        bool sameDevice;
        Check check;
    };
    const Case cases[] = {
        {"the same device: the file's open", true, Check::FileOpen},
        {"the same device: the project's open", true, Check::ProjectOpen},
        {"the same device: a save", true, Check::Save},
        {"the same device: the next start", true, Check::Start},
        {"another device: the file's open", false, Check::FileOpen},
        {"another device: the project's open", false, Check::ProjectOpen},
        {"another device: a save", false, Check::Save},
        {"another device: the next start", false, Check::Start},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = folder_.path().string() + "/row" + std::to_string(row++);
        const std::string image = root + ".img";
        const std::string was = root + "-stick", now = root + "-STICK1";
        // Each row's own state folder: its copies' records are its own.
        const ScopedTempFolder temp(root + "-tmp");
        const std::string records = root + "-tmp-state/" + platform::kKeptCopyFolderName;
        ::mkdir(was.c_str(), 0755);
        ::mkdir(now.c_str(), 0755);
        if (!MakeExt2Image(image)) GTEST_SKIP() << "no ext2 image could be made (mke2fs)";
        LoopMount first(image, was);
        if (!first.mounted()) GTEST_SKIP() << "no loop device could be attached and mounted";
        ASSERT_TRUE(LayOutStick(was, "main.s", "alias.s", kOld, folder_.path()));
        const std::optional<std::string> killed = AsOrdinaryUser([&]() -> std::string {
            std::string text;
            for (const char* dir : {"/open", "/shut"})
                if (!KilledSave(was + dir + "/main.s", kNew, kKillAt)) text += "not killed ";
            return text;
        });
        if (!killed) GTEST_SKIP() << "no ordinary user to run as";
        ASSERT_EQ(*killed, "");
        std::optional<LoopMount> second;
        if (c.sameDevice) {
            ASSERT_TRUE(first.mountAt(now));
        } else {
            first.unmount();  // attached still: the second attach is another loop device
            second.emplace(image, now);
            ASSERT_TRUE(second->mounted());
        }
        const std::optional<std::string> seen = AsOrdinaryUser([&]() -> std::string {
            const auto said = [&](const std::vector<platform::WriteLeftover>& named) {
                std::string text = std::to_string(named.size());
                for (const platform::WriteLeftover& w : named)
                    text += " " + w.file.substr(root.size()) + (w.keptCopy ? " kept" : " at") +
                            (read(w.path) == kOld ? " the old text" : "") + (w.fileGone ? " (gone)" : "");
                return text;
            };
            const std::vector<std::string> files{now + "/open/main.s", now + "/shut/main.s"};
            std::string text;
            switch (c.check) {
                case Check::FileOpen:
                    for (const std::string& file : files) text += said(platform::clearWriteLeftoversOf(file)) + "|";
                    break;
                case Check::ProjectOpen:
                    text += said(platform::clearWriteLeftovers(std::vector<std::string>{now + "/open", now + "/shut"},
                                                               files)) +
                            "|";
                    break;
                case Check::Save: break;
                case Check::Start: text += said(platform::clearOrphanedCopies()) + "|"; break;
            }
            // Named with the file where it is now, the next start has nothing more to say.
            if (c.check == Check::FileOpen || c.check == Check::ProjectOpen)
                text += said(platform::clearOrphanedCopies()) + "|";
            // The open file's save leaves the other file's copy: that file is still cut.
            text += save(files[0], "WHOLE") + "|" + std::to_string(leftovers(records).size()) + "|";
            text += save(files[1], "WHOLE") + "|";
            std::size_t left = 0;
            for (const std::string& dir : {now + "/open", now + "/shut", records}) left += leftovers(dir).size();
            left += platform::readKeptCopyRecords().size();
            return text + std::to_string(left);
        });
        ::chmod((now + "/shut").c_str(), 0755);
        ASSERT_TRUE(seen.has_value());
        switch (c.check) {
            case Check::FileOpen:
                EXPECT_EQ(*seen,
                          "1 -STICK1/open/main.s kept the old text|1 -STICK1/shut/main.s kept the old text|0||1||0");
                break;
            case Check::ProjectOpen:
                EXPECT_EQ(*seen,
                          "2 -STICK1/open/main.s kept the old text -STICK1/shut/main.s kept the old text|0||1||0");
                break;
            case Check::Save: EXPECT_EQ(*seen, "|1||0"); break;
            case Check::Start: EXPECT_EQ(*seen, "1 -stick/shut/main.s kept the old text (gone)||1||0"); break;
        }
    }
}

// Another user's save killed half way through a file shared with this user (a
// folder both write, or a stick whose owners the mount sets): the file was
// written in place and the copy of its old text is the other user's. This
// user's open of the file names the copy with it, whichever of the two began;
// the copy is not open to every user. In a folder where anyone may put a file but only its
// owner replace it (the sticky bit), another's copy may be a decoy: it is
// neither named nor removed. Needs the superuser, to be both users.
TEST_F(OutputFileTest, AnotherUsersKilledSaveOfASharedFileIsNamedToWhoeverOpensIt) {
    if (::geteuid() != 0 || !ordinary_user::Target()) GTEST_SKIP() << "needs the superuser and an ordinary user";
    const ScopedTempFolder temp(folder_.path().string() + "/tmp");
    const std::string kOld = std::string(3000, 'o') + "\n";
    const std::string kNew = std::string(6000, 'n') + "\n";
    const uid_t other = ordinary_user::Target()->uid;
    ::chmod(folder_.path().c_str(), 0755);
    const auto killedSave = [&kNew](const std::string& path) { return KilledSave(path, kNew) ? "" : "not killed "; };
    const auto said = [&kOld](const std::vector<platform::WriteLeftover>& named) {
        std::string text = std::to_string(named.size());
        for (const platform::WriteLeftover& w : named) {
            struct stat st {};
            ::stat(w.path.c_str(), &st);
            text += " " + w.file + (w.keptCopy ? " kept" : " at") + ((st.st_mode & S_IWOTH) ? " open to all" : "");
            // Read as the superuser: the ordinary user may not read the other's copy.
            if (::geteuid() == 0 && read(w.path) != kOld) text += " not the old text";
        }
        return text;
    };
    struct Case {
        const char* what;
        const char* dir;
        mode_t folderMode;
        bool otherSaves;  // the ordinary user's save is killed, the superuser opens; else the other way
        const char* expected;
    };
    const Case cases[] = {
        {"the other user's copy", "shared1", 0777, true, "1 shared1/main.s kept|1 shared1/main.s kept"},
        {"the superuser's copy, the ordinary user opens", "shared2", 0777, false,
         "1 shared2/main.s kept|1 shared2/main.s kept"},
        {"the other user's copy in a sticky folder", "sticky", 01777, true, "0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = c.dir;
        const std::string file = dir + "/main.s";
        ::mkdir(dir.c_str(), 0755);
        ::chmod(dir.c_str(), c.folderMode);
        touch(file, kOld);
        ::chmod(file.c_str(), 0666);
        // The file is the one who opens it: the other's save is in place.
        if (!c.otherSaves) {
            ASSERT_EQ(::chown(file.c_str(), other, static_cast<gid_t>(-1)), 0);
        }
        const std::function<std::string()> saveIt = [&] { return std::string(killedSave(file)); };
        const std::function<std::string()> openIt = [&] {
            const std::string alone = said(platform::clearWriteLeftoversOf(file));
            return alone + "|" + said(platform::clearWriteLeftovers(std::vector<std::string>{dir}));
        };
        const std::optional<std::string> saved = c.otherSaves ? AsOrdinaryUser(saveIt) : saveIt();
        ASSERT_TRUE(saved.has_value());
        ASSERT_EQ(*saved, "");
        ASSERT_EQ(leftovers(dir).size(), 1u);
        const std::optional<std::string> seen = c.otherSaves ? openIt() : AsOrdinaryUser(openIt);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.expected);
        EXPECT_EQ(leftovers(dir).size(), 1u);
    }
}

// Another process's open sweeps the folder while a save there is still writing
// its temporary (mode 0, held): the temporary is left, unnamed, and the save
// then goes through.
TEST_F(OutputFileTest, ASweepLeavesAWriteUnderWayAlone) {
    ::mkdir("p", 0755);
    touch("p/a.asm", "OLD");
    OutputFile f;
    ASSERT_EQ(f.open("p/a.asm", true), OutputError::None);
    ASSERT_TRUE(f.write("NEW"));
    ASSERT_TRUE(f.flush());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::size_t named =
            platform::clearWriteLeftovers("p").size() + platform::clearWriteLeftoversOf("p/a.asm").size();
        ::_exit(named == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write under way was named";
    EXPECT_EQ(leftovers("p").size(), 1u);
    OutputFile* all[] = {&f};
    EXPECT_EQ(platform::commitOutputs(all, 1), OutputError::None) << f.reason();
    EXPECT_EQ(read("p/a.asm"), "NEW");
    EXPECT_TRUE(leftovers("p").empty());
}

}  // namespace
