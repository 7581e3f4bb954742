// Operand readers of the Velk instruction set and the placement of their
// values into instruction fields, relocatable ones through the core's field
// checks in pass 2.
#include "qasm/modules/velk/velk.h"

namespace velk {

namespace {

constexpr std::uint8_t kWorkingBase = 0xE0;

// Kind 1 is shared by absolute numbers and registers; the type separates them, with these four
// taken as numbers and 12, plus a pointer, as a register.
bool integerType(std::uint8_t type) { return type == 1 || type == 6 || type == 7 || type == 8; }
bool isRegisterValue(const ExprValue& v) { return v.kind == 1 && v.type == 12 && v.pointer; }
// Relocatable, external and difference values: stored now, checked in pass 2.
bool deferredKind(std::uint8_t kind) { return kind >= 2 && kind <= 5; }

std::int32_t evaluate(ExprValue* v) { return g_mi->expressioneval(v) != 0 ? kReported : 0; }
std::int32_t evaluateIn(ExprValue* v, std::uint8_t mask) { return g_mi->exprTypeEval(v, mask) != 0 ? kReported : 0; }

// A register expected where the value is still undefined: reported at once,
// assembled as 0, the statement goes on.
void undefinedRegister(RegOperand* op, RegForm form) {
    g_mi->yyerror1(kErrInvalidOperand);
    op->form = form;
    op->byte = form == RegForm::Address ? 0 : kWorkingBase;
    op->relocatable = false;
}

// Tells a "(" that follows a complete term, which opens an index, from one after an operator,
// which only groups.
bool endsTerm(std::int16_t t) {
    switch (t) {
    case tokName:
    case tokScopedName:
    case tokExternName:
    case tokLocalRef:
    case tokSymbol:
    case tokRegister:
    case tokInteger:
    case tokFloat:
    case tokString:
    case tokDollar:
    case tokRParen: return true;
    default: return false;
    }
}

// What is left of an expression whose evaluation stopped at an error: up to
// the comma, the end, or the "(" of an index after a whole term.
void skipRestOfExpression() {
    int depth = 0;
    bool afterTerm = false;
    // In x+(y)(r) the first "(" follows "+", so it raises the depth; its ")" brings the depth back
    // to 0 and counts as the end of a term, and the second "(" stops the loop with that token
    // still current. A comma inside parentheses is passed over.
    while (!atEnd()) {
        const std::int16_t t = tok();
        if (depth == 0 && t == tokComma) return;
        if (t == tokLParen) {
            if (depth == 0 && afterTerm) return;
            ++depth;
        } else if (t == tokRParen && depth > 0) {
            --depth;
        }
        afterTerm = endsTerm(t);
        advance();
    }
}

// A register operand whose evaluation failed (reported by the evaluator):
// taken as the still undefined value of pass 1, and the statement read on
// past it as pass 1 read it, so that it keeps pass 1's form and size and
// reports nothing more.
std::int32_t failedRegister(RegOperand* op, RegForm form) {
    skipRestOfExpression();
    op->form = form;
    op->byte = form == RegForm::Address ? 0 : kWorkingBase;
    op->relocatable = false;
    // The 0 returned below lets the handler complete its form; the flag carries the failure to
    // finish, which makes it kReported.
    g_statementReported = true;
    return 0;
}

// The expression after ".R": a working register by its number.
std::int32_t readDotR(RegOperand* op) {
    advance();
    ExprValue v{};
    if (evaluate(&v) != 0) return failedRegister(op, RegForm::Working);
    op->form = RegForm::Working;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, RegForm::Working);
        return 0;
    }
    if (isRegisterValue(v)) {
        const RegisterRow* r = v.reg();
        // A pair name is refused after ".R"; a named register counts by the low four bits of its
        // number, so 25h becomes E5h.
        if (regClass(r) != kRegWorking && regClass(r) != kRegNamed) return kErrExpectedRegister;
        op->byte = static_cast<std::uint8_t>(kWorkingBase | (regNumber(r) & 0x0F));
        return 0;
    }
    if (!integerType(v.type)) return kErrExpectedRegister;
    if (v.kind == 1) {
        std::int32_t value = 0;
        // The number is checked against eight bits but only four are kept: 13h passes and gives
        // register 3, byte E3h.
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
        op->byte = static_cast<std::uint8_t>(kWorkingBase | (value & 0x0F));
        return 0;
    }
    if (!deferredKind(v.kind)) return kErrExpectedRegister;
    // A provisional register for pass 1; the stored value lets the placers work out the final one
    // in pass 2.
    op->byte = static_cast<std::uint8_t>(kWorkingBase | (v.value & 0x0F));
    op->value = v;
    op->relocatable = true;
    return 0;
}

