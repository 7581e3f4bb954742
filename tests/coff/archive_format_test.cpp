// The archive's bytes: member headers, the "/" index with big-endian numbers,
// even padding and the header offsets, against the format's own examples.
#include <gtest/gtest.h>

#include "archivecheck.h"
#include "coff/archive.h"
#include "objectfixture.h"

namespace {

using coff::Bytes;

// The range is not checked, so from + count must not pass bytes.size(). Building the string from
// iterators keeps zero bytes, which a C string would end at.
std::string text(const Bytes& bytes, std::size_t from, std::size_t count) {
    return std::string(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

TEST(ArchiveFormat, EmptyArchiveIs72Bytes) {
    const Bytes archive = coff::encodeArchive({});
    // 8 bytes of magic, 60 of index header and 4 of symbol count. ASSERT leaves the test on
    // another size, so the slices below stay in range.
    ASSERT_EQ(archive.size(), 72u);
    EXPECT_EQ(text(archive, 0, 68), std::string("!<arch>\n") + "/               " + "0           " +
                                        "0     0     0       " + "0000000004" + "`\n");
    EXPECT_EQ(text(archive, 68, 4), std::string(4, '\0'));
}

TEST(ArchiveFormat, OneMemberExampleByteForByte) {
    coff::ArchiveInput a;
    a.name = "a.o";
    a.date = 1234567890;
    a.bytes.assign(101, 0x5A);
    a.symbols = {"_main", "x"};
    const Bytes archive = coff::encodeArchive({a});
    // Index data is 4 + 2 * 4 + 6 + 2 = 20 bytes, so the member header starts at 68 + 20 = 88. Its
    // 60 bytes and the 101 data bytes end at 249, and one pad byte makes 250.
    ASSERT_EQ(archive.size(), 250u);
    EXPECT_EQ(text(archive, 8 + 48, 10), "0000000020");
    const Bytes index(archive.begin() + 68, archive.begin() + 88);
    // Count 2, then one offset for each symbol. Both are 0x58 = 88, because the two names belong
    // to the same member, and the names follow in the order of the offsets.
    EXPECT_EQ(index, (Bytes{0, 0, 0, 2, 0, 0, 0, 0x58, 0, 0, 0, 0x58, '_', 'm', 'a', 'i', 'n', 0, 'x', 0}));
    EXPECT_EQ(text(archive, 88, 60), "a.o             1234567890  0     0     0       0000000101`\n");
    EXPECT_EQ(archive[88 + 60 + 100], 0x5A);
    EXPECT_EQ(archive[249], 0);  // pad byte after the odd member
    qlibtest::CheckedArchive checked = qlibtest::checkArchive(archive);
    EXPECT_EQ(checked.problem, "");
}

TEST(ArchiveFormat, OddNameBytesArePaddedInsideTheIndex) {
    coff::ArchiveInput a;
    a.name = "m.o";
    a.bytes.assign(8, 1);
    a.symbols = {"ab"};  // L = 3
    const Bytes archive = coff::encodeArchive({a});
    EXPECT_EQ(text(archive, 8 + 48, 10), "0000000012");  // 4 + 4 + 3 + 1
    // The second zero is the pad. The explicit length 4 is needed, as the literal would otherwise
    // end at its first zero.
    EXPECT_EQ(text(archive, 76, 4), std::string("ab\0\0", 4));
    EXPECT_EQ(text(archive, 80, 3), "m.o");  // first header at 72 + 4 + 3 + 1
    // Lowest byte of the only offset, which fills bytes 72 to 75 with its high byte first.
    EXPECT_EQ(archive[75], 80);
    EXPECT_EQ(coff::archiveFirstHeaderOffset(1, 3), 80u);
    // 80 + 60 + 7 = 147 is odd and moves up to 148, while 80 + 60 + 8 is 148 already, so both
    // sizes lead to the same next header.
    EXPECT_EQ(coff::archiveNextHeaderOffset(80, 7), 148u);
    EXPECT_EQ(coff::archiveNextHeaderOffset(80, 8), 148u);
}

TEST(ArchiveFormat, MemberHeaderNamesAndNumbers) {
    Bytes out;
    // A name of exactly 16 characters fills its field and leaves no blank before the date.
    coff::encode(coff::ArMemberHeader{"exactly16chars.o", 7, 3}, out);
    // encode appends to out, so this header starts at byte 60. Its name is cut to the first 16
    // characters.
    coff::encode(coff::ArMemberHeader{"longer_than_sixteen.o", 0, 1234}, out);
    ASSERT_EQ(out.size(), 120u);
    EXPECT_EQ(text(out, 0, 60), "exactly16chars.o7           0     0     0       0000000003`\n");
    EXPECT_EQ(text(out, 60, 16), "longer_than_sixt");

    coff::ArMemberHeader back;
    ASSERT_EQ(coff::decode(coff::ByteSpan(out), back), coff::ArHeaderStatus::Ok);
    EXPECT_EQ(back.name, "exactly16chars.o");
    EXPECT_EQ(back.date, 7u);
    EXPECT_EQ(back.size, 3u);

    struct Case {
        std::string header;
        coff::ArHeaderStatus status;
        std::string name;
    };
    // A slash after the name is dropped, and a size may be followed by blanks instead of led by
    // zeros. A wrong end mark, a letter among the digits, an all-blank size and a minus sign in
    // the date each have to fail with their own status.
    const Case cases[] = {
        {"name.o/         0           0     0     0       0000000010`\n", coff::ArHeaderStatus::Ok, "name.o"},
        {"name.o          0           0     0     0       10        `\n", coff::ArHeaderStatus::Ok, "name.o"},
        {"name.o          0           0     0     0       0000000010`x", coff::ArHeaderStatus::NoEndMark, ""},
        {"name.o          0           0     0     0       00000x0010`\n", coff::ArHeaderStatus::BadNumber, ""},
        {"name.o          0           0     0     0                 `\n", coff::ArHeaderStatus::BadNumber, ""},
        {"name.o          -5          0     0     0       0000000010`\n", coff::ArHeaderStatus::BadNumber, ""},
    };
    for (const Case& c : cases) {
        // Guards the table itself: a row of another length would shift the fields and test
        // something else.
        ASSERT_EQ(c.header.size(), 60u);
        coff::ArMemberHeader h;
        Bytes raw(c.header.begin(), c.header.end());
        EXPECT_EQ(coff::decode(coff::ByteSpan(raw), h), c.status) << c.header;
        if (c.status == coff::ArHeaderStatus::Ok) {
            EXPECT_EQ(h.name, c.name);
            EXPECT_EQ(h.size, 10u);
        }
    }
}

TEST(ArchiveFormat, SymbolIndexParseRejectsWhatDoesNotFit) {
    coff::ArSymbolIndex index;
    index.entries = {{100, "alpha"}, {300, "beta"}};
    Bytes data;
    index.encode(data);
    // 4 + 2 * 4 + 6 + 5 = 23, padded to 24. The cuts below rely on that pad byte being there.
    EXPECT_EQ(data.size(), index.byteSize());
    coff::ArSymbolIndex back;
    ASSERT_TRUE(back.parse(coff::ByteSpan(data)));
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].headerOffset, 300u);
    EXPECT_EQ(back.entries[1].name, "beta");

    Bytes countTooLarge = data;
    // 200 offsets would need 4 + 800 bytes, far more than the 24 present.
    countTooLarge[3] = 200;
    EXPECT_FALSE(back.parse(coff::ByteSpan(countTooLarge)));
    Bytes hugeCount = data;
    // The count becomes 0xFF000002. Times 4 this no longer fits 32 bits, so a size computed that
    // narrowly would wrap to a small one and seem to fit.
    hugeCount[0] = 0xFF;
    EXPECT_FALSE(back.parse(coff::ByteSpan(hugeCount)));
    Bytes unterminated(data.begin(), data.end() - 2);  // "beta" loses its zero byte and the pad
    EXPECT_FALSE(back.parse(coff::ByteSpan(unterminated)));
    // Three bytes cannot even hold the count.
    EXPECT_FALSE(back.parse(coff::ByteSpan(data).first(3)));
}

}  // namespace
