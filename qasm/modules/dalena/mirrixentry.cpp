// Mirrix's entry and statement frame, with the patterns that need no more
// than a condition, the A operand or a relative target (1, 2, 8, 9).
#include "qasm/modules/dalena/mirrix.h"

namespace dalena::mirrix {

namespace {

constexpr std::uint32_t kConditionsFirst = 0x08000000;  // scanner tries condition names first
constexpr std::uint8_t kAbsoluteSection = 5;

// Past the mnemonic; with conditions taking precedence where the row
// allows one.
void advanceMnemonic(const InstructionRow* row) {
    const bool conditions = (row->pattern == 2 || row->pattern == 9) && (row->word1 & kFlagCondition);
    if (conditions) g_mi->passWords->optionFlags |= kConditionsFirst;
    advance();
    if (conditions) g_mi->passWords->optionFlags &= ~kConditionsFirst;
}

// An optional condition into bits 0-3, with its "," when `comma`.
std::int32_t condition(Words& out, bool comma) {
    if (tok() != kTokCondition) return 0;
    out.w[0] |= g_mi->value->asPtr<const ConditionRow>()->code;
    advance();
    return comma ? g_mi->MatchComma() : 0;
}

// Pattern 2: [condition ","] A or AH [",", count].
std::int32_t shiftForm(const InstructionRow* row, Words& out) {
    out.n = 1;
    if (row->word2) {
        out.w[1] = row->word2;
        out.n = 2;
    }
    std::int32_t e = 0;
    if ((row->word1 & kFlagCondition) && (e = condition(out, true)) != 0) return e;
    const RegisterRow* a = nullptr;
    if (const RegisterRow* r = peekRegister(); r && (regClass(r) != kClassReg || regNumber(r) != 0)) return kErrNotA;
    if ((e = readRegisterOperand(&a)) != 0) return e;
    if (regClass(a) != kClassReg || regNumber(a) != 0) return kErrNotA;
    if (!(row->word1 & kFlagCount) || tok() != kTokComma) return 0;
    advance();
    std::int32_t count = 0;
    if ((e = g_mi->MatchAbsInt(&count)) != 0) return e;
    if (count == 4) {
        out.w[0] |= 0x10;
        return 0;
    }
    return count == 1 ? 0 : kErrRange;
}

// Pattern 9: [condition ","] relative target; the displacement counts from
// the word after the extension.
std::int32_t relativeForm(const InstructionRow* row, Words& out) {
    out.n = 2;
    std::int32_t e = 0;
    if ((row->word1 & kFlagCondition) && (e = condition(out, true)) != 0) return e;
    ExprValue v{};
    if (g_mi->exprTypeEval(&v, 1) != 0) return -1;
    if (v.kind == 0) {
        g_mi->yyerror1(kErrOperand);
        return 0;
    }
    if (v.kind > 5 || (v.kind == 1 && v.type != 1 && v.type != 6 && v.type != 7 && v.type != 8)) return kErrOperand;
    const SectionRecord* section = *g_mi->currentSection;
    const SectionView* here = sectionView(section);
    // Locations and values are 32-bit addresses: the displacement between
    // two of them needs more than 32 bits.
    const std::int64_t next = static_cast<std::int64_t>(here->location) + 2;
    const std::int64_t target = static_cast<std::uint32_t>(v.value);
    // An absolute target from an absolute section (whose location is an
    // address itself) or a label of this section: the displacement is known
    // here and must reach.
    if ((v.kind == 1 && here->kind == kAbsoluteSection) || (v.kind == 2 && v.section == section)) {
        const std::int64_t displacement = target - next;
        if (displacement < -32768 || displacement > 32767) return kErrBankRange;
        out.w[1] = static_cast<std::uint16_t>(displacement);
        return 0;
    }
    if (!passTwo()) return 0;
    e = g_mi->MatchRelative(&v, 16, 1, 1);
    out.w[1] = static_cast<std::uint16_t>(v.value);
    return e;
}

std::int32_t dispatch(const InstructionRow* row, Words& out) {
    switch (row->pattern) {
    case 1: out.n = 1; return 0;
    case 2: return shiftForm(row, out);
    case 4: return arithmetic(row, out);
    case 5: return multiply(row, out);
    case 6: return load(row, out);
    case 7: return singleOperand(row, out);
    case 8: out.n = 1; return condition(out, false);
    case 9: return relativeForm(row, out);
    case 10: return move(row, out);
    case 11: return stack(row, out);
    default: g_mi->yyfatali(kFatalInternal, "qasmdalena", __LINE__); return -1;
    }
}

}  // namespace

}  // namespace dalena::mirrix

using namespace dalena;

extern "C" DALENA_EXPORT std::int32_t miEntryMirrix(std::int32_t request, MachineInterface* mi) {
    g_mi = mi;
    if (request != kModuleRequestFill) return 0;
    fillDescriptor(mi->descriptor, {mirrix::instructions(), mirrix::instructionCount(), mirrix::kRegisters,
                                    mirrix::kRegisterCount, mirrix::kConditions, mirrix::kConditionCount, miParseMirrix});
    return 0;
}

extern "C" DALENA_EXPORT std::int32_t miParseMirrix(StatementLabel* label, const InstructionRow* row) {
    defineLabel(label);
    mirrix::advanceMnemonic(row);
    Words out;
    out.w[0] = row->opcode;
    const std::int32_t result = mirrix::dispatch(row, out);
    finishStatement(out, result);
    return result;
}
