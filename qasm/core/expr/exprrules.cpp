// The data-type and relocation rules that every binary and prefix operator of
// both evaluator forms applies. All integer arithmetic is done on unsigned
// 32-bit words (or 64-bit where needed), so overflow and shifts wrap instead
// of being undefined.
#include <cstring>

#include "qasm/core/expr/expr.h"
#include "names/nametable.h"
#include "qasm/core/state/sections.h"
#include "qasm/core/symbols/symbols.h"

namespace {

constexpr int kErrSyntax = 5;
constexpr int kErrIllegalRelocation = 70;
constexpr int kErrDivision = 78;
constexpr int kErrShift = 79;
constexpr int kErrPower = 80;
constexpr int kErrModulus = 81;
constexpr int kErrMismatch = 128;

// wrap and raw convert between signed and unsigned without changing the 32 bits. Sums are done
// unsigned and come back through wrap, so 0x7FFFFFFF + 1 gives -2147483648.
std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::uint32_t raw(std::int32_t v) { return static_cast<std::uint32_t>(v); }

bool isRelational(std::int32_t op) { return op >= kOpEq && op <= kOpGe; }

// An integer right operand: the integer kinds, a fixed-point raw value or a logical.
bool integerLike(std::uint8_t type) { return exprIsIntegerType(type) || type == kTypeFixed || type == kTypeLogical; }

// Replaces only the type, pointer and value. Kind, section, symbols and flags must stay, because
// relocationRule reads them after the type rule has run.
void setLogical(ExprValue* v, bool truth) {
    v->type = kTypeLogical;
    v->pointer = nullptr;
    v->value = truth ? 1 : 0;
}

void setInteger(ExprValue* v, std::int32_t value) {
    v->type = kTypeInteger;
    v->pointer = nullptr;
    v->value = value;
}

void setReal(ExprValue* v, double d) {
    v->type = kTypeFloat;
    v->real = d;
    v->value = v->value2 = 0;
}

template <typename T>
bool compare(std::int32_t op, T a, T b) {
    switch (op) {
    case kOpEq: return a == b;
    case kOpNe: return a != b;
    case kOpLt: return a < b;
    case kOpGt: return a > b;
    case kOpLe: return a <= b;
    default: return a >= b;  // kOpGe
    }
}

// Square and multiply, one step per exponent bit: for 3 ** 5 the bits 101 multiply in 3 and then
// 81, giving 243. A negative exponent would be read as a huge unsigned one, so integerInteger
// rejects it first.
std::int32_t power(std::int32_t base, std::int32_t exponent) {
    std::uint32_t result = 1;
    std::uint32_t b = raw(base);
    for (std::uint32_t e = raw(exponent); e; e >>= 1) {
        if (e & 1) result *= b;
        b *= b;
    }
    return wrap(result);
}

// Both operands are copied before l is overwritten. `undefined` says that an operand has no value
// yet: a bad divisor, exponent or shift count then gives 0 instead of an error, and relocationRule
// settles the kind.
int integerInteger(std::int32_t op, ExprValue* l, const ExprValue* r, bool undefined) {
    const std::int32_t a = l->value;
    const std::int32_t b = r->value;
    if (isRelational(op)) {
        setLogical(l, compare(op, a, b));
        return 0;
    }
    switch (op) {
    case kOpOr: setInteger(l, wrap(raw(a) | raw(b))); return 0;
    case kOpXor: setInteger(l, wrap(raw(a) ^ raw(b))); return 0;
    case kOpAnd: setInteger(l, wrap(raw(a) & raw(b))); return 0;
    case kOpAdd: setInteger(l, wrap(raw(a) + raw(b))); return 0;
    case kOpSub: setInteger(l, wrap(raw(a) - raw(b))); return 0;
    case kOpMul: setInteger(l, wrap(raw(a) * raw(b))); return 0;
    case kOpDiv:
    case kOpMod:
        // An operand without a value yet (pass 1) gives no value, not an error.
        if (b == 0) {
            if (!undefined) return kErrDivision;
            setInteger(l, 0);
            return 0;
        }
        // Handled apart because -2147483648 / -1 does not fit in 32 bits and is undefined in C++;
        // the remainder by -1 is 0 for every a.
        if (b == -1) {  // the most negative value divided by -1 wraps
            setInteger(l, op == kOpDiv ? wrap(0u - raw(a)) : 0);
            return 0;
        }
        setInteger(l, op == kOpDiv ? a / b : a % b);
        return 0;
    case kOpPow:
        if (b < 0) {
            if (!undefined) return kErrPower;
            setInteger(l, 0);
            return 0;
        }
        setInteger(l, power(a, b));
        return 0;
    case kOpShl:
    case kOpShr:
        // C++ leaves shifts of a 32-bit word by 32 or more undefined, so only counts 0 to 31 get
        // through. The right shift of a negative value inverts, shifts zeros in and inverts back:
        // -8 >> 1 goes 7, 3, -4.
        if (b < 0 || b > 31) {
            if (!undefined) return kErrShift;
            setInteger(l, 0);
            return 0;
        }
        // Arithmetic right shift, spelled out so it does not rest on the
        // shift of a negative value.
        if (op == kOpShl)
            setInteger(l, wrap(raw(a) << b));
        else
            setInteger(l, a >= 0 ? a >> b : wrap(~(~raw(a) >> b)));
        return 0;
    case kOpLogAnd: setLogical(l, a != 0 && b != 0); return 0;
    case kOpLogOr: setLogical(l, a != 0 || b != 0); return 0;
    case kOpLogXor: setLogical(l, (a != 0) != (b != 0)); return 0;
    default: return kErrMismatch;
    }
}

// Floating arithmetic shared by integer-floating, floating-integer and
// floating-floating pairs; `leftKeeps` tells whether an operator without a
// floating meaning leaves the left value unchanged (true) or is a mismatch.
int floating(std::int32_t op, ExprValue* l, double a, double b, bool leftKeeps) {
    switch (op) {
    case kOpAdd: setReal(l, a + b); return 0;
    case kOpSub: setReal(l, a - b); return 0;
    case kOpMul: setReal(l, a * b); return 0;
    case kOpDiv:
        if (b == 0.0) return kErrDivision;
        setReal(l, a / b);
        return 0;
    default: return leftKeeps ? 0 : kErrMismatch;
    }
}

bool singleCharacter(const char* text) { return text && text[0] && !text[1]; }

int textText(std::int32_t op, ExprValue* l, const ExprValue* r) {
    const char* a = l->text() ? l->text() : "";
    const char* b = r->text() ? r->text() : "";
    switch (op) {
    case kOpEq: setLogical(l, l->pointer == r->pointer); return 0;  // interned: equal texts share one copy
    case kOpNe: setLogical(l, l->pointer != r->pointer); return 0;
    case kOpLt:
    case kOpGt:
    case kOpLe:
    // strcmp gives a sign, so comparing it with 0 by the same operator orders the texts: "abc"
    // against "abd" is negative, which makes < true.
    case kOpGe: setLogical(l, compare(op, std::strcmp(a, b), 0)); return 0;
    case kOpAdd:
        l->pointer = nameConcat(a, b);
        return 0;
    case kOpSub:
        if (!singleCharacter(a) || !singleCharacter(b)) return kErrMismatch;
        l->pointer = nullptr;
        // Characters count as unsigned bytes, so codes above 127 do not turn negative: "C" - "A"
        // is 67 - 65 = 2.
        setInteger(l, static_cast<unsigned char>(a[0]) - static_cast<unsigned char>(b[0]));
        return 0;
    default: return kErrMismatch;
    }
}

// A one-character text acts as its character code and the result is an integer: "A" + 1 is 66.
// Longer or empty texts are a mismatch.
int textInteger(std::int32_t op, ExprValue* l, const ExprValue* r) {
    if (op != kOpAdd && op != kOpSub) return kErrMismatch;
    const char* a = l->text();
    if (!singleCharacter(a)) return kErrMismatch;
    const std::uint32_t c = static_cast<unsigned char>(a[0]);
    l->pointer = nullptr;
    setInteger(l, wrap(op == kOpAdd ? c + raw(r->value) : c - raw(r->value)));
    return 0;
}

// The bitwise operators combine the words before testing for zero, the logical ones test each
// operand. With 1 on the left and the integer 2 on the right, & gives false (1 & 2 is 0) but &&
// gives true.
int logicalWith(std::int32_t op, ExprValue* l, const ExprValue* r) {
    const std::int32_t a = l->value;
    const std::int32_t b = r->value;
    switch (op) {
    case kOpOr: setLogical(l, (raw(a) | raw(b)) != 0); return 0;
    case kOpXor: setLogical(l, (raw(a) ^ raw(b)) != 0); return 0;
    case kOpAnd: setLogical(l, (raw(a) & raw(b)) != 0); return 0;
    case kOpLogAnd: setLogical(l, a != 0 && b != 0); return 0;
    case kOpLogOr: setLogical(l, a != 0 || b != 0); return 0;
    case kOpLogXor: setLogical(l, (a != 0) != (b != 0)); return 0;
    default: return kErrMismatch;
    }
}

// The left type picks the rule, so operand order matters: text + integer goes to textInteger, but
// integer + text is a mismatch. The result is written into l, whose kind is left for
// relocationRule.
int typeRule(std::int32_t op, ExprValue* l, const ExprValue* r) {
    const std::uint8_t lt = l->type;
    const std::uint8_t rt = r->type;
    const bool undefined = l->kind == kRelUndefined || r->kind == kRelUndefined;
    if (exprIsIntegerType(lt)) {
        if (integerLike(rt)) return integerInteger(op, l, r, undefined);
        if (rt == kTypeFloat) {
            if (op == kOpMod) return kErrModulus;
            return floating(op, l, static_cast<double>(l->value), r->real, false);
        }
        return kErrMismatch;
    }
    if (lt == kTypeFixed && (exprIsIntegerType(rt) || rt == kTypeFixed)) {
        if (op == kOpAdd || op == kOpSub) {
            // The sum is cut to 16 bits and sign-extended: 0x7FFF + 1 becomes -32768. An integer
            // on the right is added unscaled, in raw units of the fixed-point value. Other
            // operators leave the left value unchanged and still return 0.
            const std::uint32_t sum = op == kOpAdd ? raw(l->value) + raw(r->value) : raw(l->value) - raw(r->value);
            l->value = static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFF));
        }
        return 0;
    }
    if (lt == kTypeFloat && exprIsIntegerType(rt)) return floating(op, l, l->real, static_cast<double>(r->value), true);
    if (lt == kTypeFloat && rt == kTypeFloat) {
        if (isRelational(op)) {
            const double a = l->real, b = r->real;
            const bool ordered = a < b || a > b;
            bool truth;
            switch (op) {
            case kOpEq: truth = !ordered; break;
            case kOpNe: truth = ordered; break;
            default: truth = compare(op, a, b); break;
            }
            l->real = 0;
            setLogical(l, truth);
            return 0;
        }
        return floating(op, l, l->real, r->real, true);
    }
    if (lt == kTypeText && rt == kTypeText) return textText(op, l, r);
    if (lt == kTypeText && exprIsIntegerType(rt)) return textInteger(op, l, r);
    if (lt == kTypeLogical && (exprIsIntegerType(rt) || rt == kTypeLogical)) return logicalWith(op, l, r);
    return kErrMismatch;
}

