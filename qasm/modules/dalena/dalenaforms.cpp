// DalenA operand forms: the source field of the arithmetic, load and stack
// instructions, the multiplier forms, LD by destination, PUSH and POP.
#include "qasm/modules/dalena/dalena.h"

namespace dalena {

namespace {

// Turns operand syntax into the bit fields of the instruction word. The handlers OR fields into
// out.w[0], which already holds the row's opcode, while POP overwrites it; they return 0, a
// message number or -1. Bits already read are usually merged before an error is returned, because
// finishStatement emits out.n units either way. LD to a bus register, arithmetic and PUSH share
// dalenaSource, and pointers behind @ or @@ go through readPointer. The helper here moves a bank
// digit to bit 8, so bank 1 becomes 0x0100.
std::uint16_t bankBits(std::int32_t bank) { return static_cast<std::uint16_t>(bank << 8); }

// "@" Pn:b with its post-modification: the pointer's number, bank and m.
struct Pointer {
    // The number fills the low bits and modify, already scaled to 4, 8 or 12, sits directly above
    // it, so the two are simply added: number 2 with + gives 6.
    std::uint16_t number = 0;
    std::int32_t bank = 0;
    std::int32_t modify = 0;
};

// After "@" or "@@": a pointer register, ":" and its bank, post-modification.
std::int32_t readPointer(Pointer& p) {
    const RegisterRow* r = peekRegister();
    // kErrIndirect comes back before anything is consumed or stored, and callers use it to skip
    // merging p. Later errors leave the parts read so far in p.
    if (!r || regClass(r) != kClassPointer) return kErrIndirect;
    p.number = regNumber(r);
    advance();
    std::int32_t e = readBank(&p.bank, false);
    if (e != 0) return e;
    return readPostModify(&p.modify);
}

}  // namespace

// Picks the encoding by the operand's first token. With load true the permission tests for @ and
// @@ are bypassed, but an immediate still obeys the permissions. Callers set out.n beforehand, and
// only an immediate changes it.
std::int32_t dalenaSource(const InstructionRow* row, Words& out, std::uint32_t permissions, bool load, bool destA) {
    const bool arith = row->pattern == 4;
    std::uint16_t& w = out.w[0];
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        advance();
        std::int32_t bank = 0;
        switch (regClass(r)) {
        case kClassBus: w |= n; return 0;
        case kClassData: {
            // The bank may be left out for a data register. Number n in bank 1 gives 0x0300 + n.
            const std::int32_t e = readBank(&bank, true);
            w |= static_cast<std::uint16_t>(0x0200 + bankBits(bank) + n);
            return e;
        }
        // Classes other than bus and data are encoded as pointers, whose bank is required: number
        // 1 in bank 1 gives 0x1301.
        default: {
            const std::int32_t e = readBank(&bank, false);
            w |= static_cast<std::uint16_t>(0x1200 + bankBits(bank) + n);
            return e;
        }
        }
    }
    if (tok() == kTokAt) {
        advance();
        const RegisterRow* r = peekRegister();
        if (r && regClass(r) == kClassData) {
            if (!load && !(permissions & kPermDataPointer)) return kErrNotAllowed;
            advance();
            std::int32_t bank = 0;
            const std::int32_t e = readBank(&bank, false);
            w |= static_cast<std::uint16_t>(0x0A00 + bankBits(bank) + regNumber(r));
            return e;
        }
        if (r && regClass(r) == kClassBus && regNumber(r) == kRegA) {
            if (!load && !(permissions & kPermAtA)) return kErrNotAllowed;
            if (load && destA) return kErrDestA;
            advance();
            w |= 0x4A00;
            return 0;
        }
        // What is left after @ must be a pointer, and readPointer rejects the rest. Number 2 in
        // bank 1 with + gives 0x0200 + 0x0100 + 4 + 2 = 0x0306.
        Pointer p;
        const std::int32_t e = readPointer(p);
        if (e == kErrIndirect) return e;
        w |= static_cast<std::uint16_t>(0x0200 + bankBits(p.bank) + p.modify + p.number);
        return e;
    }
    if (tok() == kTokAtAt) {
        if (!load && !(permissions & kPermDataPointer)) return kErrNotAllowed;
        advance();
        Pointer p;
        const std::int32_t e = readPointer(p);
        if (e == kErrIndirect) return e;
        // Differs from the single @ pointer form by 0x0800: number 1 in bank 0 with +LOOP gives
        // 0x0A0D.
        w |= static_cast<std::uint16_t>(0x0A00 + bankBits(p.bank) + p.modify + p.number);
        return e;
    }
    if (tok() == kTokPound) {
        advance();
        return readDalenAImmediate(out, permissions, 0);
    }
    // A plain expression: a direct data address.
    if (!arith) {
        // PUSH ends here with an error either way; the permission bit only selects the message.
        if (!load) return (permissions & kPermExpression) ? kErrOperand : kErrNotAllowed;
        if (!destA) return kErrOperand;
        // dalenaLoad has put A's number 3 in bits 4-7, which the 9-bit address overlaps. Without
        // this, address 0x004 would be stored as 0x034.
        w &= static_cast<std::uint16_t>(~0x00F0);
    }
    std::int32_t address = 0;
    const std::int32_t e = readDataAddress(&address);
    w |= static_cast<std::uint16_t>(0x0600 + address);
    return e;
}

