#include "qlink/load_runs.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>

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

// A stretch of addresses [from, to).
struct Stretch {
    std::uint64_t from = 0, to = 0;
    bool operator<(const Stretch& o) const { return from != o.from ? from < o.from : to < o.to; }
};

// The memory a fragment reserves: its pieces and their reserved room. A
// relocatable fragment is placed whole, so everything from its address is
// its own. An absolute one is its pieces (an `.org` to two places leaves
// nothing between them, nor before the first, that is the section's), and
// the room a reservation takes: the assembler ends reserved room with an
// empty piece, so an empty piece closes room from where the piece before it
// ends. Before the first piece the room starts at the section's origin; a
// section an `.org` made absolute keeps origin 0, and its first `.org`'s
// piece has nothing of the section before it.
std::vector<Stretch> fragmentMemory(const SectionFragment* f) {
    if (!f->absolute() || f->pads.empty() || !f->modulePads)
        return {{f->address, std::uint64_t{f->address} + f->size}};
    std::vector<Stretch> memory;
    std::optional<std::uint64_t> end;  // of the piece before
    if (f->address != 0) end = f->address;
    for (const PadEntry& p : f->pads) {
        if (p.length) memory.push_back({p.start, std::uint64_t{p.start} + p.length});
        else if (end && *end < p.start) memory.push_back({*end, p.start});
        end = std::uint64_t{p.start} + p.length;
    }
    std::sort(memory.begin(), memory.end());
    return memory;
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

std::vector<LoadRun> lnkReservedRuns(const std::vector<LoadRun>& runs) {
    // What each section's runs fill, by section.
    std::unordered_map<const LinkSection*, std::vector<Stretch>> filled;
    for (const LoadRun& r : runs)
        if (r.units) filled[r.section].push_back({r.address, std::uint64_t{r.address} + r.units});
    std::vector<LoadRun> reserved;
    for (const AddressSpace* space : g_lnk->spaces) {
        if (space->group || space->spaceClass == kClassSpecial) continue;
        for (const LinkSection* sec : space->order) {
            // A copied section's bytes are at its copies.
            if (sec->flags & kSectHasCopies) continue;
            std::vector<Stretch> own = filled[sec];
            std::sort(own.begin(), own.end());
            const auto add = [&](std::uint8_t cls, unsigned unit, const Stretch& memory) {
                std::uint64_t from = memory.from;
                // A section's runs do not overlap: the one before the first that starts at or
                // past `from` may still reach into the stretch.
                auto at = std::lower_bound(own.begin(), own.end(), Stretch{from, from});
                if (at != own.begin()) --at;
                for (const Stretch& f : std::span(at, own.end())) {
                    if (f.to <= from) continue;
                    if (f.from >= memory.to) break;
                    if (f.from > from)
                        reserved.push_back({sec, space, cls, static_cast<std::uint32_t>(from), nullptr,
                                            static_cast<std::size_t>(f.from - from), unit, nullptr});
                    from = std::max(from, f.to);
                }
                if (from < memory.to)
                    reserved.push_back({sec, space, cls, static_cast<std::uint32_t>(from), nullptr,
                                        static_cast<std::size_t>(memory.to - from), unit, nullptr});
            };
            if (sec->flags & kSectIsCopy) {
                // The copy loop writes a copy's whole length, the room after its bytes too.
                const unsigned unit = sec->fragments.empty() ? 1 : sec->fragments.front()->unit;
                if (sec->length) add(space->spaceClass, unit, {sec->base, std::uint64_t{sec->base} + sec->length});
                continue;
            }
            for (const SectionFragment* f : sec->fragments)
                for (const Stretch& memory : fragmentMemory(f)) add(f->spaceClass, f->unit, memory);
        }
    }
    return reserved;
}

}  // namespace qlink
