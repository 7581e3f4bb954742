// The symbol table: one table per symbol space, scope-local tables chained
// by level, buckets keyed by the address of the interned name.
#pragma once
#include <cstdint>

#include "qasm/core/symbols/debuginfo.h"

struct SectionRecord;

enum SymbolSpace : std::uint32_t {
    kSpaceLocalLabel = 0,
    kSpaceMacro = 1,
    kSpaceTag = 2,
    kSpaceScoped = 3,
    kSpaceOrdinary = 4,
    kSpacePublic = 5,
};

struct SymbolKey {
    std::uint32_t space;
    const char* name;  // interned
};

constexpr std::uint32_t kSymDefined1 = 0x01;
constexpr std::uint32_t kSymDefined2 = 0x02;
constexpr std::uint32_t kSymReferenced1 = 0x04;
constexpr std::uint32_t kSymReferenced2 = 0x08;
constexpr std::uint32_t kSymLabel = 0x10;
constexpr std::uint32_t kSymSet = 0x20;
constexpr std::uint32_t kSymSubstitution = 0x40;

constexpr std::uint8_t kBindLocal = 6;
constexpr std::uint8_t kBindPublic = 2;
constexpr std::uint8_t kBindExternal = 0;
constexpr std::uint8_t kBindTag = 5;

constexpr std::uint8_t kKindUndefined = 0;
constexpr std::uint8_t kKindAbsolute = 1;
constexpr std::uint8_t kKindRelocatable = 2;
constexpr std::uint8_t kKindExternal = 3;

struct CrossReference {
    CrossReference* next;
    std::int32_t line;
    std::int32_t key;  // 0 definition, 1 reference
};

struct DebugRecord;

struct SymbolRecord {
    const char* name;
    SymbolRecord* listNext;
    std::uint32_t objIndex;  // object writer: symbol-table index
    SymbolRecord* sectionNext;
    std::uint32_t objAux;  // object writer
    void* structure;
    SectionRecord* section;
    CrossReference* references;
    DebugRecord* debugRecord;
    std::uint32_t sectionAttribute;
    union {
        std::int32_t i;
        double d;
        const char* s;
        std::uint64_t raw;
    } value;
    std::uint32_t objValue;  // object writer
    std::int32_t scopeLevel;
    std::uint32_t flags;
    std::uint32_t objExtra[3];  // object writer
    std::uint8_t binding;
    std::uint8_t bindingClass;
    std::uint16_t debugType;
    std::uint8_t hasDebug;
    std::uint8_t kind;
    std::uint8_t valueType;
    SymbolRecord* bucketNext;
};

void symInit();
SymbolRecord* symLookup(SymbolKey key);
SymbolRecord* symLookupOrCreate(SymbolKey key);
SymbolRecord* symDefineTyped(SymbolKey key, std::uint16_t debugType, std::uint16_t elementKind);
SymbolRecord* symNewLocalLabel();
// Takes the next number of the "$L" label counter without defining a label.
std::int32_t symNextLabelNumber();
// With -x: adds a cross reference of `key` (0 definition, 1 reference) on the current line.
void symAddReference(SymbolRecord* symbol, std::int32_t key);
void symScopeBegin();
void symScopeEnd();
void symAddDependency(SymbolRecord* symbol, SymbolRecord* other);
// All ordinary symbols sorted by name without regard to case; built once.
SymbolRecord** symSortForListing(std::int32_t* count);
// The symbol a "?" name stands for inside the macro expansions, or null for
// the ordinary scope-local symbol. Set by the macro part.
extern SymbolRecord* (*g_symExpansionLocal)(SymbolKey key, bool define);
// Resets the local-label counters at a pass start.
void symPassStart();
// Enters the -d definitions at a pass start.
void symEnterDefinitions();

extern "C" {
SymbolRecord* symLabelDefine(SymbolKey key);
SymbolRecord* symLabelRefer(SymbolKey key);
}
