/*
 * Runs byte sequences through the qdisorvon disassembler module and compares the length, flags and
 * text of each result with the expected ones. Two tables pulled in from .inc files give the broad
 * coverage; the cases written out here pin suffixes, flags, failures and the fifteen-unit limit. A
 * count over the opcode pages then notices sequences that decode although no table row has them.
 */
#include "disasm_cases.h"

namespace disasmtest {
namespace {

// Operands: n 12h, nn 3456h (123456h with a third byte), d +5 on the DD
// pages and -5 on the FD pages.
const PlainCase kEveryRow[] = {
#include "orvon_rows.inc"
};

// The included text lands between the braces, so orvon_suffixed.inc must be a list of PlainCase
// initialisers.
const PlainCase kSuffixedRows[] = {
#include "orvon_suffixed.inc"
};

class OrvoNTest : public ModuleTest {
protected:
    OrvoNTest() : ModuleTest("qdisorvon") {}
};

TEST_F(OrvoNTest, EveryRowWithTheModeOffAndOn) {
    expectCases(*module_, casesOf(kEveryRow), true);
}

TEST_F(OrvoNTest, EachSuffixBeforeTheRowsWithAddressesOrWords) {
    expectCases(*module_, casesOf(kSuffixedRows), true);
}

TEST_F(OrvoNTest, LinesLengthsAndCallMarks) {
    // Each case lists the bytes, the flags passed in, the address, then the expected length, flags
    // and text. Operands are little endian: 21 56 34 12 under ADL reads 123456H. A suffix
    // overrides the mode: .SIL takes three operand bytes with ADL off, .SIS two with ADL on. The
    // high flag bits come back unchanged, as the FFFFFFC0 case shows.
    expectCases(*module_, {
        {{0x3E, 0x12}, 0, 0, 2, L2, "LD  A , 12H"},
        {{0x5B, 0x21, 0x56, 0x34, 0x12}, 0, 0, 5, L5, ".LIL\tLD  HL , 123456H"},
        {{0x21, 0x56, 0x34, 0x12}, ADL, 0, 4, ADL | L4, "LD  HL , 123456H"},
        {{0x52, 0x01, 0x03, 0x02, 0x01}, 0, 0, 5, L5, ".SIL\tLD  BC , 10203H"},
        {{0x40, 0x01, 0x34, 0x12}, ADL, 0, 4, ADL | L4, ".SIS\tLD  BC , 1234H"},
        {{0xCD, 0x00, 0x10}, 0, 0, 3, L3 | CALL, "CALL  1000H"},
        {{0xC4, 0x00, 0x10}, 0, 0, 3, L3 | CALL, "CALL NZ,  1000H"},
        {{0xC3, 0x00, 0x10}, 0, 0, 3, L3, "JP  1000H"},
        {{0xC2, 0x00, 0x10}, 0, 0, 3, L3, "JP NZ,  1000H"},
        {{0xE9}, 0, 0, 1, L1, "JP  (HL)"},
        {{0xC9}, 0, 0, 1, L1, "RET  "},
        {{0x18, 0xFE}, 0, 0, 2, L2, "JR  FEH"},
        {{0x10, 0x80}, ADL, 0, 2, ADL | L2, "DJNZ  80H"},
        {{0xFF}, 0, 0, 1, L1 | CALL, "RST 38H  "},
        {{0xDD, 0xCB, 0x05, 0x06}, 0, 0, 4, L4, "RLC  (IX+5)"},
        {{0xDD, 0x36, 0xFB, 0x12}, 0, 0, 4, L4, "LD  (IX-5) , 12H"},
        {{0xFD, 0x7E, 0x80}, 0, 0, 3, L3, "LD  A , (IY-128)"},
        {{0xDD, 0x3F, 0x7F}, 0, 0, 3, L3, "LD  (IX+127) , IX"},
        {{0xED, 0x00, 0x12}, 0, 0, 3, L3, "IN0  B , (12H)"},
        {{0xED, 0x6D}, 0, 0, 2, L2, "LD  MB , A"},
        {{0xCB, 0x46}, 0, 0, 2, L2, "BIT 0,  (HL)"},
        {{0xED, 0x22, 0x05}, 0, 0, 3, L3, "LEA  HL , (IX+5)"},
        {{0xCD, 0x00, 0x10}, 0xFFFFFFC0, 0, 3, 0xFFFFFFC0 | L3 | CALL, "CALL  1000H"},
    }, true);
}

TEST_F(OrvoNTest, SeveralSuffixesTheLastCounts) {
    // The length counts every suffix: 40 5B 01 56 34 12 is two suffixes, an opcode and three
    // operand bytes, so 6.
    expectCases(*module_, {
        {{0x40, 0x5B, 0x01, 0x56, 0x34, 0x12}, 0, 0, 6, L6, ".LIL\tLD  BC , 123456H"},
        {{0x5B, 0x40, 0x01, 0x56, 0x34}, 0, 0, 5, L5, ".SIS\tLD  BC , 3456H"},
        {{0x52, 0x49, 0x52, 0xC3, 0x03, 0x02, 0x01}, 0, 0, 7, L7, ".SIL\tJP  10203H"},
        // a suffix before DD CB leaves the opcode byte after the displacement
        {{0x52, 0xDD, 0xCB, 0x05, 0x06}, 0, 0, 5, L5, ".SIL\tRLC  (IX+5)"},
        {{0x5B, 0xFD, 0xCB, 0xFB, 0x46}, ADL, 0, 5, ADL | L5, ".LIL\tBIT 0,  (IY-5)"},
    }, true);
}

TEST_F(OrvoNTest, UndecodableGivesNothing) {
    // A failure has length 0 and empty text, even after a valid suffix. The low flag bits are
    // cleared, 1F in giving 0 out, while ADL stays.
    expectCases(*module_, {
        {{0xED, 0xFF}, 0, 0, 0, 0, ""},
        {{0xED, 0x6B}, 0x1F, 0, 0, 0, ""},
        {{0xDD, 0x00}, 0, 0, 0, 0, ""},
        {{0xCB, 0x30}, ADL, 0, 0, ADL, ""},
        {{0xDD, 0xCB, 0x05, 0x07}, 0, 0, 0, 0, ""},
        {{0x40, 0xED, 0xFF}, 0, 0, 0, 0, ""},
    }, true);
}

// Fifteen units at most: fourteen suffixes and a one-byte instruction fit.
TEST_F(OrvoNTest, NoInstructionReadsPastFifteenUnits) {
    std::vector<Unit> fits(14, 0x49);
    fits.push_back(0x00);
    // Sixteen units in all, one past the limit: the sequence is refused, not cut short.
    std::vector<Unit> tooLong(14, 0x49);
    tooLong.insert(tooLong.end(), {0x3E, 0x12});
    std::vector<Unit> onlySuffixes(15, 0x5B);
    expectCases(*module_, {
        {fits, 0, 0, 15, 15u << 1, ".LIS\tNOP  "},
        {tooLong, 0, 0, 0, 0, ""},
        {onlySuffixes, 0, 0, 0, 0, ""},
    }, true);
}

// Decodable sequences per page equal the table's row counts (a suffix byte
// followed by NOP decodes as well, so all 252 first bytes count).
TEST_F(OrvoNTest, DecodableSequencesPerPage) {
    struct Page {
        std::vector<Unit> prefix;
        int rows;
    };
    // The DD CB and FD CB prefixes include a displacement, 05, because the opcode byte comes after
    // it.
    const Page pages[] = {{{}, 252},         {{0xCB}, 248}, {{0xED}, 130},          {{0xDD}, 95},
                          {{0xFD}, 95},      {{0xDD, 0xCB, 0x05}, 31}, {{0xFD, 0xCB, 0x05}, 31}};
    for (const Page& page : pages) {
        EXPECT_EQ(decodableAfter(page.prefix), page.rows) << "page after " << page.prefix.size() << " bytes";
    }
}

}  // namespace
}  // namespace disasmtest
