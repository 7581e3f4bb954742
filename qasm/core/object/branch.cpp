// Branch sites recorded in pass 1 and the shifting of a section's fragments,
// labels and later sites when branches change size between the passes.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

#include "names/arena.h"
#include "qasm/core/state/asmstate.h"
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

namespace {

// Each site's statement and the growth the optimisation settled it on, in
// the order of recording (pass 1 meets statements in rising number, so a
// binary search finds a statement's site). It outlives the sites, which go
// with their pool before pass 2.
struct SettledSite {
    std::int32_t statement;
    std::int32_t growth;
    // The fragment open when it was recorded (the rounds only): a site at the
    // end of one fragment and the start of the next lies in that one. Null
    // with `byLocation`: a reservation was open, the site's code opens the
    // next fragment.
    const Fragment* fragment;
    bool byLocation;
};

SettledSite newSettledSite() {
    const Fragment* open = g_currentSection ? g_currentSection->currentFragment : nullptr;
    const bool reserve = open && (open->flags & kFragReserve);
    return SettledSite{g_asm.statements, 0, reserve ? nullptr : open, reserve};
}
std::vector<SettledSite> g_settled;

}  // namespace

extern "C" BranchSite* omfMarkBranch(ExprNode* target) {
    // The branch's code opens the data fragment after reserved space; opened
    // now, it is the site's own, so that no location has to tell where the
    // site lies (an origin back over code may have put others there).
    if (g_currentSection && g_asm.pass < 2) {
        const Fragment* open = g_currentSection->currentFragment;
        if (open && (open->flags & kFragReserve))
            omfSetLocation(g_currentSection->location, 0);
    }
    auto* site = static_cast<BranchSite*>(allocateZero(sizeof(BranchSite), 1));
    site->target = target;
    site->section = g_currentSection;
    site->location = g_currentSection ? g_currentSection->location : 0;
    site->moduleType = g_descriptor.moduleType;
    site->ordinal = static_cast<std::uint32_t>(g_settled.size());
    if (g_currentSection) g_currentSection->hasBranchSites = true;
    g_settled.push_back(newSettledSite());
    site->next = g_omf.sites;
    g_omf.sites = site;
    return site;
}

namespace {
// A padding site is the core's own: no module has this type, and the site
// keeps its current size in the first module value (under a block's size).
constexpr std::int32_t kAlignPadSite = -1;
std::uint32_t blockPad(std::uint32_t location) {
    return (kAlignBlockUnits - location % kAlignBlockUnits) % kAlignBlockUnits;
}
}  // namespace

void omfMarkAlignPad() {
    if (!g_currentSection) return;
    // The padding is data even while it takes no space: after reserved space
    // it opens the data fragment that the labels after it are defined in.
    const Fragment* open = g_currentSection->currentFragment;
    if (open && (open->flags & kFragReserve)) omfSetLocation(g_currentSection->location, 0);
    BranchSite* site = omfMarkBranch(nullptr);
    site->moduleType = kAlignPadSite;
    site->moduleValue1 = static_cast<std::uint16_t>(blockPad(site->location));
}

bool omfIsAlignPad(const BranchSite* site) { return site->moduleType == kAlignPadSite; }

void omfForgetBranchSites() {
    g_settled.clear();
    g_settled.shrink_to_fit();
}

std::int32_t omfSettledBranch(std::int32_t* growth) {
    const std::int32_t n = g_asm.statements;
    const auto it = std::lower_bound(g_settled.begin(), g_settled.end(), n,
                                     [](const SettledSite& e, std::int32_t key) { return e.statement < key; });
    if (it == g_settled.end() || it->statement != n) return 0;
    *growth = it->growth;
    return 1;
}

BranchSite** omfBranchSiteLink() { return &g_omf.sites; }

