// Statement services and the operand readers DalenA and Mirrix share:
// registers, bank digits, DalenA post-modification, immediates and the
// direct and program addresses.
#include "qasm/modules/dalena/dalena.h"

#include "qasm/modules/common/moduleframe.h"

namespace dalena {

namespace {

// Reads single operands for the form handlers and wraps the host's lexer, evaluator and emitter
// calls behind g_mi, which must be set first. Readers return 0, a message number, or -1 after a
// failed evaluation or a message already sent. The immediate and address readers store a known
// value at once and leave other accepted kinds to MatchAddress in the second pass; the size is
// settled without waiting for it.
constexpr std::uint32_t kLexPlainNames = 0x20;  // names come without register or condition lookup
constexpr std::uint32_t kForward = 0x01;

const RegisterRow* symbolRegister(const SymbolRecord* s) { return modulecommon::registerOfSymbol(s); }

}  // namespace

bool passTwo() { return g_mi->passWords->pass >= 2; }
std::int16_t tok() { return *g_mi->token; }
void advance() { g_mi->yyadvance(); }
bool atEnd() { return tok() == kTokEos || tok() == -1; }

void advancePlain() {
    *g_mi->lexFlags |= kLexPlainNames;
    // The flag is held for this one advance, so later tokens are looked up as registers and
    // conditions again.
    g_mi->yyadvance();
    *g_mi->lexFlags &= ~kLexPlainNames;
}

void defineLabel(StatementLabel* label) { modulecommon::defineStatementLabel(g_mi, label); }

// Units go out before the result is looked at, so a failed operand still occupies out.n units.
// Extra text is only warned about when the operands succeeded.
void finishStatement(const Words& out, std::int32_t result) {
    modulecommon::emitUnits(g_mi, out.n, out.w);
    if (result != 0)
        g_mi->yyerror1(result);
    else if (!atEnd())
        g_mi->yywarning1(kWarnExtra);
}

const RegisterRow* peekRegister() {
    if (tok() == kTokRegister) return g_mi->value->asPtr<const RegisterRow>();
    // A symbol gives null unless it is absolute and of register type. Whether it is defined yet in
    // this pass is left to readRegisterOperand.
    if (tok() == kTokSymbol) return symbolRegister(g_mi->value->asPtr<SymbolRecord>());
    return nullptr;
}

std::int32_t readRegisterOperand(const RegisterRow** reg) {
    const RegisterRow* r = nullptr;
    if (tok() == kTokRegister) {
        r = g_mi->value->asPtr<const RegisterRow>();
    } else {
#ifdef DALENA_EARLIER_INTERFACE
        // The earlier revision takes a register name or register symbol only.
        SymbolRecord* s = tok() == kTokSymbol ? g_mi->value->asPtr<SymbolRecord>() : nullptr;
        r = symbolRegister(s);
        if (!r) return kErrNotA;
#else
        SymbolRecord* s = nullptr;
        if (tok() == kTokSymbol)
            s = g_mi->value->asPtr<SymbolRecord>();
        else if (tok() == kTokName)
            s = g_mi->symLabelRefer(SymbolKey{4u, g_mi->value->asPtr<const char>()});
        else
            return kErrNotA;
        r = symbolRegister(s);
        const SymbolView* view = s ? symbolView(s) : nullptr;
        // A symbol of nonzero kind that is no register gives 87; one of kind 0, or no symbol at
        // all, gives 95.
        if (!r) return view && view->kind != 0 ? kErrNotRegister : kErrNotA;
        // A register symbol's definition flags: set in the first and in the second pass.
        constexpr std::uint32_t kDefinedPass1 = 0x01;
        constexpr std::uint32_t kDefinedPass2 = 0x02;
        // Each pass tests its own flag, so a use ahead of the definition is still caught in the
        // second pass, when the first pass's flag is already set.
        const std::uint32_t defined = passTwo() ? kDefinedPass2 : kDefinedPass1;
        if (!(view->flags & defined)) {
            g_mi->yyerrors(kErrUndefinedRegister, view->name);
            // The symbol is consumed although it failed, and *reg stays unset.
            advance();
            return -1;
        }
#endif
    }
    *reg = r;
    advance();
    return 0;
}

std::int32_t readARegister(std::uint16_t cls, const RegisterRow** reg) {
    const RegisterRow* r = peekRegister();
    // A wrong register is refused while still unconsumed. Null goes on, because
    // readRegisterOperand may resolve a plain name or else picks the error.
    if (r && (regClass(r) != cls || regNumber(r) != kRegA)) return kErrNotA;
    const std::int32_t e = readRegisterOperand(reg);
    // Tested again for a plain name, which peekRegister does not resolve.
    if (e == 0 && (regClass(*reg) != cls || regNumber(*reg) != kRegA)) return kErrNotA;
    return e;
}

std::int32_t readBank(std::int32_t* bank, bool optional) {
    *bank = 0;
    if (tok() != kTokColon) {
        if (optional) return 0;
        // The colon is known to be missing, so MatchColon's own result becomes the answer.
        return g_mi->MatchColon();
    }
    advance();
    // The colon is already consumed here, even when an optional bank turns out to be absent.
    if (tok() != kTokInteger) return optional ? 0 : kErrBank;
    return readBankLiteral(bank);
}

std::int32_t readBankLiteral(std::int32_t* bank) {
    *bank = 0;
    if (tok() != kTokInteger) return kErrBank;
    // The value is read before advancing. A digit out of range, such as 2, is consumed before the
    // error returns.
    const std::int32_t v = g_mi->value->asInt();
    advance();
    if (v < 0 || v > 1) return kErrBank;
    *bank = v;
    return 0;
}

std::int32_t readPostModify(std::int32_t* m) {
    static const char* const kLoop[] = {"LOOP", ""};
    *m = 0;
    if (tok() != kTokPlus && tok() != kTokMinus) return 0;
    // The sign is saved before the advance replaces the token.
    const bool plus = tok() == kTokPlus;
    advancePlain();
    std::int32_t which = 2;
    // The count of words goes in through which and the matched index comes out. A failure is
    // folded into 1, so only index 0 means LOOP.
    if (g_mi->MatchLiteral(kLoop, &which) != 0) which = 1;
    if (plus) {
        *m = which == 0 ? 12 : 4;
        return 0;
    }
    if (which != 0) return kErrPostDecrement;
    *m = 8;
    return 0;
}

std::int32_t readOnOff(std::int32_t* on) {
    // The order matters, since the matched index is handed back as the result: 0 for OFF, 1 for
    // ON.
    static const char* const kWords[] = {"OFF", "ON"};
    *on = -1;
    if (tok() != kTokComma) return 0;
    advancePlain();
    std::int32_t which = 2;
    if (g_mi->MatchLiteral(kWords, &which) != 0) return kErrOnOff;
    *on = which;
    return 0;
}

// As examples, 0.5 becomes 0x4000 and -0.25 becomes 0xE000.
std::int32_t fixedWord(double real, std::uint16_t* word) { return modulecommon::fixedToWord(g_mi, real, word) ? 0 : -1; }

std::int32_t readDalenAImmediate(Words& out, std::uint32_t permissions, std::uint8_t mask) {
    const bool shortOk = permissions & kPermShort;
    const bool longOk = permissions & kPermLong;
    if (!shortOk && !longOk) return kErrNotAllowed;
    // Two units are assumed up front, so errors keep the long size; only the short form below goes
    // back to one.
    if (longOk) out.n = 2;
    ExprValue v{};
    const int r = mask ? g_mi->exprTypeEval(&v, mask) : g_mi->expressioneval(&v);
    if (r != 0) return -1;
    if (v.kind == 0) {
        if (longOk) out.w[0] |= 0x0800;
        // Reported here and answered with 0, so finishStatement does not report it a second time.
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (v.type == 9) {
            if (!longOk) return kErrRange;
            out.w[0] |= 0x0800;
            std::uint16_t word = 0;
            if (fixedWord(v.real, &word) != 0) return -1;
            out.w[1] = word;
            return 0;
        }
        if (v.type != 1 && v.type != 6 && v.type != 7 && v.type != 8) return kErrOperand;
        const std::int32_t x = v.value;
        // A known value from 0 to 255 fits the low byte: 200 gives 0x18C8 in one unit. A value
        // flagged kForward is kept out of this form and goes long where that is permitted.
        if (shortOk && x >= 0 && x <= 255 && !(v.flags & kForward)) {
            out.w[0] |= static_cast<std::uint16_t>(0x1800 + x);
            out.n = 1;
            return 0;
        }
        if (!longOk) return kErrRange;
        out.w[0] |= 0x0800;
        // Type 1 may be written signed or unsigned, so -1 is stored as 0xFFFF; type 6 must not be
        // negative.
        if ((v.type == 1 && (x < -32768 || x > 65535)) || (v.type == 6 && (x < 0 || x > 0xFFFF))) return kErrRange;
        out.w[1] = static_cast<std::uint16_t>(x);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (longOk) {
        out.w[0] |= 0x0800;
        // Form bit and size are in place, so the first pass can stop. The second matches 16 bits
        // at offset 1, the extension word.
        if (!passTwo()) return 0;
        const std::int32_t m = g_mi->MatchAddress(&v, 16, 1);
        out.w[1] = static_cast<std::uint16_t>(v.value);
        return m;
    }
    // Only the short form is permitted here, so the address is matched as 8 bits within the first
    // word.
    out.w[0] |= 0x1800;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 8, 0);
    out.w[0] |= static_cast<std::uint16_t>(v.value & 0xFF);
    return m;
}

std::int32_t readDataAddress(std::int32_t* address) {
    *address = 0;
    ExprValue v{};
    // Mask 6 combines the 2 and 4 that dalenaLoad uses for pointers of bank 0 and bank 1.
    if (g_mi->exprTypeEval(&v, 6) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        if (v.type != 1 && v.type != 6 && v.type != 7 && v.type != 8) return kErrOperand;
        if (v.value < 0 || v.value > 511) return kErrRange;
        *address = v.value;
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    // The matched value is then cut to nine bits, so it cannot spill into the form bits that
    // callers add to it.
    const std::int32_t m = g_mi->MatchAddress(&v, 9, 0);
    *address = v.value & 0x1FF;
    return m;
}

std::int32_t readProgramAddress(Words& out) {
    // The caller has already set out.n to 2; clearing the extension word first means early returns
    // emit 0 there.
    out.w[1] = 0;
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, 1) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind == 1) {
        const std::int32_t x = v.value;
        switch (v.type) {
        case 1:
            if (x < -32768 || x > 65535) return kErrRange;
            break;
        case 6:
            if (x < 0 || x > 0xFFFF) return kErrRange;
            break;
        case 7: case 8: break;
        default: return kErrOperand;
        }
        out.w[1] = static_cast<std::uint16_t>(x);
        return 0;
    }
    if (v.kind > 5) return kErrOperand;
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchAddress(&v, 16, 1);
    out.w[1] = static_cast<std::uint16_t>(v.value);
    return m;
}

}  // namespace dalena
