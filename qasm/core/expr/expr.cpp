// Immediate evaluation: the expression at the current token is parsed and
// computed at once. Binary levels are left-associative loops; prefixes and
// groups recurse, bounded by the group limit and the statement's length.
#include "qasm/core/expr/expr.h"

#include <cstring>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/exprint.h"
#include "qasm/core/source/lexer.h"
#include "names/nametable.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/state/sections.h"
#include "qasm/core/symbols/symbols.h"

// Evaluates by recursive descent over the lexer's current token, without building a tree.
// expressioneval resets the shared state and enters parseBinary at the logical level; each level
// calls the next tighter one, down to parsePrefix and parsePrimary, which load an ExprValue from a
// literal, symbol, group or `$`. The parse functions return 0 or an error number, with any name
// for the message in g_errorText, and expressioneval reports it once. On success the first token
// after the expression is current.
ExprHooks g_exprHooks{};
// Counts uses of `$` and of symbols in the current section. Starting an evaluation does not reset
// it, so it runs on across expressions.
std::uint32_t g_exprLocationReads = 0;

namespace exprcore {

int g_groups = 0;
// The address spaces the current expression may use; kClassAny turns the check off.
std::uint8_t g_classMask = kClassAny;
// Borrowed pointer to the name an error message needs; null until a failing check sets it.
const char* g_errorText = nullptr;

// The count rises with each group and nested argument and does not fall when one closes, so
// `(1)+(2)` uses up two.
int enterGroup() { return ++g_groups > kGroupLimit ? kErrStack : 0; }

void beginEvaluation() {
    g_groups = 0;
    g_errorText = nullptr;
}

void report(int err) {
    // These three messages take a name; the others stand alone.
    if (err == kErrUndefined || err == kErrForward || err == kErrMember)
        asmError(err, g_errorText ? g_errorText : "");
    else
        asmError(err);
}

// Each pass has its own bit, so a symbol defined in pass 1 is forward again in pass 2 until its
// pass 2 bit is set.
bool isForward(const SymbolRecord* s) {
    return !(s->flags & (g_asm.pass >= 2 ? kSymDefined2 : kSymDefined1));
}

void loadSymbol(ExprValue& v, const SymbolRecord* s) {
    // A `.global` ahead of the definition must not make the value external
    // in pass 1 when the definition makes it absolute: an operator that an
    // external refuses would leave the line without units in pass 1 only.
    v.kind = symExternalPending(s) ? kRelUndefined : s->kind;
    // A symbol without a value yet is taken as an integer, so that forward
    // references combine with numbers in pass 1 without a type mismatch.
    v.type = s->valueType ? s->valueType : kTypeInteger;
    // The raw 64 bits are split into halves: 0x0000000500000010 gives value 16 and value2 5. The
    // branches below clear both where the bits are a double or a pointer and not an integer.
    v.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value.raw));
    v.value2 = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value.raw >> 32));
    v.real = 0;
    v.pointer = nullptr;
    if (v.type == kTypeFloat) {
        v.real = s->value.d;
        v.value = v.value2 = 0;
    } else if (v.type == kTypeText) {
        v.pointer = s->value.s;
        v.value = v.value2 = 0;
    } else if (v.type == kTypeRegister || v.type == kTypeCondition) {
        // A symbol equated to a register or condition keeps the row itself.
        v.pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s->value.raw));
        v.value = v.value2 = 0;
    }
    // An absolute value drops its symbol and section, so it carries no more than a literal does.
    if (v.kind != kRelAbsolute) {
        v.symbol = const_cast<SymbolRecord*>(s);
        v.section = s->section;
    } else {
        v.symbol = nullptr;
        v.section = nullptr;
    }
}

int checkSymbolUse(const SymbolRecord* s, bool forward) {
    // The lexer puts a substitution symbol's text in place of its name, so
    // a name that reaches here as one was read before its `.asg` or `.eval`:
    // refused, never taken as the character codes of the text.
    if (s->flags & kSymSubstitution) {
        g_errorText = s->name;
        return kErrForward;
    }
    // Pass 1 lets an undefined symbol through, since its definition may still follow; in pass 2 it
    // is an error.
    if (g_asm.pass >= 2 && s->kind == kKindUndefined) {
        g_errorText = s->name;
        return kErrUndefined;
    }
    // The flag marks places where the value must be known already, such as the arguments read by
    // nestedInteger.
    if (forward && (yyflags & kLexNoForward)) {
        g_errorText = s->name;
        return kErrForward;
    }
    return 0;
}

