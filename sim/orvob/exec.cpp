// Decoding and execution of one instruction. The rows are turned once into direct lookup tables
// (first byte, then the byte after a prefix, then the byte after a DD CB / FD CB displacement) and
// into per-row operand views, so an instruction costs one to three table reads and no allocation.
#include <array>
#include <cstring>

#include "sim/orvob/cpu.h"
#include "sim/orvob/register_view.h"

namespace orvob {

// What the executors need of a row, resolved once.
struct ExecRow {
    Family family = Family::kNop;
    OperandKind kind1 = OperandKind::kNone;
    OperandKind kind2 = OperandKind::kNone;
    RegisterView reg1, reg2;
    uint32_t handle1 = kNoRegister, handle2 = kNoRegister;
    uint8_t bytes1 = 0, bytes2 = 0;
    uint8_t opcodeCount = 0;
    uint8_t operandStart = 0;  // offset of operand 1's bytes
    uint8_t lastOpcode = 0;    // carries the condition, bit number, restart address or mode
    bool conditional = false;
    uint8_t cycles = 0;
    uint8_t takenCycles = 0;
};

namespace {

// Both markers are negative, so a single test for row < 0 separates them from real row indexes.
constexpr int16_t kNoRow = -1;
constexpr int16_t kPrefixed = -2;
constexpr uint8_t kPrefixBits = 0xCB;
constexpr uint8_t kPrefixIx = 0xDD;
constexpr uint8_t kPrefixExtended = 0xED;
constexpr uint8_t kPrefixIy = 0xFD;
// Works as a wrap-around mask only while the physical memory size is a power of two.
constexpr uint32_t kPhysicalMask = kPhysicalMemorySize - 1;
constexpr uint8_t kUnusedFlagBits = sim::kFlag5 | sim::kFlag3;


// The result is the first index of Tables::page, so the order here and there must agree. Every row
// of two or more opcode bytes must start with one of these four prefixes, as -1 is not a valid
// index.
int GroupOf(uint8_t prefix) {
    switch (prefix) {
    case kPrefixBits: return 0;
    case kPrefixIx: return 1;
    case kPrefixExtended: return 2;
    case kPrefixIy: return 3;
    default: return -1;
    }
}

struct Tables {
    // Each entry holds a row index, kNoRow, or kPrefixed, which sends the lookup on to the next
    // table.
    int16_t first[256];
    int16_t page[4][256];      // CB, DD, ED, FD
    int16_t indexBits[2][256];  // DD CB d op, FD CB d op
    std::array<ExecRow, kOpcodeRows> rows;

    Tables() {
        std::fill(std::begin(first), std::end(first), kNoRow);
        for (auto& p : page) std::fill(std::begin(p), std::end(p), kNoRow);
        for (auto& p : indexBits) std::fill(std::begin(p), std::end(p), kNoRow);
        const auto table = opcodeTable();
        for (size_t i = 0; i < table.size(); ++i) {
            const OpcodeEntry& e = table[i];
            const auto row = static_cast<int16_t>(i);
            ExecRow& r = rows[i];
            r.family = e.family;
            r.kind1 = e.operand1.kind;
            r.kind2 = e.operand2.kind;
            // Operands without text, such as plain immediates, get no register handle.
            r.handle1 = e.operand1.text[0] != '\0' ? Cpu::LookupRegister(e.operand1.text) : kNoRegister;
            r.handle2 = e.operand2.text[0] != '\0' ? Cpu::LookupRegister(e.operand2.text) : kNoRegister;
            r.reg1 = ViewOf(r.handle1);
            r.reg2 = ViewOf(r.handle2);
            r.bytes1 = static_cast<uint8_t>(e.operand1.byteCount);
            r.bytes2 = static_cast<uint8_t>(e.operand2.byteCount);
            r.opcodeCount = static_cast<uint8_t>(e.opcodeCount);
            // For the three-byte forms this is the byte after the displacement, so the bit number
            // is found in the same place as in the plain CB forms.
            r.lastOpcode = e.opcode[e.opcodeCount - 1];
            r.conditional = e.conditional != 0;
            r.cycles = static_cast<uint8_t>(e.cycles);
            r.takenCycles = static_cast<uint8_t>(e.takenCycles);
            // The three-byte opcodes are the DD CB and FD CB forms; in all others the operands
            // follow the opcode directly.
            const bool indexBitForm = e.opcodeCount == 3;
            // The displacement of the DD CB / FD CB forms sits before their last opcode byte.
            r.operandStart = indexBitForm ? 2 : r.opcodeCount;
            if (e.opcodeCount == 1) {
                first[e.opcode[0]] = row;
                continue;
            }
            // Repeated for each row of the group with the same value, so the order of the rows
            // does not matter.
            first[e.opcode[0]] = kPrefixed;
            const int group = GroupOf(e.opcode[0]);
            if (indexBitForm) {
                // DD CB is a prefix in its own right: first[DD] and page[1][CB] both hold
                // kPrefixed, and indexBits[0] holds the row.
                page[group][e.opcode[1]] = kPrefixed;
                indexBits[e.opcode[0] == kPrefixIx ? 0 : 1][e.opcode[2]] = row;
            } else {
                page[group][e.opcode[1]] = row;
            }
        }
    }
};

// Built at start-up from the rows (constant data of their own library).
const Tables kTables;

using sim::SignZero;
using sim::SignZeroParity;

}  // namespace

// The executors: one instruction with its resolved operand views and values.
struct ExecContext {
    static_assert(Cpu::kSlotAF == kViewSlotAF && Cpu::kSlotIX == kViewSlotIX && Cpu::kSlotSP == kViewSlotSP &&
                  Cpu::kSlotAFAlt == kViewSlotAFAlt && Cpu::kSlotI == kViewSlotI && Cpu::kSlotR == kViewSlotR);

