// A clock for the link's deadlines that only moves when the test moves it, so a test of a slow
// peer takes no real time: the peer's script moves the clock before each byte it sends.
#pragma once

#include <atomic>
#include <chrono>

#include "link/deadline.h"

namespace simtest {

class ManualClock final : public simlink::Clock {
 public:
  simlink::TimePoint Now() const override { return start_ + std::chrono::milliseconds(elapsedMs_.load()); }
  void Advance(std::chrono::milliseconds by) { elapsedMs_ += by.count(); }

 private:
  const simlink::TimePoint start_ = std::chrono::steady_clock::now();
  std::atomic<long long> elapsedMs_{0};
};

}  // namespace simtest
