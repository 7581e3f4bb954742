// Object modules built field by field, for tests, benchmarks and fuzz seeds:
// sections with data, relocations and flags, their section symbols, and
// further symbols.
// Layout: ".file" (index 0), each section's symbol at 2 + 2 * section, then
// the further symbols in order, one entry each.
#pragma once
#include <string>
#include <vector>

#include "coff/coff.h"
#include "coff/bytes.h"

namespace coff {

// The symbol is a raw index into the symbol table, where auxiliary entries count too: a relocation
// against the second section's symbol uses 4.
struct BuildReloc {
    std::uint32_t address;
    std::uint32_t symbol;
    std::uint8_t op;
    unsigned width;
};

struct BuildSection {
    std::string name;
    std::uint32_t flags;
    Bytes data;
    std::vector<BuildReloc> relocs;
    std::uint32_t address = 0;  // virtual address (the origin of an absolute section)
};

// Section numbers count from 1, matching the i + 1 given to the section symbols. The default of 0
// with external class is COFF's undefined external.
struct BuildSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::int16_t section = 0;
    std::uint8_t storageClass = kClassExternal;
};

// Works out all file offsets first and then writes the parts in that same order: headers, data,
// relocations, symbols, strings. Nothing checks the offsets against the bytes written, so a change
// to one pass needs the same change in the other.
inline Bytes buildObject(std::uint16_t processor, const std::vector<BuildSection>& sections,
                               const std::vector<BuildSymbol>& symbols, const std::string& file = "t.s") {
    // The file header takes 20 bytes and each section header 40, with no optional header between
    // them: two sections put the first data at 100.
    std::uint32_t at = 20 + 40 * static_cast<std::uint32_t>(sections.size());
    std::vector<std::uint32_t> dataAt, relocAt;
    for (const BuildSection& s : sections) {
        // A section without data gets offset 0 and takes no room in the file; the relocation pass
        // below does the same.
        dataAt.push_back(s.data.empty() ? 0 : at);
        at += static_cast<std::uint32_t>(s.data.size());
    }
    for (const BuildSection& s : sections) {
        relocAt.push_back(s.relocs.empty() ? 0 : at);
        at += 10 * static_cast<std::uint32_t>(s.relocs.size());
    }
    Bytes out;
    CoffFileHeader h;
    h.magic = processor;
    h.sectionCount = static_cast<std::uint16_t>(sections.size());
    h.symbolTableOffset = at;
    // Auxiliary entries are counted as symbols: two for ".file", two for each section and one for
    // each further symbol, so two sections and three symbols make 9.
    h.symbolCount = 2 + 2 * static_cast<std::uint32_t>(sections.size()) + static_cast<std::uint32_t>(symbols.size());
    encode(h, out);
    CoffStringTable strings;
    // Names of up to 8 characters sit in the record itself, longer ones in the string table, which
    // is therefore written only after the last name has been added.
    auto name = [&](const std::string& n) { return n.size() <= 8 ? coffShortName(n) : coffLongName(strings.add(n)); };
    std::vector<CoffName> sectionNames;
    // Resolved once and used for both the header and the section symbol, so a long section name is
    // added to the string table once.
    for (const BuildSection& s : sections) sectionNames.push_back(name(s.name));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        CoffSectionHeader sh;
        sh.name = sectionNames[i];
        sh.size = static_cast<std::uint32_t>(sections[i].data.size());
        sh.dataOffset = dataAt[i];
        sh.relocationOffset = relocAt[i];
        sh.relocationCount = static_cast<std::uint16_t>(sections[i].relocs.size());
        sh.flags = sections[i].flags;
        sh.virtualAddress = sections[i].address;
        encode(sh, out);
    }
    for (const BuildSection& s : sections) out.insert(out.end(), s.data.begin(), s.data.end());
    for (const BuildSection& s : sections) {
        for (const BuildReloc& r : s.relocs) {
            CoffRelocation rec;
            rec.address = r.address;
            rec.symbolIndex = r.symbol;
            rec.operation = r.op;
            rec.setFieldWidth(r.width);
            encode(rec, out);
        }
    }
    CoffSymbol sym;
    sym.name = coffShortName(".file");
    sym.sectionNumber = kSectionDebug;
    sym.storageClass = kClassFile;
    sym.auxCount = 1;
    encode(sym, out);
    CoffAuxEntry fileAux;
    // The auxiliary entry takes the first 14 characters of the file name; the rest is dropped.
    for (std::size_t i = 0; i < file.size() && i < 14; ++i) fileAux.bytes[i] = static_cast<std::uint8_t>(file[i]);
    encode(fileAux, out);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        sym = CoffSymbol{};
        sym.name = sectionNames[i];
        sym.sectionNumber = static_cast<std::int16_t>(i + 1);
        sym.storageClass = kClassStatic;
        sym.auxCount = 1;
        encode(sym, out);
        encode(coffSectionAux(static_cast<std::uint32_t>(sections[i].data.size()), 0, 0, 0, 0), out);
    }
    for (const BuildSymbol& s : symbols) {
        // A fresh symbol keeps the auxCount of 1 set for the section symbols out of these, which
        // are written without an auxiliary entry.
        sym = CoffSymbol{};
        sym.name = name(s.name);
        sym.value = s.value;
        sym.sectionNumber = s.section;
        sym.storageClass = s.storageClass;
        encode(sym, out);
    }
    // The string table has to follow the last symbol directly, since COFF readers find it from the
    // symbol table's offset and count.
    encode(strings, out);
    return out;
}

}  // namespace coff