void checkClass(const SectionRecord* section, const char* name) {
    if (g_classMask == kClassAny || !section) return;
    const std::uint8_t cls = section->spaceClass;
    // Warns when section and mask share no bit, as class 2 against mask 4; the evaluation goes on
    // either way.
    if (cls != kClassAny && !(cls & g_classMask)) asmWarning(kWarnAddressSpace, name);
}

// Gives the symbol for the current token without advancing. Null means the token is no kind of
// name, and parsePrimary then tries the other operands.
SymbolRecord* tokenSymbol() {
    std::uint32_t space;
    switch (yytoken) {
    case tokSymbol: return yylval.asPtr<SymbolRecord>();
    case tokName: space = kSpaceOrdinary; break;
    case tokScopedName: space = kSpaceScoped; break;
    case tokExternName: space = kSpacePublic; break;
    case tokLocalRef: space = kSpaceLocalLabel; break;
    default: return nullptr;
    }
    return symLabelRefer(SymbolKey{space, yylval.asPtr<const char>()});
}

namespace {
// Advances with the given lexer flags set for this one token.
void advanceWith(std::uint32_t flags) {
    // Only the named bits are saved and put back, so a change yyadvance makes to other flags
    // survives.
    const std::uint32_t saved = yyflags & flags;
    yyflags |= flags;
    yyadvance();
    yyflags = (yyflags & ~flags) | saved;
}
}  // namespace

// Consumes the symbol and any `.member` chain, adding each offset to *offset: in `p.a.b`, with a
// at 4 and b at 2, it grows by 6. The caller must set *offset first.
int advancePastSymbol(const SymbolRecord* s, std::int32_t* offset) {
    advanceWith(kLexDotToken);
    const SymbolRecord* owner = s;
    while (yytoken == tokDot) {
        advanceWith(kLexRawWords);
        if (yytoken != tokName && yytoken != tokScopedName) return kErrSyntax;
        const char* member = yylval.asPtr<const char>();
        std::int32_t at = 0;
        const SymbolRecord* type = nullptr;
        if (!owner || !g_exprHooks.structMember || !g_exprHooks.structMember(owner, member, &at, &type)) {
            g_errorText = member;
            return kErrMember;
        }
        *offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(*offset) + static_cast<std::uint32_t>(at));
        // The next member is looked up in this member's type; if that is null, a further dot ends
        // in kErrMember.
        owner = type;
        advanceWith(kLexDotToken);
    }
    return 0;
}

void locationValue(ExprValue& v) {
    SectionRecord* sect = g_currentSection;
    ++g_exprLocationReads;
    const std::uint32_t start = omfStatementStart();
    v.type = kTypeInteger;
    v.value = static_cast<std::int32_t>(start);
    // Pass 2 sees the section absolute from its start; a statement before the
    // origin that made it so saw it relocatable in pass 1.
    const bool absolute = sect && sect->kind == kSectionAbsolute && (g_asm.pass < 2 || g_asm.statements > sect->absoluteFrom);
    // For an absolute location v.section is left as the caller zeroed it, so checkClass finds
    // nothing to check.
    if (!sect || absolute) {
        v.kind = kRelAbsolute;
    } else {
        v.kind = kRelRelocatable;
        v.section = sect;
    }
}

