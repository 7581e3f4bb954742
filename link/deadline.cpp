/*
 * Turns a time-out into a fixed end point on a given clock, which LeftMs measures against afresh
 * at each call; Within makes a tighter copy and Defer moves the point later.
 */
#include "link/deadline.h"

#include <algorithm>
#include <limits>

namespace simlink {

namespace {
class Steady final : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

const Clock& SteadyClock() {
  static const Steady clock;
  return clock;
}

Deadline::Deadline(const Clock& clock, int timeoutMs)
    : clock_(&clock), bounded_(timeoutMs >= 0), at_(clock.Now() + std::chrono::milliseconds(std::max(timeoutMs, 0))) {}

Deadline Deadline::Within(int timeoutMs) const {
  Deadline d(*clock_, timeoutMs);
  // An unbounded deadline never wins: with 300 ms left here, Within(-1) and Within(500) both end
  // in 300.
  if (bounded_ && (!d.bounded_ || at_ < d.at_)) {
    d.bounded_ = true;
    d.at_ = at_;
  }
  return d;
}

void Deadline::Defer(std::chrono::steady_clock::duration by) {
  if (bounded_ && by.count() > 0) at_ += by;
}

int Deadline::LeftMs() const {
  if (!bounded_) return -1;
  // Rounding up makes 0.2 ms count as 1, so 0 is returned only once the time has run out.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - clock_->Now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max()));
}

}  // namespace simlink
