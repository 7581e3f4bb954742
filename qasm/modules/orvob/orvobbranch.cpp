// Branches: JP, CALL, RET, JR and DJNZ, with the relaxation of JR into the
// long jump, and the optimiser the core runs between the passes.
#include "qasm/modules/orvob/orvob.h"

namespace orvob {

namespace {

constexpr std::uint8_t kClassRom = 8;

const SectionView* currentSection() { return sectionView(*g_mi->currentSection); }
bool inShortRange(std::int32_t d) { return d >= -128 && d <= 127; }
std::int32_t growth() { return g_adlMode == kAdlOn ? 2 : 1; }

// A condition operand and its comma; returns the condition code in *code.
std::int32_t readCondition(std::int32_t* code) {
    *code = g_mi->value->asPtr<const ConditionRow>()->code;
    advance();
    return g_mi->MatchComma();
}

}  // namespace

std::int32_t handleRet(const InstructionRow*, Insn& in) {
    advanceConditionsFirst();
    consumeDataSize();
    std::int32_t e = 0;
    std::uint8_t op = 0xC0;
    if (tok() == tokCondition) {
        op = static_cast<std::uint8_t>(0xC0 + 8 * g_mi->value->asPtr<const ConditionRow>()->code);
        advance();
    } else if (atEnd()) {
        op = 0xC9;
    } else {
        e = 58;
    }
    g_mi->omfEmitByte(op);
    in.emitted = true;
    return e;
}

std::int32_t handleJump(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    consumeDataSize();
    const bool isJp = rowOpcode(row) == 0xC2;
    std::uint8_t op = isJp ? 0xC3 : 0xCD;
    bool conditional = false;
    if (tok() == tokCondition) {
        std::int32_t cc = 0;
        const std::int32_t e = readCondition(&cc);
        op = static_cast<std::uint8_t>(rowOpcode(row) + 8 * cc);
        conditional = true;
        if (e != 0) {
            in.b[0] = op;
            in.set(1 + fieldSize());
            consumeLength();
            return e;
        }
    }
    in.b[0] = op;
    in.set(1 + fieldSize());
    if (!conditional && tok() == tokLParen && (rowF1(row) & kF1ParenHL)) {
        advance();
        if (peekRegister()) {
            const RegisterRow* r = nullptr;
            const std::int32_t e = readRegister(&r);
            consumeLength();
            if (e != 0) return e;
            if (!encodeHlOrIndex(in, r, 0xE9)) return kErrInvalidOperand;
            return g_mi->MatchRParen();
        }
        g_mi->yyretract(tokLParen);
    }
    const std::int32_t e = encodeAddressField(in, 1);
    consumeLength();
    return e;
}

std::int32_t handleDjnz(const InstructionRow*, Insn& in) {
    advance();
    consumeDataSize();
    in.b[0] = 0x10;
    in.set(2);
    ExprValue v{};
    if (std::int32_t e = g_mi->exprTypeEval(&v, kClassRom)) return e;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrInvalidOperand);
        return 0;
    }
    const SectionView* s = currentSection();
    const bool absolute = s->kind == kSectionAbsolute;
    // Never relaxed: the target must be known here and now.
    if (!((v.kind == 1 && absolute) || (v.kind == 2 && v.section == *g_mi->currentSection))) return kErrInvalidOperand;
    const std::int64_t d = static_cast<std::int64_t>(v.value) - (static_cast<std::int64_t>(s->location) + 2);
    if (d < -128 || d > 127) return kErrEffectiveAddressOperandOutRange;
    in.b[1] = static_cast<std::uint8_t>(d);
    return 0;
}