// Maps a token to its operator at exactly this level; -1 ends the loop in parseBinary and leaves
// the token to a looser level.
std::int32_t binaryOperator(int level, std::int16_t token, bool immediate) {
    switch (level) {
    case kLevelLogical:
        if (token == tokAmpAmp) return kOpLogAnd;
        if (token == tokBarBar) return kOpLogOr;
        // `^^` is an operator only for immediate evaluation, which parseBinary asks for.
        if (token == tokCaretCaret && immediate) return kOpLogXor;
        return -1;
    case kLevelRelational:
        switch (token) {
        case tokLess: return kOpLt;
        case tokLessEq: return kOpLe;
        case tokGreater: return kOpGt;
        case tokGreaterEq: return kOpGe;
        case tokEqEq:
        // Inside an expression `=` compares, just like `==`.
        case tokAssign: return kOpEq;
        case tokNotEq: return kOpNe;
        default: return -1;
        }
    case kLevelBitwise:
        if (token == tokAmp) return kOpAnd;
        if (token == tokCaret) return kOpXor;
        if (token == tokBar) return kOpOr;
        return -1;
    case kLevelAdditive:
        if (token == tokPlus) return kOpAdd;
        if (token == tokMinus) return kOpSub;
        return -1;
    case kLevelMultiplicative:
        switch (token) {
        // Shifts share a level with `*`, `/` and `%`, so `8 / 2 << 1` runs left to right and gives
        // 8.
        case tokShl: return kOpShl;
        case tokShr: return kOpShr;
        case tokPercent: return kOpMod;
        case tokStar: return kOpMul;
        case tokSlash: return kOpDiv;
        default: return -1;
        }
    case kLevelPower: return token == tokStarStar ? kOpPow : -1;
    default: return -1;
    }
}

// start counts from 1: "abcdef" with 2 and 3 gives "bcd", and with 5 and 9 it is clipped to "ef".
// A start outside the text gives an empty text, and a negative length counts as 0. The result is
// interned, so the caller does not free it.
const char* substring(const char* text, std::int32_t start, std::int32_t length) {
    if (!text) text = "";
    const std::size_t size = std::strlen(text);
    if (length < 0) length = 0;
    if (start < 1 || static_cast<std::size_t>(start) > size) return nameIntern("");
    const std::size_t from = static_cast<std::size_t>(start) - 1;
    std::size_t count = static_cast<std::size_t>(length);
    if (count > size - from) count = size - from;
    return nameInternN(text + from, count);
}

// Sets only the fields its type uses and does not advance, so v must come in zeroed and the caller
// moves on.
bool literalValue(ExprValue& v) {
    switch (yytoken) {
    case tokInteger:
        v.kind = kRelAbsolute;
        v.type = kTypeInteger;
        v.value = yylval.asInt();
        return true;
    case tokFloat:
        v.kind = kRelAbsolute;
        v.type = kTypeFloat;
        v.real = yylval.asDouble();
        return true;
    case tokString:
        v.kind = kRelAbsolute;
        v.type = kTypeText;
        v.pointer = yylval.asPtr<const char>();
        return true;
    case tokRegister:
    case tokCondition:
        v.kind = kRelAbsolute;
        v.type = yytoken == tokRegister ? kTypeRegister : kTypeCondition;
        v.pointer = yylval.asPtr<const void>();
        v.value2 = yylval.suffix;
        return true;
    case tokPercent:
        // A "%" in operand position may start a number the lexer reads on demand.
        if (!yyHexNumber() || yytoken != tokInteger) return false;
        v.kind = kRelAbsolute;
        v.type = kTypeInteger;
        v.value = yylval.asInt();
        return true;
    default: return false;
    }
}

}  // namespace exprcore

