/*
 * Keeps the debugger's breakpoints in a singly linked chain of per-file entries and carries them
 * through the states new, set and deleted. Edits change states and raise the entry's changed mark.
 * TakeTargetChanges later turns the states into addresses to set and to clear, and KeepHeld then
 * drops what the target does not hold. The stored breakpoint count is left alone here, so callers
 * refresh it themselves, for which CountStanding gives a figure.
 */
#include "ide/debug/breakpoints.h"

#include <algorithm>

#include "platform/text_case.h"

namespace nwb {

BREAKPOINTFILE* BreakpointList::FindBreakpointFile(const std::string& file) const {
    for (BREAKPOINTFILE* f = head_; f; f = f->next)
        if (platform::EqualNoCase(f->file, file)) return f;
    return nullptr;
}

void BreakpointList::AddBreakpoint(const std::string& file, int line, uint32_t address) {
    BREAKPOINTFILE* entry = FindBreakpointFile(file);
    if (!entry) {
        entry = new BREAKPOINTFILE;
        entry->file = file;
        // Walking the links rather than the entries lets an empty chain and a filled one share the
        // same append.
        BREAKPOINTFILE** tail = &head_;
        while (*tail) tail = &(*tail)->next;
        *tail = entry;
    }
    entry->breakpoints.push_back({line, kBreakpointNew, 0, address});
    entry->changed = 1;
}

std::optional<int> BreakpointList::RemoveBreakpoint(const std::string& file, int line, uint32_t address) {
    BREAKPOINTFILE* entry = FindBreakpointFile(file);
    if (!entry) return std::nullopt;
    for (SBREAKPOINTLIST& b : entry->breakpoints) {
        if (b.line != line || (line == 0 && b.address != address)) continue;
        const int was = b.line;
        b.line = 0;
        b.state = kBreakpointDeleted;
        entry->changed = 1;
        return was;
    }
    return std::nullopt;
}

void BreakpointList::ClearBreakpoints() {
    for (BREAKPOINTFILE& f : *this) {
        // The addresses go with the elements, so a later TakeTargetChanges has nothing to clear
        // for them, unlike after MarkAllBreakpointsDeleted.
        f.breakpoints.clear();
        f.changed = 1;
    }
}

void BreakpointList::MarkAllBreakpointsDeleted() {
    for (BREAKPOINTFILE& f : *this) {
        for (SBREAKPOINTLIST& b : f.breakpoints) b.state = kBreakpointDeleted;
        f.changed = 1;
    }
}

void BreakpointList::DeleteBreakpointFiles() {
    while (head_) {
        BREAKPOINTFILE* next = head_->next;
        delete head_;
        head_ = next;
    }
}

bool BreakpointList::HasBreakpointAt(uint32_t address) const {
    return std::any_of(begin(), end(), [&](const BREAKPOINTFILE& f) { return f.HasAddress(address); });
}

int BreakpointList::CountStanding() const {
    int count = 0;
    for (const BREAKPOINTFILE& f : *this)
        for (const SBREAKPOINTLIST& b : f.breakpoints)
            if (b.state != kBreakpointDeleted) ++count;
    return count;
}

bool BreakpointList::TakeChanges() {
    bool changed = false;
    for (BREAKPOINTFILE& f : *this) {
        // No early return at the first mark found: the remaining marks must be reset too.
        if (f.changed) changed = true;
        f.changed = 0;
    }
    return changed;
}

void BreakpointList::TakeTargetChanges(bool resendAll, std::vector<uint32_t>& toSet, std::vector<uint32_t>& toClear) {
    for (BREAKPOINTFILE& f : *this) {
        for (auto it = f.breakpoints.begin(); it != f.breakpoints.end();) {
            if (it->state == kBreakpointNew || (it->state == kBreakpointSet && resendAll)) {
                it->state = kBreakpointSet;
                toSet.push_back(it->address);
            } else if (it->state == kBreakpointDeleted) {
                // A breakpoint deleted before it was ever sent is reported here as well, since
                // only the state is looked at.
                toClear.push_back(it->address);
                it = f.breakpoints.erase(it);
                continue;
            }
            ++it;
        }
    }
}

void BreakpointList::ForgetTargetState() {
    for (BREAKPOINTFILE& f : *this)
        for (SBREAKPOINTLIST& b : f.breakpoints) b.setInTarget = 0;
}

std::vector<BreakpointLine> BreakpointList::KeepHeld(const std::vector<uint32_t>& held) {
    std::vector<BreakpointLine> dropped;
    for (BREAKPOINTFILE& f : *this) {
        for (auto it = f.breakpoints.begin(); it != f.breakpoints.end();) {
            if (std::find(held.begin(), held.end(), it->address) != held.end()) {
                it->setInTarget = 1;
                ++it;
                continue;
            }
            // Copied before the erase, which ends the element's life.
            dropped.push_back({f.file, it->line});
            it = f.breakpoints.erase(it);
        }
    }
    return dropped;
}

}  // namespace nwb
