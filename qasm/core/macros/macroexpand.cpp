// Macro expansions: the stack of expansions in progress, the reading of body
// lines from the macro file, the end and repetition of an expansion, the
// formal parameters the lexer substitutes, and the "?" symbols that are local
// to each expansion.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/conditional/conditional.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/macros/macros.h"
#include "names/nametable.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/source/source.h"
#include "qasm/core/symbols/symbols.h"

namespace {

// One expansion in progress (pool 2).
struct Expansion {
    Expansion* enclosing;
    MacroRecord* macro;
    MacroParam* params;    // copies carrying this call's arguments
    long position;         // where the next body line is read
    SourceRecord* record;  // the calling record's copy the lines are read under
    std::int32_t serial;   // the expansion's number in the pass
    bool readLine;         // a line of the body was read since it (re)started
    const char* nextElement;  // .irp and .irpc: what is left of the element text
    CondSnapshot callState;  // the conditional state at the call, for .mexit
};

Expansion* g_top = nullptr;
std::int32_t g_serial = 0;  // expansions made in this pass
// Expanded work of this pass (ExpansionBound).
std::int64_t g_expandedLines = 0;
std::int64_t g_expandedText = 0;
// Open expansions by the macro's key name (macroKeyName).
std::unordered_map<const char*, std::int32_t> g_activeByName;
// The "?" symbols of each expansion, by the expansion's number in the pass:
// pass 2 numbers its expansions as pass 1 did and finds the same symbols.
std::map<std::pair<std::int32_t, const char*>, SymbolRecord*> g_localSymbols;

bool isLocalName(const MacroRecord* m, const char* name) {
    for (const MacroLocalName* l = m->localNames; l; l = l->next)
        if (l->name == name) return true;
    return false;
}

SymbolRecord* expansionSymbol(const Expansion* x, const char* name) {
    SymbolRecord*& s = g_localSymbols[{x->serial, name}];
    if (!s) {
        s = static_cast<SymbolRecord*>(allocateZero(sizeof(SymbolRecord), 0));
        s->name = name;
        s->binding = kBindLocal;
        s->kind = kKindUndefined;
    }
    return s;
}

// A label defined in the body belongs to the innermost expansion; a
// reference finds the innermost expansion whose body defines the name.
SymbolRecord* expansionLocal(SymbolKey key, bool define) {
    for (Expansion* x = g_top; x; x = x->enclosing) {
        if (isLocalName(x->macro, key.name)) return expansionSymbol(x, key.name);
        if (define) break;
    }
    return nullptr;
}

// Takes the next element of an .irp or .irpc text into the parameter;
// false when none is left.
bool takeElement(Expansion* x) {
    const char* p = x->nextElement;
    if (!p || !*p || !x->params) return false;
    const char* end = p + 1;
    if (x->macro->kind == kMacroIrp) {
        end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        x->nextElement = *end ? end + 1 : end;
    } else {
        x->nextElement = end;
    }
    x->params->value.text = nameInternN(p, static_cast<std::size_t>(end - p));
    x->params->flags &= ~kParamNoArgument;
    return true;
}

// Closes the include files opened inside the expansion (left open by .mexit).
void closeIncludes(Expansion* x) {
    while (g_asm.source && g_asm.source != x->record) {
        SourceRecord* inner = g_asm.source;
        srcCloseFile(inner);
        g_asm.source = inner->prev;
    }
}

void pop(Expansion* x) {
    closeIncludes(x);
    if (g_asm.source == x->record) g_asm.source = x->record->prev;
    std::int32_t& active = g_activeByName[macroKeyName(x->macro->name)];
    if (active > 0) --active;
    g_top = x->enclosing;
    if (g_passState.macroExpansionDepth > 0) --g_passState.macroExpansionDepth;
}

// Body lines are read through windows onto the macro file. The file is only
// ever appended to, so bytes once read never change, and a repeat block reads
// its lines again from memory instead of seeking the file for every line.
// Nested expansions read bodies far apart in the file (a block defined inside
// a repeat block is appended at its end each time), so a few windows are
// kept, the least recently used one refilled, rather than one that every
// change of body would refill.
struct BodyWindow {
    std::FILE* file;
    long start;
    std::size_t size;
    std::uint64_t used;  // when it was last read
    char bytes[1 << 13];
};
constexpr int kBodyWindows = 8;
BodyWindow g_windows[kBodyWindows];
std::uint64_t g_windowClock = 0;

void forgetWindow() {
    for (BodyWindow& w : g_windows) {
        w.file = nullptr;
        w.size = 0;
        w.used = 0;
    }
}

// A window holding the byte at `at`, or null at the end of the file.
const BodyWindow* windowAt(std::FILE* f, long at) {
    BodyWindow* oldest = &g_windows[0];
    for (BodyWindow& w : g_windows) {
        if (w.file == f && at >= w.start && at - w.start < static_cast<long>(w.size)) {
            w.used = ++g_windowClock;
            return &w;
        }
        if (w.used < oldest->used) oldest = &w;
    }
    // Appended lines may still sit in the stream's buffer.
    if (std::fflush(f) != 0) asmFatal(kFatalErrorReadingSourceFile);
    const ssize_t n = ::pread(::fileno(f), oldest->bytes, sizeof oldest->bytes, at);
    if (n < 0) asmFatal(kFatalErrorReadingSourceFile);
    oldest->file = f;
    oldest->start = at;
    oldest->size = static_cast<std::size_t>(n);
    oldest->used = ++g_windowClock;
    return n > 0 ? oldest : nullptr;
}

// One line of the macro file at the expansion's position into `body`
// (kLineMax + 2 bytes). A line that is a single zero byte ends the body; so
// does the end of the file, which only a damaged file can reach.
void readBodyLine(Expansion* x, char* body) {
    std::FILE* f = g_asm.macroFile;
    body[0] = 0;
    if (!f || x->position < 0) asmFatal(kFatalErrorReadingSourceFile);
    long at = x->position;
    std::size_t n = 0;
    bool lineEnd = false;
    const BodyWindow* w = nullptr;
    for (;;) {
        if (!w || at - w->start >= static_cast<long>(w->size)) {
            w = windowAt(f, at);
            if (!w) break;
        }
        const char c = w->bytes[at - w->start];
        ++at;
        if (c == '\n') {
            lineEnd = true;
            break;
        }
        if (n < kLineMax) body[n++] = c;
    }
    x->position = at;
    if (!lineEnd && n == 0) return;
    body[n] = '\n';
    body[n + 1] = 0;
}

}  // namespace

