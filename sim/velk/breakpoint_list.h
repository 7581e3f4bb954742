// Program breakpoints with skip counts, sorted by address. A bit per address
// answers "is there a breakpoint here" without a search, so a run with
// breakpoints set costs next to nothing more than one without.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace velk {

struct Breakpoint {
    uint16_t address;
    uint32_t passCounter;
    uint32_t skipCount;
};

class BreakpointList {
public:
    BreakpointList();
    // Adds a breakpoint, or gives an existing one the new skip count and
    // restarts its pass counter.
    void Set(uint16_t address, uint32_t skipCount);
    // False when there is no breakpoint at the address.
    bool Clear(uint16_t address);
    // False when the list was empty.
    bool ClearAll();
    // True when the breakpoint at the address stops on this pass.
    bool Hit(uint16_t address) {
        if (!(*present_)[address]) return false;
        return HitListed(address);
    }
    bool Empty() const { return nodes_.empty(); }
    const std::vector<Breakpoint>& Nodes() const { return nodes_; }

private:
    bool HitListed(uint16_t address);
    std::vector<Breakpoint> nodes_;
    std::unique_ptr<std::bitset<0x10000>> present_;
};

}  // namespace velk
