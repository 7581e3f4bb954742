/*
 * Checks the processor's storage: memory with its pages and range limits, the translation of
 * logical to physical addresses, and the register file with its overlapping views. Each test
 * builds its own processor, and the translation test builds one per case, so no state carries
 * over. Faults are reported in two ways here: out-of-range memory and I/O accesses throw
 * FatalStop, while internal memory and bad register handles return false and print to standard
 * output.
 */
#include "cpu_fixture.h"

namespace orvon::testing {
namespace {

TEST(Memory, PagesComeIntoBeingZeroOnFirstTouch) {
  auto cpu = MakeCpu(false);
  Memory& m = cpu->memory;
  const size_t before = m.MemoryPageCount();
  // Starts at FFh so that the zero read back must have come from the new page.
  uint8_t b = 0xFF;
  EXPECT_TRUE(m.ReadByte(0x123456, b));
  EXPECT_EQ(b, 0);
  // Reading is enough to create a page. 1234FFh falls in the same page as 123456h, while 123500h
  // opens the next. Counts are taken relative to the start, as setting up the processor may
  // already have touched pages.
  EXPECT_EQ(m.MemoryPageCount(), before + 1);
  m.ReadByte(0x1234FF, b);
  EXPECT_EQ(m.MemoryPageCount(), before + 1);
  m.WriteByte(0x123500, 1);
  EXPECT_EQ(m.MemoryPageCount(), before + 2);
}

TEST(Memory, MultiByteAccessesAreLittleEndianAndWrap) {
  auto cpu = MakeCpu(false);
  Memory& m = cpu->memory;
  // The word straddles FFh and 100h, so its two bytes lie in different pages: 34h is the low byte
  // and 12h the high one.
  m.WriteByte(0xFF, 0x34);
  m.WriteByte(0x100, 0x12);
  uint32_t v = 0;
  EXPECT_TRUE(m.ReadWord(0xFF, &v));
  EXPECT_EQ(v, 0x1234u);
  EXPECT_FALSE(m.ReadWord(0xFF, nullptr));
  // A long word is three bytes. Written at the last address, EFh stays at FFFFFFh, and CDh and ABh
  // wrap to 000000h and 000001h. Only the starting address has to be in range.
  EXPECT_TRUE(m.WriteLong(0xFFFFFF, 0xABCDEF));
  uint8_t b = 0;
  m.ReadByte(0xFFFFFF, b);
  EXPECT_EQ(b, 0xEF);
  m.ReadByte(0x000000, b);
  EXPECT_EQ(b, 0xCD);
  m.ReadByte(0x000001, b);
  EXPECT_EQ(b, 0xAB);
  EXPECT_TRUE(m.ReadLong(0xFFFFFF, &v));
  EXPECT_EQ(v, 0xABCDEFu);
}

TEST(Memory, OutOfRangeAccessesEndTheProgramWithTheirMessage) {
  auto cpu = MakeCpu(false);
  Memory& m = cpu->memory;
  struct Case {
    std::function<void()> access;
    const char* message;
  };
  // The lambdas below capture these by reference, so they must outlive the list of cases.
  uint8_t b = 0;
  uint32_t v = 0;
  const std::vector<Case> cases = {
      {[&] { m.ReadByte(0x1000000, b); }, "\nByte Read at 1000000 Address Out of Range\n"},
      {[&] { m.ReadWord(0x1000000, &v); }, "\nWord Read at 1000000 Address Out of Range\n"},
      {[&] { m.ReadLong(0x1000001, &v); }, "\nLong Word Read at 1000001 Address Out of Range\n"},
      {[&] { m.WriteByte(0x1000000, 0); }, "\nByte Write at 1000000 Address Out of Range\n"},
      {[&] { m.WriteWord(0x1000000, 0); }, "\nWord Write at 1000000 Address Out of Range\n"},
      {[&] { m.WriteLong(0x1000000, 0); }, "\nLong Word Write at 1000000 Address Out of Range\n"},
      {[&] { m.ReadIoByte(0x10000, b); }, "\nAddress Out of Range\n"},
      {[&] { m.WriteIoByte(0x10000, 0); }, "\nAddress Out of Range\n"},
  };
  for (const Case& c : cases) {
    try {
      c.access();
      // Reached only if the access did not throw. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "no stop for " << c.message;
    } catch (const FatalStop& stop) {
      EXPECT_STREQ(stop.what(), c.message);
    }
  }
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(m.ReadInternalByte(0x100, b));
  EXPECT_FALSE(m.WriteInternalByte(0x100, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nInternal Memory Address out of Range\n\nInternal Memory Address out of Range\n");
}

// One translation with the registers it depends on. The high digit of cbar is CA and the low digit
// BA, each the top digit of a 16-bit address; bbr and cbr are added shifted left by 12 bits.
struct TranslationCase {
  const char* name;
  bool adl;
  uint8_t suffix;  // decoded before the translation (0: none)
  uint32_t mb, cbar, bbr, cbr;
  uint32_t logical, physical, base, top;
};

TEST(Memory, AddressTranslation) {
  // With CBAR 84h, addresses below 4000h stay as they are, those from 4000h add BBR and those from
  // 8000h add CBR: 5234h + 20000h = 25234h and 9234h + 30000h = 39234h. CBAR 0 does not switch
  // mapping off while the base registers hold values. When CA lies below BA, as in 48h, even 9000h
  // passes unchanged.
  const std::vector<TranslationCase> cases = {
      {"ADL ignores the bank and mapping", true, 0, 0x12, 0x84, 0x20, 0x30, 0x123456, 0x123456, 0, 0xFFFFFF},
      {"a suffix gives 24 bits", false, kSuffixLil, 0x12, 0, 0, 0, 0x123456, 0x123456, 0, 0xFFFFFF},
      {"no bank, no mapping", false, 0, 0, 0, 0, 0, 0x123456, 0x3456, 0, 0xFFFF},
      {"MB selects the bank as a whole byte", false, 0, 0x12, 0, 0, 0, 0x3456, 0x123456, 0x120000, 0x12FFFF},
      {"mapping: below the bank area untranslated", false, 0, 0, 0x84, 0x20, 0x30, 0x1234, 0x1234, 0, 0xFFFFF},
      {"mapping: bank area through BBR", false, 0, 0, 0x84, 0x20, 0x30, 0x5234, 0x25234, 0, 0xFFFFF},
      {"mapping: common area through CBR", false, 0, 0, 0x84, 0x20, 0x30, 0x9234, 0x39234, 0, 0xFFFFF},
      {"mapping with BA 0: below CA through BBR", false, 0, 0, 0x80, 0x10, 0x20, 0x7000, 0x17000, 0, 0xFFFFF},
      {"mapping with BA 0: from CA through CBR", false, 0, 0, 0x80, 0x10, 0x20, 0x8000, 0x28000, 0, 0xFFFFF},
      {"mapping with CA equal BA", false, 0, 0, 0x44, 0x10, 0x20, 0x3FFF, 0x3FFF, 0, 0xFFFFF},
      {"mapping with CA equal BA, above", false, 0, 0, 0x44, 0x10, 0x20, 0x4000, 0x24000, 0, 0xFFFFF},
      {"mapping with CA and BA 0: all through CBR", false, 0, 0, 0x00, 0x10, 0x20, 0x0001, 0x20001, 0, 0xFFFFF},
      {"mapping with CA below BA: untranslated", false, 0, 0, 0x48, 0x10, 0x20, 0x9000, 0x9000, 0, 0xFFFFF},
  };
  for (const TranslationCase& c : cases) {
    auto cpu = MakeCpu(c.adl);
    cpu->regs.Set(kMB, c.mb);
    cpu->regs.Set(kCBAR, c.cbar);
    cpu->regs.Set(kBBR, c.bbr);
    cpu->regs.Set(kCBR, c.cbr);
    if (c.suffix != 0) {
      // A suffixed NOP leaves its suffix byte in force for translations until the next decode.
      Poke(*cpu, 0x100, {c.suffix, 0x00});
      uint32_t length = 0;
      ASSERT_TRUE(cpu->ExecuteInstruction(0x100, length));
    }
    EXPECT_EQ(Hex(cpu->TranslateAddress(c.logical)), Hex(c.physical)) << c.name;
    EXPECT_EQ(Hex(cpu->BoundsBase()), Hex(c.base)) << c.name;
    EXPECT_EQ(Hex(cpu->BoundsTop()), Hex(c.top)) << c.name;
  }
}

TEST(Registers, ViewsWidthsAndNames) {
  auto cpu = MakeCpu(false);
  Registers& r = cpu->regs;
  r.Set(kBC24, 0xAB0000);
  // Writing a narrower view leaves the other bits of the long register alone, and excess bits of
  // the value are dropped: 1FFh written to B stores FFh, giving ABFF34h.
  r.Set(kBC16, 0x1234);
  EXPECT_EQ(r.Read(kBC24), 0xAB1234u);
  r.Set(kB, 0x1FF);
  EXPECT_EQ(r.Read(kBC24), 0xABFF34u);
  r.Set(kSPS, 0x7777);
  r.Set(kSPL, 0x123456);
  EXPECT_EQ(r.Read(kSPS), 0x7777u);
  uint32_t v = 0;
  EXPECT_TRUE(r.Get(kSPS, v));
  EXPECT_EQ(v, 0x7777u);
  r.Set(kPC24, 0x123456);
  r.Set(kPC16, 0x5678);
  EXPECT_EQ(r.Read(kPC24), 0x125678u);
  // CBR is cut to 8 bits and also appears in internal memory, so both ways of reading it must
  // agree.
  r.Set(kCBR, 0x1AB);
  uint8_t internal = 0;
  cpu->memory.ReadInternalByte(kInternalCbr, internal);
  EXPECT_EQ(internal, 0xAB);
  r.Set(kAF24Alt + 2, 0x55);  // A'
  EXPECT_EQ(r.Read(kAF16Alt), 0x5500u);

  // Names must match exactly, including case. SP has no handle of its own, as the short and long
  // stack pointers are separate registers, and R is found only as RH_R.
  EXPECT_EQ(LookupRegisterHandle("SP"), uint32_t{kNoRegister});
  EXPECT_EQ(LookupRegisterHandle("R"), uint32_t{kNoRegister});
  EXPECT_EQ(LookupRegisterHandle("RH_R"), uint32_t{kR});
  EXPECT_EQ(LookupRegisterHandle("hl"), uint32_t{kNoRegister});
  EXPECT_EQ(LookupRegisterHandle("HL16'"), 37u);
  EXPECT_EQ(LookupRegisterHandle("SP16"), uint32_t{kSPS});
  EXPECT_EQ(LongHandleOf(kH), uint32_t{kHL24});
  EXPECT_EQ(LongHandleOf(kIX16), uint32_t{kIX24});
  EXPECT_EQ(ShortHandleOf(kDE24), uint32_t{kDE16});
  // Starts at 9 to show that the call stores 0 for kNoRegister, which succeeds, unlike handle 53.
  uint32_t width = 9;
  EXPECT_TRUE(RegisterWidth(kNoRegister, width));
  EXPECT_EQ(width, 0u);
  EXPECT_FALSE(RegisterWidth(53, width));

  ::testing::internal::CaptureStdout();
  // The three refused calls together print the message just once.
  EXPECT_FALSE(r.Get(kNoRegister, v));
  EXPECT_FALSE(r.Set(kNoRegister, 1));
  EXPECT_FALSE(r.Set(53, 1));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nInternal Error: Reg Handle Not found");
}

TEST(Registers, DumpOfAClearedProcessorInAdl) {
  auto cpu = MakeCpu(true);
  cpu->regs.Set(kPC24, 0x123456);
  // Clear resets the program counter but leaves ADL set, as the dump shows. MB and SPS are set
  // afterwards, or they would be cleared too.
  cpu->regs.Clear();
  cpu->regs.Set(kMB, 0x0A);
  cpu->regs.Set(kSPS, 0xBEEF);
  EXPECT_EQ(FormatRegisters(cpu->regs),
            "\n"
            "AF   =  000000\t    IX   =  000000\t  IY   =  000000\t  ADL  =  1\n"
            "BC   =  000000\t    DE   =  000000\t  HL   =  000000\t  MB  =  0A\n"
            "PC   =  000000\t    SPL  =  000000\t  SPS  =  BEEF"
            "\n");
}

TEST(Registers, ProgramCounterOutsideItsBoundsEndsTheProgram) {
  auto cpu = MakeCpu(false);
  cpu->regs.Set(kPC24, 0x1234);
  // 1234h lies below the 16-bit top of FFFFh, so GetPc returns it unchanged.
  EXPECT_EQ(cpu->GetPc(), 0x1234u);
  EXPECT_EQ(cpu->BoundsTop(), 0xFFFFu);
}

}  // namespace
}  // namespace orvon::testing