// Result kinds of "+" and "-" by left kind (row) and right kind (column).
constexpr std::uint8_t kAddKinds[6][6] = {
    {0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}, {0, 2, 6, 6, 6, 6},
    {0, 3, 6, 6, 6, 6}, {0, 4, 6, 6, 6, 6}, {0, 5, 6, 6, 6, 6},
};
// Both tables are indexed by the numeric kind, so renumbering the kinds means rebuilding them.
// Unlike addition, subtraction is not symmetric: row 1, column 2 is 5 while row 2, column 1 is 2.
constexpr std::uint8_t kSubKinds[6][6] = {
    {0, 0, 0, 0, 0, 0}, {0, 1, 5, 5, 4, 5}, {0, 2, 4, 4, 6, 6},
    {0, 3, 4, 4, 6, 6}, {0, 4, 6, 6, 6, 6}, {0, 5, 6, 6, 6, 6},
};

// The range check comes first because it guards the table lookups. Operators other than + and -
// need two absolute operands or an undefined one, so comparing two relocatable addresses with < is
// illegal.
std::uint8_t resultKind(std::int32_t op, std::uint8_t a, std::uint8_t b) {
    if (a > kRelNegated || b > kRelNegated) return kRelIllegal;
    if (op == kOpAdd) return kAddKinds[a][b];
    if (op == kOpSub) return kSubKinds[a][b];
    if (a == kRelUndefined || b == kRelUndefined) return kRelUndefined;
    return a == kRelAbsolute && b == kRelAbsolute ? kRelAbsolute : kRelIllegal;
}

