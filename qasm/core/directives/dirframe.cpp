// Frame sections of compiled functions and the calls between them, from
// which the linker overlays the frames.
#include <string>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/module/module.h"
#include "names/nametable.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/directives/symdirs.h"
#include "qasm/core/target/target.h"
#include "qasm/core/interface/module_interface.h"

namespace {

bool pass2() { return g_asm.pass >= 2; }

// A section or frame name: a name read with its dots, or a string that
// begins with a letter or ".".
const char* frameName() {
    std::int16_t code = 0;
    const char* name = dirReadName(&code, kLexRawNames);
    if (code == tokName) return name;
    if (yytoken == tokString) {
        const char* text = yylval.asPtr<const char>();
        const char c = text ? text[0] : 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_') return text;
    }
    return nullptr;
}

// The symbol a call names: the name itself, or with a bank digit "0" or
// "1" after its first character.
SymbolRecord* calledSymbol(const char* name) {
    const std::string plain = name;
    for (const char* digit : {"", "0", "1"}) {
        std::string candidate = plain;
        if (*digit) {
            if (candidate.empty()) break;
            candidate.insert(1, digit);
        }
        SymbolRecord* s = symLookup(SymbolKey{kSpaceOrdinary, nameIntern(candidate.c_str())});
        if (s && s->kind != kKindUndefined) return s;
    }
    return nullptr;
}

// Whether the object writer gives the symbol an entry of its own.
bool hasEntry(const SymbolRecord* s) {
    return symNamesSection(s) || s->bindingClass == 2 || (s->hasDebug && s->section);
}

void makeCurrent(SectionRecord* s) {
    g_currentSection = s;
    if (s->moduleType > 0 && s->moduleType != g_descriptor.moduleType) miFillDescriptor(s->moduleType);
}

}  // namespace

int dirFcall(DirStatement&) {
    const char* name = frameName();
    if (!name) return kErrInvalidOperand;
    yyadvance();
    if (!pass2()) {
        omfRecordXRef(nullptr);  // pass 1 only counts the pair
        return 0;
    }
    SymbolRecord* s = calledSymbol(name);
    // A label that gets no entry is named through its section.
    if (s && !hasEntry(s)) s = s->section ? s->section->symbol : nullptr;
    if (!s) {
        asmError(kErrSymbolNotDefined, name);
        return -1;
    }
    omfRecordXRef(s);
    return 0;
}

int dirFrame(DirStatement&) {
    std::int16_t code = 0;
    const char* function = dirReadName(&code);
    if (!function || code != tokName) return kErrInvalidOperand;
    yyadvance();
    if (yytoken != tokComma) return kErrExpectedComma;
    const char* name = frameName();
    if (!name) return kErrInvalidOperand;
    yyadvance();
    if (yytoken != tokComma) return kErrExpectedComma;
    const char* spaceName = dirReadName(&code);
    const SpaceKeywordRow* space = spaceName ? miFindSpaceKeyword(spaceName) : nullptr;
    if (!space) return kErrInvalidOperand;
    yyadvance();
    SymbolRecord* sym = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern(name)});
    SectionRecord* s = omfFindSection(sym->name, 0);
    if (pass2()) {
        if (sym->flags & kSymDefined2) {
            asmError(kErrLabelAlreadyDefined, sym->name);
            return -1;
        }
        sym->flags |= kSymDefined2;
    } else if (!s) {
        s = omfCreateSection(space->spaceClass, kSectionOrdinary, sym, 0, 0);
        s->unitWidth = space->unitWidth ? space->unitWidth : 1;
        s->moduleType = space->moduleType;
        s->flags |= kSectFrame;
    }
    if (!s) return kErrInvalidOperand;
    s->flags |= kSectUsed;
    makeCurrent(s);
    return 0;
}
