/*
 * Checks the interning table: equal texts must come back as one pointer and different texts as
 * different pointers. EXPECT_EQ and EXPECT_NE on const char* therefore compare identity, while
 * EXPECT_STREQ compares the characters. The fixture empties the arena and sets the table up again
 * around each test, so no pointer may be kept from one test to the next. Number and concatenation
 * helpers are held to the same rule: their results must be the very pointers nameIntern gives for
 * that text.
 */
#include "names/nametable.h"

#include "names/arena.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

class NameTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        arenaReturnToHeap();
        nameInit();
    }
    void TearDown() override {
        arenaReturnToHeap();
    }
};

TEST_F(NameTableTest, EqualTextsShareOneCopy) {
    char buffer[] = "alpha";
    const char* a = nameIntern(buffer);
    EXPECT_NE(a, buffer);  // a copy, not the caller's bytes
    EXPECT_EQ(nameIntern("alpha"), a);
    EXPECT_EQ(nameInternN("alphabet", 5), a);
    // The new text has the same length, so it fits the six-byte buffer; a table that kept the
    // caller's pointer would now show "omega".
    std::strcpy(buffer, "omega");
    EXPECT_STREQ(a, "alpha");

    const char* upper = nameIntern("ALPHA");
    const char* mixed = nameIntern("Alpha");
    EXPECT_NE(upper, a);
    EXPECT_NE(mixed, a);
    EXPECT_NE(mixed, upper);
    EXPECT_STREQ(mixed, "Alpha");
    EXPECT_NE(nameIntern("alph"), a);
    EXPECT_NE(nameIntern("alphas"), a);
    EXPECT_EQ(nameIntern(""), nameInternN("x", 0));
}

TEST_F(NameTableTest, CountedStringKeepsItsZeroByte) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd'};
    const char* stored = nameInternN(bytes, sizeof bytes);
    EXPECT_EQ(std::memcmp(stored, bytes, sizeof bytes), 0);
    EXPECT_EQ(stored[sizeof bytes], '\0');
    EXPECT_EQ(nameInternN(bytes, sizeof bytes), stored);

    const char* prefix = nameIntern("ab");
    EXPECT_NE(prefix, stored);
    // Differs from the stored bytes only after the zero, so a comparison that stopped there, as
    // strcmp does, would take the two for equal.
    const char other[] = {'a', 'b', '\0', 'c', 'e'};
    EXPECT_NE(nameInternN(other, sizeof other), stored);
}

TEST_F(NameTableTest, HashFollowsTheWeightTable) {
    EXPECT_EQ(nameHash("abc", 3) % kNameBuckets, 466u);
    EXPECT_EQ(nameHash("", 0), 0u);
    EXPECT_EQ(nameHash("\0", 1), 31415u);
    EXPECT_EQ(nameHash("\x01", 1), 31415u * 1909u + 221571u);
    // The second zero byte adds twice what the first does, 31415 + 62830 = 94245, so equal bytes
    // weigh differently by position.
    EXPECT_EQ(nameHash("\0\0", 2), 31415u + 2u * 31415u);
    // Bytes above 127 index the table as unsigned values.
    const char* high = nameIntern("\xff\x80");
    EXPECT_STREQ(high, "\xff\x80");
    EXPECT_EQ(nameIntern("\xff\x80"), high);
}

TEST_F(NameTableTest, NamesSharingABucketStayApart) {
    // A stored name and a shorter prefix of it that land in one bucket: only
    // the length tells them apart.
    std::string stored, prefix;
    for (int i = 0; i < 26 * 26 && stored.empty(); ++i) {
        std::string s{static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)};
        // j below 26 appends one letter and 26 to 701 append two: j = 27 gives "ba". A non-empty
        // stored ends both loops at the first pair found.
        for (int j = 0; j < 26 * 27 && stored.empty(); ++j) {
            std::string t = s + static_cast<char>('a' + j % 26);
            if (j >= 26) t += static_cast<char>('a' + j / 26 - 1);
            if (nameHash(s.data(), s.size()) % kNameBuckets ==
                nameHash(t.data(), t.size()) % kNameBuckets) {
                stored = t;
                prefix = s;
            }
        }
    }
    ASSERT_FALSE(stored.empty());
    // The longer name goes in first, so the lookup of its prefix can meet an entry that begins
    // with the same characters.
    const char* longer = nameIntern(stored.c_str());
    const char* shorter = nameIntern(prefix.c_str());
    EXPECT_NE(shorter, longer) << prefix << " / " << stored;
    EXPECT_STREQ(shorter, prefix.c_str());
    EXPECT_EQ(nameIntern(stored.c_str()), longer);
    EXPECT_EQ(nameIntern(prefix.c_str()), shorter);
}

TEST_F(NameTableTest, NameReachingTheChunkEndDoesNotSpillOver) {
    // The first chunk is made for an eight-byte name, so it ends exactly where
    // that name's entry begins, with 4095 bytes left after the name. Names
    // around that size must not write past the chunk into the entry.
    for (std::size_t length : {4093u, 4094u, 4095u, 4096u}) {
        arenaReturnToHeap();
        nameInit();
        const char* first = nameIntern("eightchr");
        std::string big(length, 'q');
        const char* stored = nameInternN(big.data(), big.size());
        const char* after = nameIntern("after");
        EXPECT_EQ(nameIntern("eightchr"), first) << length;
        EXPECT_EQ(nameInternN(big.data(), big.size()), stored) << length;
        EXPECT_EQ(nameIntern("after"), after) << length;
        EXPECT_EQ(std::string(stored), big) << length;
        EXPECT_STREQ(first, "eightchr");
    }
}

TEST_F(NameTableTest, ManyNamesAcrossChunksStayIntact) {
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("n" + std::to_string(i) + std::string(i % 37, 'x'));
    }
    texts.push_back(std::string(10000, 'L'));  // longer than a whole chunk
    texts.push_back("after");
    std::vector<const char*> stored;
    for (const std::string& t : texts) {
        stored.push_back(nameInternN(t.data(), t.size()));
    }
    // Checked only once every name is in, so that a later name overwriting an earlier one shows
    // up.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(std::string(stored[i]), texts[i]) << i;
        ASSERT_EQ(nameIntern(texts[i].c_str()), stored[i]) << i;
    }
}

TEST_F(NameTableTest, NumbersAreInternedDecimalText) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // INT32_MIN is the edge: its magnitude, 2147483648, does not fit an int32_t, so plain negation
    // cannot produce its digits.
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {-1, "-1"}, {1000, "1000"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        const char* n = nameNumber(c.value);
        EXPECT_STREQ(n, c.text);
        EXPECT_EQ(n, nameIntern(c.text)) << c.text;
    }
}

TEST_F(NameTableTest, ConcatenationIsInterned) {
    // Nothing is left over in pool 2's block before the call, so the inequality below shows that
    // nameConcat itself drew on that pool.
    EXPECT_TRUE(arenaCurrentBlock(2)->limit == arenaCurrentBlock(2)->cursor);
    const char* joined = nameConcat("text", "$label");
    EXPECT_STREQ(joined, "text$label");
    EXPECT_EQ(joined, nameIntern("text$label"));
    // The scratch copy went to pool 2, so releasing it leaves the name intact.
    EXPECT_NE(arenaCurrentBlock(2)->limit, arenaCurrentBlock(2)->cursor);
    releasePool(2);
    EXPECT_EQ(nameConcat("text", "$label"), joined);
    EXPECT_EQ(nameConcat("", ""), nameIntern(""));
    EXPECT_EQ(nameConcat("a", ""), nameIntern("a"));
}

}  // namespace
