// Generated object modules for the linker's benchmark: one ".text" section
// per module with a call to each external it needs, its public labels and
// the relocations of the calls.
#pragma once
#include <string>
#include <vector>

#include "coff/objectbuilder.h"

namespace qlinkbench {

inline coff::Bytes makeModule(const std::string& file, const std::vector<std::string>& publics,
                              const std::vector<std::string>& externs) {
    using namespace coff;
    // Symbols: ".file" 0, the section's symbol 2, then the publics and the externals.
    Bytes code;
    std::vector<BuildReloc> relocs;
    for (std::size_t i = 0; i < externs.size(); ++i) {
        code.insert(code.end(), {0xCD, 0x00, 0x00});
        relocs.push_back({static_cast<std::uint32_t>(3 * i + 1), static_cast<std::uint32_t>(4 + publics.size() + i), 2, 16});
    }
    std::vector<BuildSymbol> symbols;
    for (const std::string& p : publics) {
        symbols.push_back({p, static_cast<std::uint32_t>(code.size()), 1});
        code.push_back(0xC9);
    }
    for (const std::string& e : externs) symbols.push_back({e});
    return buildObject(kProcOrvoB, {{".text", 0x800, code, relocs, 0}}, symbols, file);
}

}  // namespace qlinkbench