// The expression after ".RR" (also ".ER" where a pair may stand): an even
// working-register pair.
std::int32_t readDotRR(RegOperand* op) {
    advance();
    ExprValue v{};
    if (std::int32_t e = evaluate(&v)) return e;
    op->form = RegForm::Pair;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, RegForm::Pair);
        return 0;
    }
    std::uint8_t number = 0;
    if (isRegisterValue(v)) {
        const RegisterRow* r = v.reg();
        if (regClass(r) != kRegPair && regClass(r) != kRegNamed) return kErrExpectedRegisterPair;
        number = static_cast<std::uint8_t>(regNumber(r) & 0x0F);
    } else if (integerType(v.type) && v.kind == 1) {
        std::int32_t value = 0;
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
        number = static_cast<std::uint8_t>(value & 0x0F);
    } else if (integerType(v.type) && deferredKind(v.kind)) {
        // The low bit is masked away because the value is not final yet, so the even test below
        // cannot refuse it.
        number = static_cast<std::uint8_t>(v.value & 0x0E);
        op->value = v;
        op->relocatable = true;
    } else {
        return kErrExpectedRegisterPair;
    }
    if (number & 1) return kErrRegisterPairAtEvenAddress;
    op->byte = static_cast<std::uint8_t>(kWorkingBase | number);
    return 0;
}

// How a pair name is taken where a register-file address may stand: as an error, as a pair, or as
// the plain address E0h + number. The form matters later, since the LDX handlers choose their
// opcode by it.
enum class PairNames { Refuse, AsPair, AsAddress };

// Reader 1 without ".R": a register-file address, a working register by
// name, and (for the LDX readers) a pair name.
std::int32_t readRegisterExpression(RegOperand* op, PairNames pairs) {
    ExprValue v{};
    if (evaluateIn(&v, kClassRegisterFile) != 0) return failedRegister(op, RegForm::Address);
    op->form = RegForm::Address;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, RegForm::Address);
        return 0;
    }
    // Of the deferred kinds only 2 and 3 get past this test, so the integer branch at the end
    // needs no further check of the kind.
    if (v.kind >= 4) return kErrExpectedRegister;
    if (isRegisterValue(v)) {
        const RegisterRow* r = v.reg();
        switch (regClass(r)) {
        case kRegWorking:
            op->form = RegForm::Working;
            op->byte = static_cast<std::uint8_t>(kWorkingBase + regNumber(r));
            return 0;
        case kRegNamed: op->byte = static_cast<std::uint8_t>(regNumber(r)); return 0;
        case kRegPair:
            if (pairs == PairNames::Refuse) return kErrExpectedRegister;
            op->form = pairs == PairNames::AsPair ? RegForm::Pair : RegForm::Address;
            op->byte = static_cast<std::uint8_t>(kWorkingBase + regNumber(r));
            return 0;
        default: return kErrExpectedRegister;
        }
    }
    if (!integerType(v.type)) return kErrExpectedRegister;
    if (v.kind == 1) {
        std::int32_t value = 0;
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
        op->byte = static_cast<std::uint8_t>(value);
        return 0;
    }
    op->byte = static_cast<std::uint8_t>(v.value);
    op->value = v;
    op->relocatable = true;
    return 0;
}

