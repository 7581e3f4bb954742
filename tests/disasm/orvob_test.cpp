/*
 * Checks the listing of the qdisorvob module, first against fixed byte sequences and then over
 * every pair of opening bytes. The table tests hand expectCases rows of units, incoming flags,
 * address, expected length, expected outgoing flags and expected text, with line() building the
 * text from mnemonic and operands. The sweep calls list() itself and checks rules that hold for
 * every result rather than exact texts. Bytes that do not decode are expected as a DB line of one
 * unit, so that a listing can go on at the very next byte.
 */
#include "disasm_cases.h"

#include <set>

namespace disasmtest {
namespace {

class OrvoBTest : public ModuleTest {
protected:
    OrvoBTest() : ModuleTest("qdisorvob") {}
};

// A DD or FD prefix puts IX or IY in the place of HL, as in DD E3 and FD E9, but DD EB still lists
// DE,HL. The prefix counts in the length even there: with 1 instead of 2, a caller stepping by
// length would list EB again as a line of its own.
TEST_F(OrvoBTest, FixedOperandsAndNone) {
    expectCases(*module_, {
        {{0x08}, 0, 0, 1, L1, line("EX", "AF,AF'")},
        {{0xE3}, 0, 0, 1, L1, line("EX", "(SP),HL")},
        {{0xDD, 0xE3}, 0, 0, 2, L2, line("EX", "(SP),IX")},
        {{0xE9}, 0, 0, 1, L1, line("JP", "(HL)")},
        {{0xFD, 0xE9}, 0, 0, 2, L2, line("JP", "(IY)")},
        {{0xEB}, 0, 0, 1, L1, line("EX", "DE,HL")},
        {{0xDD, 0xEB}, 0, 0, 2, L2, line("EX", "DE,HL")},
        {{0xFD, 0xF9}, 0, 0, 2, L2, line("LD", "SP,IY")},
        {{0xED, 0x46}, 0, 0, 2, L2, line("IM", "0")},
        {{0xED, 0x5E}, 0, 0, 2, L2, line("IM", "2")},
        {{0xED, 0x47}, 0, 0, 2, L2, line("LD", "I,A")},
        {{0xED, 0x5F}, 0, 0, 2, L2, line("LD", "A,R")},
        {{0x00}, 0, 0, 1, L1, line("NOP")},
        {{0x76}, 0, 0, 1, L1, line("HALT")},
        {{0xC9}, 0, 0, 1, L1, line("RET")},
        {{0xED, 0x4D}, 0, 0, 2, L2, line("RETI")},
        {{0xED, 0x9B}, 0, 0, 2, L2, line("OTDMR")},
    }, true);
}

// An index displacement is listed as the unsigned byte, so FB gives 0FBh and not -5. The RST
// operand is the opcode masked with 38h: C7 gives 000h and FF gives 038h. RST carries the call
// mark, while the conditional RET rows do not.
TEST_F(OrvoBTest, OneOperandForms) {
    expectCases(*module_, {
        {{0x90}, 0, 0, 1, L1, line("SUB", "B")},
        {{0xBF}, 0, 0, 1, L1, line("CP", "A")},
        {{0x34}, 0, 0, 1, L1, line("INC", "(HL)")},
        {{0xDD, 0x34, 0x05}, 0, 0, 3, L3, line("INC", "(IX+005h)")},
        {{0xFD, 0x35, 0xFB}, 0, 0, 3, L3, line("DEC", "(IY+0FBh)")},
        {{0xDD, 0x3C}, 0, 0, 2, L2, line("INC", "A")},
        {{0xE5}, 0, 0, 1, L1, line("PUSH", "HL")},
        {{0xDD, 0xE5}, 0, 0, 2, L2, line("PUSH", "IX")},
        {{0xFD, 0xE1}, 0, 0, 2, L2, line("POP", "IY")},
        {{0xF1}, 0, 0, 1, L1, line("POP", "AF")},
        {{0xDD, 0x23}, 0, 0, 2, L2, line("INC", "IX")},
        {{0x3B}, 0, 0, 1, L1, line("DEC", "SP")},
        {{0xD6, 0x12}, 0, 0, 2, L2, line("SUB", "012h")},
        {{0xEE, 0xFF}, 0, 0, 2, L2, line("XOR", "0FFh")},
        {{0xC0}, 0, 0, 1, L1, line("RET", "NZ")},
        {{0xF8}, 0, 0, 1, L1, line("RET", "M")},
        {{0xC7}, 0, 0, 1, L1 | CALL, line("RST", "000h")},
        {{0xFF}, 0, 0, 1, L1 | CALL, line("RST", "038h")},
        {{0xED, 0x34}, 0, 0, 2, L2, line("TST", "(HL)")},
        {{0xED, 0x3C}, 0, 0, 2, L2, line("TST", "A")},
        {{0xED, 0x4C}, 0, 0, 2, L2, line("MLT", "BC")},
        {{0xED, 0x7C}, 0, 0, 2, L2, line("MLT", "SP")},
        {{0xED, 0x64, 0x12}, 0, 0, 3, L3, line("TST", "012h")},
        {{0xED, 0x74, 0x12}, 0, 0, 3, L3, line("TSTIO", "012h")},
    }, true);
}

// In the indexed forms the displacement stands before the last opcode byte: DD CB 05 06 is opcode
// 06 with displacement 05. Ending in 07 instead, the same sequence has no row, and only the DD
// becomes data. CB 7F splits into 01 111 111, which gives BIT, bit 7 and register A.
TEST_F(OrvoBTest, BitPageAndIndexedBitForms) {
    expectCases(*module_, {
        {{0xCB, 0x00}, 0, 0, 2, L2, line("RLC", "B")},
        {{0xCB, 0x3E}, 0, 0, 2, L2, line("SRL", "(HL)")},
        {{0xCB, 0x7F}, 0, 0, 2, L2, line("BIT", "7,A")},
        {{0xCB, 0xC6}, 0, 0, 2, L2, line("SET", "0,(HL)")},
        {{0xCB, 0x30}, 0, 0, 1, L1, line("DB", "0CBh")},
        {{0xFD, 0xCB, 0x03, 0x46}, 0, 0, 4, L4, line("BIT", "0,(IY+003h)")},
        {{0xDD, 0xCB, 0x05, 0x06}, 0, 0, 4, L4, line("RLC", "(IX+005h)")},
        {{0xFD, 0xCB, 0xFB, 0xFE}, 0, 0, 4, L4, line("SET", "7,(IY+0FBh)")},
        {{0xDD, 0xCB, 0x05, 0x8E}, 0, 0, 4, L4, line("RES", "1,(IX+005h)")},
        {{0xDD, 0xCB, 0x05, 0x07}, 0, 0, 1, L1, line("DB", "0DDh")},
    }, true);
}

// The prefix replaces HL on both sides, so DD 29 is ADD IX,IX. Whether the accumulator is written
// out differs from row to row: AF lists XOR A,A here, while BF lists CP with a single A in
// OneOperandForms. Take an expected text from its own row, not from a neighbouring one.
TEST_F(OrvoBTest, TwoOperandForms) {
    expectCases(*module_, {
        {{0x09}, 0, 0, 1, L1, line("ADD", "HL,BC")},
        {{0xDD, 0x09}, 0, 0, 2, L2, line("ADD", "IX,BC")},
        {{0xDD, 0x29}, 0, 0, 2, L2, line("ADD", "IX,IX")},
        {{0xFD, 0x39}, 0, 0, 2, L2, line("ADD", "IY,SP")},
        {{0xED, 0x42}, 0, 0, 2, L2, line("SBC", "HL,BC")},
        {{0xED, 0x7A}, 0, 0, 2, L2, line("ADC", "HL,SP")},
        {{0xED, 0x00, 0x12}, 0, 0, 3, L3, line("IN0", "B,(012h)")},
        {{0xED, 0x30, 0x12}, 0, 0, 3, L3, line("IN0", "F,(012h)")},
        {{0xED, 0x39, 0x12}, 0, 0, 3, L3, line("OUT0", "(012h),A")},
        {{0xED, 0x40}, 0, 0, 2, L2, line("IN", "B,(C)")},
        {{0xED, 0x70}, 0, 0, 2, L2, line("IN", "F,(C)")},
        {{0xED, 0x79}, 0, 0, 2, L2, line("OUT", "(C),A")},
        {{0x80}, 0, 0, 1, L1, line("ADD", "A,B")},
        {{0x86}, 0, 0, 1, L1, line("ADD", "A,(HL)")},
        {{0xDD, 0x86, 0x05}, 0, 0, 3, L3, line("ADD", "A,(IX+005h)")},
        {{0xFD, 0xBE, 0x10}, 0, 0, 3, L3, line("CP", "A,(IY+010h)")},
        {{0xAF}, 0, 0, 1, L1, line("XOR", "A,A")},
        {{0xCE, 0x12}, 0, 0, 2, L2, line("ADC", "A,012h")},
        {{0xDE, 0x80}, 0, 0, 2, L2, line("SBC", "A,080h")},
    }, true);
}

// Words are stored low byte first, so 34 12 reads 01234h. In DD 36 05 12 the displacement comes
// before the immediate, and swapping them would still give a plausible line of the right length.
// DD 66 keeps H as the target, because the prefix changes only the memory operand there.
TEST_F(OrvoBTest, Loads) {
    expectCases(*module_, {
        {{0x41}, 0, 0, 1, L1, line("LD", "B,C")},
        {{0x7E}, 0, 0, 1, L1, line("LD", "A,(HL)")},
        {{0xDD, 0x7E, 0x05}, 0, 0, 3, L3, line("LD", "A,(IX+005h)")},
        {{0xDD, 0x77, 0x05}, 0, 0, 3, L3, line("LD", "(IX+005h),A")},
        {{0xDD, 0x66, 0x05}, 0, 0, 3, L3, line("LD", "H,(IX+005h)")},
        {{0x02}, 0, 0, 1, L1, line("LD", "(BC),A")},
        {{0x1A}, 0, 0, 1, L1, line("LD", "A,(DE)")},
        {{0x06, 0x12}, 0, 0, 2, L2, line("LD", "B,012h")},
        {{0xDD, 0x36, 0x05, 0x12}, 0, 0, 4, L4, line("LD", "(IX+005h),012h")},
        {{0xFD, 0x36, 0xFB, 0x80}, 0, 0, 4, L4, line("LD", "(IY+0FBh),080h")},
        {{0xDD, 0x3E, 0x12}, 0, 0, 3, L3, line("LD", "A,012h")},
        {{0x01, 0x34, 0x12}, 0, 0, 3, L3, line("LD", "BC,01234h")},
        {{0xDD, 0x21, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "IX,01234h")},
        {{0x31, 0x00, 0x80}, 0, 0, 3, L3, line("LD", "SP,08000h")},
        {{0xD3, 0x12}, 0, 0, 2, L2, line("OUT", "(012h),A")},
        {{0xDB, 0x12}, 0, 0, 2, L2, line("IN", "A,(012h)")},
        {{0x22, 0x34, 0x12}, 0, 0, 3, L3, line("LD", "(01234h),HL")},
        {{0xFD, 0x22, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "(01234h),IY")},
        {{0x32, 0x34, 0x12}, 0, 0, 3, L3, line("LD", "(01234h),A")},
        {{0x2A, 0x34, 0x12}, 0, 0, 3, L3, line("LD", "HL,(01234h)")},
        {{0xDD, 0x2A, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "IX,(01234h)")},
        {{0x3A, 0x34, 0x12}, 0, 0, 3, L3, line("LD", "A,(01234h)")},
        {{0xED, 0x43, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "(01234h),BC")},
        {{0xED, 0x73, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "(01234h),SP")},
        {{0xED, 0x4B, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "BC,(01234h)")},
        {{0xED, 0x7B, 0x34, 0x12}, 0, 0, 4, L4, line("LD", "SP,(01234h)")},
    }, true);
}

// Relative targets are written from the start of the instruction, so the signed displacement has
// the instruction's two units added: F0 is -16 and gives $-14, 7F gives $+129. The last row sends
// in all the upper flag bits and expects them back beside the length and the call mark.
TEST_F(OrvoBTest, JumpsAndCalls) {
    expectCases(*module_, {
        {{0x18, 0xFE}, 0, 0x100, 2, L2, line("JR", "$+0")},
        {{0x18, 0xF0}, 0, 0x100, 2, L2, line("JR", "$-14")},
        {{0x10, 0x05}, 0, 0x100, 2, L2, line("DJNZ", "$+7")},
        {{0x20, 0xFE}, 0, 0x100, 2, L2, line("JR", "NZ,$+0")},
        {{0x38, 0x80}, 0, 0x100, 2, L2, line("JR", "C,$-126")},
        {{0x30, 0x7F}, 0, 0x100, 2, L2, line("JR", "NC,$+129")},
        {{0xC3, 0x34, 0x12}, 0, 0, 3, L3, line("JP", "01234h")},
        {{0xC2, 0x34, 0x12}, 0, 0, 3, L3, line("JP", "NZ,01234h")},
        {{0xCD, 0x34, 0x12}, 0, 0, 3, L3 | CALL, line("CALL", "01234h")},
        {{0xFC, 0x34, 0x12}, 0, 0, 3, L3 | CALL, line("CALL", "M,01234h")},
        {{0xCD, 0x34, 0x12}, 0xFFFFFFE0, 0, 3, 0xFFFFFFE0 | L3 | CALL, line("CALL", "01234h")},
    }, true);
}

// The length of 1 matters as much as the text, since the byte after the prefix must get its own
// line. DD before an ED instruction is data even where the ED sequence decodes alone, as ED 4B
// does in Loads.
TEST_F(OrvoBTest, PrefixesWithoutAValidRowAreData) {
    expectCases(*module_, {
        {{0xDD, 0x00}, 0, 0, 1, L1, line("DB", "0DDh")},
        {{0xDD, 0x80}, 0, 0, 1, L1, line("DB", "0DDh")},
        {{0xDD, 0x41}, 0, 0, 1, L1, line("DB", "0DDh")},
        {{0xDD, 0xED, 0x4B, 0x34}, 0, 0, 1, L1, line("DB", "0DDh")},
        {{0xFD, 0xED, 0x42, 0x00}, 0, 0, 1, L1, line("DB", "0FDh")},
        {{0xFD, 0xFD}, 0, 0, 1, L1, line("DB", "0FDh")},
        {{0xED, 0xFF}, 0, 0, 1, L1, line("DB", "0EDh")},
        {{0xED, 0x63}, 0, 0, 1, L1, line("DB", "0EDh")},
    }, true);
}

// Every first and second byte: lengths 1 to 4, at most 55 characters, only
// the module's mnemonics, and the call mark on CALL and RST alone.
TEST_F(OrvoBTest, SweepOverFirstAndSecondBytes) {
    // The complete set of mnemonics the sweep may meet, with DB for data. A mnemonic added to the
    // module or dropped from it has to be changed here too, because the set is compared in both
    // directions.
    const std::set<std::string> known = {
        "ADC", "ADD", "AND", "BIT", "CALL", "CCF", "CP", "CPD", "CPDR", "CPI", "CPIR", "CPL", "DAA",
        "DEC", "DI", "DJNZ", "EI", "EX", "EXX", "HALT", "IM", "IN", "IN0", "INC", "IND", "INDR", "INI",
        "INIR", "JP", "JR", "LD", "LDD", "LDDR", "LDI", "LDIR", "MLT", "NEG", "NOP", "OR", "OTDM",
        "OTDMR", "OTDR", "OTIM", "OTIMR", "OTIR", "OUT", "OUT0", "OUTD", "OUTI", "POP", "PUSH", "RES",
        "RET", "RETI", "RETN", "RL", "RLA", "RLC", "RLCA", "RLD", "RR", "RRA", "RRC", "RRCA", "RRD",
        "RST", "SBC", "SCF", "SET", "SLA", "SLP", "SRA", "SRL", "SUB", "TST", "TSTIO", "XOR", "DB"};
    std::set<std::string> seen;
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            // The fixed tail 05 06 lets four-unit forms complete: with DD CB in front it makes RLC
            // (IX+005h).
            std::vector<Unit> units = window({static_cast<Unit>(b0), static_cast<Unit>(b1), 0x05, 0x06});
            disasm::Decoded d = module_->list(0, 0x8000, units.data());
            ASSERT_GE(d.result, 1u);
            ASSERT_LE(d.result, 4u);
            ASSERT_LE(d.text.size(), 55u);
            std::string m = mnemonicOf(d.text);
            ASSERT_TRUE(known.count(m)) << m;
            seen.insert(m);
            // The incoming flags are 0, so a call mark found here was set by the module. Jumps
            // such as JP, JR and DJNZ must leave it clear.
            ASSERT_EQ((d.flags & CALL) != 0, m == "CALL" || m == "RST") << d.text;
        }
    }
    // The loop has shown that nothing outside the set turns up; equality adds that each listed
    // mnemonic was reached at least once.
    EXPECT_EQ(seen, known);
}

}  // namespace
}  // namespace disasmtest
