// The symbol table: one table per symbol space, scope-local tables chained
// by level, buckets keyed by the address of the interned name.
#pragma once
#include <cstdint>

#include "qasm/core/interface/module_interface.h"
#include "qasm/core/symbols/debuginfo.h"

struct SectionRecord;



constexpr std::uint8_t kBindLocal = 6;
constexpr std::uint8_t kBindPublic = 2;
constexpr std::uint8_t kBindExternal = 0;
constexpr std::uint8_t kBindTag = 5;

// SymbolRecord::flags: declared by `.extern`.
constexpr std::uint32_t kSymExternDecl = 0x100;


struct CrossReference {
    CrossReference* next;
    std::int32_t line;
    std::int32_t key;  // 0 definition, 1 reference
};

struct DebugRecord;

// The leading part (name, value, flags, kind, value type) is what a module
// may read.
struct SymbolRecord : SymbolView {
    SymbolRecord* listNext;
    std::uint32_t objIndex;  // object writer: symbol-table index
    SymbolRecord* sectionNext;
    std::uint32_t objAux;  // object writer
    void* structure;
    SectionRecord* section;
    CrossReference* references;
    CrossReference* referencesTail;  // the last of them: new ones are appended
    DebugRecord* debugRecord;
    std::uint32_t sectionAttribute;
    std::uint32_t objValue;  // object writer
    std::int32_t scopeLevel;
    std::uint32_t objExtra[3];  // object writer
    std::uint8_t binding;
    std::uint8_t bindingClass;
    std::uint16_t debugType;
    std::uint8_t hasDebug;
    SymbolRecord* bucketNext;
    // Pass 1, a label: the fragment open where it was defined. A label at
    // the end of one fragment and the start of the next belongs to the one
    // it was defined in when branches grow between the passes.
    Fragment* fragment;
    // Pass 1, a label: the statement that defined it.
    std::int32_t statement;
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
// True in pass 1 for a name that `.global` or `.def` made external before
// any definition: a later line may still define it, so what it is stays
// unknown until the pass ends, as for any forward reference.
bool symExternalPending(const SymbolRecord* s);
// True for the symbol that names a section (a predefined one included).
bool symNamesSection(const SymbolRecord* s);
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
