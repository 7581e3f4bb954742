// Macro definitions and calls: .macro with its formal parameters, the capture
// of the body into the macro file, .endm, .var, .maccntr and .mexit, and the
// macro call that reads the actual arguments.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "qasm/core/conditional/conditional.h"
#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/macros/macros.h"
#include "qasm/core/matchers/matchers.h"
#include "qasm/core/module/module.h"
#include "names/nametable.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/state/passrecord.h"

namespace {

MacroRecord* g_defining = nullptr;  // the definition being captured
std::int32_t g_macroCount = 0;      // macros defined in this run
// Pass 1's decisions and definitions, by statement number, for pass 2.
StatementRecord<std::int32_t> g_passValues;
StatementRecord<MacroRecord*> g_definedAt;
// Formal names that pass 1 found given twice, by statement, for pass 2 to report.
std::unordered_multimap<std::int32_t, const char*> g_duplicates;

bool isLabelToken(std::int16_t code) {
    return code == tokLabel || code == tokScopedLabel || code == tokPublicLabel || code == tokLocalLabel;
}

bool endOfStatement() { return yytoken == tokEos || yytoken == tokEnd; }

// The directives the pass loop acts on while it captures a definition
// (macroCapture), skips a false branch (asmSkipStatement) or reads a
// structure definition (its trailer). Outside an expansion a macro is found
// before a directive of its name, so a macro named like one would hide it
// from them: the trailer of every later definition, or the end of a false
// branch, would be a call. .mexit ends an expansion and is the directive
// inside every body, so a macro of its name could be called only where the
// directive means nothing.
constexpr std::int32_t kScannerDirectives[] = {kDirMacro, kDirLoop, kDirIrp,    kDirIrpc,  kDirEndm,     kDirVar,
                                               kDirMexit, kDirElse, kDirElseIf, kDirEndIf, kDirEndstruct};

// True when no call can reach a macro of this name: "$$" is a local label in
// the operation field, and the scanners' directives are read as directives.
bool unreachableMacroName(std::int32_t labelKind, const char* name) {
    if (labelKind == tokLocalLabel) return true;
    const DirectiveRow* row = asmFindDirective(name);
    if (!row) return false;
    if (row->number >= kDirIfFirst && row->number <= kDirIfLast) return true;
    for (std::int32_t n : kScannerDirectives)
        if (row->number == n) return true;
    return false;
}

// The next token with names raw and no parameter substitution.
void advanceRaw() {
    const std::uint32_t saved = yyflags & (kLexRawWords | kLexNoParams);
    yyflags |= kLexRawWords | kLexNoParams;
    yyadvance();
    yyflags = (yyflags & ~(kLexRawWords | kLexNoParams)) | saved;
}

const char* rawNameToken() {
    return yytoken == tokName || yytoken == tokScopedName ? yylval.asPtr<const char>() : nullptr;
}

const void* findMacroHook(const char* word) {
    if (g_macroCount == 0) return nullptr;
    SymbolRecord* s = macroSymbol(word, false);
    if (!s || !(s->flags & (g_asm.pass >= 2 ? kSymDefined2 : kSymDefined1))) return nullptr;
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(s->value.raw));
}

const char* formalParameterHook(const char* name) {
    const MacroParam* p = macroFindFormal(name);
    return p ? macroParamText(p) : nullptr;
}

// The macro file is only appended to, and read without moving the stream
// (macroexpand.cpp), so the stream stays at its end: one seek when a run's
// file is first written, then every line is a plain buffered write, and the
// end is counted here instead of asked of the file.
std::FILE* g_appendFile = nullptr;
long g_appendEnd = 0;

// The end of the macro file, where the next line goes.
long appendEnd(std::FILE* f) {
    if (f != g_appendFile) {
        if (std::fseek(f, 0, SEEK_END) != 0) asmFatal(kFatalErrorWritingIntermediateFile);
        g_appendEnd = std::ftell(f);
        if (g_appendEnd < 0) asmFatal(kFatalErrorWritingIntermediateFile);
        g_appendFile = f;
    }
    return g_appendEnd;
}

// Appends a captured line to the macro file (pass 1).
void appendBodyLine(const char* line, std::size_t length) {
    std::FILE* f = g_asm.macroFile;
    if (!f) return;
    appendEnd(f);
    if (std::fwrite(line, 1, length, f) != length) asmFatal(kFatalErrorWritingIntermediateFile);
    g_appendEnd += static_cast<long>(length);
}

