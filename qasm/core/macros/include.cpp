// The include directive: finds the file over the including file's folder and
// the -I paths, refuses a file that is already open, and makes it the
// innermost source.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/macros/macros.h"
#include "names/nametable.h"
#include "qasm/core/statement/diroperands.h"
#include "qasm/core/state/passrecord.h"
#include "platform/paths.h"

namespace {

// What pass 1 made of an include statement: the file it opened, or the
// error it gave. Pass 2 follows it, so that both passes read the same lines.
struct Outcome {
    const char* path;
    int error;
};
StatementRecord<Outcome> g_outcomes;

// Only regular files are sources: a folder cannot be read as one, and a
// device or pipe could block the run for ever.
bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string canonical(const char* path) {
    char buf[PATH_MAX];
    return ::realpath(path, buf) ? std::string(buf) : std::string();
}

// The name has neither a drive nor a folder.
bool isBareName(const std::string& name) {
    return name.find('/') == std::string::npos && !(name.size() >= 2 && name[1] == ':');
}

std::string withSlashes(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// The name as given; then, for a bare name, the including file's folder and
// each include path in list order. Empty when no such file exists.
std::string search(const std::string& name) {
    if (isFile(name)) return name;
    if (!isBareName(name)) return {};
    const std::string here = platform::folderOf(g_asm.source && g_asm.source->path ? g_asm.source->path : "") + name;
    if (isFile(here)) return here;
    for (const IncludePath* p = g_asm.includePaths; p; p = p->next) {
        std::string folder = withSlashes(p->path ? p->path : "");
        if (!folder.empty() && folder.back() != '/') folder += '/';
        if (isFile(folder + name)) return folder + name;
    }
    return {};
}

// A file of the open-file stack has the same canonical path.
bool alreadyOpen(const std::string& found) {
    const std::string target = canonical(found.c_str());
    if (target.empty()) return false;
    for (const SourceRecord* r = g_asm.source; r; r = r->prev)
        if (r->file && !r->expansion && canonical(r->path) == target) return true;
    return false;
}

// The operand: a string without backslash escapes; with -P also a
// substitution symbol.
const char* readName(int* error) {
    const std::uint32_t saved = yyflags & (kLexNoEscapes | kLexRawWords);
    yyflags |= kLexNoEscapes | (asmOpt(kOptAltSyntax) ? kLexRawWords : 0);
    yyadvance();
    yyflags = (yyflags & ~(kLexNoEscapes | kLexRawWords)) | saved;
    const char* name = nullptr;
    if (yytoken == tokString) {
        name = yylval.asPtr<const char>();
    } else if (asmOpt(kOptAltSyntax) && (yytoken == tokName || yytoken == tokScopedName)) {
        bool reported = false;
        name = dirSubstitutionText(yytoken, yylval.asPtr<const char>(), &reported);
        if (!name) *error = reported ? -1 : kErrExpectedStringSubstitutionSymbol;
    }
    if (!name && !*error) *error = kErrInvalidOperand;
    yyadvance();
    return name;
}

void push(std::FILE* file, const char* path) {
    auto* rec = static_cast<SourceRecord*>(allocateZero(sizeof(SourceRecord), 0));
    const char* slash = std::strrchr(path, '/');
    rec->file = file;
    rec->path = path;
    rec->baseName = nameIntern(slash ? slash + 1 : path);
    rec->nesting = static_cast<char>('A' + macroIncludeDepth() + 1);
    rec->marker = ' ';
    rec->line = 0;
    rec->prev = g_asm.source;
    g_asm.source = rec;
}

// Pass 1: finds and checks the file; the path to open, or an error.
Outcome decide(const char* given) {
    const std::string name = withSlashes(given);
    const std::string found = search(name);
    if (found.empty()) return Outcome{nullptr, kErrCannotOpenFile};
    if (alreadyOpen(found)) return Outcome{nullptr, kErrRecursiveInclusionFile};
    return Outcome{nameIntern(found.c_str()), 0};
}

}  // namespace

void macroIncludeReset() { g_outcomes.clear(); }

bool macroIncludedFile(const std::string& path) {
    std::error_code ec;
    for (const auto& entry : g_outcomes.entries())
        if (entry.second.path && std::filesystem::equivalent(path, entry.second.path, ec) && !ec) return true;
    return false;
}

std::int32_t macroIncludeDepth() {
    std::int32_t depth = 0;
    for (const SourceRecord* r = g_asm.source; r; r = r->prev)
        if (r->prev && !r->expansion) ++depth;
    return depth;
}

int dirInclude(DirStatement&) {
    if (macroIncludeDepth() >= kIncludeDepthMax) return kErrIncludeNestingLimitExceeded;
    // Looking for and opening a file costs far more than reading a line.
    macroChargeExpansion(0, kIncludeOpenText);
    int error = 0;
    const char* given = readName(&error);
    if (error) return error;
    Outcome outcome{nullptr, 0};
    if (g_asm.pass < 2) {
        outcome = decide(given);
        g_outcomes.set(g_asm.statements, outcome);
    } else {
        const Outcome* recorded = g_outcomes.find(g_asm.statements);
        outcome = recorded ? *recorded : decide(given);
    }
    if (outcome.error == kErrCannotOpenFile) asmError(kErrCannotOpenFile, given);
    if (outcome.error == kErrRecursiveInclusionFile) asmError(kErrRecursiveInclusionFile, given);
    if (outcome.error) return -1;
    std::FILE* f = std::fopen(outcome.path, "r");
    if (!f) {
        // Pass 2 cannot read what pass 1 read: its statements would no
        // longer match pass 1's.
        if (g_asm.pass >= 2) asmFatal(kFatalErrorReadingSourceFile);
        g_outcomes.set(g_asm.statements, Outcome{nullptr, kErrCannotOpenFile});
        asmError(kErrCannotOpenFile, given);
        return -1;
    }
    push(f, outcome.path);
    return 0;
}
