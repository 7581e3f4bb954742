/*
 * Turns the tokens at a directive's operands into names, substitution texts, absolute integers and
 * symbol values. The readers change the lexer's global flags only around one read and then put
 * their own bit back as it was. What counts as defined depends on the pass, so a text symbol set
 * further down the source is refused in both passes.
 */
#include "qasm/core/statement/diroperands.h"

#include <cstdint>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/interface/module_interface.h"

// Pass 1 bits survive into pass 2, so pass 2 needs a bit of its own to tell whether the definition
// has been reached yet.
std::uint32_t dirDefinedThisPass() { return g_asm.pass >= 2 ? kSymDefined2 : kSymDefined1; }

const char* dirNameToken() {
    switch (yytoken) {
    case tokName:
    case tokScopedName:
    case tokLocalRef:
    case tokExternName: return yylval.asPtr<const char>();
    default: return nullptr;
    }
}

const char* dirReadName(std::int16_t* code, std::uint32_t rawFlag) {
    const std::uint32_t saved = yyflags & rawFlag;
    yyflags |= rawFlag;
    yyadvance();
    // Restores this one bit only; other flag changes made during the advance stay.
    yyflags = (yyflags & ~rawFlag) | saved;
    *code = yytoken;
    return dirNameToken();
}

const char* dirSubstitutionText(std::int16_t code, const char* name, bool* reported) {
    *reported = false;
    if (!name) return nullptr;
    const SymbolRecord* s = symLookup(SymbolKey{code == tokScopedName ? kSpaceScoped : kSpaceOrdinary, name});
    if (!s || !(s->flags & kSymSubstitution) || s->valueType != kTypeText || !s->value.s) return nullptr;
    if (!(s->flags & dirDefinedThisPass())) {
        // `reported` lets the caller tell this null from a name that is simply no substitution
        // symbol.
        asmError(kErrSymbolNotDefinedForwardReferenced, name);
        *reported = true;
        return nullptr;
    }
    return s->value.s;
}

int dirReadAbsolute(std::int32_t* value) {
    const std::uint32_t saved = yyflags & kLexNoForward;
    yyflags |= kLexNoForward;
    std::int32_t v = 0;
    const int e = MatchAbsInt(&v);
    yyflags = (yyflags & ~kLexNoForward) | saved;
    // On failure `*value` keeps what the caller had in it.
    if (e) return e;
    *value = v;
    return 0;
}

std::uint32_t dirLabelSpace(std::int32_t labelKind) {
    switch (labelKind) {
    case tokPublicLabel: return kSpacePublic;
    case tokScopedLabel: return kSpaceScoped;
    case tokLocalLabel: return kSpaceLocalLabel;
    default: return kSpaceOrdinary;
    }
}

void dirStoreValue(SymbolRecord* s, const ExprValue& v) {
    s->kind = v.kind;
    s->valueType = v.type ? v.type : kTypeInteger;
    s->value.raw = 0;
    switch (v.type) {
    case kTypeFloat: s->value.d = v.real; break;
    case kTypeText: s->value.s = v.text(); break;
    case kTypeRegister:
    case kTypeCondition:
        // The row itself, as the modules read a symbol equated to a register.
        s->value.raw = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v.pointer));
        break;
    default: s->value.i = v.value; break;
    }
    // Pass 2 leaves the section that pass 1 stored.
    if (g_asm.pass < 2) s->section = v.kind == kRelRelocatable ? v.section : nullptr;
}
