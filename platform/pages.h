// Large regions of fresh zeroed memory straight from the system, for
// allocators that hand out many small blocks: a region is aligned to its own
// size and asks for large pages, so first touches fault once per large page
// rather than once per small one.
#pragma once
#include <cstddef>

namespace platform {

// A region of `bytes` (a power of two) aligned to `bytes`, or null when the
// system refuses.
void* pagesMap(std::size_t bytes);

// Gives back a region from pagesMap.
void pagesUnmap(void* region, std::size_t bytes);

}  // namespace platform
