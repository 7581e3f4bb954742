// Generated object modules for the linker's benchmark: one ".text" section
// per module with a call to each external it needs, its public labels and
// the relocations of the calls, as the assembler lays such a module out.
#pragma once
#include <string>
#include <vector>

#include "coff/coff.h"

namespace qlinkbench {

inline coff::Bytes makeModule(const std::string& file, const std::vector<std::string>& publics,
                              const std::vector<std::string>& externs) {
    using namespace coff;
    const std::uint32_t code = static_cast<std::uint32_t>(3 * externs.size() + publics.size());
    const std::uint32_t symbols = 2 + 2 + static_cast<std::uint32_t>(publics.size() + externs.size());
    const std::uint32_t dataAt = 20 + 40, relocAt = dataAt + code;
    const std::uint32_t symbolAt = relocAt + 10 * static_cast<std::uint32_t>(externs.size());
    Bytes out;
    CoffFileHeader h;
    h.magic = kProcOrvoB;
    h.sectionCount = 1;
    h.symbolTableOffset = symbolAt;
    h.symbolCount = symbols;
    h.flags = kFileLittleEndian;
    encode(h, out);
    CoffSectionHeader s;
    s.name = coffShortName(".text");
    s.size = code;
    s.dataOffset = dataAt;
    s.relocationOffset = externs.empty() ? 0 : relocAt;
    s.relocationCount = static_cast<std::uint16_t>(externs.size());
    s.flags = 0x800;
    encode(s, out);
    for (std::size_t i = 0; i < externs.size(); ++i) out.insert(out.end(), {0xCD, 0x00, 0x00});
    for (std::size_t i = 0; i < publics.size(); ++i) out.push_back(0xC9);
    for (std::size_t i = 0; i < externs.size(); ++i) {
        CoffRelocation r;
        r.address = static_cast<std::uint32_t>(3 * i + 1);
        r.symbolIndex = static_cast<std::uint32_t>(4 + publics.size() + i);
        r.operation = 2;
        r.setFieldWidth(16);
        encode(r, out);
    }
    CoffStringTable strings;
    auto name = [&](const std::string& n) { return n.size() <= 8 ? coffShortName(n) : coffLongName(strings.add(n)); };
    CoffSymbol sym;
    sym.name = coffShortName(".file");
    sym.sectionNumber = kSectionDebug;
    sym.storageClass = kClassFile;
    sym.auxCount = 1;
    encode(sym, out);
    CoffAuxEntry fileAux;
    for (std::size_t i = 0; i < file.size() && i < 14; ++i) fileAux.bytes[i] = static_cast<std::uint8_t>(file[i]);
    encode(fileAux, out);
    sym = CoffSymbol{};
    sym.name = coffShortName(".text");
    sym.sectionNumber = 1;
    sym.storageClass = kClassStatic;
    sym.auxCount = 1;
    encode(sym, out);
    encode(coffSectionAux(code, static_cast<std::uint16_t>(externs.size()), 0, 0, 0), out);
    for (std::size_t i = 0; i < publics.size(); ++i) {
        sym = CoffSymbol{};
        sym.name = name(publics[i]);
        sym.value = static_cast<std::uint32_t>(3 * externs.size() + i);
        sym.sectionNumber = 1;
        sym.storageClass = kClassExternal;
        encode(sym, out);
    }
    for (const std::string& e : externs) {
        sym = CoffSymbol{};
        sym.name = name(e);
        sym.storageClass = kClassExternal;
        encode(sym, out);
    }
    encode(strings, out);
    return out;
}

}  // namespace qlinkbench
