/*
 * Lowers a run-time condition tree to a linked list of compares, jumps and labels, then writes
 * that list as source text for the statement reader. structCondition walks the tree and appends
 * items, structImprove shortens the list in place, structCheckJumps tests whether the module can
 * jump at all, and structQueue formats the items and appends them to g_passState.generatedLines.
 * Mnemonics and condition names come from g_descriptor. After an error the list may be partly
 * filled, and the caller has to drop it.
 */
#include "qasm/core/conditional/structgen.h"

#include <cstdio>
#include <cstring>

#include "names/arena.h"
#include "qasm/core/diag/diag.h"
#include "qasm/core/expr/expr.h"
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/state/passstate.h"
#include "qasm/core/symbols/symbols.h"
#include "qasm/core/interface/module_interface.h"
#include "qasm/core/target/processors.h"

namespace {

// Appending through the tail pointer needs no walk and no special case for the first item. Zeroed
// memory ends the list and makes a new jump unconditional until its relation is set. An empty
// StructCode's tail points at its own head, so pass lists by reference: a copy would append into
// the original.
StructItem* add(StructCode& code, std::int32_t kind) {
    auto* item = static_cast<StructItem*>(allocateZero(sizeof(StructItem), 2));
    item->kind = kind;
    *code.tail = item;
    code.tail = &item->next;
    return item;
}

// The module's text for a relation (0: the jump mnemonic); "" when it has none.
const char* jumpText(std::int32_t relation) {
    // Slot 0 is the mnemonic and the other slots are indexed by relational operator, 1 to 6. A
    // null table or slot counts as a form the module lacks, which is what hasJump tests.
    const char* const* table = g_descriptor.structuredJumps;
    return table && table[relation] ? table[relation] : "";
}
bool hasJump(std::int32_t relation) { return *jumpText(relation) != 0; }

// Gives the negation, not the swapped-operand form: < becomes >=, not >. Relation 0 would fall to
// the default, so an unconditional jump must not get here.
std::int32_t inverseRelation(std::int32_t relation) {
    switch (relation) {
    case kOpEq: return kOpNe;
    case kOpNe: return kOpEq;
    case kOpLt: return kOpGe;
    case kOpGe: return kOpLt;
    case kOpGt: return kOpLe;
    default: return kOpGt;  // kOpLe
    }
}

const char* relationSpelling(std::int32_t relation) {
    static const char* const kSpelling[] = {"", "==", "!=", "<", ">", "<=", ">="};
    return kSpelling[relation];
}

void addJumpOn(StructCode& code, std::int32_t relation, std::int32_t label) {
    StructItem* item = add(code, kItemJump);
    item->relation = relation;
    item->label = label;
}

// Jumps after a compare for relation r. A module without a branch form for
// ">" or "<=" gets the two-jump forms; one without another relation gets
// the inverse jump to the false label.
int relationJumps(StructCode& code, std::int32_t r, std::int32_t whenTrue, std::int32_t whenFalse) {
    if (hasJump(r)) {
        addJumpOn(code, r, whenTrue);
        structAddJump(code, whenFalse);
    } else if (r == kOpGt && hasJump(kOpEq) && hasJump(kOpLt)) {
        // a > b fails when a == b or a < b, so both leave for whenFalse and what falls through is
        // true. With 5 > 5 the first jump is taken.
        addJumpOn(code, kOpEq, whenFalse);
        addJumpOn(code, kOpLt, whenFalse);
        structAddJump(code, whenTrue);
    } else if (r == kOpLe && hasJump(kOpLt) && hasJump(kOpEq)) {
        addJumpOn(code, kOpLt, whenTrue);
        addJumpOn(code, kOpEq, whenTrue);
        structAddJump(code, whenFalse);
    } else if (hasJump(inverseRelation(r))) {
        addJumpOn(code, inverseRelation(r), whenFalse);
        structAddJump(code, whenTrue);
    } else {
        asmError(kErrConditionCodeNotLegalContext, relationSpelling(r));
        return -1;
    }
    return 0;
}

bool isJump(const StructItem* item) { return item->kind == kItemJump || item->kind == kItemJumpOn; }
bool isConditional(const StructItem* item) {
    return item->kind == kItemJumpOn || (item->kind == kItemJump && item->relation != 0);
}

// Turns a conditional jump into its inverse when the module has that.
bool invert(StructItem* item) {
    if (item->kind == kItemJump) {
        const std::int32_t inverse = inverseRelation(item->relation);
        if (!hasJump(inverse)) return false;
        item->relation = inverse;
        return true;
    }
    const char* name = item->condition->inverse;
    const ConditionRow* row = name ? miFindCondition(name) : nullptr;
    if (!row) return false;
    item->condition = row;
    return true;
}

std::string labelName(std::int32_t label) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "$L%06ld", static_cast<long>(label));
    return buf;
}

