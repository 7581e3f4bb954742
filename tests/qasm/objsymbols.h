// Reads the symbol table, its auxiliary entries and the line-number entries
// of an object file that readObject has loaded.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "objreader.h"

// Decodes symbols and line numbers from the bytes already held in an ObjFile, so readObject must
// have succeeded first. readSymbols resolves each name through objName and attaches the auxiliary
// entries to their symbol; findSymbol then searches that list. readLines works separately, from
// the header of one section.
struct ObjSymbol {
    std::uint32_t index;  // symbol-table index
    std::string name;
    coff::CoffSymbol symbol;
    std::vector<coff::CoffAuxEntry> aux;
};

struct ObjLine {
    std::uint32_t addressOrIndex;
    std::uint16_t line;
};

// Short names come from the field itself, long ones from the string table; an offset past the file
// yields "?".
inline std::string objName(const ObjFile& obj, const coff::CoffName& name) {
    // The string table directly follows the symbols: 4 entries of 18 bytes at offset 61 put it at
    // 133.
    const std::size_t strings = obj.header.symbolTableOffset + obj.header.symbolCount * coff::CoffSymbol::kSize;
    if (!coff::coffNameIsLong(name))
        return std::string(reinterpret_cast<const char*>(name.data()), strnlen(reinterpret_cast<const char*>(name.data()), name.size()));
    const std::size_t at = strings + coff::coffNameOffset(name);
    if (at >= obj.bytes.size()) return "?";
    // Stops at the terminator or at the end of the file, whichever comes first.
    return std::string(reinterpret_cast<const char*>(obj.bytes.data() + at), strnlen(reinterpret_cast<const char*>(obj.bytes.data() + at), obj.bytes.size() - at));
}

// Every symbol entry in order; false when the table runs past the file.
inline bool readSymbols(const ObjFile& obj, std::vector<ObjSymbol>& out) {
    const coff::ByteSpan all(obj.bytes.data(), obj.bytes.size());
    for (std::uint32_t i = 0; i < obj.header.symbolCount;) {
        const std::size_t at = obj.header.symbolTableOffset + std::size_t{i} * coff::CoffSymbol::kSize;
        ObjSymbol s;
        s.index = i;
        if (at + coff::CoffSymbol::kSize > obj.bytes.size() || !coff::decode(all.subspan(at), s.symbol)) return false;
        s.name = objName(obj, s.symbol.name);
        // Counts from 1 because `at` is the symbol's own entry.
        for (unsigned a = 1; a <= s.symbol.auxCount; ++a) {
            coff::CoffAuxEntry aux;
            const std::size_t auxAt = at + a * coff::CoffAuxEntry::kSize;
            if (auxAt + coff::CoffAuxEntry::kSize > obj.bytes.size() || !coff::decode(all.subspan(auxAt), aux)) return false;
            s.aux.push_back(aux);
        }
        // Auxiliary entries use up table indexes too: a symbol at 0 with one auxiliary entry puts
        // the next at 2. Relocations refer to these indexes, not to positions in `out`.
        i += 1 + s.symbol.auxCount;
        out.push_back(std::move(s));
    }
    return true;
}

// The line-number entries of a section.
inline std::vector<ObjLine> readLines(const ObjFile& obj, const ObjSection& s) {
    std::vector<ObjLine> lines;
    const coff::ByteSpan all(obj.bytes.data(), obj.bytes.size());
    for (unsigned i = 0; i < s.header.lineNumberCount; ++i) {
        coff::CoffLineNumber l;
        const std::size_t at = s.header.lineNumberOffset + i * coff::CoffLineNumber::kSize;
        // An entry past the end of the file ends the list early without an error, so callers
        // should compare the size with lineNumberCount.
        if (at + coff::CoffLineNumber::kSize > obj.bytes.size() || !coff::decode(all.subspan(at), l)) break;
        lines.push_back(ObjLine{l.addressOrIndex, l.line});
    }
    return lines;
}

// With duplicate names the first in table order wins; the pointer lasts only while the vector is
// unchanged.
inline const ObjSymbol* findSymbol(const std::vector<ObjSymbol>& symbols, const std::string& name) {
    for (const ObjSymbol& s : symbols)
        if (s.name == name) return &s;
    return nullptr;
}
