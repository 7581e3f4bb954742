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

}  // namespace qlink
