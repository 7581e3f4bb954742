// Console interrupt (Ctrl+C) delivered to a handler that may only set flags.
#pragma once

namespace platform {

// While an instance lives, an interrupt calls the handler instead of ending the process.
class InterruptScope {
 public:
  explicit InterruptScope(void (*handler)());
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace platform