    Cpu& c;
    const ExecRow& row;
    uint16_t v1;
    uint16_t v2;
    // Needed by After(), because pc_ still points at this instruction while it runs.
    uint32_t length;

    // --- registers ---
    uint8_t Get8(const RegisterView& v) const { return static_cast<uint8_t>(c.r16_[v.slot] >> v.shift); }
    void Set8(const RegisterView& v, uint8_t x) {
        // Only the addressed half changes: with 1234H in the slot, shift 8 and x = ABH, the result
        // is AB34H.
        c.r16_[v.slot] = static_cast<uint16_t>((c.r16_[v.slot] & ~(0xFF << v.shift)) | (x << v.shift));
    }
    // Returns a reference into the register file, so a write through it is immediately seen by
    // A(), F(), B() and the other accessors.
    uint16_t& R16(uint8_t slot) { return c.r16_[slot]; }
    uint8_t A() const { return static_cast<uint8_t>(c.r16_[Cpu::kSlotAF] >> 8); }
    void SetA(uint8_t a) { c.r16_[Cpu::kSlotAF] = static_cast<uint16_t>((a << 8) | (c.r16_[Cpu::kSlotAF] & 0xFF)); }
    uint8_t F() const { return static_cast<uint8_t>(c.r16_[Cpu::kSlotAF]); }
    // Every flag writer leaves bits 5 and 3 at 0.
    void SetF(uint8_t f) {
        c.r16_[Cpu::kSlotAF] = static_cast<uint16_t>((c.r16_[Cpu::kSlotAF] & 0xFF00) | (f & ~kUnusedFlagBits));
    }
    // Replace the flags in mask, keep the others.
    void Flags(uint8_t mask, uint8_t value) { SetF(static_cast<uint8_t>((F() & ~mask) | (value & mask))); }
    uint8_t B() const { return static_cast<uint8_t>(c.r16_[Cpu::kSlotBC] >> 8); }
    uint8_t Creg() const { return static_cast<uint8_t>(c.r16_[Cpu::kSlotBC]); }
    bool Carry() const { return (F() & kFlagC) != 0; }

    // --- memory, logical addresses through the translation ---
    uint8_t Mem(uint16_t a) const { return c.ReadLogical(a); }
    void SetMem(uint16_t a, uint8_t x) { c.WriteLogical(a, x); }
    // The address wraps at 16 bits: a word at FFFFH takes its high byte from 0000H. Each byte is
    // translated separately, so the two may lie in different physical pages.
    uint16_t Mem16(uint16_t a) const {
        return static_cast<uint16_t>(Mem(a) | (Mem(static_cast<uint16_t>(a + 1)) << 8));
    }
    void SetMem16(uint16_t a, uint16_t x) {
        SetMem(a, x & 0xFF);
        SetMem(static_cast<uint16_t>(a + 1), x >> 8);
    }
    // SP moves down first and the word is stored at the new SP, low byte at the lower address.
    // With SP = 0 the word goes to FFFEH.
    void Push(uint16_t x) {
        uint16_t& sp = R16(Cpu::kSlotSP);
        sp = static_cast<uint16_t>(sp - 2);
        SetMem16(sp, x);
    }
    // Mirrors Push: the word is read at SP before SP moves up by 2.
    uint16_t Pop() {
        uint16_t& sp = R16(Cpu::kSlotSP);
        const uint16_t x = Mem16(sp);
        sp = static_cast<uint16_t>(sp + 2);
        return x;
    }
    // Shared by RET, RETI and RETN; the counter goes up only for returns that are really made, not
    // for a conditional RET that falls through.
    void Return() {
        ++c.returnsTaken_;
        Jump(Pop());
    }

