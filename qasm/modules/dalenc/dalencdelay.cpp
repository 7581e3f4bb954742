// DalenC's delayed branches, calls and returns are assembled as their plain
// forms behind the two words that follow them. Pass 1 records every delayed
// instruction in a list and decides whether its window can be filled; pass 2
// walks the list in the same order and moves the location counter.
#include <cstring>

#include "qasm/modules/dalenc/dalenc.h"

namespace dalenc {

namespace {

// A node's state: 0 stays in place, 1 waits for its window, 2 moves;
// pass 2 goes on with 3 (the first statement of the window) and 4 (the second).
enum DelayState : std::int16_t { kInPlace = 0, kWaiting = 1, kMoves = 2, kFirstMoved = 3, kSecondMoved = 4 };

constexpr std::uint32_t kWindow = 2;  // units that go in front of the delayed instruction
constexpr int kPoolRun = 0;

struct DelayNode {
    DelayNode* next;
    SectionView* section;
    std::uint32_t location;  // L: where the delayed instruction was written, in pass 1
    std::int16_t length;     // n: its units
    std::int16_t state;
    // Pass 1 only: where the window's next statement must start, and the
    // fragment the window lies in, so that anything else emitted inside it,
    // or a new fragment, is noticed.
    std::uint32_t expected;
    const void* fragment;
};

DelayNode* g_head = nullptr;
DelayNode* g_tail = nullptr;
DelayNode* g_current = nullptr;
bool g_appended = false;  // the statement being assembled appended the tail

bool delayed(const InstructionRow* row) { return (rowFlags(row) & kOpDelayed) != 0; }

SectionView* section() { return sectionView(*g_mi->currentSection); }

// A label defined inside the window in pass 1 would name a different word
// in pass 2 once the window moves.
bool labelInWindow(const DelayNode* node) {
    const SymbolRecord* last = node->section->symbolsTail;
    if (!last) return false;
    const std::uint32_t at = static_cast<std::uint32_t>(symbolView(last)->value.i);
    return at > node->location && at <= node->section->location;
}

void passOneBefore(const InstructionRow* row, const StatementLabel* label) {
    g_appended = false;
    DelayNode* tail = g_tail;
    if (tail && tail->state == kWaiting) {
        SectionView* s = section();
        const bool clean = s == tail->section && s->location == tail->expected && s->currentFragment == tail->fragment &&
                           !(label && label->name) && !labelInWindow(tail);
        if (!clean) tail->state = kInPlace;
    }
    if (!delayed(row)) return;
    auto* node = static_cast<DelayNode*>(g_mi->allocate(sizeof(DelayNode), kPoolRun));
    if (!node) g_mi->yyfatal1(kFatalOutMemory);
    std::memset(node, 0, sizeof *node);
    node->section = section();
    node->location = currentLocation();
    node->state = kInPlace;
    if (g_tail)
        g_tail->next = node;
    else
        g_head = node;
    g_tail = node;
    g_appended = true;
}

void passOneAfter() {
    DelayNode* tail = g_tail;
    if (!tail) return;
    SectionView* s = section();
    if (tail->state == kInPlace && g_appended) {
        const std::uint32_t d = s && s == tail->section ? s->location - tail->location : 0;
        if (d >= 1 && d <= kWindow) {
            tail->length = static_cast<std::int16_t>(d);
            tail->state = kWaiting;
            tail->expected = s->location;
            tail->fragment = s->currentFragment;
        }
    } else if (tail->state == kWaiting) {
        if (s != tail->section) {
            tail->state = kInPlace;
            return;
        }
        const std::uint32_t k = s->location - tail->location - static_cast<std::uint32_t>(tail->length);
        if (k == kWindow)
            tail->state = kMoves;
        else if (k == 1)
            tail->expected = s->location;
        else
            tail->state = kInPlace;
    }
    g_appended = false;
}

bool passTwoBefore(const InstructionRow* row, const StatementLabel* label) {
    if (delayed(row)) g_current = g_current ? g_current->next : g_head;
    DelayNode* node = g_current;
    if (!node) return false;
    SectionView* s = node->section;
    switch (node->state) {
    case kMoves: {
        // The label names the window's start, the written location, as in pass 1.
        const bool hasLabel = label && label->name;
        if (hasLabel) g_mi->symLabelDefine(labelKey(label));
        s->location += kWindow;
        return hasLabel;
    }
    case kFirstMoved: s->location = node->location; break;
    case kSecondMoved: s->location = node->location + 1; break;
    default: break;
    }
    return false;
}

void passTwoAfter() {
    DelayNode* node = g_current;
    if (!node) return;
    SectionView* s = node->section;
    switch (node->state) {
    case kMoves:
        s->location = node->location + kWindow;
        node->state = kFirstMoved;
        break;
    case kFirstMoved:
    case kSecondMoved:
        if (s->location < node->location + kWindow) {
            node->state = kSecondMoved;
        } else {
            s->location += static_cast<std::uint32_t>(node->length);
            node->state = kInPlace;
        }
        break;
    default: break;
    }
}

}  // namespace

void delayPassStart() {
    g_current = nullptr;
    g_appended = false;
    if (!passTwo()) g_head = g_tail = nullptr;
}

// Only a DalenC run keeps the list: its pass starts reset it, while the list
// a DalenC run left must never be touched by a later DalenB or PavoJ run.
bool delayBefore(const InstructionRow* row, const StatementLabel* label) {
    if (!onDalenC()) return false;
    if (passTwo()) return passTwoBefore(row, label);
    passOneBefore(row, label);
    return false;
}

void delayAfter(const InstructionRow*) {
    if (!onDalenC()) return;
    if (passTwo())
        passTwoAfter();
    else
        passOneAfter();
}

}  // namespace dalenc