std::int32_t dalenaMultiply(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    std::int32_t e = 0;
    std::int32_t on = -1;
    if (const RegisterRow* r = peekRegister()) {
        if (regClass(r) != kClassBus) return kErrNotRegister;
        const std::uint16_t n = regNumber(r);
        out.n = 1;
        // The register goes to bits 4-7, so X gives 0x0410. Word and size are set before the
        // checks below, so a register the row forbids still emits its unit along with the error.
        w |= static_cast<std::uint16_t>((n << 4) + 0x0400);
        if (n == kRegA && (row->word1 & 0x08)) return kErrFirstA;
        if (n == kRegX && (row->word1 & 0x02)) return kErrFirstX;
        if (n == kRegY && (row->word1 & 0x04)) return kErrFirstY;
        advance();
        if ((e = g_mi->MatchComma()) != 0) return e;
        if (tok() != kTokAt) return kErrOperand;
        advance();
        Pointer p;
        e = readPointer(p);
        if (e == kErrIndirect) return e;
        w |= static_cast<std::uint16_t>(p.modify + p.number);
        if (e != 0) return e;
        if (p.bank != 0) return kErrSecondBank0;
    } else if (tok() == kTokAt) {
        advance();
        Pointer first;
        e = readPointer(first);
        if (e == kErrIndirect) return e;
        out.n = 1;
        // The first pointer uses the upper nibble and the second the lower: number 1 with + makes
        // 0x1750, then number 2 with -LOOP adds 0x0A, together 0x175A.
        w |= static_cast<std::uint16_t>(0x1700 + (first.number << 4) + (first.modify << 4));
        if (e != 0) return e;
        // Banks are fixed by position, 1 for the first pointer and 0 for the second, so they are
        // checked but not merged.
        if (first.bank != 1) return kErrFirstBank1;
        if (tok() != kTokComma) return kErrComma;
        advance();
        if (tok() != kTokAt) return kErrOperand;
        advance();
        Pointer second;
        e = readPointer(second);
        if (e == kErrIndirect) return e;
        w |= static_cast<std::uint16_t>(second.modify + second.number);
        if (e != 0) return e;
        if (second.bank != 0) return kErrSecondBank0;
    } else {
        return kErrNotRegister;
    }
    if ((e = readOnOff(&on)) != 0) return e;
    // Without ON or OFF, bit 8 stays as built: the pointer pair's 0x1700 sets it, the register
    // form's 0x0400 does not. OFF turns 0x175A into 0x165A.
    if (on == 1) w |= 0x0100;
    if (on == 0) w &= static_cast<std::uint16_t>(~0x0100);
    return 0;
}

