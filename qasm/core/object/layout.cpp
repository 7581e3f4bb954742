// Fragments of a section (origin, alignment and reservation directives) and
// the preparation between the passes: closing, merging and laying out the
// sections, and allocating their images.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/diag/diag.h"
#include "names/nametable.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

std::uint32_t fragmentEnd(const Fragment* f) { return f->start + f->length; }

// Inserts after every fragment that starts at or before `f`. A `hint` in the
// list that starts at or before `f` lets the walk begin behind it: the list
// is ordered by start, so everything in front of it would be passed anyway.
void insertFragment(SectionRecord* s, Fragment* f, Fragment* hint = nullptr) {
    Fragment** p = hint && hint->start <= f->start ? &hint->next : &s->fragments;
    while (*p && (*p)->start <= f->start) p = &(*p)->next;
    f->next = *p;
    *p = f;
    ++s->fragmentCount;
}

void unlinkFragment(SectionRecord* s, Fragment* f) {
    for (Fragment** p = &s->fragments; *p; p = &(*p)->next)
        if (*p == f) {
            *p = f->next;
            --s->fragmentCount;
            return;
        }
}

void raiseHighWater(SectionRecord* s, std::uint32_t to) {
    if (to > s->highWater) s->highWater = to;
}

// Numbers the fragments of pass 1 in the order they are made.
std::uint32_t g_fragmentsMade = 0;

bool reusable(const Fragment* f) { return f->length == 0 && f->alignment == 0 && !(f->flags & kFragFixed); }

void closeFragment(SectionRecord* s, Fragment* f) {
    if (!(f->flags & kFragReserve)) f->length = s->size;
    f->flags |= kFragClosed;
    raiseHighWater(s, fragmentEnd(f));
    if (reusable(f)) ++s->reusableFragments;
}

// Ends the open fragment of pass 1: its length becomes the units emitted
// into it, and a section that emitted units before its first fragment gets
// one for them.
void closeOpenFragment(SectionRecord* s) {
    if (!s->fragments && s->size > 0) {
        auto* f = static_cast<Fragment*>(allocateZero(sizeof(Fragment), 0));
        f->start = s->location - s->size;
        f->length = s->size;
        f->flags = kFragClosed;
        f->made = g_fragmentsMade++;
        insertFragment(s, f);
        raiseHighWater(s, fragmentEnd(f));
        s->size = 0;
    }
    // Only the fragment started last can be open; the walk is for safety.
    Fragment* open = s->currentFragment;
    if (open && (open->flags & kFragClosed)) open = nullptr;
    for (Fragment* f = s->fragments; f && !open; f = f->next)
        if (!(f->flags & kFragClosed)) open = f;
    if (open) closeFragment(s, open);
    s->size = 0;
}

// A statement in pass 1 whose new fragment takes the section past the object
// file's fragment limit ends the run there. Fragments that the merge between
// the passes would join are not over it, so the count is made as the merge
// would make it from the fragments as they stand; that walk runs once the
// plain count is over, and again only after as many new fragments as the
// merged count is short of the limit (each adds at most one), or an eighth
// of the fragments that were joined, so that a source whose fragments mostly
// join is not walked at every statement. Data emitted later over a gap, or
// branch sizes settled between the passes, can still join fragments: the
// writer checks the final list.
void checkFragmentLimit(SectionRecord* s) {
    const std::uint32_t limit = g_omfLimits.perSection;
    if (s->fragmentCount <= limit || s->fragmentCount < s->fragmentCheckAt || !omfObjectLimitsApply()) return;
    const std::uint32_t merged = omfMergedFragmentCount(s);
    if (merged > limit) asmErrorEnd(kErrText, std::string("Too many fragments in section '") + s->name + "'");
    s->fragmentCheckAt = s->fragmentCount + std::max(limit + 1 - merged, (s->fragmentCount - merged) / 8);
}

