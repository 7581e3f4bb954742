/*
 * Pins down the opcode table and the two functions that search and classify its rows. One test
 * walks the table by index and checks sort order, zero padding and the number of rows per opcode
 * page; another compares the columns of chosen rows with expected values. Those rows are found by
 * a plain scan for exact bytes, independent of FindRowByByte, which has its own test. The last
 * test asks which instructions count as control transfers under a suffix. The table is only read,
 * so the tests do not depend on their order.
 */
#include "sim/orvon/opcode_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace orvon {
namespace {

// Gives the row with exactly these bytes, or null when there is none. The scan relies on neither
// the sort order nor FindRowByByte, so a fault in either cannot distort the other tests' lookups.
const OpcodeEntry* RowOf(std::vector<uint8_t> bytes) {
  for (const OpcodeEntry& row : kOpcodeTable) {
    // The lengths must agree before the bytes are compared: {0xDD} alone would otherwise match the
    // first DD row by its prefix, and the check that page bytes have no row of their own would
    // fail.
    if (row.length != bytes.size()) continue;
    if (std::memcmp(row.bytes, bytes.data(), bytes.size()) == 0) return &row;
  }
  return nullptr;
}

TEST(OpcodeTable, RowsAreStrictlyAscendingAndPagesHaveTheirCounts) {
  std::map<std::string, int> pages;
  for (int i = 0; i < kOpcodeRowCount; ++i) {
    const OpcodeEntry& row = kOpcodeTable[i];
    if (i > 0) {
      const OpcodeEntry& prev = kOpcodeTable[i - 1];
      // All four bytes take part, whatever the row's length, and memcmp compares them as unsigned
      // values, so CB sorts after 7F. A result strictly below zero also rules out duplicate rows.
      EXPECT_LT(std::memcmp(prev.bytes, row.bytes, 4), 0) << "row " << i;
    }
    // Three-byte rows are told apart by their first byte alone, and a two-byte row that starts
    // with none of CB, DD and ED is counted as FD. A row with a stray first byte therefore shows
    // up as a wrong FD count.
    std::string page = row.length == 1 ? "one" : row.length == 3 ? (row.bytes[0] == 0xDD ? "DDCB" : "FDCB")
                     : row.bytes[0] == 0xCB ? "CB" : row.bytes[0] == 0xDD ? "DD" : row.bytes[0] == 0xED ? "ED" : "FD";
    ++pages[page];
    // Unused bytes must be zero because the order check above compares them too.
    for (int b = row.length; b < 4; ++b) EXPECT_EQ(row.bytes[b], 0) << "row " << i;
  }
  // The 252 one-byte rows are the 256 byte values less the four page bytes. Comparing whole maps
  // catches a missing page as well as a wrong count; together the pages make 882 rows.
  const std::map<std::string, int> expected = {{"one", 252}, {"CB", 248}, {"DD", 95}, {"DDCB", 31},
                                               {"ED", 130}, {"FD", 95}, {"FDCB", 31}};
  EXPECT_EQ(pages, expected);
  // Every first byte has a row except the four page bytes.
  for (int b = 0; b < 256; ++b) {
    const bool page = b == 0xCB || b == 0xDD || b == 0xED || b == 0xFD;
    EXPECT_EQ(RowOf({static_cast<uint8_t>(b)}) == nullptr, page) << b;
  }
  for (std::vector<uint8_t> missing : std::vector<std::vector<uint8_t>>{{0xCB, 0x30}, {0xCB, 0x37}, {0xDD, 0x00}, {0xED, 0x6B}}) {
    EXPECT_EQ(RowOf(missing), nullptr);
  }
}

// Expected columns of one row, filled by position in the table below, so swapping two of the int
// fields here would still compile. In these cases modeWidth is 1 just where an operand has a byte
// count of 2. For a conditional row takenExtra comes on top of the cycles: JR C costs 4, and 4 + 2
// = 6 when it jumps.
struct RowCase {
  std::vector<uint8_t> bytes;
  const char* mnemonic;
  OperandColumn op1, op2;
  int modeWidth;
  int cycles, adlCycles, suffixCycles;
  int conditional, takenExtra, repeat;
  Fetch fetch;
  Exec exec;
};

constexpr OperandColumn kNone{OperandKind::None, "", 0, 1};

TEST(OpcodeTable, TellingRowsCarryTheirColumns) {
  const std::vector<RowCase> cases = {
      {{0x00}, "NOP", kNone, kNone, 0, 1, 1, 0, 0, 0, 0, Fetch::None, Exec::Nop},
      {{0x01}, "LD", {OperandKind::Register, "BC", 0, 3}, {OperandKind::Immediate, "", 2, 1}, 1, 3, 4, 2, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0x0A}, "LD", {OperandKind::Register, "A", 0, 1}, {OperandKind::Indirect, "BC", 0, 3}, 0, 2, 2, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0x10}, "DJNZ", {OperandKind::Immediate, "", 1, 1}, kNone, 0, 4, 4, 0, 1, 2, 0, Fetch::Value, Exec::Djnz},
      {{0x22}, "LD", {OperandKind::Direct, "", 2, 1}, {OperandKind::Register, "HL", 0, 3}, 1, 5, 7, 2, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0x36}, "LD", {OperandKind::Indirect, "HL", 0, 3}, {OperandKind::Immediate, "", 1, 1}, 0, 3, 3, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0x52}, ".SIL", kNone, kNone, 0, 0, 0, 0, 0, 0, 0, Fetch::None, Exec::Nop},
      {{0xC4}, "CALL NZ,", {OperandKind::Immediate, "", 2, 1}, kNone, 1, 6, 7, 0, 1, 4, 0, Fetch::Value, Exec::CallCc},
      {{0xCB, 0x46}, "BIT 0,", {OperandKind::Indirect, "HL", 0, 3}, kNone, 0, 2, 2, 0, 0, 0, 0, Fetch::BitOperand, Exec::Bit},
      {{0xDD, 0x36}, "LD", {OperandKind::Indexed, "IX", 1, 3}, {OperandKind::Immediate, "", 1, 1}, 0, 5, 5, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xDD, 0xCB, 0x06}, "RLC", {OperandKind::Indexed, "IX", 1, 3}, kNone, 0, 6, 6, 0, 0, 0, 0, Fetch::RegisterOrMemory, Exec::Rlc},
      {{0xED, 0x22}, "LEA", {OperandKind::Register, "HL", 0, 3}, {OperandKind::Indexed, "IX", 1, 3}, 0, 2, 2, 0, 0, 0, 0, Fetch::IndexedSource, Exec::Lea},
      {{0xED, 0x4C}, "MLT", {OperandKind::Register, "BC", 0, 3}, kNone, 0, 5, 5, 0, 0, 0, 0, Fetch::RegisterOrMemory, Exec::Mlt},
      {{0xED, 0x6D}, "LD", {OperandKind::Register, "MB", 0, 1}, {OperandKind::Register, "A", 0, 1}, 0, 2, 2, 0, 0, 0, 0, Fetch::Load, Exec::LdMb},
      {{0xED, 0xB0}, "LDIR", kNone, kNone, 0, 4, 4, 0, 0, 0, 1, Fetch::None, Exec::Ldir},
      {{0xFD, 0xE9}, "JP", {OperandKind::Indirect, "IY", 0, 3}, kNone, 0, 4, 5, 1, 0, 0, 0, Fetch::JumpRegister, Exec::JpIndirect},
      // Rows the family rules single out.
      {{0xDD, 0x31}, "LD", {OperandKind::Register, "IY", 0, 3}, {OperandKind::Indexed, "IX", 1, 3}, 0, 4, 5, 1, 0, 0, 0, Fetch::IndexedSource, Exec::LoadPairIndexed},
      {{0xFD, 0x31}, "LD", {OperandKind::Register, "IX", 0, 3}, {OperandKind::Indexed, "IY", 1, 3}, 0, 4, 5, 1, 0, 0, 0, Fetch::IndexedSource, Exec::LoadPairIndexed},
      {{0xDD, 0x3F}, "LD", {OperandKind::Indexed, "IX", 1, 3}, {OperandKind::Register, "IX", 0, 3}, 0, 5, 6, 2, 0, 0, 0, Fetch::IndexedDestination, Exec::StorePairIndexed},
      {{0xFD, 0x3E}, "LD", {OperandKind::Indexed, "IY", 1, 3}, {OperandKind::Register, "IX", 0, 3}, 0, 5, 6, 2, 0, 0, 0, Fetch::IndexedDestination, Exec::StorePairIndexed},
      {{0xDD, 0x64}, "LD", {OperandKind::Register, "IXH", 0, 1}, {OperandKind::Register, "IXH", 0, 1}, 0, 1, 1, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xDD, 0x65}, "LD", {OperandKind::Register, "IXH", 0, 1}, {OperandKind::Register, "IXL", 0, 1}, 0, 1, 1, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xFD, 0x6C}, "LD", {OperandKind::Register, "IYL", 0, 1}, {OperandKind::Register, "IYH", 0, 1}, 0, 1, 1, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xFD, 0x6D}, "LD", {OperandKind::Register, "IYL", 0, 1}, {OperandKind::Register, "IYL", 0, 1}, 0, 1, 1, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xDD, 0x26}, "LD", {OperandKind::Register, "IXH", 0, 1}, {OperandKind::Immediate, "", 1, 1}, 0, 2, 2, 0, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xC2}, "JP NZ,", {OperandKind::Immediate, "", 2, 1}, kNone, 1, 5, 6, 0, 1, 1, 0, Fetch::JumpAddress, Exec::JpCc},
      {{0xC0}, "RET NZ", kNone, kNone, 0, 5, 5, 0, 1, 1, 0, Fetch::None, Exec::RetCc},
      {{0x38}, "JR C,", {OperandKind::Immediate, "", 1, 1}, kNone, 0, 4, 4, 0, 1, 2, 0, Fetch::Value, Exec::JrCc},
      {{0xE3}, "EX", {OperandKind::Indirect, "SP", 0, 3}, {OperandKind::Register, "HL", 0, 3}, 0, 5, 7, 3, 0, 0, 0, Fetch::SecondRegister, Exec::ExSp},
      {{0x08}, "EX", {OperandKind::Register, "AF", 0, 3}, {OperandKind::Register, "AF'", 0, 3}, 0, 1, 1, 0, 0, 0, 0, Fetch::None, Exec::ExAf},
      {{0xD3}, "OUT", {OperandKind::Direct, "", 1, 1}, {OperandKind::Register, "A", 0, 1}, 0, 3, 3, 0, 0, 0, 0, Fetch::Output, Exec::Out},
      {{0xED, 0x78}, "IN", {OperandKind::Register, "A", 0, 1}, {OperandKind::Indirect, "C", 0, 1}, 0, 3, 3, 0, 0, 0, 0, Fetch::Input, Exec::InC},
      {{0xED, 0x92}, "INIMR", kNone, kNone, 0, 4, 4, 0, 0, 0, 0, Fetch::None, Exec::Inimr},
      {{0xED, 0xBC}, "OTD2R", kNone, kNone, 0, 4, 4, 0, 0, 0, 1, Fetch::None, Exec::Otd2r},
      {{0xED, 0xA1}, "CPI", kNone, kNone, 0, 3, 3, 0, 0, 0, 0, Fetch::None, Exec::Cpi},
      {{0xED, 0x4D}, "RETI", kNone, kNone, 0, 7, 7, 0, 0, 0, 0, Fetch::None, Exec::Reti},
      {{0xED, 0x65}, "PEA", {OperandKind::Indexed, "IX", 1, 3}, kNone, 0, 5, 6, 2, 0, 0, 0, Fetch::PushEffectiveAddress, Exec::Pea},
      {{0xED, 0x7B}, "LD", {OperandKind::Register, "SP", 0, 3}, {OperandKind::Direct, "", 2, 1}, 1, 6, 8, 2, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xED, 0x31}, "LD", {OperandKind::Register, "IY", 0, 3}, {OperandKind::Indirect, "HL", 0, 3}, 0, 4, 5, 1, 0, 0, 0, Fetch::RegisterPair, Exec::LoadPairFromHl},
      {{0xCB, 0x0F}, "RRC", {OperandKind::Register, "A", 0, 1}, kNone, 0, 1, 1, 0, 0, 0, 0, Fetch::RegisterOrMemory, Exec::Rrc},
      {{0xCB, 0x87}, "RES 0,", {OperandKind::Register, "A", 0, 1}, kNone, 0, 3, 3, 0, 0, 0, 0, Fetch::BitOperand, Exec::Res},
      {{0xCB, 0xFE}, "SET 7,", {OperandKind::Indirect, "HL", 0, 3}, kNone, 0, 5, 5, 0, 0, 0, 0, Fetch::BitOperand, Exec::Set},
      {{0xFD, 0xCB, 0x2E}, "SRA", {OperandKind::Indexed, "IY", 1, 3}, kNone, 0, 5, 5, 0, 0, 0, 0, Fetch::RegisterOrMemory, Exec::Sra},
      {{0xFD, 0xCB, 0xFE}, "SET 7,", {OperandKind::Indexed, "IY", 1, 3}, kNone, 0, 7, 7, 0, 0, 0, 0, Fetch::BitOperand, Exec::Set},
      {{0xDD, 0x2A}, "LD", {OperandKind::Register, "IX", 0, 3}, {OperandKind::Direct, "", 2, 1}, 1, 6, 8, 2, 0, 0, 0, Fetch::Load, Exec::Ld},
      {{0xFF}, "RST 38H", kNone, kNone, 0, 5, 5, 0, 0, 0, 0, Fetch::None, Exec::Rst},
      {{0xED, 0x5E}, "IM 2", kNone, kNone, 0, 2, 2, 0, 0, 0, 0, Fetch::None, Exec::Im},
  };
  for (const RowCase& c : cases) {
    const OpcodeEntry* row = RowOf(c.bytes);
    // Fatal, because the lines below dereference the row.
    ASSERT_NE(row, nullptr) << c.mnemonic;
    SCOPED_TRACE(std::string(c.mnemonic) + " row " + std::to_string(row - kOpcodeTable));
    EXPECT_STREQ(row->mnemonic, c.mnemonic);
    for (auto [got, want] : {std::pair{&row->op1, &c.op1}, std::pair{&row->op2, &c.op2}}) {
      EXPECT_EQ(got->kind, want->kind);
      // The texts are C strings, so their characters are compared; EXPECT_EQ would compare the
      // pointers.
      EXPECT_STREQ(got->text, want->text);
      EXPECT_EQ(got->byteCount, want->byteCount);
      // Width counts only for operands that name a register. In LD BC,nn the 3 of BC is compared,
      // while the 1 given for the immediate is just a filler.
      if (want->kind == OperandKind::Register || want->kind == OperandKind::Indirect || want->kind == OperandKind::Indexed) {
        EXPECT_EQ(got->width, want->width);
      }
    }
    // Without operand bytes there is nothing whose size could follow the mode, so the column is
    // left unchecked for rows such as NOP or LDIR.
    if (c.op1.byteCount + c.op2.byteCount != 0) {
      EXPECT_EQ(row->modeWidth, c.modeWidth);
    }
    EXPECT_EQ(row->cycles, c.cycles);
    EXPECT_EQ(row->adlCycles, c.adlCycles);
    EXPECT_EQ(row->suffixCycles, c.suffixCycles);
    EXPECT_EQ(row->conditional, c.conditional);
    // An unconditional row has no taken case, so its takenExtra is not held to the 0 written in
    // the cases.
    if (c.conditional) {
      EXPECT_EQ(row->takenExtra, c.takenExtra);
    }
    EXPECT_EQ(row->repeat, c.repeat);
    EXPECT_EQ(row->fetch, c.fetch);
    EXPECT_EQ(row->exec, c.exec);
  }
}

