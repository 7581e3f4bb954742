// The run loop of the OrvoN processor and the quick rows it is made of: the quick fetches folded
// with the inline executors, and the fast routines of rows that touch registers only.
#pragma once

#include "sim/orvon/exec_hot.h"

namespace orvon {

// Quick fetches: each collects its operands from the decode and runs the executor Op, inlined
// into one routine per row kind when Op is one of the inline executors, else the row's own.
template <ExecuteRoutine E>
struct InlineExecutor {
  // E is a template constant, so the call can fold into the quick fetch around it. The decode
  // entry is not needed, which is why the parameter has no name.
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction&, const Fetched& f) { E(cpu, f); }
};

// Calls through the pointer in the decode entry, so one instantiation of a quick fetch serves any
// executor with that operand shape. The entry's exec must be set before its quick fetch runs.
struct RowExecutor {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e, const Fetched& f) { e.exec(cpu, f); }
};

// Where a quick fetch finds its register handles: in the decode, or fixed in a routine made for
// one register combination (so that the register views fold to constants).
struct EntryHandles {
  static uint32_t First(const DecodedInstruction& e) { return e.handle1; }
  static uint32_t Second(const DecodedInstruction& e) { return e.handle2; }
};

// A routine built on fixed handles ignores the handles in the entry, so it may only be given to an
// entry whose handle1 and handle2 equal H1 and H2. UseSpecialRoutine makes that check.
template <uint32_t H1, uint32_t H2>
struct FixedHandles {
  static constexpr uint32_t First(const DecodedInstruction&) { return H1; }
  static constexpr uint32_t Second(const DecodedInstruction&) { return H2; }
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
  // Passes the handle alone; the register is not read here, so the executor has to go through
  // handle1 itself.
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    Op::Run(cpu, e, f);
  }
};

template <typename Op, typename H = EntryHandles>
struct QuickRegisterRef {
  // Hands over a reference instead of a value, because the executor both reads and writes the
  // register. The width field stays 0 on this path.
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, H::First(e)};
    Op::Run(cpu, e, f);
  }
};

template <typename Op, typename H = EntryHandles>
struct QuickByteOfRegister {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.value = cpu.regs.Read(H::First(e)) & 0xFF;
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

template <typename Op, typename H = EntryHandles>
struct QuickArithmeticRegister {
  // The first operand goes over as a handle, the second as a value already read and not masked
  // here, so any cut to the operand size is left to the executor.
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = H::First(e);
    f.value = cpu.regs.Read(H::Second(e));
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickArithmeticImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    // The immediate is the second operand here and comes from value2, while QuickByteOfImmediate
    // and QuickValue take theirs from value1.
    f.value = e.value2;
    Op::Run(cpu, e, f);
  }
};

template <typename Op>
struct QuickCarryImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.handle1 = e.handle1;
    // Keeps the low 16 bits of the immediate, so 0x123456 reaches the executor as 0x3456.
    f.value = e.value2 & 0xFFFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op, typename H = EntryHandles>
struct QuickLoadRegister {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, H::First(e)};
    // The destination decides the width of the load; the source value is cut to 24 bits at most
    // and not to that width.
    f.width = WidthOf(H::First(e));
    f.value = cpu.regs.Read(H::Second(e)) & 0xFFFFFF;
    Op::Run(cpu, e, f);
  }
};

template <typename Op, typename H = EntryHandles>
struct QuickLoadImmediate {
  [[gnu::always_inline]] static void Run(Cpu& cpu, const DecodedInstruction& e) {
    Fetched f;
    f.ref = OperandRef{1, H::First(e)};
    f.width = WidthOf(H::First(e));
    f.value = e.value2 & 0xFFFFFF;
    Op::Run(cpu, e, f);
  }
};

// Fast routines (see FastRoutine): the folded quick fetch, then the program counter moved on;
// jumps work out their target from the decode and the program counter alone.
template <QuickFetch Q>
[[gnu::always_inline]] inline uint32_t FastStraight(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  // Q works on registers and leaves the program counter to this function. The mask wraps the sum:
  // with a pcMask of 0xFFFF, an instruction of length 1 at 0xFFFF is followed by address 0.
  Q(cpu, e);
  return (pc + e.length) & e.pcMask;
}

