// The link frame codec: a body wrapped as STX, length, body, checksum, ETX, and the reading and
// sending of frames over a connection as both sides of the link do it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/deadline.h"
#include "platform/tcp_link.h"

namespace simlink {

using Bytes = std::vector<uint8_t>;

// The byte that makes the body's byte sum 0 modulo 256.
uint8_t Checksum(const uint8_t* body, size_t length);
// The frame around a body.
Bytes EncodeFrame(const uint8_t* body, size_t length);
inline Bytes EncodeFrame(const Bytes& body) { return EncodeFrame(body.data(), body.size()); }

enum class FrameRead {
  Valid,      // body holds the frame's body
  BadSum,     // read whole, but the checksum or the end byte is wrong; body holds the body
  Refused,    // no STX, or a length below two or above the limit (read to its end)
  Cut,        // the connection closed, or the frame was not whole by the deadline
  Abandoned,  // the wait's hook gave the wait up
};

// What a waiting thread does between the slices of a wait for the peer (a window's thread keeps
// its window alive there); false gives the wait up. Without a hook a wait is one read.
using WaitHook = std::function<bool()>;
// The longest slice of a wait with a hook: how long the waiting thread's own work may wait.
inline constexpr int kWaitSliceMs = 10;

enum class Received { Bytes, TimedOut, Closed, Abandoned };
// Takes what the connection gives (at least one byte, up to n) by the deadline; with a hook, the
// wait goes in slices with the hook between them. `got` is how many came. Bytes that come after
// the deadline are too late (TimedOut) and stay unread for the next read, which takes them as
// bytes already there when it began, in time.
// The deadline counts the peer's silence, not the waiting thread's own work: when bytes are found
// to have come while a hook entered before the deadline ran (a box the user read, a dialog left
// open past the deadline), the time the hook ran is given back to the deadline, so that they and
// every later read of the exchange are judged as if the hook had taken no time. A peer that said
// nothing while the hook ran gets nothing back.
Received ReceiveBy(platform::TcpConnection& connection, uint8_t* out, size_t n, size_t& got, Deadline& deadline,
                   const WaitHook& hook);

// Checks a whole frame held in memory; the body is copied out when it is Valid or BadSum.
FrameRead DecodeFrame(const uint8_t* frame, size_t length, size_t maxBody, Bytes& body);

// Reads one frame whole however the peer's bytes are split or glued to the next: STX, the length,
// then length + 2 bytes, taken as the connection's reads give them, so a frame's bytes are never
// taken for control bytes and bytes behind it stay for the next read. The whole frame must be in
// by the deadline: a byte that comes later is too late, however soon after the one before it
// (the deadline moved on by a hook's time as ReceiveBy says).
FrameRead ReadFrame(platform::TcpConnection& connection, Deadline& deadline, size_t maxBody, Bytes& body,
                    const WaitHook& hook = {});
// The same with a deadline of timeoutMs from now on the machine's clock.
FrameRead ReadFrame(platform::TcpConnection& connection, int timeoutMs, size_t maxBody, Bytes& body);

// True when a whole frame already waits in the connection's buffer (a client that sent its frame
// with the ENQ): the server can then answer the ENQ and the frame in one send.
bool FrameWaiting(const platform::TcpConnection& connection);

// A server's reply: ENQ, the peer's answer byte (any byte lets the frame go), the frame, and the
// peer's ACK; false when the connection failed or the frame was not acknowledged. When the answer
// byte is already there (sent ahead with DC1), ENQ and frame go in one send.
bool SendFrameAfterEnq(platform::TcpConnection& connection, const Bytes& frame, int timeoutMs);

// Numbers in request and reply data are big-endian; n from 1 to 4.
uint32_t GetBigEndian(const uint8_t* data, int n);
void PutBigEndian(uint8_t* destination, uint32_t value, int n);

}  // namespace simlink
