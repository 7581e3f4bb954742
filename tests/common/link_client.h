// A client of the simulator link as the IDE's target connection drives it: starts the simulator
// on a free loopback port, greets it, sends request frames and reads replies.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tcp_link.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& body);

class LinkClient {
 public:
  // Starts `program <port> arguments...` on a free port and connects; its output goes to the
  // named file.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& outputFile);
  ~LinkClient();
  // The greeting line and the two answer bytes.
  Bytes Handshake();
  // ENQ, the frame (possibly in pieces), and the server's answer byte (ACK or NAK); 0xEE when
  // none comes within the time.
  uint8_t SendRequest(const Bytes& frame, size_t pieceSize = 0, int answerTimeoutMs = 5000);
  uint8_t Request(uint8_t cls, uint8_t command, const Bytes& data = {});
  // DC1 and the reply body.
  Bytes Execute();
  Bytes Call(uint8_t cls, uint8_t command, const Bytes& data = {}) {
    if (Request(cls, command, data) != 0x06) return {0xEE};
    return Execute();
  }
  // SYN: an empty result for a SYN answer, else the reply body that came.
  Bytes Poll();
  // CAN and the reply body.
  Bytes Cancel();
  bool SendByte(uint8_t b) { return connection_.SendByte(b); }
  bool ReadByte(uint8_t& b, int timeoutMs = 5000) {
    return connection_.ReceiveByte(b, timeoutMs) == platform::ReceiveResult::Byte;
  }
  void Disconnect() { connection_ = platform::TcpConnection(); }
  // Breaks the connection with a reset: the simulator's next receive fails.
  void Reset() { connection_.Reset(); }
  // Waits for the simulator to end; its exit code (-1000 when it had to be killed).
  int WaitExit(int timeoutMs = 5000);

 private:
  Bytes ReadReplyFrame();
  platform::TcpConnection connection_;
  pid_t pid_ = -1;
};

}  // namespace simtest
