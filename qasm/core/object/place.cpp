// Where the layout starts each class's relocatable sections, and absolute
// output's placement: a source's relocatable sections around its absolute
// ones, by the free-range rules the linker places sections by.
#include <map>

#include "coff/free_ranges.h"
#include "coff/spaces.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/target/target.h"

namespace {

// The alignment the linker gives a section that the object marks aligned.
std::uint32_t linkAlignment(const SectionRecord* s) {
    if (!(s->flags & kSectAligned)) return 0;
    return s->alignExponent > 0 ? 1u << (s->alignExponent < 31 ? s->alignExponent : 31) : 128;
}

bool placed(const SectionRecord* s) { return s->kind != kSectionAbsolute && omfIsClassNumber(s->spaceClass) && s->highWater != 0; }

}  // namespace

std::uint32_t omfClassStart(std::uint8_t spaceClass) { return spaceClass == 4 ? 256 : 0; }

void omfPlaceAroundAbsolute() {
    std::map<std::uint8_t, coff::FreeRanges> free;
    for (const SectionRecord* s = g_omf.sections; s; s = s->next) {
        if (!omfIsClassNumber(s->spaceClass) || free.count(s->spaceClass)) continue;
        // Where a link with no commands starts the class's space, so that
        // both routes put the program at the same addresses.
        const std::uint32_t start = coff::defaultRange(s->spaceClass, asmProcessorId()).start;
        free[s->spaceClass] = {coff::RangeEntry{start, 0xFFFFFFFFu - start}};
    }
    // The stretches absolute sections fill, as their fragments hold data.
    for (const SectionRecord* s = g_omf.sections; s; s = s->next) {
        if (s->kind != kSectionAbsolute || !free.count(s->spaceClass)) continue;
        coff::FreeRanges& ranges = free[s->spaceClass];
        auto take = [&](std::uint32_t start, std::uint32_t length) {
            // Absolute sections over each other are said where pass 2 fills them.
            if (!coff::reserveRange(ranges, {start, length})) coff::removeRange(ranges, {start, length});
        };
        if (!s->fragments) {
            take(s->origin, s->size);
            continue;
        }
        for (const Fragment* f = s->fragments; f; f = f->next)
            if (!(f->flags & kFragReserve)) take(f->start, f->length);
    }
    // A section that fits nowhere keeps the address the layout gave it; what
    // it then fills twice is said in pass 2 too.
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        if (placed(s)) {
            if (const auto base = coff::firstFit(free[s->spaceClass], s->highWater, linkAlignment(s), 0))
                s->virtualAddress = *base;
        }
}

std::uint32_t omfListedAddress(const SectionRecord* s, std::uint32_t location) {
    if (!s || !asmOpt(kOptAbsolute) || s->kind == kSectionAbsolute || !omfIsClassNumber(s->spaceClass)) return location;
    return location + s->virtualAddress;
}
