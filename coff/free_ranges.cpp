// Free ranges of an address space: reserving, removing and first fit.
#include "coff/free_ranges.h"

namespace coff {
namespace {

// The sum is taken in 64 bits, so it does not wrap for a 32-bit start, and is then cut to 32 bits:
// 0x105 with 0x10 gives 0x110. A multiple that lands on 2^32 comes back as 0, which firstFit
// rejects through its skip test.
std::uint32_t roundUp(std::uint64_t v, std::uint32_t a) {
    if (a <= 1) return static_cast<std::uint32_t>(v);
    return static_cast<std::uint32_t>((v + a - 1) / a * a);
}

}  // namespace

bool reserveRange(FreeRanges& free, const RangeEntry& range) {
    if (range.length == 0) return true;
    const std::uint64_t lo = range.start, hi = static_cast<std::uint64_t>(range.start) + range.length;
    for (std::size_t i = 0; i < free.size(); ++i) {
        const std::uint64_t flo = free[i].start, fhi = flo + free[i].length;
        if (lo >= flo && hi <= fhi) {
            RangeEntry before{free[i].start, static_cast<std::uint32_t>(lo - flo)};
            RangeEntry after{static_cast<std::uint32_t>(hi), static_cast<std::uint32_t>(fhi - hi)};
            free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
            // Both pieces go in at index i, the upper one first, so the lower one ends up in front
            // and the ascending order holds. Taking {0x20, 0x10} from {0, 0x100} leaves {0, 0x20}
            // and {0x30, 0xD0}.
            if (after.length) free.insert(free.begin() + static_cast<std::ptrdiff_t>(i), after);
            if (before.length) free.insert(free.begin() + static_cast<std::ptrdiff_t>(i), before);
            return true;
        }
    }
    return false;
}

void removeRange(FreeRanges& free, const RangeEntry& range) {
    if (range.length == 0) return;
    const std::uint64_t lo = range.start, hi = static_cast<std::uint64_t>(range.start) + range.length;
    FreeRanges out;
    for (const RangeEntry& f : free) {
        const std::uint64_t flo = f.start, fhi = flo + f.length;
        if (fhi <= lo || flo >= hi) {
            out.push_back(f);
            continue;
        }
        // A free range reaching past both ends of the removed one leaves two pieces; one lying
        // wholly inside it leaves none.
        if (flo < lo) out.push_back({f.start, static_cast<std::uint32_t>(lo - flo)});
        if (fhi > hi) out.push_back({static_cast<std::uint32_t>(hi), static_cast<std::uint32_t>(fhi - hi)});
    }
    free.swap(out);
}

void skipConflict(FreeRanges& free, const RangeEntry& span) {
    const std::uint64_t end = static_cast<std::uint64_t>(span.start) + span.length;
    FreeRanges out;
    for (const RangeEntry& r : free) {
        // Only the start decides: a free range that begins below the span is kept whole, even if
        // it runs into it.
        if (r.start >= span.start && r.start < end) {
            const std::uint64_t rend = static_cast<std::uint64_t>(r.start) + r.length;
            if (rend > end) out.push_back({static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(rend - end)});
        } else {
            out.push_back(r);
        }
    }
    free.swap(out);
}

std::optional<std::uint32_t> firstFit(FreeRanges& free, std::uint32_t length, std::uint32_t alignment,
                                      std::uint64_t minimum) {
    for (std::size_t i = 0; i < free.size(); ++i) {
        RangeEntry& r = free[i];
        if (r.start < minimum) continue;
        const std::uint32_t start = roundUp(r.start, alignment);
        const std::uint64_t skip = start - static_cast<std::uint64_t>(r.start);
        // The order matters, as r.length - skip would wrap if skip were the larger. A start cut to
        // 0 makes skip huge and fails here too.
        if (skip > r.length || r.length - skip < length) continue;
        // The skipped units must be copied before r is changed. Asking {0x105, 0x100} for 0x20
        // units at alignment 0x10 gives base 0x110, leaving {0x105, 0xB} and {0x130, 0xD5}.
        const RangeEntry before{r.start, static_cast<std::uint32_t>(skip)};
        r.start = start + length;
        r.length = static_cast<std::uint32_t>(r.length - skip - length);
        if (r.length == 0) free.erase(free.begin() + static_cast<std::ptrdiff_t>(i));
        if (before.length) free.insert(free.begin() + static_cast<std::ptrdiff_t>(i), before);
        return start;
    }
    return std::nullopt;
}

}  // namespace coff
