// Evaluator internals shared by the immediate parser and the trees: the
// group count, the class mask, the pending error text, and the reading of
// symbols, "$" and text literals that both forms do alike.
#pragma once
#include <cstdint>

#include "qasm/core/expr/expr.h"

namespace exprcore {

constexpr int kErrSyntax = 5;
constexpr int kErrUndefined = 12;
constexpr int kErrForward = 13;
constexpr int kErrMember = 26;
constexpr int kErrComma = 99;
constexpr int kErrLeftParen = 103;
constexpr int kErrRightParen = 104;
constexpr int kErrTextArgument = 115;
constexpr int kErrMismatch = 128;
constexpr int kErrStack = 129;
constexpr int kWarnAddressSpace = 15;
constexpr int kGroupLimit = 64;

// Groups ("(" and nested arguments) counted since the evaluation started.
extern int g_groups;
// Address-space classes allowed for the evaluation in progress.
extern std::uint8_t g_classMask;
// "%s" of the error being returned (a symbol or member name), or null.
extern const char* g_errorText;

// Counts one more group: 0, or error 129 past the limit.
int enterGroup();

// Resets the per-evaluation state at the start of a top-level evaluation.
void beginEvaluation();

// Reports an error number returned by the internal levels (with its text).
void report(int err);

// True when `s` is not yet defined at this point of the pass.
bool isForward(const SymbolRecord* s);

// Kind, data type, section, symbol, value and value2 of a symbol.
void loadSymbol(ExprValue& v, const SymbolRecord* s);

// Errors 12 and 13 for a symbol use; 0 when the use is fine.
int checkSymbolUse(const SymbolRecord* s, bool forward);

// Warning 15 when the section's class is not allowed by the class mask.
void checkClass(const SectionRecord* section, const char* name);

// The symbol of an operand name token (a symbol reference, or a raw name
// that is looked up as the lexer would), or null for another token.
SymbolRecord* tokenSymbol();

// Advances past the symbol token that is current and reads the structure
// members that follow it ("." name ...), adding their offsets to `offset`.
int advancePastSymbol(const SymbolRecord* s, std::int32_t* offset);

// "$": the statement's start in the current section.
void locationValue(ExprValue& v);

// Binary levels, from the loosest binding to the tightest; the prefixes bind
// tighter still.
constexpr int kLevelLogical = 0;
constexpr int kLevelRelational = 1;
constexpr int kLevelBitwise = 2;
constexpr int kLevelAdditive = 3;
constexpr int kLevelMultiplicative = 4;
constexpr int kLevelPower = 5;

// The operator code of a binary token at a level, or -1. The deferred form
// has no "^^".
std::int32_t binaryOperator(int level, std::int16_t token, bool immediate);

// An integer, floating, text, register or condition token (or "%" followed
// by a number) as a value; false for any other token. Does not advance.
bool literalValue(ExprValue& v);

// `length` characters of `text` from the 1-based `start`, interned: empty
// when the start lies outside the text; a negative length counts as 0.
const char* substring(const char* text, std::int32_t start, std::int32_t length);

}  // namespace exprcore
