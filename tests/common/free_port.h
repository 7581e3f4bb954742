// A loopback port for a test's simulator or server that no other test program
// is given while this one runs.
//
// Test programs run side by side, and a port merely free at the moment of
// asking can be handed to two of them before either server binds it; the
// second one's client then talks to the first one's simulator. So every port
// is reserved: a socket in the kernel's abstract namespace named after the
// port is bound, which only one process can do, and held until the process
// ends (the kernel lets go of it however the process ends). The ports come
// from below the range the kernel takes local ports of outgoing connections
// from, so that no connection takes one between its reservation and the
// server's start, and below 32768, so that the device database's 16-bit port
// column holds each of them.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace simtest {

namespace portdetail {

// The lowest port handed out and the one past the highest the database holds.
inline constexpr unsigned kFirstTestPort = 10000;
inline constexpr unsigned kDatabasePortLimit = 32768;

// One past the highest port handed out: the start of the kernel's range of
// local ports when that lies inside ours.
inline unsigned PortLimit() {
  unsigned low = 0, high = 0;
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  if (range >> low >> high && low > kFirstTestPort && low < kDatabasePortLimit) return low;
  return kDatabasePortLimit;
}

// Binds the port's name in the abstract namespace: true when this process now
// holds it. The socket stays open (and out of started programs) for good.
inline bool Reserve(unsigned port) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un name{};
  name.sun_family = AF_UNIX;
  const std::string text = "norvane-test-port-" + std::to_string(port);
  text.copy(name.sun_path + 1, sizeof name.sun_path - 2);
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&name), size) != 0) {
    close(fd);
    return false;
  }
  return true;
}

// True when nothing on this machine (a program outside the tests, a server
// of an earlier run still going) has the loopback port bound.
inline bool Unbound(unsigned port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

}  // namespace portdetail

// A port reserved for this process, different at every call: a test that
// starts two servers asks twice.
inline uint16_t FreePort() {
  using namespace portdetail;
  static std::mutex mutex;
  const std::lock_guard<std::mutex> hold(mutex);
  const unsigned count = PortLimit() - kFirstTestPort;
  // Each process starts somewhere else, so that programs starting together
  // seldom try the same numbers.
  static unsigned next = [] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(now.tv_nsec);
  }();
  for (unsigned tried = 0; tried < count; ++tried) {
    const unsigned port = kFirstTestPort + next++ % count;
    if (Reserve(port)) {
      // Reserved now, so no other test program tries it; taken by someone
      // else, it stays reserved and unused.
      if (Unbound(port)) return static_cast<uint16_t>(port);
    }
  }
  std::fprintf(stderr, "no loopback port left to reserve for a test\n");
  std::abort();
}

}  // namespace simtest