    // --- operands ---
    uint16_t Address(OperandKind kind, const RegisterView& reg, uint16_t value) const {
        switch (kind) {
        case OperandKind::kIndirect: return c.r16_[reg.slot];
        // The displacement is signed and the sum wraps at 16 bits: a base of 0002H with FDH gives
        // FFFFH.
        case OperandKind::kIndexed: return static_cast<uint16_t>(c.r16_[reg.slot] + static_cast<int8_t>(value & 0xFF));
        default: return value;  // direct
        }
    }
    uint8_t Read8(OperandKind kind, const RegisterView& reg, uint16_t value) const {
        switch (kind) {
        case OperandKind::kRegister: return Get8(reg);
        case OperandKind::kImmediate: return static_cast<uint8_t>(value);
        default: return ReadMemoryOperand(kind, reg, value);
        }
    }
    [[gnu::noinline]] uint8_t ReadMemoryOperand(OperandKind kind, const RegisterView& reg, uint16_t value) const {
        return Mem(Address(kind, reg, value));
    }
    void Write8(OperandKind kind, const RegisterView& reg, uint16_t value, uint8_t x) {
        if (kind == OperandKind::kRegister) Set8(reg, x);
        else WriteMemoryOperand(kind, reg, value, x);
    }
    // Memory operands out of line, so that the register paths stay small and inline in every executor.
    [[gnu::noinline]] void WriteMemoryOperand(OperandKind kind, const RegisterView& reg, uint16_t value, uint8_t x) {
        SetMem(Address(kind, reg, value), x);
    }
    uint8_t Op1() const { return Read8(row.kind1, row.reg1, v1); }
    // Read-modify-write rows call Op1() and then this, so the address is worked out twice. The
    // base register must not change in between.
    void SetOp1(uint8_t x) { Write8(row.kind1, row.reg1, v1, x); }
    uint8_t Op2() const { return Read8(row.kind2, row.reg2, v2); }
    // The source of an 8-bit arithmetic or logic row: "ADD A,x" names it second, "AND x" first.
    uint8_t Source() const { return row.kind2 != OperandKind::kNone ? Op2() : Op1(); }
    // Tells the 16-bit forms of a family from the 8-bit ones. An indirect (HL) also names a pair
    // but is a memory operand, hence the test of the kind.
    bool WidePair1() const { return row.kind1 == OperandKind::kRegister && row.reg1.width == 2; }

    // The address of the next instruction: the return address of CALL and RST and the base of
    // relative jumps. Take it before Jump, which overwrites pc_.
    uint16_t After() const { return static_cast<uint16_t>(c.pc_ + length); }
    // jump_ marks that pc_ already holds the address to run next. Block repeats and HALT set the
    // flag alone and so stay on their own address.
    void Jump(uint16_t target) {
        c.pc_ = target;
        c.jump_ = true;
    }

    bool ConditionHolds(uint8_t condition) const { return sim::ConditionHolds(F(), condition); }
    // JP, CALL and RET carry their condition in bits 5-3; JR in bits 4-3.
    bool Taken() const { return !row.conditional || ConditionHolds((row.lastOpcode >> 3) & 7); }
    // Bit 5 is set in the conditional JR opcodes, so it must be masked off: 38H >> 3 is 7, and & 3
    // leaves condition 3, whereas 20H gives 0.
    bool RelativeTaken() const { return !row.conditional || ConditionHolds((row.lastOpcode >> 3) & 3); }

    // --- 8-bit arithmetic ---
    uint8_t Add8(uint8_t a, uint8_t b, uint8_t carry) {
        uint32_t r = 0;
        SetF(sim::AddFlags(a, b, carry, sim::kByteMask, r));
        return static_cast<uint8_t>(r);
    }
    uint8_t Sub8(uint8_t a, uint8_t b, uint8_t carry) {
        // r receives the difference, while the flags are stored even when the caller drops the
        // result, as CP does.
        uint32_t r = 0;
        SetF(sim::SubFlags(a, b, carry, sim::kByteMask, r));
        return static_cast<uint8_t>(r);
    }
    void Logic(uint8_t r, bool halfCarry) {
        // Replaces the whole flag byte, so the old carry does not survive a logic instruction.
        SetF(static_cast<uint8_t>(SignZeroParity(r) | (halfCarry ? kFlagH : 0)));
    }

    // --- 16-bit arithmetic: H from bit 11 ---
    void Add16(uint16_t& target, uint16_t b) {
        uint32_t r = 0;
        // Only H, N and C are taken from the result; S, Z and P/V keep their values, unlike in
        // Adc16 and Sbc16.
        Flags(kFlagH | kFlagN | kFlagC, sim::AddFlags(target, b, 0, sim::kWordMask, r));
        target = static_cast<uint16_t>(r);
    }
    void Adc16(uint16_t& target, uint16_t b) {
        uint32_t r = 0;
        // Carry() is read as an argument, before SetF replaces the flags it comes from.
        SetF(sim::AddFlags(target, b, Carry() ? 1 : 0, sim::kWordMask, r));
        target = static_cast<uint16_t>(r);
    }
    void Sbc16(uint16_t& target, uint16_t b) {
        uint32_t r = 0;
        SetF(sim::SubFlags(target, b, Carry() ? 1 : 0, sim::kWordMask, r));
        target = static_cast<uint16_t>(r);
    }
    uint16_t Pair2() { return R16(row.reg2.slot); }

    // --- shifts and rotations of the CB page ---
    uint8_t Shift(uint8_t v) {
        uint8_t r = 0;
        uint8_t out = 0;
        // Taken before SetF at the end overwrites the carry. Only RL and RR feed it back into the
        // byte; the others use the bit shifted out, zero or the old sign bit.
        const uint8_t carryIn = Carry() ? 1 : 0;
        switch (row.family) {
        case Family::kRlc: out = v >> 7; r = static_cast<uint8_t>((v << 1) | out); break;
        case Family::kRrc: out = v & 1; r = static_cast<uint8_t>((v >> 1) | (out << 7)); break;
        case Family::kRl: out = v >> 7; r = static_cast<uint8_t>((v << 1) | carryIn); break;
        case Family::kRr: out = v & 1; r = static_cast<uint8_t>((v >> 1) | (carryIn << 7)); break;
        case Family::kSla: out = v >> 7; r = static_cast<uint8_t>(v << 1); break;
        // Bit 7 is copied back to keep the sign: 82H becomes C1H with carry 0.
        case Family::kSra: out = v & 1; r = static_cast<uint8_t>((v >> 1) | (v & 0x80)); break;
        default: out = v & 1; r = static_cast<uint8_t>(v >> 1); break;  // SRL
        }
        SetF(static_cast<uint8_t>(SignZeroParity(r) | (out ? kFlagC : 0)));
        return r;
    }