namespace {

// A location that moves with the growths: a label, a site or the section's
// location counter.
struct MovingPoint {
    std::uint32_t value;
    std::uint32_t* slot;
    // Pass 1's statement that made it: block padding that took no space lies
    // at the same location as what follows it.
    std::int32_t statement;
    // A label's or site's fragment where it was made, else null.
    const Fragment* fragment = nullptr;
    bool byLocation = false;  // no such fragment: the location decides
};

struct Growth {
    std::uint32_t at;
    std::int32_t growth;
    std::int32_t home;  // fragment index, -1: before every fragment
    std::int32_t statement;
    BranchSite* pad;  // block padding: its site, sized by the sweep
    const Fragment* fragment;  // the site's, as for a point
    bool byLocation;
};

// Sizes block padding for where the growths before it (`shift`) take it.
void sizePad(Growth& g, std::int64_t shift) {
    if (!g.pad) return;
    const std::uint32_t now = blockPad(g.at + static_cast<std::uint32_t>(shift));
    g.growth = static_cast<std::int32_t>(now) - g.pad->moduleValue1;
    g.pad->moduleValue1 = static_cast<std::uint16_t>(now);
}

// The fragment a point or growth was made in when it still lies there; one
// made before any fragment existed lies in the first. Else kByLocation: its
// location decides.
constexpr std::int32_t kByLocation = -2;
std::int32_t ownHome(const Fragment* own, bool byLocation, std::uint32_t location, const std::vector<Fragment*>& fragments) {
    if (byLocation) return kByLocation;
    if (!own) own = fragments.empty() ? nullptr : fragments[0];
    if (own && own->start <= location && location <= own->start + own->length) return own->shift;
    return kByLocation;
}

// The index of the fragment a location belongs to, for locations visited in
// ascending order: the one before the first fragment (in list order, which
// is by start) that starts after the location, as omfFragmentAt finds it.
// -1: none.
class HomeWalk {
public:
    explicit HomeWalk(const std::vector<Fragment*>& byStart) : fragments_(byStart) {}
    std::int32_t operator()(std::uint32_t location) {
        while (next_ < fragments_.size() && fragments_[next_]->start <= location) ++next_;
        return next_ == 0 ? -1 : fragments_[next_ - 1]->shift;
    }

private:
    const std::vector<Fragment*>& fragments_;
    std::size_t next_ = 0;
};

// One section's growths, all measured against the layout before any of them.
// The result is that of applying them one at a time from the highest location
// down: inside a fragment a location moves by the growths before it; a
// growth carries on through the fragments after its own until an aligned
// fragment's gap absorbs it (what the gap does not take is rounded up to the
// alignment) or a fixed fragment stops it. Carries that reach an aligned
// fragment are taken in that order: the growths of the fragments since the
// previous aligned one, highest first, then what passed that one (never
// negative, so its parts may be taken together).
void sweepSection(SectionRecord* s, std::vector<Growth>& growths, std::vector<MovingPoint>& points) {
    // The growths carry through the fragments in the order the statements
    // made them; the list is by start, which differs where an origin went
    // back over code already there.
    static std::vector<Fragment*> byStart, fragments;
    byStart.clear();
    for (Fragment* f = s->fragments; f; f = f->next) byStart.push_back(f);
    fragments = byStart;
    std::stable_sort(fragments.begin(), fragments.end(), [](const Fragment* a, const Fragment* b) { return a->made < b->made; });
    const std::size_t n = fragments.size();
    // The working shift holds each fragment's index while the sweep runs.
    for (std::size_t i = 0; i < n; ++i) fragments[i]->shift = static_cast<std::int32_t>(i);

    std::sort(growths.begin(), growths.end(), [](const Growth& a, const Growth& b) { return a.at < b.at; });
    HomeWalk growthHome(byStart);
    for (Growth& g : growths) {
        g.home = growthHome(g.at);
        if (const std::int32_t own = ownHome(g.fragment, g.byLocation, g.at, fragments); own != kByLocation) g.home = own;
    }
    // The fragments take their growths in list order. Where an origin went
    // back over code already there, a later fragment holds lower locations.
    // Padding that took no space comes before what its statement's
    // successors put at the same location.
    std::sort(growths.begin(), growths.end(), [](const Growth& a, const Growth& b) {
        if (a.home != b.home) return a.home < b.home;
        return a.at < b.at || (a.at == b.at && a.statement < b.statement);
    });

    // Each fragment's move of its start, and the growths inside it.
    static std::vector<std::int64_t> startShift, inside;
    startShift.assign(n, 0);
    inside.assign(n, 0);
    std::int64_t before = 0;  // growths before every fragment
    std::size_t e = 0;
    for (; e < growths.size() && growths[e].home < 0; ++e) {
        sizePad(growths[e], before);
        before += growths[e].growth;
    }
    const bool anyHome = e < growths.size();
    std::int64_t carry = 0;       // what passed the last aligned fragment
    std::int64_t segmentSum = 0;  // growths since it
    std::size_t segmentBegin = e;
    for (std::size_t i = 0; i < n; ++i) {
        Fragment* f = fragments[i];
        if (i > 0 && f->alignment) {
            const Fragment* previous = fragments[i - 1];
            std::int64_t gap = static_cast<std::int64_t>(f->start) - (previous->start + previous->length);
            const std::int64_t a = f->alignment;
            std::int64_t out = 0;
            auto take = [&](std::int64_t r) {
                if (gap >= r) {
                    gap -= r;
                    return;
                }
                const std::int64_t moved = (r - gap + a - 1) / a * a;
                gap += moved - r;
                out += moved;
            };
            if (gap >= 0 && gap < a) {
                // The fragment starts at the first multiple of its alignment
                // at or after the end of the one before, wherever growths
                // (or shrinks) took that end.
                const std::int64_t end = previous->start + previous->length + carry + segmentSum;
                out = (end + a - 1) / a * a - f->start;
            } else {
                for (std::size_t j = e; j > segmentBegin; --j) take(growths[j - 1].growth);
                if (carry != 0) take(carry);
            }
            carry = out;
            segmentSum = 0;
            segmentBegin = e;
        } else if (i > 0 && (f->flags & kFragFixed) && !(f->flags & kFragRelative)) {
            carry = 0;
            segmentSum = 0;
            segmentBegin = e;
        }
        startShift[i] = carry + segmentSum;
        for (; e < growths.size() && growths[e].home == static_cast<std::int32_t>(i); ++e) {
            sizePad(growths[e], startShift[i] + inside[i]);
            inside[i] += growths[e].growth;
            segmentSum += growths[e].growth;
        }
    }

    // A point moves with its fragment's start and by the growths in the same
    // fragment strictly before it: the growths are taken in rising location,
    // summed by fragment.
    std::sort(growths.begin(), growths.end(), [](const Growth& a, const Growth& b) { return a.at < b.at; });
    std::sort(points.begin(), points.end(), [](const MovingPoint& a, const MovingPoint& b) { return a.value < b.value; });
    static std::vector<std::int64_t> sumBefore;  // by fragment index + 1
    sumBefore.assign(n + 1, 0);
    HomeWalk pointHome(byStart);
    std::size_t q = 0;
    for (MovingPoint& p : points) {
        for (; q < growths.size() && growths[q].at < p.value; ++q)
            sumBefore[static_cast<std::size_t>(growths[q].home + 1)] += growths[q].growth;
        // A label at the end of its own fragment stays with it, though the
        // next one may start there; one defined before any fragment existed
        // lies in the first. Otherwise the location decides.
        std::int32_t home = pointHome(p.value);
        if (const std::int32_t own = ownHome(p.fragment, p.byLocation, p.value, fragments); own != kByLocation) home = own;
        std::int64_t move = sumBefore[static_cast<std::size_t>(home + 1)];
        // Padding at the point's own location moves it when the padding came
        // first; a branch at a point's location always lies after it.
        for (std::size_t j = q; j < growths.size() && growths[j].at == p.value; ++j)
            if (growths[j].pad && growths[j].home == home && growths[j].statement < p.statement) move += growths[j].growth;
        if (home >= 0) move += startShift[static_cast<std::size_t>(home)];
        *p.slot = p.value + static_cast<std::uint32_t>(move);
    }

    bool ordered = true;
    for (std::size_t i = 0; i < n; ++i) {
        fragments[i]->start += static_cast<std::uint32_t>(startShift[i]);
        fragments[i]->length += static_cast<std::uint32_t>(inside[i]);
    }
    for (std::size_t i = 1; i < n && ordered; ++i) ordered = byStart[i - 1]->start <= byStart[i]->start;
    if (!ordered) {
        // Code that moved past an origin's fragment: the list is by start
        // again, fragments of one start in the order they were made.
        std::stable_sort(byStart.begin(), byStart.end(), [](const Fragment* a, const Fragment* b) {
            return a->start != b->start ? a->start < b->start : a->made < b->made;
        });
        for (std::size_t i = 0; i < n; ++i) byStart[i]->next = i + 1 < n ? byStart[i + 1] : nullptr;
        s->fragments = n ? byStart[0] : nullptr;
    }
    if (anyHome) {
        std::uint32_t high = 0;
        for (const Fragment* f : fragments)
            if (f->start + f->length > high) high = f->start + f->length;
        s->highWater = high;
    }
    s->highWater += static_cast<std::uint32_t>(before);
    // Open size (none once the fragments are closed) follows each growth
    // while it is not zero.
    for (std::size_t j = growths.size(); j > 0 && s->size; --j) s->size += static_cast<std::uint32_t>(growths[j - 1].growth);
}

const SettledSite& settledOf(const BranchSite* site) {
    static const SettledSite kNone{0, 0, nullptr, true};
    return site->ordinal < g_settled.size() ? g_settled[site->ordinal] : kNone;
}

}  // namespace

