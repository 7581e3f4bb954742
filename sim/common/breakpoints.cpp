/*
 * Keeps breakpoints in a vector sorted by address and found by binary search, beside a bitmap that
 * marks the listed addresses below 2^24. Listing and removal must change both, because the inline
 * arrival test asks the bitmap first and reaches the counters only through a set bit.
 */
#include "sim/common/breakpoints.h"

#include <algorithm>

namespace sim {

namespace {
constexpr uint32_t kFilteredAddresses = 1u << 24;
}

void BreakpointList::SetBit(uint32_t address, bool on) {
  if (address >= kFilteredAddresses) return;
  if (bits_.empty()) bits_.assign(kFilteredAddresses / 64, 0);
  // The upper address bits pick the word and the low six the bit: address 0x45 is bit 5 of word 1.
  const uint64_t bit = uint64_t{1} << (address & 63);
  if (on) bits_[address >> 6] |= bit; else bits_[address >> 6] &= ~bit;
}

bool BreakpointList::Add(uint32_t address, uint32_t skip) {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), address,
                             [](const Node& n, uint32_t a) { return n.address < a; });
  if (it != nodes_.end() && it->address == address) {
    it->skip = skip;
    if (reAdd_ == ReAddRule::RestartArrivals) it->arrivals = 0;
    return true;
  }
  nodes_.insert(it, Node{address, skip, 0});
  SetBit(address, true);
  return true;
}

bool BreakpointList::Remove(uint32_t address) {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), address,
                             [](const Node& n, uint32_t a) { return n.address < a; });
  if (it == nodes_.end() || it->address != address) return false;
  nodes_.erase(it);
  SetBit(address, false);
  return true;
}

bool BreakpointList::ClearAll() {
  if (nodes_.empty()) return false;
  // Clears just the listed bits, which spares a pass over all 262144 words; the bitmap stays
  // allocated.
  for (const Node& n : nodes_) SetBit(n.address, false);
  nodes_.clear();
  return true;
}

bool BreakpointList::HitListed(uint32_t address) {
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), address,
                             [](const Node& n, uint32_t a) { return n.address < a; });
  if (it == nodes_.end() || it->address != address) return false;
  // With skip 2 the counter goes from 0 to 1, then to 2, and the third arrival matches, stops the
  // run and starts the count again from 0.
  if (it->arrivals == it->skip) {
    it->arrivals = 0;
    return true;
  }
  ++it->arrivals;
  return false;
}

bool BreakpointList::At(uint32_t index, uint32_t& address) const {
  if (index >= nodes_.size()) return false;
  address = nodes_[index].address;
  return true;
}

bool BreakpointList::Contains(uint32_t address) const {
  return std::any_of(nodes_.begin(), nodes_.end(), [&](const Node& n) { return n.address == address; });
}

uint32_t BreakpointList::SkipCount(uint32_t address) const {
  for (const Node& n : nodes_) {
    if (n.address == address) return n.skip;
  }
  return 0;
}

}  // namespace sim
