// Precedence climbing over five binary levels, unary operators and primaries
// (constants, parentheses, the address functions and symbol names).
#include "qlink/expr.h"

#include <strings.h>

#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

// Bounds the recursion from primary back into expression. The count rises at each '(' and is not
// lowered at ')', so it measures the parentheses opened in one expression, not their depth:
// (1)+(2) counts two. lnkExpression sets it back to 0.
constexpr int kMaxParens = 64;
int g_parens = 0;

enum FunctionId { kFnNone, kFnBase, kFnTop, kFnLow, kFnHigh, kFnLength, kFnFree, kFnCopyBase, kFnCopyTop };

// Level 1 binds loosest and level 4 tightest, so 1+2*3=7 groups as (1+(2*3))=7. Zero matches no
// level that binary works at, which is how a token that is no operator ends its loops.
int binaryLevel(int tok) {
    switch (tok) {
    case '=': case '<': case '>': case kTokLe: case kTokGe: return 1;
    case '&': case '^': case '|': return 2;
    case '+': case '-': return 3;
    case '*': case '/': case '%': case kTokShl: case kTokShr: return 4;
    default: return 0;
    }
}

// Subtracts as unsigned because signed overflow is undefined in C++: 0 minus INT32_MIN gives
// INT32_MIN again.
std::int32_t wrapSub(std::int32_t a, std::int32_t b) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }

// The exact value takes the unsigned reading: FFFFFFFFh has value -1 but exact 4294967295.
ExprValue absoluteInt(std::uint32_t v) {
    ExprValue e;
    e.value = static_cast<std::int32_t>(v);
    e.exact = v;
    e.valueClass = kValAbsolute;
    e.kind = kKindInteger;
    return e;
}

// True when some 32-bit reading (signed or unsigned) holds the exact value.
bool in32Bits(const ExprValue& v) { return !v.beyond && v.exact >= INT32_MIN && v.exact <= 0xFFFFFFFFll; }

// The exact value of an operator that works on 32-bit patterns (division,
// modulus, shifts right, the bitwise ones): its result read signed when an
// operand was negative, unsigned otherwise; of an operand no 32 bits hold it
// has none.
void patternResult(ExprValue& l, const ExprValue& r, bool signedReading) {
    // Must come before l.exact is overwritten: l.value already holds the result here, while
    // l.exact is still the left operand's.
    l.beyond = !in32Bits(l) || !in32Bits(r);
    l.exact = signedReading ? l.value : static_cast<std::int64_t>(static_cast<std::uint32_t>(l.value));
}

// Sums, differences, products and left shifts are kept exact alongside
// `value`, which keeps the spec's wrapping 32-bit result.
void exactResult(ExprValue& l, const ExprValue& r, bool overflowed) {
    l.beyond = l.beyond || r.beyond || overflowed;
    // l.exact already holds the result, since the overflow builtin among the call's arguments ran
    // first. 80000000h + 80000000h leaves exact 100000000h and value 0, which lets
    // lnkAbsoluteAddress refuse the sum.
    l.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(l.exact)));
}

int applyInteger(int op, ExprValue& l, const ExprValue& r) {
    const std::int32_t a = l.value, b = r.value;
    // Judged by the exact values, as a constant such as FFFFFFFFh has a negative `value` without
    // being a negative number.
    const bool negative = l.exact < 0 || r.exact < 0;
    switch (op) {
    case '+':
        exactResult(l, r, __builtin_add_overflow(l.exact, r.exact, &l.exact));
        return 0;
    case '-':
        exactResult(l, r, __builtin_sub_overflow(l.exact, r.exact, &l.exact));
        return 0;
    case '*':
        exactResult(l, r, __builtin_mul_overflow(l.exact, r.exact, &l.exact));
        return 0;
    case '/':
    case '%':
        if (b == 0) return kErrDivZero;
        // INT32_MIN / -1 does not fit 32 bits and is undefined in C++, so the wrapped quotient and
        // the remainder 0 are set by hand.
        if (a == INT32_MIN && b == -1) l.value = op == '/' ? a : 0;
        else l.value = op == '/' ? a / b : a % b;
        patternResult(l, r, negative);
        return 0;
    case kTokShl:
        if (b > 31) return kErrShift;
        // Multiplying by a power of two keeps the exact result and reports 64-bit overflow, which
        // a plain shift would not. The mask keeps the C++ shift defined for a negative b, which
        // passes the test above: -1 shifts by 31.
        exactResult(l, r, __builtin_mul_overflow(l.exact, std::int64_t{1} << (b & 31), &l.exact));
        return 0;
    case kTokShr:
        if (b > 31) return kErrShift;
        // The shift copies the sign bit of the 32-bit pattern: 80000000h >> 4 gives F8000000h.
        l.value = a >> (b & 31);
        patternResult(l, r, negative);
        return 0;
    case '&':
        l.value = a & b;
        patternResult(l, r, negative);
        return 0;
    case '^':
        l.value = a ^ b;
        patternResult(l, r, negative);
        return 0;
    case '|':
        l.value = a | b;
        patternResult(l, r, negative);
        return 0;
    default: break;
    }
    // Comparisons read the signed 32-bit values, so FFFFFFFFh < 0 holds. The Boolean result is
    // refused as an operand by apply, so 1<2<3 is a type mismatch; among the operators, `!`
    // accepts it.
    bool result = false;
    switch (op) {
    case '=': result = a == b; break;
    case '<': result = a < b; break;
    case '>': result = a > b; break;
    case kTokLe: result = a <= b; break;
    case kTokGe: result = a >= b; break;
    default: return kErrTypeMismatch;
    }
    l.value = result ? 1 : 0;
    l.kind = kKindBoolean;
    return 0;
}

