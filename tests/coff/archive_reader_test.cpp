// Taking archives apart: valid ones read back whole, damaged ones give a
// status at any cut or corruption, and the index must fit its members.
#include <gtest/gtest.h>

#include <functional>

#include "coff/archivereader.h"
#include "objectfixture.h"

namespace {

using coff::ArchiveReadStatus;
using coff::Bytes;

// The symbol lists start empty and are filled from the object bytes, so the index holds what the
// library itself finds in each member. That gives three entries, two for the first member and one
// for the second; the tests below depend on this count and order.
Bytes sampleArchive() {
    coff::ArchiveInput a{"first.o", 1000, qlibtest::makeObject({"alpha", "beta_is_long_name"}, 11), {}};
    coff::ArchiveInput b{"second.o", 2000, qlibtest::makeObject({"gamma"}, 12), {}};
    coff::archiveMemberSymbols(coff::ByteSpan(a.bytes), a.symbols);
    coff::archiveMemberSymbols(coff::ByteSpan(b.bytes), b.symbols);
    return coff::encodeArchive({a, b});
}

// Keeps only the status, for tests that damage or cut the bytes and don't look at the parsed
// members.
ArchiveReadStatus readStatus(const Bytes& bytes) {
    coff::SpanSource source{coff::ByteSpan(bytes)};
    coff::ArchiveFile file;
    return coff::readArchive(source, file).status;
}

TEST(ArchiveReader, ReadsMembersAndIndex) {
    const Bytes bytes = sampleArchive();
    coff::SpanSource source{coff::ByteSpan(bytes)};
    coff::ArchiveFile file;
    ASSERT_EQ(coff::readArchive(source, file).status, ArchiveReadStatus::Ok);
    ASSERT_EQ(file.members.size(), 2u);
    EXPECT_EQ(file.members[0].header.name, "first.o");
    EXPECT_EQ(file.members[0].header.date, 1000u);
    EXPECT_EQ(file.members[1].header.name, "second.o");
    EXPECT_EQ(file.members[1].dataOffset, file.members[1].headerOffset + 60);
    ASSERT_EQ(file.index.entries.size(), 3u);
    EXPECT_EQ(file.index.entries[2].name, "gamma");
    // Ties the two parts together: the third symbol is the only one from the second object, so its
    // entry must lead to that member's header and not to its data.
    EXPECT_EQ(file.index.entries[2].headerOffset, file.members[1].headerOffset);
    // The slice uses header.size without the pad byte, so it must equal the object as it was
    // built, even if its length is odd.
    Bytes member(bytes.begin() + static_cast<long>(file.members[0].dataOffset),
                 bytes.begin() + static_cast<long>(file.members[0].dataOffset + file.members[0].header.size));
    EXPECT_EQ(member, qlibtest::makeObject({"alpha", "beta_is_long_name"}, 11));
}

TEST(ArchiveReader, EveryCutIsRejected) {
    const Bytes bytes = sampleArchive();
    coff::SpanSource source{coff::ByteSpan(bytes)};
    coff::ArchiveFile file;
    // The whole archive has to read first, as file.members.back() below needs at least one member.
    ASSERT_EQ(coff::readArchive(source, file).status, ArchiveReadStatus::Ok);
    const std::uint64_t lastSize = file.members.back().header.size;
    // A cut exactly between the two members leaves a well-formed first member, yet it must fail
    // too: the index entry for "gamma" then points at a header that is gone.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        // Only the last member's pad byte may go missing: no byte of it is lost.
        if (length == bytes.size() - 1 && lastSize % 2 != 0) {
            EXPECT_EQ(readStatus(cut), ArchiveReadStatus::Ok);
        } else {
            EXPECT_NE(readStatus(cut), ArchiveReadStatus::Ok) << "length " << length;
        }
    }
    // One byte short of the 8-byte magic, and below one byte short of the 68 bytes that magic and
    // index header take together. Both count as a short read, not as a foreign file.
    EXPECT_EQ(readStatus(Bytes(bytes.begin(), bytes.begin() + 7)), ArchiveReadStatus::ShortRead);
    EXPECT_EQ(readStatus(Bytes(bytes.begin(), bytes.begin() + 67)), ArchiveReadStatus::ShortRead);
}

