// Operands that the linker settles: each relocation lands on the field it
// patches, with the field's width, including the forms whose address moves
// one byte on behind a second opcode byte and the fields behind a mode
// prefix or an index displacement.
#include <gtest/gtest.h>

#include <string>

#include "orvoe2e/orvorun.h"

namespace orvoe2e {
namespace {

struct RelocCase {
    bool adl;
    const char* statement;  // assembled at .text offset 4
    const char* bytes;
    std::uint32_t address;  // of the patched field, from the statement
    unsigned width;
    std::uint8_t operation;
    const char* symbol;
};

// "dlab" lies 4 bytes into .data, "lab" 3 bytes into .text, "ext" is external (the
// alternative syntax's "name##" reference).
const RelocCase kCases[] = {
    {false, "ld (ext##),bc", "ED 43 00 00", 2, 16, 2, "ext"},
    {false, "ld (ext##),de", "ED 53 00 00", 2, 16, 2, "ext"},
    {false, "ld (ext##),sp", "ED 73 00 00", 2, 16, 2, "ext"},
    {false, "ld (ext##),ix", "DD 22 00 00", 2, 16, 2, "ext"},
    {false, "ld (ext##),iy", "FD 22 00 00", 2, 16, 2, "ext"},
    {false, "ld (ext##),a", "32 00 00", 1, 16, 2, "ext"},
    {false, "ld (ext##),hl", "22 00 00", 1, 16, 2, "ext"},
    {false, "ld (dlab),bc", "ED 43 04 00", 2, 16, 2, ".data"},
    {false, "ld (lab),ix", "DD 22 03 00", 2, 16, 2, ".text"},
    {true, "ld (ext##),sp", "ED 73 00 00 00", 2, 24, 2, "ext"},
    {true, "ld (dlab),a", "32 04 00 00", 1, 24, 2, ".data"},
    {false, "ld.lil (ext##),bc", "5B ED 43 00 00 00", 3, 24, 2, "ext"},
    {false, "ld.sis (dlab),ix", "40 DD 22 04 00", 3, 16, 2, ".data"},
    {false, "ld.lil a,(dlab)", "5B 3A 04 00 00", 2, 24, 2, ".data"},
    {false, "ld a,(ext##)", "3A 00 00", 1, 16, 2, "ext"},
    {false, "ld bc,(dlab)", "ED 4B 04 00", 2, 16, 2, ".data"},
    {false, "ld sp,(ext##)", "ED 7B 00 00", 2, 16, 2, "ext"},
    {false, "ld ix,(lab)", "DD 2A 03 00", 2, 16, 2, ".text"},
    {false, "ld hl,dlab", "21 04 00", 1, 16, 2, ".data"},
    {false, "ld iy,ext##", "FD 21 00 00", 2, 16, 2, "ext"},
    {true, "ld iy,ext##", "FD 21 00 00 00", 2, 24, 2, "ext"},
    {false, "ld a,ext##", "3E 00", 1, 8, 2, "ext"},
    {false, "ld (hl),ext##", "36 00", 1, 8, 2, "ext"},
    {false, "ld (ix+2),ext##", "DD 36 02 00", 3, 8, 2, "ext"},
    {false, "ld ixh,ext##", "DD 26 00", 2, 8, 2, "ext"},
    {false, "add a,ext##", "C6 00", 1, 8, 2, "ext"},
    {false, "cp ext##", "FE 00", 1, 8, 2, "ext"},
    {false, "tst a,ext##", "ED 64 00", 2, 8, 2, "ext"},
    {false, "tstio ext##", "ED 74 00", 2, 8, 2, "ext"},
    {false, "in a,(ext##)", "DB 00", 1, 8, 2, "ext"},
    {false, "out0 (ext##),b", "ED 01 00", 2, 8, 2, "ext"},
    {false, "jp ext##", "C3 00 00", 1, 16, 2, "ext"},
    {true, "jp ext##", "C3 00 00 00", 1, 24, 2, "ext"},
    {false, "jp.lil ext##", "5B C3 00 00 00", 2, 24, 2, "ext"},
    {false, "call nz,lab", "C4 03 00", 1, 16, 2, ".text"},
    {false, "call.il dlab", "52 CD 04 00 00", 2, 24, 2, ".data"},
    {false, "jr ext##", "18 FA", 1, 8, 3, "ext"},  // -6: the linker adds the target, subtracts the section
    {false, "jr c,dlab", "38 FE", 1, 8, 3, ".data"},
};

class OrvoRelocationE2E : public OrvoRun {};

TEST_F(OrvoRelocationE2E, EachFieldCarriesItsRelocation) {
    for (const RelocCase& c : kCases) {
        SCOPED_TRACE(std::string(c.adl ? "ADL " : "") + c.statement);
        const std::string source = std::string(c.adl ? "\t.assume adl=1\n" : "") + "\t.byte 1,2,3\nlab:\t.byte 4\n\t" +
                                   c.statement + "\n\t.data\n\t.byte 1,2,3,4\ndlab:\t.byte 0\n";
        const RunResult r = assemble(source, {"-pOrvoN", "-P"});
        ASSERT_TRUE(r.haveObject) << output();
        EXPECT_EQ(r.codes(), "");
        const ObjSection* text = r.object.section(".text");
        ASSERT_NE(text, nullptr);
        const std::size_t length = (std::string(c.bytes).size() + 1) / 3;
        EXPECT_EQ(hex(text->data, 4, length), c.bytes);
        ASSERT_EQ(text->relocations.size(), 1u);
        const coff::CoffRelocation& rel = text->relocations[0];
        EXPECT_EQ(rel.address, c.address + 4);
        EXPECT_EQ(rel.fieldWidth(), c.width);
        EXPECT_EQ(rel.operation, c.operation);
        EXPECT_EQ(symbolName(r.object, rel.symbolIndex), c.symbol);
    }
}

// A statement further into the section: the relocation address follows the
// location, also when a two-byte opcode moved the field.
TEST_F(OrvoRelocationE2E, AddressesFollowTheLocation) {
    const RunResult r = assemble("\tnop\n\tnop\n\tnop\n\tld (ext##),bc\n\tld (ix-1),ext##\n\tld.lil hl,(ext##)\n",
                                 {"-pOrvoN", "-P"});
    ASSERT_TRUE(r.haveObject) << output();
    const ObjSection* text = r.object.section(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(hex(text->data), "00 00 00 ED 43 00 00 DD 36 FF 00 5B 2A 00 00 00");
    ASSERT_EQ(text->relocations.size(), 3u);
    EXPECT_EQ(text->relocations[0].address, 5u);
    EXPECT_EQ(text->relocations[1].address, 10u);
    EXPECT_EQ(text->relocations[1].fieldWidth(), 8u);
    EXPECT_EQ(text->relocations[2].address, 13u);
    EXPECT_EQ(text->relocations[2].fieldWidth(), 24u);
}

// HIGH queues a pair prefix and the high part; both move with the address,
// the prefix staying in front.
TEST_F(OrvoRelocationE2E, PairPrefixMovesWithItsHighPart) {
    const RunResult r = assemble("\tnop\n\tld (high(ext##)),bc\n\tld (low(ext##)),de\n", {"-pOrvoN", "-P"});
    ASSERT_TRUE(r.haveObject) << output();
    const auto& rel = r.object.section(".text")->relocations;
    // A byte's part in a 16-bit field: the value, then the entry that takes
    // its part, both moved to the field.
    ASSERT_EQ(rel.size(), 4u);
    EXPECT_EQ(rel[0].address, 3u);
    EXPECT_EQ(rel[0].operation, 5);
    EXPECT_EQ(rel[1].address, 3u);
    EXPECT_EQ(rel[1].operation, 12);
    EXPECT_EQ(rel[2].address, 7u);
    EXPECT_EQ(rel[2].operation, 5);
    EXPECT_EQ(rel[3].address, 7u);
    EXPECT_EQ(rel[3].operation, 13);
}

// Many moved fields among data relocations of other statements: every entry
// at its field, the list in address order.
TEST_F(OrvoRelocationE2E, ManyMovedFieldsStayInOrder) {
    std::string source;
    for (int i = 0; i < 500; ++i) source += "\tld (ext##),bc\n\t.int ext##\n\tld (dlab),ix\n";
    source += "\t.data\ndlab:\t.byte 0\n";
    const RunResult r = assemble(source, {"-pOrvoN", "-P"});
    ASSERT_TRUE(r.haveObject) << output();
    const auto& rel = r.object.section(".text")->relocations;
    ASSERT_EQ(rel.size(), 1500u);
    for (std::uint32_t i = 0; i < 500; ++i) {
        EXPECT_EQ(rel[3 * i].address, 10 * i + 2);
        EXPECT_EQ(rel[3 * i + 1].address, 10 * i + 4);
        EXPECT_EQ(rel[3 * i + 2].address, 10 * i + 8);
    }
}

// An absolute target of a short JR in a relocatable section: the
// displacement is only known once the section is placed, so it carries a
// relocation that subtracts the section's address.
TEST_F(OrvoRelocationE2E, ShortJumpToAnAbsoluteTargetFromRelocatableCode) {
    const RunResult r = assemble("\tnop\n\tjr 10h\n", {"-pOrvoN"});
    ASSERT_TRUE(r.haveObject) << output();
    const ObjSection* text = r.object.section(".text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(hex(text->data), "00 18 0D");
    ASSERT_EQ(text->relocations.size(), 1u);
    EXPECT_EQ(text->relocations[0].address, 2u);
    EXPECT_EQ(text->relocations[0].operation, 1);
    EXPECT_EQ(symbolName(r.object, text->relocations[0].symbolIndex), ".text");
}

// DJNZ takes no relocation: a target it cannot reach for certain is refused.
TEST_F(OrvoRelocationE2E, DjnzRefusesTargetsOutsideItsSection) {
    EXPECT_EQ(assemble("\tdjnz ext##\n", {"-pOrvoN", "-P"}).codes(), "E58");
    EXPECT_EQ(assemble("\tdjnz dlab\n\t.data\ndlab:\t.byte 0\n", {"-pOrvoN"}).codes(), "E58");
    EXPECT_EQ(assemble("\tdjnz 10h\n", {"-pOrvoN"}).codes(), "E58");
}

}  // namespace
}  // namespace orvoe2e