namespace {

using namespace exprcore;

int parseBinary(ExprValue& v, int level);

// A numeric argument of a substring or function: a nested evaluation that
// may not use forward references and checks no address space.
int nestedInteger(std::int32_t* out) {
    int err = enterGroup();
    if (err) return err;
    const std::uint32_t savedFlags = yyflags & kLexNoForward;
    const std::uint8_t savedMask = g_classMask;
    yyflags |= kLexNoForward;
    g_classMask = kClassAny;
    ExprValue v{};
    err = parseBinary(v, kLevelLogical);
    // Restored before err is looked at, so a failed argument does not leave forward references
    // barred or the class check off.
    yyflags = (yyflags & ~kLexNoForward) | savedFlags;
    g_classMask = savedMask;
    if (err) return err;
    if (!exprIsIntegerType(v.type)) return kErrMismatch;
    *out = v.value;
    return 0;
}

// The start and optional length of a substring, "(" current.
int substringArguments(const char* text, const char** result) {
    yyadvance();
    std::int32_t start = 0;
    // The length defaults to 1, so `"abc"(2)` is "b".
    std::int32_t length = 1;
    int err = nestedInteger(&start);
    if (err) return err;
    if (yytoken == tokComma) {
        yyadvance();
        if ((err = nestedInteger(&length))) return err;
    }
    if (yytoken != tokRParen) return kErrRightParen;
    yyadvance();
    *result = substring(text, start, length);
    return 0;
}

// Advances to a text argument and reads it: a text literal, a formal
// parameter being expanded, or a symbol holding text. A name that is no
// symbol (or has no value yet) is an absent text.
int textArgument(const char** text) {
    const std::uint32_t raw = kLexRawWords | kLexNoParams;
    const std::uint32_t saved = yyflags & raw;
    // The flags cover the reading of this one token; the token after the argument is read with the
    // caller's flags again.
    yyflags |= raw;
    yyadvance();
    yyflags = (yyflags & ~raw) | saved;
    *text = nullptr;
    if (yytoken == tokString) {
        *text = yylval.asPtr<const char>();
        yyadvance();
        return 0;
    }
    if (yytoken != tokName && yytoken != tokScopedName) return kErrTextArgument;
    const char* name = yylval.asPtr<const char>();
    // Inside a macro expansion a formal parameter wins over a symbol of the same name, because the
    // symbol table is asked only afterwards.
    if (g_passState.macroExpansionDepth > 0 && g_lexHooks.formalParameter) {
        if (const char* actual = g_lexHooks.formalParameter(name)) {
            *text = actual;
            yyadvance();
            return 0;
        }
    }
    const SymbolRecord* s = symLookup(SymbolKey{yytoken == tokScopedName ? kSpaceScoped : kSpaceOrdinary, name});
    if (s && (s->flags & kSymSubstitution) && isForward(s)) {
        // Pass 1 found no text here yet: the name is used before its `.asg`.
        g_errorText = s->name;
        return kErrForward;
    }
    // An unknown or undefined name leaves *text null, which the functions treat as empty; a symbol
    // with a value that is not text is an error.
    if (s && s->kind != kKindUndefined) {
        if (s->valueType != kTypeText) return kErrTextArgument;
        *text = s->value.s;
    }
    yyadvance();
    return 0;
}

int parseFunction(ExprValue& v) {
    // Kept because yytoken moves on before the switch.
    const std::int16_t function = yytoken;
    yyadvance();
    if (yytoken != tokLParen) return kErrLeftParen;
    const char* a = nullptr;
    int err = textArgument(&a);
    if (err) return err;
    v.kind = kRelAbsolute;
    v.type = kTypeInteger;
    switch (function) {
    case tokIsDefed: {
        const char* name = nameIntern(a ? a : "");
        const std::size_t n = std::strlen(name);
        // A name that starts with `$` or ends in `?` is looked up among the scoped names, others
        // among the ordinary ones.
        const bool scoped = name[0] == '$' || (n && name[n - 1] == '?');
        const SymbolRecord* s = symLookup(SymbolKey{scoped ? kSpaceScoped : kSpaceOrdinary, name});
        // True is -1, all bits set. A symbol defined only further down gives 0 in both passes,
        // since isForward uses the bit of the current pass.
        v.value = s && !isForward(s) ? -1 : 0;
        break;
    }
    case tokSymCmp: {
        if (yytoken != tokComma) return kErrComma;
        const char* b = nullptr;
        if ((err = textArgument(&b))) return err;
        const int c = std::strcmp(a ? a : "", b ? b : "");
        // strcmp promises only a sign, so the result is brought to -1, 0 or 1: "abc" against "abd"
        // gives -1.
        v.value = c < 0 ? -1 : c > 0 ? 1 : 0;
        break;
    }
    case tokSymLen: v.value = static_cast<std::int32_t>(a ? std::strlen(a) : 0); break;
    default: {  // tokSymSub
        if (yytoken != tokComma) return kErrComma;
        yyadvance();
        std::int32_t start = 0;
        std::int32_t length = 1;
        if ((err = nestedInteger(&start))) return err;
        if (yytoken == tokComma) {
            yyadvance();
            if ((err = nestedInteger(&length))) return err;
        }
        v.type = kTypeText;
        v.pointer = substring(a, start, length);
        break;
    }
    }
    if (yytoken != tokRParen) return kErrRightParen;
    yyadvance();
    return 0;
}

int parsePrimary(ExprValue& v) {
    if (SymbolRecord* s = tokenSymbol()) {
        // A bound parameter hides a symbol of the same name; its value is copied as it stands,
        // without the forward and address space checks.
        if (g_exprHooks.boundParameter) {
            if (const ExprValue* bound = g_exprHooks.boundParameter(s->name)) {
                v = *bound;
                yyadvance();
                return 0;
            }
        }
        const bool forward = isForward(s);
        loadSymbol(v, s);
        if (forward) v.flags |= kExprForward;
        // Checked before advancing, so on an error the symbol is still the current token.
        int err = checkSymbolUse(s, forward);
        if (err) return err;
        std::int32_t offset = 0;
        err = advancePastSymbol(s, &offset);
        v.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.value) + static_cast<std::uint32_t>(offset));
        if (err) return err;
        checkClass(s->section, s->name);
        // A symbol of the current section counts as a location read, as `$` does in locationValue.
        if (s->section && s->section == g_currentSection) ++g_exprLocationReads;
        return 0;
    }
    if (yytoken == tokString) {
        literalValue(v);
        yyadvance();
        // A parenthesis right after a text literal starts a substring; otherwise the literal
        // stands as it is.
        if (yytoken != tokLParen) return 0;
        const char* part = nullptr;
        const int err = substringArguments(v.text(), &part);
        if (!err) v.pointer = part;
        return err;
    }
    if (literalValue(v)) {
        yyadvance();
        return 0;
    }
    if (yytoken == tokLParen) {
        int err = enterGroup();
        if (err) return err;
        yyadvance();
        if ((err = parseBinary(v, kLevelLogical))) return err;
        if (yytoken != tokRParen) return kErrRightParen;
        yyadvance();
        return 0;
    }
    if (yytoken == tokDollar) {
        locationValue(v);
        checkClass(v.section, "$");
        yyadvance();
        return 0;
    }
    return kErrSyntax;
}