TEST(ArchiveReader, DamageGivesItsStatus) {
    const Bytes good = sampleArchive();
    coff::SpanSource source{coff::ByteSpan(good)};
    coff::ArchiveFile layout;
    ASSERT_EQ(coff::readArchive(source, layout).status, ArchiveReadStatus::Ok);
    // Taken from a successful read, so the damage to the second member follows the layout if the
    // sample objects change size.
    const std::size_t second = static_cast<std::size_t>(layout.members[1].headerOffset);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        ArchiveReadStatus expected;
    };
    // Offsets below 68 lie in the magic and the index header, whose size field starts at 8 + 48 =
    // 56 and end mark at 66. The count is at 68 and the first offset at 72 to 75, so adding 2 to
    // byte 75 points two bytes into a member header. With three symbols the names start at 68 + 4
    // + 12 = 84. Digits written to the front of a ten-digit size field make it huge: a leading 9
    // asks for over nine billion bytes.
    const std::vector<Case> cases = {
        {"magic", [](Bytes& b) { b[1] = 'X'; }, ArchiveReadStatus::NotArchive},
        {"index name", [](Bytes& b) { b[9] = '/'; }, ArchiveReadStatus::NotArchive},
        {"index end mark", [](Bytes& b) { b[66] = '\''; }, ArchiveReadStatus::NotArchive},
        {"index size not a number", [](Bytes& b) { b[8 + 50] = 'x'; }, ArchiveReadStatus::BadIndex},
        {"index size beyond the file", [](Bytes& b) { b[8 + 48] = '9'; }, ArchiveReadStatus::BadIndex},
        {"index count too large", [](Bytes& b) { b[68] = 0x40; }, ArchiveReadStatus::BadIndex},
        {"index offset off a header", [](Bytes& b) { b[75] += 2; }, ArchiveReadStatus::BadIndex},
        {"index names unterminated", [&](Bytes& b) {
             for (std::size_t i = 84; i < 68 + layout.indexSize; ++i) b[i] = 'n';
         }, ArchiveReadStatus::BadIndex},
        {"member end mark", [&](Bytes& b) { b[second + 59] = ' '; }, ArchiveReadStatus::NotArchive},
        {"member size not a number", [&](Bytes& b) { b[second + 48] = 'z'; }, ArchiveReadStatus::NotArchive},
        {"member size beyond the file", [&](Bytes& b) { b[second + 48] = '1'; }, ArchiveReadStatus::MemberTruncated},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so one case's damage cannot cause the next one's status.
        Bytes bad = good;
        c.damage(bad);
        EXPECT_EQ(readStatus(bad), c.expected) << c.what;
    }
}

// Whatever a byte becomes, reading ends in a status, and what it accepts lies
// within the file with every index entry on a member header.
TEST(ArchiveReader, AnyByteChangeEndsInAStatus) {
    const Bytes good = sampleArchive();
    for (std::size_t at = 0; at < good.size(); ++at) {
        // A zero byte, a blank, the digit 9 and a byte with all bits set: between them they can
        // end names early, blank out number fields and enlarge sizes.
        for (std::uint8_t value : {0x00, 0x20, 0x39, 0xFF}) {
            Bytes bad = good;
            bad[at] = value;
            coff::SpanSource source{coff::ByteSpan(bad)};
            coff::ArchiveFile file;
            // Rejection is a fine result here. Changes inside a member's data may well be
            // accepted, and then the checks below apply.
            if (coff::readArchive(source, file).status != ArchiveReadStatus::Ok) {
                continue;
            }
            for (const coff::ArchiveMemberEntry& m : file.members) {
                // The pad byte is left out of the sum, because the reader accepts a last member
                // whose pad is missing.
                EXPECT_LE(m.dataOffset + m.header.size, bad.size()) << "byte " << at;
            }
            for (const coff::ArSymbolIndex::Entry& e : file.index.entries) {
                bool onHeader = false;
                for (const coff::ArchiveMemberEntry& m : file.members) {
                    onHeader = onHeader || m.headerOffset == e.headerOffset;
                }
                EXPECT_TRUE(onHeader) << "byte " << at;
            }
        }
    }
}

}  // namespace