ExpansionBound g_expansionBound;

void macroChargeExpansion(std::int64_t lines, std::int64_t text) {
    if (!g_top) return;
    g_expandedLines += lines;
    g_expandedText += text;
    if (g_expandedLines > g_expansionBound.lines) asmFatal(kFatalText, "Macro expansion line limit exceeded");
    if (g_expandedText > g_expansionBound.text) asmFatal(kFatalText, "Macro expansion text limit exceeded");
}

std::int32_t macroActiveCount(const MacroRecord* macro) {
    const auto it = g_activeByName.find(macroKeyName(macro->name));
    return it == g_activeByName.end() ? 0 : it->second;
}

void macroResetExpansions(bool run) {
    forgetWindow();  // a new run has a new macro file
    g_top = nullptr;
    g_serial = 0;
    g_expandedLines = 0;
    g_expandedText = 0;
    g_activeByName.clear();
    g_passState.macroExpansionDepth = 0;
    if (run) g_localSymbols.clear();
    g_symExpansionLocal = expansionLocal;
}

MacroRecord* macroInnermost() { return g_top ? g_top->macro : nullptr; }

MacroParam* macroInnermostParams() { return g_top ? g_top->params : nullptr; }

bool macroStartExpansion(MacroRecord* macro, MacroParam* params) {
    if (macro->bodyOffset < 0 || !g_asm.source) return false;
    if (g_passState.macroExpansionDepth >= kExpansionDepthMax)
        asmFatal(kFatalText, "Macro expansion nesting limit exceeded");
    auto* x = static_cast<Expansion*>(allocateZero(sizeof(Expansion), 2));
    x->macro = macro;
    x->params = params;
    x->position = macro->bodyOffset;
    x->serial = ++g_serial;
    x->callState = condSave();
    if (macro->kind == kMacroIrp || macro->kind == kMacroIrpc) {
        x->nextElement = macro->elements;
        if (!takeElement(x)) return false;
    }
    auto* rec = static_cast<SourceRecord*>(allocate(sizeof(SourceRecord), 2));
    *rec = *g_asm.source;
    rec->prev = g_asm.source;
    rec->file = nullptr;
    rec->buffer = nullptr;  // the file's read-ahead stays with the file's own record
    rec->marker = '+';
    rec->expansion = x;
    x->record = rec;
    g_asm.source = rec;
    x->enclosing = g_top;
    g_top = x;
    ++g_activeByName[macroKeyName(macro->name)];
    ++macro->expansions[g_asm.pass >= 2 ? 1 : 0];
    ++g_passState.macroExpansionDepth;
    return true;
}

