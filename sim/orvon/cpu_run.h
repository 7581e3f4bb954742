// The run loop of the OrvoN processor and the quick rows it is made of: the quick fetches folded
// with the inline executors, and the fast routines of rows that touch registers only.
#pragma once

#include "sim/orvon/exec_hot.h"

namespace orvon {

// Quick fetches: each collects its operands from the decode and runs the executor Op, inlined
// into one routine per row kind when Op is one of the inline executors, else the row's own.
template <ExecuteRoutine E>
struct InlineExecutor {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction&, const Fetched& f) { E(cpu, f); }
};

struct RowExecutor {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e, const Fetched& f) { e.exec(cpu, f); }
};

template <typename Op>
struct QuickNone {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) { Op::Run(cpu, e, Fetched{}); }
};

template <typename Op>
struct QuickValue {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.value = e.value1;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickHandle {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickRegisterRef {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, e.handle1};
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickByteOfRegister {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.value = cpu.regs.Read(e.handle1) & 0xFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickByteOfImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.value = e.value1 & 0xFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickArithmeticRegister {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    f.value = cpu.regs.Read(e.handle2);
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickArithmeticImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    f.value = e.value2;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickCarryImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    f.value = e.value2 & 0xFFFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickLoadRegister {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, e.handle1};
    f.width = WidthOf(e.handle1);
    f.value = cpu.regs.Read(e.handle2) & 0xFFFFFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickLoadImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, e.handle1};
    f.width = WidthOf(e.handle1);
    f.value = e.value2 & 0xFFFFFF;
    Op::Run(cpu, e, f);
  }
};

// Fast routines (see FastRoutine): the folded quick fetch, then the program counter moved on;
// jumps work out their target from the decode and the program counter alone.
template <QuickFetch Q>
[[gnu::always_inline]] inline uint32_t FastStraight(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  Q(cpu, e);
  return (pc + e.length) & e.pcMask;
}

[[gnu::always_inline]] inline uint32_t RelativeTarget(const DecodedInstruction& e, uint32_t pc) {
  const uint32_t d = (e.value1 & 0x80) ? (e.value1 | 0xFFFFFF00u) : (e.value1 & 0xFF);
  return ((pc + e.length + d) & e.pcMask) | kBranchTakenBit;
}

inline uint32_t FastJp(Cpu&, const DecodedInstruction& e, uint32_t) { return (e.value1 & kMemoryTop) | kBranchTakenBit; }

inline uint32_t FastJpCc(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  if (ConditionHolds(cpu.F(), e.condition)) return (e.value1 & kMemoryTop) | kBranchTakenBit;
  return (pc + e.length) & e.pcMask;
}

inline uint32_t FastJr(Cpu&, const DecodedInstruction& e, uint32_t pc) { return RelativeTarget(e, pc); }

inline uint32_t FastJrCc(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  if (ConditionHolds(cpu.F(), e.condition)) return RelativeTarget(e, pc);
  return (pc + e.length) & e.pcMask;
}

inline uint32_t FastDjnz(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  const uint32_t b = (cpu.regs.Read(kB) - 1) & 0xFF;
  cpu.regs.Write(kB, b);
  if (b != 0) return RelativeTarget(e, pc);
  return (pc + e.length) & e.pcMask;
}

// The rows the run loop runs inline, by switch, instead of through their fast routine: the ones
// tight loops are made of. A decode entry holds the row's ChainedRow (kNotChained: not listed).
#define ORVON_CHAINED_ROWS(X)                                                        \
  X(LoadRegister, FastStraight<QuickLoadRegister<InlineExecutor<DoLd>>::Run>)          \
  X(LoadImmediate, FastStraight<QuickLoadImmediate<InlineExecutor<DoLd>>::Run>)        \
  X(Increment, FastStraight<QuickRegisterRef<InlineExecutor<DoInc>>::Run>)             \
  X(Decrement, FastStraight<QuickRegisterRef<InlineExecutor<DoDec>>::Run>)             \
  X(OrRegister, FastStraight<QuickByteOfRegister<InlineExecutor<DoOr>>::Run>)          \
  X(AndRegister, FastStraight<QuickByteOfRegister<InlineExecutor<DoAnd>>::Run>)        \
  X(XorRegister, FastStraight<QuickByteOfRegister<InlineExecutor<DoXor>>::Run>)        \
  X(CompareRegister, FastStraight<QuickByteOfRegister<InlineExecutor<DoCp>>::Run>)     \
  X(CompareImmediate, FastStraight<QuickByteOfImmediate<InlineExecutor<DoCp>>::Run>)   \
  X(AddRegister, FastStraight<QuickArithmeticRegister<InlineExecutor<DoAdd>>::Run>)    \
  X(AddImmediate, FastStraight<QuickArithmeticImmediate<InlineExecutor<DoAdd>>::Run>)  \
  X(SubtractRegister, FastStraight<QuickArithmeticRegister<InlineExecutor<DoSub>>::Run>) \
  X(Jump, FastJp)                                                                     \
  X(JumpIf, FastJpCc)                                                                 \
  X(JumpRelative, FastJr)                                                             \
  X(JumpRelativeIf, FastJrCc)                                                         \
  X(DecrementAndJump, FastDjnz)

#define ORVON_CHAINED_NAME(name, routine) kChained##name,
enum ChainedRow : uint8_t { kNotChained, ORVON_CHAINED_ROWS(ORVON_CHAINED_NAME) kChainedEnd };
inline constexpr uint8_t kLastChained = kChainedEnd - 1;
#undef ORVON_CHAINED_NAME

// The chained row a fast routine is, kNotChained when it is not listed.
inline uint8_t ChainedRowOf(FastRoutine routine) {
#define ORVON_CHAINED_MATCH(name, routine_)             \
  if (routine == static_cast<FastRoutine>(routine_)) return kChained##name;
  ORVON_CHAINED_ROWS(ORVON_CHAINED_MATCH)
#undef ORVON_CHAINED_MATCH
  return kNotChained;
}

template <bool kAdl, typename Breakpoints>
bool Cpu::RunStretch(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest, sim::RunStop& why) {
  // The rows run here cannot change what the key and the bounds were made from: the mode, the
  // bank and base registers, code memory and the interrupt enables stay as they are.
  constexpr uint32_t kMask = kAdl ? kMemoryTop : 0xFFFF;
  suffixByte_ = 0;
  TranslateAddress(regs.Pc());  // the bounds Step would leave
  const uint64_t keyBase = DecodeKey(0, kAdl, memory.CodeGeneration());
  const bool clearRequests = regs.GetIe1() && regs.GetIe2();
  const DecodedInstruction* const cache = decodeCache_.get();
  uint32_t pc = regs.Pc();
  uint32_t cycles = cycleCounter_;
  const DecodedInstruction* last = nullptr;
  uint32_t taken = 0;
  bool stopped = false;
  for (;;) {
    const uint32_t physical = pc & kMask;
    const DecodedInstruction& e = cache[physical & (kDecodeCacheSize - 1)];
    if (e.key != (keyBase | physical)) break;
    uint32_t next;
    if (e.chained > kLastChained) __builtin_unreachable();
    switch (e.chained) {
#define ORVON_CHAINED_CASE(name, routine) \
  case kChained##name:                    \
    next = routine(*this, e, pc);         \
    break;
      ORVON_CHAINED_ROWS(ORVON_CHAINED_CASE)
#undef ORVON_CHAINED_CASE
      case kNotChained:
        // Not a register-only row: Step runs it.
        if (e.fast == nullptr) goto leave;
        next = e.fast(*this, e, pc);
        break;
    }
    taken = next >> 31;
    cycles += taken != 0 ? e.cycles + e.takenExtra : e.cycles;
    pc = next & kMemoryTop;
    last = &e;
    if (clearRequests) memory.Internal(kInternalInterruptRequest) &= static_cast<uint8_t>(~kClearedRequests);
    if (breakpoints.Hit(pc)) {
      why = sim::RunStop::Breakpoint;
      stopped = true;
      break;
    }
    if (stopRequest.load(std::memory_order_relaxed)) {
      why = sim::RunStop::Request;
      stopped = true;
      break;
    }
  }
leave:
  regs.StorePc(pc);
  cycleCounter_ = cycles;
  if (last != nullptr) NoteQuickRow(*last, taken);
  return stopped;
}

template <typename Breakpoints>
sim::RunStop Cpu::Run(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest) {
  for (;;) {
    if (stopRequest.load(std::memory_order_relaxed)) return sim::RunStop::Request;
    if (quickPath_ && PlainMapping()) {
      sim::RunStop why = sim::RunStop::Request;
      const bool stopped = regs.IsAdl() ? RunStretch<true>(breakpoints, stopRequest, why)
                                        : RunStretch<false>(breakpoints, stopRequest, why);
      if (stopped) return why;
    }
    if (!Step()) return sim::RunStop::Undecodable;
    if (breakpoints.Hit(regs.Pc())) return sim::RunStop::Breakpoint;
  }
}

}  // namespace orvon