[[gnu::always_inline]] inline uint32_t RelativeTarget(const DecodedInstruction& e, uint32_t pc) {
  // Sign-extends the low byte of the displacement and counts from the end of the instruction. With
  // pc 0x100, length 2 and byte 0xFE, d is 0xFFFFFFFE, the unsigned sum wraps back to 0x100, and
  // the result is 0x80000100: a jump to itself, marked as taken.
  const uint32_t d = (e.value1 & 0x80) ? (e.value1 | 0xFFFFFF00u) : (e.value1 & 0xFF);
  return ((pc + e.length + d) & e.pcMask) | kBranchTakenBit;
}

// The target is the operand itself, so the incoming program counter plays no part. The mark is
// added after the mask, so it cannot be mistaken for an address bit.
inline uint32_t FastJp(Cpu&, const DecodedInstruction& e, uint32_t) { return (e.value1 & kMemoryTop) | kBranchTakenBit; }

// Conditional jumps take the condition from the decode, or fixed (kCondition 0 and up).
template <int kCondition = -1>
inline uint32_t FastJpCc(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  // With the default of -1 the condition number is read from the entry on each run; with a fixed
  // one the choice folds away at compile time. When the test fails, the result carries no mark, so
  // the extra cycles are not charged.
  if (ConditionHolds(cpu.F(), kCondition < 0 ? e.condition : kCondition)) return (e.value1 & kMemoryTop) | kBranchTakenBit;
  return (pc + e.length) & e.pcMask;
}

inline uint32_t FastJr(Cpu&, const DecodedInstruction& e, uint32_t pc) { return RelativeTarget(e, pc); }

template <int kCondition = -1>
inline uint32_t FastJrCc(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  if (ConditionHolds(cpu.F(), kCondition < 0 ? e.condition : kCondition)) return RelativeTarget(e, pc);
  return (pc + e.length) & e.pcMask;
}

