/*
 * Creates temp files from patterns with trailing X's and checks the names chosen, the errors given
 * and what removal leaves behind. tempCreate hands back a stream and fills in the name; both go to
 * tempRemove, which deletes only names registered by an earlier create. The fixture's empty folder
 * matters, since a leftover file would shift the expected names.
 */
#include "platform/tempfile.h"

#include "scratchfixture.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TempFileTest = ScratchFolderTest;

TEST_F(TempFileTest, NameCarriesTheProcessIdDigits) {
    struct Case {
        const char* pattern;
        std::string expected;
    };
    // With process id 48213, four X's become 8213, ten become 0000048213 and a single one becomes
    // 3.
    const Case cases[] = {
        {"qasmIXXXX", "qasmI" + pidDigits(4)},
        {"lXXXXXXXXXX", "l" + pidDigits(10)},  // more X's than pid digits: zero-padded
        {"mX", "m" + pidDigits(1)},
        {"plain.tmp", "plain.tmp"},
        {"aXbXX", "aXb" + pidDigits(2)},  // only the trailing X's are replaced
    };
    for (const Case& c : cases) {
        std::string name;
        std::FILE* f = platform::tempCreate(c.pattern, "w+", name);
        ASSERT_NE(f, nullptr) << c.pattern << ": " << std::strerror(errno);
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(exists(c.expected)) << c.expected;

        // "w+" gives a stream that reads back what it wrote.
        ASSERT_GE(std::fputs("payload", f), 0);
        // C requires a reposition or flush between writing and reading on the same stream.
        std::rewind(f);
        char back[16] = {};
        EXPECT_NE(std::fgets(back, sizeof back, f), nullptr);
        EXPECT_STREQ(back, "payload");
        platform::tempRemove(f, name);
        EXPECT_FALSE(exists(c.expected)) << c.expected;
    }
}

TEST_F(TempFileTest, ExistingNamesAreSteppedOverNotTouched) {
    // Nine names taken from the pid's digit on, wrapping past 9; the tenth is free.
    for (long step = 0; step < 9; ++step) {
        // With a process id ending in 3, this takes w3 to w9, then w0 and w1, which leaves w2 for
        // step 9.
        touch("w" + pidDigits(1, step), "keep" + std::to_string(step));
    }
    std::string name;
    std::FILE* f = platform::tempCreate("wX", "wb", name);
    ASSERT_NE(f, nullptr) << std::strerror(errno);
    EXPECT_EQ(name, "w" + pidDigits(1, 9));
    // Had an existing file been opened instead, its "keep" text would be gone in the check below.
    std::fputs("new", f);
    platform::tempRemove(f, name);
    for (long step = 0; step < 9; ++step) {
        EXPECT_EQ(read("w" + pidDigits(1, step)), "keep" + std::to_string(step));
    }
}

TEST_F(TempFileTest, AllNamesTakenFailsWithEexist) {
    // A single X allows just ten names, f0 to f9, and all of them are taken here.
    for (int d = 0; d < 10; ++d) {
        touch("f" + std::to_string(d));
    }
    std::string name;
    // Cleared first, so that an old errno cannot pass for the one expected.
    errno = 0;
    EXPECT_EQ(platform::tempCreate("fX", "wb", name), nullptr);
    EXPECT_EQ(errno, EEXIST);
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(read("f" + std::to_string(d)), "keep");
    }
}

TEST_F(TempFileTest, MissingFolderFailsWithItsError) {
    std::string name;
    errno = 0;
    EXPECT_EQ(platform::tempCreate("no/such/folder/tXXXX", "wb", name), nullptr);
    // The folder's own error must come through, not the EEXIST that stands for used-up names.
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(TempFileTest, RemovesOnlyFilesItCreated) {
    touch("foreign.tmp");
    // A null stream is accepted, so the name alone decides here, and this one was never
    // registered.
    platform::tempRemove(nullptr, "foreign.tmp");
    EXPECT_TRUE(exists("foreign.tmp"));

    std::string name;
    std::FILE* f = platform::tempCreate("ownXXXX", "wb", name);
    ASSERT_NE(f, nullptr);
    platform::tempRemove(f, name);
    EXPECT_FALSE(exists(name));

    // Once removed, the name is no longer this run's: a file made under it
    // afterwards by someone else stays.
    touch(name);
    platform::tempRemove(nullptr, name);
    EXPECT_TRUE(exists(name));
}

TEST_F(TempFileTest, RemovalFreesTheRegistryForLaterFiles) {
    // If removed files kept their entries, any registry limit below 200 would show as a failed
    // create, and the message names the round.
    for (int round = 0; round < 200; ++round) {
        std::string name;
        std::FILE* f = platform::tempCreate("rXXXX", "wb", name);
        ASSERT_NE(f, nullptr) << "round " << round << ": " << std::strerror(errno);
        platform::tempRemove(f, name);
    }
}

TEST_F(TempFileTest, RemoveAllTakesEveryRegisteredFile) {
    std::vector<std::string> names;
    std::vector<std::FILE*> streams;
    for (const char* pattern : {"aXXXX", "bXXXX", "cXXXX"}) {
        std::string name;
        std::FILE* f = platform::tempCreate(pattern, "wb", name);
        ASSERT_NE(f, nullptr);
        names.push_back(name);
        streams.push_back(f);
    }
    touch("bystander");
    // Called directly, without a signal, so the process lives on to look at the result.
    platform::tempRemoveAllFromSignal();
    for (const std::string& n : names) {
        EXPECT_FALSE(exists(n)) << n;
    }
    EXPECT_TRUE(exists("bystander"));
    // The files were removed with their streams still open, and closing those is left to the test.
    for (std::FILE* f : streams) {
        std::fclose(f);
    }
}

}  // namespace
