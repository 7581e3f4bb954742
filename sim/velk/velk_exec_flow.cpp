// Executors of the column instructions, loads, memory transfers, jumps,
// calls and returns, the stack, processor control and bit test and jump.
#include "sim/velk/velk_core.h"

namespace velk {

namespace {
constexpr uint32_t kBranchCyclesNever = 10;  // condition F, or DJNZ falling through
constexpr uint32_t kBranchCycles = 12;
// Bit 7 of the kSpIm1 register, which EI and IRET set and DI clears.
constexpr uint8_t kGlobalEnable = 0x80;

enum ControlOp : uint32_t {
    kOpSrp = 0x31, kOpWdh = 0x4F, kOpWdt = 0x5F, kOpStop = 0x6F, kOpHalt = 0x7F, kOpDi = 0x8F,
    kOpEi = 0x9F, kOpRcf = 0xCF, kOpScf = 0xDF, kOpCcf = 0xEF, kOpNop = 0xFF
};

// Turns a displacement byte into -128 to 127, FEh being -2. The branches add it to the address of
// the next instruction, so a JR at 0100h with FEh jumps to itself.
int8_t Signed(uint8_t b) { return static_cast<int8_t>(b); }
}  // namespace

uint32_t VelkCore::ExecLoadRegFromR(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    WriteWorkingRegister(static_cast<uint8_t>(opcode >> 4), ReadRegister(b));
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(0x08, 0);
    return 0;
}

uint32_t VelkCore::ExecLoadRFromReg(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    WriteRegister(b, ReadWorkingRegister(static_cast<uint8_t>(opcode >> 4)));
    // AfterStoreTo follows the write here and in ExecLoad wherever the destination is a full
    // register address; their writes to a working register go without it.
    AfterStoreTo(b);
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(0x09, 0);
    return 0;
}

uint32_t VelkCore::ExecLoadImmediate(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    WriteWorkingRegister(static_cast<uint8_t>(opcode >> 4), b);
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(0x0C, 0);
    return 0;
}

// The counter wraps, so a start value of 0 runs the loop 256 times: 0 becomes FFh, which is not
// zero, and branches. Flags are left alone, unlike in DEC.
uint32_t VelkCore::ExecDjnz(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t n = static_cast<uint8_t>(opcode >> 4);
    const uint8_t c = ReadWorkingRegister(n) - 1;
    const uint16_t next = static_cast<uint16_t>(pc_ + 2);
    WriteWorkingRegister(n, c);
    flagsDirty_ = 0;
    if (c == 0) {
        pc_ = next;
        AddCycles(0x0A, kBranchCyclesNever);
    } else {
        pc_ = static_cast<uint16_t>(next + Signed(b));
        AddCycles(0x0A, kBranchCycles);
    }
    return 0;
}

uint32_t VelkCore::ExecJr(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint32_t cc = opcode >> 4;
    const uint16_t next = static_cast<uint16_t>(pc_ + 2);
    pc_ = Condition(cc) ? static_cast<uint16_t>(next + Signed(b)) : next;
    flagsDirty_ = 0;
    // The charge follows the condition code alone: a condition other than F costs 12 whether or
    // not the jump is taken.
    AddCycles(0x0B, cc == 0 ? kBranchCyclesNever : kBranchCycles);
    return 0;
}

uint32_t VelkCore::ExecJpCc(uint32_t opcode) {
    if (!OperandsInRom(2)) return kErrProgramAddress;
    const uint16_t target = static_cast<uint16_t>((FetchProgramByte(static_cast<uint16_t>(pc_ + 1)) << 8) |
                                                  FetchProgramByte(static_cast<uint16_t>(pc_ + 2)));
    ReadSpecialRegister(kSpFlags);
    const uint32_t cc = opcode >> 4;
    pc_ = Condition(cc) ? target : static_cast<uint16_t>(pc_ + 3);
    flagsDirty_ = 0;
    AddCycles(0x0D, cc == 0 ? kBranchCyclesNever : kBranchCycles);
    return 0;
}

uint32_t VelkCore::ExecLoad(uint32_t opcode) {
    // E3h and F3h pack two working registers into one byte; the other loads have two operand
    // bytes. The final pc_ step depends on this count.
    const int operandBytes = (opcode == 0xE3 || opcode == 0xF3) ? 1 : 2;
    // LD r,Ir and LD Ir,r check nothing before they fetch.
    if (operandBytes == 2 && !OperandsInRom(2)) return kErrProgramAddress;
    const uint8_t b1 = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t b2 = operandBytes == 2 ? FetchProgramByte(static_cast<uint16_t>(pc_ + 2)) : 0;
    const uint8_t hi = b1 >> 4, lo = b1 & 0x0F;
    switch (opcode) {
    case 0xE3: WriteWorkingRegister(hi, ReadRegister(ReadWorkingRegister(lo))); break;
    // The high nibble names the register holding the destination address: F3h 25h stores r5 at the
    // address in r2.
    case 0xF3: {
        const uint8_t dst = ReadWorkingRegister(hi);
        WriteRegister(dst, ReadWorkingRegister(lo));
        AfterStoreTo(dst);
        break;
    }
    // The register forms name the source first and the immediate forms the destination first: E4h
    // 10h 20h copies register 10h to 20h, while E6h 10h 20h puts the value 20h into register 10h.
    case 0xE4: WriteRegister(b2, ReadRegister(b1)); AfterStoreTo(b2); break;
    case 0xE5: WriteRegister(b2, ReadRegister(ReadRegister(b1))); AfterStoreTo(b2); break;
    case 0xE6: WriteRegister(b1, b2); AfterStoreTo(b1); break;
    case 0xE7: {
        const uint8_t dst = ReadRegister(b1);
        WriteRegister(dst, b2);
        AfterStoreTo(dst);
        break;
    }
    case 0xF5: {
        const uint8_t v = ReadRegister(b1);
        const uint8_t dst = ReadRegister(b2);
        WriteRegister(dst, v);
        AfterStoreTo(dst);
        break;
    }
    // The indexed address is cut to 8 bits, so base F0h plus an index of 20h reads register 10h.
    case 0xC7: WriteWorkingRegister(hi, ReadRegister(static_cast<uint8_t>(b2 + ReadWorkingRegister(lo)))); break;
    case 0xD7: {
        const uint8_t dst = static_cast<uint8_t>(b2 + ReadWorkingRegister(lo));
        WriteRegister(dst, ReadWorkingRegister(hi));
        AfterStoreTo(dst);
        break;
    }
    default: break;
    }
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 1 + operandBytes);
    AddCycles(opcode, 0);
    return 0;
}