// Pass 1: a new open fragment at `location`.
Fragment* startFragment(SectionRecord* s, std::uint32_t location, std::uint32_t alignment) {
    closeOpenFragment(s);
    Fragment* hint = s->currentFragment;
    Fragment* f = nullptr;
    for (Fragment* e = s->reusableFragments ? s->fragments : nullptr; e; e = e->next)
        if (reusable(e)) {
            f = e;
            unlinkFragment(s, e);
            --s->reusableFragments;
            if (e == hint) hint = nullptr;
            break;
        }
    if (!f) f = static_cast<Fragment*>(allocate(sizeof(Fragment), 0));
    std::memset(f, 0, sizeof *f);
    f->start = location;
    f->alignment = alignment;
    f->made = g_fragmentsMade++;
    insertFragment(s, f, hint);
    s->currentFragment = f;
    s->location = location;
    return f;
}

}  // namespace

std::uint32_t omfMergedFragmentCount(const SectionRecord* s) {
    // As omfMergeFragments: reserved space becomes an empty fragment at its
    // end (or at the next fragment's start when that comes first), and a
    // fragment that starts at or before the end of the run so far joins it.
    // The open fragment still grows: when it ends its run and another run
    // follows, it may yet reach that one and join the two (without writing
    // over other units it can reach no further).
    const Fragment* open = s->currentFragment && !(s->currentFragment->flags & kFragClosed) ? s->currentFragment : nullptr;
    std::uint32_t runs = 0;
    std::uint64_t runEnd = 0;
    bool openEndsRun = false, mayJoin = false;
    for (const Fragment* f = s->fragments; f; f = f->next) {
        if ((f->flags & kFragClosed) && reusable(f)) continue;
        std::uint64_t start = f->start, end;
        if (f->flags & kFragReserve) {
            end = start + f->length;
            if (f->next && end > f->next->start) end = f->next->start;
            start = end;
        } else {
            end = start + (f == open ? s->size : f->length);
        }
        if (runs && start <= runEnd) {
            if (end > runEnd) {
                runEnd = end;
                openEndsRun = f == open;
            } else if (f == open && end == runEnd) {
                openEndsRun = true;
            }
            continue;
        }
        if (openEndsRun) mayJoin = true;
        ++runs;
        runEnd = end;
        openEndsRun = f == open;
    }
    return mayJoin ? runs - 1 : runs;
}

namespace {

std::uint32_t fragmentTotal(const SectionRecord* s) {
    std::uint32_t n = 0;
    for (const Fragment* f = s->fragments; f; f = f->next) n += f->length;
    return n;
}

int classRank(std::uint8_t c) {
    switch (c) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    case 0: return 8;
    default: return 7;
    }
}

bool anyFragments() {
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        if (s->fragments) return true;
    return false;
}

bool isPad(const SectionRecord* s) { return s->kind == kSectionBookkeeping && std::strcmp(s->name, "$Pad") == 0; }

// Takes the section at `*link` out of the list, and out of the current and
// last-predefined places.
void dropSection(SectionRecord** link) {
    SectionRecord* s = *link;
    *link = s->next;
    if (g_currentSection == s) g_currentSection = nullptr;
    if (g_omf.lastPredefined == s) g_omf.lastPredefined = nullptr;
}

}  // namespace

Fragment* omfFragmentAt(const SectionRecord* s, std::uint32_t location) {
    Fragment* found = nullptr;
    for (Fragment* f = s->fragments; f && f->start <= location; f = f->next) found = f;
    return found;
}

namespace {

void makeSpans(SectionRecord* s) {
    std::uint32_t n = 0;
    for (const Fragment* f = s->fragments; f; f = f->next) ++n;
    auto* spans = static_cast<FragmentSpan*>(allocateArray(n ? n : 1, sizeof(FragmentSpan), 0));
    std::uint32_t data = 0, i = 0;
    for (const Fragment* f = s->fragments; f; f = f->next, ++i) {
        spans[i] = FragmentSpan{f->start, data};
        if (!(f->flags & kFragReserve)) data += f->length;
    }
    s->spans = spans;
    s->spanCount = n;
}

}  // namespace