std::uint32_t originOf(const SectionRecord* s) { return s ? s->origin : 0; }

SymbolRecord* sectionSymbol(const SectionRecord* s) { return s ? s->symbol : nullptr; }

// Runs after typeRule, so l->value already holds the result while the kind, section and symbols of
// l are still those of the left operand.
int relocationRule(std::int32_t op, ExprValue* l, const ExprValue* r) {
    const std::uint8_t leftKind = l->kind;
    std::uint8_t kind = resultKind(op, leftKind, r->kind);
    if (kind == kRelIllegal) return kErrIllegalRelocation;
    // An external value includes the section origin and a relocatable one does not, so the origin
    // is taken out of the side that has it. With origin 0x100, external 0x110 minus relocatable
    // 0x04 comes in as 0x10C and leaves as 0x0C.
    if (op == kOpSub && l->section && l->section == r->section &&
        (leftKind == kRelRelocatable || leftKind == kRelExternal) &&
        (r->kind == kRelRelocatable || r->kind == kRelExternal) &&
        !(leftKind == kRelExternal && r->kind == kRelExternal)) {
        // Both offsets lie in one section: the difference is a plain number.
        if (leftKind == kRelExternal) l->value = wrap(raw(l->value) - originOf(l->section));
        // The right side was subtracted with its origin included, so the origin is added back:
        // 0x10 - 0x104 is -0xF4, and adding 0x100 gives 0x0C.
        if (r->kind == kRelExternal) l->value = wrap(raw(l->value) + originOf(l->section));
        kind = kRelAbsolute;
    } else if (kind == kRelDifference && leftKind == kRelAbsolute) {
        // A number and a difference: the difference's symbols, swapped when
        // the difference is taken off.
        const bool negate = op == kOpSub;
        // 10 - (A - B) is 10 - A + B, so B becomes the added symbol and A the subtracted one.
        l->symbol = negate ? r->subtracted : r->symbol;
        l->subtracted = negate ? r->symbol : r->subtracted;
        l->section = r->section;
        l->difference = l->subtracted ? 1 : 0;
    } else if (kind == kRelDifference && leftKind != kRelDifference) {
        // Two addresses: each side keeps its own symbol, or its section's
        // (the location counter names none), wherever the other lies.
        l->subtracted = r->symbol ? r->symbol : sectionSymbol(r->section);
        l->difference = l->subtracted ? 1 : 0;
        // Has to come before the general fallback below, which would otherwise name the right
        // symbol on both sides: in $ - label the left side must name its own section.
        if (!l->symbol) l->symbol = sectionSymbol(l->section);
    }
    if (!l->section) l->section = r->section;
    if (!l->symbol) l->symbol = r->symbol;
    if (kind == kRelAbsolute) {
        // An absolute value refers to nothing.
        l->section = nullptr;
        l->symbol = nullptr;
        l->subtracted = nullptr;
        l->difference = 0;
    } else if (kind == kRelExternal && r->symbol && r->symbol->kind == kKindExternal) {
        // When the left operand is a constant with a symbol of its own, the fallback above kept
        // that symbol, but the external on the right is the one a relocation has to name.
        l->symbol = r->symbol;
    }
    l->kind = kind;
    l->flags |= r->flags;
    return 0;
}

}  // namespace

