#include "link/frame.h"

#include <algorithm>
#include <iterator>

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

Received ReceiveBy(platform::TcpConnection& connection, uint8_t* out, size_t n, size_t& got, Deadline& deadline,
                   const WaitHook& hook) {
  got = 0;
  // Bytes already buffered were there before this read began: in time.
  if (connection.Buffered() > 0) {
    connection.Receive(out, n, got, 0);
    return Received::Bytes;
  }
  for (;;) {
    const int left = deadline.LeftMs();
    if (left == 0) return Received::TimedOut;
    const int wait = hook && (left < 0 || left > kWaitSliceMs) ? kWaitSliceMs : left;
    switch (connection.Await(wait)) {
      case platform::ReceiveResult::Byte:
        // A byte that comes after the deadline is too late, whenever the wait for it began; it
        // stays unread, so that the next read finds it as it would had the wait ended first.
        if (deadline.Passed()) return Received::TimedOut;
        connection.Receive(out, n, got, 0);
        return Received::Bytes;
      case platform::ReceiveResult::TimedOut: {
        if (!hook || deadline.Passed()) return Received::TimedOut;
        const TimePoint entered = deadline.Now();
        if (!hook()) return Received::Abandoned;
        // The peer answered while the hook held this thread: the hook's time was not its
        // silence, and the rest of the exchange has what was left when the hook began.
        switch (connection.Receive(out, n, got, 0)) {
          case platform::ReceiveResult::Byte:
            deadline.Defer(deadline.Now() - entered);
            return Received::Bytes;
          case platform::ReceiveResult::TimedOut: break;
          case platform::ReceiveResult::Closed:
          case platform::ReceiveResult::Failed: return Received::Closed;
        }
        break;
      }
      case platform::ReceiveResult::Closed:
      case platform::ReceiveResult::Failed: return Received::Closed;
    }
  }
}

namespace {
// Takes n bytes into out by the deadline: Bytes when all came in time.
Received Take(platform::TcpConnection& connection, uint8_t* out, size_t n, Deadline& deadline,
              const WaitHook& hook) {
  while (n > 0) {
    size_t got = 0;
    if (const Received r = ReceiveBy(connection, out, n, got, deadline, hook); r != Received::Bytes) return r;
    out += got;
    n -= got;
  }
  return Received::Bytes;
}

FrameRead Cut(Received r) { return r == Received::Abandoned ? FrameRead::Abandoned : FrameRead::Cut; }
}  // namespace

FrameRead ReadFrame(platform::TcpConnection& connection, int timeoutMs, size_t maxBody, Bytes& body) {
  Deadline deadline(SteadyClock(), timeoutMs);
  return ReadFrame(connection, deadline, maxBody, body);
}

FrameRead ReadFrame(platform::TcpConnection& connection, Deadline& deadline, size_t maxBody, Bytes& body,
                    const WaitHook& hook) {
  body.clear();
  // The start byte alone first: anything else is refused with nothing more taken.
  uint8_t head[3] = {};
  if (const Received r = Take(connection, head, 1, deadline, hook); r != Received::Bytes) return Cut(r);
  if (head[0] != kStx) return FrameRead::Refused;
  if (const Received r = Take(connection, head + 1, 2, deadline, hook); r != Received::Bytes) return Cut(r);
  // The length tells where the frame ends; the rest is taken as the connection holds it, even
  // when the length is refused, and the codec checks the frame whole.
  const size_t n = (static_cast<size_t>(head[1]) << 8) | head[2];
  Bytes frame(n + kFrameOverhead);
  std::copy(std::begin(head), std::end(head), frame.begin());
  if (const Received r = Take(connection, frame.data() + 3, n + 2, deadline, hook); r != Received::Bytes) return Cut(r);
  return DecodeFrame(frame.data(), frame.size(), maxBody, body);
}

bool FrameWaiting(const platform::TcpConnection& connection) {
  const size_t n = connection.Buffered();
  const uint8_t* at = connection.BufferedData();
  if (n < 3 || at[0] != kStx) return false;
  return n >= ((static_cast<size_t>(at[1]) << 8) | at[2]) + kFrameOverhead;
}

bool SendFrameAfterEnq(platform::TcpConnection& connection, const Bytes& frame, int timeoutMs) {
  uint8_t answer = 0;
  if (connection.Buffered() > 0) {
    connection.ReceiveByte(answer, 0);
    Bytes both;
    both.reserve(frame.size() + 1);
    both.push_back(kEnq);
    both.insert(both.end(), frame.begin(), frame.end());
    if (!connection.Send(both.data(), both.size())) return false;
  } else {
    if (!connection.SendByte(kEnq)) return false;
    if (connection.ReceiveByte(answer, timeoutMs) != platform::ReceiveResult::Byte) return false;
    if (!connection.Send(frame.data(), frame.size())) return false;
  }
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