// FindRowByByte takes the value to find, the row index to start from and the position of the byte
// to compare.
TEST(OpcodeTable, SearchFindsTheFirstRowOfAByteAndScansForward) {
  const int ld = FindRowByByte(0x01, 0, 0);
  ASSERT_GE(ld, 0);
  EXPECT_EQ(kOpcodeTable[ld].bytes[0], 0x01);
  const int dd = FindRowByByte(0xDD, 0, 0);
  // At least 1, not 0, since the row before the first DD row is read below to show that the search
  // did not skip an earlier one.
  ASSERT_GE(dd, 1);
  EXPECT_EQ(kOpcodeTable[dd].bytes[0], 0xDD);
  EXPECT_NE(kOpcodeTable[dd - 1].bytes[0], 0xDD);
  EXPECT_EQ(kOpcodeTable[dd].bytes[1], 0x07);  // DD 07 is the lowest DD row
  // Searching page by page: starting at the first DD row and comparing the second byte leads to
  // the DD CB rows. Started from row 0, the same search could stop at a CB row whose second byte
  // is CB, which sorts earlier.
  const int cb = FindRowByByte(0xCB, dd, 1);
  ASSERT_GE(cb, 0);
  EXPECT_EQ(kOpcodeTable[cb].bytes[0], 0xDD);
  EXPECT_EQ(kOpcodeTable[cb].bytes[2], 0x06);
  // CB 30 has no row: the forward scan leaves the CB rows (it stops at ED 30).
  const int after = FindRowByByte(0x30, FindRowByByte(0xCB, 0, 0), 1);
  // A valid index alone does not prove that the opcode exists. Whoever searches by a later byte
  // must also check that the earlier bytes still belong to the page.
  ASSERT_GE(after, 0);
  EXPECT_EQ(kOpcodeTable[after].bytes[0], 0xED);
}

TEST(OpcodeTable, ControlTransfersUnderASuffix) {
  // Absolute jumps, calls, returns and restarts are true, with or without a condition. Relative
  // jumps (18, 10) and jumps through a register (E9, DD E9) are false although they change the
  // program counter too, so the function cannot be replaced by a test for any branch.
  const std::vector<std::pair<std::vector<uint8_t>, bool>> cases = {
      {{0xC3}, true}, {{0xCD}, true}, {{0xC9}, true}, {{0xC2}, true}, {{0xFA}, true}, {{0xC4}, true},
      {{0xFC}, true}, {{0xC7}, true}, {{0xFF}, true}, {{0xC0}, true}, {{0xF8}, true}, {{0xED, 0x45}, true},
      {{0xED, 0x4D}, true}, {{0x18}, false}, {{0x10}, false}, {{0xE9}, false}, {{0xDD, 0xE9}, false},
      {{0xC1}, false}, {{0xC5}, false}, {{0xED, 0x46}, false}, {{0x00}, false},
  };
  for (const auto& [bytes, transfer] : cases) {
    const OpcodeEntry* row = RowOf(bytes);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(IsSuffixedControlTransfer(*row), transfer) << row->mnemonic;
  }
}

}  // namespace
}  // namespace orvon
