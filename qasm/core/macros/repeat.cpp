// Repeat blocks: .loop, .irp and .irpc. Each is an unnamed macro, captured
// like a definition and expanded where its .endm stands.
#include <cstdio>
#include <cstring>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/macros/macros.h"
#include "names/nametable.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/statement/diroperands.h"

namespace {

bool endOfStatement() { return yytoken == tokEos || yytoken == tokEnd; }

MacroRecord* newBlock(MacroKind kind) {
    char name[32];
    std::snprintf(name, sizeof name, "$L%06ld", static_cast<long>(symNextLabelNumber()));
    return macroRecordForStatement(kind, nameIntern(name));
}

// The next token with names raw; `params` keeps formal substitution.
void advanceRaw(bool params) {
    const std::uint32_t flags = kLexRawWords | (params ? 0 : kLexNoParams);
    const std::uint32_t saved = yyflags & (kLexRawWords | kLexNoParams);
    yyflags |= flags;
    yyadvance();
    yyflags = (yyflags & ~(kLexRawWords | kLexNoParams)) | saved;
}

std::int32_t elementCount(const MacroRecord* m, const char* text) {
    if (!*text) return 0;
    if (m->kind == kMacroIrpc) return static_cast<std::int32_t>(std::strlen(text));
    std::int32_t n = 1;
    for (const char* p = text; *p; ++p) n += *p == ',';
    return n;
}

// Pass 2 repeats what pass 1 stored: a text that changed between the passes
// (a substitution symbol assigned later in the source) is reported.
void setElements(MacroRecord* m, const char* text) {
    if (g_asm.pass < 2 || m->bodyOffset < 0 || !m->elements) {
        m->elements = text;
        return;
    }
    if (m->elements != text && std::strcmp(m->elements, text) != 0)
        asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(elementCount(m, m->elements)), static_cast<unsigned>(elementCount(m, text)));
}

// "name , text" of .irp and .irpc. The text is a string or a substitution
// symbol (error 115 otherwise).
int readList(MacroRecord* m) {
    advanceRaw(false);
    if (yytoken != tokName && yytoken != tokScopedName) return kErrInvalidOperand;
    const char* name = yylval.asPtr<const char>();
    if (g_asm.pass < 2 && !m->formals) {
        auto* p = static_cast<MacroParam*>(allocateZero(sizeof(MacroParam), 0));
        p->name = name;
        p->type = kParamText;
        p->flags = kParamFormal;
        m->formals = p;
    }
    advanceRaw(false);
    if (yytoken != tokComma) return kErrExpectedComma;
    advanceRaw(true);
    const char* text = nullptr;
    if (yytoken == tokString) {
        text = yylval.asPtr<const char>();
    } else if (yytoken == tokName || yytoken == tokScopedName) {
        bool reported = false;
        text = dirSubstitutionText(yytoken, yylval.asPtr<const char>(), &reported);
        if (reported) return -1;
    }
    if (!text) return kErrExpectedStringSubstitutionSymbol;
    setElements(m, text);
    advanceRaw(false);
    return 0;
}

int beginList(DirStatement& st, MacroKind kind) {
    dirDefineLabel(st);
    MacroRecord* m = newBlock(kind);
    const int e = readList(m);
    if (e) setElements(m, "");
    macroBeginDefinition(m);
    return e;
}

}  // namespace

int dirLoop(DirStatement& st) {
    dirDefineLabel(st);
    MacroRecord* m = newBlock(kMacroLoop);
    yyadvance();
    std::int32_t count = kLoopDefaultCount;
    int e = 0;
    if (!endOfStatement()) {
        e = macroReadValue(&count);
        if (!e && count < 0) e = 73;
        if (e) count = 0;
    }
    bool differs = false;
    const std::int32_t decided = macroPassValue(count, &differs);
    if (differs) asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(decided), static_cast<unsigned>(count));
    m->count = m->limit = decided;
    macroBeginDefinition(m);
    return e;
}

int dirIrp(DirStatement& st) { return beginList(st, kMacroIrp); }

int dirIrpc(DirStatement& st) { return beginList(st, kMacroIrpc); }