// v is a copy that check may change; the result is read back from it, and the caller's stored
// value stays as it was. pos is the byte's index within the instruction. A failed check gives 0 in
// *out.
std::int32_t placeChecked(ExprValue v, std::int32_t pos, std::int32_t (*check)(ExprValue&, std::int32_t), std::int32_t* out) {
    const std::int32_t e = check(v, pos);
    *out = e == 0 ? v.value : 0;
    return e;
}

}  // namespace

// Folds an absolute number into width bits, with a range that depends on the type. At width 8,
// type 1 takes -128 to 255, so -1 becomes FFh and 256 fails. *out is written only on success.
std::int32_t checkAbsoluteField(const ExprValue& v, int width, std::int32_t* out) {
    const std::int64_t mask = (std::int64_t{1} << width) - 1;
    const std::int64_t low = -(std::int64_t{1} << (width - 1));
    const std::int64_t value = v.value;
    switch (v.type) {
    case 1:
        if (value < low || value > mask) return kErrOperandOutRange;
        break;
    case 6:
        if (value < 0 || value > mask) return kErrOperandOutRange;
        break;
    case 8:
        // Only the low 16 bits are compared, so higher bits are ignored: 10012h passes at width 8
        // as 12h, 100h fails.
        if ((value & 0xFFFF) > mask) return kErrOperandOutRange;
        break;
    // No range test; the mask below cuts 1234h to 34h at width 8.
    case 7: break;
    default: return kErrInvalidOperand;
    }
    *out = static_cast<std::int32_t>(value & mask);
    return 0;
}

std::int32_t readRegister(RegOperand* op) {
    if (tok() == kTokDotR) return readDotR(op);
    return readRegisterExpression(op, PairNames::Refuse);
}

namespace {

// A plain expression that must name a register of class `cls`.
std::int32_t readNamed(RegOperand* op, RegForm form, std::uint16_t cls, std::int32_t error) {
    // Numbers and relocatable values fail in this reader, since only a register of the wanted
    // class passes; the error is the caller's, so the message fits the operand.
    ExprValue v{};
    if (std::int32_t e = evaluate(&v)) return e;
    op->form = form;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, form);
        return 0;
    }
    if (!isRegisterValue(v) || regClass(v.reg()) != cls) return error;
    op->byte = static_cast<std::uint8_t>(kWorkingBase + regNumber(v.reg()));
    return 0;
}

}  // namespace

std::int32_t readWorking(RegOperand* op) {
    if (tok() == kTokDotR) return readDotR(op);
    return readNamed(op, RegForm::Working, kRegWorking, kErrExpectedWorkingRegister);
}

std::int32_t readWorkingPair(RegOperand* op) {
    if (tok() == kTokDotRR) return readDotRR(op);
    return readNamed(op, RegForm::Pair, kRegPair, kErrExpectedWorkingRegisterPair);
}

// Takes more than readWorkingPair: a named register or an absolute number may also name the pair,
// as long as its byte is even. 40h passes as it is, 41h is refused.
std::int32_t readIndirectPair(RegOperand* op) {
    if (tok() == kTokDotRR) return readDotRR(op);
    ExprValue v{};
    if (std::int32_t e = evaluateIn(&v, kClassRegisterFile)) return e;
    op->form = RegForm::Pair;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, RegForm::Pair);
        return 0;
    }
    std::uint8_t byte = 0;
    if (isRegisterValue(v)) {
        const RegisterRow* r = v.reg();
        if (regClass(r) == kRegPair)
            byte = static_cast<std::uint8_t>(kWorkingBase + regNumber(r));
        else if (regClass(r) == kRegNamed)
            byte = static_cast<std::uint8_t>(regNumber(r));
        else
            return kErrExpectedRegisterPair;
    } else if (integerType(v.type) && v.kind == 1) {
        std::int32_t value = 0;
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
        byte = static_cast<std::uint8_t>(value);
    } else if (integerType(v.type) && deferredKind(v.kind)) {
        // The form becomes Address so that placeAddress checks the value as a whole byte and does
        // not put the E0h base on it. This path returns ahead of the even test, the value not
        // being final.
        op->form = RegForm::Address;
        op->byte = static_cast<std::uint8_t>(v.value);
        op->value = v;
        op->relocatable = true;
        return 0;
    } else {
        return kErrExpectedRegisterPair;
    }
    if (byte & 1) return kErrRegisterPairAtEvenAddress;
    op->byte = byte;
    return 0;
}

