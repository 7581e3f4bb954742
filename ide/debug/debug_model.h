// The debug model: what the reader makes of an absolute file. Every record is
// a plain struct taken zeroed from the target's reader arena and replaced as a
// whole by the next load; names are interned pointers. Lists are singly linked
// in creation order unless said otherwise.
#pragma once
#include <cstdint>

namespace nwb {

class DebugPools;

struct NameNode {
    const char* name;
    NameNode* next;
};

struct LineEntry {
    LineEntry* next;
    uint32_t address;
    int line;  // 0 only in the separator entries
};

struct DebugSection {
    DebugSection* next;
    NameNode* functionNames;  // functions whose line entries it holds, newest first
    const char* name;
    uint8_t spaceClass;
    uint32_t address;
    uint32_t dataOffset;
    uint32_t flags;
    uint16_t pieceCount;
    uint32_t pieceTableOffset;  // bytes into the "$Pad" data
    int number;                 // 1-based header index
    uint32_t lineCount;
    uint32_t lineOffset;
    uint32_t size;  // bytes
    uint8_t* data;
    uint32_t codeStart, codeEnd;  // the code range; the section's bounds when it has no lines
    DebugSection* twin;  // the section an alias copies, else itself
};

struct DebugSymbol {
    const char* name;
    DebugSymbol* next;
    int32_t value;  // address, frame offset, or a member's offset in bits
    uint32_t index;
    uint8_t storageClass;
    uint16_t type;
    int16_t sectionNumber;
    uint32_t tagIndex;
    uint32_t size;
    uint16_t dims[4];
    uint16_t spaceWord;
};

struct DebugBlock {
    uint32_t start, end;
    DebugSymbol* statics;
    DebugSymbol* locals;
    DebugBlock* next;  // nested blocks follow their enclosing block
    int depth;         // 0 for a block directly in its function
};

struct DebugTag {
    uint32_t index;
    uint16_t type;
    DebugTag* next;     // in its module or function
    DebugTag* nextAll;  // in the chain of all tags
    DebugSymbol* members;
    uint32_t size;
    const char* name;
    uint8_t storageClass;
};

struct DebugFunction {
    const char* name;
    uint32_t start, end;
    LineEntry* firstLine;
    LineEntry* endLine;
    DebugSymbol* statics;
    DebugSymbol* params;  // parameters and locals (classes 9 and 1/4) in file order
    DebugBlock* blocks;
    DebugTag* tags;
    DebugFunction* next;
    uint32_t firstIndex, endIndex;
    uint8_t storageClass;
};

struct LineList {
    LineEntry* head;
    LineEntry* tail;
};

struct DebugModule {
    DebugModule* next;
    uint32_t firstIndex, lastIndex;  // [first, last)
    LineList lines[2];
    const char* path;
    DebugFunction* functions;
    DebugTag* tags;
    DebugSymbol* statics;
};

struct GlobalSymbol {
    DebugSymbol sym;
    DebugSection* section;
    uint32_t flags;
    GlobalSymbol* nextAll;
    GlobalSymbol* nextInBucket;
    // The storage class for data, the section's address-space class for functions.
    uint8_t ClassByte() const;
};

// 256 buckets keyed by the interned name pointer; a lookup scans the buckets in
// order and takes the first match.
class GlobalSymbolTable {
public:
    static constexpr int kBuckets = 256;
    explicit GlobalSymbolTable(DebugPools& pools) : pools_(pools) { Clear(); }
    void Clear();
    // The entry of this interned name, created in front of its bucket when new;
    // null when memory runs out.
    GlobalSymbol* Enter(const char* name);
    GlobalSymbol* FindByName(const char* name) const;  // compared by text
    GlobalSymbol* FindByValue(uint32_t value) const;
    GlobalSymbol* FindBySectionAndValue(const char* sectionName, uint32_t value) const;
    GlobalSymbol* Bucket(int i) const { return buckets_[i]; }
    GlobalSymbol* All() const { return all_; }

private:
    DebugPools& pools_;
    GlobalSymbol* buckets_[kBuckets];
    GlobalSymbol* all_;
};

struct FileRange {
    const char* path;
    uint32_t start, end;
    FileRange* next;
};

struct CodeRange {
    FileRange* files;
    uint32_t start, end;
    CodeRange* next;
};

struct ModuleListHolder {
    DebugModule* modules;
    DebugTag* allTags;
};

// One frame of a call stack.
struct StackFrameNode {
    int32_t frameBase;
    uint32_t pc;
};

bool IsFunctionType(uint16_t type);

}  // namespace nwb
