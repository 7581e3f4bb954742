/*
 * Keeps breakpoints in a vector ordered by address and mirrors their presence in a bitset that Hit
 * consults first, so every insertion or removal has to change both.
 */
#include "sim/velk/breakpoint_list.h"

#include <algorithm>

namespace velk {

namespace {
auto LowerBound(std::vector<Breakpoint>& nodes, uint16_t address) {
    return std::lower_bound(nodes.begin(), nodes.end(), address,
                            [](const Breakpoint& b, uint16_t a) { return b.address < a; });
}
}  // namespace

BreakpointList::BreakpointList() : present_(std::make_unique<std::bitset<0x10000>>()) {}

void BreakpointList::Set(uint16_t address, uint32_t skipCount) {
    auto it = LowerBound(nodes_, address);
    // The search gives the first address not below the wanted one, which may be a higher one or
    // the end, so both are checked.
    if (it != nodes_.end() && it->address == address) {
        it->passCounter = 0;
        it->skipCount = skipCount;
        return;
    }
    nodes_.insert(it, Breakpoint{address, 0, skipCount});
    present_->set(address);
}

bool BreakpointList::Clear(uint16_t address) {
    auto it = LowerBound(nodes_, address);
    if (it == nodes_.end() || it->address != address) return false;
    nodes_.erase(it);
    present_->reset(address);
    return true;
}

bool BreakpointList::ClearAll() {
    if (nodes_.empty()) return false;
    nodes_.clear();
    present_->reset();
    return true;
}

bool BreakpointList::HitListed(uint16_t address) {
    auto it = LowerBound(nodes_, address);
    if (it == nodes_.end() || it->address != address) return false;
    // With skipCount 2, two passes only count up and the third stops; the counter then restarts,
    // so the next stop is on the sixth.
    if (it->passCounter != it->skipCount) {
        ++it->passCounter;
        return false;
    }
    it->passCounter = 0;
    return true;
}

}  // namespace velk
