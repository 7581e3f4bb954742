#include "platform/tcp_link.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform {

namespace {
// Room for several of the largest frames the simulators exchange, so a burst of them is one read.
constexpr size_t kReceiveBufferSize = 16384;
// The shortest receive time-out that serves a longer wait in slices.
constexpr int kShortestSliceMs = 1000;

sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}
}  // namespace

TcpConnection::~TcpConnection() {
  if (fd_ >= 0) close(fd_);
}

TcpConnection::TcpConnection(TcpConnection&& other) noexcept
    : fd_(other.fd_), waitMs_(other.waitMs_), in_(std::move(other.in_)), inAt_(other.inAt_), inEnd_(other.inEnd_) {
  other.fd_ = -1;
  other.inAt_ = other.inEnd_ = 0;
}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    waitMs_ = other.waitMs_;
    in_ = std::move(other.in_);
    inAt_ = other.inAt_;
    inEnd_ = other.inEnd_;
    other.fd_ = -1;
    other.inAt_ = other.inEnd_ = 0;
  }
  return *this;
}

bool TcpConnection::Send(const uint8_t* data, size_t n) {
  while (n > 0) {
    const ssize_t sent = send(fd_, data, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool TcpConnection::SetWait(int timeoutMs) {
  timeval wait{};  // zero: for ever
  if (timeoutMs > 0) {
    wait.tv_sec = timeoutMs / 1000;
    wait.tv_usec = (timeoutMs % 1000) * 1000;
  }
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) return false;
  waitMs_ = timeoutMs;
  return true;
}

bool TcpConnection::WaitServes(int timeoutMs) const {
  if (timeoutMs == waitMs_) return true;
  // A longer wait (or one for ever) is taken in slices of the socket's time-out, unless those
  // would be so short that an idle wait keeps waking up.
  return waitMs_ >= kShortestSliceMs && (timeoutMs < 0 || timeoutMs > waitMs_);
}

ReceiveResult TcpConnection::Fill(int timeoutMs) {
  if (in_.empty()) in_.resize(kReceiveBufferSize);
  // The read itself waits, bounded by the socket's receive time-out, so a wait costs one system
  // call. The time-out is set only when the one the socket has cannot serve the wait: a protocol
  // that alternates between a short and a long wait (or one for ever) sets it once, not twice an
  // exchange. A zero time-out only takes what is there.
  if (timeoutMs < 0) timeoutMs = -1;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  int wait = timeoutMs;
  for (;;) {
    // A long wait is set to whole seconds: the next waits, each a little shorter as an exchange's
    // deadline nears, are then served by the same setting.
    const int slice = wait >= kShortestSliceMs ? wait - wait % kShortestSliceMs : wait;
    if (wait != 0 && !WaitServes(wait) && !SetWait(slice)) return ReceiveResult::Failed;
    const ssize_t got = recv(fd_, in_.data(), in_.size(), wait == 0 ? MSG_DONTWAIT : 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (wait == 0 && errno != EINTR) return ReceiveResult::TimedOut;
      if (timeoutMs > 0) {
        // What is left of the wait, rounded up to whole milliseconds.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ReceiveResult::TimedOut;
        wait = static_cast<int>(left);
      }
      continue;
    }
    if (got < 0) return ReceiveResult::Failed;
    if (got == 0) return ReceiveResult::Closed;
    inAt_ = 0;
    inEnd_ = static_cast<size_t>(got);
    return ReceiveResult::Byte;
  }
}

ReceiveResult TcpConnection::ReceiveByte(uint8_t& out, int timeoutMs) {
  if (inAt_ == inEnd_) {
    if (const ReceiveResult r = Fill(timeoutMs); r != ReceiveResult::Byte) return r;
  }
  out = in_[inAt_++];
  return ReceiveResult::Byte;
}

ReceiveResult TcpConnection::Receive(uint8_t* out, size_t n, size_t& count, int timeoutMs) {
  count = 0;
  if (n == 0) return ReceiveResult::Byte;
  if (inAt_ == inEnd_) {
    if (const ReceiveResult r = Fill(timeoutMs); r != ReceiveResult::Byte) return r;
  }
  count = std::min(n, inEnd_ - inAt_);
  std::memcpy(out, in_.data() + inAt_, count);
  inAt_ += count;
  return ReceiveResult::Byte;
}

void TcpConnection::Reset() {
  if (fd_ < 0) return;
  // A zero linger time makes close send a reset rather than the orderly end.
  linger immediate{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
  close(fd_);
  fd_ = -1;
  inAt_ = inEnd_ = 0;
}

void TcpConnection::Shutdown() {
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

TcpListener::~TcpListener() {
  if (fd_ >= 0) close(fd_);
}

int TcpListener::Listen(uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) return errno;
  int on = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = LoopbackAddress(port);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return errno;
  if (listen(fd_, 5) != 0) return errno;
  return 0;
}

int TcpListener::Accept(TcpConnection& connection) {
  for (;;) {
    const int fd = accept(fd_, nullptr, nullptr);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return errno;
    NoDelay(fd);
    connection = TcpConnection(fd);
    // One client per session: nobody else may connect.
    close(fd_);
    fd_ = -1;
    return 0;
  }
}

int TcpListener::Connect(uint16_t port, TcpConnection& connection) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return errno;
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  NoDelay(fd);
  connection = TcpConnection(fd);
  return 0;
}

namespace {
// Connects one socket to the address within the time-out; 0 or the error number.
int ConnectWithin(int fd, const sockaddr* address, socklen_t size, int timeoutMs) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (timeoutMs >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int error = 0;
  if (connect(fd, address, size) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready = 0;
      do {
        ready = poll(&p, 1, timeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) return ETIMEDOUT;
      if (ready < 0) return errno;
      socklen_t length = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  fcntl(fd, F_SETFL, flags);
  return error;
}
}  // namespace

int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, TcpConnection& connection) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    return EHOSTUNREACH;
  }
  int error = EHOSTUNREACH;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    error = ConnectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs);
    if (error == 0) {
      NoDelay(fd);
      connection = TcpConnection(fd);
      break;
    }
    close(fd);
  }
  freeaddrinfo(found);
  return error;
}

bool StandardInputIsTerminal() { return isatty(0) == 1; }

}  // namespace platform
