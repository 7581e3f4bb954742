// The earlier revision of the module interface, for module builds that a
// host of that revision loads. The rows, labels and value types are those of
// the current interface; the record and the descriptor differ:
// - MachineInterface has one callback slot where the current record has
//   three (after omfEmitWords), so symLabelDefine and every later callback
//   sit two slots lower;
// - ProcessorDescriptor has no opcode-page slots (current slots 13 and 14),
//   so the registers and every later field sit two slots lower.
// Member names are the current ones, so one module source builds against
// either revision. Never include this together with the current interface.
#pragma once
#include <cstddef>
#include <cstdint>

// The rows and value types are the current interface's; its record and
// descriptor are kept out of the way under other names.
#define MachineInterface MachineInterfaceCurrentRevision
#define ProcessorDescriptor ProcessorDescriptorCurrentRevision
#include "qasm/core/interface/module_interface.h"
#undef MachineInterface
#undef ProcessorDescriptor

struct MachineInterface;

struct ProcessorDescriptor {
    std::uintptr_t decoderFlags;                   // 0
    std::int32_t targetType;                       // 1
    std::int32_t moduleType;                       // 2
    const VectorRow* vectors;                      // 3
    std::int32_t vectorCount;                      // 4
    const char* vectorSection;                     // 5
    const void* spaceKeywords;                     // 6
    std::int32_t spaceKeywordCount;                // 7
    const char* const* structuredJumps;            // 8
    const InstructionRow* (*decoderLookup)(const InstructionRow* row, const char* suffix);  // 9
    std::int32_t (*branchOptimiser)(BranchSite* site, ExprValue* target, std::int32_t* settled);  // 10
    InstructionRow* instructions;                  // 11
    std::int32_t instructionCount;                 // 12
    const RegisterRow* registers;                  // 13 (current 15)
    std::int32_t registerCount;                    // 14
    const ConditionRow* conditions;                // 15
    std::int32_t conditionCount;                   // 16
    const ModuleKeywordRow* keywords;              // 17
    std::int32_t keywordCount;                     // 18
    std::int32_t (*parse)(StatementLabel* label, const InstructionRow* row);  // 19
    TargetRow* target;                             // 20
    std::uint16_t fillValue;                       // 21
};

struct MachineInterface {
    std::int16_t* token;                  // 0
    TokenValue* value;                    // 1
    std::uint32_t* lexFlags;              // 2
    PassWords* passWords;                 // 3
    ProcessorDescriptor* descriptor;      // 4
    SectionRecord** currentSection;       // 5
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
    void (*omfEmitLong)(std::int32_t value);                           // 29 the revision's one further emitter
    SymbolRecord* (*symLabelDefine)(SymbolKey key);                    // 30 (current 32)
    SymbolRecord* (*symLabelRefer)(SymbolKey key);                     // 31
    void (*yyadvance)();                                               // 32
    void (*yyretract)(std::int16_t code);                              // 33
    void (*yyerror1)(int number);                                      // 34
    void (*yyerrorr)(int number, std::uint32_t first, std::uint32_t second);  // 35
    void (*yyerrors)(int number, const char* text);                    // 36
    void (*yyfatal1)(int number);                                      // 37
    void (*yyfatali)(int number, const char* text, int value);         // 38
    void (*yywarning1)(int number);                                    // 39
    void (*yywarningc)(int number, int character);                     // 40
};
