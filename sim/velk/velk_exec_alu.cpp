// Executors of the arithmetic, logic, test, single-register, word and
// decimal-adjust instructions.
#include "sim/velk/velk_core.h"

namespace velk {

namespace {
// The values are the high nibble of the opcode: 14h gives 1, ADC.
enum AluOp : uint32_t {
    kOpAdd = 0x0, kOpAdc = 0x1, kOpSub = 0x2, kOpSbc = 0x3, kOpOr = 0x4, kOpAnd = 0x5,
    kOpTcm = 0x6, kOpTm = 0x7, kOpCp = 0xA, kOpXor = 0xB
};

enum SingleOp : uint32_t {
    kOpDec = 0x0, kOpRlc = 0x1, kOpInc = 0x2, kOpCom = 0x6, kOpRl = 0x9, kOpClr = 0xB,
    kOpRrc = 0xC, kOpSra = 0xD, kOpRr = 0xE, kOpSwap = 0xF
};

// Overflow as the processor derives it from the operands, the result and the
// new carry.
uint8_t RuleA(uint8_t d, uint8_t s, uint8_t result, uint8_t carry) {
    const uint8_t sd = d >> 7, ss = s >> 7, sr = result >> 7;
    // One rule serves additions and subtractions, with carry meaning borrow for the latter. Adding
    // 7Fh and 01h gives 80h without carry: equal operand signs, result sign 1 against carry 0, so
    // overflow. 80h less 01h gives 7Fh without borrow: unequal signs, result sign 0 equal to carry
    // 0, so overflow again.
    if (sd == ss) return sr != carry;
    return sr == carry;
}

// One correction: the C and H flags and the inclusive nibble ranges it applies to, the byte to add
// and the new C. The addition is modulo 256, so the subtraction rows hold negative amounts: FAh
// takes away 6, A0h takes 60h and 9Ah takes 66h.
struct DaRow {
    uint8_t c, h, hiLow, hiHigh, loLow, loHigh, add, newC;
};

// Decimal adjust after an addition (D = 0) ...
constexpr DaRow kDaAdd[] = {
    {0, 0, 0x0, 0x9, 0x0, 0x9, 0x00, 0}, {0, 0, 0x0, 0x8, 0xA, 0xF, 0x06, 0},
    {0, 0, 0xA, 0xF, 0x0, 0x9, 0x60, 1}, {0, 0, 0x9, 0xF, 0xA, 0xF, 0x66, 1},
    {0, 1, 0x1, 0x9, 0x0, 0x3, 0x06, 0}, {0, 1, 0xA, 0xF, 0x0, 0x3, 0x66, 1},
    {1, 0, 0x0, 0x2, 0x0, 0x9, 0x60, 1}, {1, 0, 0x0, 0x2, 0xA, 0xF, 0x66, 1},
    {1, 1, 0x0, 0x3, 0x0, 0x3, 0x66, 1},
};
// ... and after a subtraction (D = 1).
constexpr DaRow kDaSub[] = {
    {0, 0, 0x0, 0x9, 0x0, 0x9, 0x00, 0}, {0, 1, 0x0, 0x8, 0x6, 0xF, 0xFA, 0},
    {1, 0, 0x7, 0xF, 0x0, 0x9, 0xA0, 1}, {1, 1, 0x6, 0xF, 0x6, 0xF, 0x9A, 1},
};
}  // namespace

// Runs all ten groups, with the operation in the opcode's high nibble and the operand form in the
// low one. CP, TM and TCM set flags and store nothing. H and D change in the add and subtract
// cases alone, so a DA after a compare or logic operation still sees them.
uint32_t VelkCore::ExecArithmetic(uint32_t opcode) {
    const uint32_t row = opcode;
    uint8_t dstAddr = 0, srcAddr = 0, d = 0, s = 0;
    if (const uint32_t r = FetchOperands(row, dstAddr, srcAddr, d, s); r != 0) return r;
    const uint32_t op = opcode >> 4;
    uint8_t result = 0;
    bool store = true;
    switch (op) {
    case kOpAdd:
    case kOpAdc: {
        const uint32_t cin = op == kOpAdc ? flags_.c : 0;
        const uint32_t sum = d + s + cin;
        result = static_cast<uint8_t>(sum);
        flags_.c = sum > 0xFF;
        // ADC of 58h and 29h with C set gives 82h: the low nibbles make 12h, so H is 1, and two
        // positive operands with a negative result set V.
        flags_.h = (d & 0xF) + (s & 0xF) + cin > 0xF;
        flags_.d = 0;
        flags_.v = RuleA(d, s, result, flags_.c);
        break;
    }
    case kOpSub:
    case kOpSbc: {
        const uint32_t cin = op == kOpSbc ? flags_.c : 0;
        result = static_cast<uint8_t>(d - s - cin);
        // The sum is wider than a byte, so SBC with s at FFh and C set compares d with 100h and
        // borrows for any d.
        flags_.c = d < s + cin;
        flags_.h = (d & 0xF) < (s & 0xF) + cin;
        flags_.d = 1;
        flags_.v = RuleA(d, s, result, flags_.c);
        break;
    }
    case kOpCp:
        result = static_cast<uint8_t>(d - s);
        flags_.c = d < s;
        flags_.v = RuleA(d, s, result, flags_.c);
        store = false;
        break;
    case kOpOr: result = d | s; flags_.v = 0; break;
    case kOpAnd: result = d & s; flags_.v = 0; break;
    case kOpXor: result = d ^ s; flags_.v = 0; break;
    case kOpTm: result = d & s; flags_.v = 0; store = false; break;
    // The result is zero when every bit set in s is also set in d: d F0h and s 30h give 0.
    case kOpTcm: result = static_cast<uint8_t>(~d & s); flags_.v = 0; store = false; break;
    default: break;
    }
    SetSZ(result);
    if (store) {
        // Forms 2 and 3 hold a working register number from 0 to 15 in dstAddr, the others a full
        // register address.
        const uint32_t form = opcode & 0x0F;
        if (form == 0x2 || form == 0x3) WriteWorkingRegister(dstAddr, result);
        else WriteRegister(dstAddr, result);
    }
    flagsDirty_ = 1;
    ++pc_;
    AddCycles(row, 0);
    return 0;
}

uint32_t VelkCore::ExecSingle(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    // An odd opcode is the IR form: 21h 40h with 55h in register 40h increments register 55h.
    const uint8_t a = (opcode & 1) ? ReadRegister(b) : b;
    const uint8_t old = ReadRegister(a);
    uint8_t result = old;
    bool flagsChanged = true;
    switch (opcode >> 4) {
    case kOpDec: result = old - 1; SetSZ(result); flags_.v = old == 0x80; break;
    case kOpInc: result = old + 1; SetSZ(result); flags_.v = old == 0x7F; break;
    case kOpCom: result = static_cast<uint8_t>(~old); SetSZ(result); flags_.v = 0; break;
    // CLR leaves all flags alone, which flagsDirty_ then reports.
    case kOpClr: result = 0; flagsChanged = false; break;
    case kOpRl:
        result = static_cast<uint8_t>((old << 1) | (old >> 7));
        flags_.c = old >> 7;
        SetSZ(result);
        // V tells whether bit 7 changed: 81h rotates to 03h, so C and V are both 1.
        flags_.v = ((old ^ result) >> 7) & 1;
        break;
    case kOpRlc:
        // The old C goes into bit 0 before the next line replaces it; RRC below keeps the same
        // order with bit 7.
        result = static_cast<uint8_t>((old << 1) | flags_.c);
        flags_.c = old >> 7;
        SetSZ(result);
        flags_.v = ((old ^ result) >> 7) & 1;
        break;
    case kOpRr:
        result = static_cast<uint8_t>((old >> 1) | ((old & 1) << 7));
        flags_.c = old & 1;
        SetSZ(result);
        flags_.v = ((old ^ result) >> 7) & 1;
        break;
    case kOpRrc:
        result = static_cast<uint8_t>((old >> 1) | (flags_.c << 7));
        flags_.c = old & 1;
        SetSZ(result);
        flags_.v = ((old ^ result) >> 7) & 1;
        break;
    case kOpSra:
        result = static_cast<uint8_t>((old >> 1) | (old & 0x80));
        flags_.c = old & 1;
        SetSZ(result);
        flags_.v = 0;
        break;
    case kOpSwap:
        result = static_cast<uint8_t>((old << 4) | (old >> 4));
        SetSZ(result);
        break;
    default: break;
    }
    WriteRegister(a, result);
    flagsDirty_ = flagsChanged ? 1 : 0;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(opcode, 0);
    return 0;
}

uint32_t VelkCore::ExecWord(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t p = (opcode & 1) ? ReadRegister(b) : b;
    // The pair's high byte sits in the even register. An odd number stops here, before anything is
    // written and with pc_ still on the opcode.
    if (p & 1) return kErrOddPair;
    const uint16_t old = static_cast<uint16_t>((ReadRegister(p) << 8) | ReadRegister(p + 1));
    const bool increment = (opcode & 0xF0) == 0xA0;
    const uint16_t result = static_cast<uint16_t>(increment ? old + 1 : old - 1);
    WriteRegister(p, static_cast<uint8_t>(result >> 8));
    WriteRegister(p + 1, static_cast<uint8_t>(result));
    flags_.s = (result >> 15) & 1;
    flags_.z = result == 0;
    flags_.v = increment ? old == 0x7FFF : old == 0x8000;
    flagsDirty_ = 1;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(opcode, 0);
    return 0;
}

// Applies the first table row that matches C, H and both nibbles. If ADC left 82h with C 0 and H
// 1, the row adding 06h makes it 88h. 10h less 01h leaves 0Fh with H set, and adding FAh gives
// 09h. When no row matches, the value and C stay, and S and Z are set from that value.
uint32_t VelkCore::ExecDecimalAdjust(uint32_t opcode) {
    if (!OperandsInRom(1)) return kErrProgramAddress;
    const uint8_t b = FetchProgramByte(static_cast<uint16_t>(pc_ + 1));
    const uint8_t a = (opcode & 1) ? ReadRegister(b) : b;
    uint8_t v = ReadRegister(a);
    const uint8_t hi = v >> 4, lo = v & 0x0F;
    // The D flag tells which side the last arithmetic was on, so a handler
    // or a POP of FLAGS in between changes nothing.
    const DaRow* rows = flags_.d ? kDaSub : kDaAdd;
    const size_t count = flags_.d ? std::size(kDaSub) : std::size(kDaAdd);
    for (size_t i = 0; i < count; ++i) {
        const DaRow& r = rows[i];
        if (r.c == flags_.c && r.h == flags_.h && hi >= r.hiLow && hi <= r.hiHigh && lo >= r.loLow &&
            lo <= r.loHigh) {
            v = static_cast<uint8_t>(v + r.add);
            flags_.c = r.newC;
            break;
        }
    }
    SetSZ(v);
    WriteRegister(a, v);
    flagsDirty_ = 1;
    pc_ = static_cast<uint16_t>(pc_ + 2);
    AddCycles(opcode, 0);
    return 0;
}

// The register number is in the opcode itself, 3Eh being r3, so there is no operand byte to check
// for. RowOf leads to the shared row for the cycles.
uint32_t VelkCore::ExecIncWorking(uint32_t opcode) {
    const uint8_t n = static_cast<uint8_t>(opcode >> 4);
    const uint8_t old = ReadWorkingRegister(n);
    const uint8_t result = old + 1;
    WriteWorkingRegister(n, result);
    SetSZ(result);
    flags_.v = old == 0x7F;
    flagsDirty_ = 1;
    pc_ = static_cast<uint16_t>(pc_ + 1);
    AddCycles(RowOf(static_cast<uint8_t>(opcode)), 0);
    return 0;
}

}  // namespace velk
