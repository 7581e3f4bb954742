// The run list of breakpoints: ascending addresses, each with a skip count and an arrival counter.
// A bit per address lets the run loop reject an address without a search.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// What adding an address that is already listed does to its arrival counter.
enum class ReAddRule {
  KeepArrivals,     // the counter runs on under the new skip count
  RestartArrivals,  // the counter starts again from 0
};

class BreakpointList {
 public:
  explicit BreakpointList(ReAddRule reAdd = ReAddRule::KeepArrivals) : reAdd_(reAdd) {}
  // Sets the skip count of a listed address (its arrival counter as the rule says) or lists a new
  // one.
  bool Add(uint32_t address, uint32_t skip);
  // False when the address was not listed.
  bool Remove(uint32_t address);
  // False when the list was already empty.
  bool ClearAll();
  // One arrival at the address: true when it stops the run (every skip+1-th arrival).
  bool Hit(uint32_t address) {
    if (bits_.empty() || (address >> 6) >= bits_.size()) return false;
    if ((bits_[address >> 6] & (uint64_t{1} << (address & 63))) == 0) return false;
    return HitListed(address);
  }
  uint32_t Count() const { return static_cast<uint32_t>(nodes_.size()); }
  bool Empty() const { return nodes_.empty(); }
  // False when the index is not below the count; the output is then untouched.
  bool At(uint32_t index, uint32_t& address) const;
  bool Contains(uint32_t address) const;
  uint32_t SkipCount(uint32_t address) const;

 private:
  struct Node {
    uint32_t address;
    uint32_t skip;
    uint32_t arrivals;
  };
  bool HitListed(uint32_t address);
  void SetBit(uint32_t address, bool on);

  ReAddRule reAdd_;
  std::vector<Node> nodes_;
  std::vector<uint64_t> bits_;  // one bit per address of the 24-bit space, made with the first node
};

}  // namespace sim
