// Branches: JP, CALL and RET; JR, DJNZ and CALR in three sizes, recorded as
// sites in pass 1 and sized by the optimiser between the passes; and the
// optimiser itself.
#include "qasm/modules/orvod/orvod.h"

namespace orvod {

namespace {

// The address-space class of the "rom" space, where all code lies.
constexpr std::uint8_t kClassRom = 8;
constexpr std::int32_t kSize16 = 4;
constexpr std::int32_t kSize24 = 5;

std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

const SectionView* currentSection() { return sectionView(*g_mi->currentSection); }

bool fits(std::int64_t v, std::int32_t bits) {
    const std::int64_t half = std::int64_t{1} << (bits - 1);
    return v >= -half && v < half;
}

// The value of an absolute target by its data type; false for a type that
// is no address.
bool absoluteValue(const ExprValue& v, std::int64_t* out) {
    switch (v.type) {
    case kTypeInteger:
    case kTypeCharacter:
    case kTypeComplement: *out = v.value; return true;
    case kTypeFixed: *out = v.value & 0xFFFF; return true;
    default: return false;
    }
}

// The size a known distance D (target minus the instruction's location)
// takes, 0 when none reaches.
std::int32_t sizeFor(std::int64_t d, std::int32_t shortSize, bool shortAllowed) {
    if (shortAllowed && fits(d - shortSize, 8)) return shortSize;
    if (shortAllowed && fits(d - kSize16, 16)) return kSize16;
    if (fits(d - kSize24, 24)) return kSize24;
    return 0;
}

struct Relative {
    bool call = false;
    std::uint8_t op = 0;
    std::int32_t shortSize = 2;
};

// Lays the instruction out in `size` bytes with a zero displacement.
void layout(const Relative& r, std::int32_t size, Insn& in) {
    in.n = 0;
    if (size == kSize16) {
        in.put(0xDD), in.put(r.op), in.put(0), in.put(0);
    } else if (size == kSize24) {
        in.put(0xFD), in.put(r.op), in.put(0), in.put(0), in.put(0);
    } else {
        if (r.call) in.put(0xED);
        in.put(r.op), in.put(0);
    }
}

void storeDisplacement(Insn& in, std::int32_t pos, std::int32_t bytes, std::int64_t d) {
    for (std::int32_t i = 0; i < bytes; ++i) in.b[pos + i] = u8(static_cast<int>(d >> (8 * i)));
}

std::int32_t encodeNear(const Relative& r, Insn& in) {
    layout(r, kSize16, in);
    ExprValue v{};
    if (std::int32_t e = g_mi->exprTypeEval(&v, kClassRom)) return e;
    if (v.kind == kRelUndefined || v.kind > kRelNegated) return kErrInvalidOperand;
    const SectionView* s = currentSection();
    const bool sameSection = v.kind == kRelRelocatable && v.section == *g_mi->currentSection;
    std::int32_t error = 0;
    if (v.kind == kRelAbsolute || sameSection) {
        std::int64_t target = 0;
        if (!absoluteValue(v, &target) && v.kind == kRelAbsolute) return kErrInvalidOperand;
        if (sameSection) target = v.value;
        const std::int64_t d = target - (static_cast<std::int64_t>(s->location) + kSize16);
        if (!fits(d, 16))
            error = kErrEffectiveAddressOperandOutRange;
        else
            storeDisplacement(in, 2, 2, d);
        if (sameSection || s->kind == kSectionAbsolute) return error;
    }
    if (!passTwo()) return error;
    const std::int32_t m = g_mi->MatchRelative(&v, 16, 2, 2);
    storeDisplacement(in, 2, 2, v.value);
    return m;
}

std::int32_t encodeSized(const Relative& r, Insn& in) {
    layout(r, r.shortSize, in);
    ExprValue v{};
    if (std::int32_t e = g_mi->exprTypeEval(&v, kClassRom)) return e;
    if (v.kind == kRelUndefined || v.kind > kRelNegated) return kErrInvalidOperand;
    const SectionView* s = currentSection();
    const bool absoluteSection = s->kind == kSectionAbsolute;
    const std::int64_t here = s->location;
    const bool sameSection = v.kind == kRelRelocatable && v.section == *g_mi->currentSection;
    if (v.kind == kRelAbsolute || sameSection) {
        std::int64_t target = v.value;
        if (v.kind == kRelAbsolute && !absoluteValue(v, &target)) return kErrInvalidOperand;
        const std::int64_t d = target - here;
        const bool known = sameSection || absoluteSection;
        std::int32_t size = sizeFor(d, r.shortSize, known);
        // The size the optimisation settled on holds, so that every later
        // location stays where pass 1 left it; it must still reach.
        std::int32_t growth = 0;
        if (known && g_mi->omfSettledBranch && g_mi->omfSettledBranch(&growth)) {
            const std::int32_t settled = growth == 0 ? r.shortSize : growth == kSize16 - r.shortSize ? kSize16 : kSize24;
            const std::int32_t bits = settled == r.shortSize ? 8 : settled == kSize16 ? 16 : 24;
            size = fits(d - settled, bits) ? settled : 0;
        }
        if (size == 0) return kErrEffectiveAddressOperandOutRange;
        if (known) {
            layout(r, size, in);
            const std::int32_t pos = size == r.shortSize ? size - 1 : 2;
            storeDisplacement(in, pos, size == r.shortSize ? 1 : size - 2, d - size);
            return 0;
        }
    }
    // Another section, an external or an absolute target from relocatable
    // code: 24 bits, settled by the relocation.
    layout(r, kSize24, in);
    const std::int32_t m = g_mi->MatchRelative(&v, 24, 2, 3);
    storeDisplacement(in, 2, 3, v.value);
    return m;
}

}  // namespace

std::int32_t handleRet(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    std::int32_t result = 0;
    std::uint8_t op = rowOpcode(row);
    if (tok() == tokCondition) {
        op = u8(op + 8 * g_mi->value->asPtr<const ConditionRow>()->code);
        advance();
    } else if (atEnd()) {
        op = 0xC9;
    } else {
        result = kErrInvalidOperand;
    }
    g_mi->omfEmitByte(op);
    in.emitted = true;
    return result;
}

std::int32_t handleJump(const InstructionRow* row, Insn& in) {
    advanceConditionsFirst();
    const bool call = rowOpcode(row) == 0xC4;
    if ((rowF1(row) & kF1Paren) && tok() == tokLParen) {
        advance();
        if (peekRegister() || tok() == tokRegister) {
            const RegisterRow* r = nullptr;
            if (std::int32_t e = readRegister(&r)) return e;
            if (isReg(r, kRegPair, kCodeHL)) {
                in.put(0xE9);
            } else if (isClass(r, kRegIndex)) {
                in.put(regPrefix(r)), in.put(0xE9);
            } else {
                in.put(0xC3), in.put(0), in.put(0);
                return kErrInvalidOperand;
            }
            return g_mi->MatchRParen();
        }
        g_mi->yyretract(tokLParen);
    }
    std::uint8_t op = call ? 0xCD : 0xC3;
    if (tok() == tokCondition) {
        op = u8(rowOpcode(row) + 8 * g_mi->value->asPtr<const ConditionRow>()->code);
        advance();
        in.put(op);
        if (std::int32_t e = g_mi->MatchComma()) {
            in.n += wordBytes();
            consumeImmediate();
            return e;
        }
    } else {
        in.put(op);
    }
    return appendAddress(in);
}

std::int32_t handleRelative(const InstructionRow* row, Insn& in) {
    Relative r;
    r.call = row->pattern == kPatCalr;
    const bool djnz = !r.call && rowOpcode(row) == 0x10;
    const bool near = (pending() & kPartDistance) != 0;
    g_mi->descriptor->decoderFlags &= ~static_cast<std::uintptr_t>(kPartDistance);
    if (djnz)
        advance();
    else
        advanceConditionsFirst();
    r.shortSize = r.call ? 3 : 2;
    r.op = r.call ? 0xCD : (djnz ? 0x10 : 0x18);
    if (!djnz && tok() == tokCondition) {
        const std::int32_t cc = g_mi->value->asPtr<const ConditionRow>()->code;
        // JR takes only the first four conditions; its size stays.
        if (!r.call && cc > 3 && (passTwo() || near)) g_mi->yyerror1(kErrInvalidOperand);
        r.op = u8(r.call ? 0xC4 + 8 * cc : 0x20 + 8 * cc);
        advance();
        if (std::int32_t e = g_mi->MatchComma()) {
            layout(r, near ? kSize16 : r.shortSize, in);
            return e;
        }
    }
    if (near) return encodeNear(r, in);
    if (!passTwo()) {
        layout(r, r.shortSize, in);
        ExprNode* tree = g_mi->exprTreeArith(1);
        if (!tree) return -1;
        if (BranchSite* site = g_mi->omfMarkBranch(tree)) {
            site->moduleValue1 = static_cast<std::uint16_t>(r.shortSize);
            site->moduleValue2 = 0;
        }
        return 0;
    }
    return encodeSized(r, in);
}

}  // namespace orvod