std::int32_t handleJr(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    consumeDataSize();
    std::uint8_t shortOp = 0x18;
    std::uint8_t longOp = 0xC3;
    if (tok() == tokCondition && (rowF2(row) & kF2JrCondition)) {
        std::int32_t cc = g_mi->value->asPtr<const ConditionRow>()->code;
        if (cc > 3) g_mi->yyerror1(kErrInvalidOperand);
        const std::int32_t e = readCondition(&cc);
        shortOp = static_cast<std::uint8_t>(0x20 + 8 * cc);
        longOp = static_cast<std::uint8_t>(0xC2 + 8 * cc);
        if (e != 0) {
            in.b[0] = shortOp;
            in.set(2);
            return e;
        }
    }
    const SectionView* s = currentSection();
    const bool absolute = s->kind == kSectionAbsolute;
    const bool relax = (g_mi->passWords->optionFlags & kOptRelax) && !absolute;
    in.b[0] = shortOp;
    in.set(2);
    if (!passTwo() && relax) {
        // Short for now; the optimiser grows the site if it must.
        ExprNode* tree = g_mi->exprTreeArith(1);
        if (!tree) return -1;
        if (BranchSite* site = g_mi->omfMarkBranch(tree)) site->moduleValue1 = static_cast<std::uint16_t>(growth());
        return 0;
    }
    ExprValue v{};
    if (std::int32_t e = g_mi->exprTypeEval(&v, kClassRom)) return e;
    if (v.kind == 0 || v.kind > 5) return kErrInvalidOperand;
    const std::int64_t d = static_cast<std::int64_t>(v.value) - (static_cast<std::int64_t>(s->location) + 2);
    const bool sameSection = v.kind == 2 && v.section == *g_mi->currentSection;
    bool longForm = false;
    if (v.kind == 1)
        longForm = relax;
    else if (sameSection)
        longForm = relax && !inShortRange(static_cast<std::int32_t>(d));
    else
        longForm = relax;
    // The form the optimisation settled on holds, so that every later
    // location stays where pass 1 left it; a short one must still reach.
    std::int32_t grown = 0;
    if (sameSection && relax && g_mi->omfSettledBranch && g_mi->omfSettledBranch(&grown)) longForm = grown != 0;
    if (sameSection && !longForm && !inShortRange(static_cast<std::int32_t>(d))) return kErrOperandOutRange;
    if (longForm) {
        const bool isLong = g_adlMode == kAdlOn;
        in.b[0] = longOp;
        in.set(isLong ? 4 : 3);
        // The long form takes the whole address range of its field.
        return storeAddress(in, 1, v, isLong, false);
    }
    if (v.kind == 1 && absolute) {
        if (!inShortRange(static_cast<std::int32_t>(d))) return kErrOperandOutRange;
        in.b[1] = static_cast<std::uint8_t>(d);
        return 0;
    }
    if (sameSection) {
        in.b[1] = static_cast<std::uint8_t>(d);
        return 0;
    }
    // Another section, an external or an absolute target from relocatable
    // code: the displacement is settled by the relocation.
    if (!passTwo()) return 0;
    const std::int32_t m = g_mi->MatchRelative(&v, 8, 1, 1);
    in.b[1] = static_cast<std::uint8_t>(v.value);
    return m;
}

}  // namespace orvob

using namespace orvob;

extern "C" ORVOB_EXPORT std::int32_t miOptimBranchOrvoB(BranchSite* site, ExprValue* target, std::int32_t* settled) {
    const std::int32_t grow = site->moduleValue1;
    const std::int64_t d = static_cast<std::int64_t>(target->value) - (static_cast<std::int64_t>(site->location) + 2);
    const bool inRange = d >= -128 && d <= 127;
    // Pass 2 never relaxes in an absolute section (one that an .org made
    // absolute after the jump was recorded): growing the site here would
    // leave pass 2 a byte short of pass 1.
    if (site->section && sectionView(site->section)->kind == kSectionAbsolute) {
        *settled = 1;
        return 0;
    }
    switch (target->kind) {
    case 1: break;
    case 2:
        if (target->section == site->section && inRange) return 0;
        break;
    case 3:
    case 4:
    case 5: break;
    default: return 0;
    }
    *settled = 1;
    return grow;
}
