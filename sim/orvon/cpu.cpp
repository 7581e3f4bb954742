/*
 * Decodes and executes one instruction at a time against simulated memory, and turns logical
 * addresses into physical ones. Tables built once from kOpcodeTable lead from opcode bytes to a
 * row and an operand plan; Decode fills the current-instruction members from its cache or from
 * memory, RunFetch gathers the operands and calls the row's executor, and StepInstruction then
 * adds the cycles and moves the PC. These steps share those members, so the order is fixed: the
 * mode is captured before decoding, and cycles are counted after execution. Translation also sets
 * the bounds against which the PC is checked.
 */
#include "sim/orvon/cpu.h"

#include <cstdio>
#include <string>

#include "sim/orvon/cpu_run.h"

namespace orvon {

namespace {

// Decode contexts: which register form and immediate width an instruction sees.
enum Context : uint8_t { kPlain16, kPlain24, kSis, kLis, kSil, kLil, kContextCount };

Context ContextOfSuffix(uint8_t suffix) {
  switch (suffix) {
    case kSuffixSis: return kSis;
    case kSuffixLis: return kLis;
    case kSuffixSil: return kSil;
    default: return kLil;
  }
}

struct OperandPlan {
  uint8_t handle1, handle2;  // resolved register handles (kNoRegister when none)
  uint8_t count1, count2;    // operand bytes after the mode-width adjustment
  uint8_t width1, width2;    // register widths of the handles
};

// Has to differ from kNoRow and from any row number: it says that a second opcode byte selects the
// row.
inline constexpr int16_t kPageMark = -2;

// Entries are row numbers of kOpcodeTable. indexCb is indexed by the byte after the displacement,
// since CB alone does not tell the instruction.
struct DispatchTables {
  int16_t first[256];
  int16_t page[4][256];      // CB, DD, ED, FD
  int16_t indexCb[2][256];   // DD CB d xx, FD CB d xx
  OperandPlan plans[kOpcodeRowCount][kContextCount];
  bool controlTransfer[kOpcodeRowCount];
};

// Register name of an operand as the decoder resolves it: pairs gain "24" or "16" by the suffix
// or the mode, with an apostrophe kept last ("AF24'").
uint32_t OperandRegisterHandle(const OperandColumn& col, bool longForm) {
  if (col.kind != OperandKind::Register && col.kind != OperandKind::Indirect && col.kind != OperandKind::Indexed) {
    return kNoRegister;
  }
  std::string text = col.text;
  if (text == "R") return kR;
  if (col.width != kModeWidth) return LookupRegisterHandle(text);
  const char* ending = longForm ? "24" : "16";
  if (!text.empty() && text.back() == '\'') {
    text.pop_back();
    return LookupRegisterHandle(text + ending + "'");
  }
  return LookupRegisterHandle(text + ending);
}

// FD shares the default, so the byte must already be known as a page byte; DecodeFromMemory makes
// sure of that by testing for kPageMark first.
int PageIndex(uint8_t b) {
  switch (b) {
    case kPageCb: return 0;
    case kPageDd: return 1;
    case kPageEd: return 2;
    default: return 3;
  }
}

DispatchTables BuildTables() {
  DispatchTables t;
  // Every entry starts as kNoRow, so a byte sequence with no row in the table ends as a decode
  // failure and not as a stray row number.
  for (auto& v : t.first) v = kNoRow;
  for (auto& p : t.page) for (auto& v : p) v = kNoRow;
  for (auto& p : t.indexCb) for (auto& v : p) v = kNoRow;
  for (uint8_t b : {kPageCb, kPageDd, kPageEd, kPageFd}) t.first[b] = kPageMark;
  for (int i = 0; i < kOpcodeRowCount; ++i) {
    const OpcodeEntry& row = kOpcodeTable[i];
    if (row.length == 1) {
      t.first[row.bytes[0]] = static_cast<int16_t>(i);
    } else if (row.length == 2) {
      t.page[PageIndex(row.bytes[0])][row.bytes[1]] = static_cast<int16_t>(i);
    } else {
      // The row leaves the displacement out: its third byte is the fourth one in memory.
      t.indexCb[row.bytes[0] == kPageFd ? 1 : 0][row.bytes[2]] = static_cast<int16_t>(i);
    }
    t.controlTransfer[i] = IsSuffixedControlTransfer(row);
    for (int c = 0; c < kContextCount; ++c) {
      const bool longForm = c == kPlain24 || c == kLis || c == kSil || c == kLil;
      const uint32_t extra = (c == kPlain24 || c == kSil || c == kLil) ? 1 : 0;
      OperandPlan& p = t.plans[i][c];
      p.handle1 = static_cast<uint8_t>(OperandRegisterHandle(row.op1, longForm));
      p.handle2 = static_cast<uint8_t>(OperandRegisterHandle(row.op2, longForm));
      p.count1 = row.op1.byteCount;
      p.count2 = row.op2.byteCount;
      if (row.modeWidth) {
        // Only one operand grows, the first that has bytes at all: a count of 2 becomes 3 where
        // the context takes long immediates, and stays 2 elsewhere.
        if (p.count1 != 0) p.count1 += extra; else if (p.count2 != 0) p.count2 += extra;
      }
      p.width1 = static_cast<uint8_t>(WidthOf(p.handle1));
      p.width2 = static_cast<uint8_t>(WidthOf(p.handle2));
    }
  }
  return t;
}

const DispatchTables* const g_tables = new DispatchTables(BuildTables());
inline const DispatchTables& Tables() { return *g_tables; }

// Flips the sign bit and subtracts it again: 0xFE with one byte becomes 0x7E, then 0xFFFFFFFE,
// which is -2. No bytes give 0, and four or more come back unchanged.
uint32_t SignExtend(uint32_t value, uint32_t bytes) {
  if (bytes == 0) return 0;
  const uint32_t bits = 8 * bytes;
  if (bits >= 32) return value;
  const uint32_t sign = 1u << (bits - 1);
  value &= (sign << 1) - 1;
  return (value ^ sign) - sign;
}

// The listing decoder reading simulated memory from a physical address on.
class MemorySource : public ByteSource {
 public:
  MemorySource(Memory& memory, uint32_t start) : memory_(memory), start_(start) {}
  bool ByteAt(uint32_t offset, uint8_t& out) override {
    // The limit bounds how far the listing decoder can read for one line; the address itself wraps
    // at kMemoryTop.
    if (offset >= kMaxInstructionBytes) return false;
    if (!memory_.Peek((start_ + offset) & kMemoryTop, out)) {
      std::printf("Internal error: could not read %x", (start_ + offset) & kMemoryTop);
      return false;
    }
    return true;
  }

