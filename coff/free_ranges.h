// The free ranges of an address space and the first-fit placement over
// them: the linker places every section by them, and the assembler's
// absolute output places a source's relocatable sections around its
// absolute ones by the same rules, so one program lies alike either way.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace coff {

struct RangeEntry {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t end() const { return start + length - 1; }
};

// Free ranges in ascending order of start.
using FreeRanges = std::vector<RangeEntry>;

// Takes `range` out of the one free range that holds it whole and returns
// true; false (nothing taken) when no single free range holds it.
bool reserveRange(FreeRanges& free, const RangeEntry& range);
// Takes whatever part of `range` is free out of the free ranges.
void removeRange(FreeRanges& free, const RangeEntry& range);
// After an absolute stretch that was not free: free ranges that begin inside
// it begin after it, or go when they end inside it.
void skipConflict(FreeRanges& free, const RangeEntry& span);

// The first free range at or above `minimum` that holds `length` units from
// a multiple of `alignment` (0 or 1: any start) gives the base; those units
// are taken from it, and units skipped for the alignment stay free. Nothing
// when no range holds them.
std::optional<std::uint32_t> firstFit(FreeRanges& free, std::uint32_t length, std::uint32_t alignment,
                                      std::uint64_t minimum);

}  // namespace coff
