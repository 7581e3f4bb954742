// Places filled twice: pass 2 records the stretches each statement stores
// into, and says a statement that stores where one before it stored. Within
// a section the image keeps the last value; with absolute output two
// sections of one address space over each other would both reach the load
// file. (Sections of different spaces share a load file's addresses on some
// processors by design: those are different memories.)
#include <cstdio>
#include <map>
#include <string>

#include "qasm/core/diag/diag.h"
#include "qasm/core/object/omfstate.h"
#include "qasm/core/object/section.h"
#include "qasm/core/state/asmstate.h"

namespace {

// Who filled a stretch: a section, and the vector when a vector entry did.
struct Filler {
    const SectionRecord* section = nullptr;
    const char* vector = nullptr;
    bool operator==(const Filler&) const = default;
};

struct Stretch {
    std::uint64_t end;  // one past the last unit
    Filler filler;
};

// Stretches by their first unit, none over another.
using Stretches = std::map<std::uint64_t, Stretch>;

struct FilledState {
    // Per section, in its locations; with absolute output per address-space
    // class, in the load file's addresses.
    std::map<const SectionRecord*, Stretches> bySection;
    std::map<std::uint8_t, Stretches> byClass;
    const char* vector = nullptr;  // what the current statement fills
    std::int32_t reportedAt = -1;  // the statement last warned about
};
FilledState g_filled;

std::string hex8(std::uint64_t v) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08lX", static_cast<unsigned long>(v & 0xFFFFFFFFu));
    return buf;
}

std::string nameOf(const Filler& f) {
    if (f.vector) return std::string("vector '") + f.vector + "'";
    return std::string("section '") + f.section->name + "'";
}

void report(const Filler& now, const Filler& before, std::uint64_t at) {
    if (g_filled.reportedAt == g_asm.statements) return;
    g_filled.reportedAt = g_asm.statements;
    std::string text = nameOf(now);
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    text += " at " + hex8(at);
    text += before == now || (!before.vector && before.section == now.section) ? " filled again" : " fills the place of " + nameOf(before);
    // Within a section the image holds one value; two sections each write theirs.
    text += before.section == now.section ? "; the last value is kept" : "; the load file holds both values";
    asmWarning(kWarnText, text);
}

// Records [start, end) as filled by `now`, after saying what it fills again.
void fill(Stretches& map, std::uint64_t start, std::uint64_t end, const Filler& now) {
    auto it = map.lower_bound(start);
    if (it != map.begin() && std::prev(it)->second.end > start) --it;
    bool said = false;
    while (it != map.end() && it->first < end) {
        const std::uint64_t first = it->first;
        const Stretch old = it->second;
        if (!said) {
            report(now, old.filler, std::max(first, start));
            said = true;
        }
        it = map.erase(it);
        if (first < start) map.emplace(first, Stretch{start, old.filler});
        if (old.end > end) map.emplace(end, Stretch{old.end, old.filler});
    }
    // Joined with its neighbours of the same filler, so that code stored
    // unit after unit stays one stretch.
    auto next = map.lower_bound(end);
    if (next != map.end() && next->first == end && next->second.filler == now) {
        end = next->second.end;
        map.erase(next);
    }
    auto at = map.lower_bound(start);
    if (at != map.begin()) {
        auto before = std::prev(at);
        if (before->second.end == start && before->second.filler == now) {
            before->second.end = end;
            return;
        }
    }
    map.emplace_hint(at, start, Stretch{end, now});
}

}  // namespace

void omfForgetFilled() { g_filled = FilledState{}; }

void omfNameFiller(const char* vector) { g_filled.vector = vector; }

void omfNoteFilled(const SectionRecord* s, std::uint32_t location, std::uint32_t count) {
    if (g_asm.pass < 2 || count == 0 || s->kind == kSectionBookkeeping || !omfIsClassNumber(s->spaceClass)) return;
    const Filler now{s, g_filled.vector};
    if (asmOpt(kOptAbsolute)) {
        const std::uint64_t start = omfListedAddress(s, location);
        fill(g_filled.byClass[s->spaceClass], start, start + count, now);
        return;
    }
    fill(g_filled.bySection[s], location, static_cast<std::uint64_t>(location) + count, now);
}
