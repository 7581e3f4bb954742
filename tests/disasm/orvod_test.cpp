#include "disasm_cases.h"

namespace disasmtest {
namespace {

class OrvoDTest : public ModuleTest {
protected:
    OrvoDTest() : ModuleTest("qdisorvod") {}
};

// Numbers are written without padding, so displacement 05 reads 5H and 03 02 01 reads 10203H,
// though RST 00H keeps two digits. JR shows its raw displacement byte, FEH, not a target. CALR
// carries the call mark just as CALL and RST do.
TEST_F(OrvoDTest, EveryPage) {
    expectCases(*module_, {
        {{0x00}, 0, 0, 1, L1, "NOP"},
        {{0x01, 0x34, 0x12}, 0, 0, 3, L3, "LD BC,1234H"},
        {{0x22, 0x34, 0x12}, 0, 0, 3, L3, "LD (1234H),HL"},
        {{0x08}, 0, 0, 1, L1, "EX AF,AF'"},
        {{0xCE, 0x12}, 0, 0, 2, L2, "ADC A,12H"},
        {{0xC6, 0x12}, 0, 0, 2, L2, "ADD A,12H"},
        {{0x2F}, 0, 0, 1, L1, "CPL A"},
        {{0xD3, 0x12}, 0, 0, 2, L2, "OUT (12H),A"},
        {{0xC0}, 0, 0, 1, L1, "RET NZ"},
        {{0xC7}, 0, 0, 1, L1 | CALL, "RST 00H"},
        {{0xFF}, 0, 0, 1, L1 | CALL, "RST 38H"},
        {{0x18, 0xFE}, 0, 0, 2, L2, "JR FEH"},
        {{0xC3, 0x00, 0x10}, 0, 0, 3, L3, "JP 1000H"},
        {{0xC4, 0x00, 0x10}, 0, 0, 3, L3 | CALL, "CALL NZ,1000H"},
        {{0xCD, 0x00, 0x10}, 0, 0, 3, L3 | CALL, "CALL 1000H"},
        {{0xCB, 0x00}, 0, 0, 2, L2, "RLC B"},
        {{0xCB, 0x30}, 0, 0, 2, L2, "EX B,B'"},
        {{0xCB, 0x7E}, 0, 0, 2, L2, "BIT 7,(HL)"},
        {{0xED, 0x00, 0x12}, 0, 0, 3, L3, "IN0 B,(12H)"},
        {{0xED, 0x30, 0x12}, 0, 0, 3, L3, "IN0 (12H)"},
        {{0xED, 0x55}, 0, 0, 2, L2, "RETB"},
        {{0xED, 0x4E}, 0, 0, 2, L2, "IM 3"},
        {{0xED, 0x71, 0x12}, 0, 0, 3, L3, "OUT (C),12H"},
        {{0xED, 0xCD, 0x80}, 0, 0, 3, L3 | CALL, "CALR 80H"},
        {{0xDD, 0x21, 0x34, 0x12}, 0, 0, 4, L4, "LD IX,1234H"},
        {{0xDD, 0x64}, 0, 0, 2, L2, "LD IXU,IXU"},
        {{0xDD, 0xF7}, 0, 0, 2, L2, "SETC LW"},
        {{0xDD, 0xCD, 0x00, 0x10}, 0, 0, 4, L4 | CALL, "CALR 1000H"},
        {{0xDD, 0xE9}, 0, 0, 2, L2, "JP (IX)"},
        {{0xFD, 0x21, 0x34, 0x12}, 0, 0, 4, L4, "LD IY,1234H"},
        {{0xFD, 0xF5, 0x34, 0x12}, 0, 0, 4, L4, "PUSH 1234H"},
        {{0xFD, 0xCD, 0x03, 0x02, 0x01}, 0, 0, 5, L5 | CALL, "CALR 10203H"},
        {{0xED, 0xCB, 0x30}, 0, 0, 3, L3, "EX BC,BC'"},
        {{0xED, 0xCB, 0x97, 0x34, 0x12}, 0, 0, 5, L5, "MULTW HL,1234H"},
        {{0xDD, 0xCB, 0x05, 0x12}, 0, 0, 4, L4, "RLW (IX+5H)"},
        {{0xDD, 0xCB, 0xFB, 0x12}, 0, 0, 4, L4, "RLW (IX+FBH)"},
        {{0xDD, 0xCB, 0x05, 0x46}, 0, 0, 4, L4, "BIT 0,(IX+5H)"},
        {{0xDD, 0xCB, 0x05, 0x01}, 0, 0, 4, L4, "LD BC,(SP+5H)"},
        {{0xFD, 0xCB, 0x05, 0xFE}, 0, 0, 4, L4, "SET 7,(IY+5H)"},
        {{0xFD, 0xCB, 0x7F, 0x23}, 0, 0, 4, L4, "LD IX,(IY+7FH)"},
    }, true);
}

// Instructions the assembler emits beyond the base table: the address
// arithmetic of LEA and PEA (displacement between CB and the opcode, widened
// by a directive), IN F,(C), LDW (SP),nn, RESC XM and RETB.
TEST_F(OrvoDTest, FormsTheAssemblerEmits) {
    // With the .IB directive DD C3, the displacement of LEA grows from one byte to two: 00 10
    // reads 1000H and opcode A0 follows it, 7 units in all. With .IW it grows by two bytes, which
    // makes PEA 8 units. The length sits in the flags from bit 1 up, hence 8u << 1.
    expectCases(*module_, {
        {{0xDD, 0xCB, 0x04, 0xA0}, 0, 0, 4, L4, "LEA HL,IX+4H"},
        {{0xDD, 0xCB, 0xFF, 0xB0}, 0, 0, 4, L4, "LEA SP,IX+FFH"},
        {{0xFD, 0xCB, 0x00, 0x80}, 0, 0, 4, L4, "LEA BC,IY+0H"},
        {{0xFD, 0xCB, 0xFC, 0x90}, 0, 0, 4, L4, "LEA DE,IY+FCH"},
        {{0xDD, 0xC3, 0xDD, 0xCB, 0x00, 0x10, 0xA0}, 0, 0, 7, L7, "LEA.IB HL,IX+1000H"},
        {{0xDD, 0xCB, 0x00, 0xE5}, 0, 0, 4, L4, "PEA IX+0H"},
        {{0xFD, 0xC3, 0xFD, 0xCB, 0xFE, 0xFF, 0xFF, 0xE5}, 0, 0, 8, 8u << 1, "PEA.IW IY+FFFFFEH"},
        {{0xED, 0x70}, 0, 0, 2, L2, "IN F,(C)"},
        {{0xED, 0x26, 0x05, 0x00}, 0, 0, 4, L4, "LDW (SP),5H"},
        {{0xDD, 0xC3, 0xED, 0x26, 0x01, 0x02, 0x03}, 0, 0, 7, L7, "LDW.IB (SP),30201H"},
        {{0xFD, 0xFF}, 0, 0, 2, L2, "RESC XM"},
        {{0xED, 0x55}, 0, 0, 2, L2, "RETB"},
    }, true);
}

TEST_F(OrvoDTest, BytesWithoutARowGiveNothing) {
    // The FD 40 row comes in with the low five flag bits set and expects 0, so a failed decode
    // must still clear an old length and call mark.
    expectCases(*module_, {
        {{0xCB, 0x36}, 0, 0, 0, 0, "???"},
        {{0xED, 0x0A}, 0, 0, 0, 0, "???"},
        {{0xDD, 0x00}, 0, 0, 0, 0, "???"},
        {{0xFD, 0x40}, 0x1F, 0, 0, 0, "???"},
        {{0xDD, 0xCB, 0x05, 0x00}, 0, 0, 0, 0, "???"},
        {{0xFD, 0xCB, 0x05, 0x01}, 0, 0, 0, 0, "???"},  // only the DD CB page has (SP+d) loads
        // All opcode bytes must match, not only the last one.
        {{0xED, 0xCB, 0x06, 0x05}, 0, 0, 0, 0, "???"},
        {{0xDD, 0xCB, 0x05, 0x04}, 0, 0, 0, 0, "???"},
        {{0xDD, 0xC1, 0xDD, 0x00}, 0, 0, 0, 0, "???"},
    }, true);
}

// A directive widens the first operand with bytes of a row whose mode-width
// flag is set: immediates, addresses and displacements. The listing writes it
// as the mnemonic's suffix, so that the line assembles to the same bytes.
TEST_F(OrvoDTest, DirectivesWiden) {
    // .IB adds one byte and .IW two. In the row with immediate 12 only the displacement widens,
    // from 05 to 05 01, and the immediate stays one byte. In the last row the operand has four
    // bytes, two of its own plus two for .IW; the earlier .IB adds nothing, but its two units
    // still count in the length of 9.
    expectCases(*module_, {
        {{0xDD, 0xC1, 0x01, 0x56, 0x34, 0x12}, 0, 0, 6, L6, "LD.IB.W BC,123456H"},
        {{0xDD, 0xC1, 0xDD, 0x21, 0x01, 0x02, 0x03}, 0, 0, 7, L7, "LD.IB.W IX,30201H"},
        {{0xFD, 0xC2, 0x21, 0x01, 0x02, 0x03, 0x04}, 0, 0, 7, L7, "LD.IW.LW HL,4030201H"},
        {{0xDD, 0xC3, 0x22, 0x01, 0x02, 0x03}, 0, 0, 6, L6, "LD.IB (30201H),HL"},
        {{0xDD, 0xC1, 0xED, 0x4B, 0x01, 0x02, 0x03}, 0, 0, 7, L7, "LD.IB.W BC,(30201H)"},
        {{0xDD, 0xC1, 0xDD, 0x34, 0x05, 0x01}, 0, 0, 6, L6, "INC.IB.W (IX+105H)"},
        {{0xDD, 0xC1, 0xDD, 0x36, 0x05, 0x01, 0x12}, 0, 0, 7, L7, "LD.IB.W (IX+105H),12H"},
        {{0xDD, 0xC1, 0xDD, 0xCB, 0x05, 0x01, 0x06}, 0, 0, 7, L7, "RLC.IB.W (IX+105H)"},
        {{0xFD, 0xC2, 0xFD, 0xCB, 0x01, 0x02, 0x03, 0x46}, 0, 0, 8, 8u << 1, "BIT.IW.LW 0,(IY+30201H)"},
        {{0xDD, 0xC1, 0xDD, 0xCB, 0x05, 0x01, 0x29}, 0, 0, 7, L7, "LD.IB.W (SP+105H),IX"},
        {{0xDD, 0xC0, 0x00}, 0, 0, 3, L3, "NOP.W"},
        {{0xDD, 0xC0, 0x01, 0x34, 0x12}, 0, 0, 5, L5, "LD.W BC,1234H"},
        // the last of several directives counts
        {{0xDD, 0xC1, 0xFD, 0xC2, 0x21, 0x01, 0x02, 0x03, 0x04}, 0, 0, 9, 9u << 1, "LD.IW.LW HL,4030201H"},
    }, true);
}

// The suffix is printed although the operand keeps its size: DD C2 before DD 10 34 12 lists
// DJNZ.IW.W 1234H, 6 units of which 2 are the directive. Widening here would swallow bytes of the
// next instruction.
TEST_F(OrvoDTest, DirectivesThatDoNotWiden) {
    expectCases(*module_, {
        {{0xDD, 0x10, 0x34, 0x12}, 0, 0, 4, L4, "DJNZ 1234H"},
        {{0xFD, 0x10, 0x56, 0x34, 0x12}, 0, 0, 5, L5, "DJNZ 123456H"},
        {{0xDD, 0xC2, 0xDD, 0x10, 0x34, 0x12}, 0, 0, 6, L6, "DJNZ.IW.W 1234H"},
        {{0xFD, 0xC3, 0xFD, 0x10, 0x01, 0x02, 0x03}, 0, 0, 7, L7, "DJNZ.IW 30201H"},
        {{0xDD, 0xC1, 0x10, 0x05}, 0, 0, 4, L4, "DJNZ.IB.W 5H"},
        {{0xDD, 0xC1, 0xDD, 0xCD, 0x00, 0x10}, 0, 0, 6, L6 | CALL, "CALR.IB.W 1000H"},
        {{0xDD, 0xC1, 0xED, 0x86, 0x34, 0x12}, 0, 0, 6, L6, "ADDW.IB.W HL,1234H"},
        {{0xDD, 0xC2, 0xED, 0xCB, 0x97, 0x34, 0x12}, 0, 0, 7, L7, "MULTW.IW.W HL,1234H"},
        {{0xDD, 0xC1, 0xFD, 0x79, 0x34, 0x12}, 0, 0, 6, L6, "OUTW.IB.W (C),1234H"},
        {{0xDD, 0xC1, 0x06, 0x12}, 0, 0, 4, L4, "LD.IB.W B,12H"},
    }, true);
}

// Fifteen units at most: seven directives and a one-byte instruction fit,
// anything longer does not decode.
TEST_F(OrvoDTest, NoInstructionReadsPastFifteenUnits) {
    // Seven directives of two units take 14 of the 15 units, which leaves room for a single opcode
    // byte.
    std::vector<Unit> sevenDirectives;
    for (int i = 0; i < 7; ++i) {
        sevenDirectives.insert(sevenDirectives.end(), {0xDD, 0xC1});
    }
    std::vector<Unit> fits = sevenDirectives;
    fits.push_back(0x00);
    // Opcode 01 under .IB needs three operand bytes, so the whole instruction would take 14 + 1 +
    // 3 = 18 units.
    std::vector<Unit> tooLong = sevenDirectives;
    tooLong.insert(tooLong.end(), {0x01, 0x34});
    std::vector<Unit> eight = sevenDirectives;
    eight.insert(eight.end(), {0xDD, 0xC1});
    // A length of 15 shifted by one is 30, which still fits the low five bits that hold the
    // answer.
    expectCases(*module_, {
        {fits, 0, 0, 15, 15u << 1, "NOP.IB.W"},
        {tooLong, 0, 0, 0, 0, "???"},
        {eight, 0, 0, 0, 0, "???"},
    }, true);
}

TEST_F(OrvoDTest, NullPointersGiveNothingAndLeaveTheFlags) {
    const Unit units[disasm::kUnitsPerCall] = {0x00};
    // The low five bits start out set so that clearing them before the null check would show, as
    // 0xABCDEF00. This differs from bytes without a row, where those bits do get cleared.
    std::uint32_t flags = 0xABCDEF1F;
    char text[disasm::kTextSize] = "unchanged";
    EXPECT_EQ(module_->entry()(&flags, 0, nullptr, text), 0u);
    EXPECT_EQ(flags, 0xABCDEF1Fu);
    EXPECT_EQ(module_->entry()(nullptr, 0, units, text), 0u);
}

// Decodable sequences per page equal the page's row count.
TEST_F(OrvoDTest, DecodableSequencesPerPage) {
    struct Page {
        std::vector<Unit> prefix;  // the varying byte follows
        int rows;
    };
    // The indexed CB pages carry a displacement, 05, in the prefix because their opcode byte comes
    // after it. The 255 after CB leaves out just CB 36, which BytesWithoutARowGiveNothing expects
    // to fail. Adding or removing a row in the module changes the count of its page here.
    const Page pages[] = {
        {{}, 252},
        {{0xCB}, 255},
        {{0xED}, 196},
        {{0xDD}, 166},
        {{0xFD}, 156},
        {{0xED, 0xCB}, 65},
        {{0xDD, 0xCB, 0x05}, 62},
        {{0xFD, 0xCB, 0x05}, 56},
    };
    for (const Page& page : pages) {
        // Several pages share a prefix size and so the same message; the expected row count tells
        // them apart.
        EXPECT_EQ(decodableAfter(page.prefix), page.rows) << "page after " << page.prefix.size() << " bytes";
    }
}

}  // namespace
}  // namespace disasmtest
