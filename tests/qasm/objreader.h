// Reads back what the tests need from an object file: the file header, the
// sections with their raw data and relocation entries.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "coff/coff.h"

// Loads a whole object file into memory and decodes it by file offset. readObject keeps the raw
// bytes in ObjFile, then walks the section headers and copies out each section's data and
// relocations. The raw bytes stay available for tables that are decoded later.
struct ObjSection {
    std::string name;
    coff::CoffSectionHeader header;
    std::vector<std::uint8_t> data;
    std::vector<coff::CoffRelocation> relocations;
};

struct ObjFile {
    coff::CoffFileHeader header;
    std::vector<ObjSection> sections;
    std::vector<std::uint8_t> bytes;

    // Returns the first match or null; the pointer refers into `sections`, so changing that vector
    // can invalidate it.
    const ObjSection* section(const std::string& name) const {
        for (const ObjSection& s : sections)
            if (s.name == name) return &s;
        return nullptr;
    }
};

// Expects a fresh ObjFile, since bytes and sections are appended. On false, obj may be partly
// filled.
inline bool readObject(const std::string& path, ObjFile& obj) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // An int keeps EOF distinct from a 0xFF byte.
    int c;
    while ((c = std::fgetc(f)) != EOF) obj.bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(f);
    const coff::ByteSpan all(obj.bytes.data(), obj.bytes.size());
    if (!coff::decode(all, obj.header)) return false;
    // Section headers follow the optional header: with 20-byte file and 40-byte section headers
    // and no optional header, the third starts at 100.
    std::size_t at = coff::CoffFileHeader::kSize + obj.header.optionalHeaderSize;
    for (unsigned i = 0; i < obj.header.sectionCount; ++i, at += coff::CoffSectionHeader::kSize) {
        ObjSection s;
        if (at + coff::CoffSectionHeader::kSize > obj.bytes.size() || !coff::decode(all.subspan(at), s.header)) return false;
        const auto& n = s.header.name;
        // A name that fills the field has no terminator, hence the bound. Long names are not
        // looked up in the string table here.
        s.name.assign(reinterpret_cast<const char*>(n.data()), strnlen(reinterpret_cast<const char*>(n.data()), n.size()));
        if (s.header.dataOffset + s.header.size > obj.bytes.size()) return false;
        s.data.assign(obj.bytes.begin() + s.header.dataOffset, obj.bytes.begin() + s.header.dataOffset + s.header.size);
        for (unsigned r = 0; r < s.header.relocationCount; ++r) {
            coff::CoffRelocation rel;
            const std::size_t off = s.header.relocationOffset + r * coff::CoffRelocation::kSize;
            if (off + coff::CoffRelocation::kSize > obj.bytes.size() || !coff::decode(all.subspan(off), rel)) return false;
            s.relocations.push_back(rel);
        }
        obj.sections.push_back(std::move(s));
    }
    return true;
}
