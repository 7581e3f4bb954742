// Section placement: groups, reserved ranges and absolute fragments, copy
// sections, first-fit placement, overlay masters, the "$Pad" table and the
// final symbol values.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "names/nametable.h"
#include "qlink/expr.h"
#include "qlink/messages.h"
#include "qlink/model.h"
#include "qlink/passes.h"
#include "qlink/scanner.h"
#include "qlink/symtab.h"

namespace qlink {
namespace {

std::uint32_t roundUp(std::uint64_t v, std::uint32_t a) {
    if (a <= 1) return static_cast<std::uint32_t>(v);
    return static_cast<std::uint32_t>((v + a - 1) / a * a);
}

// Aligned fragments start on their alignment; unaligned ones fill the gaps
// the aligned ones leave behind them.
void packFragments(LinkSection* sec) {
    bool anyAligned = false;
    std::uint32_t largest = 0;
    for (SectionFragment* f : sec->fragments) {
        if (f->alignment) {
            anyAligned = true;
            largest = std::max(largest, f->alignment);
        }
    }
    if (!anyAligned) return;
    sec->flags |= kSectAligned;
    sec->alignment = largest;
    std::vector<SectionFragment*> big, small, absolute;
    for (SectionFragment* f : sec->fragments) {
        if (f->absolute()) {
            absolute.push_back(f);
            continue;
        }
        const std::uint32_t a = f->alignment ? f->alignment : 1;
        f->alignedMark = false;
        if (f->alignment && f->size >= a) {
            f->alignedMark = true;
            f->gap = (a - f->size % a) % a;
            big.push_back(f);
        } else if (f->alignment) {
            small.push_back(f);
        } else {
            small.push_back(f);
        }
    }
    std::stable_sort(big.begin(), big.end(), [](const SectionFragment* a, const SectionFragment* b) { return a->gap > b->gap; });
    std::stable_sort(small.begin(), small.end(), [](const SectionFragment* a, const SectionFragment* b) { return a->size > b->size; });
    // Each large fragment with the fragments that fill its gap.
    std::vector<std::vector<SectionFragment*>> chains;
    for (SectionFragment* f : big) chains.push_back({f});
    std::vector<std::uint32_t> gaps;
    for (SectionFragment* f : big) gaps.push_back(f->gap);
    auto fill = [&]() {
        for (auto it = small.begin(); it != small.end();) {
            SectionFragment* s = *it;
            bool placed = false;
            if (!s->alignment) {
                for (std::size_t i = 0; i < chains.size(); ++i) {
                    if (gaps[i] >= s->size) {
                        chains[i].push_back(s);
                        gaps[i] -= s->size;
                        placed = true;
                        break;
                    }
                }
            }
            it = placed ? small.erase(it) : std::next(it);
        }
    };
    fill();
    std::fill(gaps.begin(), gaps.end(), 0);
    while (!small.empty()) {
        SectionFragment* s = small.front();
        small.erase(small.begin());
        s->alignedMark = s->alignment != 0;
        chains.push_back({s});
        const std::uint32_t a = s->alignment ? s->alignment : 1;
        gaps.push_back(s->alignment ? (a - s->size % a) % a : 0);
        fill();
    }
    std::vector<SectionFragment*> order;
    for (auto& c : chains) order.insert(order.end(), c.begin(), c.end());
    order.insert(order.end(), absolute.begin(), absolute.end());
    sec->fragments = order;
}

// The stretches an absolute fragment occupies: each of the module's pad
// entries at its address (an origin past the section's start leaves the
// stretch before it free), else the fragment from its address.
std::vector<RangeEntry> absoluteSpans(const SectionFragment* f) {
    std::vector<RangeEntry> spans;
    if (f->modulePads && !f->pads.empty()) {
        for (const PadEntry& p : f->pads)
            if (p.length) spans.push_back({p.start, p.length});
    } else if (f->size) {
        spans.push_back({f->address, f->size});
    }
    return spans;
}

// The stretches of a section's absolute fragments that were not free, by
// cause: each cause is said once for the section, naming its stretches.
struct Conflicts {
    std::vector<RangeEntry> outside, overlap;
};

void absoluteConflict(AddressSpace* space, SectionFragment* f, const RangeEntry& span, Conflicts& found) {
    const std::uint64_t end = static_cast<std::uint64_t>(span.start) + span.length;
    const bool outside = span.start < space->low || (span.length && end - 1 > space->high);
    (outside ? found.outside : found.overlap).push_back(span);
    g_lnk->flags |= kFlagAbsConflict;
    coff::skipConflict(space->freeRanges, span);
    if (std::find(space->conflicts.begin(), space->conflicts.end(), f) != space->conflicts.end()) return;
    auto at = std::find_if(space->conflicts.begin(), space->conflicts.end(),
                           [&](SectionFragment* c) { return c->address > f->address; });
    space->conflicts.insert(at, f);
}

}  // namespace

std::string lnkStretchText(std::vector<RangeEntry> spans) {
    std::sort(spans.begin(), spans.end(), [](const RangeEntry& a, const RangeEntry& b) { return a.start < b.start; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> joined;  // first and last unit
    for (const RangeEntry& r : spans) {
        const std::uint64_t last = static_cast<std::uint64_t>(r.start) + (r.length ? r.length - 1 : 0);
        if (!joined.empty() && r.start <= joined.back().second + 1) joined.back().second = std::max(joined.back().second, last);
        else joined.emplace_back(r.start, last);
    }
    constexpr std::size_t kNamed = 4;
    std::string text;
    for (std::size_t i = 0; i < joined.size() && i < kNamed; ++i) {
        if (i) text += ", ";
        text += lnkFormat("%08lX", static_cast<unsigned long>(joined[i].first));
        if (joined[i].second != joined[i].first) text += lnkFormat("-%08lX", static_cast<unsigned long>(joined[i].second));
    }
    if (joined.size() > kNamed) text += lnkFormat(" and %u more", static_cast<unsigned>(joined.size() - kNamed));
    return text;
}

namespace {

void reportConflicts(const AddressSpace* space, const LinkSection* sec, const Conflicts& found) {
    if (!found.overlap.empty()) lnkWarning(kWarnAbsOverlap, sec->name, space->name, lnkStretchText(found.overlap).c_str());
    if (!found.outside.empty()) lnkWarning(kWarnAbsOutside, sec->name, space->name, lnkStretchText(found.outside).c_str());
}

// Widens [lo, hi) to an absolute fragment's stretches (to its address when
// it has none).
void widen(const SectionFragment* f, const std::vector<RangeEntry>& spans, std::uint64_t& lo, std::uint64_t& hi) {
    if (spans.empty()) {
        lo = std::min<std::uint64_t>(lo, f->address);
        hi = std::max<std::uint64_t>(hi, f->address);
    }
    for (const RangeEntry& span : spans) {
        lo = std::min<std::uint64_t>(lo, span.start);
        hi = std::max<std::uint64_t>(hi, static_cast<std::uint64_t>(span.start) + span.length);
    }
}

// The units the relocatable fragments of a packed section span from its
// base: each aligned one on its alignment, the gaps included.
std::uint32_t packedLength(const LinkSection* sec) {
    std::uint32_t length = 0;
    for (const SectionFragment* f : sec->fragments) {
        if (f->absolute()) continue;
        if (f->alignedMark) length = roundUp(length, f->alignment);
        length += f->size;
    }
    return length;
}

// Where placing a section in its own ranges puts each of its fragments, in
// fragment order: an absolute one stays, an empty one goes to the ranges'
// low address, any other takes the first own range with room for it, from
// that range's front (no alignment); one that no range holds goes past the
// space's end, one after the other, and is said by the placement.
struct OwnPlace {
    std::uint32_t address = 0;
    bool fits = true;
};

std::vector<OwnPlace> ownRangePlaces(const LinkSection* sec) {
    std::vector<RangeEntry> own = sec->ranges;
    std::uint64_t after = static_cast<std::uint64_t>(sec->space ? sec->space->high : 0xFFFFFFFFu) + 1;
    std::vector<OwnPlace> places;
    for (const SectionFragment* f : sec->fragments) {
        OwnPlace p;
        if (f->absolute()) {
            p.address = f->address;
        } else if (f->size == 0) {
            p.address = sec->low;
        } else {
            auto r = std::find_if(own.begin(), own.end(), [&](const RangeEntry& e) { return e.length >= f->size; });
            if (r != own.end()) {
                p.address = r->start;
                r->start += f->size;
                r->length -= f->size;
            } else {
                p.fits = false;
                p.address = static_cast<std::uint32_t>(after);
                after += f->size;
            }
        }
        places.push_back(p);
    }
    return places;
}

// The stretch [from, to) a copy holds of a section where it runs: from its
// base to the end of its last piece. A section placed by its own ranges (a
// bank too) starts at its lowest range, as it runs, and ends with its data,
// not with the empty rest of its ranges; an all-absolute one spans its
// pieces; any other is packed from its base (`from` 0), the gaps that
// aligned pieces leave included. Known before the section's own space is
// placed, since a copy may be made first.
struct RunStretch {
    std::uint64_t from = 0, to = 0;
    bool placed = false;  // from is an address (own ranges or absolute)
};

RunStretch runStretch(LinkSection* sec) {
    packFragments(sec);
    RunStretch run;
    if (!sec->ranges.empty()) {
        const std::vector<OwnPlace> places = ownRangePlaces(sec);
        run.placed = true;
        run.from = sec->low;
        std::uint64_t end = 0;
        bool any = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const SectionFragment* f = sec->fragments[i];
            run.from = std::min<std::uint64_t>(run.from, places[i].address);
            if (!f->size) continue;
            end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(places[i].address) + f->size);
            any = true;
        }
        run.to = any ? std::max(end, run.from) : run.from;
        return run;
    }
    bool anyAbsolute = false, anyRelocatable = false;
    std::uint64_t lo = UINT64_MAX, hi = 0;
    for (const SectionFragment* f : sec->fragments) {
        if (!f->absolute()) {
            anyRelocatable = true;
            continue;
        }
        anyAbsolute = true;
        widen(f, absoluteSpans(f), lo, hi);
    }
    if (anyAbsolute && !anyRelocatable) {
        run.placed = true;
        run.from = lo;
        run.to = hi;
        return run;
    }
    run.to = packedLength(sec);
    return run;
}

// The units a copy of a section holds.
std::uint32_t runLength(LinkSection* sec) {
    const RunStretch run = runStretch(sec);
    return static_cast<std::uint32_t>(run.to - run.from);
}

// The stretches a copy of a section covers where it runs that are not the
// section's own: between its ranges, or between its absolute pieces. A
// start-up copy writes the copy's unwritten units there.
std::vector<RangeEntry> copyHoles(LinkSection* sec) {
    const RunStretch run = runStretch(sec);
    if (!run.placed || run.to <= run.from) return {};
    std::vector<RangeEntry> holes = {{static_cast<std::uint32_t>(run.from), static_cast<std::uint32_t>(run.to - run.from)}};
    for (const RangeEntry& r : sec->ranges) coff::removeRange(holes, r);
    for (const SectionFragment* f : sec->fragments) {
        if (!f->absolute()) continue;
        for (const RangeEntry& span : absoluteSpans(f)) coff::removeRange(holes, span);
    }
    return holes;
}

bool isCopied(const LinkSection* sec) {
    for (const AddressSpace* s : g_lnk->spaces) {
        for (const CopyRequest& req : s->copies)
            if (req.section == sec) return true;
    }
    return false;
}

void reserveSection(AddressSpace* space, LinkSection* sec) {
    sec->flags |= kSectAllAbsolute;
    for (const RangeEntry& r : sec->ranges) {
        if (!coff::reserveRange(space->freeRanges, r)) {
            if (!(sec->flags & kSectBanked)) lnkWarning(kWarnAllocOutside, sec->name, space->name);
            coff::removeRange(space->freeRanges, r);
        }
    }
    packFragments(sec);
    sec->length = packedLength(sec);
    std::uint64_t lo = UINT64_MAX, hi = 0;
    Conflicts conflicts;
    for (SectionFragment* f : sec->fragments) {
        if (!f->absolute()) {
            sec->flags &= ~kSectAllAbsolute;
            continue;
        }
        const std::vector<RangeEntry> spans = absoluteSpans(f);
        widen(f, spans, lo, hi);
        for (const RangeEntry& span : spans)
            if (!coff::reserveRange(space->freeRanges, span)) absoluteConflict(space, f, span, conflicts);
    }
    reportConflicts(space, sec, conflicts);
    if ((sec->flags & kSectAllAbsolute) && !sec->fragments.empty()) {
        sec->base = static_cast<std::uint32_t>(lo);
        sec->length = static_cast<std::uint32_t>(hi - lo);
    }
}

void firstFit(const char* spaceName, std::vector<RangeEntry>& free, LinkSection* sec, LinkSection* previous) {
    if ((sec->flags & kSectAllAbsolute) && !sec->fragments.empty()) return;
    if (sec->overlayMaster) {
        sec->base = sec->overlayMaster->base;
        return;
    }
    // An overlay master takes the whole block its frames share.
    const std::uint32_t length = std::max(sec->length, sec->overlayLength);
    if (length == 0) return;
    const std::uint64_t minimum = ((sec->flags & kSectOrdered) && previous) ? static_cast<std::uint64_t>(previous->base) + std::max(previous->length, previous->overlayLength) : 0;
    const std::uint32_t align = sec->bankAlignment ? sec->bankAlignment
                                                   : std::max((sec->flags & kSectAligned) ? sec->alignment : 0, sec->overlayAlignment);
    if (const std::optional<std::uint32_t> base = coff::firstFit(free, length, align, minimum)) {
        sec->base = *base;
        return;
    }
    lnkError(kErrNoSpaceIn, spaceName, sec->name);
    sec->base = 0;
}

void assignFragments(LinkSection* sec) {
    std::uint32_t at = sec->base;
    for (SectionFragment* f : sec->fragments) {
        f->section = sec;
        if (f->absolute() || f->size == 0) {
            if (!f->absolute()) f->address = at;
            continue;
        }
        if (f->alignedMark) at = roundUp(at, f->alignment);
        f->address = at;
        at += f->size;
    }
}

void placeInSpace(AddressSpace* space, LinkSection* sec, LinkSection* previous) {
    firstFit(space->name, space->freeRanges, sec, previous);
    assignFragments(sec);
}

void placeInOwnRanges(LinkSection* sec) {
    const std::vector<OwnPlace> places = ownRangePlaces(sec);
    std::uint64_t lo = sec->low, hi = static_cast<std::uint64_t>(sec->high) + 1;
    for (std::size_t i = 0; i < places.size(); ++i) {
        SectionFragment* f = sec->fragments[i];
        f->section = sec;
        if (!f->absolute()) {
            if (!places[i].fits) lnkError(kErrNoSpaceFor, sec->name, f->module ? f->module->moduleName.c_str() : "");
            f->address = places[i].address;
            if (f->pads.empty() || !f->modulePads) f->pads = {PadEntry{f->address, f->size, true}};
        }
        lo = std::min<std::uint64_t>(lo, f->address);
        hi = std::max<std::uint64_t>(hi, static_cast<std::uint64_t>(f->address) + f->size);
    }
    sec->base = static_cast<std::uint32_t>(lo);
    sec->length = static_cast<std::uint32_t>(hi - lo);
}

void placeSection(AddressSpace* space, LinkSection* sec, LinkSection* previous) {
    if (sec->overlayMaster) {
        sec->base = sec->overlayMaster->base;
        assignFragments(sec);
        return;
    }
    if (!sec->ranges.empty()) placeInOwnRanges(sec);
    else placeInSpace(space, sec, previous);
}

void makeCopySection(AddressSpace* space, const CopyRequest& req) {
    LinkSection* original = req.section;
    // The copy runs as the section does: each fragment at the same offset
    // from the copy's base as from the section's, the gaps between aligned
    // fragments included. A copy at an address that would run past the end
    // is dropped, as a refused command is.
    // Counted in the units of the space it lands in: a narrower space holds
    // each of the section's units in several of its own. A wider one cannot
    // hold a piece that starts or ends inside one of its units.
    const unsigned from = original->fragments.empty() ? 1 : original->fragments.front()->unit;
    // A group's space counts as its members do.
    const unsigned into = space->group ? from : lnkAddressingUnit(space->spaceClass, g_lnk->outHeader.magic);
    if (from < into) {
        lnkError(kErrUnitWidth, original->name, from, space->name, into);
        return;
    }
    const std::uint32_t size = runLength(original) * (from / into);
    if (req.fixed && size && static_cast<std::uint64_t>(req.address) + size - 1 > 0xFFFFFFFFull) {
        lnkError(kErrPastSpaceEnd, original->name, static_cast<unsigned long>(req.address));
        return;
    }
    ++original->copyCount;
    const std::string name = lnkFormat("$Copy%u.", original->copyCount) + original->name;
    LinkSection& copy = *lnkNewSection(space, nameIntern(name.c_str()));
    copy.flags = kSectIsCopy;
    copy.firstCopy = original;
    if (!(original->flags & kSectHasCopies)) {
        original->flags |= kSectHasCopies;
    }
    bool hasCopy = false;
    for (AddressSpace* s : g_lnk->spaces) {
        for (LinkSection* other : s->order) hasCopy = hasCopy || (other != &copy && other->firstCopy == original && (other->flags & kSectIsCopy));
    }
    if (!hasCopy || !original->firstCopy) original->firstCopy = &copy;
    SectionFragment& f = g_lnk->fragmentStore.emplace_back();
    f.name = copy.name;
    f.spaceClass = space->spaceClass;
    f.size = size;
    f.unit = into;
    f.section = &copy;
    if (req.fixed) {
        f.flags = coff::kSectionAbsolute;
        f.address = req.address;
    } else if (req.bankAlignment) {
        copy.bankAlignment = req.bankAlignment;
    }
    copy.fragments.push_back(&f);
    reserveSection(space, &copy);
}

void spaceExtent(AddressSpace* space) {
    bool any = false;
    std::uint64_t lo = 0, hi = 0;
    for (LinkSection* s : space->order) {
        if (!s->length) continue;
        const std::uint64_t last = static_cast<std::uint64_t>(s->base) + s->length - 1;
        if (!any) {
            lo = s->base;
            hi = last;
            any = true;
        } else {
            lo = std::min<std::uint64_t>(lo, s->base);
            hi = std::max(hi, last);
        }
    }
    space->base = any ? static_cast<std::uint32_t>(lo) : 0;
    space->top = any ? static_cast<std::uint32_t>(hi) : 0;
    space->length = any ? static_cast<std::uint32_t>(hi - lo + 1) : 0;
}

// A pad entry as the table holds it: an offset from the section's base, or
// an address for an absolute fragment.
std::uint32_t padStart(const LinkSection* sec, const SectionFragment* f, const PadEntry& p) {
    if (f->absolute() || p.linkerMade) return p.start;
    return p.start + (f->address - sec->base);
}

bool ordinary(const AddressSpace* s) { return !s->group && s->spaceClass != kClassSpecial; }

void buildPadTable(LinkSection* pad) {
    std::vector<std::uint8_t> table;
    std::uint32_t index = 0;
    for (AddressSpace* space : g_lnk->spaces) {
        if (!ordinary(space)) continue;
        for (LinkSection* sec : space->order) {
            if (sec->flags & kSectIsCopy) continue;
            for (SectionFragment* f : sec->fragments) {
                if (f->size && f->pads.empty()) {
                    f->pads.push_back({f->absolute() ? f->address : f->address - sec->base, f->size, true});
                } else if (!f->pads.empty() && f->pads.front().linkerMade && !f->absolute()) {
                    // Entries made while placing in own ranges hold addresses.
                    for (PadEntry& p : f->pads) p.start -= sec->base;
                }
            }
        }
    }
    for (AddressSpace* space : g_lnk->spaces) {
        if (!ordinary(space)) continue;
        for (LinkSection* sec : space->order) {
            sec->padFirst = index;
            sec->padCount = 0;
            auto put = [&](std::uint32_t start, std::uint32_t length) {
                coff::putLe32(table, start);
                coff::putLe32(table, length);
                ++sec->padCount;
                ++index;
            };
            if (sec->flags & kSectIsCopy) {
                // The copied section's entries at the same offsets from the
                // copy's base; a copy at a fixed address is absolute, and its
                // entries are addresses as an absolute section's are.
                LinkSection* original = sec->firstCopy;
                const std::uint32_t at = (sec->flags & kSectAllAbsolute) ? sec->base : 0;
                for (SectionFragment* f : original->fragments) {
                    const std::uint32_t scale = lnkCopyScale(sec, f);
                    for (const PadEntry& p : f->pads) {
                        const std::uint32_t start = padStart(original, f, p);
                        put(at + (f->absolute() ? start - original->base : start) * scale, p.length * scale);
                    }
                }
                continue;
            }
            for (SectionFragment* f : sec->fragments) {
                for (const PadEntry& p : f->pads) put(padStart(sec, f, p), p.length);
            }
        }
    }
    SectionFragment* f = pad->fragments.empty() ? nullptr : pad->fragments.front();
    if (!f) {
        f = &g_lnk->fragmentStore.emplace_back();
        f->name = pad->name;
        f->spaceClass = kClassSpecial;
        f->kind = kFragmentSpecial;
        f->unit = 2;
        f->section = pad;
        pad->fragments.push_back(f);
    }
    // The table replaces the modules' own "$Pad" data.
    for (std::size_t i = 1; i < pad->fragments.size(); ++i) {
        pad->fragments[i]->data.clear();
        pad->fragments[i]->size = 0;
    }
    f->data = table;
    f->size = static_cast<std::uint32_t>(table.size() / 2);
    pad->length = f->size;
}

}  // namespace

void lnkPlaceGroups() {
    for (GroupDef& g : g_lnk->groups) {
        if (!g.space) continue;
        LinkSection* previous = nullptr;
        for (const char* member : g.members) {
            LinkSection* sec = nullptr;
            for (AddressSpace* s : g_lnk->spaces) {
                for (LinkSection* m : s->order) {
                    if (!sec && m->name == member) sec = m;
                }
            }
            if (!sec) {
                lnkError(kErrGrouping, g.name);
                continue;
            }
            reserveSection(g.space, sec);
            firstFit(g.name, g.space->freeRanges, sec, previous);
            sec->ranges = {RangeEntry{sec->base, sec->length ? sec->length : 1}};
            sec->low = sec->base;
            sec->high = sec->length ? sec->base + sec->length - 1 : sec->base;
            previous = sec;
        }
        if (g.target && !g.space->freeRanges.empty()) {
            const RangeEntry& rest = g.space->freeRanges.front();
            if (!coff::reserveRange(g.target->freeRanges, rest)) lnkWarning(kWarnAllocOutside, g.name, g.target->name);
        }
        bool any = false;
        std::uint64_t lo = 0, hi = 0;
        for (const char* member : g.members) {
            for (AddressSpace* s : g_lnk->spaces) {
                for (LinkSection* m : s->order) {
                    if (m->name != member || !m->length) continue;
                    const std::uint64_t last = static_cast<std::uint64_t>(m->base) + m->length - 1;
                    lo = any ? std::min<std::uint64_t>(lo, m->base) : m->base;
                    hi = any ? std::max(hi, last) : last;
                    any = true;
                }
            }
        }
        g.space->base = any ? static_cast<std::uint32_t>(lo) : 0;
        g.space->top = any ? static_cast<std::uint32_t>(hi) : 0;
        g.space->length = any ? static_cast<std::uint32_t>(hi - lo + 1) : 0;
    }
}

void lnkPlaceSpace(AddressSpace* space) {
    if (!ordinary(space)) {
        for (LinkSection* sec : space->order) {
            if (std::strcmp(sec->name, "$Pad") == 0) buildPadTable(sec);
        }
        return;
    }
    const std::vector<LinkSection*> sections = space->order;
    for (LinkSection* sec : sections) reserveSection(space, sec);
    for (const CopyRequest& req : space->copies) makeCopySection(space, req);
    // What the linker places itself stays out of the stretches a copied
    // section's copy covers between its own pieces.
    for (LinkSection* sec : sections) {
        if (!isCopied(sec)) continue;
        sec->copyHoles = copyHoles(sec);
        for (const RangeEntry& hole : sec->copyHoles) coff::removeRange(space->freeRanges, hole);
    }
    lnkOverlayBlocks(space);
    LinkSection* previous = nullptr;
    for (LinkSection* sec : space->order) {
        if (!sec->overlayMaster) placeSection(space, sec, previous);
        previous = sec;
    }
    for (LinkSection* sec : space->order) {
        if (sec->overlayMaster) placeSection(space, sec, nullptr);
    }
    spaceExtent(space);
}

void lnkCheckCopyHoles() {
    for (AddressSpace* space : g_lnk->spaces) {
        if (!ordinary(space)) continue;
        for (LinkSection* sec : space->order) {
            const std::vector<RangeEntry>& holes = sec->copyHoles;
            if (holes.empty()) continue;
            // A section the commands put there themselves (an absolute
            // one, a located one, one in ranges of its own, a copy at an
            // address): the copy's loop writes over it, and that is said.
            for (LinkSection* other : space->order) {
                if (other == sec) continue;
                std::vector<RangeEntry> pieces;
                if (other->flags & kSectIsCopy) {
                    if (other->length) pieces.push_back({other->base, other->length});
                } else {
                    for (const SectionFragment* f : other->fragments) {
                        if (f->absolute()) {
                            const std::vector<RangeEntry> spans = absoluteSpans(f);
                            pieces.insert(pieces.end(), spans.begin(), spans.end());
                        } else if (f->size) {
                            pieces.push_back({f->address, f->size});
                        }
                    }
                }
                std::vector<RangeEntry> over;
                for (const RangeEntry& hole : holes) {
                    for (const RangeEntry& piece : pieces) {
                        const std::uint64_t from = std::max(hole.start, piece.start);
                        const std::uint64_t to = std::min(static_cast<std::uint64_t>(hole.start) + hole.length,
                                                          static_cast<std::uint64_t>(piece.start) + piece.length);
                        if (from < to) over.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(to - from)});
                    }
                }
                if (!over.empty()) lnkWarning(kWarnCopyOverSection, sec->name, other->name, lnkStretchText(over).c_str());
            }
        }
    }
}

void lnkFinishSymbols() {
    for (LinkSymbol* s : g_lnk->globalOrder) {
        if (s->symKind == 1 && s->fragment) s->value = static_cast<std::int32_t>(s->fragment->address);
        if ((s->flags & kSymDefined) && s->fragment && !s->fragment->absolute() && s->symKind == 2)
            s->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(s->value) + s->fragment->address);
    }
    for (LinkSymbol* s : g_lnk->defines) {
        s->flags &= ~kSymCommandPending;
        lnkReadLine(s->defineText, kModeExpression);
        ExprValue v;
        const int e = lnkAddressExpression(v);
        if (e > 0) lnkError(e);
        s->value = e ? 0 : v.value;
    }
    for (KeptSymbol* k : g_lnk->statics) {
        if (k->fragment && !k->fragment->absolute())
            k->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(k->value) + k->fragment->address);
    }
}

}  // namespace qlink
