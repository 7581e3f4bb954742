/*
 * Carries out the structured control-flow directives by queueing generated source lines. A
 * dirStruct function counts the waiting lines, runs its handler and passes the result to
 * settleLines, which holds pass 2 to the line count pass 1 recorded for that statement. The
 * handlers build a StructCode list, queue it through finish and only then change the block stack
 * in g_passState, so a failing directive leaves the open blocks as they were. structInit must run
 * before pass 1 and not between passes.
 */
#include "qasm/core/conditional/structured.h"

#include <strings.h>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/statement/statement.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/conditional/structgen.h"
#include "qasm/core/state/passrecord.h"

namespace {

// Lines each structured statement of pass 1 generated, by statement number.
StatementRecord<std::int32_t> g_pass1Lines;

std::int32_t queuedLines() {
    std::int32_t n = 0;
    for (const GeneratedLine* l = g_passState.generatedLines; l; l = l->next) ++n;
    return n;
}

// Pass 2 reads each generated line's tokens from pass 1, so it must replay
// exactly as many lines as pass 1 generated for the statement, whatever its
// own test gave; a difference is a phase error.
int settleLines(std::int32_t before, int err) {
    const std::int32_t made = queuedLines() - before;
    if (g_asm.pass < 2) {
        // A statement that made no lines gets no entry; pass 2 reads a missing entry as 0.
        if (made) g_pass1Lines.set(g_asm.statements, made);
        return err;
    }
    const std::int32_t* recorded = g_pass1Lines.find(g_asm.statements);
    const std::int32_t expected = recorded ? *recorded : 0;
    if (made == expected) return err;
    GeneratedLine** link = &g_passState.generatedLines;
    for (std::int32_t i = 0; i < before; ++i) link = &(*link)->next;
    // Keeps the first `expected` new lines and fills up with empty ones; the cut after the loop
    // drops the rest. With 3 recorded and 2 made, one empty line is added; with 2 recorded and 4
    // made, the last two go.
    for (std::int32_t i = 0; i < expected; ++i) {
        if (!*link) {
            auto* pad = static_cast<GeneratedLine*>(allocateZero(sizeof(GeneratedLine), 2));
            pad->text = "";
            *link = pad;
        }
        link = &(*link)->next;
    }
    *link = nullptr;
    // The queue has the recorded length by now even for a failed directive, whose own error is
    // returned in place of a phase error.
    if (err) return err;
    asmError(kErrPhaseErrorBetweenPasses, static_cast<unsigned>(expected), static_cast<unsigned>(made));
    return -1;
}

StructBlock* innermost() { return static_cast<StructBlock*>(g_passState.structuredStack); }

// Zeroed memory leaves flags and labels at 0. An endLabel of 0 means none yet, so the label
// counter must not hand out 0.
StructBlock* push(std::int32_t kind) {
    auto* b = static_cast<StructBlock*>(allocateZero(sizeof(StructBlock), 2));
    b->outer = innermost();
    b->kind = kind;
    g_passState.structuredStack = b;
    ++g_passState.structuredDepth;
    return b;
}

void pop() {
    g_passState.structuredStack = innermost()->outer;
    --g_passState.structuredDepth;
}

// The innermost loop, looking through the .$if blocks inside it.
StructBlock* innermostLoop() {
    for (StructBlock* b = innermost(); b; b = b->outer)
        if (b->kind == kBlockRepeat || b->kind == kBlockWhile) return b;
    return nullptr;
}

// The condition after the current token, read with condition codes found
// before register names. Null after its error has been reported.
const ExprNode* readCondition() {
    // Set before yyadvance because that call already reads the condition's first token, and
    // cleared on the null path as well, so the setting does not leak into later statements.
    g_asm.optionFlags |= kOptCondFirst;
    yyadvance();
    const ExprNode* tree = exprTreeArith(2);
    g_asm.optionFlags &= ~kOptCondFirst;
    return tree;
}

// Improves the directive's lines and hands them to the statement reader;
// nothing is queued when the module cannot write them.
int finish(StructCode& code) {
    structImprove(code);
    if (const int err = structCheckJumps(code)) return err;
    structQueue(code);
    return 0;
}

// The test of a structured statement: its lines, then the label where the
// code of a true test goes on.
int addTest(StructCode& code, const ExprNode* condition, std::int32_t whenTrue, std::int32_t whenFalse) {
    if (const int err = structCondition(code, condition, whenTrue, whenFalse)) return err;
    structAddLabel(code, whenTrue);
    return 0;
}

// .$break and .$continue: a jump to `target`, or with ".$if" and a
// condition a jump there when the condition holds.
int loopControl(std::int32_t target) {
    // Raw names are wanted for this one token only, the possible .$if; the condition behind it is
    // read without the flag.
    yyflags |= kLexRawNames;
    yyadvance();
    yyflags &= ~kLexRawNames;
    StructCode code;
    if (yytoken == tokEos || yytoken == tokEnd) {
        structAddJump(code, target);
        return finish(code);
    }
    if (yytoken != tokName || strcasecmp(yylval.asPtr<const char>(), ".$if") != 0) return kErrSyntaxError;
    const ExprNode* condition = readCondition();
    if (!condition) return -1;
    // The true target is the loop's own label, so only the false side needs a new one. For a == b
    // with target 5 and new label 6 the result is compare, jump == 5, label 6, the jump to 6
    // having been dropped.
    const std::int32_t whenFalse = structNewLabel();
    if (const int err = structCondition(code, condition, target, whenFalse)) return err;
    structAddLabel(code, whenFalse);
    return finish(code);
}

int structIf() {
    const ExprNode* condition = readCondition();
    if (!condition) return -1;
    StructCode code;
    // With labels 1 and 2, a == b gives compare, jump == 1, jump 2, label 1, which finish shortens
    // to compare, jump != 2, label 1 if the module has both forms. Label 2 is placed by the next
    // branch or .$endif.
    const std::int32_t whenTrue = structNewLabel();
    const std::int32_t whenFalse = structNewLabel();
    if (const int err = addTest(code, condition, whenTrue, whenFalse)) return err;
    if (const int err = finish(code)) return err;
    StructBlock* b = push(kBlockIf);
    b->condition = condition;
    b->falseLabel = whenFalse;
    return 0;
}

int structElseIf() {
    StructBlock* b = innermost();
    if (!b || b->kind != kBlockIf) return kErrUnbalancedStructuredAssemblyTestAlternate;
    if (b->flags & kBlockElseSeen) return kErrAlternateTestAppearBeforeDefaultTest50;
    const ExprNode* condition = readCondition();
    if (!condition) return -1;
    StructCode code;
    // One end label serves the whole chain. It is made at the first .$elseif or .$else, so a plain
    // .$if needs none.
    const std::int32_t end = b->endLabel ? b->endLabel : structNewLabel();
    // The branch before has to leave ahead of the false label, or it would run on into this test.
    structAddJump(code, end);
    structAddLabel(code, b->falseLabel);
    const std::int32_t whenTrue = structNewLabel();
    const std::int32_t whenFalse = structNewLabel();
    if (const int err = addTest(code, condition, whenTrue, whenFalse)) return err;
    if (const int err = finish(code)) return err;
    b->condition = condition;
    b->endLabel = end;
    b->falseLabel = whenFalse;
    return 0;
}

int structElse() {
    StructBlock* b = innermost();
    if (!b || b->kind != kBlockIf) return kErrUnbalancedStructuredAssemblyTestDefault;
    if (b->flags & kBlockElseSeen) return kErrMultipleTestDefaultsNotAllowed52;
    yyadvance();
    StructCode code;
    const std::int32_t end = b->endLabel ? b->endLabel : structNewLabel();
    structAddJump(code, end);
    structAddLabel(code, b->falseLabel);
    if (const int err = finish(code)) return err;
    b->endLabel = end;
    b->falseLabel = end;
    b->flags |= kBlockElseSeen;
    return 0;
}

int structEndIf() {
    StructBlock* b = innermost();
    if (!b || b->kind != kBlockIf) return kErrUnbalancedStructuredAssemblyEnd42;
    yyadvance();
    StructCode code;
    // A plain .$if has only the false label, and a chain without .$else needs both placed. After
    // .$else the two are the same number, and placing it twice would define the label twice.
    if (b->endLabel) structAddLabel(code, b->endLabel);
    if (b->falseLabel != b->endLabel) structAddLabel(code, b->falseLabel);
    if (const int err = finish(code)) return err;
    pop();
    return 0;
}

int structWhile() {
    const ExprNode* condition = readCondition();
    if (!condition) return -1;
    StructCode code;
    const std::int32_t top = structNewLabel();
    structAddLabel(code, top);
    const std::int32_t whenTrue = structNewLabel();
    const std::int32_t whenFalse = structNewLabel();
    if (const int err = addTest(code, condition, whenTrue, whenFalse)) return err;
    if (const int err = finish(code)) return err;
    StructBlock* b = push(kBlockWhile);
    b->condition = condition;
    b->top = top;
    b->continueLabel = top;
    b->falseLabel = whenFalse;
    b->endLabel = whenFalse;
    return 0;
}

int structWend() {
    StructBlock* b = innermost();
    if (!b || b->kind != kBlockWhile) return kErrUnbalancedStructuredAssemblyEnd43;
    yyadvance();
    StructCode code;
    structAddJump(code, b->top);
    structAddLabel(code, b->endLabel);
    if (const int err = finish(code)) return err;
    pop();
    return 0;
}

int structRepeat() {
    yyadvance();
    StructCode code;
    // All three numbers are taken here because .$break and .$continue may jump to `end` and `next`
    // before .$until places them.
    const std::int32_t top = structNewLabel();
    const std::int32_t next = structNewLabel();
    const std::int32_t end = structNewLabel();
    structAddLabel(code, top);
    if (const int err = finish(code)) return err;
    StructBlock* b = push(kBlockRepeat);
    b->top = top;
    b->continueLabel = next;
    b->endLabel = end;
    return 0;
}

int structUntil() {
    StructBlock* b = innermost();
    if (!b || b->kind != kBlockRepeat) return kErrUnbalancedStructuredAssemblyEnd44;
    const ExprNode* condition = readCondition();
    if (!condition) return -1;
    StructCode code;
    // Placed ahead of the test, so .$continue in a .$repeat loop evaluates the condition instead
    // of going straight to the top.
    structAddLabel(code, b->continueLabel);
    // A true condition ends the loop, a false one repeats it. With top 1 and end 3, jump == 3,
    // jump 1, label 3 can shrink to jump != 1, label 3.
    if (const int err = structCondition(code, condition, b->endLabel, b->top)) return err;
    structAddLabel(code, b->endLabel);
    if (const int err = finish(code)) return err;
    pop();
    return 0;
}

int structBreak() {
    const StructBlock* loop = innermostLoop();
    if (!loop) return kErrUnbalancedStructuredAssemblyLoopControl;
    return loopControl(loop->endLabel);
}

int structContinue() {
    const StructBlock* loop = innermostLoop();
    if (!loop) return kErrUnbalancedStructuredAssemblyLoopControl;
    return loopControl(loop->continueLabel);
}

}  // namespace

void structInit() { g_pass1Lines.clear(); }

int dirStructIf(DirStatement&) {
    // Taken before the handler runs. structIf() is evaluated as an argument of the call below, so
    // its lines are queued by the time settleLines counts again.
    const std::int32_t before = queuedLines();
    return settleLines(before, structIf());
}

int dirStructElseIf(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structElseIf());
}

int dirStructElse(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structElse());
}

int dirStructEndIf(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structEndIf());
}

int dirStructWhile(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structWhile());
}

int dirStructWend(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structWend());
}

int dirStructRepeat(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structRepeat());
}

int dirStructUntil(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structUntil());
}

int dirStructBreak(DirStatement&) {
    const std::int32_t before = queuedLines();
    return settleLines(before, structBreak());
}

int dirStructContinue(DirStatement&) {
    // A plain .$continue adds one line, the jump; with .$if the count depends on the test and on
    // the jump forms the module has.
    const std::int32_t before = queuedLines();
    return settleLines(before, structContinue());
}