// For operands where either kind may come first; the form handed back tells handleLoadIncrement
// which way the transfer goes.
std::int32_t readWorkingOrPair(RegOperand* op) {
    if (tok() == kTokDotR) return readDotR(op);
    if (tok() == kTokDotRR || tok() == kTokDotER) return readDotRR(op);
    ExprValue v{};
    if (std::int32_t e = evaluate(&v)) return e;
    op->relocatable = false;
    if (v.kind == 0) {
        undefinedRegister(op, RegForm::Working);
        return 0;
    }
    if (!isRegisterValue(v)) return kErrExpectedWorkingRegisterPair;
    const RegisterRow* r = v.reg();
    if (regClass(r) == kRegWorking)
        op->form = RegForm::Working;
    else if (regClass(r) == kRegPair)
        op->form = RegForm::Pair;
    else
        return kErrExpectedWorkingRegisterPair;
    op->byte = static_cast<std::uint8_t>(kWorkingBase + regNumber(r));
    return 0;
}

// Writes the byte at pos itself but leaves in.n alone, so the length is the caller's to set.
std::int32_t readImmediate(Insn& in, std::int32_t pos) {
    if (std::int32_t e = g_mi->MatchPound()) return e;
    if (tok() == kTokDotWRG) {
        // A register's group, optionally with a 4-bit value in the low nibble.
        advance();
        const bool paren = tok() == tokLParen;
        if (paren) advance();
        RegOperand reg;
        if (std::int32_t e = readRegister(&reg)) return e;
        if (paren)
            if (std::int32_t e = g_mi->MatchRParen()) return e;
        std::int32_t low = 0;
        // Whatever is left after the register is taken as the low value; with nothing left it is
        // 0. An undefined value also leaves 0.
        if (!atEnd()) {
            ExprValue v{};
            if (std::int32_t e = evaluate(&v)) return e;
            if (v.kind == 1) {
                if (std::int32_t e = checkAbsoluteField(v, 4, &low)) return e;
            } else if (deferredKind(v.kind) && integerType(v.type)) {
                if (passTwo())
                    if (std::int32_t e = placeChecked(v, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchAddress(&x, 4, p); }, &low))
                        return e;
            } else if (v.kind != 0) {
                return kErrInvalidOperand;
            }
        }
        // Register byte 35h with low value 2 gives 32h: the group is the high nibble, and the
        // register's own low nibble is dropped.
        std::uint8_t group = static_cast<std::uint8_t>(reg.byte & 0xF0);
        if (reg.relocatable && passTwo()) {
            std::int32_t top = 0;
            if (std::int32_t e = placeChecked(reg.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, -4, p, 4); }, &top))
                return e;
            group = static_cast<std::uint8_t>((top & 0x0F) << 4);
        }
        in.b[pos] = static_cast<std::uint8_t>(group | (low & 0x0F));
        return 0;
    }
    ExprValue v{};
    if (std::int32_t e = evaluate(&v)) return e;
    if (isRegisterValue(v)) {
        // A register name stands for its bare number here, without the E0h base: working register
        // 3 gives 03h.
        in.b[pos] = static_cast<std::uint8_t>(regNumber(v.reg()));
        return 0;
    }
    if (v.kind == 1 && integerType(v.type)) {
        std::int32_t value = 0;
        if (std::int32_t e = checkAbsoluteField(v, 8, &value)) return e;
        in.b[pos] = static_cast<std::uint8_t>(value);
        return 0;
    }
    if (!deferredKind(v.kind) || v.type > 8) return kErrInvalidOperand;
    // Pass 1 leaves the byte as it was; only the length matters until the value is final.
    if (!passTwo()) return 0;
    std::int32_t value = 0;
    const std::int32_t e = placeChecked(v, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchAddress(&x, 8, p); }, &value);
    in.b[pos] = static_cast<std::uint8_t>(value);
    return e;
}

