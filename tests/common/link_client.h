// The link client of the library (link/client.h) as the simulators' link tests drive it: starts
// the simulator on a free loopback port, and answers each exchange with the bytes that came, so a
// test can compare them; 0xEE stands for no answer, 0xEF for a reply frame that did not check.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/client.h"

namespace simtest {

using Bytes = simlink::Bytes;

inline Bytes Frame(const Bytes& body) { return simlink::EncodeFrame(body); }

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
    if (Request(cls, command, data) != simlink::kAck) return {kNoAnswer};
    return Execute();
  }
  // SYN: an empty result for a SYN answer, else the reply body that came.
  Bytes Poll();
  // SYN until a report comes: its body, or empty when none came within a minute (a busy machine
  // slows the simulator's run, so the wait is counted in time, not in polls).
  Bytes AwaitReport();
  // CAN and the reply body.
  Bytes Cancel();
  bool SendByte(uint8_t b) { return client_.SendByte(b) == simlink::LinkError::None; }
  // Bytes as given, in one send.
  bool SendBytes(const Bytes& bytes) { return client_.SendBytes(bytes.data(), bytes.size()) == simlink::LinkError::None; }
  bool ReadByte(uint8_t& b, int timeoutMs = 5000) { return client_.ReadByte(b, timeoutMs) == simlink::LinkError::None; }
  void Disconnect() { client_.Close(); }
  // Breaks the connection with a reset: the simulator's next receive fails.
  void Reset() { client_.Reset(); }
  // Waits for the simulator to end; its exit code (-1000 when it had to be killed).
  int WaitExit(int timeoutMs = 5000);

  static constexpr uint8_t kNoAnswer = 0xEE;
  static constexpr uint8_t kBadFrame = 0xEF;

 private:
  Bytes Body(simlink::LinkError error, const Bytes& body) const;
  simlink::Client client_;
  pid_t pid_ = -1;
};

}  // namespace simtest
