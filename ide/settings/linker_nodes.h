// The linker's directive settings as singly linked lists of fixed-size
// records: the driver holds one list of each kind, each list page its own
// copy. A record is zeroed before its fields are set; a text field holds at
// most its size less one characters and is never cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nwb {

struct LnkAssignNode {
    LnkAssignNode* next;
    char section[65];
    char space[65];
};

struct LnkBankNode {
    LnkBankNode* next;
    char section[65];
    char bankArea[65];
    char address[258];  // may be empty
};

struct LnkBankAreaNode {
    LnkBankAreaNode* next;
    uint32_t start;
    uint32_t length;  // 0: the area's end equals its start
    char name[65];
    char space[65];
};

struct LnkRangeNode {
    LnkRangeNode* next;
    uint32_t start;
    uint32_t length;  // 0: the range's end equals its start
    char name[66];    // a control section or an address space
};

struct LnkSymbolNode {
    LnkSymbolNode* next;
    char name[65];
    char value[257];
};

struct LnkCopyNode {
    LnkCopyNode* next;
    char section[65];
    char space[65];
    char at[258];  // empty: the linker chooses the place
};

struct LnkLocateNode {
    LnkLocateNode* next;
    char section[65];
    char address[257];
};

struct LnkGroupNode {
    LnkGroupNode* next;
    char name[65];
    char sections[257];
};

struct LnkNoloadNode {
    LnkNoloadNode* next;
    char section[258];
};

// One section of an address space's order list.
struct LnkOrderNode {
    LnkOrderNode* next;
    char section[66];
};

// Where the workspace's option items stop reading a quoted free text: a
// value holding its stop would come back cut, so none may hold it.
inline constexpr std::string_view kLnkValueStop = "=";    // symbol value, group sections, locate address
inline constexpr std::string_view kLnkAddressStop = "@";  // bank address, copy at-address
inline constexpr std::string_view kLnkNoloadStop = " ";   // noload sections
inline constexpr std::string_view kLnkNameStop = " ";     // a name before further fields
// In the linker command file a ';' starts a comment: behind a directive's
// names it would silently end the line (a symbol's value takes the rest of
// its line whole, so there it stays).
inline constexpr std::string_view kLnkCommandComment = ";";

// Stores `text` into a record's field; false, and the field unchanged, when
// it would not fit with its terminator or holds a zero byte (the field
// would end there).
template <std::size_t N>
bool SetField(char (&field)[N], std::string_view text) {
    if (text.size() >= N || text.find('\0') != std::string_view::npos) return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
    return true;
}

// A list of records that owns them: appended at its tail, freed node by node
// (no recursion however long), and copied deeply.
template <class Node>
class LnkList {
public:
    LnkList() = default;
    LnkList(const LnkList& other) { CopyFrom(other.head_); }
    LnkList(LnkList&& other) noexcept : head_(other.head_), tail_(other.tail_) { other.head_ = other.tail_ = nullptr; }
    LnkList& operator=(const LnkList& other) {
        if (this != &other) CopyFrom(other.head_);
        return *this;
    }
    LnkList& operator=(LnkList&& other) noexcept {
        if (this != &other) {
            Clear();
            head_ = other.head_;
            tail_ = other.tail_;
            other.head_ = other.tail_ = nullptr;
        }
        return *this;
    }
    ~LnkList() { Clear(); }

    Node* Head() const { return head_; }
    bool Empty() const { return head_ == nullptr; }
    std::size_t Size() const {
        std::size_t n = 0;
        for (const Node* p = head_; p; p = p->next) ++n;
        return n;
    }

    // A new record, all bytes zero, at the tail.
    Node* Append() {
        Node* node = new Node{};
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        return node;
    }

    void Clear() {
        while (head_) {
            Node* next = head_->next;
            delete head_;
            head_ = next;
        }
        tail_ = nullptr;
    }

    // Frees this list and builds one new record per record of `head`, in
    // order, every field copied; the given list is not changed. Copying a
    // list into itself changes nothing.
    void CopyFrom(const Node* head) {
        if (head && head == head_) return;
        Clear();
        for (const Node* p = head; p; p = p->next) {
            Node* node = Append();
            Node* keep = node->next;
            *node = *p;
            node->next = keep;
        }
    }

private:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

}  // namespace nwb