// Returns 0, an error number, or -2 for an operator it does not handle, which apply must translate
// before it reaches report.
int applyFloat(int op, double& l, double r) {
    switch (op) {
    case '+': l += r; return 0;
    case '-': l -= r; return 0;
    case '*': l *= r; return 0;
    case '/':
        if (r == 0.0) return kErrDivZero;
        l /= r;
        return 0;
    default: return -2;  // not an arithmetic operator
    }
}

// Dispatches on the operand kinds and leaves the result in l. The value class and base stay those
// of the left operand, so a relocatable symbol plus 4 remains relocatable on that symbol.
int apply(int op, ExprValue& l, const ExprValue& r) {
    if (l.kind == kKindInteger) {
        if (r.kind == kKindInteger) return applyInteger(op, l, r);
        if (r.kind == kKindFloat) {
            if (op == '%') return kErrModulus;
            double v = l.value;
            const int e = applyFloat(op, v, r.real);
            if (e == -2) return kErrTypeMismatch;
            if (e) return e;
            l.real = v;
            l.kind = kKindFloat;
            return 0;
        }
        return kErrTypeMismatch;
    }
    if (l.kind == kKindFloat) {
        if (r.kind != kKindInteger && r.kind != kKindFloat) return kErrTypeMismatch;
        const double rv = r.kind == kKindInteger ? static_cast<double>(r.value) : r.real;
        const int e = applyFloat(op, l.real, rv);
        return e == -2 ? 0 : e;
    }
    return kErrTypeMismatch;
}

FunctionId functionOf(const char* name) {
    if (strcasecmp(name, "base") == 0) return kFnBase;
    if (strcasecmp(name, "top") == 0) return kFnTop;
    if (strcasecmp(name, "lowaddr") == 0) return kFnLow;
    if (strcasecmp(name, "highaddr") == 0) return kFnHigh;
    if (strcasecmp(name, "length") == 0) return kFnLength;
    if (strcasecmp(name, "freemem") == 0) return kFnFree;
    return kFnNone;
}

// The last address is inclusive: base 1000h and length 10h give 100Fh. An empty block yields its
// base, as base - 1 would lie outside it and wrap at 0.
std::uint32_t lastOf(std::uint32_t base, std::uint32_t length) { return length ? base + length - 1 : base; }

// Spaces are looked up first, so a space hides a section of the same name. Errors are reported
// here with the name and returned as -1, which report passes on without a second message.
int functionValue(FunctionId fn, const char* name, ExprValue& out) {
    if (AddressSpace* sp = lnkFindSpace(name)) {
        std::uint32_t v = 0;
        switch (fn) {
        case kFnBase: v = sp->base; break;
        case kFnTop: v = sp->top; break;
        case kFnLow: v = sp->low; break;
        case kFnHigh: v = sp->high; break;
        case kFnLength: v = sp->length; break;
        case kFnFree: v = sp->freeRanges.empty() ? 0 : sp->freeRanges.front().start; break;
        default: lnkError(kErrNotSection, name); return -1;
        }
        out = absoluteInt(v);
        return 0;
    }
    LinkSection* sec = lnkFindSectionNoCase(name);
    if (!sec) {
        lnkError(kErrNeither, name);
        return -1;
    }
    // A section without ranges of its own answers lowaddr and highaddr with its space's bounds,
    // and freemem with 0.
    const bool ownRange = !sec->ranges.empty();
    std::uint32_t v = 0;
    switch (fn) {
    case kFnBase: v = sec->base; break;
    case kFnTop: v = lastOf(sec->base, sec->length); break;
    case kFnLow: v = ownRange ? sec->low : sec->space->low; break;
    case kFnHigh: v = ownRange ? sec->high : sec->space->high; break;
    case kFnLength: v = sec->length; break;
    case kFnFree: v = ownRange ? sec->ranges.front().start : 0; break;
    case kFnCopyBase:
    case kFnCopyTop:
        // The copy functions need a section that has a copy and is not itself one.
        if (!sec->firstCopy || (sec->flags & kSectIsCopy)) {
            lnkError(kErrNotCopied, name);
            return -1;
        }
        v = fn == kFnCopyBase ? sec->firstCopy->base : lastOf(sec->firstCopy->base, sec->firstCopy->length);
        break;
    default: break;
    }
    out = absoluteInt(v);
    return 0;
}