void addLocalName(MacroRecord* m, const char* name) {
    for (const MacroLocalName* l = m->localNames; l; l = l->next)
        if (l->name == name) return;
    auto* l = static_cast<MacroLocalName*>(allocateZero(sizeof(MacroLocalName), 0));
    l->name = name;
    l->next = m->localNames;
    m->localNames = l;
}

MacroParam* findParam(MacroParam* list, const char* name) {
    for (MacroParam* p = list; p; p = p->next)
        if (p->name == name) return p;
    return nullptr;
}

// Reads "name [, name ...]" to the end of the statement. Pass 1 adds the
// names to the definition's parameters (formals, or variables of .var); a name given twice is error 24, which
// pass 2 reports. Returns 0 or 58.
int readFormals(MacroRecord* m, bool variables) {
    MacroParam** tail = &m->formals;
    while (*tail) tail = &(*tail)->next;
    if (g_asm.pass >= 2) {
        const auto range = g_duplicates.equal_range(g_asm.statements);
        for (auto it = range.first; it != range.second; ++it) asmError(kErrParameterMultiplyDefined, it->second);
    }
    advanceRaw();
    if (endOfStatement()) return 0;
    for (;;) {
        const char* name = rawNameToken();
        if (!name) return kErrInvalidOperand;
        if (g_asm.pass >= 2) {
            // Pass 2 reads the names only; the formals are pass 1's.
        } else if (findParam(m->formals, name)) {
            g_duplicates.emplace(g_asm.statements, name);
        } else {
            auto* p = static_cast<MacroParam*>(allocateZero(sizeof(MacroParam), 0));
            p->name = name;
            p->type = kParamText;
            p->flags = variables ? 0 : kParamFormal;
            *tail = p;
            tail = &p->next;
        }
        advanceRaw();
        if (endOfStatement()) return 0;
        if (yytoken != tokComma) return kErrInvalidOperand;
        advanceRaw();
    }
}

}  // namespace

int macroReadValue(std::int32_t* value) { return dirReadAbsolute(value); }

void macroInit() {
    g_lexHooks.findMacro = findMacroHook;
    g_lexHooks.formalParameter = formalParameterHook;
    g_lexHooks.readLine = macroReadLine;
    g_macroCallHandler = macroCall;
    g_macroCaptureHandler = macroCapture;
    g_condHooks = CondHooks{macroArgumentCount, macroArgumentText, macroFormalGiven};
    g_defining = nullptr;
    g_macroCount = 0;
    g_passValues.clear();
    g_definedAt.clear();
    g_duplicates.clear();
    g_appendFile = nullptr;  // a new run has a new macro file
    macroIncludeReset();
    macroResetExpansions(true);
}

void macroPassStart(int) {
    g_defining = nullptr;
    macroResetExpansions(false);
}

std::int32_t macroPassValue(std::int32_t value, bool* differs) {
    if (differs) *differs = false;
    if (g_asm.pass < 2) {
        g_passValues.set(g_asm.statements, value);
        return value;
    }
    const std::int32_t* recorded = g_passValues.find(g_asm.statements);
    if (!recorded) return value;
    if (differs) *differs = *recorded != value;
    return *recorded;
}

