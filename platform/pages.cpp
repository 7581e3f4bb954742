#include "platform/pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* pagesMap(std::size_t bytes) {
    // Map twice the size and cut away what lies outside the aligned middle.
    const std::size_t span = 2 * bytes;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + bytes - 1) & ~static_cast<std::uintptr_t>(bytes - 1);
    const std::size_t head = aligned - start;
    if (head != 0) ::munmap(raw, head);
    if (span - head - bytes != 0) ::munmap(reinterpret_cast<void*>(aligned + bytes), span - head - bytes);
    auto* region = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only a hint: without large pages the region works the same.
    ::madvise(region, bytes, MADV_HUGEPAGE);
#endif
    return region;
}

void pagesUnmap(void* region, std::size_t bytes) {
    if (region != nullptr) ::munmap(region, bytes);
}

}  // namespace platform
