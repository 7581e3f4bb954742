// Reader of an object module's symbol table and string table: what the
// librarian and the linker need to know which names a module defines. Every
// access is bounded by the object's bytes; damaged input yields a status.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "coff/coff.h"

namespace coff {

enum class CoffReadStatus {
    Ok,
    NotCoff,    // no magic, or one that is no processor id of the system
    Truncated,  // the header, the symbol table or the string table runs past the end
    Corrupt,    // an auxiliary count or a name offset points outside its table
};

const char* describe(CoffReadStatus status);

struct CoffSymbolEntry {
    std::uint32_t index = 0;  // position in the symbol table
    CoffSymbol symbol;
    std::vector<CoffAuxEntry> aux;
};

struct CoffObjectSymbols {
    CoffFileHeader header;
    std::vector<CoffSymbolEntry> symbols;
    bool hasStringTable = false;
    CoffStringTable strings;

    // The symbol's name: inline up to its first zero byte, or from the string
    // table; nothing when a long name has no valid string-table offset.
    std::optional<std::string_view> nameOf(const CoffSymbol& symbol) const;
};

// Reads the file header, the symbol table (with auxiliary entries) and the
// string table that follows it, from the object's complete bytes.
CoffReadStatus readCoffSymbols(ByteSpan object, CoffObjectSymbols& out);

}  // namespace coff