const char* macroKeyName(const char* name) {
    // Macro names are found in any case: the symbol is kept under the name's
    // lower-case spelling.
    char folded[kTextMax + 1];
    std::size_t n = 0;
    for (; name[n] && n < kTextMax; ++n) {
        const char c = name[n];
        folded[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded[n] = 0;
    return nameInternN(folded, n);
}

SymbolRecord* macroSymbol(const char* name, bool create) {
    const SymbolKey key{kSpaceMacro, macroKeyName(name)};
    return create ? symLookupOrCreate(key) : symLookup(key);
}

MacroRecord* macroRecordForStatement(std::int32_t kind, const char* name) {
    MacroRecord* m = nullptr;
    if (g_asm.pass >= 2) {
        MacroRecord* const* defined = g_definedAt.find(g_asm.statements);
        if (defined && (*defined)->kind == kind) m = *defined;
    }
    if (!m) {
        m = static_cast<MacroRecord*>(allocateZero(sizeof(MacroRecord), 0));
        m->kind = kind;
        m->name = name;
        // A record that pass 1 did not make has no body to read.
        m->bodyOffset = -1;
        if (g_asm.pass < 2) g_definedAt.set(g_asm.statements, m);
    }
    m->limit = kind == kMacroLoop ? kLoopDefaultCount : kMacroRecursionLimit;
    return m;
}

void macroBeginDefinition(MacroRecord* macro) {
    g_passState.macroCaptureDepth = 1;
    g_defining = macro;
    std::FILE* f = g_asm.macroFile;
    // Without a macro file (a lexer driven alone) nothing is stored.
    if (g_asm.pass >= 2 || !f) return;
    macro->bodyOffset = appendEnd(f);
}

void macroCapture() {
    const std::int32_t depth = g_passState.macroCaptureDepth;
    StatementLabel label{0, nullptr};
    while (isLabelToken(yytoken)) {
        if (!label.kind) label = StatementLabel{yytoken, yylval.asPtr<const char>()};
        yyadvance();
    }
    bool closing = false;
    bool runVar = false;
    const DirectiveRow* row = yytoken == tokDirective ? yylval.asPtr<const DirectiveRow>() : nullptr;
    if (row) {
        switch (row->number) {
        case kDirMacro:
        case kDirLoop:
        case kDirIrp:
        case kDirIrpc: ++g_passState.macroCaptureDepth; break;
        case kDirEndm:
            if (depth == 1)
                closing = true;
            else
                --g_passState.macroCaptureDepth;
            break;
        case kDirVar: runVar = depth == 1; break;
        default: break;
        }
    }
    if (g_asm.pass < 2 && g_defining) {
        if (depth == 1 && label.kind == tokScopedLabel) addLocalName(g_defining, label.name);
        if (closing) {
            // A single zero byte marks the end of the body.
            appendBodyLine("\0\n", 2);
        } else {
            const char* line = lexCurrentLine();
            appendBodyLine(line, std::strlen(line));
        }
    }
    if ((closing || runVar) && g_directiveHandler) g_directiveHandler(label.kind, label.name, row);
}

void macroCall(std::int32_t labelKind, const char* labelName, const void* macroPtr) {
    auto* m = static_cast<MacroRecord*>(const_cast<void*>(macroPtr));
    if (labelKind) symLabelDefine(SymbolKey{dirLabelSpace(labelKind), labelName});
    // This call's copies of the formals, every one without an argument yet.
    MacroParam* params = nullptr;
    MacroParam** tail = &params;
    for (const MacroParam* f = m->formals; f; f = f->next) {
        auto* p = static_cast<MacroParam*>(allocate(sizeof(MacroParam), 2));
        *p = *f;
        p->next = nullptr;
        p->type = kParamText;
        p->value.text = nullptr;
        // Variables of .var take no argument and start empty.
        if (p->flags & kParamFormal) p->flags |= kParamNoArgument;
        *tail = p;
        tail = &p->next;
    }
    // Arguments: texts separated by commas; an empty place is an argument
    // given without text. They go to the formals in order.
    std::int32_t index = 0;
    bool tooMany = false;
    auto argument = [&](std::int32_t i) -> MacroParam* {
        MacroParam* p = params;
        for (std::int32_t k = 0; p; p = p->next)
            if ((p->flags & kParamFormal) && k++ == i) return p;
        tooMany = true;
        return nullptr;
    };
    // A place holds one argument: text after it other than a comma (a second
    // word after a blank) ends the list and is warned below, never taken
    // over the argument already read.
    yyadvanceIn(kStateMacroArg);
    bool any = false;
    bool placeFilled = false;
    while (yytoken == tokComma || (yytoken == tokString && !placeFilled)) {
        if (!any) {
            any = true;
            if (MacroParam* p = argument(0)) p->flags &= ~kParamNoArgument;
        }
        if (yytoken == tokString) {
            if (MacroParam* p = argument(index)) p->value.text = yylval.asPtr<const char>();
            placeFilled = true;
        } else {
            ++index;
            if (MacroParam* p = argument(index)) p->flags &= ~kParamNoArgument;
            placeFilled = false;
        }
        yyadvanceIn(kStateMacroArg);
    }
    if (tooMany) asmError(kErrTooManyActualMacroParameters);
    const bool canExpand = macroActiveCount(m) < m->limit && m->bodyOffset >= 0;
    if (!macroPassValue(canExpand ? 1 : 0, nullptr)) {
        asmError(kErrMacroRecursionLimitExceeded);
        return;
    }
    if (!endOfStatement()) asmWarning(kWarnExtraCharactersSourceStatement);
    if (!macroStartExpansion(m, params)) asmError(kErrMacroRecursionLimitExceeded);
}

int dirMacro(DirStatement& st) {
    st.labelUsed = true;
    // Without a name the body is still captured, so that it is not assembled.
    const char* name = st.labelKind ? st.labelName : nullptr;
    int error = name ? 0 : 9;
    // A macro no call could reach is not made; its body is still captured.
    if (name && unreachableMacroName(st.labelKind, name)) {
        asmError(kErrIllegalUseSymbol, name);
        name = nullptr;
        error = -1;
    }
    MacroRecord* m = macroRecordForStatement(kMacroPlain, name ? name : "");
    if (name) {
        SymbolRecord* s = macroSymbol(name, true);
        if (g_asm.pass >= 2) {
            if (s->flags & kSymDefined2) error = 11;
            s->flags |= kSymDefined2;
        } else {
            s->flags |= kSymDefined1;
        }
        s->value.raw = reinterpret_cast<std::uintptr_t>(m);
        ++g_macroCount;
    }
    const int formals = readFormals(m, false);
    macroBeginDefinition(m);
    if (error == 11) asmError(kErrLabelAlreadyDefined, name);
    return error == 9 || error == -1 ? error : formals;
}

int dirEndm(DirStatement&) {
    if (g_passState.macroCaptureDepth <= 0 || !g_defining) return kErrUnbalancedMacroDefinitionTrailer;
    MacroRecord* m = g_defining;
    int error = 0;
    advanceRaw();
    if (const char* name = rawNameToken()) {
        if (strcasecmp(name, m->name) != 0) {
            asmError(kErrMacroTrailerNameDoesNotMatch, name, m->name);
            error = -1;
        }
        advanceRaw();
    }
    g_passState.macroCaptureDepth = 0;
    g_defining = nullptr;
    if (m->kind != kMacroPlain) {
        // A repeat block is expanded where it ends, as a call without arguments.
        MacroParam* params = nullptr;
        if (m->formals) {
            params = static_cast<MacroParam*>(allocate(sizeof(MacroParam), 2));
            *params = *m->formals;
            params->next = nullptr;
        }
        const bool repeat = m->kind != kMacroLoop || m->limit > 0;
        if (macroPassValue(repeat ? 1 : 0, nullptr)) macroStartExpansion(m, params);
    }
    return error;
}

int dirVar(DirStatement&) {
    if (g_passState.macroCaptureDepth > 0 && g_defining) return readFormals(g_defining, true);
    MacroParam* params = macroInnermostParams();
    if (!macroInnermost()) return kErrInstructionIllegalOpenCode;
    // During an expansion the names must be formals of the macro.
    advanceRaw();
    while (!endOfStatement()) {
        const char* name = rawNameToken();
        if (!name) return kErrInvalidOperand;
        if (!findParam(params, name)) asmError(kErrLabelNotFormalMacroParameterName, name);
        advanceRaw();
        if (endOfStatement()) break;
        if (yytoken != tokComma) return kErrInvalidOperand;
        advanceRaw();
    }
    return 0;
}

int dirMaccntr(DirStatement&) {
    MacroRecord* m = macroInnermost();
    if (!m) return kErrInstructionIllegalOpenCode;
    yyadvance();
    std::int32_t n = 0;
    const int e = macroReadValue(&n);
    bool differs = false;
    const std::int32_t decided = macroPassValue(e ? m->limit : n, &differs);
    if (differs) asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(decided), static_cast<unsigned>(n));
    m->limit = decided;
    return e;
}

int dirMexit(DirStatement&) {
    if (!macroInnermost()) return kErrInstructionIllegalOpenCode;
    yyadvance();
    std::int32_t condition = 1;
    int e = 0;
    if (!endOfStatement()) e = MatchLogical(&condition);
    if (e) condition = 0;
    bool differs = false;
    const std::int32_t decided = macroPassValue(condition, &differs);
    if (differs) asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(decided), static_cast<unsigned>(condition));
    if (decided) {
        macroRestoreCallState();
        macroEnd(true);
    }
    return e;
}