void omfApplyBranchGrowths(const std::vector<BranchGrowth>& growths) {
    // The sections that change, each with its growths and its moving points.
    // The lists are kept from call to call: a run's rounds (and the runs of
    // one process) reuse their memory instead of touching fresh pages.
    struct Work {
        SectionRecord* section;
        std::vector<Growth> growths;
        std::vector<MovingPoint> points;
    };
    static std::vector<Work> work;
    static std::unordered_map<SectionRecord*, std::size_t> index;
    std::size_t used = 0;
    index.clear();
    for (const BranchGrowth& g : growths) {
        if (g.site->ordinal < g_settled.size()) g_settled[g.site->ordinal].growth += g.growth;
        if (!g.site->section || g.growth == 0) continue;
        auto [it, added] = index.emplace(g.site->section, used);
        if (added) {
            if (used == work.size()) work.emplace_back();
            Work& w = work[used++];
            w.section = g.site->section;
            w.growths.clear();
            w.points.clear();
        }
        const SettledSite& settled = settledOf(g.site);
        work[it->second].growths.push_back(
            Growth{g.site->location, g.growth, -1, settled.statement, nullptr, settled.fragment, settled.byLocation});
    }
    if (used == 0) return;
    for (BranchSite* o = g_omf.sites; o; o = o->next) {
        auto it = index.find(o->section);
        if (it == index.end()) continue;
        Work& w = work[it->second];
        const SettledSite& settled = settledOf(o);
        w.points.push_back(MovingPoint{o->location, &o->location, settled.statement, settled.fragment, settled.byLocation});
        // Padding in a section whose branches changed is sized again.
        if (omfIsAlignPad(o))
            w.growths.push_back(Growth{o->location, 0, -1, settled.statement, o, settled.fragment, settled.byLocation});
    }
    for (std::size_t i = 0; i < used; ++i) {
        Work& w = work[i];
        SectionRecord* s = w.section;
        for (SymbolRecord* sym = s->symbols; sym; sym = sym->sectionNext)
            w.points.push_back(MovingPoint{static_cast<std::uint32_t>(sym->value.i),
                                           reinterpret_cast<std::uint32_t*>(&sym->value.i), sym->statement,
                                           sym->fragment});
        // The location counter comes after every statement.
        w.points.push_back(MovingPoint{s->location, &s->location, std::numeric_limits<std::int32_t>::max()});
        sweepSection(s, w.growths, w.points);
    }
}