std::string integerText(std::uint32_t u) {
    char buf[32];
    // Values up to 10 print in decimal, larger ones in hex. The leading 0 keeps a literal from
    // starting with a letter and reading as a name: 255 gives 0FFh.
    if (u > 10)
        std::snprintf(buf, sizeof buf, "0%Xh", u);
    else
        std::snprintf(buf, sizeof buf, "%u", u);
    return buf;
}

std::string leafText(const ExprValue& v) {
    switch (v.type) {
    case kTypeText: {
        // Re-read by the lexer: quotes doubled, backslashes escaped.
        std::string s = "\"";
        for (const char* p = v.text() ? v.text() : ""; *p; ++p) {
            if (*p == '"') s += '"';
            if (*p == '\\') s += '\\';
            s += *p;
        }
        return s + "\"";
    }
    case kTypeRegister: return v.reg() ? v.reg()->name : "";
    case kTypeCondition: return v.cond() ? v.cond()->name : "";
    case kTypeFloat: {
        char buf[40];
        // 17 significant digits restore a double exactly. A whole number prints without a point,
        // so 2 becomes 2.0 to stay a float when read again; the n in the search set exempts inf
        // and nan.
        std::snprintf(buf, sizeof buf, "%.17g", v.real);
        std::string s = buf;
        if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
        return s;
    }
    default: break;
    }
    if (v.kind != kRelAbsolute && v.symbol && v.symbol->name) {
        std::string s = v.symbol->name;
        const auto u = static_cast<std::uint32_t>(v.value);
        if (v.value) {
            s += v.value < 0 ? '-' : '+';
            // Negating in unsigned arithmetic gives the magnitude even for the most negative
            // 32-bit value, where signed negation would overflow. An offset of -4 prints as
            // name-4.
            s += integerText(v.value < 0 ? 0u - u : u);
        }
        return s;
    }
    return integerText(static_cast<std::uint32_t>(v.value));
}

const char* operatorText(std::int32_t op) {
    switch (op) {
    case kOpEq: return "==";
    case kOpNe: return "!=";
    case kOpLt: return "<";
    case kOpGt: return ">";
    case kOpLe: return "<=";
    case kOpGe: return ">=";
    case kOpOr: return "|";
    case kOpXor: return "^";
    case kOpAnd: return "&";
    case kOpAdd: return "+";
    case kOpSub: return "-";
    case kOpPow: return "**";
    case kOpMul: return "*";
    case kOpDiv: return "/";
    case kOpMod: return "% ";  // a digit right after "%" would read as a number
    case kOpShr: return ">>";
    case kOpShl: return "<<";
    case kOpNot: return "!";
    case kOpLogAnd: return "&&";
    case kOpLogOr: return "||";
    case kOpLogXor: return "^^";
    case kOpComplement: return "~";
    case kOpNeg: return "-";
    case kOpPlus: return "+";
    case kOpHigh: return "HIGH ";
    case kOpHigh16: return "HIGH16 ";
    case kOpLow: return "LOW ";
    case kOpLow16: return "LOW16 ";
    default: return "";
    }
}

const char* prefixText(std::int16_t token) {
    switch (token) {
    case tokPound: return "#";
    case tokAt: return "@";
    case tokAtAt: return "@@";
    case tokColon: return ":";
    case tokPlus: return "+";
    case tokMinus: return "-";
    default: return "";
    }
}

}  // namespace

std::int32_t structNewLabel() { return symNextLabelNumber(); }

void structAddJump(StructCode& code, std::int32_t label) { addJumpOn(code, 0, label); }

void structAddLabel(StructCode& code, std::int32_t label) { add(code, kItemLabel)->label = label; }

// Passes two targets down the tree instead of computing a truth value. A test ends in explicit
// jumps for both outcomes, even to the next line, and structImprove removes the surplus. A tree
// that is no test, such as a plain number, returns 5.
int structCondition(StructCode& code, const ExprNode* n, std::int32_t whenTrue, std::int32_t whenFalse) {
    if (!n) return 5;
    switch (n->op) {
    case kOpParen: return structCondition(code, n->right, whenTrue, whenFalse);
    // Negation costs no code: the targets just swap.
    case kOpNot: return structCondition(code, n->right, whenFalse, whenTrue);
    case kOpLogAnd: {
        // The right side starts at `middle`, reached only when the left side holds. With true 1,
        // false 2 and middle 3, a == 1 && b == 2 gives compare, jump == 3, jump 2, label 3,
        // compare, jump == 1, jump 2.
        const std::int32_t middle = structNewLabel();
        int err = structCondition(code, n->left, middle, whenFalse);
        if (err) return err;
        structAddLabel(code, middle);
        return structCondition(code, n->right, whenTrue, whenFalse);
    }
    case kOpLogOr: {
        const std::int32_t middle = structNewLabel();
        int err = structCondition(code, n->left, whenTrue, middle);
        if (err) return err;
        structAddLabel(code, middle);
        return structCondition(code, n->right, whenTrue, whenFalse);
    }
    case kOpLeaf:
        if (n->leaf && n->leaf->type == kTypeCondition && n->leaf->cond()) {
            StructItem* item = add(code, kItemJumpOn);
            item->condition = n->leaf->cond();
            item->label = whenTrue;
            structAddJump(code, whenFalse);
            return 0;
        }
        return 5;
    case kOpEq:
    case kOpNe:
    case kOpLt:
    case kOpGt:
    case kOpLe:
    case kOpGe: {
        if (!n->left || !n->right) return 5;
        StructItem* compare = add(code, kItemCompare);
        compare->left = n->left;
        compare->right = n->right;
        return relationJumps(code, n->op, whenTrue, whenFalse);
    }
    default: return 5;
    }
}

