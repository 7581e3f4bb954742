// Output files: what each kind of target becomes, and the all-or-nothing commit.
#include "platform/outfile.h"

#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
#include "scratchfixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/sysmacros.h>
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
                if (std::string(e->d_name).rfind("nvo", 0) == 0) found.push_back(e->d_name);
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
// is the system's reason alone when the target is the cause. The first rows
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
         "shut2/old.o", "cannot create a file in shut2: Permission denied", true},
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

TEST_F(OutputFileTest, CommitIsAllOrNothing) {
    struct Case {
        const char* what;
        void (*spoil)();  // after both are written, before the commit
        OutputError expected;
        bool bClean;  // no work file of ours may stay in b
    };
    const Case cases[] = {
        {"second target became a folder", [] { ::unlink("b/out"); ::mkdir("b/out", 0755); }, OutputError::Open, true},
        // A folder in place of the temporary file makes its rename fail.
        {"second rename fails", [] {
             for (const std::string& n : leftovers("b")) {
                 ::unlink(("b/" + n).c_str());
                 ::mkdir(("b/" + n).c_str(), 0755);
             }
         }, OutputError::Write, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::mkdir("a", 0755);
        ::mkdir("b", 0755);
        touch("a/out", "OLD-A");
        touch("b/out", "OLD-B");
        {
            OutputFile fa, fb;
            ASSERT_EQ(fa.open("a/out", false), OutputError::None);
            ASSERT_EQ(fb.open("b/out", false), OutputError::None);
            std::fputs("NEW-A", fa.stream());
            std::fputs("NEW-B", fb.stream());
            c.spoil();
            OutputFile* all[] = {&fa, &fb};
            EXPECT_EQ(platform::commitOutputs(all, 2), c.expected);
        }
        EXPECT_EQ(read("a/out"), "OLD-A");
        EXPECT_TRUE(leftovers("a").empty());
        if (c.bClean) {
            EXPECT_TRUE(leftovers("b").empty());
        } else {
            EXPECT_EQ(read("b/out"), "OLD-B");
        }
        std::filesystem::remove_all("a");
        std::filesystem::remove_all("b");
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
