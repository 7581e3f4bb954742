/*
 * Checks the qdisdalena disassembler module in two ways. Chosen words go through tables that fix
 * the exact length, flags and text, each decoded once as a listing and once as a query; then a
 * sweep feeds in every possible first word and checks general rules instead of texts. The fixture
 * opens the module afresh before each test, so the bodies can use module_ directly. Words that fit
 * no instruction are expected as a one-word DW line, not as a failed decode.
 */
#include "disasm_cases.h"

namespace disasmtest {
namespace {

class DalenATest : public ModuleTest {
protected:
    // The base class keeps this pointer, not a copy, and reads it later in SetUp, so the name must
    // outlive the constructor; a literal does.
    DalenATest() : ModuleTest("qdisdalena") {}
};

// 0000 and 0065 also have the bit layout of a register move, so testing the move row first would
// turn NOP and RET into moves.
TEST_F(DalenATest, SpecialWordsComeBeforeTheirRows) {
    // The closing false skips the pass that sets high bytes, since here all 16 bits of a unit
    // belong to the instruction.
    expectCases(*module_, {
        {{0x0000}, 0, 0, 1, L1, line("NOP")},
        {{0x0065}, 0, 0, 1, L1, line("RET")},
        {{0x9402}, 0, 0, 1, L1, line("CCF")},
        {{0x9403}, 0, 0, 1, L1, line("SCF")},
        {{0x9404}, 0, 0, 1, L1, line("CIEF")},
        {{0x9405}, 0, 0, 1, L1, line("SIEF")},
        {{0x9408}, 0, 0, 1, L1, line("COPF")},
        {{0x9409}, 0, 0, 1, L1, line("SOPF")},
        {{0x9406}, 0, 0, 1, L1, line("DW", "09406h")},
    }, false);
}

// Bits 4-7 name the destination and bits 0-3 the source: 0012 is X from Y. Code 5 is the stack, so
// 0035 prints as POP A and 0053 as PUSH A; in 0055 both are 5 and POP wins.
TEST_F(DalenATest, RegisterMoves) {
    expectCases(*module_, {
        {{0x0035}, 0, 0, 1, L1, line("POP", "A")},
        {{0x0075}, 0, 0, 1, L1, line("POP", "P")},
        {{0x0053}, 0, 0, 1, L1, line("PUSH", "A")},
        {{0x0055}, 0, 0, 1, L1, line("POP", "STACK")},
        {{0x0012}, 0, 0, 1, L1, line("LD", "X,Y")},
        {{0x0087}, 0, 0, 1, L1, line("LD", "EXT0,P")},
        {{0x00F4}, 0, 0, 1, L1, line("LD", "EXT7,SR")},
        // bit 8, a move into P, a move between two external registers
        {{0x0112}, 0, 0, 1, L1, line("DW", "00112h")},
        {{0x0135}, 0, 0, 1, L1, line("DW", "00135h")},
        {{0x0072}, 0, 0, 1, L1, line("DW", "00072h")},
        {{0x0089}, 0, 0, 1, L1, line("DW", "00089h")},
    }, false);
}

TEST_F(DalenATest, EveryOperandKind) {
    // A rejected two-word form must fall back to length 1: 0861 gives DW for itself and leaves
    // BEEF to be decoded next.
    expectCases(*module_, {
        // 2: the accumulator operation names the mnemonic
        {{0x9004}, 0, 0, 1, L1, line("INC", "A")},
        {{0x9140}, 0, 0, 1, L1, line("RR", "c,A")},
        {{0xB00F}, 0, 0, 1, L1, line("A", "A")},
        {{0xB008}, 0, 0, 1, L1, line("", "A")},
        // 3, 4, 5
        {{0x200F}, 0, 0, 1, L1, line("SUB", "A,EXT7")},
        {{0x3201}, 0, 0, 1, L1, line("SUB", "A,P1:0")},
        {{0x3301}, 0, 0, 1, L1, line("SUB", "A,P1:1")},
        {{0x3203}, 0, 0, 1, L1, line("DW", "03203h")},
        {{0x3211}, 0, 0, 1, L1, line("DW", "03211h")},
        {{0x2206}, 0, 0, 1, L1, line("SUB", "A,@P2:0+")},
        {{0x230F}, 0, 0, 1, L1, line("SUB", "A,D3:1")},
        {{0x2210}, 0, 0, 1, L1, line("DW", "02210h")},
        // 6, 7, 8, 9, 10
        {{0x2800, 0x1234}, 0, 0, 2, L2, line("SUB", "A,#01234h+0")},
        {{0x38AB}, 0, 0, 1, L1, line("SUB", "A,#0ABh")},
        {{0x39AB}, 0, 0, 1, L1, line("DW", "039ABh")},
        {{0x2A0D}, 0, 0, 1, L1, line("SUB", "A,@@P1:0+loop")},
        {{0x2AC0}, 0, 0, 1, L1, line("SUB", "A,@@P0:0")},
        {{0x2B07}, 0, 0, 1, L1, line("SUB", "A,@D1:1")},
        {{0x2A10}, 0, 0, 1, L1, line("DW", "02A10h")},
        {{0x27FF}, 0, 0, 1, L1, line("SUB", "A,01FFh")},
        {{0x2605}, 0, 0, 1, L1, line("SUB", "A,0005h")},
        {{0x0E42}, 0, 0, 1, L1, line("LD", "0042h,A")},
        // 11, 12, 13
        {{0x0431}, 0, 0, 1, L1, line("LD", "@P1:0,A")},
        {{0x1522}, 0, 0, 1, L1, line("LD", "P2:1,Y")},
        {{0x1DAB}, 0, 0, 1, L1, line("LD", "P1:1,#01ABh")},
        {{0x1812}, 0, 0, 1, L1, line("LD", "P0:0,#012h")},
        // 15, 16, 17, 18, 19
        {{0x1231}, 0, 0, 1, L1, line("LD", "A,P1:0")},
        {{0x1235}, 0, 0, 1, L1, line("DW", "01235h")},
        {{0x0243}, 0, 0, 1, L1, line("LD", "SR,D0:0")},
        {{0x0860, 0xBEEF}, 0, 0, 2, L2, line("LD", "PC,#0BEEFh")},
        {{0x0861, 0xBEEF}, 0, 0, 1, L1, line("DW", "00861h")},
        {{0x4A30}, 0, 0, 1, L1, line("LD", "A,@A")},
        {{0x4BF0}, 0, 0, 1, L1, line("LD", "EXT7,@A")},
        {{0x0A12}, 0, 0, 1, L1, line("LD", "X,@@P2:0")},
        {{0x0B1F}, 0, 0, 1, L1, line("LD", "X,@D3:1")},
        // 20, 21, 22
        {{0x2435}, 0, 0, 1, L1, line("MPYS", "A,@P1:0+,off")},
        {{0x2535}, 0, 0, 1, L1, line("MPYS", "A,@P1:0+,on")},
        {{0x37E9}, 0, 0, 1, L1, line("MPYS", "@P2:1+loop,@P1:0-loop,on")},
        {{0xB7E9}, 0, 0, 1, L1, line("MLD", "@P2:1+loop,@P1:0-loop,on")},
        {{0xA5E9}, 0, 0, 1, L1, line("MLD", "EXT6,@P1:0-loop,on")},
        {{0x0C02, 0x00FF}, 0, 0, 2, L2, line("LD", "@P2:0,#000FFh")},
        {{0x0C12, 0x00FF}, 0, 0, 1, L1, line("DW", "00C12h")},
        // 1: one word, nothing printed
        {{0xDA00}, 0, 0, 1, L1, line("", "")},
        // 0: no instruction
        {{0x1000}, 0, 0, 1, L1, line("DW", "01000h")},
        {{0xFFFF}, 0, 0, 1, L1, line("DW", "0FFFFh")},
    }, false);
}

TEST_F(DalenATest, TargetsAndConditions) {
    // The key is bits 4 to 8 of the first word: 4940 gives 14h and 4C50 gives 05h. Where one key
    // has several names, the expected text pins which is printed. The 4D50 row also checks that an
    // incoming flag, 0x80, comes back beside the length.
    expectCases(*module_, {
        {{0x4800, 0x1234}, 0, 0, 2, L2 | CALL, line("CALL", "01234h")},
        {{0x4940, 0x1234}, 0, 0, 2, L2 | CALL, line("CALL", "c,01234h")},  // key 0x14: c, never uge
        {{0x4D50, 0xABCD}, 0x80, 0, 2, 0x80 | L2, line("JP", "eq,0ABCDh")},
        {{0x4C50, 0xABCD}, 0, 0, 2, L2, line("JP", "ne,0ABCDh")},  // 0x05: ne before nz
        {{0x4C40, 0xABCD}, 0, 0, 2, L2, line("JP", "nc,0ABCDh")},  // 0x04: nc before ult
        {{0x4D10, 0x0000}, 0, 0, 2, L2, line("JP", "ie,00000h")},
        {{0x4D00, 0xABCD}, 0, 0, 2, L2, line("JP", "0ABCDh")},      // key 0x10: none
        {{0x4DF0, 0xABCD}, 0, 0, 2, L2, line("JP", "0ABCDh")},      // key 0x1F: none
    }, false);
}

// Every first word: lengths 1 or 2, lines of at most 55 characters, the call
// mark only on CALL, and a call query that agrees with the listing.
TEST_F(DalenATest, SweepOverEveryFirstWord) {
    // The counter is wider than a 16-bit word so that it can reach 0x10000 and end the loop.
    for (unsigned w = 0; w < 0x10000; ++w) {
        const Unit units[disasm::kUnitsPerCall] = {static_cast<Unit>(w), 0xFFFF};
        disasm::Decoded d = module_->list(0, 0, units);
        ASSERT_TRUE(d.result == 1 || d.result == 2) << w;
        // 55 is the line format's limit: six mnemonic columns, one blank and up to 48 operand
        // characters.
        ASSERT_LE(d.text.size(), 55u);
        ASSERT_EQ((d.flags & CALL) != 0, mnemonicOf(d.text) == "CALL") << d.text;
        disasm::Decoded q = module_->query(0, 0, units);
        // The flags include the length, so this compares length as well as call mark.
        ASSERT_EQ(q.flags, d.flags);
    }
}

}  // namespace
}  // namespace disasmtest
