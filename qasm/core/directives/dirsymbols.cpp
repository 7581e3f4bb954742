// Symbol values: equates, redefinable symbols and substitution symbols.
#include <cstdio>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/macros/macros.h"
#include "names/nametable.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/interface/module_interface.h"

namespace {


bool pass2() { return g_asm.pass >= 2; }

// An expression evaluated now: a symbol not yet defined is error 13.
int evaluateNow(ExprValue* v) {
    const std::uint32_t saved = yyflags & kLexNoForward;
    yyflags |= kLexNoForward;
    const int e = expressioneval(v);
    yyflags = (yyflags & ~kLexNoForward) | saved;
    return e;
}

// A redefinition in the same pass must not change the value.
bool sameValue(const SymbolRecord* s, const ExprValue& v) {
    const std::uint8_t type = v.type ? v.type : kTypeInteger;
    if (s->kind != v.kind || s->valueType != type) return false;
    if (v.kind == kRelAbsolute && exprIsIntegerType(type)) return s->value.i == v.value;
    return true;
}

// Makes a substitution symbol of `name` (token `code`) with `text`.
int defineSubstitution(std::int16_t code, const char* name, const char* text) {
    if (!name || (code != tokName && code != tokScopedName)) return kErrInvalidOperand;
    SymbolRecord* s = symLookupOrCreate(SymbolKey{code == tokScopedName ? kSpaceScoped : kSpaceOrdinary, name});
    const std::uint32_t defined = dirDefinedThisPass();
    if ((s->flags & defined) && !(s->flags & kSymSubstitution)) {
        asmError(kErrLabelAlreadyDefined, name);
        return -1;
    }
    s->flags |= kSymSubstitution | defined;
    s->kind = kKindAbsolute;
    s->valueType = kTypeText;
    s->value.raw = 0;
    s->value.s = text;
    if (!pass2()) symAddReference(s, 0);
    return 0;
}

// A parameter or `.var` variable of an active expansion takes the value
// itself, so that the substitutions that follow in the body see it.
bool assignParameter(const char* name, const char* text, const std::int32_t* integer) {
    if (g_passState.macroExpansionDepth <= 0) return false;
    MacroParam* p = macroFindFormal(name);
    if (!p) return false;
    if (integer) {
        p->type = kParamInteger;
        p->value.integer = *integer;
    } else {
        p->type = kParamText;
        p->value.text = text;
    }
    p->flags &= ~kParamNoArgument;
    return true;
}

// ", name" after the text of `.asg` and `.eval`: the name is read as it
// stands, not replaced by its own substitution text nor by a parameter's.
int substitutionTarget(const char* text, const std::int32_t* integer = nullptr) {
    if (yytoken != tokComma) return kErrExpectedComma;
    std::int16_t code = 0;
    const char* name = dirReadName(&code, kLexRawWords | kLexNoParams);
    if (!name) return kErrInvalidOperand;
    yyadvance();
    if (assignParameter(name, text, integer)) return 0;
    return defineSubstitution(code, name, text);
}

// The symbol an equate's label names: a "?" name of a macro body is the
// expansion's own, as for a label defined there.
SymbolRecord* equateSymbol(SymbolKey key) {
    if (key.space == kSpaceScoped && g_symExpansionLocal)
        if (SymbolRecord* local = g_symExpansionLocal(key, true)) return local;
    return symLookupOrCreate(key);
}

}  // namespace

int dirEqu(DirStatement& st) {
    st.labelUsed = true;
    if (!st.labelKind) return kErrInstructionRequiresLabel;
    const std::uint32_t space = dirLabelSpace(st.labelKind);
    if (space == kSpaceLocalLabel) {
        asmError(kErrIllegalUseSymbol, st.labelName);
        return -1;
    }
    const bool isSet = st.row->number == kDirSet;
    SymbolRecord* s = equateSymbol(SymbolKey{space, st.labelName});
    yyadvance();
    ExprValue v{};
    if (evaluateNow(&v)) return -1;
    if (v.kind == kRelExternal) return kErrIllegalUseExternalSymbol15;
    // A symbol holds one section or one external, never a difference.
    if (v.kind == kRelDifference || v.kind == kRelNegated) return kErrIllegalRelocatableExpressionOperation;
    if (v.kind == kRelUndefined) {
        asmError(kErrSymbolNotDefinedForwardReferenced, v.symbol ? v.symbol->name : st.labelName);
        return -1;
    }
    const std::uint32_t defined = dirDefinedThisPass();
    // A register name must be known before its first use. Pass 2 reads the
    // tokens that pass 1 made, so pass 1 notes the early use.
    if (!pass2() && (s->flags & kSymReferenced1) && !(s->flags & kSymDefined1)) s->flags |= kSymUsedEarly;
    if (v.type == kTypeRegister && (s->flags & kSymUsedEarly)) return kErrForwardReferencedEquateAbsoluteExpression;
    if ((s->flags & defined) && !(isSet && (s->flags & kSymSet)) && !sameValue(s, v)) {
        asmError(kErrLabelAlreadyDefined, s->name);
        return -1;
    }
    const bool wasExternal = s->kind == kKindExternal;
    dirStoreValue(s, v);
    s->flags |= defined;
    if (isSet) s->flags |= kSymSet;
    if (!pass2()) {
        const bool globals = !isSet && asmOpt(kOptGlobals) && space == kSpaceOrdinary && v.kind != kRelRelocatable;
        if ((wasExternal && !isSet) || space == kSpacePublic || globals) {
            s->binding = kBindPublic;
            s->bindingClass = 2;
        } else if (wasExternal) {
            // A redefinable symbol is never public: it has no one value.
            s->binding = kBindLocal;
            s->bindingClass = 0;
        }
        symAddReference(s, 0);
    } else if (g_dirValueLine) {
        g_dirValueLine(s);
    }
    return 0;
}

int dirAsg(DirStatement&) {
    // The text is a string, or the text of a substitution symbol named as
    // it stands.
    std::int16_t code = 0;
    const std::uint32_t saved = yyflags & kLexRawWords;
    yyflags |= kLexRawWords;
    yyadvance();
    yyflags = (yyflags & ~kLexRawWords) | saved;
    code = yytoken;
    const char* text = nullptr;
    if (code == tokString) {
        text = yylval.asPtr<const char>();
    } else {
        bool reported = false;
        text = dirSubstitutionText(code, dirNameToken(), &reported);
        if (reported) return -1;
    }
    if (!text) return kErrExpectedStringSubstitutionSymbol;
    yyadvance();
    return substitutionTarget(text);
}

int dirEval(DirStatement&) {
    yyadvance();
    ExprValue v{};
    if (evaluateNow(&v)) return -1;
    const char* text = nullptr;
    std::int32_t integer = 0;
    if (v.kind == kRelAbsolute && exprIsIntegerType(v.type)) {
        char buf[16];
        integer = static_cast<std::int32_t>(v.value);
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(integer));
        text = nameIntern(buf);
    } else if (v.kind == kRelAbsolute && v.type == kTypeText) {
        text = v.text();
    } else {
        return kErrExpectedAbsoluteIntegerExpression;
    }
    return substitutionTarget(text, v.type == kTypeText ? nullptr : &integer);
}
