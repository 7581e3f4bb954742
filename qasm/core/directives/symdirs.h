// Directives that give symbols values and visibility, define structures,
// and carry a compiler's debug information.
#pragma once
#include <cstdint>

#include "qasm/core/directives/directives.h"
#include "qasm/core/symbols/symbols.h"

struct SymbolRecord;

// SymbolRecord::flags bits of these directives, above those of the table.
// (kSymExternDecl, 0x100, is the table's: the evaluator reads it.)
constexpr std::uint32_t kSymStructure = 0x80;    // `structure` holds its structure descriptor
constexpr std::uint32_t kSymUsedEarly = 0x200;   // pass 1 met a use before the first definition

// Structure descriptor of a structure symbol (pool 0).
struct StructMember;
struct StructDescriptor {
    StructMember* members;  // in definition order
    StructMember* membersTail;
    std::int32_t start;  // units
    std::int32_t size;   // units
};

// A member of a named structure (pool 0).
struct StructMember {
    StructMember* next;
    const char* name;       // interned
    std::int32_t offset;    // units
    SymbolRecord* type;     // structure symbol of a `.tag` member, or null
    std::int32_t seenPass;  // the last pass that defined it
};

// The descriptor of a structure symbol, or null.
StructDescriptor* dirStructureOf(const SymbolRecord* symbol);

// Forget the structure and debug state of an earlier run; the first also
// installs the structure-member lookup of the expression evaluator. Called
// by dirInit.
void dirStructInit();
void dirDebugInit();

// Whether a directive declares a structure member inside a structure
// definition instead of doing its own work there.
bool dirIsStructMember(std::int32_t number);


// Symbol values.
int dirEqu(DirStatement& st);
int dirAsg(DirStatement& st);
int dirEval(DirStatement& st);

// Visibility.
int dirExtern(DirStatement& st);
int dirGlobal(DirStatement& st);
int dirGlobals(DirStatement& st);
int dirNewblock(DirStatement& st);

// Structures.
int dirStruct(DirStatement& st);
int dirEndstruct(DirStatement& st);
int dirTag(DirStatement& st);
int dirField(DirStatement& st);
int dirStructMember(DirStatement& st);

// Debug information.
int dirFile(DirStatement& st);
int dirLine(DirStatement& st);
int dirSym(DirStatement& st);
int dirFunc(DirStatement& st);
int dirEndfunc(DirStatement& st);
int dirDebugBlock(DirStatement& st);
int dirEndblock(DirStatement& st);
int dirDebugTag(DirStatement& st);
int dirMember(DirStatement& st);
int dirEos(DirStatement& st);
int dirFcall(DirStatement& st);
int dirFrame(DirStatement& st);
