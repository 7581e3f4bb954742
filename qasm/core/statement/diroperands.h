// Operand readers that the symbol, structure and debug directives share.
#pragma once
#include <cstdint>

#include "qasm/core/source/lexer.h"

struct SymbolRecord;

// The defined-in-this-pass bit of SymbolRecord::flags.
std::uint32_t dirDefinedThisPass();

// Reads the next token as a name, without symbol lookup: the interned name,
// or null for any other token. `code` receives the token code (tokName,
// tokScopedName, ...). `rawFlag` is the lexer flag to read with: kLexRawWords
// (no register or keyword lookup either; a "." ends a name) or kLexRawNames
// (a name may begin with ".").
const char* dirReadName(std::int16_t* code, std::uint32_t rawFlag = kLexRawWords);
// The name at the current token when it is a raw name token, else null.
const char* dirNameToken();

// The text of the substitution symbol that a raw name token (`code`; a
// tokScopedName is looked for among the scope-local names) names at this line, or null when it names none. A name
// that only a later `.asg` or `.eval` makes one is reported (error 13) and
// sets *reported: pass 1 did not take it as a text there, so neither pass may.
const char* dirSubstitutionText(std::int16_t code, const char* name, bool* reported);

// An absolute integer at the current token that must be known now (a
// forward reference is error 13). 0 or an error number (-1 when reported).
int dirReadAbsolute(std::int32_t* value);

// The symbol space of a label token.
std::uint32_t dirLabelSpace(std::int32_t labelKind);

// Stores an evaluated value in a symbol: kind, data type and value; the
// section in pass 1.
struct ExprValue;
void dirStoreValue(SymbolRecord* symbol, const ExprValue& value);