uint32_t VelkCore::ExecDataSpace(uint32_t opcode) {
    if (!OperandsInRom(2)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t x = FetchProgramByte(static_cast<uint16_t>(pc_ + 2));
    if (opcode == 0x94) {
        WriteStackByte(((b & 0x0F) << 4) + x, ReadWorkingRegister(b >> 4));
    } else {
        WriteWorkingRegister(b >> 4, ReadStackByte(static_cast<uint16_t>(((b << 4) + x) & 0xFF)));
    }
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 3);
    AddCycles(opcode, 0);
    return 0;
}

// LDX between the current registers and the whole register file. Bytes after
// the opcode: for 84h, 85h and 95h a working register (bits 7..4) and a 12-bit
// register address (bits 3..0, then the second byte); for 86h, 87h and 97h a
// register pair holding the address, then a register.
uint32_t VelkCore::ExecExtended(uint32_t opcode) {
    if (!OperandsInRom(2)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t x = FetchProgramByte(static_cast<uint16_t>(pc_ + 2));
    const uint8_t r = b >> 4;
    // Bytes 3Ah 45h give r3 and register address A45h.
    const uint32_t extended = (static_cast<uint32_t>(b & 0x0F) << 8) | x;
    uint32_t paired = 0;
    if (opcode == 0x86 || opcode == 0x87 || opcode == 0x97) {
        // Only the pair forms check for an even number; in the other forms bit 0 belongs to the
        // address. The pair holds the high byte first, so 01h and 23h give 0123h.
        if (b & 1) return kErrRegisterAddress;
        paired = (static_cast<uint32_t>(ReadRegister(b)) << 8) | ReadRegister(static_cast<uint16_t>(b + 1));
    }
    switch (opcode) {
    case 0x84: WriteWorkingRegister(r, ReadPhysical(extended, true)); break;
    // 85h and 95h go through the working register to reach their operand, as 87h and 97h do
    // through register x; 84h and 86h name it directly.
    case 0x85: WriteRegister(ReadWorkingRegister(r), ReadPhysical(extended, true)); break;
    case 0x95: WritePhysical(extended, ReadRegister(ReadWorkingRegister(r))); break;
    case 0x86: WriteRegister(x, ReadPhysical(paired, true)); break;
    case 0x87: WriteRegister(ReadRegister(x), ReadPhysical(paired, true)); break;
    case 0x97: WritePhysical(paired, ReadRegister(ReadRegister(x))); break;
    default: break;
    }
    flagsDirty_ = 0;
    pc_ = static_cast<uint16_t>(pc_ + 3);
    AddCycles(opcode, 0);
    return 0;
}

// Moves one byte between a register and memory addressed by a working register pair. The block
// forms, with an odd opcode, reach the register through a pointer and, once the transfer succeeds,
// advance both pointers, so a program can repeat them in a loop.
uint32_t VelkCore::ExecTransfer(uint32_t opcode) {
    const bool external = (opcode & 0xF0) == 0x80 || (opcode & 0xF0) == 0x90;
    if (external && !IsVelk()) {
        // The VelkPlus has no external data memory.
        pc_ = static_cast<uint16_t>(pc_ + 2);
        return kErrInvalidOpcode;
    }
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t hi = b >> 4, lo = b & 0x0F;
    // The pair starts at an even working register, which holds the high byte.
    if (lo & 1) return kErrRegisterAddress;
    const uint16_t m = static_cast<uint16_t>((ReadWorkingRegister(lo) << 8) | ReadWorkingRegister(lo + 1));
    bool block = false;
    switch (opcode) {
    case 0xC2: WriteWorkingRegister(hi, FetchProgramByte(m)); break;
    case 0xD2: StoreProgramByte(m, ReadWorkingRegister(hi)); break;
    case 0x82: WriteWorkingRegister(hi, ReadDataByte(m)); break;
    case 0x92: WriteProgramByte(m, ReadWorkingRegister(hi)); break;
    case 0xC3: WriteRegister(ReadWorkingRegister(hi), FetchProgramByte(m)); block = true; break;
    case 0xD3: StoreProgramByte(m, ReadRegister(ReadWorkingRegister(hi))); block = true; break;
    case 0x83:
        WriteRegister(ReadWorkingRegister(hi), ReadDataByte(m));
        if (m + 1 >= settings_.ramTop) return kErrProgramAddress;
        block = true;
        break;
    case 0x93:
        WriteProgramByte(m, ReadRegister(ReadWorkingRegister(hi)));
        if (m + 1 >= settings_.ramTop) return kErrProgramAddress;
        block = true;
        break;
    default: break;
    }
    if ((opcode & 0xE0) == 0xC0) coverage_.operandLength = m;  // LDC, LDCI
    if (block) {
        WriteWorkingRegister(hi, ReadWorkingRegister(hi) + 1);
        // The address goes up as 16 bits, from m and not from a fresh read of the pair: 12FFh
        // becomes 1300h, changing both registers. If hi names a register of the pair, these later
        // writes win over its own increment.
        const uint16_t next = static_cast<uint16_t>(m + 1);
        WriteWorkingRegister(lo, static_cast<uint8_t>(next >> 8));
        WriteWorkingRegister(lo + 1, static_cast<uint8_t>(next));
    }
    flagsDirty_ = 0;
    // D2 is two bytes long like the others.
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(opcode, 0);
    return 0;
}

uint32_t VelkCore::ExecJpIrr(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t low = ReadRegister(static_cast<uint8_t>(b + 1));
    const uint8_t high = ReadRegister(b);
    pc_ = static_cast<uint16_t>((high << 8) | low);
    flagsDirty_ = 0;
    AddCycles(opcode, 0);
    return 0;
}

void VelkCore::BeginRunOut() {
    // The mask is the width of the stack pointer, 16 bits on kChipVelk and 8 otherwise, so the
    // level wraps the way the pointer does.
    const uint32_t mask = chip_ == kChipVelk ? 0xFFFF : 0xFF;
    // An interrupt's frame stacked, its entry not yet taken, is the interrupt's and not the
    // routine's the user is in: the level is where the routine's stack stood below it, which the
    // interrupt's IRET comes back to without leaving that routine.
    uint32_t level = StackPointerAfterReturn();
    // Stacking moved the pointer down by a whole frame, so adding the frame size gives back the
    // routine's own level.
    if (interruptState_ == kInterruptStacked) level = (level + kInterruptFrameBytes) & mask;
    runOut_.emplace(breakpoints_, *this, sim::StackLevel{level, mask});
}

// Gives the pointer as it stands at the moment of the call, read straight from regs_; it works out
// no return of its own. Off kChipVelk the low register alone is the pointer.
uint32_t VelkCore::StackPointerAfterReturn() const {
    const uint8_t low = regs_[special_[kSpSpLow]];
    if (chip_ != kChipVelk) return low;
    return (uint32_t{regs_[special_[kSpSpHigh]]} << 8) | low;
}

// The low byte goes to the higher address, which is the layout ExecRet reads. With the pointer at
// C0h and return address 1234h, 34h lands at BFh, 12h at BEh, and the pointer ends at BEh.
void VelkCore::PushReturn(uint16_t returnAddress, uint16_t target) {
    const int sp = ReadStackPointer(kSpStackPointer);
    WriteStackByte(sp - 1, static_cast<uint8_t>(returnAddress));
    WriteStackByte(sp - 2, static_cast<uint8_t>(returnAddress >> 8));
    pc_ = target;
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp - 2));
}

