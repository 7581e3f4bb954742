// Structured assembly: .$if, .$while, .$repeat and their kin generate the
// compares, jumps and labels of run-time control flow as statement lines,
// which the statement reader replays before the next source line.
#pragma once
#include <cstdint>

struct DirStatement;
struct ExprNode;

// One open structured block (pool 2).
struct StructBlock {
    StructBlock* outer;
    const ExprNode* condition;  // of the latest test
    std::int32_t kind;          // kBlock*
    std::int32_t flags;         // kBlockElseSeen
    std::int32_t top;           // loop top
    std::int32_t falseLabel;    // where the current test goes when false
    std::int32_t continueLabel;
    std::int32_t endLabel;      // 0 while none has been made
};

constexpr std::int32_t kBlockIf = 0;
constexpr std::int32_t kBlockRepeat = 1;
constexpr std::int32_t kBlockWhile = 2;
constexpr std::int32_t kBlockElseSeen = 0x1;

// Forgets the statements of an earlier run; called once per run.
void structInit();

int dirStructIf(DirStatement& st);        // .$if
int dirStructElseIf(DirStatement& st);    // .$elseif
int dirStructElse(DirStatement& st);      // .$else
int dirStructEndIf(DirStatement& st);     // .$endif
int dirStructWhile(DirStatement& st);     // .$while
int dirStructWend(DirStatement& st);      // .$wend
int dirStructRepeat(DirStatement& st);    // .$repeat
int dirStructUntil(DirStatement& st);     // .$until
int dirStructBreak(DirStatement& st);     // .$break
int dirStructContinue(DirStatement& st);  // .$continue