std::uint32_t omfImageBase(SectionRecord* s, std::uint32_t location) {
    if (!g_omf.prepared) {
        // Pass 1 or a section being built: the fragments may still change.
        std::uint32_t base = s->origin, data = 0;
        for (const Fragment* f = s->fragments; f && f->start <= location; f = f->next) {
            base = f->start - data;
            if (!(f->flags & kFragReserve)) data += f->length;
        }
        return base;
    }
    if (!s->spans) makeSpans(s);
    // The last fragment that starts at or before the location.
    std::uint32_t lo = 0, hi = s->spanCount;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (s->spans[mid].start <= location)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return s->origin;
    return s->spans[lo - 1].start - s->spans[lo - 1].dataBefore;
}

extern "C" void omfSetLocation(std::uint32_t location, std::uint32_t alignment) {
    SectionRecord* s = g_currentSection;
    if (!s) return;
    if (g_asm.pass < 2) {
        startFragment(s, location, alignment);
        checkFragmentLimit(s);
        return;
    }
    s->location = location;
    s->imageBase = omfImageBase(s, location);
    s->baseStale = false;
}

extern "C" void omfReserve(std::uint32_t units) {
    SectionRecord* s = g_currentSection;
    if (!s) return;
    if (g_asm.pass >= 2 && g_omfListing.locationOnly) g_omfListing.locationOnly();
    if (g_asm.pass < 2) {
        Fragment* f = s->currentFragment;
        if (!f || !(f->flags & kFragReserve) || (f->flags & kFragClosed)) {
            f = startFragment(s, s->location, 0);
            f->flags |= kFragReserve;
        }
        f->length += units;
        s->location += units;
        s->flags |= kSectUsed;
        checkFragmentLimit(s);  // once the reserved space is known
        return;
    }
    s->location += units;
    s->baseStale = true;
}

extern "C" void omfOrigin(std::uint32_t location) { omfOriginAt(location, false); }

void omfOriginAt(std::uint32_t location, bool relative) {
    SectionRecord* s = g_currentSection;
    if (!s) return;
    if (g_asm.pass < 2) {
        if (s->kind != kSectionAbsolute) s->absoluteFrom = g_asm.statements;
        s->kind = kSectionAbsolute;
        startFragment(s, location, 0)->flags |= relative ? kFragFixed | kFragRelative : kFragFixed;
        s->flags |= kSectUsed;
        checkFragmentLimit(s);
        return;
    }
    omfSetLocation(location, 0);
}

extern "C" void omfAlign(std::uint32_t alignment) {
    SectionRecord* s = g_currentSection;
    if (!s || alignment == 0) return;
    if (s->location % alignment != 0)
        omfSetLocation((s->location / alignment + 1) * alignment, alignment);
    else if (g_asm.pass < 2 && s->hasBranchSites && alignment > 1) {
        // Aligned already, but a branch before it may still grow: the
        // fragment keeps the alignment for the optimisation to honour.
        const bool first = s->fragments == nullptr;
        omfSetLocation(s->location, alignment);
        s->currentFragment->flags |= kFragAlignedAlready;
        if (first) s->fragments->flags |= kFragFirstForAlignment;
    }
    std::int8_t exponent = 0;
    while ((1u << exponent) < alignment && exponent < 31) ++exponent;
    if (exponent > s->alignExponent) s->alignExponent = exponent;
    s->flags |= kSectAligned | kSectUsed;
}

