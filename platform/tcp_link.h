// One TCP connection: a server listens on the loopback interface and accepts a single client, a
// client connects to a host within a time-out, and both move bytes with time-outs. The
// simulators' link servers and the link client sit on this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Closed: the peer ended the connection in order; Failed: the receive itself failed (e.g. the
// connection was reset).
enum class ReceiveResult { Byte, TimedOut, Closed, Failed };

// Receives through a buffer: one read of the socket takes all it holds (up to the buffer's size),
// and later receives are served from what that read left over, so a frame sent in one piece costs
// one read however its bytes are taken.
class TcpConnection {
 public:
  TcpConnection() = default;
  explicit TcpConnection(int fd) : fd_(fd) {}
  ~TcpConnection();
  TcpConnection(TcpConnection&& other) noexcept;
  TcpConnection& operator=(TcpConnection&& other) noexcept;
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Sends all n bytes; false when the connection failed.
  bool Send(const uint8_t* data, size_t n);
  bool SendByte(uint8_t b) { return Send(&b, 1); }
  // Waits up to the time (negative: for ever) for one byte.
  ReceiveResult ReceiveByte(uint8_t& out, int timeoutMs);
  // Waits up to the time (negative: for ever) for bytes and takes up to n of them into out:
  // those an earlier read left over, else what one read gives; count is how many (Byte when at
  // least one came).
  ReceiveResult Receive(uint8_t* out, size_t n, size_t& count, int timeoutMs);
  // Waits up to the time (negative: for ever) for bytes without taking any: Byte when some are
  // buffered, for a caller that decides only after the wait whether it takes them.
  ReceiveResult Await(int timeoutMs) { return Buffered() > 0 ? ReceiveResult::Byte : Fill(timeoutMs); }
  // The bytes an earlier read left over, which the next receives take without waiting.
  size_t Buffered() const { return inEnd_ - inAt_; }
  const uint8_t* BufferedData() const { return in_.data() + inAt_; }
  // Drops the connection at once with a reset instead of an orderly end: the peer's next
  // receive fails.
  void Reset();
  // Ends both directions at once without giving up the socket: a receive waiting on another
  // thread returns (Closed) at once. Safe from any thread while the connection stays open.
  void Shutdown();

 private:
  // One read of the socket into the empty buffer, after waiting up to the time for bytes.
  ReceiveResult Fill(int timeoutMs);
  // Sets the socket's receive time-out; false when that failed.
  bool SetWait(int timeoutMs);
  // True when the socket's receive time-out, as set, can bound a wait of that time.
  bool WaitServes(int timeoutMs) const;

  int fd_ = -1;
  int waitMs_ = -1;          // the socket's receive time-out as last set (a new socket's: for ever)
  std::vector<uint8_t> in_;  // bytes read from the socket, not yet taken from inAt_ to inEnd_
  size_t inAt_ = 0;
  size_t inEnd_ = 0;
};

class TcpListener {
 public:
  ~TcpListener();
  // Binds 127.0.0.1 on the port and listens; 0, or the error number of the step that failed.
  int Listen(uint16_t port);
  // Accepts one connection with small writes sent at once; 0 or the error number.
  int Accept(TcpConnection& connection);
  // Connects to 127.0.0.1 on the port (for clients); 0 or the error number.
  static int Connect(uint16_t port, TcpConnection& connection);

 private:
  int fd_ = -1;
};

// Connects to the host (a name or a dotted address) on the port within the time-out (negative:
// the system's own); 0, or the error number (ETIMEDOUT when the time ran out).
int ConnectTcp(const std::string& host, uint16_t port, int timeoutMs, TcpConnection& connection);

// True when standard input is an interactive terminal.
bool StandardInputIsTerminal();

}  // namespace platform