// The return address is the one just past the operands, 3 bytes on for D6h and 2 for D4h. Each
// error return comes before PushReturn, so a failed call leaves the stack as it was.
uint32_t VelkCore::ExecCall(uint32_t opcode) {
    uint16_t target, returnAddress;
    if (opcode == 0xD6) {
        if (!OperandsInRom(2)) return kErrProgramAddress;
        target = static_cast<uint16_t>((FetchProgramByte(static_cast<uint16_t>(pc_ + 1)) << 8) |
                                       FetchProgramByte(static_cast<uint16_t>(pc_ + 2)));
        returnAddress = static_cast<uint16_t>(pc_ + 3);
    } else {
        if (!OperandsInRom(1)) return kErrProgramAddress;
        const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
        // A pair is named by an even register number, as for DECW and INCW.
        if (b & 1) return kErrOddPair;
        const uint8_t low = ReadRegister(static_cast<uint8_t>(b + 1));
        const uint8_t high = ReadRegister(b);
        target = static_cast<uint16_t>((high << 8) | low);
        returnAddress = static_cast<uint16_t>(pc_ + 2);
    }
    PushReturn(returnAddress, target);
    flagsDirty_ = 0;
    AddCycles(opcode, 0);
    time_.Add(kEventEnter, cycles_, target);
    return 0;
}

