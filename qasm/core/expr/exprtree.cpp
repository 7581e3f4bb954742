// Deferred evaluation: the expression at the current token becomes a tree
// whose symbol and location leaves are read only when the tree is evaluated,
// so that a branch target can be evaluated again after labels moved.
#include <cstring>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/expr/exprint.h"
#include "qasm/core/source/lexer.h"
#include "qasm/core/state/sections.h"
#include "qasm/core/symbols/symbols.h"

namespace {

using namespace exprcore;

int g_pool = 3;

// Links each child back to the new node, so a node may be given to one parent only. Zeroed memory
// leaves `leaf` and the root's `parent` null.
ExprNode* newNode(std::int32_t op, ExprNode* left, ExprNode* right, std::int16_t token = 0) {
    auto* n = static_cast<ExprNode*>(allocateZero(sizeof(ExprNode), g_pool));
    n->op = op;
    n->token = token;
    n->left = left;
    n->right = right;
    if (left) left->parent = n;
    if (right) right->parent = n;
    return n;
}

ExprNode* newLeaf(std::int32_t op, const ExprValue& value) {
    ExprNode* n = newNode(op, nullptr, nullptr);
    // The value is copied into the pool because the tree outlives the caller's local.
    n->leaf = static_cast<ExprValue*>(allocate(sizeof(ExprValue), g_pool));
    *n->leaf = value;
    return n;
}

int buildBinary(ExprNode*& out, int level);
int buildPrefix(ExprNode*& out);

// A symbol leaf, followed by any structure members as an added offset.
int buildSymbol(ExprNode*& out, SymbolRecord* s) {
    // A bound parameter is copied while the tree is built and becomes a fixed leaf; later
    // evaluations do not ask the hook again.
    if (g_exprHooks.boundParameter) {
        if (const ExprValue* bound = g_exprHooks.boundParameter(s->name)) {
            out = newLeaf(kOpLeaf, *bound);
            yyadvance();
            return 0;
        }
    }
    ExprValue v{};
    loadSymbol(v, s);
    v.symbol = s;
    // Recorded now, since by evaluation time the symbol may be defined; evalNode passes this mark
    // to checkSymbolUse.
    if (isForward(s)) v.flags |= kExprForward;
    out = newLeaf(kOpSymbol, v);
    std::int32_t offset = 0;
    const int err = advancePastSymbol(s, &offset);
    if (err) return err;
    if (offset) {
        ExprValue member{};
        member.kind = kRelAbsolute;
        member.type = kTypeInteger;
        member.value = offset;
        out = newNode(kOpAdd, out, newLeaf(kOpLeaf, member));
    }
    return 0;
}

// A register ":" operand, and a "+" or "-" with an optional name after it.
int buildRegisterOperand(ExprNode*& out) {
    yyadvance();
    ExprNode* operand = nullptr;
    // buildPrefix takes just one operand, so a sign after it is left for the code below. X:tbl+N
    // becomes a "+" node with the ":" node on the left and N on the right; in X:tbl+ the right
    // side stays null.
    int err = buildPrefix(operand);
    if (err) return err;
    out = newNode(kOpPrefix, out, operand, tokColon);
    if (yytoken != tokPlus && yytoken != tokMinus) return 0;
    const std::int16_t sign = yytoken;
    yyadvance();
    ExprNode* name = nullptr;
    if (SymbolRecord* s = tokenSymbol()) {
        if ((err = buildSymbol(name, s))) return err;
    } else if (yytoken == tokRegister) {
        ExprValue v{};
        literalValue(v);
        name = newLeaf(kOpLeaf, v);
        yyadvance();
    }
    out = newNode(kOpPrefix, out, name, sign);
    return 0;
}

int buildPrimary(ExprNode*& out) {
    if (SymbolRecord* s = tokenSymbol()) return buildSymbol(out, s);
    ExprValue v{};
    // Registers come before literalValue, which accepts them too but does not look for the ":"
    // that may follow.
    if (yytoken == tokRegister) {
        literalValue(v);
        out = newLeaf(kOpLeaf, v);
        yyadvance();
        return yytoken == tokColon ? buildRegisterOperand(out) : 0;
    }
    if (literalValue(v)) {
        out = newLeaf(kOpLeaf, v);
        yyadvance();
        return 0;
    }
    switch (yytoken) {
    case tokLParen: {
        yyadvance();
        ExprNode* inner = nullptr;
        const int err = buildBinary(inner, kLevelLogical);
        if (err) return err;
        if (yytoken != tokRParen) return kErrRightParen;
        yyadvance();
        out = newNode(kOpParen, nullptr, inner);
        return 0;
    }
    case tokDollar:
        locationValue(v);
        // In a relocatable section "$" is read again at each evaluation; elsewhere its value is
        // fixed here.
        out = newLeaf(v.kind == kRelRelocatable ? kOpLocation : kOpLeaf, v);
        yyadvance();
        return 0;
    case tokBang: {
        // "!" negates the whole expression that follows it.
        yyadvance();
        // Parsing restarts at the loosest level, so !a == b means !(a == b).
        ExprNode* inner = nullptr;
        const int err = buildBinary(inner, kLevelLogical);
        out = newNode(kOpNot, nullptr, inner);
        return err;
    }
    default: return kErrSyntax;
    }
}

// Prefixes bind tighter than the binary operators and apply from the inside out: -2 ** 2 is (-2)
// ** 2 = 4.
int buildPrefix(ExprNode*& out) {
    std::int32_t op;
    std::int16_t token = 0;
    switch (yytoken) {
    case tokPound:
    case tokAt:
    case tokAtAt:
        op = kOpPrefix;
        token = yytoken;
        break;
    case tokPlus: op = kOpPlus; break;
    case tokMinus: op = kOpNeg; break;
    case tokTilde: op = kOpComplement; break;
    case tokHigh: op = kOpHigh; break;
    case tokHigh16: op = kOpHigh16; break;
    case tokLow: op = kOpLow; break;
    case tokLow16: op = kOpLow16; break;
    default: return buildPrimary(out);
    }
    yyadvance();
    if (op == kOpPlus && yytoken == tokEos) {
        out = newNode(kOpPlus, nullptr, nullptr, tokPlus);
        return 0;
    }
    ExprNode* operand = nullptr;
    const int err = buildPrefix(operand);
    out = newNode(op, nullptr, operand, token);
    return err;
}

// One call per level, tighter levels first. The loop makes the tree so far the left child, which
// groups to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3, and 2 ** 3 ** 2 is 64. A node built on an
// error goes no further, as exprTreeArith then returns null.
int buildBinary(ExprNode*& out, int level) {
    if (level > kLevelPower) return buildPrefix(out);
    int err = buildBinary(out, level + 1);
    if (err) return err;
    for (;;) {
        const std::int32_t op = binaryOperator(level, yytoken, false);
        if (op < 0) return 0;
        yyadvance();
        if (op == kOpAdd && yytoken == tokEos) {
            // Post-increment operand forms end in a bare "+".
            out = newNode(kOpAdd, out, nullptr, tokPlus);
            return 0;
        }
        ExprNode* right = nullptr;
        err = buildBinary(right, level + 1);
        out = newNode(op, out, right);
        if (err) return err;
    }
}

bool isPrefixOp(std::int32_t op) {
    return op == kOpComplement || op == kOpNot || (op >= kOpNeg && op <= kOpLow16);
}

// The gaps matter: kOpNot lies between the shifts and the logical operators but takes one operand.
bool isBinaryOp(std::int32_t op) {
    return (op >= kOpEq && op <= kOpGe) || (op >= kOpOr && op <= kOpShl) || (op >= kOpLogAnd && op <= kOpLogXor);
}

// Works from the leaves up, with v holding the left operand and then the result. Leaves are
// copied, never changed, so the tree can be evaluated again. A null child, as in the bare "+"
// forms, gives a syntax error.
int evalNode(ExprValue& v, const ExprNode* n) {
    if (!n) return kErrSyntax;
    switch (n->op) {
    case kOpLeaf:
        v = *n->leaf;
        return 0;
    case kOpLocation:
        v = *n->leaf;
        v.section = g_currentSection;
        // The location at evaluation time replaces the one saved in the leaf.
        v.value = static_cast<std::int32_t>(g_currentSection ? g_currentSection->location : 0);
        return 0;
    case kOpSymbol: {
        v = *n->leaf;
        const SymbolRecord* s = n->leaf->symbol;
        // Replaces the copy from build time with the symbol's present value, which is how moved
        // labels take effect.
        loadSymbol(v, s);
        return checkSymbolUse(s, (n->leaf->flags & kExprForward) != 0);
    }
    case kOpPrefix: return kErrSyntax;  // prefixes are the module's to interpret
    case kOpParen: {
        const int err = enterGroup();
        return err ? err : evalNode(v, n->right);
    }
    default: break;
    }
    if (isPrefixOp(n->op)) {
        const int err = evalNode(v, n->right);
        return err ? err : exprApplyPrefix(n->op, &v);
    }
    if (isBinaryOp(n->op)) {
        int err = evalNode(v, n->left);
        if (err) return err;
        ExprValue right{};
        // The right side is evaluated even for && and ||, so an error there counts although the
        // left side alone would decide the result.
        if ((err = evalNode(right, n->right))) return err;
        return exprApplyBinary(n->op, &v, &right);
    }
    yyfatali(kFatalInternalAt, "qasmexpr", __LINE__);  // an operator code no parser makes
}

}  // namespace

extern "C" ExprNode* exprTreeArith(int pool) {
    g_pool = pool;
    g_errorText = nullptr;
    ExprNode* root = nullptr;
    const int err = buildBinary(root, kLevelLogical);
    if (err) {
        report(err);
        return nullptr;
    }
    return root;
}

extern "C" int exprEvalTree(ExprValue* result, const ExprNode* root) {
    *result = ExprValue{};
    // Each evaluation starts its group count afresh; otherwise repeated evaluations of one tree
    // would add up to the limit.
    beginEvaluation();
    return evalNode(*result, root);
}

extern "C" int asmEvalTree(ExprValue* result, const ExprNode* root) {
    const int err = exprEvalTree(result, root);
    if (!err) return 0;
    report(err);
    return -1;
}