void omfDropUnusedAndClose() {
    const bool keepPad = anyFragments();
    for (SectionRecord** p = &g_omf.sections; *p;) {
        SectionRecord* s = *p;
        // Labels and "$Pad"'s layout data would be lost with the section.
        const bool used = (s->flags & kSectUsed) || s->hasSymbols || (keepPad && isPad(s));
        if ((s->flags & kSectPredefined) && !used) {
            dropSection(p);
            continue;
        }
        if (s->fragments) closeOpenFragment(s);
        raiseHighWater(s, s->location);
        p = &s->next;
    }
    omfSectionListChanged();
}

void omfMergeFragments() {
    for (SectionRecord* s = g_omf.sections; s; s = s->next) {
        // Reserved space carries no data: it leaves a gap before the fragment
        // after it.
        for (Fragment* f = s->fragments; f; f = f->next) {
            if (!(f->flags & kFragReserve)) continue;
            if (f->next && fragmentEnd(f) > f->next->start) f->length = f->next->start - f->start;
            f->start += f->length;
            f->length = 0;
            f->flags &= ~kFragReserve;
        }
        for (Fragment* f = s->fragments; f && f->next;) {
            Fragment* n = f->next;
            if (n->start <= fragmentEnd(f) && (n->flags & kFragReserve) == (f->flags & kFragReserve)) {
                if (fragmentEnd(n) > fragmentEnd(f)) f->length = fragmentEnd(n) - f->start;
                f->next = n->next;
                continue;
            }
            f = n;
        }
        s->currentFragment = nullptr;
    }
}

void omfLayout() {
    // A section with fragments needs "$Pad" for its layout data.
    SectionRecord* pad = nullptr;
    std::uint32_t fragmentCount = 0;
    for (SectionRecord* s = g_omf.sections; s; s = s->next) {
        if (isPad(s) && !pad) pad = s;
        for (Fragment* f = s->fragments; f; f = f->next) ++fragmentCount;
    }
    if (fragmentCount && !pad) {
        SymbolRecord* sym = symLookupOrCreate(SymbolKey{kSpaceOrdinary, nameIntern("$Pad")});
        pad = omfCreateSection(128, kSectionBookkeeping, sym, 0, 0);
        pad->unitWidth = 2;
    }

    g_currentSection = g_omf.lastPredefined ? g_omf.lastPredefined : g_omf.sections;
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        if (s->location < s->origin + s->size) s->location = s->origin + s->size;

    // Order by address-space class, keeping the list order within a class.
    std::vector<SectionRecord*> all;
    for (SectionRecord* s = g_omf.sections; s; s = s->next) all.push_back(s);
    SectionRecord* ordered = nullptr;
    SectionRecord** tail = &ordered;
    for (int rank = 0; rank <= 8; ++rank)
        for (SectionRecord* s : all) {
            if (s->kind != kSectionOrdinary && s->kind != kSectionAbsolute && s->kind != kSectionBookkeeping) continue;
            if (classRank(s->spaceClass) != rank) continue;
            *tail = s;
            tail = &s->next;
        }
    *tail = nullptr;
    g_omf.sections = ordered;
    omfSectionListChanged();

    std::uint32_t running[8];
    for (SectionRecord* s = g_omf.sections; s; s = s->next) running[classRank(s->spaceClass)] = omfClassStart(s->spaceClass);
    std::uint32_t physical = 0;
    std::int32_t number = 0;
    for (SectionRecord* s = g_omf.sections; s; s = s->next) {
        if (s->spaceClass != 0) {
            if (s->location > s->highWater) s->highWater = s->location;
            s->location = s->imageBase = s->origin;
            s->size = s->fragments ? fragmentTotal(s) : s->highWater - s->origin;
        } else {
            if (s->location > s->highWater) s->highWater = s->location;
            s->origin = 0;
            s->size = s->fragments ? fragmentTotal(s) : s->location;
            s->location = s->imageBase = 0;
        }
        if (s == pad) s->size = 4 * fragmentCount;
        s->number = ++number;
        s->virtualAddress = 0;
        if (s->kind == kSectionAbsolute) {
            s->virtualAddress = s->origin;
        } else if (omfIsClassNumber(s->spaceClass) && s->highWater != 0) {
            const int r = classRank(s->spaceClass);
            s->virtualAddress = running[r];
            running[r] += s->highWater;
        }
        s->physicalAddress = physical;
        physical += s->size;
        s->baseStale = true;
        s->spans = nullptr;  // made at the first search, from the final fragments
    }
    // Load files are one program image: the relocatable sections go around
    // the absolute ones, as a link would place them.
    if (asmOpt(kOptAbsolute)) omfPlaceAroundAbsolute();
}

