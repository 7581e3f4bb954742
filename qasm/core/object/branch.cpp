// Branch sites recorded in pass 1 and the shifting of a section's fragments,
// labels and later sites when a branch changes size between the passes.
#include "names/arena.h"
#include "qasm/core/descriptor/descriptor.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/symbols/symbols.h"

extern "C" BranchSite* omfMarkBranch(ExprNode* target) {
    auto* site = static_cast<BranchSite*>(allocateZero(sizeof(BranchSite), 1));
    site->target = target;
    site->section = g_currentSection;
    site->location = g_currentSection ? g_currentSection->location : 0;
    site->moduleType = g_descriptor.moduleType;
    site->next = g_omf.sites;
    g_omf.sites = site;
    return site;
}

void omfRemoveBranchSite(BranchSite* site) {
    for (BranchSite** p = &g_omf.sites; *p; p = &(*p)->next)
        if (*p == site) {
            *p = site->next;
            return;
        }
}

void omfShiftAfterBranch(BranchSite* site, std::int32_t growth) {
    SectionRecord* s = site->section;
    if (!s || growth == 0) return;
    const std::uint32_t at = site->location;
    for (Fragment* f = s->fragments; f; f = f->next) {
        f->shift = 0;
        f->flags &= ~kFragMarked;
    }
    Fragment* home = omfFragmentAt(s, at);
    if (home) {
        home->flags |= kFragMarked;
        std::int32_t r = growth;
        std::uint32_t end = home->start + home->length;
        for (Fragment* f = home->next; f; f = f->next) {
            if (f->alignment) {
                const std::int64_t gap = static_cast<std::int64_t>(f->start) - end;
                if (gap >= r) break;
                const std::int64_t a = f->alignment;
                const std::int64_t need = r - gap;
                r = static_cast<std::int32_t>((need + a - 1) / a * a);
            } else if (f->flags & kFragFixed) {
                break;
            }
            f->flags |= kFragMarked;
            f->shift = r;
            end = f->start + f->length;
        }
    }
    // How far something at `location` (after the site) moves.
    auto moveOf = [&](std::uint32_t location) -> std::int32_t {
        Fragment* f = omfFragmentAt(s, location);
        if (!f || f == home) return growth;
        return (f->flags & kFragMarked) ? f->shift : 0;
    };
    for (SymbolRecord* sym = s->symbols; sym; sym = sym->sectionNext) {
        const std::uint32_t v = static_cast<std::uint32_t>(sym->value.i);
        if (v > at) sym->value.i = static_cast<std::int32_t>(v + static_cast<std::uint32_t>(moveOf(v)));
    }
    for (BranchSite* o = g_omf.sites; o; o = o->next)
        if (o != site && o->section == s && o->location > at)
            o->location += static_cast<std::uint32_t>(moveOf(o->location));
    if (s->location > at) s->location += static_cast<std::uint32_t>(moveOf(s->location));
    if (home) {
        home->length += static_cast<std::uint32_t>(growth);
        for (Fragment* f = home->next; f; f = f->next)
            if (f->flags & kFragMarked) f->start += static_cast<std::uint32_t>(f->shift);
        std::uint32_t high = 0;
        for (Fragment* f = s->fragments; f; f = f->next)
            if (f->start + f->length > high) high = f->start + f->length;
        s->highWater = high;
    } else {
        s->highWater += static_cast<std::uint32_t>(growth);
    }
    if (s->size) s->size += static_cast<std::uint32_t>(growth);
}