void macroEnd(bool forced) {
    Expansion* x = g_top;
    if (!x) return;
    MacroRecord* m = x->macro;
    bool again = false;
    if (m->kind == kMacroIrp || m->kind == kMacroIrpc)
        again = takeElement(x);
    else if (m->kind == kMacroLoop && !forced && m->limit > 1) {
        --m->limit;
        again = true;
    }
    if (again) {
        x->position = m->bodyOffset;
        // Each repetition has "?" symbols of its own.
        x->serial = ++g_serial;
        x->readLine = false;
        closeIncludes(x);
        return;
    }
    pop(x);
}

void macroRestoreCallState() {
    if (g_top) condRestore(g_top->callState);
}

long macroReadLine(char* line, bool& overflow) {
    overflow = false;
    for (;;) {
        Expansion* x = g_top;
        if (x && g_asm.source == x->record) {
            char body[kLineMax + 2];
            readBodyLine(x, body);
            if (body[0] == 0) {
                // An empty body is not repeated: repeating it would read
                // no statement at all.
                macroEnd(!x->readLine);
                continue;
            }
            x->readLine = true;
            x->record->marker = '+';
            SubstitutedTexts texts;
            if (!macroSubstitute(line, body, &texts)) {
                // Too long after substitution: reported, and not assembled
                // in part.
                overflow = true;
                line[0] = '\n';
                line[1] = 0;
            } else {
                // A parameter's text handed on as a macro argument stays one
                // argument, whatever blanks and commas it holds.
                for (const auto& [start, end] : texts) lexMarkSubstituted(start, end);
            }
            const long n = static_cast<long>(std::strlen(line));
            macroChargeExpansion(1, n);
            return n;
        }
        const long n = srcReadLine(line, overflow);
        if (n == kSrcResumeExpansion) continue;
        // A line of a file included inside an expansion is expanded work too.
        if (n >= 0 && g_top) macroChargeExpansion(1, n);
        return n;
    }
}

MacroParam* macroFindFormal(const char* name) {
    for (Expansion* x = g_top; x; x = x->enclosing)
        for (MacroParam* p = x->params; p; p = p->next)
            if (p->name == name || std::strcmp(p->name, name) == 0) return p;
    return nullptr;
}

const char* macroParamText(const MacroParam* param) {
    if (param->type == kParamInteger) return nameNumber(param->value.integer);
    if (param->value.text && *param->value.text) return param->value.text;
    return (param->flags & kParamNoArgument) ? "\"\"" : "";
}

std::int32_t macroArgumentCount() {
    std::int32_t n = 0;
    for (const MacroParam* p = macroInnermostParams(); p; p = p->next)
        if ((p->flags & kParamFormal) && !(p->flags & kParamNoArgument)) ++n;
    return n;
}

int macroFormalGiven(const char* name) {
    const MacroParam* p = macroFindFormal(name);
    if (!p) return kNoSuchFormal;
    if (!(p->flags & kParamFormal)) return *macroParamText(p) ? kArgumentGiven : kArgumentLeftOut;
    return (p->flags & kParamNoArgument) ? kArgumentLeftOut : kArgumentGiven;
}

const char* macroArgumentText(std::int32_t n) {
    std::int32_t k = 0;
    for (const MacroParam* p = macroInnermostParams(); p; p = p->next) {
        if (!(p->flags & kParamFormal) || ++k != n) continue;
        if (p->flags & kParamNoArgument) return nullptr;
        return p->value.text ? p->value.text : "";
    }
    return nullptr;
}
