// The object file as the writers see it: the symbol table in its order, the
// string table, the relocation and line-number entries and every file
// offset, computed from the laid-out sections and the symbol table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coff/coff.h"
#include "qasm/core/object/section.h"

struct OmfSettings {
    std::uint16_t processorId;
    std::uint16_t headerFlags;  // 0x80: little-endian fields in byte sections; 0x100: OrvoN code
    std::uint32_t timeStamp;
    std::string sourcePath;
};

struct OmfSymbolEntry {
    coff::CoffSymbol symbol;
    std::vector<coff::CoffAuxEntry> aux;
    std::string name;
};

struct OmfObject {
    coff::CoffFileHeader header;
    std::vector<SectionRecord*> sections;
    std::vector<coff::CoffSectionHeader> sectionHeaders;
    std::vector<OmfSymbolEntry> symbols;
    coff::CoffStringTable strings;
    std::uint32_t symbolCount = 0;  // auxiliary entries included
};

// Appends a symbol entry with its auxiliary entries; returns its index.
std::uint32_t omfAddSymbol(OmfObject& object, OmfSymbolEntry entry);
// A name field: inline, or through the string table.
coff::CoffName omfSymbolName(OmfObject& object, const std::string& name);

// Builds the object; false after an error has been reported (a count that
// does not fit its field).
bool omfBuildObject(const OmfSettings& settings, OmfObject& object);
// Encodes the object in file order through `put`. Section data goes out
// straight from the section images (reserved space as zeros), so a large
// object costs no second copy of its data.
using OmfPut = std::function<void(const std::uint8_t* data, std::size_t length)>;
void omfEncodeObject(const OmfObject& object, const OmfPut& put);