    void Daa() {
        const sim::DecimalAdjustResult adjusted = sim::DecimalAdjust(A(), F());
        SetA(adjusted.a);
        SetF(adjusted.flags);
    }

    // --- block transfers and compares: one iteration per execution ---
    void Move(int step, bool repeat) {
        uint16_t& hl = R16(Cpu::kSlotHL);
        uint16_t& de = R16(Cpu::kSlotDE);
        uint16_t& bc = R16(Cpu::kSlotBC);
        // One byte is moved per execution and read afresh each time. With DE = HL + 1 and an
        // upward step, the first byte therefore spreads through the whole block.
        SetMem(de, Mem(hl));
        hl = static_cast<uint16_t>(hl + step);
        de = static_cast<uint16_t>(de + step);
        bc = static_cast<uint16_t>(bc - 1);  // a BC of 0 runs 65536 times
        // The single-step forms report in P/V whether bytes remain: BC going from 2 to 1 sets it,
        // from 1 to 0 clears it. The repeating forms clear it in every iteration.
        Flags(kFlagH | kFlagN | kFlagPV, (!repeat && bc != 0) ? kFlagPV : 0);
        // pc_ is left unchanged, so the same instruction is run again for the next byte.
        if (repeat && bc != 0) c.jump_ = true;
    }
    void Compare(int step, bool repeat) {
        uint16_t& hl = R16(Cpu::kSlotHL);
        uint16_t& bc = R16(Cpu::kSlotBC);
        const uint8_t a = A();
        const uint8_t m = Mem(hl);
        // The difference serves only for the flags and the match test; A is not written.
        const auto r = static_cast<uint8_t>(a - m);
        hl = static_cast<uint16_t>(hl + step);
        bc = static_cast<uint16_t>(bc - 1);
        uint8_t f = static_cast<uint8_t>(SignZero(r) | kFlagN);
        if (sim::SubHalfBorrow(a, m, 0, sim::kByteMask)) f |= kFlagH;
        if (bc != 0) f |= kFlagPV;
        // The mask leaves C out, so a search keeps the carry from before it.
        Flags(static_cast<uint8_t>(~kFlagC), f);
        // A repeating search ends at a match or when BC runs out. Afterwards Z tells whether the
        // last byte matched, and P/V whether BC is still above 0.
        if (repeat && bc != 0 && r != 0) c.jump_ = true;
    }
    // Block I/O: Z when B reaches 0, N set, the other flags kept; the repeating forms go on while B is not 0.
    void CountB(bool repeat, bool portOk) {
        uint16_t& bc = R16(Cpu::kSlotBC);
        Flags(kFlagZ | kFlagN, static_cast<uint8_t>((B() == 0 ? kFlagZ : 0) | kFlagN));
        // Callers must have counted B down already. A port access reported as failed ends the
        // repetition even when B is not 0.
        if (repeat && portOk && (bc >> 8) != 0) c.jump_ = true;
    }
    // Subtracting 100H lowers B alone; C is kept, and a B of 0 wraps to FFH.
    void DecrementB() { R16(Cpu::kSlotBC) = static_cast<uint16_t>(R16(Cpu::kSlotBC) - 0x100); }
    // INI, IND, INIR, INDR: external port BC into (HL), then B down.
    void BlockIn(int step, bool repeat) {
        uint16_t& hl = R16(Cpu::kSlotHL);
        uint8_t v = 0;
        // The port address still carries the old B, as the count happens after the transfer. v
        // starts at 0, so the byte stored has a defined value even if the read sets none.
        c.ReadExternalIo(R16(Cpu::kSlotBC), v);
        SetMem(hl, v);
        hl = static_cast<uint16_t>(hl + step);
        DecrementB();
        CountB(repeat, true);
    }
    // OUTI, OUTD, OTIR, OTDR: B down, then (HL) to external port BC.
    void BlockOut(int step, bool repeat) {
        uint16_t& hl = R16(Cpu::kSlotHL);
        // Must come before the write, because the decremented B forms the high half of the port
        // address: BC = 0310H writes to port 0210H.
        DecrementB();
        c.WriteExternalIo(R16(Cpu::kSlotBC), Mem(hl));
        hl = static_cast<uint16_t>(hl + step);
        CountB(repeat, true);
    }
    // OTIM, OTDM, OTIMR, OTDMR: (HL) to internal port C, then C and HL step and B counts down.
    void BlockOutInternal(int step, bool repeat) {
        uint16_t& hl = R16(Cpu::kSlotHL);
        const bool ok = c.WriteInternalPort(Creg(), Mem(hl));
        hl = static_cast<uint16_t>(hl + step);
        // B and C are stepped as separate bytes, so C wraps without touching B: 02FFH with step 1
        // becomes 0100H.
        R16(Cpu::kSlotBC) = static_cast<uint16_t>(((B() - 1) & 0xFF) << 8 | ((Creg() + step) & 0xFF));
        CountB(repeat, ok);
    }