// The codes refused by name lie inside the range but are not binary operators. typeRule must run
// first because relocationRule corrects the value it computes. After an error `left` may already
// be changed and must not be used.
int exprApplyBinary(std::int32_t op, ExprValue* left, const ExprValue* right) {
    if (op < kOpEq || op > kOpLogXor || op == kOpLocation || op == 8 || op == kOpComplement || op == kOpNot)
        return kErrSyntax;
    const int err = typeRule(op, left, right);
    if (err) return err;
    return relocationRule(op, left, right);
}

int exprApplyPrefix(std::int32_t op, ExprValue* v) {
    if (v->kind == kRelUndefined) return 0;  // no value yet: stays undefined
    if (v->kind == kRelDifference || v->kind == kRelNegated) return kErrMismatch;
    if (v->kind == kRelRelocatable || v->kind == kRelExternal) {
        // The part selection of an address is left to its relocation.
        if (v->type != kTypeInteger) return kErrMismatch;
        switch (op) {
        case kOpPlus: return 0;
        case kOpHigh: v->type = kTypeHighByte; return 0;
        case kOpHigh16: v->type = kTypeHigh16; return 0;
        case kOpLow: v->type = kTypeLowByte; return 0;
        case kOpLow16: v->type = kTypeLow16; return 0;
        default: return kErrMismatch;
        }
    }
    if (v->kind != kRelAbsolute) return kErrMismatch;
    const std::uint32_t u = raw(v->value);
    if (exprIsIntegerType(v->type)) {
        switch (op) {
        case kOpComplement:
            v->value = wrap(~u);
            v->type = kTypeComplement;
            return 0;
        case kOpNot: setLogical(v, u == 0); return 0;
        case kOpNeg: setInteger(v, wrap(0u - u)); return 0;
        case kOpPlus: return 0;
        // With 0x12345678, HIGH gives 0x56, HIGH16 0x1234, LOW 0x78 and LOW16 0x5678.
        case kOpHigh: setInteger(v, wrap((u >> 8) & 0xFF)); return 0;
        case kOpHigh16: setInteger(v, wrap(u / 65536)); return 0;
        case kOpLow: setInteger(v, wrap(u & 0xFF)); return 0;
        case kOpLow16: setInteger(v, wrap(u & 0xFFFF)); return 0;
        default: return kErrMismatch;
        }
    }
    if (v->type == kTypeFloat) {
        if (op == kOpNeg) {
            v->real = -v->real;
            return 0;
        }
        return op == kOpPlus ? 0 : kErrMismatch;
    }
    if (v->type == kTypeLogical && op == kOpNot) {
        v->value = v->value ? 0 : 1;
        return 0;
    }
    return kErrMismatch;
}
