// The OrvoN register model: every register view is reached through a small handle.
#pragma once

#include <cstdint>
#include <string>

#include "sim/common/flags.h"
#include "sim/orvon/memory.h"

namespace orvon {

enum RegisterHandle : uint32_t {
  kAF24 = 0, kAF16, kA, kF,
  kBC24 = 4, kBC16, kB, kC,
  kDE24 = 8, kDE16, kD, kE,
  kHL24 = 12, kHL16, kH, kL,
  kIX24 = 16, kIX16, kIXH, kIXL,
  kIY24 = 20, kIY16, kIYH, kIYL,
  kAlternateOffset = 24,  // AF' ... L' are the main-bank handles 0 to 15 plus 24
  kAF24Alt = 24, kAF16Alt = 25, kBC24Alt = 28, kBC16Alt = 29, kDE24Alt = 32, kDE16Alt = 33,
  kHL24Alt = 36, kHL16Alt = 37,
  kNoRegister = 40,
  kSPL = 41, kSPS = 42, kPC24 = 43, kPC16 = 44,
  kI = 45, kCBR = 46, kBBR = 47, kCBAR = 48, kITC = 49, kMB = 50, kR = 51, kSR = 52,
};
inline constexpr uint32_t kLastHandle = kSR;

// Status register bits.
inline constexpr uint32_t kSrModeShift = 1;
inline constexpr uint32_t kSrModeMask = 0x3u << kSrModeShift;
inline constexpr uint32_t kSrIe1 = 1u << 3;
inline constexpr uint32_t kSrIe2 = 1u << 4;
inline constexpr uint32_t kSrAdl = 1u << 5;
inline constexpr uint32_t kSrMix = 1u << 6;

// Flag bits of F (the same in both simulated processors).
using sim::kFlag3;
using sim::kFlag5;
using sim::kFlagC;
using sim::kFlagH;
using sim::kFlagN;
using sim::kFlagPV;
using sim::kFlagS;
using sim::kFlagZ;

class Registers {
 public:
  explicit Registers(Memory& memory) : memory_(memory) {}

  bool Get(uint32_t handle, uint32_t& out) const;
  bool Set(uint32_t handle, uint32_t value) {
    if (handle == kNoRegister || handle > kLastHandle) return false;
    Write(handle, value & 0xFFFFFF);
    return true;
  }

  // Fast views for handles known to exist (the decoder only produces those); always inline, as
  // the run loop's register-only rows are made of little else.
  [[gnu::always_inline]] uint32_t Read(uint32_t handle) const {
    const View& v = kViews[handle];
    if (v.slot < 0) return ReadSpecial(handle);
    return (slots_[v.slot] >> v.shift) & v.mask;
  }
  [[gnu::always_inline]] void Write(uint32_t handle, uint32_t value) {
    const View& v = kViews[handle];
    if (v.slot < 0) {
      WriteSpecial(handle, value);
      return;
    }
    uint32_t& s = slots_[v.slot];
    s = (s & ~(v.mask << v.shift)) | ((value & v.mask) << v.shift);
  }

  bool IsAdl() const { return (slots_[kSlotSr] & kSrAdl) != 0; }
  void SetAdl(uint32_t on) { SetSrBit(kSrAdl, on); }
  bool GetMix() const { return (slots_[kSlotSr] & kSrMix) != 0; }
  void SetMix(uint32_t on) { SetSrBit(kSrMix, on); }
  bool GetIe1() const { return (slots_[kSlotSr] & kSrIe1) != 0; }
  void SetIe1(uint32_t on) { SetSrBit(kSrIe1, on); }
  bool GetIe2() const { return (slots_[kSlotSr] & kSrIe2) != 0; }
  void SetIe2(uint32_t on) { SetSrBit(kSrIe2, on); }
  void SetInterruptMode(uint32_t mode) {
    slots_[kSlotSr] = (slots_[kSlotSr] & ~kSrModeMask) | ((mode & 3u) << kSrModeShift);
  }
  uint32_t Sr() const { return slots_[kSlotSr]; }
  uint32_t Pc() const { return slots_[kSlotPc]; }
  void StorePc(uint32_t pc) { slots_[kSlotPc] = pc & 0xFFFFFF; }
  uint8_t Flags() const { return static_cast<uint8_t>(slots_[kSlotAf]); }

