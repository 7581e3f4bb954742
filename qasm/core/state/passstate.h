// What the statement reader, the conditional and structured blocks and the
// macro layer share of the pass in progress: the nesting state, the lines
// structured assembly makes, and the hooks by which the pass loop hands a
// directive or a macro call on.
#pragma once
#include <cstdint>

// A statement line made by the assembler itself (structured assembly), read
// by the statement reader before the next source line. Both passes make the
// same lines in the same order.
struct GeneratedLine {
    GeneratedLine* next;
    const char* text;  // without the line end
};

struct PassState {
    std::int32_t macroCaptureDepth;    // a macro definition is being captured
    std::int32_t macroExpansionDepth;  // macro expansions open
    bool structDefinition;             // inside .struct ... .endstruct
    std::int32_t condDepth;            // conditional blocks open
    void* currentCond;                 // innermost conditional record
    bool condFalse;                    // the current branch is false
    std::int32_t skipDepth;            // conditional blocks opened while skipping
    std::int32_t structuredDepth;      // structured blocks open
    void* structuredStack;
    GeneratedLine* generatedLines;     // lines of structured assembly waiting
    bool functionOpen;
    bool tagOpen;
};

extern PassState g_passState;

// Directive dispatch and macro calls; rows come from the lexer.
extern void (*g_directiveHandler)(std::int32_t labelKind, const char* labelName, const void* row);
extern void (*g_macroCallHandler)(std::int32_t labelKind, const char* labelName, const void* macro);
extern void (*g_macroCaptureHandler)();
