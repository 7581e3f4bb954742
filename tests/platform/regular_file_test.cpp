#include "platform/regular_file.h"
#include "scratchfixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::InputError;
using RegularFileTest = ScratchFolderTest;

TEST_F(RegularFileTest, ReadsOnlyRegularFilesWithinTheBound) {
    touch("plain.txt", "abc\n");
    ASSERT_EQ(::mkdir("folder", 0755), 0);
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);  // no writer: opening it blocking would wait for ever
    struct Case {
        const char* path;
        std::uint64_t bound;
        InputError want;
        const char* text;
    } cases[] = {
        {"plain.txt", 100, InputError::None, "abc\n"},
        {"plain.txt", 4, InputError::None, "abc\n"},
        {"plain.txt", 3, InputError::TooLarge, ""},
        {"missing.txt", 100, InputError::Open, ""},
        {"folder", 100, InputError::Open, ""},
        {"pipe", 100, InputError::NotRegular, ""},
        {"/dev/zero", 100, InputError::NotRegular, ""},
    };
    for (const Case& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(platform::ReadRegularFile(c.path, text, c.bound), c.want) << c.path << " " << c.bound;
        EXPECT_EQ(text, c.text) << c.path;
    }
}

TEST_F(RegularFileTest, TheOpenDescriptorReadsBlockingFromTheStart) {
    touch("plain.txt", "xyz");
    InputError why = InputError::Read;
    const int fd = platform::OpenRegularFile("plain.txt", &why);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(why, InputError::None);
    char buffer[8] = {};
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "xyz");
    ::close(fd);
    EXPECT_EQ(platform::OpenRegularFile("pipe-missing", &why), -1);
    EXPECT_EQ(why, InputError::Open);
}

}  // namespace
