// One member of the library being read or written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qlib {

struct ArchiveMember {
    const char* name = nullptr;       // interned
    std::string sourcePath;           // for a member named on the command line
    std::uint64_t size = 0;           // bytes
    std::uint64_t date = 0;           // modification time, seconds since 1970
    std::uint64_t dataOffset = 0;     // in the library; 0 for a file of its own
    std::uint64_t headerOffset = 0;   // in the new library (layout)
    std::uint64_t nameBytes = 0;      // symbol name lengths plus one per name
    std::vector<const char*> symbols; // interned index names, symbol-table order
    // Bytes of a member read from its own file, held until the rewrite (arena
    // pool 2); null for a member that stays in the old library.
    const std::uint8_t* bytes = nullptr;

    std::uint64_t symbolCount() const { return symbols.size(); }
};

// Member names compare without regard to case.
bool sameMemberName(const char* a, const char* b);

}  // namespace qlib
