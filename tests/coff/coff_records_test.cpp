// Object module records: exact little-endian bytes, round trips, short input.
#include <gtest/gtest.h>

#include "coff/coff.h"

namespace {

using coff::Bytes;

// Pins the byte layout of the object module records against hand-written bytes. encoded() turns a
// record into bytes from an empty buffer, and expectDecodeBounds() builds on it: bytes are
// decoded, encoded again and compared, then refused when cut short. The fixed-size records pass
// through both helpers, while name fields, processor numbers and the string table are checked by
// direct calls. The tests share no state, so their order does not matter.
template <typename Record>
Bytes encoded(const Record& record) {
    Bytes out;
    coff::encode(record, out);
    return out;
}

// A record decodes from its own bytes, and from nothing one byte shorter.
template <typename Record>
void expectDecodeBounds(const Bytes& bytes) {
    Record back;
    EXPECT_TRUE(coff::decode(coff::ByteSpan(bytes), back));
    EXPECT_EQ(encoded(back), bytes);
    // `bytes` must not be empty here, since size() - 1 would wrap around. After a refusal only the
    // return value is checked, not what is left in `back`.
    EXPECT_FALSE(coff::decode(coff::ByteSpan(bytes).first(bytes.size() - 1), back));
    EXPECT_FALSE(coff::decode(coff::ByteSpan(), back));
}

TEST(CoffRecords, FileHeaderIsLittleEndianFieldByField) {
    coff::CoffFileHeader h;
    h.magic = coff::kProcOrvoB;
    h.sectionCount = 0x0102;
    h.timeStamp = 0x11223344;
    h.symbolTableOffset = 0x55667788;
    h.symbolCount = 0x99AABBCC;
    h.optionalHeaderSize = 0x1C;
    h.flags = coff::kFileLittleEndian;
    const Bytes expected = {0xD1, 0xA3, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77,
                            0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99, 0x1C, 0x00, 0x80, 0x00};
    EXPECT_EQ(encoded(h), expected);
    expectDecodeBounds<coff::CoffFileHeader>(expected);
    coff::CoffFileHeader back;
    ASSERT_TRUE(coff::decode(coff::ByteSpan(expected), back));
    EXPECT_EQ(back.symbolCount, 0x99AABBCCu);
    EXPECT_EQ(back.magic, 0xA3D1);
}

TEST(CoffRecords, SectionHeaderLayout) {
    coff::CoffSectionHeader s;
    s.name = coff::coffShortName(".text");
    s.physicalAddress = 1;
    s.virtualAddress = 2;
    s.size = 10;
    s.dataOffset = 60;
    s.relocationOffset = 0x01020304;
    s.lineNumberOffset = 0x0A0B0C0D;
    s.relocationCount = 0x0203;
    s.lineNumberCount = 0x0405;
    // The two named flags supply 0x00030000, 0x0800 sets the second byte and 3u << 24 the top one;
    // the sum 0x03030800 is stored as 00 08 03 03.
    s.flags = coff::kSectionAbsolute | coff::kSectionAligned | 0x0800 | (3u << 24);
    const Bytes expected = {'.', 't', 'e', 'x', 't', 0, 0, 0,           // name
                            1, 0, 0, 0, 2, 0, 0, 0, 10, 0, 0, 0, 60, 0, 0, 0,  //
                            4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A,        // reloc, line offsets
                            3, 2, 5, 4,                                // counts
                            0x00, 0x08, 0x03, 0x03};                   // flags 0x03030800
    EXPECT_EQ(encoded(s), expected);
    expectDecodeBounds<coff::CoffSectionHeader>(expected);
}

TEST(CoffRecords, RelocationLineNumberSymbolAndAux) {
    coff::CoffRelocation r;
    r.address = 0x1234;
    r.symbolIndex = 7;
    r.operation = 6;
    r.setFieldWidth(16);
    // The width is stored less one, so 16 becomes 15 in its single byte and fieldWidth() adds the
    // one back.
    EXPECT_EQ(r.widthField, 15);
    EXPECT_EQ(r.fieldWidth(), 16u);
    const Bytes reloc = {0x34, 0x12, 0, 0, 7, 0, 0, 0, 6, 15};
    EXPECT_EQ(encoded(r), reloc);
    expectDecodeBounds<coff::CoffRelocation>(reloc);

    coff::CoffLineNumber l{0x00ABCDEF, 42};
    const Bytes line = {0xEF, 0xCD, 0xAB, 0x00, 42, 0};
    EXPECT_EQ(encoded(l), line);
    expectDecodeBounds<coff::CoffLineNumber>(line);

    coff::CoffSymbol sym;
    sym.name = coff::coffLongName(0x104);
    sym.value = 0x8000;
    // Stored in two bytes as 0xFFFE, so FE FF in the table; the field must decode as signed, or -2
    // would come back as 65534.
    sym.sectionNumber = -2;
    sym.type = 0x0024;
    sym.storageClass = coff::kClassFile;
    sym.auxCount = 1;
    const Bytes symbol = {0, 0, 0, 0, 0x04, 0x01, 0, 0, 0x00, 0x80, 0, 0, 0xFE, 0xFF, 0x24, 0, 103, 1};
    EXPECT_EQ(encoded(sym), symbol);
    expectDecodeBounds<coff::CoffSymbol>(symbol);
    coff::CoffSymbol back;
    ASSERT_TRUE(coff::decode(coff::ByteSpan(symbol), back));
    EXPECT_EQ(back.sectionNumber, -2);

    // The arguments take 4, 2, 2, 2 and 4 bytes in that order, which puts the fourth at offset 8
    // and the last at 10; four zero bytes fill the entry to 18.
    coff::CoffAuxEntry aux = coff::coffSectionAux(0x10, 2, 3, 4, 0x01020304);
    const Bytes auxBytes = {0x10, 0, 0, 0, 2, 0, 3, 0, 4, 0, 4, 3, 2, 1, 0, 0, 0, 0};
    EXPECT_EQ(encoded(aux), auxBytes);
    EXPECT_EQ(aux.u32At(10), 0x01020304u);
    EXPECT_EQ(aux.u16At(8), 4);
    expectDecodeBounds<coff::CoffAuxEntry>(auxBytes);
}

TEST(CoffRecords, NameFieldsInlineAndLong) {
    coff::CoffName eight = coff::coffShortName("abcdefgh");
    EXPECT_EQ(std::string(eight.begin(), eight.end()), "abcdefgh");  // no terminator
    EXPECT_FALSE(coff::coffNameIsLong(eight));
    coff::CoffName shortName = coff::coffShortName("ab");
    EXPECT_EQ((coff::CoffName{'a', 'b', 0, 0, 0, 0, 0, 0}), shortName);
    coff::CoffName longName = coff::coffLongName(0x01020304);
    EXPECT_EQ((coff::CoffName{0, 0, 0, 0, 4, 3, 2, 1}), longName);
    EXPECT_TRUE(coff::coffNameIsLong(longName));
    EXPECT_EQ(coff::coffNameOffset(longName), 0x01020304u);
}

TEST(CoffRecords, ProcessorIdsAreTheSystemsTwelve) {
    for (std::uint16_t id : {0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3D1, 0xA3D2, 0xA3D3, 0xA3E1, 0xA3E2, 0xA3E3,
                             0xA3E4, 0xA3E5}) {
        EXPECT_TRUE(coff::isProcessorId(id)) << std::hex << id;
    }
    // The values bordering each accepted run must be refused, and so must 0xB1A3, which is 0xA3B1
    // with its bytes swapped.
    for (std::uint16_t id : {0x0000, 0xA3B0, 0xA3B5, 0xA3D0, 0xA3D4, 0xA3E0, 0xA3E6, 0x014C, 0xB1A3}) {
        EXPECT_FALSE(coff::isProcessorId(id)) << std::hex << id;
    }
}

TEST(CoffRecords, StringTableOffsetsSizeWordAndBounds) {
    coff::CoffStringTable table;
    EXPECT_EQ(table.bytes(), (Bytes{4, 0, 0, 0}));
    EXPECT_EQ(table.add("longername"), 4u);
    // The size word counts itself, so the first name starts at 4. Its 10 characters and terminator
    // end at 15, and the second name's 12 bytes bring the table to 27.
    EXPECT_EQ(table.add("another_one"), 15u);
    EXPECT_EQ(table.size(), 27u);
    EXPECT_EQ(table.bytes()[0], 27);
    EXPECT_EQ(table.nameAt(4), "longername");
    // An offset need not be the start of a name: 8 lands four characters into the first one and
    // reads on to its terminator.
    EXPECT_EQ(table.nameAt(8), "ername");
    EXPECT_EQ(table.nameAt(15), "another_one");
    EXPECT_FALSE(table.nameAt(0));
    EXPECT_FALSE(table.nameAt(3));
    EXPECT_FALSE(table.nameAt(27));
    EXPECT_FALSE(table.nameAt(0xFFFFFFFF));

    // A table whose last name lacks its terminator ends at the table's end.
    Bytes raw = {9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'X', 'Y'};
    coff::CoffStringTable parsed;
    ASSERT_TRUE(parsed.parse(coff::ByteSpan(raw)));
    // The size word sets the end, not the length of the data: 4 + 5 letters make 9, so X and Y
    // stay outside.
    EXPECT_EQ(parsed.size(), 9u);
    EXPECT_EQ(parsed.nameAt(4), "abcde");
    // Size word missing, below 4, or beyond the data.
    EXPECT_FALSE(parsed.parse(coff::ByteSpan(raw).first(3)));
    Bytes small = {3, 0, 0, 0};
    EXPECT_FALSE(parsed.parse(coff::ByteSpan(small)));
    Bytes big = {12, 0, 0, 0, 'a', 0};
    EXPECT_FALSE(parsed.parse(coff::ByteSpan(big)));
}

}  // namespace