inline uint32_t FastDjnz(Cpu& cpu, const DecodedInstruction& e, uint32_t pc) {
  // The count wraps within a byte: a B of 0 becomes 0xFF and branches, which gives 256 passes,
  // while a B of 1 becomes 0 and falls through. F is not written here.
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
  X(JumpIf, FastJpCc<>)                                                                 \
  X(JumpRelative, FastJr)                                                             \
  X(JumpRelativeIf, FastJrCc<>)                                                         \
  X(DecrementAndJump, FastDjnz)

// Register combinations of the chained rows tight loops use most, each with a routine of its own
// in which the register views are constants: X(name, routine, generic routine, first handle,
// second handle, condition); kAnyCondition matches every decode.
inline constexpr uint8_t kAnyCondition = 0xFF;
#define ORVON_EACH_BYTE(F, ...) \
  F(__VA_ARGS__, A) F(__VA_ARGS__, B) F(__VA_ARGS__, C) F(__VA_ARGS__, D) F(__VA_ARGS__, E) F(__VA_ARGS__, H) F(__VA_ARGS__, L)
// Same list as ORVON_EACH_BYTE under a second name. The load rows nest one list inside the other,
// and the preprocessor does not expand a macro again inside its own expansion, so using one name
// for both would leave the inner list unexpanded.
#define ORVON_EACH_BYTE_SOURCE(F, ...) \
  F(__VA_ARGS__, A) F(__VA_ARGS__, B) F(__VA_ARGS__, C) F(__VA_ARGS__, D) F(__VA_ARGS__, E) F(__VA_ARGS__, H) F(__VA_ARGS__, L)
#define ORVON_EACH_PAIR(F, ...)                                                                          \
  F(__VA_ARGS__, BC16) F(__VA_ARGS__, DE16) F(__VA_ARGS__, HL16) F(__VA_ARGS__, IX16) F(__VA_ARGS__, IY16) \
  F(__VA_ARGS__, SPS) F(__VA_ARGS__, BC24) F(__VA_ARGS__, DE24) F(__VA_ARGS__, HL24) F(__VA_ARGS__, IX24) \
  F(__VA_ARGS__, IY24) F(__VA_ARGS__, SPL)
// ORVON_FIXED and ORVON_GENERIC must be given the same Q and E within a row: the generic one is
// what a decode is matched by, the fixed one is what then runs in its place.
#define ORVON_FIXED(Q, E, h1, h2) (FastStraight<Q<InlineExecutor<E>, FixedHandles<h1, h2>>::Run>)
#define ORVON_GENERIC(Q, E) (FastStraight<Q<InlineExecutor<E>>::Run>)

// d is the destination and s the source. With B and C this makes the row LoadBC on handles kB and
// kC; the seven registers on each side give 49 rows.
#define ORVON_LOAD_BYTE_ROW(X, d, s)                                                                           \
  X(Load##d##s, ORVON_FIXED(QuickLoadRegister, DoLd, k##d, k##s), ORVON_GENERIC(QuickLoadRegister, DoLd), k##d, \
    k##s, kAnyCondition)
#define ORVON_LOAD_BYTE_ROWS(X, d) ORVON_EACH_BYTE_SOURCE(ORVON_LOAD_BYTE_ROW, X, d)
// Or, And, Xor and Cp carry one handle, the register read. Add and Sub name A first and the
// register second, the order in which QuickArithmeticRegister takes them. Rows with one handle
// match only decodes whose handle2 is kNoRegister.
#define ORVON_BYTE_ROWS(X, r)                                                                                        \
  X(Or##r, ORVON_FIXED(QuickByteOfRegister, DoOr, k##r, kNoRegister), ORVON_GENERIC(QuickByteOfRegister, DoOr), k##r, \
    kNoRegister, kAnyCondition)                                                                                      \
  X(And##r, ORVON_FIXED(QuickByteOfRegister, DoAnd, k##r, kNoRegister), ORVON_GENERIC(QuickByteOfRegister, DoAnd),    \
    k##r, kNoRegister, kAnyCondition)                                                                                \
  X(Xor##r, ORVON_FIXED(QuickByteOfRegister, DoXor, k##r, kNoRegister), ORVON_GENERIC(QuickByteOfRegister, DoXor),    \
    k##r, kNoRegister, kAnyCondition)                                                                                \
  X(Cp##r, ORVON_FIXED(QuickByteOfRegister, DoCp, k##r, kNoRegister), ORVON_GENERIC(QuickByteOfRegister, DoCp), k##r, \
    kNoRegister, kAnyCondition)                                                                                      \
  X(Inc##r, ORVON_FIXED(QuickRegisterRef, DoInc, k##r, kNoRegister), ORVON_GENERIC(QuickRegisterRef, DoInc), k##r,    \
    kNoRegister, kAnyCondition)                                                                                      \
  X(Dec##r, ORVON_FIXED(QuickRegisterRef, DoDec, k##r, kNoRegister), ORVON_GENERIC(QuickRegisterRef, DoDec), k##r,    \
    kNoRegister, kAnyCondition)                                                                                      \
  X(Add##r, ORVON_FIXED(QuickArithmeticRegister, DoAdd, kA, k##r), ORVON_GENERIC(QuickArithmeticRegister, DoAdd), kA, \
    k##r, kAnyCondition)                                                                                             \
  X(Sub##r, ORVON_FIXED(QuickArithmeticRegister, DoSub, kA, k##r), ORVON_GENERIC(QuickArithmeticRegister, DoSub), kA, \
    k##r, kAnyCondition)                                                                                             \
  X(LoadImmediate##r, ORVON_FIXED(QuickLoadImmediate, DoLd, k##r, kNoRegister),                                      \
    ORVON_GENERIC(QuickLoadImmediate, DoLd), k##r, kNoRegister, kAnyCondition)
// The 16-bit and 24-bit forms of a pair have handles of their own, so each gets its own rows and
// no routine has to test the mode.
#define ORVON_PAIR_ROWS(X, p)                                                                                     \
  X(Inc##p, ORVON_FIXED(QuickRegisterRef, DoInc, k##p, kNoRegister), ORVON_GENERIC(QuickRegisterRef, DoInc), k##p, \
    kNoRegister, kAnyCondition)                                                                                   \
  X(Dec##p, ORVON_FIXED(QuickRegisterRef, DoDec, k##p, kNoRegister), ORVON_GENERIC(QuickRegisterRef, DoDec), k##p, \
    kNoRegister, kAnyCondition)                                                                                   \
  X(LoadImmediate##p, ORVON_FIXED(QuickLoadImmediate, DoLd, k##p, kNoRegister),                                   \
    ORVON_GENERIC(QuickLoadImmediate, DoLd), k##p, kNoRegister, kAnyCondition)
// c appears twice, as the template argument that is tested and as the table column that is
// matched. The two must agree, or a decode would run the test of another condition.
#define ORVON_RELATIVE_ROW(X, c, name) X(JumpRelative##name, (FastJrCc<c>), (FastJrCc<>), kNoRegister, kNoRegister, c)
#define ORVON_JUMP_ROW(X, c, name) X(Jump##name, (FastJpCc<c>), (FastJpCc<>), kNoRegister, kNoRegister, c)
// Adds 160 rows: 49 loads, 63 byte rows, 36 pair rows and 12 conditional jumps. Relative jumps
// exist for conditions 0 to 3 only, absolute ones for 0 to 7.
#define ORVON_SPECIAL_ROWS(X)                                                                                       \
  ORVON_EACH_BYTE(ORVON_LOAD_BYTE_ROWS, X)                                                                          \
  ORVON_EACH_BYTE(ORVON_BYTE_ROWS, X)                                                                               \
  ORVON_EACH_PAIR(ORVON_PAIR_ROWS, X)                                                                               \
  ORVON_RELATIVE_ROW(X, 0, NZ) ORVON_RELATIVE_ROW(X, 1, Z) ORVON_RELATIVE_ROW(X, 2, NC) ORVON_RELATIVE_ROW(X, 3, C) \
  ORVON_JUMP_ROW(X, 0, NZ) ORVON_JUMP_ROW(X, 1, Z) ORVON_JUMP_ROW(X, 2, NC) ORVON_JUMP_ROW(X, 3, C)                  \
  ORVON_JUMP_ROW(X, 4, PO) ORVON_JUMP_ROW(X, 5, PE) ORVON_JUMP_ROW(X, 6, P) ORVON_JUMP_ROW(X, 7, M)

#define ORVON_CHAINED_NAME(name, ...) kChained##name,
// kNotChained is 0, the default of DecodedInstruction::chained, so an entry nobody numbered goes
// through its fast pointer or Step. The numbers run on without gaps, 1 to 17 for the generic rows
// and 18 to 177 for the special ones.
enum ChainedRow : uint8_t {
  kNotChained,
  ORVON_CHAINED_ROWS(ORVON_CHAINED_NAME) ORVON_SPECIAL_ROWS(ORVON_CHAINED_NAME) kChainedEnd
};
#undef ORVON_CHAINED_NAME
static_assert(kChainedEnd <= 256, "a chained row number is a byte");

// The generic routine, both handles and the condition are the key of a row; routine and chained
// are what a matching decode receives.
struct SpecialRow {
  FastRoutine routine;
  FastRoutine generic;
  uint8_t handle1, handle2, condition, chained;
};
#define ORVON_SPECIAL_ENTRY(name, routine, generic, h1, h2, c) \
  {static_cast<FastRoutine>(routine), static_cast<FastRoutine>(generic), h1, h2, c, kChained##name},
inline constexpr SpecialRow kSpecialRows[] = {ORVON_SPECIAL_ROWS(ORVON_SPECIAL_ENTRY)};
#undef ORVON_SPECIAL_ENTRY

// Gives a decode with a generic fast routine the routine made for its registers, when there is one.
inline void UseSpecialRoutine(DecodedInstruction& e) {
  // The entry's fast, handles and condition must be filled in before this search. For example, the
  // generic register load with handles kA and kB becomes LoadAB. Without a match the entry keeps
  // its generic routine and number, which run the same instruction.
  for (const SpecialRow& row : kSpecialRows) {
    if (row.generic == e.fast && row.handle1 == e.handle1 && row.handle2 == e.handle2 &&
        (row.condition == kAnyCondition || row.condition == e.condition)) {
      // Both fields change together because RunStretch switches on chained and looks at fast only
      // when that is kNotChained.
      e.fast = row.routine;
      e.chained = row.chained;
      return;
    }
  }
}

// The chained row a fast routine is, kNotChained when it is not listed.
inline uint8_t ChainedRowOf(FastRoutine routine) {
// Compares against the generic routines only. A routine taken from kSpecialRows yields kNotChained
// here, so the number has to be looked up before UseSpecialRoutine replaces the pointer.
#define ORVON_CHAINED_MATCH(name, routine_)             \
  if (routine == static_cast<FastRoutine>(routine_)) return kChained##name;
  ORVON_CHAINED_ROWS(ORVON_CHAINED_MATCH)
#undef ORVON_CHAINED_MATCH
  return kNotChained;
}

// kAdl must equal the current mode and the mapping must be plain; Run checks both before the call.
// The registers' program counter and cycleCounter_ are stale while the loop runs and are brought
// up to date at leave.
template <bool kAdl, typename Breakpoints>
bool Cpu::RunStretch(Breakpoints& breakpoints, const std::atomic<bool>& stopRequest, sim::RunStop& why) {
  // The rows run here cannot change what the key and the bounds were made from: the mode, the
  // bank and base registers, code memory and the interrupt enables stay as they are.
  constexpr uint32_t kMask = kAdl ? kMemoryTop : 0xFFFF;
  // Has to come before the translation, which tests this byte: a suffix left over in short mode
  // would set the bounds to the whole memory.
  suffixByte_ = 0;
  TranslateAddress(regs.Pc());  // the bounds Step would leave
  // The key of address 0, so that OR-ing in an address completes it. Generation 5 in ADL mode with
  // address 0x1234 gives 0x501001234. A new code generation makes all older entries miss.
  const uint64_t keyBase = DecodeKey(0, kAdl, memory.CodeGeneration());
  const bool clearRequests = regs.GetIe1() && regs.GetIe2();
  const DecodedInstruction* const cache = decodeCache_.get();
  uint32_t pc = regs.Pc();
  uint32_t cycles = cycleCounter_;
  // Stays null when the first look-up already fails; the decode state of the previous instruction
  // is then left as it was.
  const DecodedInstruction* last = nullptr;
  uint32_t taken = 0;
  bool stopped = false;
  for (;;) {
    // With plain mapping the masked program counter is the physical address, and it lies within
    // the bounds set above, so Step's bounds check has no counterpart here.
    const uint32_t physical = pc & kMask;
    const DecodedInstruction& e = cache[physical & (kDecodeCacheSize - 1)];
    // Addresses 4096 apart share a slot, so the full key decides. A miss ends the stretch without
    // stopping the run, and Run hands the instruction to Step.
    if (e.key != (keyBase | physical)) break;
    uint32_t next;
    switch (e.chained) {
#define ORVON_CHAINED_CASE(name, routine) \
  case kChained##name:                    \
    next = routine(*this, e, pc);         \
    break;
      ORVON_CHAINED_ROWS(ORVON_CHAINED_CASE)
#undef ORVON_CHAINED_CASE
#define ORVON_SPECIAL_CASE(name, routine, ...) \
  case kChained##name:                         \
    next = routine(*this, e, pc);              \
    break;
      ORVON_SPECIAL_ROWS(ORVON_SPECIAL_CASE)
#undef ORVON_SPECIAL_CASE
      default:  // every number a decode holds is a case above
        // Reaching this is undefined behaviour, which lets the compiler leave out the range check.
        // A new chained number therefore needs its case, which it gets by being added to one of
        // the two row lists.
        __builtin_unreachable();
      case kNotChained:
        // Not a register-only row: Step runs it.
        if (e.fast == nullptr) goto leave;
        // Register-only rows without a number of their own still stay in the stretch, at the price
        // of an indirect call.
        next = e.fast(*this, e, pc);
        break;
    }
    // The top bit of the result is the branch mark: shifted down it gives 0 or 1, and the mask
    // below removes it before the address is used.
    taken = next >> 31;
    cycles += taken != 0 ? e.cycles + e.takenExtra : e.cycles;
    pc = next & kMemoryTop;
    // The pointer stays good until leave, because nothing in this loop decodes and so no cache
    // entry is replaced.
    last = &e;
    // Done after each row, as Step does, and before the exits below. The mask clears bits 1 and 2,
    // so 0x07 becomes 0x01.
    if (clearRequests) memory.Internal(kInternalInterruptRequest) &= static_cast<uint8_t>(~kClearedRequests);
    // Tested before the stop request, so when both apply the run reports the breakpoint.
    if (breakpoints.Hit(pc)) {
      why = sim::RunStop::Breakpoint;
      stopped = true;
      break;
    }
    // Needed inside the loop, since a program that circles in cached rows would not return to
    // Run's own test. Relaxed order is enough because only the flag itself is read.
    if (stopRequest.load(std::memory_order_relaxed)) {
      why = sim::RunStop::Request;
      stopped = true;
      break;
    }
  }
// Each way out passes here, the goto included. If no row ran, the program counter and the cycle
// count are written back unchanged.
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
    // Asked again on each round, because the Step below may have changed the mode or the bank and
    // base registers. While the mapping is not plain, each instruction goes through Step.
    if (quickPath_ && PlainMapping()) {
      sim::RunStop why = sim::RunStop::Request;
      const bool stopped = regs.IsAdl() ? RunStretch<true>(breakpoints, stopRequest, why)
                                        : RunStretch<false>(breakpoints, stopRequest, why);
      // When the stretch did not stop, its tests after the last row already cover the current
      // program counter, so Step can follow directly.
      if (stopped) return why;
    }
    // Runs one instruction even when the stretch ran none, so the loop makes progress or ends. On
    // false the program counter still points at the undecodable bytes.
    if (!Step()) return sim::RunStop::Undecodable;
    // Only the address arrived at is tested, so a run that starts on a breakpoint moves off it
    // instead of stopping at once.
    if (breakpoints.Hit(regs.Pc())) return sim::RunStop::Breakpoint;
  }
}

}  // namespace orvon