void structImprove(StructCode& code) {
    StructItem** link = &code.head;
    while (StructItem* a = *link) {
        StructItem* b = a->next;
        StructItem* c = b ? b->next : nullptr;
        // The sequence jump == 1, jump 2, label 1 becomes jump != 2, label 1. invert stands last
        // because it alters the item and may run only once the rest has matched.
        if (isConditional(a) && b && b->kind == kItemJump && b->relation == 0 && c && c->kind == kItemLabel &&
            c->label == a->label && invert(a)) {
            a->label = b->label;
            a->next = c;
        }
        // Only the item directly behind is looked at. link stays put after a removal, so the item
        // that moved up is tested next.
        if (isJump(a) && a->next && a->next->kind == kItemLabel && a->next->label == a->label) {
            *link = a->next;
            continue;
        }
        link = &a->next;
    }
    code.tail = link;
}

int structCheckJumps(const StructCode& code) {
    for (const StructItem* item = code.head; item; item = item->next)
        if (isJump(item) && !hasJump(0)) return 7;
    return 0;
}

std::string structOperandText(const ExprNode* n) {
    if (!n) return "";
    switch (n->op) {
    case kOpLeaf: return n->leaf ? leafText(*n->leaf) : "";
    case kOpLocation: return "$";
    case kOpSymbol: return n->leaf && n->leaf->symbol && n->leaf->symbol->name ? n->leaf->symbol->name : "";
    case kOpParen: {
        std::string s(1, '(');
        s += structOperandText(n->right);
        return s += ')';
    }
    case kOpPrefix:
        // These three print only their right operand. For the other prefix tokens both sides
        // print, and a missing side gives an empty string: a left R1 with + and no right gives
        // R1+.
        if (n->token == tokPound || n->token == tokAt || n->token == tokAtAt)
            return prefixText(n->token) + structOperandText(n->right);
        return structOperandText(n->left) + prefixText(n->token) + structOperandText(n->right);
    default: break;
    }
    if (!n->left) return operatorText(n->op) + structOperandText(n->right);
    return structOperandText(n->left) + operatorText(n->op) + structOperandText(n->right);
}

std::string structLineText(const StructItem& item) {
    const std::string label = labelName(item.label);
    switch (item.kind) {
    case kItemCompare: {
        const char* compare = g_descriptor.structuredCompare ? g_descriptor.structuredCompare : "cp";
        return std::string("\t") + compare + "\t" + structOperandText(item.left) + "," + structOperandText(item.right);
    }
    case kItemJump:
        if (item.relation == 0) return std::string("\t") + jumpText(0) + "\t" + label;
        // With jp as the mnemonic and nz as the module's text for !=, a jump to label 12 becomes
        // jp nz,$L000012.
        return std::string("\t") + jumpText(0) + "\t" + jumpText(item.relation) + "," + label;
    case kItemJumpOn:
        if (g_descriptor.moduleType == kModuleTypeDalenC)  // writes the label before the condition
            return std::string("\t") + jumpText(0) + "\t" + label + "," + item.condition->name;
        return std::string("\t") + jumpText(0) + "\t" + item.condition->name + "," + label;
    default: return label + ":";
    }
}

void structQueue(const StructCode& code) {
    GeneratedLine** tail = &g_passState.generatedLines;
    while (*tail) tail = &(*tail)->next;
    for (const StructItem* item = code.head; item; item = item->next) {
        const std::string text = structLineText(*item);
        auto* line = static_cast<GeneratedLine*>(allocateZero(sizeof(GeneratedLine), 2));
        // The text moves to pool 2 because the std::string dies at the end of this round, while
        // the queued line is read later.
        char* copy = static_cast<char*>(allocate(text.size() + 1, 2));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        line->text = copy;
        *tail = line;
        tail = &line->next;
    }
}