// Undoes PushReturn: high byte at the pointer, low byte above it, then the pointer up by 2.
// returnsTaken_ counts RET and IRET alike.
uint32_t VelkCore::ExecRet(uint32_t opcode) {
    ++returnsTaken_;
    const int sp = ReadStackPointer(kSpStackPointer);
    const uint8_t low = ReadStackByte(static_cast<uint16_t>(sp + 1));
    const uint8_t high = ReadStackByte(static_cast<uint16_t>(sp));
    pc_ = static_cast<uint16_t>((high << 8) | low);
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp + 2));
    flagsDirty_ = 0;
    AddCycles(opcode, 0);
    time_.Add(kEventLeave, cycles_, 0);
    return 0;
}

uint32_t VelkCore::ExecIret(uint32_t opcode) {
    ++returnsTaken_;
    flagsDirty_ = 1;
    const int sp = ReadStackPointer(kSpStackPointer);
    if (sp + kInterruptFrameBytes > static_cast<int>(settings_.romTop)) return kErrProgramAddress;
    // The frame holds FLAGS at the pointer, then the high and low bytes of the return address.
    // UnpackFlags must follow the write, since it brings flags_ in line with the restored
    // register.
    WriteSpecialRegister(kSpFlags, ReadStackByte(static_cast<uint16_t>(sp)));
    UnpackFlags();
    const uint8_t high = ReadStackByte(static_cast<uint16_t>(sp + 1));
    const uint8_t low = ReadStackByte(static_cast<uint16_t>(sp + 2));
    pc_ = static_cast<uint16_t>((high << 8) | low);
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp + kInterruptFrameBytes));
    WriteSpecialRegister(kSpIm1, ReadSpecialRegister(kSpIm1) | kGlobalEnable);
    AddCycles(opcode, 0);
    time_.Add(kEventIret, cycles_, 0);
    // Ends one interrupt's service: x & (0 - x) isolates the lowest set bit, so 28h gives 08h and
    // leaves 20h. Bit 7 is masked out, and the second group is touched only when the first has
    // nothing in service.
    if (inService1_ & 0x7F) {
        inService1_ &= ~(inService1_ & 0x7F & (0u - (inService1_ & 0x7F)));
    } else if (inService2_ & 0xFF) {
        inService2_ &= ~(inService2_ & (0u - inService2_));
    }
    return 0;
}

