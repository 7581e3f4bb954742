/*
 * Feeds words to the qdispavok disassembler module and compares the length, flags and text that
 * come back. The tables go from words with one fixed meaning, through operand fields, conditions
 * and long constants, to the sub-tables of rows C and D. A sweep over all 65536 first words then
 * checks what single cases cannot: the full set of mnemonics, the longest line and where the call
 * mark may appear. A word with no instruction is no failure here; it becomes a DW line of length
 * 1.
 */
#include "disasm_cases.h"

#include <set>

namespace disasmtest {
namespace {

class PavoKTest : public ModuleTest {
protected:
    PavoKTest() : ModuleTest("qdispavok") {}
};

TEST_F(PavoKTest, ExactWords) {
    // Lengths count words, so a long constant or address makes them 2. 7880 is NOP although its
    // neighbour 7881 reads as MAR, so the exact word has to win over the general form of its row.
    // LRLK keeps its register number in bits 9 to 11: C030 gives AR0 and CE30 gives AR7.
    expectCases(*module_, {
        {{0x7880}, 0, 0, 1, L1, line("NOP")},
        {{0xC000}, 0, 0, 1, L1, line("ZAP")},
        {{0xC025}, 0, 0, 1, L1, line("SATH")},
        {{0xC00F}, 0, 0, 1, L1, line("SBB")},
        {{0xB001, 0x1234}, 0, 0, 2, L2 | CALL, line("CALA")},
        {{0xB000}, 0, 0, 1, L1, line("BACC")},
        {{0xC00B, 0x1234}, 0, 0, 2, L2, line("MPYK", "#01234h")},
        {{0xC020, 0x1234}, 0, 0, 2, L2, line("RPTB", "01234h")},
        {{0xC021, 0x1234}, 0, 0, 2, L2, line("RPT", "#01234h")},
        {{0xC030, 0x1234}, 0, 0, 2, L2, line("LRLK", "AR0,#01234h")},
        {{0xCE30, 0x1234}, 0, 0, 2, L2, line("LRLK", "AR7,#01234h")},
        {{0xC050, 0x00FF}, 0, 0, 2, L2, line("ANDH", "#000FFh")},
        {{0xC060, 0x00FF}, 0, 0, 2, L2, line("ORH", "#000FFh")},
        {{0xC070, 0x00FF}, 0, 0, 2, L2, line("XORH", "#000FFh")},
    }, false);
}

TEST_F(PavoKTest, MemoryOperands) {
    // In an indirect operand bits 4 to 6 pick the form, and bit 3 says that the low three bits
    // name a next register: FA is 1 111 1 010, so *BR0+ and AR2. With bit 3 clear the low bits
    // print nothing, as in 7881. A shift of 0 is left out (40F0), but BIT prints its number even
    // when it is 0 (2012). LAR and SAR take their register from bits 9 to 11, so 3E05 is AR7 and
    // 3188 is AR0.
    expectCases(*module_, {
        // bit 7 set: indirect; clear: the direct address of the low seven bits
        {{0x7881}, 0, 0, 1, L1, line("MAR", "*")},
        {{0x7801}, 0, 0, 1, L1, line("MAR", "001h")},
        {{0x40F0}, 0, 0, 1, L1, line("LACC", "*BR0+")},
        {{0x40FA}, 0, 0, 1, L1, line("LACC", "*BR0+,AR2")},
        {{0x45C0}, 0, 0, 1, L1, line("LACC", "*BR0-,5")},
        {{0x40D0}, 0, 0, 1, L1, line("LACC", "*0-")},
        {{0x40E0}, 0, 0, 1, L1, line("LACC", "*0+")},
        {{0x40A0}, 0, 0, 1, L1, line("LACC", "*+")},
        {{0x4090}, 0, 0, 1, L1, line("LACC", "*-")},
        {{0x408B}, 0, 0, 1, L1, line("LACC", "*,AR3")},
        {{0x400B}, 0, 0, 1, L1, line("LACC", "00Bh")},
        {{0x4F12}, 0, 0, 1, L1, line("LACC", "012h,15")},
        // shifts of three bits (SACH), bit numbers always (BIT)
        {{0x0512}, 0, 0, 1, L1, line("SACH", "012h,5")},
        {{0x0012}, 0, 0, 1, L1, line("SACH", "012h")},
        {{0x7512}, 0, 0, 1, L1, line("SACL", "012h,5")},
        {{0x2012}, 0, 0, 1, L1, line("BIT", "012h,0")},
        {{0x2A92}, 0, 0, 1, L1, line("BIT", "*-,10")},
        {{0x9805}, 0, 0, 1, L1, line("RPT", "005h")},
        {{0x0D7F}, 0, 0, 1, L1, line("LAMM", "07Fh")},
        // auxiliary register first, long immediate first
        {{0x3E05}, 0, 0, 1, L1, line("LAR", "AR7,005h")},
        {{0x3188}, 0, 0, 1, L1, line("SAR", "AR0,*,AR0")},
        {{0x0A05, 0x00FF}, 0, 0, 2, L2, line("CPL", "#000FFh,005h")},
    }, false);
}

TEST_F(PavoKTest, BranchesAndConditions) {
    // The low byte of a condition word is two nibbles: the low one selects which of zero,
    // less-than, overflow and carry are tested, the high one holds the values wanted. In E54C the
    // C tests zero and less-than and the 4 wants 0 and 1, so LT; 8C wants 1 and 0, so GEQ; 0C
    // wants 0 and 0, so GT. EC84 tests less-than alone, wanted 0, and gives GEQ as well. Bits 8
    // and 9 put NTC (01) or TC (11) in front. XC takes its count from the high byte, E8 for 1 and
    // EC for 2.
    expectCases(*module_, {
        {{0xB100, 0x1234}, 0, 0, 2, L2, line("B", "01234h")},
        {{0xB1A8, 0x1234}, 0, 0, 2, L2, line("B", "01234h,*+,AR0")},
        {{0xB200, 0x1234}, 0, 0, 2, L2 | CALL, line("CALL", "01234h")},
        {{0xBF00, 0x1234}, 0, 0, 2, L2, line("BANZ", "01234h")},
        {{0x1305, 0x1234}, 0, 0, 2, L2, line("BRBZ", "005h,3,01234h")},
        {{0x1C80, 0x1234}, 0, 0, 2, L2, line("BRBZ", "*,12,01234h")},
        {{0x8805, 0x1234}, 0, 0, 2, L2, line("MAC", "01234h,005h")},
        {{0x8890, 0x1234}, 0, 0, 2, L2, line("MAC", "01234h,*-")},
        {{0xE400, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h")},
        {{0xE7FF, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,TC,LEQ,C,OV")},
        {{0xE54C, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,NTC,LT")},
        {{0xE48C, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,GEQ")},
        {{0xE40C, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,GT")},
        {{0xE488, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,EQ")},
        {{0xE401, 0x1234}, 0, 0, 2, L2, line("BCND", "01234h,NC")},
        {{0xE808}, 0, 0, 1, L1, line("XC", "1,NEQ")},
        {{0xE946}, 0, 0, 1, L1, line("XC", "1,NTC,LT,NOV")},
        {{0xEC84}, 0, 0, 1, L1, line("XC", "2,GEQ")},
    }, false);
}

TEST_F(PavoKTest, ConstantsLongOperandsAndBlockMoves) {
    // A next register goes to the very end, behind the long constant, as 0E8A shows. One bit of
    // the high byte decides whether the second word belongs to the instruction: 0B05 takes 1234
    // and has length 2, while 0F05 names BMAR and has length 1 though the same word follows. A
    // wrong length would make the next line start at the wrong word.
    expectCases(*module_, {
        {{0xD012}, 0, 0, 1, L1, line("ADDK", "#012h")},
        {{0xDCFF}, 0, 0, 1, L1, line("SUBK", "#0FFh")},
        {{0xE1FF}, 0, 0, 1, L1, line("LDPK", "#01FFh")},
        {{0xE000}, 0, 0, 1, L1, line("LDPK", "#00h")},
        {{0xD1FF}, 0, 0, 1, L1, line("LARK", "AR0,#0FFh")},
        {{0xDF05}, 0, 0, 1, L1, line("LARK", "AR7,#05h")},
        {{0x0E05, 0x1234}, 0, 0, 2, L2, line("LMMR", "005h,#01234h")},
        {{0x0E8A, 0x1234}, 0, 0, 2, L2, line("LMMR", "*,#01234h,AR2")},
        {{0xF105, 0x1234}, 0, 0, 2, L2, line("OPL", "#01234h,005h")},
        {{0xF8A9, 0x1234}, 0, 0, 2, L2, line("SPLK", "#01234h,*+,AR1")},
        {{0xF005}, 0, 0, 1, L1, line("OPL", "005h")},
        {{0x0B05, 0x1234}, 0, 0, 2, L2, line("BLPD", "#01234h,005h")},
        {{0x0F05, 0x1234}, 0, 0, 1, L1, line("BLPD", "BMAR,005h")},
        {{0xB505, 0x1234}, 0, 0, 2, L2, line("BLDD", "005h,#01234h")},
        {{0xB789, 0x1234}, 0, 0, 1, L1, line("BLDD", "*,BMAR,AR1")},
    }, false);
}

TEST_F(PavoKTest, SubTables) {
    // The long operations keep their shift in bits 8 to 11 and drop it when it is 0: C301 prints
    // 3, C002 prints none. CMPR and SPM take their constant from the low two bits, so D605 gives 1
    // and D60B gives 3.
    expectCases(*module_, {
        // C: control bits by the low nibble, long operations by the low three bits
        {{0xC010}, 0, 0, 1, L1, line("RC")},
        {{0xC51A}, 0, 0, 1, L1, line("RTC")},
        {{0xC01F}, 0, 0, 1, L1, line("SCE")},
        {{0xC440}, 0, 0, 1, L1, line("BSAR", "4")},
        {{0xC301, 0x1234}, 0, 0, 2, L2, line("XORK", "#01234h,3")},
        {{0xC002, 0x1234}, 0, 0, 2, L2, line("ANDK", "#01234h")},
        {{0xC505, 0x1234}, 0, 0, 2, L2, line("ADLK", "#01234h,5")},
        {{0xC104}, 0, 0, 1, L1, line("DW", "0C104h")},
        {{0xC100}, 0, 0, 1, L1, line("DW", "0C100h")},
        {{0xC180}, 0, 0, 1, L1, line("DW", "0C180h")},
        // D: by the low six bits
        {{0xD605}, 0, 0, 1, L1, line("CMPR", "#01h")},
        {{0xD60B}, 0, 0, 1, L1, line("SPM", "#03h")},
        {{0xD60E}, 0, 0, 1, L1, line("RET")},
        {{0xD61C}, 0, 0, 1, L1, line("IDLE2")},
        {{0xD627}, 0, 0, 1, L1, line("POP")},
        {{0xD629}, 0, 0, 1, L1, line("PUSH")},
        {{0xD62A}, 0, 0, 1, L1, line("BSAR", "16")},
        {{0xD630}, 0, 0, 1, L1, line("DW", "0D630h")},
        {{0xD600}, 0, 0, 1, L1, line("DW", "0D600h")},
        // rows with no instruction
        {{0x9000}, 0, 0, 1, L1, line("DW", "09000h")},
        {{0xB800}, 0, 0, 1, L1, line("DW", "0B800h")},
        {{0xE2FF}, 0, 0, 1, L1, line("DW", "0E2FFh")},
    }, false);
}

// Every first word: lengths 1 or 2, at most 55 characters, exactly the
// module's mnemonics, the call mark on CALL and CALA only.
TEST_F(PavoKTest, SweepOverEveryFirstWord) {
    // Compared for equality at the end, so a mnemonic added to the module must be added here too,
    // and each one listed must be reached by some first word. The order does not matter in a set.
    const std::set<std::string> known = {
        "ABS", "ABSH", "ABSL", "ADD", "ADDB", "ADDC", "ADDH", "ADDK", "ADDS", "ADDT", "ADLK", "ADRK",
        "AND", "ANDB", "ANDH", "ANDK", "APAC", "APL", "ASR", "B", "BACC", "BANZ", "BCND", "BIT",
        "BKPT", "BLDD", "BLDP", "BLPD", "BRBNZ", "BRBZ", "BSAR", "CALA", "CALL", "CMPL", "CMPR",
        "CNFD", "CNFP", "CPL", "CRGT", "CRLT", "DINT", "DMOV", "EINT", "EXAR", "IDLE", "IDLE2",
        "LACB", "LACC", "LACK", "LACT", "LAL", "LALK", "LAMM", "LAR", "LARK", "LDP", "LDPK", "LMMR",
        "LPH", "LRLK", "LST", "LST1", "LT", "LTA", "LTD", "LTP", "LTS", "MAC", "MACD", "MADD", "MADS",
        "MAR", "MPAC", "MPY", "MPYA", "MPYK", "MPYS", "NEG", "NOP", "NORM", "OPL", "OR", "ORB", "ORH",
        "ORK", "PAC", "PACM", "POP", "POPD", "PSHD", "PUSH", "RC", "RCE", "RCKS", "RET", "RETE",
        "RETI", "RETT", "ROVM", "RPT", "RPTB", "RPTK", "RSXM", "RTC", "SACB", "SACH", "SACL", "SAL",
        "SALB", "SAMM", "SAR", "SATH", "SATL", "SBB", "SBLK", "SBRK", "SBZ", "SC", "SCE", "SCKS",
        "SFL", "SFR", "SMMR", "SOVM", "SPAC", "SPH", "SPL", "SPLK", "SPM", "SQRA", "SST", "SST1",
        "SSXM", "STC", "SUB", "SUBB", "SUBC", "SUBH", "SUBK", "SUBS", "SUBT", "SUMQ", "TBLR", "TBLW",
        "XC", "XOR", "XORB", "XORH", "XORK", "XPL", "ZALH", "ZALR", "ZALS", "ZAP", "DW"};
    std::set<std::string> seen;
    // The counter has to be wider than 16 bits: a 16-bit one would wrap to 0 after FFFF and the
    // loop would not end.
    for (unsigned w = 0; w < 0x10000; ++w) {
        // Only the first word varies; the second stays FFFF and any further units are zero.
        const Unit units[disasm::kUnitsPerCall] = {static_cast<Unit>(w), 0xFFFF};
        disasm::Decoded d = module_->list(0, 0, units);
        // An ASSERT ends the sweep at the first bad word, where an EXPECT could report thousands.
        ASSERT_TRUE(d.result == 1 || d.result == 2) << w;
        ASSERT_LE(d.text.size(), 55u);
        std::string m = mnemonicOf(d.text);
        seen.insert(m);
        ASSERT_EQ((d.flags & CALL) != 0, m == "CALL" || m == "CALA") << d.text;
    }
    EXPECT_EQ(seen, known);
}

}  // namespace
}  // namespace disasmtest
