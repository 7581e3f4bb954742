#include "cpu_fixture.h"

#include <functional>

#include "sim/orvon/listing_decoder.h"
#include "tracing_source.h"

namespace orvon::testing {
namespace {

// The bytes of a row in memory: suffix, opcode bytes (with d between CB and the final byte of
// the indexed bit page) and zero operand bytes.
std::vector<uint8_t> RowBytes(const OpcodeEntry& row, uint8_t suffix, uint32_t operandBytes) {
  std::vector<uint8_t> bytes;
  if (suffix != 0) bytes.push_back(suffix);
  if (row.length == 3) {
    bytes.insert(bytes.end(), {row.bytes[0], row.bytes[1], 0x00, row.bytes[2]});
    operandBytes -= 1;  // the displacement is already in place
  } else {
    bytes.insert(bytes.end(), row.bytes, row.bytes + row.length);
  }
  bytes.insert(bytes.end(), operandBytes, 0x00);
  return bytes;
}

// Immediate, address and displacement bytes of a row under a suffix (0: none) and a mode.
uint32_t OperandBytes(const OpcodeEntry& row, uint8_t suffix, bool adl) {
  uint32_t total = row.op1.byteCount + row.op2.byteCount;
  if (row.modeWidth && total != 0) {
    if (suffix == 0) total += adl ? 1 : 0;
    else total += (suffix == kSuffixSil || suffix == kSuffixLil) ? 1 : 0;
  }
  return total;
}

TEST(Decoder, EveryRowDecodesToItsLengthUnderEverySuffixInBothModes) {
  for (bool adl : {false, true}) {
    auto cpu = MakeCpu(adl);
    for (int i = 0; i < kOpcodeRowCount; ++i) {
      const OpcodeEntry& row = kOpcodeTable[i];
      if (row.length == 1 && IsSuffixByte(row.bytes[0])) continue;
      for (uint8_t suffix : {uint8_t{0}, kSuffixSis, kSuffixLis, kSuffixSil, kSuffixLil}) {
        const uint32_t operands = OperandBytes(row, suffix, adl);
        const std::vector<uint8_t> bytes = RowBytes(row, suffix, operands);
        const uint32_t expected = (suffix != 0 ? 1 : 0) + row.length + operands;
        ASSERT_EQ(bytes.size(), expected);
        const uint32_t at = 0x4000;
        Poke(*cpu, at, bytes);
        Poke(*cpu, at + bytes.size(), {0xDD, 0x00});  // undecodable after it: nothing is read there
        BufferByteSource source(bytes.data(), bytes.size());
        ListingLine line;
        ListingDecodeState state;
        ASSERT_TRUE(DecodeListingLine(source, adl, line, state)) << row.mnemonic << " row " << i;
        EXPECT_EQ(line.length, expected) << row.mnemonic << " row " << i << " suffix " << int(suffix);
        cpu->regs.SetAdl(adl ? 1 : 0);
        cpu->regs.Set(kSPL, 0x8000);
        cpu->regs.Set(kSPS, 0x8000);
        uint32_t length = 0;
        ASSERT_TRUE(cpu->ExecuteInstruction(at, length)) << row.mnemonic << " row " << i;
        EXPECT_EQ(length, expected) << row.mnemonic << " row " << i << " suffix " << int(suffix);
        EXPECT_EQ(cpu->CurrentOpcodeRow(), i);
      }
    }
  }
}

// Every opcode sequence of up to three bytes (extended only where the listing needed more; an
// operand byte takes the values that matter to a decoder: 00h, 7Fh, 80h, FFh), in both modes:
// the execution decoder agrees with the listing on whether it decodes, to which row and to
// what length, and executes without a fault; where the listing finds nothing within the bytes,
// execution refuses them and changes nothing. Bytes that follow in memory are filler that no
// decode may take in.
TEST(Decoder, EverySequenceOfUpToThreeBytesExecutesAsItLists) {
  SetFatalHandler(ThrowOnFatal);
  auto cpu = std::make_unique<Cpu>();
  constexpr uint32_t kAt = 0x4000;
  std::vector<uint8_t> bytes;
  int executed = 0, refused = 0;
  std::function<void()> visit = [&] {
    bool needOpcode = false, needOperand = false;
    for (bool adl : {false, true}) {
      TracingSource source(bytes);
      ListingDecodeState state;
      const bool matched = MatchListingOpcode(source, state);
      const bool listed = matched && ReadListingOperands(source, adl, state);
      if (!listed && source.furthest >= static_cast<int64_t>(bytes.size())) {
        // Undetermined until more bytes are known.
        (matched ? needOperand : needOpcode) = true;
        continue;
      }
      std::vector<uint8_t> memory = bytes;
      memory.insert(memory.end(), 4, 0xFF);
      Poke(*cpu, kAt, memory);
      cpu->regs.Clear();
      cpu->regs.SetAdl(adl ? 1 : 0);
      cpu->regs.Set(kSPL, 0x8000);
      cpu->regs.Set(kSPS, 0x8000);
      cpu->regs.Set(kBC24, 1);  // block instructions run once
      const uint32_t pc = cpu->regs.Pc();
      uint32_t length = 0;
      const bool ran = cpu->ExecuteInstruction(kAt, length);
      auto what = [&] { return "bytes " + ::testing::PrintToString(bytes) + (adl ? " ADL" : ""); };
      ASSERT_EQ(ran, listed) << what();
      if (ran) {
        ++executed;
        ASSERT_EQ(length, state.length) << what();
        ASSERT_EQ(cpu->CurrentOpcodeRow(), state.row) << what();
      } else {
        ++refused;
        ASSERT_EQ(length, 0u) << what();
        ASSERT_EQ(cpu->regs.Pc(), pc) << what();
      }
    }
    if ((needOpcode || needOperand) && bytes.size() < 3) {
      bytes.push_back(0);
      for (int b = 0; b < 256; ++b) {
        if (!needOpcode && b != 0x00 && b != 0x7F && b != 0x80 && b != 0xFF) continue;
        bytes.back() = static_cast<uint8_t>(b);
        visit();
      }
      bytes.pop_back();
    }
  };
  visit();
  EXPECT_GT(executed, 0);
  EXPECT_GT(refused, 0);
}

TEST(Decoder, UndecodableBytesExecuteNothing) {
  const std::vector<std::vector<uint8_t>> cases = {
      {0xDD, 0x00}, {0xED, 0x6B}, {0xCB, 0x30}, {0xFD, 0xCB, 0x00, 0x00}, {0x52, 0xED, 0xFF}};
  for (const auto& bytes : cases) {
    auto cpu = MakeCpu(false);
    Poke(*cpu, 0x100, bytes);
    cpu->regs.Set(kPC24, 0x100);
    cpu->regs.Set(kA, 0x12);
    uint32_t length = 99;
    EXPECT_FALSE(cpu->ExecuteInstruction(0x100, length));
    EXPECT_EQ(length, 0u);
    EXPECT_FALSE(cpu->Step());
    EXPECT_EQ(cpu->regs.Pc(), 0x100u);
    EXPECT_EQ(cpu->CycleCounter(), 0u);
    ListingLine line;
    EXPECT_FALSE(cpu->DisassembleAt(0x100, line));
  }
  // Memory full of suffix bytes is undecodable rather than read for ever.
  auto cpu = MakeCpu(true);
  Poke(*cpu, 0x100, std::vector<uint8_t>(100, 0x52));
  cpu->regs.Set(kPC24, 0x100);
  EXPECT_FALSE(cpu->Step());
}

struct CycleCase {
  const char* name;
  bool adl;
  std::vector<uint8_t> code;
  std::vector<RegValue> before;
  uint32_t cycles;
};

TEST(Decoder, CyclesFollowModeSuffixBranchAndRepeat) {
  const std::vector<CycleCase> cases = {
      {"NOP", false, {0x00}, {}, 1},
      {"LD BC,nn", false, {0x01, 0, 0}, {}, 3},
      {"LD BC,nn in ADL", true, {0x01, 0, 0, 0}, {}, 4},
      {".SIL LD BC,nn", false, {0x52, 0x01, 0, 0, 0}, {}, 5},
      {".LIS LD BC,nn", false, {0x49, 0x01, 0, 0}, {}, 5},
      {".LIL LD BC,nn", false, {0x5B, 0x01, 0, 0, 0}, {}, 4},
      {".SIS LD BC,nn in ADL", true, {0x40, 0x01, 0, 0}, {}, 3},
      {"JP NZ taken", false, {0xC2, 0, 0x20}, {}, 6},
      {"JP NZ taken in ADL", true, {0xC2, 0, 0x20, 0}, {}, 7},
      {"JP NZ not taken", false, {0xC2, 0, 0x20}, {{kF, kFlagZ}}, 5},
      {"CALL NZ taken", false, {0xC4, 0, 0x20}, {{kSPS, 0x8000}}, 10},
      {"CALL NZ not taken", false, {0xC4, 0, 0x20}, {{kF, kFlagZ}}, 6},
      {"RET Z taken", false, {0xC8}, {{kF, kFlagZ}, {kSPS, 0x8000}}, 6},
      {"JR C taken", false, {0x38, 0}, {{kF, kFlagC}}, 6},
      {"DJNZ taken", false, {0x10, 0}, {{kB, 2}}, 6},
      {"DJNZ falling through", false, {0x10, 0}, {{kB, 1}}, 4},
      {"LDIR step", false, {0xED, 0xB0}, {{kBC24, 5}}, 4},
      {"CPIR step", false, {0xED, 0xB1}, {{kBC24, 5}}, 3},
      {"INIMR step (no repeat row)", false, {0xED, 0x92}, {{kB, 5}}, 4},
      {"JP (HL) .SIL", false, {0x52, 0xE9}, {}, 4},
      {"EX (SP),HL in ADL", true, {0xE3}, {{kSPL, 0x8000}}, 7},
      {"DD CB RLC", false, {0xDD, 0xCB, 0, 0x06}, {}, 6},
      {"DD CB SET", false, {0xDD, 0xCB, 0, 0xC6}, {}, 7},
      {"RETN", false, {0xED, 0x45}, {{kSPS, 0x8000}}, 7},
      {"ADC HL,DE .SIL in ADL: the suffix is dropped", true, {0x52, 0xED, 0x5A}, {}, 2},
  };
  for (const CycleCase& c : cases) {
    auto cpu = MakeCpu(c.adl);
    Poke(*cpu, 0x100, c.code);
    cpu->regs.Set(kPC24, 0x100);
    for (const RegValue& r : c.before) cpu->regs.Set(r.handle, r.value);
    ASSERT_TRUE(cpu->Step()) << c.name;
    EXPECT_EQ(cpu->CycleCounter(), c.cycles) << c.name;
  }
}

TEST(Decoder, ListingOfMemoryFollowsTheMode) {
  auto cpu = MakeCpu(false);
  Poke(*cpu, 0x100, {0x21, 0x56, 0x34, 0x12});
  ListingLine line;
  ASSERT_TRUE(cpu->DisassembleAt(0x100, line));
  EXPECT_STREQ(line.operand2, "3456H");
  EXPECT_EQ(line.length, 3u);
  cpu->regs.SetAdl(1);
  ASSERT_TRUE(cpu->DisassembleAt(0x100, line));
  EXPECT_STREQ(line.operand2, "123456H");
  EXPECT_EQ(line.length, 4u);
}

}  // namespace
}  // namespace orvon::testing
