// The lexer: statement lines in, tokens out. Pass 1 scans and records every
// token in the token file; pass 2 reads the same tokens back.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"

// Lexer flags.
constexpr std::uint32_t kLexPushedBack = 0x01;
constexpr std::uint32_t kLexNoEscapes = 0x02;
constexpr std::uint32_t kLexNoForward = 0x04;
constexpr std::uint32_t kLexNoParams = 0x08;
constexpr std::uint32_t kLexRawNames = 0x10;
constexpr std::uint32_t kLexRawWords = 0x20;
constexpr std::uint32_t kLexDotToken = 0x40;

constexpr int kScannerStackMax = 16;
constexpr std::size_t kTextMax = 665;  // characters of a name or text

// Position states.
constexpr int kStateLabel = 0;
constexpr int kStateOperation = 1;
constexpr int kStateOperand = 2;
constexpr int kStateMacroArg = 3;
constexpr int kStateMacroArgUnquote = 4;
constexpr int kStateDelimited = 5;

extern "C" {
extern std::int16_t yytoken;
extern TokenValue yylval;
extern std::uint32_t yyflags;
void yyadvance();
void yyretract(std::int16_t code);
}

void yyadvanceIn(int state);
void yyReadStatement();
int yyPeekClass();
bool yyHexNumber();

// Resets the lexer for a pass.
void lexPassStart(int pass);
// Writes out the token records pass 1 still holds in memory.
void lexFlushTokens();
// The statement line being read (with its line feed), for the listing.
const char* lexCurrentLine();
// Lookup hooks the lexer calls; the later parts of the assembler set them.
struct LexHooks {
    // Macro record for a word, or null.
    const void* (*findMacro)(const char* word);
    // Directive row for a word, or null.
    const void* (*findDirective)(const char* word);
    // Actual text of a formal macro parameter during an expansion, or null.
    const char* (*formalParameter)(const char* name);
    // The next statement line (macro expansions, include files); null reads
    // the source files alone (srcReadLine).
    long (*readLine)(char* line, bool& overflow) = nullptr;
};
extern LexHooks g_lexHooks;

// Turns skip mode on: whole lines are ignored up to one that holds
// `delimiter` (the zero character: up to the end of input).
void lexStartSkip(char delimiter);

// Pushes a text on the scanner stack; scanning goes on in it. False (error
// 130 reported) when the stack is full.
bool lexPushText(const char* text);

// Marks the characters [start, end) of the statement line being read as the
// text of one formal macro parameter (put there by the body substitution):
// the macro-argument scanner keeps them in one argument, blanks and commas
// included; an empty text (start == end) where an argument would begin is
// an argument given empty. The marks last for the statement.
void lexMarkSubstituted(std::size_t start, std::size_t end);