// Sorts the operand into two cases: working is set and r holds the number, or working is clear and
// address holds 12 bits. Callers test working before they use either.
std::int32_t readExtended(ExtendedOperand* op) {
    if (tok() == kTokDotR) {
        RegOperand r;
        if (std::int32_t e = readDotR(&r)) return e;
        op->working = true;
        op->r = r.number();
        return 0;
    }
    ExprValue v{};
    if (std::int32_t e = evaluateIn(&v, kClassRegisterFile)) return e;
    op->working = false;
    op->relocatable = false;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrInvalidOperand);
        op->address = 0;
        return 0;
    }
    if (isRegisterValue(v)) {
        const RegisterRow* r = v.reg();
        if (regClass(r) == kRegWorking) {
            op->working = true;
            op->r = static_cast<std::uint8_t>(regNumber(r));
            return 0;
        }
        if (regClass(r) != kRegNamed) return kErrExpectedRegister;
        op->address = regNumber(r);
        return 0;
    }
    if (!integerType(v.type)) return kErrExpectedRegister;
    if (v.kind == 1) {
        std::int32_t value = 0;
        if (std::int32_t e = checkAbsoluteField(v, 12, &value)) return e;
        op->address = static_cast<std::uint16_t>(value);
        return 0;
    }
    if (!deferredKind(v.kind)) return kErrExpectedRegister;
    op->address = static_cast<std::uint16_t>(v.value & 0x0FFF);
    op->value = v;
    op->relocatable = true;
    return 0;
}

// The form returned steers the LDX handlers: Pair for ".RR" or a bare pair name, Working for ".R"
// or a bare working name, Address for numbers and named registers. After ".ER" a pair name counts
// as its address instead.
std::int32_t readLdxIndirect(RegOperand* op) {
    switch (tok()) {
    case kTokDotR: return readDotR(op);
    case kTokDotRR: return readDotRR(op);
    case kTokDotER: advance(); return readRegisterExpression(op, PairNames::AsAddress);
    default: return readRegisterExpression(op, PairNames::AsPair);
    }
}

std::int32_t readShortTarget(std::int32_t length, std::uint8_t* out) {
    ExprValue v{};
    if (std::int32_t e = evaluateIn(&v, kClassRom)) return e;
    SectionRecord* s = currentSection();
    // The distance must be known at once: an absolute number serves only in an absolute section,
    // and a kind 2 value only in the current one.
    const bool usable = (v.kind == 1 && integerType(v.type) && sectionAbsolute()) || (v.kind == 2 && v.section == s);
    if (!usable) return kErrInvalidOperand;
    // Counted from the end of the instruction, in 64 bits so that it cannot wrap. At location 100h
    // and length 2, a target of FEh gives FEh - 102h = -4, stored as FCh.
    const std::int64_t d = static_cast<std::int64_t>(v.value) - (static_cast<std::int64_t>(sectionView(s)->location) + length);
    if (d < -128 || d > 127) return kErrEffectiveAddressOperandOutRange;
    *out = static_cast<std::uint8_t>(d);
    return 0;
}

