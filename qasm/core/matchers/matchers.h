// Operand matchers: the small services that processor modules (through the
// module interface) and directives call while reading a statement's operands.
//
// Conventions: a matcher works on the current token and consumes what it
// accepts. It returns 0 on success, an error number when the operand is wrong
// (the caller reports it), or -1 when it has reported the error itself. Field
// matchers always report their own errors and return 0 or -1; they rewrite
// the value field of the ExprValue to the bits the field receives and queue
// the relocations the linker or the absolute writer resolves later.
#pragma once
#include <cstdint>

#include "coff/field_relocation.h"

struct ExprValue;
struct ExprNode;
struct ModuleKeywordRow;
struct SymbolRecord;

// Relocation-list operations the matchers queue.
constexpr std::int32_t kRldAdd = 0;           // add the symbol's address
constexpr std::int32_t kRldSubtract = 1;      // subtract the symbol's address
constexpr std::int32_t kRldAddChecked = 2;    // add the symbol's address, range checked
constexpr std::int32_t kRldRelative = 3;      // target minus the field's section address
constexpr std::int32_t kRldTopBits = 4;       // top bits of a 16-bit address
constexpr std::int32_t kRldPairPrefix = 5;    // carries the full value for the next entry
constexpr std::int32_t kRldHighPart = 6;      // high part of the pair prefix's value
constexpr std::int32_t kRldLowPart = 7;       // low part, or page address
constexpr std::int32_t kRldRegFile = 8;       // register-file address
constexpr std::int32_t kRldTopBitsC4 = 9;     // top bits, address-space class 4
constexpr std::int32_t kRldShortC4 = 10;      // short address, address-space class 4
constexpr std::int32_t kRldRegFile4C4 = 11;   // 4-bit register-file address, class 4
// A part of the pair prefix's value plus the symbol's address, into a field
// of any width (numbers shared with the linker).
constexpr std::int32_t kRldHighByte = coff::kRelocHighByte;  // bits 8-15
constexpr std::int32_t kRldLowByte = coff::kRelocLowByte;    // bits 0-7
constexpr std::int32_t kRldHigh16 = coff::kRelocHigh16;      // bits 16-31
constexpr std::int32_t kRldLow16 = coff::kRelocLow16;        // bits 0-15

extern "C" {

// ---- Punctuation. 0, or the error number when the current token is not it.
std::int32_t MatchComma(void);   // ","  99; a missing comma passes under -P
std::int32_t MatchColon(void);   // ":"  98
std::int32_t MatchPound(void);   // "#"  97
std::int32_t MatchLParen(void);  // "("  103
std::int32_t MatchRParen(void);  // ")"  104
std::int32_t MatchAssign(void);  // "="  100

// ---- Keywords and tables.
// `words` holds `*count` upper-case words; on success `*count` becomes the
// index of the matched word. A name matches the first equal word (its letters
// folded to upper case) and is consumed; any other token matches the first
// empty word without being consumed. 58 when nothing matches.
std::int32_t MatchLiteral(const char* const* words, std::int32_t* count);
// Exact search of a decoder-suffix table sorted by lower-case name; the
// word's letters are folded to lower case. Null when not found.
const ModuleKeywordRow* miDDirLookup(const char* word, const ModuleKeywordRow* table, std::int32_t count);
// Reads the next token as a section name; finds or (pass 1) creates the
// section. 0, 58, or -1 after error 11.
std::int32_t MatchSectionName(SymbolRecord** symbol);
// A structure name at the current token. 0 or 116.
std::int32_t MatchStructName(SymbolRecord** symbol);

// ---- Expressions from the current token. -1 after an evaluation error
// (reported by the evaluator); the output is then left unchanged.
std::int32_t MatchAbsInt(std::int32_t* value);      // 110
std::int32_t MatchFixed(double* value);             // 108
std::int32_t MatchFloat(double* value);             // 109
std::int32_t MatchString(const char** text);        // 111
std::int32_t MatchLogical(std::int32_t* value);     // 112
// Reads the next token: a string expression, or in pass 1 an unquoted text.
std::int32_t MatchStringOperand(const char** text);  // 111
// Reads the next token and parses an expression tree (pool 3), condition
// codes taking precedence over register names. 0, or -1 when no tree.
std::int32_t MatchCondTree(ExprNode** tree);

// ---- Instruction fields. `offset` is the field's distance in units from
// the current location; queued relocations carry the field's address.
std::int32_t MatchAddress(ExprValue* value, std::int32_t width, std::int32_t offset);
std::int32_t MatchRelative(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t adjustment);
// Register-file or short address. widthCode < 0: top bits of width -code;
// 3: 4-bit register-file address; 8: 8-bit register-file address; other
// codes: short address of that width. `spaceClass` 4 selects the class-4
// operations.
std::int32_t MatchRegAddr(ExprValue* value, std::int32_t widthCode, std::int32_t offset, std::int32_t spaceClass);
// widthCode < 0: top bits of width -code; else a page address of that width.
std::int32_t MatchPage(ExprValue* value, std::int32_t widthCode, std::int32_t offset);
// Data and vector directives: a value of `width` bits at the current location.
std::int32_t MatchDataValue(ExprValue* value, std::int32_t width);
// The building blocks of MatchRegAddr and MatchPage.
std::int32_t MatchShortAddr(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t operation);
std::int32_t MatchTopBits(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t operation);

}  // extern "C"
