// The debug entries of the object's symbol table: tags, function bounds,
// blocks and described symbols, placed where the symbol order puts them.
#pragma once
#include <string>

#include "qasm/core/output/objfile.h"

struct SymbolRecord;

// The ".file" name: that of `.file`, else the source's base name.
std::string omfDebugFileName(const std::string& sourceBaseName);
// After ".file": the file-level tags with their members.
void omfDebugFileLevel(OmfObject& object);
// Before a symbol's entry is added: its type word and auxiliary entry when
// a debug description exists.
void omfDebugDescribe(OmfObject& object, const SymbolRecord* symbol, OmfSymbolEntry& entry);
// After a symbol's entry: the entries of its function, when it is one.
void omfDebugAfterSymbol(OmfObject& object, const SymbolRecord* symbol);
// After every other symbol: described symbols that have no entry yet.
void omfDebugRemaining(OmfObject& object);
// After the file offsets are known: what refers to line numbers and to
// entries written later.
void omfDebugFinish(OmfObject& object);