std::int32_t dalenaLoad(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    std::int32_t e = 0;
    // kPermShort is left out, so a # source for a bus register takes the two-word form.
    const std::uint32_t permissions = kPermLong | kPermDataPointer | kPermAtA;
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        const std::uint16_t cls = regClass(r);
        std::int32_t bank = 0;
        advance();
        out.n = 1;
        if (cls == kClassBus) {
            if (n == kRegP) return kErrDestP;
            w |= static_cast<std::uint16_t>(n << 4);
            if ((e = g_mi->MatchComma()) != 0) return e;
            // The source is only peeked at, so forbidden pairs are caught before dalenaSource
            // consumes it.
            if (const RegisterRow* s = peekRegister(); s && regClass(s) == kClassBus) {
                const std::uint16_t m = regNumber(s);
                if (n >= kRegExt0 && m >= kRegExt0) return kErrBothExt;
                if (n == kRegSR && m == kRegSR) return kErrBothSR;
                if (n == kRegX && m == kRegX) return kErrBothX;
            }
            return dalenaSource(row, out, permissions, true, n == kRegA);
        }
        if ((e = readBank(&bank, false)) != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        if (cls == kClassData) {
            if (tok() == kTokPound) {
                advance();
                // 0x0C00 already holds the 0x0800 that readDalenAImmediate ORs in for the long
                // form.
                w |= static_cast<std::uint16_t>(0x0C00 + bankBits(bank) + n);
                return readDalenAImmediate(out, kPermLong, 7);
            }
            const RegisterRow* s = peekRegister();
            if (!s || regClass(s) != kClassBus) return kErrNotRegister;
            advance();
            w |= static_cast<std::uint16_t>(0x0400 + bankBits(bank) + (regNumber(s) << 4) + n);
            return 0;
        }
        // A pointer register: a bus register or a short data address.
        if (tok() == kTokPound) {
            advance();
            // The bank goes to bit 10 and the number to bits 8-9, leaving the low byte for the
            // address: number 2 in bank 1 gives 0x1E00.
            w |= static_cast<std::uint16_t>(0x1800 + (bank << 10) + (n << 8));
            ExprValue v{};
            if (g_mi->exprTypeEval(&v, bank ? 4 : 2) != 0) return -1;
            if (v.kind == 0) {
                g_mi->yyerror1(kErrOperand);
                return 0;
            }
            if (v.kind == 1) {
                if (v.type != 1 && v.type != 6 && v.type != 7 && v.type != 8) return kErrOperand;
                // Bank 1 accepts values up to 511, yet only the low byte is stored: 0x134 becomes
                // 0x34, with the bank already in bit 10.
                if (v.value > (bank ? 511 : 255)) return kErrBankRange;
                w |= static_cast<std::uint16_t>(v.value & 0xFF);
                return 0;
            }
            if (v.kind > 5) return kErrOperand;
            // The size is settled at one word, so the first pass can stop before the address is
            // matched.
            if (!passTwo()) return 0;
            e = g_mi->MatchAddress(&v, 8, 0);
            w |= static_cast<std::uint16_t>(v.value & 0xFF);
            return e;
        }
        const RegisterRow* s = peekRegister();
        if (!s || regClass(s) != kClassBus) return kErrNotRegister;
        advance();
        w |= static_cast<std::uint16_t>(0x1400 + bankBits(bank) + (regNumber(s) << 4) + n);
        return 0;
    }
    if (tok() == kTokAt) {
        advance();
        const RegisterRow* r = peekRegister();
        if (!r || regClass(r) != kClassPointer) return kErrIndirect;
        Pointer p;
        e = readPointer(p);
        out.n = 1;
        // Destination bits go in first; the source then adds 0x0C00 for an immediate or 0x0400 for
        // a bus register.
        w |= static_cast<std::uint16_t>(bankBits(p.bank) + p.modify + p.number);
        if (e != 0) return e;
        if ((e = g_mi->MatchComma()) != 0) return e;
        if (tok() == kTokPound) {
            advance();
            w |= 0x0C00;
            return readDalenAImmediate(out, kPermLong, 0);
        }
        const RegisterRow* s = peekRegister();
        if (!s) return kErrNotRegister;
        if (regClass(s) != kClassBus) return kErrOperand;
        advance();
        w |= static_cast<std::uint16_t>(0x0400 + (regNumber(s) << 4));
        return 0;
    }
    // These tokens cannot begin a destination. out.n is still 0, so no unit is emitted.
    if (tok() == kTokPound || tok() == kTokAtAt) return kErrOperand;
    // A direct data address, stored from A.
    std::int32_t address = 0;
    e = readDataAddress(&address);
    out.n = 1;
    // The source A gets no field of its own and is only checked below; address 0x123 gives 0x0F23.
    w |= static_cast<std::uint16_t>(0x0E00 + address);
    if (e != 0) return e;
    if ((e = g_mi->MatchComma()) != 0) return e;
    const RegisterRow* a = nullptr;
    return readARegister(kClassBus, &a);
}

std::int32_t dalenaStack(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    out.n = 1;
    // A row with a nonzero word2 pushes a source; zero selects the POP path below.
    if (row->word2 != 0) return dalenaSource(row, out, static_cast<std::uint32_t>(row->word1) | row->word2, false, false);
    // POP: LD destination, STACK.
    if (const RegisterRow* r = peekRegister()) {
        const std::uint16_t n = regNumber(r);
        advance();
        std::int32_t bank = 0;
        switch (regClass(r)) {
        // The word replaces the opcode, with STACK's number 5 in the source field: popping A gives
        // 0x0035.
        case kClassBus: w = static_cast<std::uint16_t>((n << 4) + kRegStack); return 0;
        case kClassData: {
            const std::int32_t e = readBank(&bank, true);
            // 0x0450 is the 0x0400 that dalenaLoad uses for a bus source plus STACK's 5 in bits
            // 4-7; 0x1450 below is built the same way from 0x1400.
            w = static_cast<std::uint16_t>(0x0450 + bankBits(bank) + n);
            return e;
        }
        default: {
            const std::int32_t e = readBank(&bank, false);
            w = static_cast<std::uint16_t>(0x1450 + bankBits(bank) + n);
            return e;
        }
        }
    }
    if (tok() == kTokAt) {
        advance();
        const RegisterRow* r = peekRegister();
        // Another kind of register is refused here, while no register at all goes on to
        // readPointer and its kErrIndirect.
        if (r && regClass(r) != kClassPointer) return kErrNotAllowed;
        Pointer p;
        const std::int32_t e = readPointer(p);
        if (e == kErrIndirect) return e;
        w = static_cast<std::uint16_t>(0x0450 + bankBits(p.bank) + p.modify + p.number);
        return e;
    }
    return kErrNotAllowed;
}

}  // namespace dalena