    // IN r,(C) and IN0 r,(n): S, Z, P/V from the byte, H and N cleared, C kept; "F" takes only the flags.
    void InputFlags(uint8_t v) {
        // The byte is dropped for the "F" form, since storing it would overwrite the flags
        // computed next.
        if (row.handle1 != kF) Set8(row.reg1, v);
        Flags(static_cast<uint8_t>(~kFlagC), SignZeroParity(v));
    }

    void Run();
};

void ExecContext::Run() {
    switch (row.family) {
    case Family::kNop:
    case Family::kSlp:
        break;

    case Family::kLd: {
        // Either side may be the pair: LD HL,(nn) is wide by its first operand, LD (nn),HL by its
        // second.
        const bool wide = WidePair1() || (row.kind2 == OperandKind::kRegister && row.reg2.width == 2);
        if (wide) {
            // The full value is fetched before anything is stored, so LD HL,(nn) and LD SP,HL
            // share one path.
            const uint16_t value = row.kind2 == OperandKind::kRegister    ? Pair2()
                                   : row.kind2 == OperandKind::kImmediate ? v2
                                                                          : Mem16(Address(row.kind2, row.reg2, v2));
            if (row.kind1 == OperandKind::kRegister) R16(row.reg1.slot) = value;
            else SetMem16(Address(row.kind1, row.reg1, v1), value);
            break;
        }
        const uint8_t value = Op2();
        SetOp1(value);
        // These two are the only loads here that touch flags; P/V shows IFF2, and the carry is
        // kept.
        if (row.handle1 == kA && (row.handle2 == kI || row.handle2 == kR)) {
            Flags(static_cast<uint8_t>(~kFlagC), static_cast<uint8_t>(SignZero(value) | (c.Iff2() ? kFlagPV : 0)));
        }
        break;
    }

    case Family::kInc:
    case Family::kDec: {
        const bool inc = row.family == Family::kInc;
        if (WidePair1()) {
            // The pair forms wrap at 16 bits and leave all flags alone.
            uint16_t& p = R16(row.reg1.slot);
            p = static_cast<uint16_t>(inc ? p + 1 : p - 1);
            break;
        }
        const uint8_t v = Op1();
        const auto r = static_cast<uint8_t>(inc ? v + 1 : v - 1);
        // The flags are derived from the value before the step, so v is passed and not r. C is
        // left out of the mask and survives.
        Flags(static_cast<uint8_t>(~kFlagC), inc ? sim::IncFlags8(v) : sim::DecFlags8(v));
        SetOp1(r);
        break;
    }

    case Family::kAdd:
        if (WidePair1()) Add16(R16(row.reg1.slot), Pair2());
        else SetA(Add8(A(), Source(), 0));
        break;
    case Family::kAdc:
        if (WidePair1()) Adc16(R16(row.reg1.slot), Pair2());
        else SetA(Add8(A(), Source(), Carry() ? 1 : 0));
        break;
    case Family::kSub: SetA(Sub8(A(), Source(), 0)); break;
    case Family::kSbc:
        // ADC, SBC and ADD with a pair work on that pair; otherwise the target is A, whatever
        // operand the row names first.
        if (WidePair1()) Sbc16(R16(row.reg1.slot), Pair2());
        else SetA(Sub8(A(), Source(), Carry() ? 1 : 0));
        break;
    // A subtraction whose result is dropped, leaving only its flags.
    case Family::kCp: Sub8(A(), Source(), 0); break;
    // Computed as 0 - A, so the flags are those of that subtraction.
    case Family::kNeg: SetA(Sub8(0, A(), 0)); break;
    case Family::kAnd: {
        const auto r = static_cast<uint8_t>(A() & Source());
        SetA(r);
        Logic(r, true);
        break;
    }
    // Same flags as AND, but A is not written.
    case Family::kTst: Logic(static_cast<uint8_t>(A() & Source()), true); break;
    case Family::kOr: {
        const auto r = static_cast<uint8_t>(A() | Source());
        SetA(r);
        Logic(r, false);
        break;
    }
    case Family::kXor: {
        const auto r = static_cast<uint8_t>(A() ^ Source());
        SetA(r);
        Logic(r, false);
        break;
    }
    case Family::kCpl:
        SetA(static_cast<uint8_t>(~A()));
        Flags(kFlagH | kFlagN, kFlagH | kFlagN);
        break;
    case Family::kScf: Flags(kFlagH | kFlagN | kFlagC, kFlagC); break;
    // The old carry moves into H and C becomes its opposite: with C set the result is H = 1, C =
    // 0.
    case Family::kCcf: Flags(kFlagH | kFlagN | kFlagC, Carry() ? kFlagH : kFlagC); break;
    case Family::kDaa: Daa(); break;
    case Family::kMlt: {
        uint16_t& p = R16(row.reg1.slot);
        // High byte times low byte, with both read before the pair is replaced. The largest
        // product, 255 * 255 = 65025, still fits, and no flags change.
        p = static_cast<uint16_t>((p >> 8) * (p & 0xFF));
        break;
    }

    case Family::kRlca:
    case Family::kRrca:
    case Family::kRla:
    case Family::kRra: {
        const uint8_t a = A();
        const uint8_t carryIn = Carry() ? 1 : 0;
        uint8_t r = 0;
        uint8_t out = 0;
        switch (row.family) {
        case Family::kRlca: out = a >> 7; r = static_cast<uint8_t>((a << 1) | out); break;
        case Family::kRrca: out = a & 1; r = static_cast<uint8_t>((a >> 1) | (out << 7)); break;
        case Family::kRla: out = a >> 7; r = static_cast<uint8_t>((a << 1) | carryIn); break;
        default: out = a & 1; r = static_cast<uint8_t>((a >> 1) | (carryIn << 7)); break;
        }
        SetA(r);
        // Unlike the CB page rotations in Shift, the accumulator forms leave S, Z and P/V as they
        // were.
        Flags(kFlagH | kFlagN | kFlagC, out ? kFlagC : 0);
        break;
    }
    case Family::kRlc:
    case Family::kRrc:
    case Family::kRl:
    case Family::kRr:
    case Family::kSla:
    case Family::kSra:
    case Family::kSrl:
        SetOp1(Shift(Op1()));
        break;
    case Family::kRld:
    case Family::kRrd: {
        const uint16_t hl = R16(Cpu::kSlotHL);
        const uint8_t m = Mem(hl);
        const uint8_t a = A();
        uint8_t newA = 0;
        if (row.family == Family::kRld) {
            // Three nibbles rotate left while A's high nibble stays: A = 7AH and (HL) = 31H give A
            // = 73H and (HL) = 1AH.
            newA = static_cast<uint8_t>((a & 0xF0) | (m >> 4));
            SetMem(hl, static_cast<uint8_t>((m << 4) | (a & 0x0F)));
        } else {
            // The same nibbles rotate the other way: A = 7AH and (HL) = 31H give A = 71H and (HL)
            // = A3H.
            newA = static_cast<uint8_t>((a & 0xF0) | (m & 0x0F));
            SetMem(hl, static_cast<uint8_t>(((a & 0x0F) << 4) | (m >> 4)));
        }
        SetA(newA);
        Flags(static_cast<uint8_t>(~kFlagC), SignZeroParity(newA));
        break;
    }
    case Family::kBit: {
        // Bits 5-3 of the last opcode byte are the bit number: 7EH >> 3 is 0FH, and & 7 gives bit
        // 7.
        const bool set = ((Op1() >> ((row.lastOpcode >> 3) & 7)) & 1) != 0;
        Flags(kFlagZ | kFlagH | kFlagN, static_cast<uint8_t>((set ? 0 : kFlagZ) | kFlagH));
        break;
    }
    case Family::kRes: SetOp1(static_cast<uint8_t>(Op1() & ~(1u << ((row.lastOpcode >> 3) & 7)))); break;
    case Family::kSet: SetOp1(static_cast<uint8_t>(Op1() | (1u << ((row.lastOpcode >> 3) & 7)))); break;

    case Family::kEx:
        if (row.kind1 == OperandKind::kIndirect) {  // EX (SP),HL/IX/IY
            // SP itself does not move. The word on the stack is read before it is overwritten with
            // the register.
            uint16_t& reg = R16(row.reg2.slot);
            const uint16_t sp = R16(Cpu::kSlotSP);
            const uint16_t m = Mem16(sp);
            SetMem16(sp, reg);
            reg = m;
        } else {
            std::swap(R16(row.reg1.slot), R16(row.reg2.slot));
        }
        break;
    case Family::kExx:
        // Each main pair has its alternate kSlotAFAlt slots further on, so both banks must keep
        // the same order. AF is outside the loop and keeps its value.
        for (uint8_t s = Cpu::kSlotBC; s <= Cpu::kSlotHL; ++s) std::swap(R16(s), R16(s + Cpu::kSlotAFAlt));
        break;
    case Family::kPush: Push(R16(row.reg1.slot)); break;
    case Family::kPop: R16(row.reg1.slot) = Pop(); break;

    case Family::kJp:
        // JP (HL) and its index forms jump to the register's value itself; nothing is read from
        // memory despite the parentheses.
        if (row.kind1 == OperandKind::kIndirect) Jump(R16(row.reg1.slot));
        else if (Taken()) Jump(v1);
        break;
    case Family::kJr:
        // The distance counts from the next instruction: at 0100H with length 2, FEH is -2 and
        // leads back to 0100H.
        if (RelativeTaken()) Jump(static_cast<uint16_t>(After() + static_cast<int8_t>(v1 & 0xFF)));
        break;
    case Family::kDjnz: {
        uint16_t& bc = R16(Cpu::kSlotBC);
        // Lowers B without touching C or the flags. A B of 0 wraps to FFH, so the loop then runs
        // 256 times.
        bc = static_cast<uint16_t>(bc - 0x100);
        if ((bc >> 8) != 0) Jump(static_cast<uint16_t>(After() + static_cast<int8_t>(v1 & 0xFF)));
        break;
    }
    case Family::kCall:
        if (Taken()) {
            // The return address depends on pc_, so it must be pushed before Jump changes it.
            Push(After());
            Jump(v1);
        }
        break;
    case Family::kRst:
        Push(After());
        // The target is encoded in the opcode itself: EFH & 38H gives 0028H.
        Jump(row.lastOpcode & 0x38);
        break;
    case Family::kRet:
        if (Taken()) Return();
        break;
    case Family::kReti: Return(); break;
    case Family::kRetn:
        Return();
        // Copies IFF2 into IFF1, which brings back the interrupt state that IFF2 kept; RETI leaves
        // both bits alone.
        c.sr_ = static_cast<uint8_t>((c.sr_ & ~kSrIff1) | (c.Iff2() ? kSrIff1 : 0));
        break;
    // pc_ stays on the HALT itself instead of moving past it.
    case Family::kHalt: c.jump_ = true; break;
    case Family::kEi: c.sr_ |= kSrIff1 | kSrIff2; break;
    case Family::kDi: c.sr_ &= static_cast<uint8_t>(~(kSrIff1 | kSrIff2)); break;
    case Family::kIm: {
        // ED 46, ED 56, ED 5E: modes 0, 1, 2.
        const uint8_t mode = row.lastOpcode == 0x46 ? 0 : row.lastOpcode == 0x56 ? 1 : 2;
        c.sr_ = static_cast<uint8_t>((c.sr_ & ~kSrModeMask) | (mode << kSrModeShift));
        break;
    }

    case Family::kIn: {
        uint8_t v = 0;
        if (row.kind2 == OperandKind::kDirect) {  // IN A,(n): port A*256+n, no flags
            c.ReadExternalIo(static_cast<uint32_t>((A() << 8) | (v2 & 0xFF)), v);
            SetA(v);
        } else {
            c.ReadExternalIo(R16(Cpu::kSlotBC), v);
            InputFlags(v);
        }
        break;
    }
    case Family::kOut:
        // A supplies both the high half of the port address and the data byte.
        if (row.kind1 == OperandKind::kDirect) c.WriteExternalIo(static_cast<uint32_t>((A() << 8) | (v1 & 0xFF)), A());
        else c.WriteExternalIo(R16(Cpu::kSlotBC), Get8(row.reg2));
        break;
    case Family::kIn0: {
        uint8_t v = 0;
        c.ReadInternalPort(v2 & 0xFF, v);
        InputFlags(v);
        break;
    }
    case Family::kOut0: c.WriteInternalPort(v1 & 0xFF, Get8(row.reg2)); break;
    case Family::kTstio: {
        uint8_t v = 0;
        c.ReadInternalPort(Creg(), v);
        // Only flags result: the port byte is ANDed with the immediate, and neither the port nor A
        // is written.
        Logic(static_cast<uint8_t>(v & v1), true);
        break;
    }

    case Family::kLdi: Move(1, false); break;
    case Family::kLdd: Move(-1, false); break;
    case Family::kLdir: Move(1, true); break;
    case Family::kLddr: Move(-1, true); break;
    case Family::kCpi: Compare(1, false); break;
    case Family::kCpd: Compare(-1, false); break;
    case Family::kCpir: Compare(1, true); break;
    case Family::kCpdr: Compare(-1, true); break;
    case Family::kIni: BlockIn(1, false); break;
    case Family::kInd: BlockIn(-1, false); break;
    case Family::kInir: BlockIn(1, true); break;
    case Family::kIndr: BlockIn(-1, true); break;
    case Family::kOuti: BlockOut(1, false); break;
    case Family::kOutd: BlockOut(-1, false); break;
    case Family::kOtir: BlockOut(1, true); break;
    case Family::kOtdr: BlockOut(-1, true); break;
    case Family::kOtim: BlockOutInternal(1, false); break;
    case Family::kOtdm: BlockOutInternal(-1, false); break;
    case Family::kOtimr: BlockOutInternal(1, true); break;
    case Family::kOtdmr: BlockOutInternal(-1, true); break;
    }
}

// The forms ExecuteFast does, when the row's operands are the registers they take.
void Cpu::ChooseFastForm(const ExecRow& row, DecodedInstruction& d) {
    // Set first, so every row without a matching form goes through ExecContext::Run.
    d.fast = kFastNone;
    auto byteRegister = [](OperandKind kind, const RegisterView& v) {
        return kind == OperandKind::kRegister && v.width == 1;
    };
    auto pair = [](OperandKind kind, const RegisterView& v) { return kind == OperandKind::kRegister && v.width == 2; };
    // Arithmetic and logic name their source second ("ADD A,r") or alone ("OR r").
    const bool sourceSecond = row.kind2 != OperandKind::kNone;
    // Must pick the same operand as ExecContext::Source, or the fast and the general path would
    // compute with different values.
    const OperandKind sourceKind = sourceSecond ? row.kind2 : row.kind1;
    const RegisterView& source = sourceSecond ? row.reg2 : row.reg1;
    FastForm form = kFastNone;
    switch (row.family) {
    case Family::kLd:
        // LD A,I and LD A,R set flags.
        if (byteRegister(row.kind1, row.reg1) && byteRegister(row.kind2, row.reg2) &&
            !(row.handle1 == kA && (row.handle2 == kI || row.handle2 == kR)))
            form = kFastLd8;
        break;
    case Family::kInc:
    case Family::kDec: {
        const bool inc = row.family == Family::kInc;
        if (pair(row.kind1, row.reg1)) form = inc ? kFastInc16 : kFastDec16;
        else if (byteRegister(row.kind1, row.reg1)) form = inc ? kFastInc8 : kFastDec8;
        break;
    }
    case Family::kAdd:
        // ADD HL,rr is excluded here because it works on a pair; ADC and SBC have no fast form and
        // stay with Run.
        if (!pair(row.kind1, row.reg1) && byteRegister(sourceKind, source)) form = kFastAdd8;
        break;
    case Family::kSub: if (byteRegister(sourceKind, source)) form = kFastSub8; break;
    case Family::kCp: if (byteRegister(sourceKind, source)) form = kFastCp8; break;
    case Family::kAnd: if (byteRegister(sourceKind, source)) form = kFastAnd8; break;
    case Family::kOr: if (byteRegister(sourceKind, source)) form = kFastOr8; break;
    case Family::kXor: if (byteRegister(sourceKind, source)) form = kFastXor8; break;
    case Family::kJr: form = kFastJr; break;
    case Family::kDjnz: form = kFastDjnz; break;
    default: break;
    }
    if (form == kFastNone) return;
    // A range test on the enumerators, so the arithmetic and logic forms must stay together
    // between kFastAdd8 and kFastXor8.
    const bool arithmetic = form >= kFastAdd8 && form <= kFastXor8;
    d.fast = form;
    d.slot1 = row.reg1.slot;
    d.shift1 = row.reg1.shift;
    // Arithmetic forms always read their source through slot2, so "OR r", which names it first,
    // looks the same as "ADD A,r".
    d.slot2 = arithmetic ? source.slot : row.reg2.slot;
    d.shift2 = arithmetic ? source.shift : row.reg2.shift;
    d.conditional = row.conditional;
    // Two bits, as in RelativeTaken, since JR is the only fast form with a condition.
    d.condition = static_cast<uint8_t>((row.lastOpcode >> 3) & 3);
}

bool Cpu::Decode(uint32_t physical, DecodedInstruction& out) const {
    const Tables& t = kTables;
    // Uses Peek on physical addresses and wraps at the end of physical memory.
    auto byteAt = [&](uint32_t offset) {
        uint8_t value = 0;
        store_.Peek((physical + offset) & kPhysicalMask, value);
        return value;
    };
    const uint8_t first = byteAt(0);
    int row = t.first[first];
    if (row == kPrefixed) {
        const int group = GroupOf(first);
        row = t.page[group][byteAt(1)];
        // Offset 2 is the displacement, so the deciding opcode byte is at offset 3.
        if (row == kPrefixed) row = t.indexBits[first == kPrefixIx ? 0 : 1][byteAt(3)];
    }
    // out has not been touched up to here, so a failed decode leaves the caller's content as it
    // was.
    if (row < 0) return false;
    const ExecRow& info = t.rows[static_cast<size_t>(row)];
    uint32_t at = info.operandStart;
    uint16_t v1 = 0;
    uint16_t v2 = 0;
    // Operand bytes are low byte first. at then moves past operand 1, so LD (IX+5),12H, encoded DD
    // 36 05 12, gives v1 = 05H and v2 = 12H.
    if (info.bytes1 != 0) {
        v1 = byteAt(at);
        if (info.bytes1 == 2) v1 = static_cast<uint16_t>(v1 | (byteAt(at + 1) << 8));
        at += info.bytes1;
    }
    if (info.bytes2 != 0) {
        v2 = byteAt(at);
        if (info.bytes2 == 2) v2 = static_cast<uint16_t>(v2 | (byteAt(at + 1) << 8));
    }
    // Points into kTables, which lives as long as the program, so a kept decode does not own its
    // row.
    out.row = &info;
    out.index = static_cast<int16_t>(row);
    out.v1 = v1;
    out.v2 = v2;
    // The displacement counts as an operand byte, so DD CB d op gives 3 + 1 = 4.
    out.length = static_cast<uint8_t>(info.opcodeCount + info.bytes1 + info.bytes2);
    out.cycles = info.cycles;
    // A block repeat costs its base cycles per iteration; only conditional rows add their taken cycles.
    out.takenCycles = info.conditional ? info.takenCycles : 0;
    out.halt = info.family == Family::kHalt;
    out.fast = kFastNone;
    if (inlineForms_) ChooseFastForm(info, out);
    return true;
}

// d.row must be set, so this may follow only a successful decode.
void Cpu::RunRow(const DecodedInstruction& d) { ExecContext{*this, *d.row, d.v1, d.v2, d.length}.Run(); }

// length is written only on success; an unknown opcode returns false with nothing executed.
bool Cpu::ExecuteInstruction(uint32_t physical, uint32_t& length) {
    DecodedInstruction d;
    if (!Decode(physical, d)) return false;
    length = d.length;
    Execute(d);
    return true;
}

bool Cpu::DecodeAtPc(uint16_t pc, DecodedInstruction& d) {
    const uint32_t physical = TranslateAddress(pc);
    if (!Decode(physical, d)) {
        // A null row marks the entry as undecoded, so no row from an earlier use remains in a
        // reused d.
        d.row = nullptr;
        d.fast = kFastNone;
        return false;
    }
    // Writes to these pages retire the decode.
    store_.MarkCodePage(physical >> sim::kStorePageShift);
    // The last byte may lie on the next page, or on page 0 after the wrap. Without this mark, a
    // write to the instruction's tail would not retire the decode.
    store_.MarkCodePage(((physical + d.length - 1) & kPhysicalMask) >> sim::kStorePageShift);
    // pc and generation are filled in here and not by Decode, which knows only the physical
    // address.
    d.pc = pc;
    d.generation = store_.CodeGeneration();
    return true;
}

}  // namespace orvob
