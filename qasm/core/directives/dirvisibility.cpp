// Visibility: external declarations, public symbols, `.globals` and scope
// blocks.
#include <strings.h>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/state/directive_numbers.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/target/target.h"
#include "qasm/core/interface/module_interface.h"

namespace {


bool pass2() { return g_asm.pass >= 2; }

void makeExternal(SymbolRecord* s) {
    s->kind = kKindExternal;
    s->valueType = kTypeInteger;
    s->value.raw = 0;
    s->binding = kBindExternal;
    s->bindingClass = 2;
}

void makePublic(SymbolRecord* s) {
    s->binding = kBindPublic;
    s->bindingClass = 2;
}

// Reads the list "name [, name ...]" and runs `one` on each plain name; a
// "?" name is error 22. `one` may read more after its name.
template <typename F>
int eachName(F one) {
    for (;;) {
        std::int16_t code = 0;
        // Frame names of compiled functions begin with ".".
        const char* name = dirReadName(&code, kLexRawNames);
        if (!name || code == tokLocalRef) return kErrInvalidOperand;
        if (code != tokName && code != tokExternName) {
            asmError(kErrLocalSymbolCannotMadePublic, name);
            return -1;
        }
        yyadvance();
        if (const int e = one(symLookupOrCreate(SymbolKey{kSpaceOrdinary, name}))) return e;
        if (yytoken != tokComma) return 0;
    }
}

// Pass 2 of `.global` and `.def`: what a name may be to be made public.
int checkPublic(SymbolRecord* s, bool mustBeDefined) {
    if (mustBeDefined) {
        // Only a declaration or an external reference makes a name
        // external on purpose; one that `.def` itself made external was
        // never defined.
        if (s->kind == kKindUndefined ||
            (s->kind == kKindExternal && !(s->flags & (kSymExternDecl | kSymDefined1)))) {
            asmError(kErrSymbolNotDefined, s->name);
            return -1;
        }
        if (s->kind == kKindExternal) {
            asmError(kErrSymbolAlreadyDeclaredExternal, s->name);
            return -1;
        }
    }
    if ((s->kind == kKindAbsolute && (s->valueType == kTypeText || s->valueType == kTypeRegister)) ||
        (s->binding != kBindPublic && s->binding != kBindExternal)) {
        asmError(kErrIllegalUseSymbol, s->name);
        return -1;
    }
    return 0;
}

// "on" or "off", or nothing for on.
int readOnOff(bool* on) {
    std::int16_t code = 0;
    const char* word = dirReadName(&code);
    *on = true;
    if (yytoken == tokEos || yytoken == tokEnd) return 0;
    if (!word) return kErrInvalidOperand;
    if (strcasecmp(word, "off") == 0)
        *on = false;
    else if (strcasecmp(word, "on") != 0)
        return kErrInvalidOperand;
    yyadvance();
    return 0;
}

}  // namespace

int dirExtern(DirStatement&) {
    return eachName([](SymbolRecord* s) -> int {
        if (yytoken == tokColon) {
            std::int16_t code = 0;
            const char* spaceName = dirReadName(&code);
            const SpaceKeywordRow* space = spaceName ? miFindSpaceKeyword(spaceName) : nullptr;
            if (!space) return kErrInvalidOperand;
            yyadvance();
            if (!pass2()) s->sectionAttribute = space->spaceClass;
        }
        // A declared external counts as defined, so that a value needed now
        // may name it (and be refused as external) and a later label is a
        // second definition.
        if (!pass2()) {
            if (s->kind == kKindUndefined) {
                makeExternal(s);
                s->flags |= kSymDefined1;
            }
            s->flags |= kSymExternDecl;
        } else if (s->kind != kKindExternal) {
            asmError(kErrLabelAlreadyDefined, s->name);
            return -1;
        } else {
            s->flags |= kSymDefined2;
        }
        omfRecordXRef(s);
        return 0;
    });
}

int dirGlobal(DirStatement& st) {
    const bool mustBeDefined = st.row->number == kDirDef;
    return eachName([mustBeDefined](SymbolRecord* s) {
        if (pass2()) return checkPublic(s, mustBeDefined);
        // A section's name stays the section's: pass 2 refuses it.
        if (s->kind == kKindUndefined)
            makeExternal(s);
        else if (symNamesSection(s))
            return 0;
        else if (s->kind == kKindRelocatable || (s->kind == kKindAbsolute && !(s->flags & kSymSet)))
            makePublic(s);
        return 0;
    });
}

int dirGlobals(DirStatement&) {
    bool on = true;
    if (const int e = readOnOff(&on)) return e;
    if (on)
        g_asm.optionFlags |= kOptGlobals;
    else
        g_asm.optionFlags &= ~kOptGlobals;
    return 0;
}

int dirNewblock(DirStatement&) {
    yyadvance();
    symScopeEnd();
    symScopeBegin();
    return 0;
}
