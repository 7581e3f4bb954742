#include "platform/interrupt.h"

#include <signal.h>

namespace platform {

namespace {
void (*volatile g_handler)() = nullptr;
void OnSignal(int) {
  if (g_handler != nullptr) g_handler();
}
}  // namespace

struct InterruptScope::Saved {
  struct sigaction previous;
};

InterruptScope::InterruptScope(void (*handler)()) : saved_(new Saved{}) {
  g_handler = handler;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A console read that the interrupt breaks into goes on instead of failing as end of input.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &saved_->previous);
}

InterruptScope::~InterruptScope() {
  sigaction(SIGINT, &saved_->previous, nullptr);
  g_handler = nullptr;
  delete saved_;
}

}  // namespace platform
