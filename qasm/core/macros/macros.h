// Include files, macros and repeat blocks: where the statement reader's next
// line comes from when it is not the next line of the current source file.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qasm/core/statement/statement.h"
#include "qasm/core/state/directive_numbers.h"

struct SymbolRecord;

// Parameter flags.
constexpr std::uint32_t kParamNoArgument = 0x1;  // the call gave no argument for it
constexpr std::uint32_t kParamFormal = 0x2;      // a parameter of the call (not a .var variable)

constexpr std::uint8_t kParamText = 10;
constexpr std::uint8_t kParamInteger = 1;

struct MacroParam {
    MacroParam* next;
    const char* name;  // interned
    union {
        const char* text;  // interned, or null for no text
        std::int32_t integer;
    } value;
    std::uint32_t flags;
    std::uint8_t type;  // kParamText or kParamInteger
};

enum MacroKind : std::int32_t {
    kMacroPlain = 0,
    kMacroIrpc = 1,
    kMacroIrp = 2,
    kMacroLoop = 3,
};

// A "?" name defined in a macro body: each expansion has its own symbol of it.
struct MacroLocalName {
    MacroLocalName* next;
    const char* name;
};

constexpr std::int32_t kMacroRecursionLimit = 2;
constexpr std::int32_t kLoopDefaultCount = 1024;
constexpr int kIncludeDepthMax = 15;
// One bound on all expansion, far above any real source, so that a source
// that expands without end stops with a fatal report naming its line long
// before the run's memory, time or work files grow large: expansions open at
// once, and the expanded work of one pass. That work is every line read while
// an expansion is open (body lines and the lines of files included inside
// one) and the characters of those lines, an include file opened inside an
// expansion counting as kIncludeOpenText characters: lines of many values,
// and files opened again and again, cost far more than a short body line.
constexpr std::int32_t kExpansionDepthMax = 4096;
constexpr std::int64_t kExpandedLinesMax = 2000000;
constexpr std::int64_t kExpandedTextMax = 32000000;
constexpr std::int64_t kIncludeOpenText = 1024;
struct ExpansionBound {
    std::int64_t lines = kExpandedLinesMax;
    std::int64_t text = kExpandedTextMax;
};
// The bound in force (tests lower it).
extern ExpansionBound g_expansionBound;
// Adds expanded work to the pass's count; past the bound the run ends with a
// fatal report. Does nothing while no expansion is open.
void macroChargeExpansion(std::int64_t lines, std::int64_t text);

// A macro or repeat block (pool 0). It lives for the whole run: pass 2 reads
// the body that pass 1 stored in the macro file.
struct MacroRecord {
    MacroParam* formals;  // in the order of the definition
    std::int32_t kind;    // MacroKind
    long bodyOffset;      // where the body starts in the macro file
    std::int32_t limit;   // recursion limit, or the remaining repetitions of a .loop
    std::int32_t expansions[2];  // made in pass 1 and in pass 2
    MacroLocalName* localNames;
    const char* name;      // as written in the definition
    const char* elements;  // .irp and .irpc: the text the elements come from
    std::int32_t count;    // .loop: the repetitions asked for
};

// ---- Set-up.
// Installs the lexer hooks and the pass-loop handlers and forgets every
// macro of an earlier run. Called once per run.
void macroInit();
// Drops the expansions, definitions and include files of the previous pass.
void macroPassStart(int pass);

// ---- The pass loop's entries.
void macroCall(std::int32_t labelKind, const char* labelName, const void* macro);
void macroCapture();
// Ends or repeats the innermost expansion.
void macroEnd(bool forced);

// ---- The statement reader's entries.
// The next statement line: a body line of the current expansion (with its
// parameters substituted) or the next source line. Same contract as
// srcReadLine.
long macroReadLine(char* line, bool& overflow);
// Where the text of each formal parameter went in a line macroSubstitute
// built: offsets into the line, end excluded.
using SubstitutedTexts = std::vector<std::pair<std::size_t, std::size_t>>;
// Builds a statement line from a stored body line. `out` holds kLineMax + 2
// bytes. False when the result would be longer than kLineMax characters.
// With `texts`, the places of the inserted parameter texts are added to it.
bool macroSubstitute(char* out, const char* body, SubstitutedTexts* texts = nullptr);
// The formal parameter `name` (interned) of the active expansions, innermost
// first, or null.
MacroParam* macroFindFormal(const char* name);
// The text a formal parameter stands for: its text, an integer as decimal
// digits, nothing for an argument given empty, and two double quotes when no
// argument was given. Interned.
const char* macroParamText(const MacroParam* param);

// Forgets the include outcomes of an earlier run.
void macroIncludeReset();

// The actual arguments of the innermost expansion, for the macro-argument
// tests of conditional assembly: how many were given, and the text of
// argument n (from 1), null when it was not given.
std::int32_t macroArgumentCount();
const char* macroArgumentText(std::int32_t n);
// Whether the call gave an argument for the formal `name` of the active
// expansions (CondHooks::formalGiven). A .var variable takes no argument: it
// counts as given while it holds a text.
int macroFormalGiven(const char* name);

// ---- State the other parts read.
// Include files open now (0 to 15).
std::int32_t macroIncludeDepth();
// True when `path` names a file that an include statement of this run opened.
bool macroIncludedFile(const std::string& path);
// The innermost expansion's macro, or null.
MacroRecord* macroInnermost();
// The parameters of the innermost expansion (its formals with this call's
// values), or null.
MacroParam* macroInnermostParams();

// A value decided in pass 1 that pass 2 must follow, so that pass 2 reads the
// same statements: pass 1 records it under the current statement, pass 2
// gets pass 1's value back and `differs` is set when it computed another.
std::int32_t macroPassValue(std::int32_t value, bool* differs);

// Reads an absolute value from the current token, without forward
// references (the statements that follow depend on it). 0 or an error number.
int macroReadValue(std::int32_t* value);

// ---- Directive handlers.
int dirInclude(DirStatement& st);
int dirMacro(DirStatement& st);
int dirEndm(DirStatement& st);
int dirMexit(DirStatement& st);
int dirVar(DirStatement& st);
int dirMaccntr(DirStatement& st);
int dirLoop(DirStatement& st);
int dirIrp(DirStatement& st);
int dirIrpc(DirStatement& st);

// ---- Shared between the macro files.
// Forgets the expansions of a pass (their records live in pool 2), or of the
// run with `run` set (the expansion-local symbols too).
void macroResetExpansions(bool run);
// Restores the conditional state saved when the innermost expansion began.
void macroRestoreCallState();
// Starts a definition (capture) of `macro`: capture depth 1, body at the
// end of the macro file (pass 1).
void macroBeginDefinition(MacroRecord* macro);
// Starts an expansion of `macro` with the given parameter copies (pool 2);
// false (error 54 reported) when the recursion limit is reached.
bool macroStartExpansion(MacroRecord* macro, MacroParam* params);
// The record defined at the current statement in pass 1 (pass 2 takes it
// back), or a new one.
MacroRecord* macroRecordForStatement(std::int32_t kind, const char* name);
// Expansions of macros of this record's name now open: recursion is counted
// by name, so a macro redefined inside its own expansion inherits the count.
std::int32_t macroActiveCount(const MacroRecord* macro);
// The name under which a macro is kept: lower case, interned.
const char* macroKeyName(const char* name);
// The symbol of a macro name in space 1 (names are found in any case).
SymbolRecord* macroSymbol(const char* name, bool create);
