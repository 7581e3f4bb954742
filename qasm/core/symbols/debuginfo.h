// Debug records: what the debug directives of a compiler's assembly output
// (and the typed data labels of -g) describe, kept for the object writer.
#pragma once
#include <cstdint>

struct SymbolRecord;
struct SectionRecord;

// What made a record.
enum DebugRecordKind : std::uint8_t {
    kDebugTyped = 0,     // typed data label (-g)
    kDebugSymbol = 1,    // .sym
    kDebugFunction = 2,  // .sym that a .func opened
    kDebugBlock = 3,     // .block
    kDebugTag = 4,       // .stag, .utag, .etag
    kDebugMember = 5,    // .member
    kDebugEndTag = 6,    // .eos
};

constexpr std::uint8_t kDebugClassBlock = 100;
constexpr std::uint8_t kDebugClassEndOfStruct = 102;
constexpr int kDebugDimensions = 4;

// One debug record (pool 0, cleared on creation). Pass 1 makes the records
// and links them; pass 2 finds the same records again and refreshes their
// values, addresses and lines.
struct DebugRecord {
    const char* name;
    SymbolRecord* symbol;      // the described symbol, or null
    std::uint32_t type;        // type word: basic type in bits 0-3, derived types above
    std::uint16_t elementKind;  // typed data label: element kind of its data directive
    std::uint8_t recordKind;   // DebugRecordKind
    std::uint8_t storageClass;
    DebugRecord* tag;          // type tag, or null
    DebugRecord* block;        // enclosing tag, block or function; null at file level
    DebugRecord* members;      // member or local records, in definition order
    DebugRecord* membersTail;
    DebugRecord* next;         // next record of the enclosing list
    DebugRecord* sequenceNext;  // next record that pass 1 made
    std::int32_t value;        // value (a section location for a relocatable one)
    SectionRecord* section;    // section of a relocatable value, or of a function or block
    std::uint32_t size;
    std::uint8_t auxCount;
    std::uint16_t dimensions[kDebugDimensions];
    std::uint32_t startAddress;  // section locations
    std::uint32_t endAddress;
    std::uint32_t startLine;
    std::uint32_t endLine;
    std::uint32_t objIndex;  // object writer: symbol-table index of its entry
};

// The records the debug directives made in pass 1, in the order made.
DebugRecord* dbgRecords();
// The file name that `.file` gave, or null.
const char* dbgFileName();
void dbgSetFileName(const char* name);
// Adds a record at the end of the run's list.
void dbgAppendRecord(DebugRecord* record);
// Forgets the records and the file name (the start of a run).
void dbgForgetRecords();
