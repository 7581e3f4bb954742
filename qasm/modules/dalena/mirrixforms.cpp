// Mirrix patterns 4, 5, 7, 10 and 11: arithmetic with its source modes, the
// multiplier forms, the single-operand instructions, MOVE, PUSH and POP.
#include "qasm/modules/dalena/mirrix.h"

namespace dalena::mirrix {

namespace {

// Encodes the operands of arithmetic, multiply, single-operand, move and stack statements into
// instruction words. Each handler finds the opcode already in out.w[0], reads operands from the
// token stream in source order, and adds the bits for the kind that readOperand reports. Forms
// with an extension word leave it to the address and immediate helpers, and forms through "@" Dn
// or "@@" Pn may need a prefix word in front. Because w refers to out.w[0], all instruction bits
// must be in place before prepend is called. Results are 0 or an error, with -1 where a message
// has already been issued.
bool isPointerMode(Kind k) {
    return k == Kind::Data || k == Kind::AtA || k == Kind::AtData || k == Kind::AtPointer || k == Kind::AtFrame ||
           k == Kind::AtPort || k == Kind::AtParam || k == Kind::AtAtPointer;
}

}  // namespace

// Keeps the condition aside until the source kind is known, because its bits go to different
// places: bits 0-3 for registers, addresses and immediates, bits 7-8 for pointer modes.
std::int32_t arithmetic(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    out.n = 1;
    const ConditionRow* cond = nullptr;
    if ((row->word1 & kFlagCondition) && tok() == kTokCondition) {
        cond = g_mi->value->asPtr<const ConditionRow>();
        advance();
        if (tok() == kTokComma) advance();
    }
    const RegisterRow* first = nullptr;
    std::int32_t e = readRegisterOperand(&first);
    if (e != 0) return e;
    if (regClass(first) != kClassReg) return kErrNotA;
    const std::uint16_t n = regNumber(first);
    // The first operand can only be register 0 or 1, and the row has a separate permission bit for
    // each. Register 1 then sets bit 11, 0x0800.
    if (n > 1 || !(row->word1 & (n == 0 ? kFlagFirstA : kFlagFirstAL))) return kErrOperand;
    w += static_cast<std::uint16_t>(n << 11);
    if ((e = g_mi->MatchComma()) != 0) return e;
    // Rows that can take a condition keep bits 0-3 free for it, so the source field moves up from
    // bit 2 to bit 4. The base p of the pointer modes moves too: 0x60 << 2 is 0x180 and 0x60 << 4
    // is 0x600.
    const std::int32_t s = (row->word1 & kFlagCondition) ? 4 : 2;
    const std::uint16_t p = static_cast<std::uint16_t>(0x60 << s);
    Operand op;
    ReadRules rules;
    rules.optionalBank = true;
    e = readOperand(op, rules);
    if (e != 0) return e;
    switch (op.kind) {
    case Kind::Register: w += static_cast<std::uint16_t>(op.number << s); break;
    case Kind::Data: w += static_cast<std::uint16_t>(p + 8 + op.number + op.bank); break;
    case Kind::Pointer: w += static_cast<std::uint16_t>((op.number + op.bank) << s); break;
    case Kind::Address:
        // This case returns from the switch, so it has to merge the condition itself; the code
        // after the switch is not reached. The immediate case does the same.
        w += static_cast<std::uint16_t>((0x50 << s) | (cond ? cond->code : 0));
        out.n = 2;
        return address(out, 1, true, 6);
    case Kind::Immediate: {
        std::uint16_t iw = row->word2;
        if (cond) {
            // A condition leaves the long form only.
            iw &= static_cast<std::uint16_t>(~0x9000);
            w |= cond->code;
        }
        return immediate(out, 0, iw, s);
    }
    case Kind::AtData:
    case Kind::AtAtPointer:
        // The word only says that the source is indirect; which register and bank it goes through
        // is carried by the prefix word added at the end.
        w += static_cast<std::uint16_t>(p + 0x38);
        break;
    // Post-modification runs from 0 to 6, so modify << 3 reaches at most 0x30. The next value,
    // 0x38, is left for the indirect and PAR forms.
    case Kind::AtPointer: w += static_cast<std::uint16_t>(op.number + op.bank + p + (op.modify << 3)); break;
    case Kind::AtPort: w += static_cast<std::uint16_t>(p + 0x40 + op.number); break;
    case Kind::AtParam: w += static_cast<std::uint16_t>(p + 0x38 + op.number); break;
    default: return kErrIndirect;
    }
    if (cond && isPointerMode(op.kind)) {
        // With a pointer source the condition sits in bits 7-8.
        if (cond->code >= 4) {
            g_mi->yyerrors(kErrCondition, cond->name);
            e = -1;
        } else {
            w += static_cast<std::uint16_t>(cond->code << 7);
        }
    } else if (cond) {
        w |= cond->code;
    }
    // Must come last: afterwards out.w[0], and with it w, is the prefix and no longer the
    // instruction.
    if (op.kind == Kind::AtData || op.kind == Kind::AtAtPointer) prepend(out, prefixWord(op));
    return e;
}

// Takes the first operand from bank 1 and the second from bank 0 when they are pointer or data
// operands. Errors from the first read are held in e until its bits are added, then stop the parse
// before the comma.
std::int32_t multiply(const InstructionRow*, Words& out) {
    std::uint16_t& w = out.w[0];
    Operand first;
    std::int32_t e = readOperand(first, ReadRules{});
    switch (first.kind) {
    case Kind::AtPointer:
        w += static_cast<std::uint16_t>((((first.number & 6) / 2) << 6) | (first.modify << 8) | 1);
        if (e == 0 && first.bank != 1) e = kErrFirstBank1;
        break;
    case Kind::Data:
        // Plain Dn is coded like a pointer with post-modification 1: 0x0100 equals 1 << 8, and
        // (number & 6) << 5 lands in the same bits 6-7 as the pointer form. Number 4 gives 0x80
        // either way.
        w += static_cast<std::uint16_t>(0x0100 + ((first.number & 6) << 5) + 1);
        if (e == 0 && first.bank != 1) e = kErrFirstBank1;
        break;
    case Kind::Pointer: w += static_cast<std::uint16_t>(0x0800 + ((first.number + first.bank) << 6)); break;
    case Kind::Register:
        if (first.cls > kClassParam) return kErrNotRegister;
        w += static_cast<std::uint16_t>(0x0800 + (first.number << 6));
        if (first.cls == kClassReg && first.number == kRegX) e = kErrFirstX;
        if (first.cls == kClassReg && first.number == kRegY) e = kErrFirstY;
        break;
    default: return kErrNotRegister;
    }
    out.n = 1;
    if (e != 0) return e;
    if ((e = g_mi->MatchComma()) != 0) return e;
    const bool at = tok() == kTokAt;
    const RegisterRow* r2 = at ? nullptr : peekRegister();
    // Checked by peeking, so a register of another class is refused before readOperand consumes
    // it.
    if (!at && (!r2 || regClass(r2) != kClassData)) return kErrNotRegister;
    Operand second;
    e = readOperand(second, ReadRules{});
    if (second.kind == Kind::AtPointer) {
        w += static_cast<std::uint16_t>((((second.number & 6) / 2) << 1) | (second.modify << 3));
    } else if (second.kind == Kind::Data) {
        // The same equivalence as in the first operand: 8 is post-modification 1 in bits 3-5.
        w += static_cast<std::uint16_t>(8 + (second.number & 6));
    } else {
        return e != 0 ? e : kErrIndirect;
    }
    if (e != 0) return e;
    if (second.bank != 0) return kErrSecondBank0;
    // -1 stands for no ON or OFF given. Bit 0 then keeps what the first operand left: set for
    // pointer and data forms, unchanged from the opcode for registers.
    std::int32_t on = -1;
    if ((e = readOnOff(&on)) != 0) return e;
    if (on == 1) w |= 1;
    if (on == 0) w &= static_cast<std::uint16_t>(~1);
    return 0;
}

// The row's flags decide which operand kinds are allowed, and a forbidden kind is reported ahead
// of an error from readOperand. The fixed 0x180-based values match those of arithmetic with a
// shift of 2.
std::int32_t singleOperand(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    out.n = 1;
    std::int32_t s = 2;
    std::int32_t e = 0;
    if (row->word1 & kFlagCondition) {
        s = 4;
        if (tok() == kTokCondition) {
            w |= g_mi->value->asPtr<const ConditionRow>()->code;
            advance();
            if ((e = g_mi->MatchComma()) != 0) return e;
        }
    }
    const std::uint16_t flags = row->word1;
    Operand op;
    ReadRules rules;
    rules.literalBank = true;
    rules.dalenaModify = true;
    e = readOperand(op, rules);
    auto permit = [&](std::uint16_t bit) { return (flags & bit) != 0; };
    switch (op.kind) {
    case Kind::Data:
        if (!permit(kFlagRegisters)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>(0x188 + (op.number & 7) + op.bank);
        return e;
    case Kind::Pointer:
        if (!permit(kFlagRegisters)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>((op.number + op.bank) << s);
        return e;
    case Kind::Register:
        if (!permit(kFlagRegisters)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>(op.number << s);
        return e;
    case Kind::Immediate: return immediate(out, 0, flags, 2);
    case Kind::Address:
        if (!permit(kFlagExpression)) return kErrNotAllowed;
        out.n = 2;
        return readProgramAddress(out);
    case Kind::AtData:
        if (!permit(kFlagDataPointers)) return kErrNotAllowed;
        w += 0x1B8;
        prepend(out, prefixWord(op));
        return e;
    case Kind::AtPointer:
        if (!permit(kFlagPointers)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>(0x180 + (op.number & 0x0F) + op.bank + (op.modify << 3));
        return e;
    case Kind::AtPort:
        if (!permit(kFlagPointers)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>(0x1C0 + op.number);
        return e;
    case Kind::AtParam:
        if (!permit(kFlagPointers)) return kErrNotAllowed;
        w += static_cast<std::uint16_t>(0x1B8 + op.number);
        return e;
    case Kind::AtAtPointer:
        if (!permit(kFlagDataPointers)) return kErrNotAllowed;
        // Unlike in arithmetic, "@@" Pn fits in a single word here. The bank moves up to bit 8 and
        // DalenA's post-modification is added unshifted, so number 2 in bank 1 without
        // modification gives 0x0B02.
        w += static_cast<std::uint16_t>(0x0A00 + op.number + (op.bank << 8) + op.modify);
        return e;
    default: return e != 0 ? e : kErrIndirect;
    }
}

// Packs two six-bit fields, the first operand at bit 6 and the second at bit 0. In each, the low
// three bits select the register and the upper three hold the mode: 0-6 for post-modification, 1
// also for plain Dn, and 7 for PAR. PAR1 as first operand gives 0x0E00 | 0x40 = 0x0E40.
std::int32_t move(const InstructionRow*, Words& out) {
    std::uint16_t& w = out.w[0];
    out.n = 1;
    std::int32_t pointerBanks[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        const std::int32_t shift = i == 0 ? 6 : 0;
        std::int32_t e = 0;
        if (i == 1 && (e = g_mi->MatchComma()) != 0) return e;
        if (tok() != kTokAt && !peekRegister()) return kErrSyntax;
        if (tok() != kTokAt && regClass(peekRegister()) != kClassData) return kErrIndirect;
        Operand op;
        e = readOperand(op, ReadRules{});
        switch (op.kind) {
        case Kind::AtPointer:
            w += static_cast<std::uint16_t>((((op.number & 7) + op.bank) << shift) | (op.modify << (shift + 3)));
            pointerBanks[i] = op.bank;
            break;
        case Kind::AtParam: w += static_cast<std::uint16_t>((7 << (shift + 3)) | (op.number << shift)); break;
        case Kind::Data: w += static_cast<std::uint16_t>((1 << (shift + 3)) | (((op.number & 7) + op.bank) << shift)); break;
        default: return e != 0 ? e : kErrIndirect;
        }
        if (e != 0) return e;
    }
    // Only pointer operands record a bank. The test for >= 0 keeps two operands without one, both
    // still -1, from counting as the same bank.
    if (pointerBanks[0] >= 0 && pointerBanks[0] == pointerBanks[1]) return kErrSameBank;
    return 0;
}

std::int32_t stack(const InstructionRow* row, Words& out) {
    std::uint16_t& w = out.w[0];
    out.n = 1;
    // word1 does double duty: nonzero marks the row as a push, and the same value is passed on as
    // the immediate rule.
    const bool push = row->word1 != 0;
    Operand op;
    std::int32_t e = readOperand(op, ReadRules{});
    switch (op.kind) {
    case Kind::Data: w += static_cast<std::uint16_t>(0x188 + (op.number & 7) + op.bank); return e;
    case Kind::Pointer: w += static_cast<std::uint16_t>((op.number + op.bank) << 2); return e;
    case Kind::Register:
        if (op.cls <= kClassParam) w += static_cast<std::uint16_t>(op.number << 2);
        return e;
    case Kind::Address:
        w += push ? 0x120 : 0x140;
        out.n = 2;
        return address(out, 1, false, 6);
    case Kind::Immediate:
        if (!push) return kErrNotAllowed;
        e = immediate(out, 0, row->word1, 16);
        // Has to follow immediate(), which chooses between the short and long form and shows the
        // choice through out.n.
        w += out.n == 2 ? 0x100 : 0x140;
        return e;
    case Kind::AtA:
    case Kind::AtData:
    case Kind::AtAtPointer:
        // The instruction's own word with the indirect mode after the prefix.
        w += 0x1B8;
        // prefixWord covers only "@" Dn and "@@" Pn, so the accumulator form supplies its own
        // constant.
        prepend(out, op.kind == Kind::AtA ? kPrefixA : prefixWord(op));
        return e;
    case Kind::AtPointer: w += static_cast<std::uint16_t>(0x180 + (op.number & 0x0F) + op.bank + (op.modify << 3)); return e;
    // The mask keeps the offset as six-bit two's complement: -1 becomes 0x3F and the sum 0xBF,
    // while -32 gives 0xA0.
    case Kind::AtFrame: w += static_cast<std::uint16_t>(0x80 + (op.number & 0x3F)); return e;
    case Kind::AtPort: w += static_cast<std::uint16_t>(0x1C0 + op.number); return e;
    case Kind::AtParam: w += static_cast<std::uint16_t>(0x1B8 + op.number); return e;
    default: return e != 0 ? e : kErrIndirect;
    }
}

}  // namespace dalena::mirrix
