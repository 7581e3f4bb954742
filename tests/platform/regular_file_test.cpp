/*
 * Checks three ways of reading a file under rules: whole into a string, piece by piece through a
 * stream, and through a raw descriptor. The tests run in a scratch folder and name their files
 * relative to it, so each creates what it needs first. Refusals are told apart by the InputError
 * value, which the first two tests compare row by row.
 */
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
        // What the string must hold afterwards, empty for a refused row. The bound is inclusive:
        // the 4-byte file passes at 4 and is too large at 3.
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
        // Old content shows that a refused read clears the string instead of leaving it as it was.
        std::string text = "stale";
        EXPECT_EQ(platform::ReadRegularFile(c.path, text, c.bound), c.want) << c.path << " " << c.bound;
        EXPECT_EQ(text, c.text) << c.path;
    }
}

// The stream's bound is for all it reads, however the reads come: a 20-byte file is too large for a
// bound of 8 and whole within one of 20, read at once or while it grows by 4 bytes at a time.
TEST_F(RegularFileTest, TheStreamSpendsItsBound) {
    const std::string all = "abcdefghijklmnopqrst";
    constexpr size_t kPiece = 4;
    struct Row {
        bool growing;
        std::uint64_t bound;
        InputError want;
        // Bytes delivered before the stream stops. With bound 8, the whole 20-byte file is refused
        // at the first read, giving 0, while the growing one yields 4 + 4 and fails on the third
        // piece.
        size_t got;
    } rows[] = {
        {false, 8, InputError::TooLarge, 0},
        {false, 20, InputError::None, 20},
        {true, 8, InputError::TooLarge, 8},
        {true, 20, InputError::None, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.growing ? "growing" : "whole") + ", bound " + std::to_string(row.bound));
        touch("file.txt", row.growing ? all.substr(0, kPiece) : all);
        platform::RegularFileStream in("file.txt", row.bound);
        ASSERT_TRUE(in.is_open());
        std::string got;
        char piece[kPiece];
        for (size_t at = 0; at < all.size(); at += kPiece) {
            if (row.growing && at > 0) {
                // Appended while the stream is open; closing flushes the piece, so the next read
                // can find it.
                FILE* f = std::fopen("file.txt", "ab");
                ASSERT_NE(f, nullptr);
                std::fputs(all.substr(at, kPiece).c_str(), f);
                std::fclose(f);
            }
            if (!in.read(piece, kPiece)) break;
            got.append(piece, kPiece);
        }
        EXPECT_EQ(in.error(), row.want);
        EXPECT_EQ(in.bad(), row.want != InputError::None);
        EXPECT_EQ(got, all.substr(0, row.got));
    }
}

TEST_F(RegularFileTest, TheOpenDescriptorReadsBlockingFromTheStart) {
    touch("plain.txt", "xyz");
    // Starts as an error so that None below proves the call set it.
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