 private:
  Memory& memory_;
  uint32_t start_;
};

// The quick fetch Q folded with the row's executor when that is an inline one.
template <template <typename> class Q>
QuickFetch Fold(Exec exec) {
  // Turns the row's exec number into a template argument, so fetch and executor become one
  // function. Executors without an inline form still get a quick fetch, through RowExecutor.
  switch (exec) {
    case Exec::Nop: return Q<InlineExecutor<DoNop>>::Run;
    case Exec::Ld: return Q<InlineExecutor<DoLd>>::Run;
    case Exec::Add: return Q<InlineExecutor<DoAdd>>::Run;
    case Exec::Sub: return Q<InlineExecutor<DoSub>>::Run;
    case Exec::Cp: return Q<InlineExecutor<DoCp>>::Run;
    case Exec::Inc: return Q<InlineExecutor<DoInc>>::Run;
    case Exec::Dec: return Q<InlineExecutor<DoDec>>::Run;
    case Exec::And: return Q<InlineExecutor<DoAnd>>::Run;
    case Exec::Or: return Q<InlineExecutor<DoOr>>::Run;
    case Exec::Xor: return Q<InlineExecutor<DoXor>>::Run;
    case Exec::Jp: return Q<InlineExecutor<DoJp>>::Run;
    case Exec::JpCc: return Q<InlineExecutor<DoJpCc>>::Run;
    case Exec::Jr: return Q<InlineExecutor<DoJr>>::Run;
    case Exec::JrCc: return Q<InlineExecutor<DoJrCc>>::Run;
    case Exec::Djnz: return Q<InlineExecutor<DoDjnz>>::Run;
    default: return Q<RowExecutor>::Run;
  }
}

template <template <typename> class Q>
FastRoutine FoldFast(Exec exec) {
  // Unlike Fold, an executor not listed gives nullptr, which sends the row through Step. The jump
  // cases name their routines directly and do not use Q.
  switch (exec) {
    case Exec::Nop: return FastStraight<Q<InlineExecutor<DoNop>>::Run>;
    case Exec::Ld: return FastStraight<Q<InlineExecutor<DoLd>>::Run>;
    case Exec::Add: return FastStraight<Q<InlineExecutor<DoAdd>>::Run>;
    case Exec::Sub: return FastStraight<Q<InlineExecutor<DoSub>>::Run>;
    case Exec::Cp: return FastStraight<Q<InlineExecutor<DoCp>>::Run>;
    case Exec::Inc: return FastStraight<Q<InlineExecutor<DoInc>>::Run>;
    case Exec::Dec: return FastStraight<Q<InlineExecutor<DoDec>>::Run>;
    case Exec::And: return FastStraight<Q<InlineExecutor<DoAnd>>::Run>;
    case Exec::Or: return FastStraight<Q<InlineExecutor<DoOr>>::Run>;
    case Exec::Xor: return FastStraight<Q<InlineExecutor<DoXor>>::Run>;
    case Exec::Jp: return FastJp;
    case Exec::JpCc: return FastJpCc<>;
    case Exec::Jr: return FastJr;
    case Exec::JrCc: return FastJrCc<>;
    case Exec::Djnz: return FastDjnz;
    default: return nullptr;
  }
}

// How a row's operands can be collected without the general fetch.
enum class QuickKind {
  None, NoOperands, Value, Handle, RegisterRef, ByteOfRegister, ByteOfImmediate,
  ArithmeticRegister, ArithmeticImmediate, CarryImmediate, LoadRegister, LoadImmediate,
};

// Only register and immediate operands qualify; an operand in memory gives None. A load of a
// register from an immediate is LoadImmediate, while one from an Indirect operand goes to
// RunFetch. Each kind has to yield the same Fetched values as the matching case there.
QuickKind QuickKindFor(const OpcodeEntry& row) {
  const OperandKind k1 = row.op1.kind, k2 = row.op2.kind;
  switch (row.fetch) {
    case Fetch::None:
    case Fetch::InterruptEnable:
      return QuickKind::NoOperands;
    case Fetch::Value:
    case Fetch::JumpAddress:
      return QuickKind::Value;
    case Fetch::JumpRegister:
    case Fetch::Register:
      return QuickKind::Handle;
    case Fetch::BitOperand:
    case Fetch::RegisterOrMemory:
      return k1 == OperandKind::Register ? QuickKind::RegisterRef : QuickKind::None;
    case Fetch::LogicOperand:
    case Fetch::Test:
      return k1 == OperandKind::Register    ? QuickKind::ByteOfRegister
             : k1 == OperandKind::Immediate ? QuickKind::ByteOfImmediate
                                            : QuickKind::None;
    case Fetch::AddSub:
      return k2 == OperandKind::Register    ? QuickKind::ArithmeticRegister
             : k2 == OperandKind::Immediate ? QuickKind::ArithmeticImmediate
                                            : QuickKind::None;
    case Fetch::CarryArithmetic:
      return k2 == OperandKind::Register    ? QuickKind::ArithmeticRegister
             : k2 == OperandKind::Immediate ? QuickKind::CarryImmediate
                                            : QuickKind::None;
    case Fetch::Load:
      if (k1 != OperandKind::Register) return QuickKind::None;
      return k2 == OperandKind::Register    ? QuickKind::LoadRegister
             : k2 == OperandKind::Immediate ? QuickKind::LoadImmediate
                                            : QuickKind::None;
    default:
      return QuickKind::None;
  }
}

// Fold<Q> or FoldFast<Q> for the fetch of a quick kind, through one switch.
template <typename Result, template <template <typename> class> class Folder>
Result ForKind(QuickKind kind, Exec exec) {
  switch (kind) {
    case QuickKind::NoOperands: return Folder<QuickNone>::Of(exec);
    case QuickKind::Value: return Folder<QuickValue>::Of(exec);
    case QuickKind::Handle: return Folder<QuickHandle>::Of(exec);
    case QuickKind::RegisterRef: return Folder<QuickRegisterRef>::Of(exec);
    case QuickKind::ByteOfRegister: return Folder<QuickByteOfRegister>::Of(exec);
    case QuickKind::ByteOfImmediate: return Folder<QuickByteOfImmediate>::Of(exec);
    case QuickKind::ArithmeticRegister: return Folder<QuickArithmeticRegister>::Of(exec);
    case QuickKind::ArithmeticImmediate: return Folder<QuickArithmeticImmediate>::Of(exec);
    case QuickKind::CarryImmediate: return Folder<QuickCarryImmediate>::Of(exec);
    case QuickKind::LoadRegister: return Folder<QuickLoadRegister>::Of(exec);
    case QuickKind::LoadImmediate: return Folder<QuickLoadImmediate>::Of(exec);
    default: return nullptr;
  }
}

// A function template cannot be passed as a template argument, so these structs carry Fold and
// FoldFast into ForKind.
template <template <typename> class Q>
struct QuickFolder {
  static QuickFetch Of(Exec exec) { return Fold<Q>(exec); }
};
template <template <typename> class Q>
struct FastFolder {
  static FastRoutine Of(Exec exec) { return FoldFast<Q>(exec); }
};

// The quick fetch for a row, or nullptr when its operands need the general fetch.
QuickFetch QuickFetchFor(const OpcodeEntry& row) { return ForKind<QuickFetch, QuickFolder>(QuickKindFor(row), row.exec); }

// Registers a fast routine may name: none of them moves the mode, a bank or the interrupt state.
bool PlainRegister(uint32_t handle) {
  // Depends on handle order: everything up to kNoRegister passes, which also lets through a row
  // with no register operand. A new handle numbered below it would count as plain.
  return handle <= kNoRegister || handle == kSPL || handle == kSPS || handle == kI || handle == kR;
}

// The fast routine for a quick row, or nullptr when the row must go through Step.
FastRoutine FastRoutineFor(const OpcodeEntry& row, uint32_t handle1, uint32_t handle2) {
  if (!PlainRegister(handle1) || !PlainRegister(handle2)) return nullptr;
  return ForKind<FastRoutine, FastFolder>(QuickKindFor(row), row.exec);
}

}  // namespace

Cpu::Cpu() { Tables(); }

// Sets the bounds as well as the address. Example with MB 0: CBAR 0xC4 gives ca 12 and ba 4; with
// BBR 0x10 and CBR 0x20, 0x3123 stays as it is, 0x5123 becomes 0x15123 through BBR, and 0xD123
// becomes 0x2D123 through CBR. With both base registers 0 the address passes unchanged whatever
// CBAR holds.
uint32_t Cpu::TranslateShortAddress(uint32_t logical) {
  const uint32_t a16 = logical & 0xFFFF;
  const uint32_t mb = regs.Read(kMB);
  const uint32_t bbr = memory.Internal(kInternalBbr);
  const uint32_t cbr = memory.Internal(kInternalCbr);
  uint32_t result = a16;
  if (bbr != 0 || cbr != 0) {
    const uint32_t cbar = memory.Internal(kInternalCbar);
    const uint32_t ca = cbar >> 4, ba = cbar & 0xF, page = a16 >> 12;
    // The mask makes the sum wrap at 1 MB: base 0xF8 and page 0xA give 0x102000, which becomes
    // 0x02000.
    const uint32_t viaCbr = (((cbr + page) << 12) & 0xFF000) | (a16 & 0xFFF);
    const uint32_t viaBbr = (((bbr + page) << 12) & 0xFF000) | (a16 & 0xFFF);
    // The cases are the three-area split, no lower area (ba 0), no middle area (ca equal to ba),
    // and everything through CBR (both 0). When ca is below ba none applies and the address stays
    // a16.
    if (ca > ba && ba != 0) {
      result = page < ba ? a16 : page >= ca ? viaCbr : viaBbr;
    } else if (ba == 0 && ca != 0) {
      result = a16 < ca * 0x1000 ? viaBbr : viaCbr;
    } else if (ca == ba && ca != 0) {
      result = a16 < ba * 0x1000 ? a16 : viaCbr;
    } else if (ca == 0 && ba == 0) {
      result = viaCbr;
    }
    boundsBase_ = 0;
    boundsTop_ = 0xFFFFF;
  } else {
    boundsBase_ = 0;
    boundsTop_ = 0xFFFF;
  }
  if (mb != 0) {
    // MB selects the 64 KB bank as a whole byte, for the address and its bounds alike.
    result = (mb << 16) | a16;
    boundsBase_ = mb << 16;
    boundsTop_ = boundsBase_ + 0xFFFF;
  }
  return result;
}

uint32_t Cpu::GetPc() {
  const uint32_t pc = regs.Pc();
  // Translating first is what refreshes the bounds; without it the comparison would use those of
  // the last address translated.
  const uint32_t physical = TranslateAddress(pc);
  if (physical < boundsBase_ || physical > boundsTop_) Fatal("Memory Violation\n PC out of Maximum Memory Area\n");
  return pc;
}

// The PC is stored before the check, which uses the value the register then holds, so it has
// already changed when Fatal is called.
void Cpu::SetPc(uint32_t pc) {
  regs.StorePc(pc);
  const uint32_t physical = TranslateAddress(regs.Pc());
  if (physical < boundsBase_ || physical > boundsTop_) Fatal("Memory Violation\n PC out of Maximum Memory Area\n");
}

bool Cpu::Decode(uint32_t physical) {
  DecodedInstruction& e = decodeCache_[physical & (kDecodeCacheSize - 1)];
  // The low address bits pick one entry, and the key must match in address, mode and code
  // generation. A hit restores the same members DecodeFromMemory sets, so a new decoded member
  // belongs in both places and in the entry.
  if (e.key == DecodeKey(physical, startAdl_, memory.CodeGeneration())) {
    rowIndex_ = e.row;
    suffixByte_ = e.suffix;
    suffixPresent_ = e.suffix != 0;
    suffixedControlTransfer_ = e.controlTransfer;
    length_ = e.length;
    operand1Value_ = e.value1;
    operand2Value_ = e.value2;
    operand1Bytes_ = e.count1;
    operand2Bytes_ = e.count2;
    handle1_ = e.handle1;
    handle2_ = e.handle2;
    return true;
  }
  if (!DecodeFromMemory(physical)) return false;
  // Both ends are marked because an instruction can cross a 256-byte page: three bytes at 0x10FF
  // end at 0x1101 and touch pages 0x10 and 0x11.
  memory.MarkCodePage(physical >> 8);
  memory.MarkCodePage((physical + length_ - 1) >> 8);
  e.key = DecodeKey(physical, startAdl_, memory.CodeGeneration());
  e.adl = startAdl_;
  e.pcMask = startAdl_ ? kMemoryTop : 0xFFFF;
  e.row = static_cast<int16_t>(rowIndex_);
  e.suffix = suffixByte_;
  e.controlTransfer = suffixedControlTransfer_;
  e.length = static_cast<uint8_t>(length_);
  e.value1 = operand1Value_;
  e.value2 = operand2Value_;
  e.count1 = static_cast<uint8_t>(operand1Bytes_);
  e.count2 = static_cast<uint8_t>(operand2Bytes_);
  e.handle1 = static_cast<uint8_t>(handle1_);
  e.handle2 = static_cast<uint8_t>(handle2_);
  const OpcodeEntry& row = kOpcodeTable[rowIndex_];
  e.exec = kExecuteRoutines[static_cast<int>(row.exec)];
  // A suffixed instruction stays on the general path, because ExecuteInstruction has to put SR
  // back and perhaps change the mode after it.
  e.quick = suffixByte_ == 0 ? QuickFetchFor(row) : nullptr;
  e.cycles = startAdl_ ? row.adlCycles : row.cycles;
  e.takenExtra = row.conditional ? row.takenExtra : 0;
  if (row.repeat) e.quick = nullptr;  // the repeat count multiplies their cycles
  const uint8_t final = row.bytes[row.length - 1];
  // JR cc opcodes have bit 5 set, so only two bits hold the condition: 0x38 >> 3 is 7, and & 3
  // gives 3 (carry). JP cc uses three: 0xDA >> 3 is 27, and & 7 also gives 3.
  e.condition = static_cast<uint8_t>(row.exec == Exec::JrCc ? (final >> 3) & 3 : (final >> 3) & 7);
  e.fast = e.quick != nullptr ? FastRoutineFor(row, handle1_, handle2_) : nullptr;
  e.chained = ChainedRowOf(e.fast);
  if (e.chained != kNotChained) UseSpecialRoutine(e);
  return true;
}

// Needs startAdl_ set by the caller. The decode members are written only after the last byte was
// read, so a failure leaves them as they were.
bool Cpu::DecodeFromMemory(uint32_t physical) {
  const DispatchTables& t = Tables();
  uint32_t offset = 0;
  uint32_t suffixCount = 0;
  uint8_t suffix = 0;
  uint8_t b = 0;
  auto byteAt = [&](uint32_t off, uint8_t& out) {
    if (memory.Peek((physical + off) & kMemoryTop, out)) return true;
    std::printf("Internal error: could not read %x", (physical + off) & kMemoryTop);
    return false;
  };
  // Of several suffix bytes the last one counts, but each adds to the length; the limit ends a run
  // that has no opcode.
  for (;;) {
    if (offset >= kMaxInstructionBytes || !byteAt(offset, b)) return false;
    if (!IsSuffixByte(b)) break;
    suffix = b;
    ++suffixCount;
    ++offset;
  }
  int row = t.first[b];
  uint32_t operandOffset = offset + 1;
  uint32_t opcodeLength = 1;
  if (row == kPageMark) {
    uint8_t second = 0;
    if (!byteAt(offset + 1, second)) return false;
    // The opcode byte follows the displacement: in FD CB 05 46 the row comes from 46, the operand
    // is 05, and the length is 3 plus the one displacement byte, 4.
    if ((b == kPageDd || b == kPageFd) && second == kPageCb) {
      uint8_t final = 0;
      if (!byteAt(offset + 3, final)) return false;
      row = t.indexCb[b == kPageFd ? 1 : 0][final];
      operandOffset = offset + 2;  // the displacement
      opcodeLength = 3;
    } else {
      row = t.page[PageIndex(b)][second];
      operandOffset = offset + 2;
      opcodeLength = 2;
    }
  }
  if (row < 0) return false;
  const Context context = suffix != 0 ? ContextOfSuffix(suffix) : (startAdl_ ? kPlain24 : kPlain16);
  const OperandPlan& plan = t.plans[row][context];
  uint32_t values[2] = {0, 0};
  const uint32_t counts[2] = {plan.count1, plan.count2};
  uint32_t at = operandOffset;
  for (int op = 0; op < 2; ++op) {
    for (uint32_t i = 0; i < counts[op]; ++i) {
      uint8_t v = 0;
      if (!byteAt(at++, v)) return false;
      // Low byte first: 34 12 gives 0x1234. The bytes of operand 1 come before those of operand 2.
      values[op] |= static_cast<uint32_t>(v) << (8 * i);
    }
  }
  rowIndex_ = row;
  suffixByte_ = suffix;
  suffixPresent_ = suffix != 0;
  suffixedControlTransfer_ = suffixPresent_ && t.controlTransfer[row];
  length_ = suffixCount + opcodeLength + plan.count1 + plan.count2;
  operand1Value_ = values[0];
  operand2Value_ = values[1];
  operand1Bytes_ = plan.count1;
  operand2Bytes_ = plan.count2;
  handle1_ = plan.handle1;
  handle2_ = plan.handle2;
  return true;
}

bool Cpu::LongData() const {
  switch (suffixByte_) {
    case kSuffixSis:
    case kSuffixSil: return false;
    case kSuffixLis:
    case kSuffixLil: return true;
    default: return regs.IsAdl();
  }
}

uint32_t Cpu::EffectiveAddress(OperandKind kind, uint32_t handle, uint32_t value, uint32_t displacementSize) const {
  switch (kind) {
    case OperandKind::Indirect:
      return regs.Read(handle);
    case OperandKind::Direct:
      return value;
    case OperandKind::Indexed: {
      // The sum wraps within the index register's own width.
      const uint32_t mask = WidthOf(handle) == 3 ? 0xFFFFFF : 0xFFFF;
      // Example for a 16-bit index: 0x0001 with displacement 0xFE gives 0xFFFFFFFF, masked to
      // 0xFFFF.
      return (regs.Read(handle) + SignExtend(value, displacementSize)) & mask;
    }
    default:
      return 0;
  }
}

uint8_t Cpu::ReadByteAt(uint32_t logical) {
  uint8_t b = 0;
  memory.ReadByte(TranslateAddress(logical), b);
  return b;
}
// Translates the first byte's address only; the memory gets a physical address and handles the
// rest of the value from there.
uint32_t Cpu::ReadWordAt(uint32_t logical) {
  uint32_t v = 0;
  memory.ReadWord(TranslateAddress(logical), &v);
  return v;
}
uint32_t Cpu::ReadLongAt(uint32_t logical) {
  uint32_t v = 0;
  memory.ReadLong(TranslateAddress(logical), &v);
  return v;
}
void Cpu::WriteByteAt(uint32_t logical, uint8_t value) { memory.WriteByte(TranslateAddress(logical), value); }
void Cpu::WriteWordAt(uint32_t logical, uint32_t value) { memory.WriteWord(TranslateAddress(logical), value); }
void Cpu::WriteLongAt(uint32_t logical, uint32_t value) { memory.WriteLong(TranslateAddress(logical), value); }

// Fills Fetched as row.fetch asks, then calls the executor once. The reading helpers are lambdas
// so that memory is read just in the cases that need a value; a store's destination is passed as
// an address and not read first.
void Cpu::RunFetch(const OpcodeEntry& row) {
  Fetched f;
  const bool memory1 = row.op1.kind == OperandKind::Indirect || row.op1.kind == OperandKind::Direct ||
                       row.op1.kind == OperandKind::Indexed;
  auto readSized = [&](uint32_t address, uint32_t width) {
    return width == 1 ? ReadByteAt(address) : width == 2 ? ReadWordAt(address) : ReadLongAt(address);
  };
  auto sourceValue = [&](uint32_t destWidth) -> uint32_t {
    switch (row.op2.kind) {
      case OperandKind::Register: return regs.Read(handle2_);
      case OperandKind::Immediate: return operand2Value_;
      case OperandKind::Indirect:
      case OperandKind::Direct:
      case OperandKind::Indexed:
        return readSized(EffectiveAddress(row.op2.kind, handle2_, operand2Value_, operand2Bytes_), destWidth);
      default: return 0;
    }
  };
  // The first field tells the executor what the second is: 0 for a logical address, 1 for a
  // register handle.
  auto operandRef = [&]() {
    if (memory1) return OperandRef{0, EffectiveAddress(row.op1.kind, handle1_, operand1Value_, operand1Bytes_)};
    return OperandRef{1, handle1_};
  };
  auto byteOperand = [&]() -> uint32_t {
    switch (row.op1.kind) {
      case OperandKind::Register: return regs.Read(handle1_) & 0xFF;
      case OperandKind::Immediate: return operand1Value_ & 0xFF;
      case OperandKind::Indirect:
      case OperandKind::Indexed:
        return ReadByteAt(EffectiveAddress(row.op1.kind, handle1_, operand1Value_, operand1Bytes_));
      default: return 0;
    }
  };
  switch (row.fetch) {
    case Fetch::None:
    case Fetch::InterruptEnable:
      break;
    case Fetch::Value:
    case Fetch::JumpAddress:
      f.value = operand1Value_;
      break;
    case Fetch::JumpRegister:
    case Fetch::Register:
      f.handle1 = handle1_;
      break;
    case Fetch::SecondRegister:
      f.handle1 = handle2_;
      break;
    case Fetch::RegisterPair:
      f.handle1 = handle1_;
      f.handle2 = handle2_;
      break;
    case Fetch::IndexedSource:
      f.handle1 = handle1_;
      f.handle2 = handle2_;
      f.displacement = operand2Value_;
      break;
    case Fetch::IndexedDestination:
      f.handle1 = handle1_;
      f.handle2 = handle2_;
      f.displacement = operand1Value_;
      break;
    case Fetch::PushEffectiveAddress:
      f.handle1 = handle1_;
      f.displacement = operand1Value_;
      break;
    case Fetch::BitOperand:
    case Fetch::RegisterOrMemory:
      f.ref = operandRef();
      break;
    case Fetch::LogicOperand:
    case Fetch::Test:
      f.value = byteOperand();
      break;
    case Fetch::AddSub:
      f.handle1 = handle1_;
      // The width matters for a memory source alone, which is read as one byte; registers and
      // immediates come whole.
      f.value = sourceValue(1);
      break;
    case Fetch::CarryArithmetic:
      f.handle1 = handle1_;
      if (row.op2.kind == OperandKind::Immediate) {
        f.value = operand2Value_ & 0xFFFF;
      } else {
        f.value = sourceValue(WidthOf(handle1_) == 1 ? 1 : 2);
      }
      break;
    case Fetch::Input:
      f.handle1 = handle1_;
      f.port = EffectiveAddress(row.op2.kind, handle2_, operand2Value_, operand2Bytes_);
      break;
    case Fetch::Output:
      f.port = EffectiveAddress(row.op1.kind, handle1_, operand1Value_, operand1Bytes_);
      f.value = row.op2.kind == OperandKind::Register ? regs.Read(handle2_) : operand2Value_ & 0xFFFF;
      break;
    case Fetch::Load: {
      if (memory1) {
        f.ref = OperandRef{0, EffectiveAddress(row.op1.kind, handle1_, operand1Value_, operand1Bytes_)};
        if (row.op2.kind == OperandKind::Register) {
          f.value = regs.Read(handle2_);
          f.width = WidthOf(handle2_);
        } else {
          f.value = operand2Value_;
          f.width = 1;
        }
      } else {
        f.ref = OperandRef{1, handle1_};
        f.width = WidthOf(handle1_);
        f.value = sourceValue(f.width);
      }
      f.value &= 0xFFFFFF;
      break;
    }
  }
  kExecuteRoutines[static_cast<int>(row.exec)](*this, f);
}

bool Cpu::ExecuteInstruction(uint32_t physical, uint32_t& length) {
  suffixPresent_ = false;
  suffixedControlTransfer_ = false;
  savedSr_ = regs.Sr();
  startAdl_ = regs.IsAdl();
  if (!Decode(physical)) {
    length = 0;
    return false;
  }
  // Cleared before the executor runs, since StepInstruction takes a set flag to mean the PC is
  // already stored.
  branchTaken_ = 0;
  RunFetch(kOpcodeTable[rowIndex_]);
  length = length_;
  // SR changes made by a suffixed instruction are undone first; SetAdl comes after, so the mode
  // picked by a suffixed transfer is the one that remains.
  if (suffixPresent_) regs.Write(kSR, savedSr_);
  if (suffixedControlTransfer_) regs.SetAdl(afterTransferMode_ == 1 ? 1 : 0);
  return true;
}

// Valid only after execution, which settles branchTaken_ and repeatCount_. A conditional row with
// base 2 and takenExtra 3 costs 5 when taken and 2 when not; a repeating row with base 2 and four
// rounds costs 8.
uint32_t Cpu::InstructionCycles() const {
  if (rowIndex_ < 0) return 0;
  const OpcodeEntry& row = kOpcodeTable[rowIndex_];
  uint32_t base;
  if (regs.IsAdl()) {
    base = row.adlCycles;
    if (suffixByte_ == kSuffixSis && base > 0) --base;
  } else {
    base = row.cycles;
    if (suffixByte_ == kSuffixSil || suffixByte_ == kSuffixLis) base += row.suffixCycles;
    if (suffixByte_ == kSuffixLil) base += 1;
  }
  if (row.conditional) return base + (branchTaken_ ? row.takenExtra : 0);
  if (row.repeat) return base * repeatCount_;
  return base;
}

// The caller must have translated this pc last, so that the bounds belong to it. Requests are
// cleared only after an instruction ran; a failed decode leaves them.
bool Cpu::StepGeneral(uint32_t pc, uint32_t physical) {
  if (physical < boundsBase_ || physical > boundsTop_) Fatal("Memory Violation\n PC out of Maximum Memory Area\n");
  if (!StepInstruction(pc, physical)) return false;
  ClearInterruptRequests();
  return true;
}

// A failed decode changes neither the cycle count nor the PC. A taken branch has stored its own
// PC; otherwise the next address follows the instruction.
bool Cpu::StepInstruction(uint32_t pc, uint32_t physical) {
  uint32_t length = 0;
  if (!ExecuteInstruction(physical, length)) return false;
  cycleCounter_ += InstructionCycles();
  if (!branchTaken_) {
    uint32_t next = pc + length;
    // Outside ADL mode the PC wraps at 64 KB: a one-byte instruction at 0xFFFF is followed by
    // 0x0000.
    if (!regs.IsAdl()) next &= 0xFFFF;
    // Every address the translation gives lies within the bounds it sets, so the next fetch's
    // check (above) is the one that matters.
    regs.StorePc(next);
  }
  return true;
}

// Uses its own source and state and leaves the decode cache and the current instruction's members
// alone, so listing does not disturb execution.
bool Cpu::DisassembleAt(uint32_t physical, ListingLine& line) {
  MemorySource source(memory, physical);
  ListingDecodeState state;
  return DecodeListingLine(source, regs.IsAdl(), line, state);
}

}  // namespace orvon