std::int32_t readAddress(Insn& in, std::int32_t pos, bool signedWords) {
    ExprValue v{};
    if (std::int32_t e = evaluateIn(&v, kClassRom)) return e;
    std::int32_t value = 0;
    if (v.kind == 0) {
        value = 0;  // pass 1: a label further on
    } else if (v.kind == 1) {
        if (!integerType(v.type)) return kErrInvalidOperand;
        // checkAbsoluteField would let type 1 run up to 65535; with signedWords it stops at 32767.
        if (signedWords && v.type == 1 && (v.value < -32768 || v.value > 32767)) return kErrOperandOutRange;
        if (std::int32_t e = checkAbsoluteField(v, 16, &value)) return e;
    } else if (deferredKind(v.kind) && v.type >= 1 && v.type <= 8) {
        if (passTwo()) {
            const std::int32_t e = placeChecked(v, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchAddress(&x, 16, p); }, &value);
            if (e) return e;
        }
    } else {
        return kErrInvalidOperand;
    }
    // High byte first: 1234h is stored as 12 34.
    in.b[pos] = static_cast<std::uint8_t>(value >> 8);
    in.b[pos + 1] = static_cast<std::uint8_t>(value);
    return 0;
}

void placeAddress(Insn& in, std::int32_t pos, RegOperand& op) {
    std::uint8_t byte = op.byte;
    if (op.relocatable && passTwo()) {
        std::int32_t value = 0;
        // An address is checked as a full byte. A register is checked as four bits and gets the
        // E0h base back, so value 3 becomes E3h. A failed check gives 0 or E0h.
        if (op.form == RegForm::Address) {
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchAddress(&x, 8, p); }, &value);
            byte = static_cast<std::uint8_t>(value);
        } else {
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, 4, p, 0); }, &value);
            byte = static_cast<std::uint8_t>(kWorkingBase | (value & 0x0F));
        }
    }
    in.b[pos] = byte;
}

// Used by the LDX forms. Unlike in placeAddress, register forms are checked at eight bits too, and
// the result is stored whole.
void placeWholeByte(Insn& in, std::int32_t pos, RegOperand& op) {
    std::uint8_t byte = op.byte;
    if (op.relocatable && passTwo()) {
        std::int32_t value = 0;
        if (op.form == RegForm::Address)
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchAddress(&x, 8, p); }, &value);
        else
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, 8, p, 8); }, &value);
        byte = static_cast<std::uint8_t>(value);
    }
    in.b[pos] = byte;
}

// ORs its half into the byte, so that half must be 0 beforehand: 0Ch with register 3 high becomes
// 3Ch. The last number given to MatchRegAddr is 4 for the high half and 0 for the low one.
void placeNibble(Insn& in, std::int32_t pos, RegOperand& op, bool high) {
    std::uint8_t nibble = op.number();
    if (op.relocatable && passTwo()) {
        std::int32_t value = 0;
        if (high)
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, 4, p, 4); }, &value);
        else
            placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, 4, p, 0); }, &value);
        nibble = static_cast<std::uint8_t>(value & 0x0F);
    }
    in.b[pos] = static_cast<std::uint8_t>(in.b[pos] | (high ? nibble << 4 : nibble));
}

// The pair goes into the low nibble, next to a register that placeNibble puts in the high one:
// register 3 with pair 6 gives 36h.
void placePairNibble(Insn& in, std::int32_t pos, RegOperand& op) {
    std::uint8_t nibble = op.number();
    if (op.relocatable && passTwo()) {
        std::int32_t value = 0;
        placeChecked(op.value, pos, [](ExprValue& x, std::int32_t p) { return g_mi->MatchRegAddr(&x, 3, p, 0); }, &value);
        nibble = static_cast<std::uint8_t>(value & 0x0F);
    }
    in.b[pos] = static_cast<std::uint8_t>(in.b[pos] | nibble);
}

}  // namespace velk
