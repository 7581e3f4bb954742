// The record through which a processor module reaches the assembler core:
// pointers to the core's state and the operations a module may call, in a
// fixed slot order. A module never links against the core.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qasm/core/state/asmstate.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/module/module.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/object/section.h"
#include "qasm/core/source/tokens.h"

struct SectionRecord;

// Slot 3 points at the pass number; OptionFlags is the word after it.
using PassWords = AsmPassWords;

struct MachineInterface {
    std::int16_t* token;                  // 0 current token code (read only)
    TokenValue* value;                    // 1 current token value
    std::uint32_t* lexFlags;              // 2 lexer flags
    PassWords* passWords;                 // 3 pass number, then OptionFlags
    ProcessorDescriptor* descriptor;      // 4 filled by the module
    SectionRecord** currentSection;       // 5 current section (read only)
    const ModuleKeywordRow* (*miDDirLookup)(const char* word, const ModuleKeywordRow* table, std::int32_t count);  // 6
    void* (*allocate)(std::size_t size, int pool);                     // 7
    int (*expressioneval)(ExprValue* result);                          // 8
    ExprNode* (*exprTreeArith)(int pool);                              // 9
    int (*exprTypeEval)(ExprValue* result, std::uint8_t classMask);    // 10
    std::int32_t (*MatchAbsInt)(std::int32_t* value);                  // 11
    std::int32_t (*MatchAddress)(ExprValue* value, std::int32_t width, std::int32_t offset);  // 12
    std::int32_t (*MatchColon)();                                      // 13
    std::int32_t (*MatchComma)();                                      // 14
    std::int32_t (*MatchLiteral)(const char* const* words, std::int32_t* count);  // 15
    std::int32_t (*MatchLParen)();                                     // 16
    std::int32_t (*MatchPage)(ExprValue* value, std::int32_t widthCode, std::int32_t offset);  // 17
    std::int32_t (*MatchRegAddr)(ExprValue* value, std::int32_t widthCode, std::int32_t offset, std::int32_t spaceClass);  // 18
    std::int32_t (*MatchPound)();                                      // 19
    std::int32_t (*MatchRelative)(ExprValue* value, std::int32_t width, std::int32_t offset, std::int32_t adjustment);  // 20
    std::int32_t (*MatchRParen)();                                     // 21
    void (*omfAccumBegin)();                                           // 22
    void (*omfAccumEnd)();                                             // 23
    void (*omfAdjustRLDList)(std::int32_t units);                      // 24
    void (*omfEmitByte)(std::int32_t value);                           // 25
    void (*omfEmitBytes)(std::int32_t count, const std::uint8_t* bytes);   // 26
    void (*omfEmitWord)(std::int32_t value);                           // 27
    void (*omfEmitWords)(std::int32_t count, const std::uint16_t* words);  // 28
    void (*omfEmitLong)(std::int32_t value);                           // 29
    void (*omfEmitLongs)(std::int32_t count, const std::uint32_t* longs);  // 30
    BranchSite* (*omfMarkBranch)(ExprNode* target);                    // 31
    SymbolRecord* (*symLabelDefine)(SymbolKey key);                    // 32
    SymbolRecord* (*symLabelRefer)(SymbolKey key);                     // 33
    void (*yyadvance)();                                               // 34
    void (*yyretract)(std::int16_t code);                              // 35
    void (*yyerror1)(int number);                                      // 36
    void (*yyerrorr)(int number, std::uint32_t first, std::uint32_t second);  // 37
    void (*yyerrors)(int number, const char* text);                    // 38
    void (*yyfatal1)(int number);                                      // 39
    void (*yyfatali)(int number, const char* text, int value);         // 40
    void (*yywarning1)(int number);                                    // 41
    void (*yywarningc)(int number, int character);                     // 42
};

// The core fills the record once per run, before the options are read.
void miInitInterface();