int expression(ExprValue& out);

int primary(ExprValue& out) {
    out = ExprValue{};
    const int tok = g_scan.tok;
    // -1 passes through report without a further message.
    if (tok == kTokBad) return -1;
    if (tok == kTokInt) {
        out = absoluteInt(static_cast<std::uint32_t>(g_scan.ivalue));
        lnkScan();
        return 0;
    }
    if (tok == kTokFloat) {
        out.real = g_scan.fvalue;
        out.valueClass = kValAbsolute;
        out.kind = kKindFloat;
        lnkScan();
        return 0;
    }
    // Where an operand is expected, '%' can start a hexadecimal number; after an operand, binary
    // takes the same token as modulus.
    if (tok == '%' && lnkHexFollows()) {
        lnkHexNumber();
        if (g_scan.tok == kTokBad) return -1;
        out = absoluteInt(static_cast<std::uint32_t>(g_scan.ivalue));
        lnkScan();
        return 0;
    }
    if (tok == '(') {
        if (++g_parens > kMaxParens) return kErrStack;
        lnkScan();
        const int e = expression(out);
        if (e) return e;
        if (g_scan.tok != ')') return kErrRightParen;
        lnkScan();
        return 0;
    }
    if (tok == kTokName) {
        // This pointer and `target` below are used after the scanner has moved on, so a scanned
        // name must stay valid past the next lnkScan.
        const char* name = g_scan.name;
        // Quoting turns the function names off, so a symbol called "base" can still be referred
        // to.
        FunctionId fn = g_scan.quoted ? kFnNone : functionOf(name);
        if (!g_scan.quoted && fn == kFnNone && strcasecmp(name, "copy") == 0) {
            // "copy" is a function only before base or top.
            const std::size_t save = g_scan.pos;
            lnkScan();
            if (g_scan.tok == kTokName && !g_scan.quoted) {
                const FunctionId inner = functionOf(g_scan.name);
                if (inner == kFnBase) fn = kFnCopyBase;
                if (inner == kFnTop) fn = kFnCopyTop;
            }
            // The word after "copy" was no function, so the scanner goes back to just behind
            // "copy" and the next lnkScan reads that word again.
            if (fn == kFnNone) {
                g_scan.pos = save;
                g_scan.tok = kTokName;
                g_scan.name = name;
                g_scan.quoted = false;
            }
        }
        if (fn != kFnNone) {
            // The current token is the function's last word, also for "copy base", so one scan
            // passes it. The "of" is optional; a target itself named "of" has to be quoted.
            lnkScan();
            if (g_scan.tok == kTokName && !g_scan.quoted && strcasecmp(g_scan.name, "of") == 0) lnkScan();
            if (g_scan.tok != kTokName) return kErrSymbolName;
            const char* target = g_scan.name;
            lnkScan();
            return functionValue(fn, target, out);
        }
        LinkSymbol* s = lnkReferSymbol(nullptr, name);
        lnkScan();
        // An undefined symbol is no error here: `out` stays as ExprValue{} made it, and the
        // callers judge its class and kind.
        if (!(s->flags & kSymDefined)) return 0;
        out.value = s->value;
        out.exact = static_cast<std::uint32_t>(s->value);
        out.kind = kKindInteger;
        if (s->symKind == 1) {
            out.valueClass = kValSection;
        } else if (s->fragment) {
            out.valueClass = kValRelocatable;
            out.base = s;
        } else {
            out.valueClass = kValAbsolute;
        }
        return 0;
    }
    return kErrSyntax;
}

