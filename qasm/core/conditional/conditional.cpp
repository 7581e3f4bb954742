#include "qasm/core/conditional/conditional.h"

#include <strings.h>

#include <cstring>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/statement.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/state/passrecord.h"

CondHooks g_condHooks;

namespace {

// What a test gave: a branch to assemble or not, or no branch at all after
// an error in the test itself.
enum Outcome : std::uint8_t { kFalse = 0, kTrue = 1, kFailed = 2 };

// Pass 1's outcome of every test, by statement number. Pass 2 must take the
// same branches as pass 1, because it reads pass 1's tokens: a skipped line
// was only scanned as far as its first word.
StatementRecord<std::uint8_t> g_pass1Outcomes;

Outcome settle(Outcome outcome) {
    if (g_asm.pass < 2) {
        g_pass1Outcomes.set(g_asm.statements, outcome);
        return outcome;
    }
    const std::uint8_t* recorded = g_pass1Outcomes.find(g_asm.statements);
    if (!recorded || *recorded == outcome) return outcome;
    const auto first = static_cast<Outcome>(*recorded);
    // A failed test has reported its own error already.
    if (first != kFailed && outcome != kFailed) asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(first), static_cast<unsigned>(outcome));
    return first;
}

CondRecord* current() { return static_cast<CondRecord*>(g_passState.currentCond); }

void refreshSkipping() {
    const CondRecord* r = current();
    g_passState.condFalse = r && !(r->state & kCondAssembled);
}

void push(std::uint8_t kind, Outcome outcome) {
    outcome = settle(outcome);
    auto* r = static_cast<CondRecord*>(allocateZero(sizeof(CondRecord), 2));
    r->outer = current();
    r->kind = kind;
    r->state = outcome == kTrue ? kCondAssembled | kCondTaken : outcome == kFailed ? kCondTaken : 0;
    g_passState.currentCond = r;
    ++g_passState.condDepth;
    g_passState.skipDepth = g_passState.condDepth;
    refreshSkipping();
}

// A test that failed still opens its block, so that its .else and .endif
// stay balanced; none of its branches is assembled.
int pushFailed(std::uint8_t kind, int error) {
    push(kind, kFailed);
    return error;
}

// The operands are left unread: the test is not evaluated, and the rest of
// the line counts as consumed.
void leaveOperands() { yytoken = tokEos; }

// An absolute integer or logical expression that uses no symbol defined
// further down. 0, or an error number (-1 when reported).
int readLogical(bool* value) {
    yyflags |= kLexNoForward;
    yyadvance();
    ExprValue v{};
    const int err = expressioneval(&v);
    yyflags &= ~kLexNoForward;
    if (err) return err;
    if (v.kind != kRelAbsolute || !(exprIsIntegerType(v.type) || v.type == kTypeLogical)) return kErrExpectedLogicalExpression;
    *value = v.value != 0;
    return 0;
}

// A text expression: 0, or an error number (-1 when reported).
int readText(const char** text) {
    ExprValue v{};
    yyflags |= kLexNoForward;
    const int err = expressioneval(&v);
    yyflags &= ~kLexNoForward;
    if (err) return err;
    if (v.type != kTypeText) return kErrExpectedStringSubstitutionSymbol;
    *text = v.text() ? v.text() : "";
    return 0;
}

// The operand name of .ifdef and the formal tests, taken as written: no
// macro substitution, no register or keyword lookup.
const char* readRawName(std::uint32_t* space) {
    yyflags |= kLexNoParams | kLexRawWords;
    yyadvance();
    yyflags &= ~(kLexNoParams | kLexRawWords);
    if (yytoken == tokName) {
        *space = kSpaceOrdinary;
        return yylval.asPtr<const char>();
    }
    if (yytoken == tokScopedName) {
        *space = kSpaceScoped;
        return yylval.asPtr<const char>();
    }
    return nullptr;
}

bool inExpansion() { return g_passState.macroExpansionDepth > 0; }

}  // namespace

void condInit() { g_pass1Outcomes.clear(); }

CondRecord* condCurrent() { return current(); }

CondSnapshot condSave() { return CondSnapshot{current(), g_passState.condDepth, g_passState.skipDepth}; }

void condRestore(const CondSnapshot& saved) {
    g_passState.currentCond = saved.record;
    g_passState.condDepth = saved.depth;
    g_passState.skipDepth = saved.skipDepth;
    refreshSkipping();
}

int dirIf(DirStatement&) {
    bool value = false;
    const int err = readLogical(&value);
    if (err) return pushFailed(kCondIf, err);
    push(kCondIf, value ? kTrue : kFalse);
    return 0;
}