uint32_t VelkCore::ExecPush(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const bool indirect = opcode & 1;
    const uint8_t v = indirect ? ReadRegister(ReadRegister(b)) : ReadRegister(b);
    const int sp = ReadStackPointer(kSpStackPointer);
    WriteStackByte(sp - 1, v);
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp - 1));
    pc_ = static_cast<uint16_t>(pc_ + 2);
    // The place of the new stack byte sets the cost: 2 cycles more outside the register file and 2
    // more for the IR form, from 10 up to 14.
    const bool inRegisterFile = sp - 1 < static_cast<int>(settings_.regTop);
    const uint32_t cycles = indirect ? (inRegisterFile ? 12 : 14) : (inRegisterFile ? 10 : 12);
    AddCycles(opcode, cycles);
    return 0;
}

uint32_t VelkCore::ExecPop(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t a = (opcode & 1) ? ReadRegister(b) : b;
    const int sp = ReadStackPointer(kSpStackPointer);
    const uint8_t v = ReadStackByte(static_cast<uint16_t>(sp));
    // The pointer moves before the register write, so popping into a stack pointer register leaves
    // the popped value there. UnpackFlags comes last because the destination may be FLAGS, and
    // flags_ has to match it.
    WriteStackPointer(kSpStackPointer, static_cast<uint16_t>(sp + 1));
    WriteRegister(a, v);
    UnpackFlags();
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(opcode, 0);
    return 0;
}

// length counts the whole instruction, 2 for SRP and 1 for the rest, so HALT and STOP also leave
// pc_ on the next instruction. dirty is set by the three carry instructions alone.
uint32_t VelkCore::ExecControl(uint32_t opcode) {
    uint32_t length = 1;
    uint8_t dirty = 0;
    switch (opcode) {
    case kOpSrp:
        if (!OperandsInRom(1)) return kErrProgramAddress;
        WriteSpecialRegister(kSpRp, FetchProgramByte(static_cast<uint16_t>(pc_ + 1)));
        length = 2;
        break;
    case kOpDi: WriteSpecialRegister(kSpIm1, ReadSpecialRegister(kSpIm1) & ~kGlobalEnable); break;
    case kOpEi: WriteSpecialRegister(kSpIm1, ReadSpecialRegister(kSpIm1) | kGlobalEnable); break;
    case kOpHalt: halted_ = 1; break;
    case kOpStop: stopped_ = 1; flags_.smr = 1; break;
    case kOpWdt: wdtMarker_ = 1; break;
    case kOpWdh:
        if (!IsVelk()) return kErrInvalidOpcode;
        break;
    case kOpRcf: flags_.c = 0; dirty = 1; break;
    case kOpScf: flags_.c = 1; dirty = 1; break;
    case kOpCcf: flags_.c = !flags_.c; dirty = 1; break;
    case kOpNop:
    default: break;
    }
    flagsDirty_ = dirty;
    pc_ = static_cast<uint16_t>(pc_ + length);
    AddCycles(opcode, 0);
    return 0;
}

// The first operand byte holds the working register in bits 3..0, the bit number in bits 6..4 and
// the wanted value in bit 7. B2h tests bit 3 of r2 and jumps when it is 1: with 08h in r2, C
// becomes 1, Z becomes 0, and the jump is taken.
uint32_t VelkCore::ExecBtj(uint32_t opcode) {
    if (!OperandsInRom(2)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t displacement = FetchProgramByte(static_cast<uint16_t>(pc_ + 2));
    uint8_t value = ReadWorkingRegister(b & 0x0F);
    if (opcode == 0xF7) value = ReadRegister(value);  // register through the working register
    const uint8_t bit = (value >> ((b >> 4) & 7)) & 1;
    flags_.c = bit;
    flags_.z = bit == 0;
    flagsDirty_ = 1;
    const bool branchWhenSet = (b & 0x80) != 0;
    const uint16_t next = static_cast<uint16_t>(pc_ + 3);
    pc_ = (bit == (branchWhenSet ? 1 : 0)) ? static_cast<uint16_t>(next + Signed(displacement)) : next;
    AddCycles(0xF6, 0);
    return 0;
}

}  // namespace velk
