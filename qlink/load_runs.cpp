#include "qlink/load_runs.h"

#include <algorithm>

#include "qlink/model.h"

namespace qlink {
namespace {

// Where a fragment's data goes: at its own addresses, or for a copy at the
// copy's base + (its address - the section's base), in the copy's units
// (`scale` of them to one of the section's).
struct Where {
    std::uint32_t from = 0, to = 0, scale = 1;
    unsigned unit = 1;
    std::uint32_t at(std::uint32_t address) const { return to + (address - from) * scale; }
};

void addFragment(std::vector<LoadRun>& runs, const LinkSection* sec, const AddressSpace* space, std::uint8_t cls,
                 const SectionFragment* f, const Where& w) {
    if (f->data.empty()) return;
    std::shared_ptr<const std::vector<std::uint8_t>> split;
    if (w.scale > 1) split = std::make_shared<const std::vector<std::uint8_t>>(lnkCopyData(f, w.scale));
    const std::uint8_t* data = split ? split->data() : f->data.data();
    const std::size_t units = std::min<std::size_t>(f->size, f->data.size() / f->unit);
    if (f->pads.empty() || !f->modulePads) {
        runs.push_back({sec, space, cls, w.at(f->address), data, units * w.scale, w.unit, split});
        return;
    }
    std::size_t at = 0;
    for (const PadEntry& p : f->pads) {
        const std::uint32_t address = f->absolute() ? p.start : f->address + p.start;
        const std::size_t n =
            std::min<std::size_t>(p.length, f->data.size() / f->unit - std::min(at, f->data.size() / f->unit));
        runs.push_back({sec, space, cls, w.at(address), data + at * f->unit, n * w.scale, w.unit, split});
        at += p.length;
    }
}

}  // namespace

std::vector<LoadRun> lnkLoadRuns() {
    std::vector<LoadRun> runs;
    for (const AddressSpace* space : g_lnk->spaces) {
        if (space->group || space->spaceClass == kClassSpecial) continue;
        for (const LinkSection* sec : space->order) {
            if (sec->flags & kSectIsCopy) {
                // The copied section as it runs, at the copy's address.
                for (const SectionFragment* f : sec->firstCopy->fragments) {
                    const std::uint32_t scale = lnkCopyScale(sec, f);
                    addFragment(runs, sec, space, space->spaceClass, f,
                                {sec->firstCopy->base, sec->base, scale, f->unit / scale});
                }
                continue;
            }
            if (sec->flags & (kSectHasCopies | kSectNoLoad)) continue;
            for (const SectionFragment* f : sec->fragments)
                addFragment(runs, sec, space, f->spaceClass, f, {0, 0, 1, f->unit});
        }
    }
    return runs;
}

std::vector<LoadRun> lnkReservedRuns() {
    std::vector<LoadRun> runs;
    for (const AddressSpace* space : g_lnk->spaces) {
        if (space->group || space->spaceClass == kClassSpecial) continue;
        for (const LinkSection* sec : space->order) {
            // A copy's memory is its copied section's bytes; a copied section's bytes are at its copies.
            if (sec->flags & (kSectIsCopy | kSectHasCopies)) continue;
            const bool noLoad = (sec->flags & kSectNoLoad) != 0;
            for (const SectionFragment* f : sec->fragments) {
                // The stretches of the fragment's span its bytes fill, as the load files write them.
                const std::size_t units = noLoad ? 0 : f->data.size() / f->unit;
                std::vector<std::pair<std::uint64_t, std::uint64_t>> filled;  // from, to
                if (f->pads.empty() || !f->modulePads) {
                    filled.push_back({f->address, f->address + std::min<std::size_t>(f->size, units)});
                } else {
                    std::size_t at = 0;
                    for (const PadEntry& p : f->pads) {
                        const std::uint64_t address = f->absolute() ? p.start : f->address + p.start;
                        filled.push_back({address, address + std::min<std::size_t>(p.length, units - std::min(at, units))});
                        at += p.length;
                    }
                    std::sort(filled.begin(), filled.end());
                }
                std::uint64_t from = f->address;
                const std::uint64_t to = std::uint64_t{f->address} + f->size;
                filled.push_back({to, to});
                for (const auto& [first, last] : filled) {
                    if (first > from && from < to)
                        runs.push_back({sec, space, f->spaceClass, static_cast<std::uint32_t>(from), nullptr,
                                        static_cast<std::size_t>(std::min(first, to) - from), f->unit, nullptr});
                    from = std::max(from, last);
                }
            }
        }
    }
    return runs;
}

}  // namespace qlink
