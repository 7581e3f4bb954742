// Names for branch and call targets. No module has a symbol source, so every
// address answers "no name" (0) and targets print as numbers; a source that
// fills the buffer and returns non-zero would print the name instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace disasm {

inline int LookupAddressName(std::uint32_t /*address*/, char* /*buffer*/, std::size_t /*size*/) {
    return 0;
}

}  // namespace disasm
