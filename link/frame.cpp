#include "link/frame.h"

#include "link/protocol.h"

namespace simlink {

uint8_t Checksum(const uint8_t* body, size_t length) {
  uint8_t sum = 0;
  for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + body[i]);
  return static_cast<uint8_t>(-sum);
}

Bytes EncodeFrame(const uint8_t* body, size_t length) {
  Bytes frame;
  frame.reserve(length + kFrameOverhead);
  frame.push_back(kStx);
  frame.push_back(static_cast<uint8_t>(length >> 8));
  frame.push_back(static_cast<uint8_t>(length));
  frame.insert(frame.end(), body, body + length);
  frame.push_back(Checksum(body, length));
  frame.push_back(kEtx);
  return frame;
}

FrameRead DecodeFrame(const uint8_t* frame, size_t length, size_t maxBody, Bytes& body) {
  body.clear();
  if (length < 3) return FrameRead::Cut;
  if (frame[0] != kStx) return FrameRead::Refused;
  const size_t n = (static_cast<size_t>(frame[1]) << 8) | frame[2];
  if (length < n + kFrameOverhead) return FrameRead::Cut;
  if (n < 2 || n > maxBody) return FrameRead::Refused;
  body.assign(frame + 3, frame + 3 + n);
  const bool sound = Checksum(body.data(), n) == frame[3 + n] && frame[4 + n] == kEtx;
  return sound ? FrameRead::Valid : FrameRead::BadSum;
}

FrameRead ReadFrame(platform::TcpConnection& connection, int timeoutMs, size_t maxBody, Bytes& body) {
  body.clear();
  auto next = [&](uint8_t& b) { return connection.ReceiveByte(b, timeoutMs) == platform::ReceiveResult::Byte; };
  uint8_t stx = 0, high = 0, low = 0;
  if (!next(stx)) return FrameRead::Cut;
  if (stx != kStx) return FrameRead::Refused;
  if (!next(high) || !next(low)) return FrameRead::Cut;
  const size_t n = (static_cast<size_t>(high) << 8) | low;
  const bool fits = n >= 2 && n <= maxBody;
  // The body, checksum and end byte are read even when the length is refused.
  uint8_t sum = 0, b = 0;
  for (size_t i = 0; i < n + 2; ++i) {
    if (!next(b)) {
      body.clear();
      return FrameRead::Cut;
    }
    if (!fits) continue;
    if (i < n) body.push_back(b);
    if (i <= n) sum = static_cast<uint8_t>(sum + b);
  }
  if (!fits) return FrameRead::Refused;
  return sum == 0 && b == kEtx ? FrameRead::Valid : FrameRead::BadSum;
}

bool SendFrameAfterEnq(platform::TcpConnection& connection, const Bytes& frame, int timeoutMs) {
  if (!connection.SendByte(kEnq)) return false;
  uint8_t answer = 0;
  if (connection.ReceiveByte(answer, timeoutMs) != platform::ReceiveResult::Byte) return false;
  if (!connection.Send(frame.data(), frame.size())) return false;
  return connection.ReceiveByte(answer, timeoutMs) == platform::ReceiveResult::Byte && answer == kAck;
}

uint32_t GetBigEndian(const uint8_t* data, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = (value << 8) | data[i];
  return value;
}

void PutBigEndian(uint8_t* destination, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) destination[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
}

}  // namespace simlink