using namespace orvod;

extern "C" ORVOD_EXPORT std::int32_t miOptimBranchOrvoD(BranchSite* site, ExprValue* target, std::int32_t* settled) {
    const std::int32_t s = site->moduleValue1;
    // The low byte holds the growth; kShrunk marks a site that shrank once.
    constexpr std::uint16_t kShrunk = 0x100;
    const std::int32_t grown = site->moduleValue2 & 0xFF;
    const bool shrunk = (site->moduleValue2 & kShrunk) != 0;
    const bool absoluteSection = site->section && sectionView(site->section)->kind == kSectionAbsolute;
    std::int64_t value = target->value;
    // A site may shrink when its target comes back, once: a target behind an
    // origin given from the location moves with the site's own size, so a
    // site that shrank and must grow again keeps the larger size for good,
    // instead of starting the same rounds over.
    const auto setGrowth = [&](std::int32_t g) {
        if (g == grown) return 0;
        if (g > grown && shrunk) *settled = 1;
        site->moduleValue2 = static_cast<std::uint16_t>(g | (g < grown || shrunk ? kShrunk : 0));
        return g - grown;
    };
    switch (target->kind) {
    case kRelAbsolute: {
        if (!absoluteValue(*target, &value)) return 0;
        const std::int64_t d = value - site->location;
        if (absoluteSection && fits(d - s, 8)) return setGrowth(0);
        if (absoluteSection && fits(d - kSize16, 16)) return setGrowth(kSize16 - s);
        if (fits(d - kSize24, 24)) return setGrowth(kSize24 - s);
        return 0;
    }
    case kRelRelocatable: {
        if (target->section != site->section) {
            *settled = 1;
            return kSize24 - s;
        }
        const std::int64_t d = value - site->location;
        if (fits(d - s, 8)) return 0;
        if (fits(d - kSize16, 16)) {
            if (grown != 0) return 0;
            site->moduleValue2 = static_cast<std::uint16_t>(kSize16 - s);
            return kSize16 - s;
        }
        if (fits(d - kSize24, 24)) {
            *settled = 1;
            return setGrowth(kSize24 - s);
        }
        return 0;
    }
    case kRelExternal:
    case kRelDifference:
    case kRelNegated: *settled = 1; return kSize24 - s;
    default: return 0;
    }
}
