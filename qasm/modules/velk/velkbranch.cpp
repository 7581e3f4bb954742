// Jumps and calls: JP, CALL, JR with its relaxation into JP, DJNZ and the
// bit-test jumps, and the optimiser the core runs between the passes.
#include "qasm/modules/velk/velk.h"

namespace velk {

namespace {

constexpr std::uint8_t kNoCondition = 0x80;  // added to op1 without a condition

bool inShortRange(std::int64_t d) { return d >= -128 && d <= 127; }
bool relaxing() { return (g_mi->passWords->optionFlags & kOptRelaxJumps) && !sectionAbsolute(); }

// An optional condition and its comma: the opcode with the condition code in
// its high nibble, else `op` + 80h.
std::int32_t readCondition(std::uint8_t op, std::uint8_t* out) {
    *out = static_cast<std::uint8_t>(op + kNoCondition);
    if (tok() != tokCondition) return 0;
    *out = static_cast<std::uint8_t>((g_mi->value->asPtr<const ConditionRow>()->code << 4) + op);
    advance();
    return g_mi->MatchComma();
}

// JR cc becomes JP cc: the same condition nibble with the long opcode.
std::uint8_t longJump(std::uint8_t op) { return static_cast<std::uint8_t>((op & 0xFD) | 0x0D); }

}  // namespace

std::int32_t handleJump(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    if (tok() == tokAt) {
        advance();
        in.b[0] = op2(row);
        in.n = 2;
        RegOperand rr;
        if (std::int32_t e = readIndirectPair(&rr)) return e;
        placeAddress(in, 1, rr);
        return 0;
    }
    in.n = 3;
    in.b[0] = op1(row);
    if (op1(row) <= 0x0F) {
        std::uint8_t op = 0;
        const std::int32_t e = readCondition(op1(row), &op);
        in.b[0] = op;
        if (e) return e;
    }
    return readAddress(in, 1, false);
}

std::int32_t handleJr(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    std::uint8_t op = 0;
    in.n = 2;
    const std::int32_t ce = readCondition(op1(row), &op);
    in.b[0] = op;
    if (ce) return ce;
    const bool relax = relaxing();
    if (!passTwo() && relax) {
        // Short for now; the optimiser grows the site if it must.
        ExprNode* tree = g_mi->exprTreeArith(1);
        if (!tree) return kReported;
        g_mi->omfMarkBranch(tree);
        return 0;
    }
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, kClassRom) != 0) return kReported;
    SectionRecord* s = currentSection();
    const std::int64_t d = static_cast<std::int64_t>(v.value) - (static_cast<std::int64_t>(sectionView(s)->location) + 2);
    bool longForm = false;
    switch (v.kind) {
    case 0: return 0;  // pass 1: a label further on
    case 1:
        if (v.type < 1 || v.type > 8) return kErrInvalidOperand;
        if (sectionAbsolute()) {
            if (!inShortRange(d)) return kErrOperandOutRange;
            in.b[1] = static_cast<std::uint8_t>(d);
            return 0;
        }
        longForm = relax;
        break;
    case 2:
        if (v.section == s) {
            // The form the optimisation settled on holds, so that every
            // later location stays where pass 1 left it.
            std::int32_t grown = 0;
            const bool settled = relax && g_mi->omfSettledBranch && g_mi->omfSettledBranch(&grown);
            if (settled ? grown == 0 : inShortRange(d)) {
                if (!inShortRange(d)) return kErrOperandOutRange;
                in.b[1] = static_cast<std::uint8_t>(d);
                return 0;
            }
            if (!relax) return kErrOperandOutRange;
            longForm = true;
        }
        break;
    case 3:
    case 4:
    case 5: longForm = relax; break;
    default: return kErrInvalidOperand;
    }
    if (longForm) {
        in.b[0] = longJump(op);
        in.n = 3;
        std::int32_t value = 0;
        if (v.kind == 1) {
            if (std::int32_t e = checkAbsoluteField(v, 16, &value)) return e;
        } else if (passTwo()) {
            if (g_mi->MatchAddress(&v, 16, 1) != 0) return kReported;
            value = v.value;
        }
        in.b[1] = static_cast<std::uint8_t>(value >> 8);
        in.b[2] = static_cast<std::uint8_t>(value);
        return 0;
    }
    // Another section, an external, or an absolute address from relocatable
    // code: the displacement is settled by a relocation once placed.
    if (!passTwo()) return 0;
    if (g_mi->MatchRelative(&v, 8, 1, 1) != 0) return kReported;
    in.b[1] = static_cast<std::uint8_t>(v.value);
    return 0;
}

std::int32_t handleDjnz(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 2;
    RegOperand r;
    if (std::int32_t e = readWorking(&r)) return e;
    placeNibble(in, 0, r, true);
    if (std::int32_t e = g_mi->MatchComma()) return e;
    return readShortTarget(2, &in.b[1]);
}

std::int32_t handleBitJump(const InstructionRow* row, Insn& in) {
    advance();
    in.b[0] = op1(row);
    in.n = 3;
    std::int32_t polarity = op2(row) >> 7;
    if (rowFlags(row) & kFlagPolarityOperand) {
        if (std::int32_t e = g_mi->MatchAbsInt(&polarity)) return e;
        if (polarity < 0 || polarity > 1) return kErrOperandOutRange;
        if (std::int32_t e = g_mi->MatchComma()) return e;
    }
    std::int32_t bit = 0;
    if (std::int32_t e = g_mi->MatchAbsInt(&bit)) return e;
    if (bit < 0 || bit > 7) return kErrOperandOutRange;
    if (std::int32_t e = g_mi->MatchComma()) return e;
    if (indirect()) in.b[0] = static_cast<std::uint8_t>(op1(row) + 1);
    in.b[1] = static_cast<std::uint8_t>((polarity << 7) | (bit << 4));
    RegOperand r;
    if (std::int32_t e = readWorking(&r)) return e;
    placeNibble(in, 1, r, false);
    if (std::int32_t e = g_mi->MatchComma()) return e;
    return readShortTarget(3, &in.b[2]);
}

}  // namespace velk

using namespace velk;

extern "C" VELK_EXPORT std::int32_t miOptimBranchVelk(BranchSite* site, ExprValue* target, std::int32_t* settled) {
    const std::int64_t d = static_cast<std::int64_t>(target->value) - (static_cast<std::int64_t>(site->location) + 2);
    const bool inRange = d >= -128 && d <= 127;
    // A section that an origin made absolute after the jump was recorded is
    // assembled without relaxation in pass 2: its size stays.
    if (site->section && sectionView(site->section)->kind == kSectionAbsolute) {
        *settled = 1;
        return 0;
    }
    switch (target->kind) {
    case 1: break;
    case 2:
        if (target->section != site->section || inRange) return 0;
        break;
    case 3:
    case 4:
    case 5: break;
    default: return 0;
    }
    *settled = 1;
    return 1;
}
