// Code generation of structured assembly: a condition tree becomes a list of
// compares, jumps and labels, which is improved once and then written as
// statement lines in the syntax of the bound processor module.
#pragma once
#include <cstdint>
#include <string>

struct ExprNode;
struct ConditionRow;

// One line to generate (pool 2).
struct StructItem {
    StructItem* next;
    std::int32_t kind;             // kItem*
    std::int32_t relation;         // kItemJump: 0 unconditional, else the relational operator 1-6
    const ConditionRow* condition; // kItemJumpOn
    std::int32_t label;            // jump target or label number
    const ExprNode* left;          // kItemCompare
    const ExprNode* right;
};

constexpr std::int32_t kItemCompare = 0;
constexpr std::int32_t kItemJump = 1;
constexpr std::int32_t kItemJumpOn = 2;  // jump on a condition code
constexpr std::int32_t kItemLabel = 3;

// The lines of one directive, in order.
struct StructCode {
    StructItem* head = nullptr;
    StructItem** tail = &head;
};

// A new label number from the counter shared with the other generated labels.
std::int32_t structNewLabel();

void structAddJump(StructCode& code, std::int32_t label);
void structAddLabel(StructCode& code, std::int32_t label);

// Adds the test of `condition`: control goes on at `whenTrue` when it holds,
// else at `whenFalse`. 0, or an error number (-1 when reported).
int structCondition(StructCode& code, const ExprNode* condition, std::int32_t whenTrue, std::int32_t whenFalse);

// The improvement pass: a conditional jump over an unconditional one becomes
// one jump on the inverse condition, and a jump to the very next line goes.
void structImprove(StructCode& code);

// The statement text of one item, without the line end.
std::string structLineText(const StructItem& item);
// An operand printed back from its tree.
std::string structOperandText(const ExprNode* node);

// 0 when the module can write every jump of the list, else an error number
// (-1 when reported).
int structCheckJumps(const StructCode& code);

// Appends the lines of `code` to the replay queue of the statement reader.
void structQueue(const StructCode& code);
