// A stalled link peer as a test holds it: the simulator stopped (SIGSTOP) while a request to it is
// under way, then let go on (SIGCONT). The test knows the request has surely gone when the
// stopped peer's socket holds bytes it has not read: the system's table of TCP connections
// (/proc/net/tcp) shows them in the receive queue of the connection whose local port is the
// peer's listening port. A stopped peer reads nothing, so the queue only grows until it goes on.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "sim/common/hold_point.h"

namespace simtest {

// Bytes received and not yet read on the established loopback connections whose local port (or,
// with `remote`, whose remote port) is the one given: the server's side of its clients'
// connections, or the clients' side of their connections to it.
inline size_t UnreadBytesAtPort(uint16_t port, bool remote = false) {
  constexpr const char* kEstablished = "01";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  size_t unread = 0;
  while (std::getline(table, line)) {
    // "sl local_address rem_address st tx_queue:rx_queue ..."
    std::istringstream fields(line);
    std::string slot, local, remoteAddress, state, queues;
    if (!(fields >> slot >> local >> remoteAddress >> state >> queues)) continue;
    const std::string& address = remote ? remoteAddress : local;
    const size_t colon = address.find(':');
    const size_t queueColon = queues.find(':');
    if (colon == std::string::npos || queueColon == std::string::npos || state != kEstablished) continue;
    if (std::stoul(address.substr(colon + 1), nullptr, 16) != port) continue;
    unread += std::stoul(queues.substr(queueColon + 1), nullptr, 16);
  }
  return unread;
}

// Waits until the process, let go on, has taken every byte its clients sent to its port and waits
// for more (its link thread sleeps): it has answered what was asked. False when it did not within
// the time (a bound far past any wait that matters, never a measure).
inline bool WaitUntilAnswered(pid_t pid, uint16_t port, int withinMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    const char state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
    if (state == 'S' && UnreadBytesAtPort(port) == 0) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Waits until a client of the peer listening on the port holds bytes from it it has not read (the
// peer's answer has come). False when none came within the time (a bound far past any wait that
// matters, never a measure).
inline bool WaitForUnreadAnswer(uint16_t port, int withinMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
  while (UnreadBytesAtPort(port, true) == 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the peer listening on the port holds more unread bytes than `before` (taken once it
// stood): a request sent to it since is under way. Bytes already there when it stopped may be the
// end of an earlier exchange (a last acknowledgement the peer had not read yet), so only more
// count. False when none came within the time (a bound far past any wait that matters, never a
// measure).
inline bool WaitForHeldRequest(uint16_t port, size_t before, int withinMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
  while (UnreadBytesAtPort(port) <= before) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Stops the process and waits until the stop has been taken (it stands), so that nothing it does
// afterwards can answer a request sent from now on.
inline bool StopProcess(pid_t pid) {
  if (kill(pid, SIGSTOP) != 0) return false;
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT) == 0;
}

// Lets a stopped process go on.
inline bool ContinueProcess(pid_t pid) { return kill(pid, SIGCONT) == 0; }

// The simulators started while one lives stop themselves at a hold point of theirs
// (sim/common/hold_point.h), the variable set to the value.
class HoldPoint {
 public:
  HoldPoint(const char* variable, const std::string& value) : variable_(variable) {
    setenv(variable_, value.c_str(), 1);
  }
  ~HoldPoint() { End(); }
  HoldPoint(const HoldPoint&) = delete;
  HoldPoint& operator=(const HoldPoint&) = delete;
  // Simulators started from now on are not held.
  void End() { unsetenv(variable_); }

 private:
  const char* variable_;
};

// At their nth memory write, before answering it: a transfer held at a fixed point, whatever the
// load.
class HoldAtWrite : public HoldPoint {
 public:
  explicit HoldAtWrite(int n) : HoldPoint(sim::kHoldAtWriteVariable, std::to_string(n)) {}
};

// Once the client's greeting came, before answering it: a connect held while it waits for the
// answer.
class HoldAtGreeting : public HoldPoint {
 public:
  HoldAtGreeting() : HoldPoint(sim::kHoldAtGreetingVariable, "1") {}
};

// Once they have answered their nth request that starts a run: the client takes the target to be
// running, and no poll of its is answered while the simulator stands.
class HoldAfterRun : public HoldPoint {
 public:
  explicit HoldAfterRun(int n) : HoldPoint(sim::kHoldAfterRunVariable, std::to_string(n)) {}
};

// Before they listen on their port: a simulator started late, as a loaded machine starts it, while
// the client keeps trying to reach it.
class HoldBeforeListening : public HoldPoint {
 public:
  HoldBeforeListening() : HoldPoint(sim::kHoldBeforeListeningVariable, "1") {}
};

// Waits until the process (a child of this one) stands stopped, as one that stopped itself at its
// hold point does. False when it did not within the time (a bound far past any wait that matters,
// never a measure).
inline bool WaitUntilStopped(pid_t pid, int withinMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A held (stopped) process stalled past a client's time-out while the client goes on sending: the
// client's clock moved past its time-out (`pastTheTimeOut`) and the process let go in a burst, over
// and over until `lost()`. The first byte the process sends for an exchange begun before a move
// comes too late, whenever that exchange began; it stands stopped on return. The bound is far past
// any wait that matters, never a measure.
template <typename Advance, typename Lost>
inline bool StallPastTheTimeOut(pid_t pid, Advance pastTheTimeOut, Lost lost, int withinMs = 60000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
  while (!lost()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pastTheTimeOut();
    // A process that cannot be stopped again has ended: the client closed the link as it found
    // it lost, and the process ended by the close within the burst; the loss is being told.
    if (!ContinueProcess(pid) || !StopProcess(pid)) {
      while (!lost() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return lost();
    }
  }
  return true;
}

// A peer that stalls past the time-out while a client polls it on a thread of its own (a run's
// watcher): the peer, stopped, is let go on with `pastTheTimeOut` (the client's clock moved past
// its time-out) once a poll is under way, until `lost` (the client found the link lost). A poll
// under way is one whose bytes wait unread, or one sent just before the stop that the peer took
// and had not answered yet; which of the two cannot be seen, so when a round finds neither, it
// stops the peer again and tries once more. The bounds only choose between rounds.
template <typename Advance, typename Lost>
inline bool StallPollsPastTheTimeOut(pid_t pid, uint16_t port, Advance pastTheTimeOut, Lost lost) {
  constexpr int kRounds = 50;
  constexpr int kPollWithinMs = 1000;
  constexpr int kLostWithinMs = 2000;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0 && !StopProcess(pid)) return false;
    const size_t before = UnreadBytesAtPort(port);
    if (before == 0) WaitForHeldRequest(port, 0, kPollWithinMs);
    pastTheTimeOut();
    ContinueProcess(pid);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLostWithinMs);
    while (!lost() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (lost()) return true;
  }
  return false;
}

}  // namespace simtest
