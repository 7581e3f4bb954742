/*
 * Feeds bytes to the qdisvelk disassembler module and compares the length, flags and text that
 * come back. One table walks through the operand kinds and instruction forms, a second holds bytes
 * that must fall back to a one-byte DB line, and a third shows that trailing bytes do not change a
 * short instruction. A sweep over every pair of first and second bytes closes the gaps between
 * them by checking lengths, mnemonics and the call mark. Most cases give an address, since
 * relative jumps print their target and not the raw byte.
 */
#include "disasm_cases.h"

#include <set>

namespace disasmtest {
namespace {

class VelkTest : public ModuleTest {
protected:
    VelkTest() : ModuleTest("qdisvelk") {}
};

// A register byte such as E3 names working register R3, while 45 is the address 045h. With two
// register bytes the source comes first in memory but second in the text: 24 10 20 prints 020h,
// 010h. With an immediate the destination comes first in both: E6 10 20 prints 010h, #020h. The
// spacing after the commas differs between forms and is part of the expected text.
TEST_F(VelkTest, EveryOperandKindAndForm) {
    // Relative targets wrap at 16 bits: FFF0 + 2 + 7F is 10071, printed as 00071h. A byte of 80
    // counts as -128, so FB 80 at 1000 gives 1002 - 80 = 0f82. In the bit-test jumps the high
    // nibble of the second byte holds the sense in its top bit and the bit number below it: 95 has
    // 9 = 1 001, so BTJNZ on bit 1 of R5, and 25 has 2 = 0 010, so BTJZ on bit 2. They are three
    // bytes long, so F6 95 10 at 1000 goes to 1003 + 10 = 1013.
    expectCases(*module_, {
        // no operands; column F from row 4 on
        {{0x4F}, 0, 0x1000, 1, L1, line("WDH")},
        {{0xAF}, 0, 0x1000, 1, L1, line("RET")},
        {{0xFF}, 0, 0x1000, 1, L1, line("NOP")},
        // one operand: register or address, indirect, working register, pair, immediate
        {{0x00, 0xE3}, 0, 0x1000, 2, L2, line("DEC", "R3")},
        {{0x00, 0x45}, 0, 0x1000, 2, L2, line("DEC", "045h")},
        {{0x01, 0xE3}, 0, 0x1000, 2, L2, line("DEC", "@R3")},
        {{0x71, 0x05}, 0, 0x1000, 2, L2, line("PUSH", "@05h")},
        {{0x3E}, 0, 0x1000, 1, L1, line("INC", "R3")},
        {{0x8E}, 0, 0x1000, 1, L1, line("INC", "R8")},
        {{0x80, 0xE4}, 0, 0x1000, 2, L2, line("DECW", "RR4")},
        {{0xA0, 0x12}, 0, 0x1000, 2, L2, line("INCW", "012h")},
        {{0xA1, 0xE6}, 0, 0x1000, 2, L2, line("INCW", "@R6")},
        {{0x31, 0x20}, 0, 0x1000, 2, L2, line("SRP", "#020h")},
        // two operands
        {{0x02, 0x35}, 0, 0x1000, 2, L2, line("ADD", "R3, R5")},
        {{0x13, 0x35}, 0, 0x1000, 2, L2, line("ADC", "R3, @R5")},
        {{0x24, 0x10, 0x20}, 0, 0x1000, 3, L3, line("SUB", "020h, 010h")},
        {{0x34, 0xE1, 0xE2}, 0, 0x1000, 3, L3, line("SBC", "R2, R1")},
        {{0x45, 0x10, 0xE2}, 0, 0x1000, 3, L3, line("OR", "R2,@010h")},
        {{0x56, 0xE1, 0x05}, 0, 0x1000, 3, L3, line("AND", "R1, #05h")},
        {{0x67, 0xE1, 0x7F}, 0, 0x1000, 3, L3, line("TCM", "@R1, #07Fh")},
        {{0xA2, 0x9C}, 0, 0x1000, 2, L2, line("CP", "R9, R12")},
        {{0xE4, 0x10, 0x20}, 0, 0x1000, 3, L3, line("LD", "020h, 010h")},
        {{0xE5, 0x10, 0x20}, 0, 0x1000, 3, L3, line("LD", "020h,@010h")},
        {{0xE6, 0x10, 0x20}, 0, 0x1000, 3, L3, line("LD", "010h, #020h")},
        {{0xE7, 0x10, 0x20}, 0, 0x1000, 3, L3, line("LD", "@010h, #020h")},
        {{0xF3, 0x12}, 0, 0x1000, 2, L2, line("LD", "@R1, R2")},
        {{0xF5, 0x10, 0x20}, 0, 0x1000, 3, L3, line("LD", "@020h, 010h")},
        // loads
        {{0x38, 0x12}, 0, 0x1000, 2, L2, line("LD", "R3,012h")},
        {{0x38, 0xE5}, 0, 0x1000, 2, L2, line("LD", "R3,R5")},
        {{0x39, 0x12}, 0, 0x1000, 2, L2, line("LD", "012h,R3")},
        {{0x3C, 0x12}, 0, 0x1000, 2, L2, line("LD", "R3,#012h")},
        {{0xE3, 0x35}, 0, 0x1000, 2, L2, line("LD", "R3,@R5")},
        {{0x82, 0x34}, 0, 0x1000, 2, L2, line("LDE", "R3,@RR4")},
        {{0x83, 0x34}, 0, 0x1000, 2, L2, line("LDEI", "@R3,@RR4")},
        {{0x92, 0x34}, 0, 0x1000, 2, L2, line("LDE", "@RR4,R3")},
        {{0x93, 0x34}, 0, 0x1000, 2, L2, line("LDEI", "@RR4,@R3")},
        {{0xC2, 0x3E}, 0, 0x1000, 2, L2, line("LDC", "R3,@RR14")},
        {{0xC3, 0x34}, 0, 0x1000, 2, L2, line("LDCI", "@R3,@RR4")},
        {{0xD2, 0x34}, 0, 0x1000, 2, L2, line("LDC", "@RR4,R3")},
        {{0xD3, 0x34}, 0, 0x1000, 2, L2, line("LDCI", "@RR4,@R3")},
        {{0xC7, 0x35, 0x20}, 0, 0x1000, 3, L3, line("LD", "R3,020h(R5)")},
        {{0xD7, 0x35, 0x20}, 0, 0x1000, 3, L3, line("LD", "020h(R5),R3")},
        // relative targets: address + 2 + signed byte, lower-case digits, 16 bits
        {{0x8B, 0x10}, 0, 0x1000, 2, L2, line("JR", "01012h")},
        {{0x6B, 0xFE}, 0, 0x1000, 2, L2, line("JR", "Z,01000h")},
        {{0xFB, 0x80}, 0, 0x1000, 2, L2, line("JR", "NC,00f82h")},
        {{0x0B, 0x00}, 0, 0x1000, 2, L2, line("JR", "F,01002h")},
        {{0x8B, 0x7F}, 0, 0xFFF0, 2, L2, line("JR", "00071h")},
        {{0x2A, 0xFC}, 0, 0x1000, 2, L2, line("DJNZ", "R2, 00ffeh")},
        // jumps and calls
        {{0x6D, 0x12, 0x34}, 0, 0x1000, 3, L3, line("JP", "Z,01234h")},
        {{0x8D, 0xAB, 0xCD}, 0, 0x1000, 3, L3, line("JP", "0ABCDh")},
        {{0x30, 0xE4}, 0, 0x1000, 2, L2, line("JP", "@RR4")},
        {{0x30, 0x20}, 0, 0x1000, 2, L2, line("JP", "@020h")},
        {{0xD6, 0x12, 0x34}, 0, 0x1000, 3, L3 | CALL, line("CALL", "01234h")},
        {{0xD4, 0xE4}, 0, 0x1000, 2, L2 | CALL, line("CALL", "@RR4")},
        {{0xD4, 0x20}, 0, 0x1000, 2, L2 | CALL, line("CALL", "@020h")},
        // bit-test jumps: the target counts from the end of the three bytes
        {{0xF6, 0x95, 0x10}, 0, 0x1000, 3, L3, line("BTJNZ", "1,R5,01013h")},
        {{0xF6, 0x25, 0xFD}, 0, 0x1000, 3, L3, line("BTJZ", "2,R5,01000h")},
        {{0xF6, 0xB2, 0x05}, 0, 0x2000, 3, L3, line("BTJNZ", "3,R2,02008h")},
        {{0xF7, 0x32, 0x00}, 0, 0x2000, 3, L3, line("BTJZ", "3,@R2,02003h")},
        // LDX: a working register with a 12-bit register address, or a pair
        // holding the address with a register
        {{0x84, 0x11, 0x23}, 0, 0x1000, 3, L3, line("LDX", "R1,0123h")},
        {{0x85, 0x34, 0x56}, 0, 0x1000, 3, L3, line("LDX", "@R3,0456h")},
        {{0x94, 0x2F, 0xFF}, 0, 0x1000, 3, L3, line("LDX", "0FFFh,R2")},
        {{0x95, 0x21, 0x23}, 0, 0x1000, 3, L3, line("LDX", "0123h,@R2")},
        {{0x86, 0xE4, 0xE1}, 0, 0x1000, 3, L3, line("LDX", "R1,@RR4")},
        {{0x96, 0xE4, 0x20}, 0, 0x1000, 3, L3, line("LDX", "@RR4,020h")},
        {{0x87, 0xE6, 0x20}, 0, 0x1000, 3, L3, line("LDX", "@020h,@RR6")},
        {{0x97, 0xE6, 0xE1}, 0, 0x1000, 3, L3, line("LDX", "@RR6,@R1")},
        {{0x97, 0x20, 0x30}, 0, 0x1000, 3, L3, line("LDX", "@020h,@030h")},
    }, true);
}

TEST_F(VelkTest, UndecodableBytesAreOneDataByteWithoutCallMark) {
    // A register pair must start at an even number: 80 E4 is DECW RR4, but 80 E5 gives up only the
    // byte 80, and its operand byte is left for the next line. The last case passes 40 in and gets
    // 40 back with length 1 and no call mark, so a CALL whose operand is refused must not leave
    // its mark behind.
    expectCases(*module_, {
        {{0x0F}, 0, 0x1000, 1, L1, line("DB", "00Fh")},
        {{0xF2, 0x12, 0x34}, 0, 0x1000, 1, L1, line("DB", "0F2h")},
        {{0xF4}, 0, 0x1000, 1, L1, line("DB", "0F4h")},
        // odd register pairs and odd pair addresses
        {{0x80, 0xE5}, 0, 0x1000, 1, L1, line("DB", "080h")},
        {{0x80, 0x13}, 0, 0x1000, 1, L1, line("DB", "080h")},
        {{0x82, 0x35}, 0, 0x1000, 1, L1, line("DB", "082h")},
        {{0x86, 0xE5, 0xE1}, 0, 0x1000, 1, L1, line("DB", "086h")},
        {{0x97, 0x21, 0xE1}, 0, 0x1000, 1, L1, line("DB", "097h")},
        {{0x30, 0xE5}, 0, 0x1000, 1, L1, line("DB", "030h")},
        {{0xD4, 0xE5}, 0, 0x1000, 1, L1, line("DB", "0D4h")},
        {{0xD4, 0x13}, 0x40, 0x1000, 1, 0x40 | L1, line("DB", "0D4h")},
    }, true);
}

// FF D6 12 has to stay a NOP of length 1, without the call mark that D6 would bring if it were
// taken as the opcode.
TEST_F(VelkTest, ThreeUnitsAreReadWhateverTheLength) {
    // A one-byte instruction followed by bytes that would be another: only
    // the first decides.
    expectCases(*module_, {
        {{0xFF, 0xD6, 0x12}, 0, 0, 1, L1, line("NOP")},
        {{0x3E, 0x3E, 0x3E}, 0, 0, 1, L1, line("INC", "R3")},
    }, true);
}

// Every first byte with every second byte: lengths 1 to 3, lines within 55
// characters, only the module's mnemonics, and the call mark exactly on CALL.
TEST_F(VelkTest, SweepOverFirstAndSecondBytes) {
    // This set serves twice: each line's mnemonic must be in it, and at the end each entry must
    // have been seen. A new mnemonic in the module therefore has to be added here.
    const std::set<std::string> known = {
        "ADC", "ADD", "AND", "BTJNZ", "BTJZ", "CALL", "CCF", "CLR", "COM", "CP", "DA", "DEC", "DECW",
        "DI", "DJNZ", "EI", "HALT", "INC", "INCW", "IRET", "JP", "JR", "LD", "LDC", "LDCI", "LDE",
        "LDEI", "LDX", "NOP", "OR", "POP", "PUSH", "RCF", "RET", "RL", "RLC", "RR", "RRC", "SBC", "SCF",
        "SRA", "SRP", "STOP", "SUB", "SWAP", "TCM", "TM", "WDH", "WDT", "XOR", "DB"};
    std::set<std::string> seen;
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            // The third byte is fixed at 5A, so forms that depend on its value are left to the
            // tables above. The vector is a named local because list() gets a bare pointer into
            // it, which must stay valid during the call.
            std::vector<Unit> units = window({static_cast<Unit>(b0), static_cast<Unit>(b1), 0x5A});
            disasm::Decoded d = module_->list(0, 0x8000, units.data());
            ASSERT_GE(d.result, 1u);
            ASSERT_LE(d.result, 3u);
            ASSERT_LE(d.text.size(), 55u);
            std::string m = mnemonicOf(d.text);
            // Checked inside the loop as well as by the final comparison, because only here are
            // the two bytes that gave a strange mnemonic still known.
            ASSERT_TRUE(known.count(m)) << m << " from " << b0 << "," << b1;
            seen.insert(m);
            ASSERT_EQ((d.flags & CALL) != 0, m == "CALL") << d.text;
            // DB prints the first byte alone, so a greater length would skip bytes that no line
            // shows.
            if (m == "DB") {
                ASSERT_EQ(d.result, 1u);
            }
        }
    }
    // With strangers already ruled out in the loop, a difference here means a listed mnemonic that
    // none of the 65536 byte pairs produced.
    EXPECT_EQ(seen, known);
}

}  // namespace
}  // namespace disasmtest