  // Pairs, IX, IY, PC and both stack pointers to 0; I, R, ITC, MB, SR and internal registers stay.
  void Clear();

 private:
  struct View {
    int8_t slot;  // -1: kept elsewhere
    uint8_t shift;
    uint32_t mask;
  };
  enum Slot : int8_t {
    kSlotAf, kSlotBc, kSlotDe, kSlotHl, kSlotIx, kSlotIy,
    kSlotAfAlt, kSlotBcAlt, kSlotDeAlt, kSlotHlAlt,
    kSlotSpl, kSlotSps, kSlotPc, kSlotI, kSlotItc, kSlotMb, kSlotR, kSlotSr, kSlotCount
  };
  // Known to the compiler, so that a view named by a constant handle costs no table look-up.
#define ORVON_PAIR_VIEWS(slot) {slot, 0, 0xFFFFFF}, {slot, 0, 0xFFFF}, {slot, 8, 0xFF}, {slot, 0, 0xFF}
  static constexpr View kViews[kLastHandle + 1] = {
      ORVON_PAIR_VIEWS(kSlotAf), ORVON_PAIR_VIEWS(kSlotBc), ORVON_PAIR_VIEWS(kSlotDe), ORVON_PAIR_VIEWS(kSlotHl),
      ORVON_PAIR_VIEWS(kSlotIx), ORVON_PAIR_VIEWS(kSlotIy),
      ORVON_PAIR_VIEWS(kSlotAfAlt), ORVON_PAIR_VIEWS(kSlotBcAlt), ORVON_PAIR_VIEWS(kSlotDeAlt), ORVON_PAIR_VIEWS(kSlotHlAlt),
      {-1, 0, 0},  // no register
      {kSlotSpl, 0, 0xFFFFFF}, {kSlotSps, 0, 0xFFFF},
      {kSlotPc, 0, 0xFFFFFF}, {kSlotPc, 0, 0xFFFF},
      {kSlotI, 0, 0xFF},
      {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},  // CBR, BBR, CBAR live among the internal registers
      {kSlotItc, 0, 0xFF}, {kSlotMb, 0, 0xFF}, {kSlotR, 0, 0xFF}, {kSlotSr, 0, 0xFFFF},
  };
#undef ORVON_PAIR_VIEWS
  uint32_t ReadSpecial(uint32_t handle) const;
  void WriteSpecial(uint32_t handle, uint32_t value);
  void SetSrBit(uint32_t bit, uint32_t on) {
    if (on == 1) slots_[kSlotSr] |= bit; else slots_[kSlotSr] &= ~bit;
  }

  Memory& memory_;
  uint32_t slots_[kSlotCount] = {};
};

inline constexpr uint8_t kRegisterWidths[kLastHandle + 1] = {
    3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1,
    3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1, 3, 2, 1, 1,
    0, 3, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 2,
};

// Width in bytes of a handle's view (0 for the no-register handle); false above the last handle.
bool RegisterWidth(uint32_t handle, uint32_t& width);
inline uint32_t WidthOf(uint32_t handle) { return handle <= kLastHandle ? kRegisterWidths[handle] : 0; }
// The handle of the first name in the name list equal to name, else kNoRegister.
uint32_t LookupRegisterHandle(const std::string& name);
bool RegisterName(uint32_t handle, std::string& name);
uint32_t LongHandleOf(uint32_t handle);
uint32_t ShortHandleOf(uint32_t handle);

// The register dump shown after a stop and by the register command.
std::string FormatRegisters(const Registers& registers);
inline constexpr const char* kVersionBanner = "\nOrvoN Simulator Ver. 1.0.1\n";

}  // namespace orvon