// Applies prefix operators from the innermost outwards by recursion. They bind tighter than the
// binary ones, so -2+3 is 1.
int unary(ExprValue& out) {
    const int op = g_scan.tok;
    if (op == '-' || op == '+' || op == '~' || op == '!') {
        lnkScan();
        const int e = unary(out);
        if (e) return e;
        // An operand without a value passes through unchanged rather than failing as a type
        // mismatch.
        if (out.valueClass == kValNone) return 0;
        if (out.valueClass != kValAbsolute) return kErrTypeMismatch;
        if (op == '+') return 0;
        if (op == '-') {
            if (out.kind == kKindInteger) {
                out.value = wrapSub(0, out.value);
                // Once beyond is set the exact value no longer counts, so the subtraction is
                // skipped. Negating FFFFFFFFh gives value 1 but exact -4294967295.
                out.beyond = out.beyond || __builtin_sub_overflow(std::int64_t{0}, out.exact, &out.exact);
            } else if (out.kind == kKindFloat) out.real = -out.real;
            else return kErrTypeMismatch;
            return 0;
        }
        if (op == '~') {
            if (out.kind != kKindInteger) return kErrTypeMismatch;
            out.value = ~out.value;
            // The operand's sign picks the reading: ~0 has exact FFFFFFFFh, while ~(-1) has exact
            // 0.
            patternResult(out, out, out.exact < 0);
            return 0;
        }
        // `!` takes a comparison's result, not an integer: !(1=2) is valid, !0 is a type mismatch.
        if (out.kind != kKindBoolean) return kErrTypeMismatch;
        out.value = !out.value;
        return 0;
    }
    return primary(out);
}

// Parses one level. The right operand is read one level tighter and the loop folds it into `out`
// at once, which makes operators left-associative: 10-4-3 is (10-4)-3 = 3.
int binary(int level, ExprValue& out) {
    if (level > 4) return unary(out);
    int e = binary(level + 1, out);
    if (e) return e;
    while (binaryLevel(g_scan.tok) == level) {
        const int op = g_scan.tok;
        lnkScan();
        ExprValue right;
        e = binary(level + 1, right);
        if (e) return e;
        e = apply(op, out, right);
        if (e) return e;
    }
    return 0;
}

int expression(ExprValue& out) { return binary(1, out); }

// Positive numbers are reported here and become -1; 0 and -1 pass unchanged.
int report(int e) {
    if (e > 0) {
        lnkError(e);
        return -1;
    }
    return e;
}

}  // namespace

// The caller must have scanned the expression's first token. On success the current token is the
// first one after the expression.
int lnkExpression(ExprValue& value) {
    g_parens = 0;
    value = ExprValue{};
    return report(expression(value));
}

// The error number returned for a wrong class or kind has not been reported yet, unlike the -1
// handed on from lnkExpression; the caller must tell them apart.
int lnkAddressExpression(ExprValue& value) {
    const int e = lnkExpression(value);
    if (e) return e;
    if ((value.valueClass != kValAbsolute && value.valueClass != kValRelocatable) || value.kind != kKindInteger)
        return kErrAddressExpr;
    return 0;
}

int lnkAbsoluteExpression(ExprValue& value) {
    const int e = lnkExpression(value);
    if (e) return e;
    if (value.valueClass != kValAbsolute || value.kind != kKindInteger) return kErrAbsoluteExpr;
    return 0;
}

int lnkAbsoluteAddress(std::uint32_t& address) {
    ExprValue v;
    const int e = lnkAbsoluteExpression(v);
    if (e) return e;
    // Tests the exact value because `value` has wrapped: FFFFFFFFh + 1 has value 0 but exact
    // 100000000h and is refused.
    if (v.beyond || v.exact < 0 || v.exact > 0xFFFFFFFFll) return kErrIntOverflow;
    address = static_cast<std::uint32_t>(v.exact);
    return 0;
}

// Reads "start:end" or "start,length"; a missing start counts as 0. `range` is written only on
// success.
int lnkReadRange(RangeEntry& range, const char* owner) {
    std::uint32_t start = 0, second = 0;
    if (g_scan.tok != ':' && g_scan.tok != ',') {
        if (const int e = lnkAbsoluteAddress(start)) return e;
    }
    const int sep = g_scan.tok;
    if (sep != ':' && sep != ',') return kErrSyntax;
    lnkScan();
    if (const int e = lnkAbsoluteAddress(second)) return e;
    // Worked in 64 bits so that a range past the top shows instead of wrapping. 1000h,100h ends at
    // 10FFh.
    std::uint64_t end = sep == ':' ? second : static_cast<std::uint64_t>(start) + second - 1;
    if (sep == ',' && second == 0) end = static_cast<std::uint64_t>(start) - 1;
    // Compared as signed because a zero length at start 0 makes `end` -1, which would be a huge
    // number unsigned. Zero lengths are refused here.
    if (static_cast<std::int64_t>(end) < static_cast<std::int64_t>(start)) return kErrEndBelowStart;
    // A sum gets here, as an end address given after ':' already fits 32 bits: FFFFFFF0h,20h would
    // end at 10000000Fh.
    if (end > 0xFFFFFFFFull) {
        lnkError(kErrPastSpaceEnd, owner, static_cast<unsigned long>(start));
        return -1;
    }
    range.start = start;
    range.length = static_cast<std::uint32_t>(end - start + 1);
    return 0;
}

}  // namespace qlink
