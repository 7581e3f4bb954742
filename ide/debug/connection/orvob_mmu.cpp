/*
 * Maps a 16-bit logical address to a 20-bit physical one by adding a base, counted in 4096-byte
 * pages, chosen by the area the address falls in.
 */
#include "ide/debug/connection/comm.h"

namespace targetconn {

namespace {
constexpr uint32_t kPageSize = 4096;
constexpr uint32_t kPhysicalSize = 1u << 20;
}  // namespace

uint32_t TranslateLogicalToPhysical(uint16_t logical, const REGIOORVOB& mmu) {
    if (mmu.bbr == 0 && mmu.cbr == 0) return logical;
    const uint32_t page = logical >> 12;
    const uint32_t common = mmu.cbar >> 4;  // start page of common area 1
    const uint32_t bank = mmu.cbar & 0x0F;  // start page of the bank area
    auto map = [&](uint32_t base) { return ((base + page) * kPageSize) % kPhysicalSize + logical % kPageSize; };
    // With cbar 0xC4, pages 0 to 3 stay unchanged, 4 to 11 use bbr and 12 to 15 use cbr; a cbr of
    // 0x20 takes 0xD123 to 0x2D123.
    if (bank != 0 && common > bank) {
        if (page < bank) return logical;
        return page >= common ? map(mmu.cbr) : map(mmu.bbr);
    }
    if (bank == 0 && common != 0) return logical >= common * kPageSize ? map(mmu.cbr) : map(mmu.bbr);
    if (common == bank && bank != 0) return logical < bank * kPageSize ? logical : map(mmu.cbr);
    if (common == 0 && bank == 0) return map(mmu.cbr);
    return logical;
}

}  // namespace targetconn
