// When an exchange over the link must be over: one point in time for the whole exchange, however
// its bytes are split, so a peer that trickles its answer cannot stretch the wait. The clock is
// given, so a test can move time itself instead of waiting.
#pragma once

#include <chrono>

namespace simlink {

using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
};

// The monotonic clock of the machine.
const Clock& SteadyClock();

class Deadline {
 public:
  // timeoutMs from now on the clock; negative: no deadline.
  Deadline(const Clock& clock, int timeoutMs);
  // The earlier of this deadline and timeoutMs from now.
  Deadline Within(int timeoutMs) const;
  // Milliseconds left, rounded up: -1 without a deadline, 0 once it has passed.
  int LeftMs() const;
  bool Passed() const { return LeftMs() == 0; }
  // Now on the deadline's clock.
  TimePoint Now() const { return clock_->Now(); }
  // Moves the deadline later by a time that is not to count against the exchange.
  void Defer(std::chrono::steady_clock::duration by);

 private:
  const Clock* clock_;
  bool bounded_;
  TimePoint at_;
};

}  // namespace simlink