// Images live in pool 0, so the pass start may release pool 1 (branch sites
// and pass-1 scratch) before or after them.
void omfAllocateImages() {
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        s->image = s->size ? static_cast<std::uint8_t*>(allocateZero(static_cast<std::size_t>(s->size) * s->unitWidth, 0)) : nullptr;
}

namespace {

// After the branch optimisation: an alignment kept although it took no
// space goes where it still takes none, or holds no units; the fragments
// become those the source would have made without it. Its units continue the data before
// (a fragment of their own after reserved space), and reserved space on
// both sides is one reservation again.
void dropAlignedAlready(SectionRecord* s) {
    Fragment* previous = nullptr;
    for (Fragment* f = s->fragments; f;) {
        Fragment* next = f->next;
        const bool noSpace = !previous || fragmentEnd(previous) == f->start;
        // An empty one holds nothing to place, whatever space it takes now.
        if (!(f->flags & kFragAlignedAlready) || (!noSpace && f->length != 0)) {
            previous = f;
            f = next;
            continue;
        }
        f->flags &= ~kFragAlignedAlready;
        if (f->length == 0) {
            const bool reserved = noSpace && previous && (previous->flags & kFragReserve);
            unlinkFragment(s, f);
            if (reserved && next && (next->flags & kFragReserve) && !(next->flags & kFragFixed) && !next->alignment &&
                next->start == fragmentEnd(previous)) {
                previous->length += next->length;
                Fragment* after = next->next;
                unlinkFragment(s, next);
                next = after;
            }
        } else if (previous && !(previous->flags & kFragReserve)) {
            previous->length += f->length;
            unlinkFragment(s, f);
        } else {
            f->alignment = 0;
            previous = f;
        }
        f = next;
    }
    // A section whose only fragment came of such an alignment had none.
    Fragment* only = s->fragments;
    if (only && !only->next && (only->flags & (kFragFirstForAlignment | kFragAlignedAlready)) && !only->alignment &&
        !(only->flags & (kFragReserve | kFragFixed))) {
        s->size = only->length;
        s->fragments = nullptr;
        s->fragmentCount = 0;
        s->reusableFragments = 0;
        s->currentFragment = nullptr;
    }
}

// "$Pad" kept only because some fragment existed before the optimisation
// goes when none is left, as it would have gone without them.
void dropUnusedPad() {
    if (anyFragments()) return;
    for (SectionRecord** p = &g_omf.sections; *p; p = &(*p)->next) {
        SectionRecord* s = *p;
        if (!isPad(s) || !(s->flags & kSectPredefined) || (s->flags & kSectUsed) || s->hasSymbols) continue;
        dropSection(p);
        omfSectionListChanged();
        return;
    }
}

}  // namespace

void omfPreparePass2() {
    omfDropUnusedAndClose();
    omfLayOutForPass2();
}

void omfLayOutForPass2() {
    bool dropped = false;
    for (SectionRecord* s = g_omf.sections; s; s = s->next)
        if (s->hasBranchSites && s->fragments) {
            dropAlignedAlready(s);
            dropped = dropped || !s->fragments;
        }
    if (dropped) dropUnusedPad();
    g_omf.sites = nullptr;
    omfMergeFragments();
    omfLayout();
    omfAllocateImages();
    g_omf.prepared = true;
}