int dirIfDef(DirStatement& st) {
    std::uint32_t space = kSpaceOrdinary;
    const char* name = readRawName(&space);
    if (!name) return pushFailed(kCondDefined, 114);
    yyadvance();
    // Referenced, so the symbol exists afterwards; defined means defined so
    // far in this pass.
    const SymbolRecord* s = symLabelRefer(SymbolKey{space, name});
    const bool defined = (s->flags & (g_asm.pass < 2 ? kSymDefined1 : kSymDefined2)) != 0;
    const bool wantDefined = st.row->number == 52;
    push(kCondDefined, defined == wantDefined ? kTrue : kFalse);
    return 0;
}

int dirIfBlank(DirStatement& st) {
    if (!inExpansion()) {
        leaveOperands();
        return pushFailed(kCondArgument, 55);
    }
    std::uint32_t space = kSpaceOrdinary;
    const char* name = readRawName(&space);
    if (!name) return pushFailed(kCondArgument, 114);
    // The test is whether the call gave an argument, not the formal's text:
    // a left-out formal reads as two double quotes, one given empty as none.
    const int given = g_condHooks.formalGiven ? g_condHooks.formalGiven(name) : kNoSuchFormal;
    if (given == kNoSuchFormal) {
        asmError(kErrLabelNotFormalMacroParameterName, name);
        return pushFailed(kCondArgument, -1);
    }
    yyadvance();
    const bool blank = given == kArgumentLeftOut;
    const bool wantBlank = st.row->number == 51;
    push(kCondArgument, blank == wantBlank ? kTrue : kFalse);
    return 0;
}

int dirIfMa(DirStatement&) {
    if (!inExpansion()) {
        leaveOperands();
        return pushFailed(kCondArgument, 55);
    }
    yyflags |= kLexNoForward;
    yyadvance();
    ExprValue v{};
    int err = expressioneval(&v);
    yyflags &= ~kLexNoForward;
    if (!err && (v.kind != kRelAbsolute || !exprIsIntegerType(v.type))) err = 58;
    if (!err && v.value < 0) err = 73;
    if (err) return pushFailed(kCondArgument, err);
    const std::int32_t count = g_condHooks.argumentCount ? g_condHooks.argumentCount() : 0;
    bool given;
    if (v.value == 0) {
        given = count == 0;
    } else {
        const char* text = v.value <= count && g_condHooks.argumentText ? g_condHooks.argumentText(v.value) : nullptr;
        given = text && *text;
    }
    push(kCondArgument, given ? kTrue : kFalse);
    return 0;
}

int dirIfEq(DirStatement& st) {
    const std::int32_t n = st.row->number;
    const bool wantEqual = n == 53 || n == 54;
    const bool anyCase = n == 54 || n == 59;
    yyadvance();
    const char* left = nullptr;
    const char* right = nullptr;
    int err = readText(&left);
    if (!err && yytoken != tokComma) err = 99;
    if (!err) {
        yyadvance();
        err = readText(&right);
    }
    if (err) return pushFailed(kCondText, err);
    const bool equal = anyCase ? strcasecmp(left, right) == 0 : std::strcmp(left, right) == 0;
    push(kCondText, equal == wantEqual ? kTrue : kFalse);
    return 0;
}

int dirElse(DirStatement&) {
    CondRecord* r = current();
    if (!r) return kErrUnbalancedConditionalAssemblyTestDefault;
    if (r->state & kCondElseSeen) return kErrMultipleTestDefaultsNotAllowed51;
    r->state |= kCondElseSeen;
    if (r->state & kCondTaken)
        r->state &= static_cast<std::uint8_t>(~kCondAssembled);
    else
        r->state |= kCondAssembled | kCondTaken;
    yyadvance();
    refreshSkipping();
    return 0;
}

int dirElseIf(DirStatement&) {
    CondRecord* r = current();
    if (!r || r->kind != kCondIf) {
        leaveOperands();
        return kErrUnbalancedConditionalAssemblyTestAlternate;
    }
    if (r->state & kCondElseSeen) {
        leaveOperands();
        return kErrAlternateTestAppearBeforeDefaultTest49;
    }
    if (r->state & kCondTaken) {
        leaveOperands();
        r->state &= static_cast<std::uint8_t>(~kCondAssembled);
        refreshSkipping();
        return 0;
    }
    bool value = false;
    const int err = readLogical(&value);
    const Outcome outcome = settle(err ? kFailed : value ? kTrue : kFalse);
    if (outcome == kTrue)
        r->state |= kCondAssembled | kCondTaken;
    else if (outcome == kFailed)
        r->state = static_cast<std::uint8_t>((r->state & ~kCondAssembled) | kCondTaken);
    else
        r->state &= static_cast<std::uint8_t>(~kCondAssembled);
    refreshSkipping();
    return err;
}

int dirEndIf(DirStatement&) {
    CondRecord* r = current();
    if (!r) return kErrUnbalancedConditionalAssemblyEnd;
    g_passState.currentCond = r->outer;
    --g_passState.condDepth;
    g_passState.skipDepth = g_passState.condDepth;
    yyadvance();
    refreshSkipping();
    return 0;
}
