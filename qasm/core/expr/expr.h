// The expression evaluator: immediate evaluation of the expression at the
// current token, and deferred evaluation through trees that can be evaluated
// again after labels moved. Both share one set of data-type rules and one set
// of relocation rules, so that every relocatable result can become a
// relocation entry.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"


// ---- Operator codes, shared by both forms and by the tree nodes.
enum ExprOp : std::int32_t {
    kOpLeaf = 0,        // leaf value
    kOpEq = 1,          // "==" "="
    kOpNe = 2,          // "!="
    kOpLt = 3,          // "<"
    kOpGt = 4,          // ">"
    kOpLe = 5,          // "<="
    kOpGe = 6,          // ">="
    kOpLocation = 7,    // "$" leaf in a relocatable section
    kOpComplement = 9,  // "~"
    kOpOr = 10,         // "|"
    kOpXor = 11,        // "^"
    kOpAnd = 12,        // "&"
    kOpAdd = 13,        // "+"
    kOpSub = 14,        // "-"
    kOpPow = 15,        // "**"
    kOpMul = 16,        // "*"
    kOpDiv = 17,        // "/"
    kOpMod = 18,        // "%" MOD
    kOpShr = 19,        // ">>" SHR
    kOpShl = 20,        // "<<" SHL
    kOpNot = 21,        // "!"
    kOpLogAnd = 22,     // "&&"
    kOpLogOr = 23,      // "||"
    kOpLogXor = 24,     // "^^"
    kOpNeg = 26,        // unary "-"
    kOpPlus = 27,       // unary "+"
    kOpHigh = 28,       // HIGH, unary ">"
    kOpHigh16 = 29,     // HIGH16
    kOpLow = 30,        // LOW, unary "<"
    kOpLow16 = 31,      // LOW16
    kOpSymbol = 32,     // symbol leaf, read when evaluated
    kOpPrefix = 33,     // "#" "@" "@@" prefix, or register ":" operand
    kOpParen = 34,      // parenthesised expression
};
constexpr std::int32_t kOpLast = kOpParen;

// One node of a deferred expression. Unary operators and prefixes keep their
// operand in `right`. A register ":" node (kOpPrefix, token ":") has the
// register leaf in `left` and the operand in `right`; a "+" or "-" after it
// makes another kOpPrefix node (token "+" or "-") with that node in `left` and
// the optional name leaf in `right`. A "+" at the end of the statement makes
// a kOpAdd node without `right` (post-increment forms).
struct ExprNode {
    std::int32_t op;         // ExprOp
    std::int16_t token;      // prefix nodes: tokPound, tokAt, tokAtAt, tokColon, tokPlus or tokMinus
    ExprNode* parent;
    ExprNode* left;
    ExprNode* right;
    ExprValue* leaf;         // kOpLeaf, kOpLocation, kOpSymbol (leaf->symbol holds the symbol)
};


// ---- Interface. Each call starts at the current token and leaves the lexer
// on the first token after the expression.
extern "C" {
// 0, or -1 after the error has been reported.
int expressioneval(ExprValue* result);
// As expressioneval; the class mask applies to this evaluation only.
int exprTypeEval(ExprValue* result, std::uint8_t classMask);
// Root of the tree built in `pool`, or null after a syntax error has been reported.
ExprNode* exprTreeArith(int pool);
// Evaluates a tree: 0, or an error number that has not been reported.
int exprEvalTree(ExprValue* result, const ExprNode* root);
// Evaluates a tree and reports its error: 0, or -1 after the report.
int asmEvalTree(ExprValue* result, const ExprNode* root);
}

// Resets the evaluator at every pass start (class mask, group count, error state).
void exprPassStart();

// The shared rules, for callers that combine values themselves. Both return
// 0 or an error number (not reported); `left` receives the result.
int exprApplyBinary(std::int32_t op, ExprValue* left, const ExprValue* right);
int exprApplyPrefix(std::int32_t op, ExprValue* operand);

// The text that an error number of the last failed evaluation takes ("%s"
// of errors 12, 13 and 26), or null.
const char* exprErrorText();

// What the evaluator needs from other parts of the assembler; each hook may
// be left null, with the fallback named.
struct ExprHooks {
    // A structure member `name` of the structure that `owner` is or has as
    // its type: its offset in units and its own structure type (or null).
    // False when there is no such member. Null: no members are known.
    bool (*structMember)(const SymbolRecord* owner, const char* name, std::int32_t* offset,
                         const SymbolRecord** memberType);
    // The value bound to a formal parameter or variable of the macro or
    // repeat block being expanded, or null. Null: none.
    const ExprValue* (*boundParameter)(const char* name);
};
extern ExprHooks g_exprHooks;

// Counts the values taken from locations of the current section (`$`, its
// labels): an origin given from them moves when branches before it grow.
extern std::uint32_t g_exprLocationReads;