int parsePrefix(ExprValue& v) {
    std::int32_t op;
    switch (yytoken) {
    case tokBang: op = kOpNot; break;
    // In operand position `<` and `>` take the low or high part; between operands binaryOperator
    // reads them as comparisons.
    case tokLess:
    case tokLow: op = kOpLow; break;
    case tokGreater:
    case tokHigh: op = kOpHigh; break;
    case tokPlus: op = kOpPlus; break;
    case tokMinus: op = kOpNeg; break;
    case tokTilde: op = kOpComplement; break;
    case tokHigh16: op = kOpHigh16; break;
    case tokLow16: op = kOpLow16; break;
    case tokIsDefed:
    case tokSymCmp:
    case tokSymLen:
    case tokSymSub: return parseFunction(v);
    default: return parsePrimary(v);
    }
    yyadvance();
    // The recursion applies the innermost prefix first: `-~5` computes -6, then 6. Prefixes also
    // bind tighter than every binary operator, so `-2**2` is 4.
    const int err = parsePrefix(v);
    if (err) return err;
    return exprApplyPrefix(op, &v);
}

int parseBinary(ExprValue& v, int level) {
    if (level > kLevelPower) return parsePrefix(v);
    int err = parseBinary(v, level + 1);
    if (err) return err;
    for (;;) {
        const std::int32_t op = binaryOperator(level, yytoken, true);
        if (op < 0) return 0;
        yyadvance();
        ExprValue right{};
        // Parsing the right side one level tighter makes equal operators group to the left: `10 -
        // 4 - 3` is 3 and `2**3**2` is 64. Both sides are evaluated even for `&&` and `||`, so an
        // error on the right fails the expression whatever the left side is.
        if ((err = parseBinary(right, level + 1))) return err;
        if ((err = exprApplyBinary(op, &v, &right))) return err;
    }
}

}  // namespace

extern "C" int expressioneval(ExprValue* result) {
    *result = ExprValue{};
    beginEvaluation();
    const int err = parseBinary(*result, kLevelLogical);
    // The mask lasts for one evaluation, failed or not, so a later plain expressioneval checks no
    // address space.
    g_classMask = kClassAny;
    if (err) {
        report(err);
        // The error number goes only into the report. *result may be partly filled by now, so
        // callers must test the return value.
        return -1;
    }
    return 0;
}

extern "C" int exprTypeEval(ExprValue* result, std::uint8_t classMask) {
    g_classMask = classMask;
    return expressioneval(result);
}

void exprPassStart() {
    g_classMask = kClassAny;
    beginEvaluation();
}

// Refers to the latest evaluation only, as beginEvaluation clears it; null when no name was
// recorded.
const char* exprErrorText() { return g_errorText; }
