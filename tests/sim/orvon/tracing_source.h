// A byte source over a vector that records the furthest offset asked for, so a
// decode can be checked against the length it claims.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim/orvon/listing_decoder.h"

namespace orvon {

class TracingSource : public ByteSource {
 public:
  explicit TracingSource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool ByteAt(uint32_t offset, uint8_t& out) override {
    furthest = std::max<int64_t>(furthest, offset);
    if (offset >= bytes_.size()) return false;
    out = bytes_[offset];
    return true;
  }
  int64_t furthest = -1;

 private:
  const std::vector<uint8_t>& bytes_;
};

}  // namespace orvon
