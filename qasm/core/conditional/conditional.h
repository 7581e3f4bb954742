// Conditional assembly: the .if family, .else, .elseif and .endif, and the
// records of the blocks they open. The pass loop skips the statements of a
// false branch; these directives decide which branch is true.
#pragma once
#include <cstdint>

struct DirStatement;

// One open conditional block (pool 2).
struct CondRecord {
    CondRecord* outer;
    std::uint8_t kind;   // kCond*
    std::uint8_t state;  // kCondAssembled | kCondTaken | kCondElseSeen
};

constexpr std::uint8_t kCondIf = 0;         // .if
constexpr std::uint8_t kCondDefined = 1;    // .ifdef, .ifndef
constexpr std::uint8_t kCondArgument = 2;   // ifb, .ifnb, .ifma
constexpr std::uint8_t kCondText = 3;       // .ifeq and its kin

constexpr std::uint8_t kCondAssembled = 0x01;  // the current branch is assembled
constexpr std::uint8_t kCondTaken = 0x02;      // a branch has been taken
constexpr std::uint8_t kCondElseSeen = 0x04;

// What a macro call saves of the conditional state and `.mexit` puts back.
struct CondSnapshot {
    CondRecord* record;
    std::int32_t depth;
    std::int32_t skipDepth;
};
CondSnapshot condSave();
void condRestore(const CondSnapshot& saved);

// The innermost open record, or null.
CondRecord* condCurrent();

// What the macro-argument tests need from the macro expansion in progress;
// the macro part of the assembler sets them. A null hook counts as a call
// without arguments.
struct CondHooks {
    // Number of actual arguments given to the innermost expansion.
    std::int32_t (*argumentCount)();
    // Text of actual argument n (from 1), or null when it was not given.
    const char* (*argumentText)(std::int32_t n);
    // Whether the call gave an argument (empty or not) for the formal
    // parameter `name` of the active expansions: kArgumentGiven,
    // kArgumentLeftOut, or kNoSuchFormal.
    int (*formalGiven)(const char* name);
};
constexpr int kNoSuchFormal = -1;
constexpr int kArgumentLeftOut = 0;
constexpr int kArgumentGiven = 1;
extern CondHooks g_condHooks;

// Forgets the test outcomes of an earlier run; called once per run.
void condInit();

int dirIf(DirStatement& st);        // .if
int dirIfDef(DirStatement& st);     // .ifdef, .ifndef
int dirIfBlank(DirStatement& st);   // ifb, .ifnb
int dirIfMa(DirStatement& st);      // .ifma
int dirIfEq(DirStatement& st);      // .ifeq, .ifneq, .ifeqi, .ifneqi
int dirElse(DirStatement& st);      // .else
int dirElseIf(DirStatement& st);    // .elseif
int dirEndIf(DirStatement& st);     // .endif
