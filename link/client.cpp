/*
 * Drives the client's side of the simulator link over one connection. Call joins the two halves of
 * a request: SendRequestFrame delivers the frame and collects two answers, then Execute asks for
 * the reply and reads it. Poll and Cancel are exchanges of their own that end in the same reply
 * frame reading. Control bytes come in through ReadByte, which keeps the last one for LastByte(),
 * while reply frames go through TakeReplyFrame. Steps that are handed a Deadline draw on the same
 * remaining time, and the first error ends the exchange.
 */
#include "link/client.h"

namespace simlink {

namespace {
// Any body a 16-bit length can give: the client takes what the server sends.
constexpr size_t kLargestBody = 0xFFFF;
}  // namespace

const char* Describe(LinkError error) {
  switch (error) {
    case LinkError::None: return "no error";
    case LinkError::NotConnected: return "not connected";
    case LinkError::ConnectFailed: return "the simulator could not be reached";
    case LinkError::TimedOut: return "the simulator did not answer in time";
    case LinkError::Closed: return "the connection was closed";
    case LinkError::Refused: return "the simulator refused the request";
    case LinkError::Unexpected: return "the simulator answered out of turn";
    case LinkError::BadFrame: return "a reply frame did not check";
    case LinkError::BadHandshake: return "the simulator's greeting answer was wrong";
    case LinkError::Abandoned: return "the wait for the simulator was given up";
  }
  return "unknown error";
}

namespace {
// Three data bytes make a body of 5 and a frame of 10, since the frame adds a start byte, two
// length bytes, a checksum and an end byte. The length field has 16 bits, so data may hold at most
// 65533 bytes.
Bytes RequestFrame(uint8_t cls, uint8_t command, const Bytes& data) {
  Bytes body;
  body.reserve(data.size() + 2);
  body.push_back(cls);
  body.push_back(command);
  body.insert(body.end(), data.begin(), data.end());
  return EncodeFrame(body);
}
}  // namespace

// A body of exactly two bytes is a whole reply with empty data. When the body is too short, reply
// is left untouched.
bool ParseReply(const Bytes& body, Reply& reply) {
  if (body.size() < 2) return false;
  reply.status = body[0];
  reply.second = body[1];
  reply.data.assign(body.begin() + 2, body.end());
  return true;
}

bool ParseStopReport(const Bytes& body, StopReport& report) {
  if (body.size() != kStopReportLength || body[1] != kStopReportMark) return false;
  report.status = body[0];
  // The program counter comes high byte first: 0x12 then 0x34 gives 0x1234.
  report.pc = static_cast<uint16_t>(GetBigEndian(body.data() + 2, 2));
  return true;
}

LinkError Client::Connect(const std::string& host, uint16_t port, int timeoutMs) {
  // The old connection is dropped even when the new attempt fails. The time-out is passed on as
  // given: a negative one is not replaced by the client's own, as DeadlineIn would do.
  Close();
  return platform::ConnectTcp(host, port, timeoutMs, connection_) == 0 ? LinkError::None : LinkError::ConnectFailed;
}

LinkError Client::SendByte(uint8_t b) { return SendBytes(&b, 1); }

LinkError Client::SendTogether(const uint8_t* first, size_t n, const uint8_t* second, size_t m) {
  if (!connection_.Valid()) return LinkError::NotConnected;
  // The tap is called before the send, so it also sees bytes whose send then fails.
  if (tap_) {
    tap_(true, first, n);
    tap_(true, second, m);
  }
  Bytes both(first, first + n);
  both.insert(both.end(), second, second + m);
  return connection_.Send(both.data(), both.size()) ? LinkError::None : LinkError::Closed;
}

LinkError Client::SendBytes(const uint8_t* data, size_t n) {
  if (!connection_.Valid()) return LinkError::NotConnected;
  if (tap_) tap_(true, data, n);
  return connection_.Send(data, n) ? LinkError::None : LinkError::Closed;
}

LinkError Client::ReadByte(uint8_t& b, int timeoutMs) {
  Deadline deadline = DeadlineIn(timeoutMs);
  return ReadByte(b, deadline);
}

// The stored last byte changes only when a byte arrives, so after a time-out LastByte() still
// gives an earlier one. A byte that comes too late stays unread, and the next read takes it.
LinkError Client::ReadByte(uint8_t& b, Deadline& deadline) {
  if (!connection_.Valid()) return LinkError::NotConnected;
  size_t got = 0;
  switch (ReceiveBy(connection_, &b, 1, got, deadline, hook_)) {
    case Received::Bytes:
      lastByte_ = b;
      if (tap_) tap_(false, &b, 1);
      return LinkError::None;
    case Received::TimedOut: return LinkError::TimedOut;
    case Received::Abandoned: return LinkError::Abandoned;
    case Received::Closed: return LinkError::Closed;
  }
  return LinkError::Closed;
}

// On Unexpected the byte that came instead has been consumed and can be had from LastByte().
LinkError Client::Expect(uint8_t wanted, Deadline& deadline) {
  uint8_t b = 0;
  if (const LinkError e = ReadByte(b, deadline); e != LinkError::None) return e;
  return b == wanted ? LinkError::None : LinkError::Unexpected;
}

LinkError Client::Handshake(const std::string& greeting, Bytes* answer) {
  const std::string line = greeting + static_cast<char>(kCr);
  if (const LinkError e = SendBytes(reinterpret_cast<const uint8_t*>(line.data()), line.size()); e != LinkError::None) {
    return e;
  }
  // The time starts once the greeting is sent and covers both bytes. Both are read before either
  // is judged, so answer is filled for a wrong greeting answer too, but not when a byte is
  // missing.
  Deadline deadline = DeadlineIn();
  uint8_t first = 0, end = 0;
  if (const LinkError e = ReadByte(first, deadline); e != LinkError::None) return e;
  if (const LinkError e = ReadByte(end, deadline); e != LinkError::None) return e;
  if (answer != nullptr) *answer = {first, end};
  return first == kHandshakeAnswer && end == kCr ? LinkError::None : LinkError::BadHandshake;
}

LinkError Client::Announce() {
  Deadline deadline = DeadlineIn();
  return Announce(deadline);
}

LinkError Client::Announce(Deadline& deadline) {
  if (const LinkError e = SendByte(kEnq); e != LinkError::None) return e;
  return Expect(kAck, deadline);
}

LinkError Client::ReadFrameAnswer(int timeoutMs) {
  Deadline deadline = DeadlineIn(timeoutMs);
  return ReadFrameAnswer(deadline);
}

LinkError Client::ReadFrameAnswer(Deadline& deadline) {
  uint8_t b = 0;
  if (const LinkError e = ReadByte(b, deadline); e != LinkError::None) return e;
  if (b == kAck) return LinkError::None;
  return b == kNak ? LinkError::Refused : LinkError::Unexpected;
}

LinkError Client::SendRequestFrame(const Bytes& frame, int answerTimeoutMs) {
  Deadline deadline = DeadlineIn(answerTimeoutMs);
  return SendRequestFrame(frame, deadline);
}

LinkError Client::SendRequestFrame(const Bytes& frame, Deadline& deadline) {
  // A server answers ENQ with ACK whatever follows, so the frame goes with the ENQ: the server
  // finds it when it looks, and the two answers come back in one turn instead of two.
  const uint8_t enq = kEnq;
  if (const LinkError e = SendTogether(&enq, 1, frame.data(), frame.size()); e != LinkError::None) return e;
  // The two answers are told apart by position: a NAK here, in answer to the ENQ, is Unexpected,
  // while a NAK to the frame that follows is Refused.
  if (const LinkError e = Expect(kAck, deadline); e != LinkError::None) return e;
  return ReadFrameAnswer(deadline);
}

LinkError Client::SendRequest(uint8_t cls, uint8_t command, const Bytes& data) {
  return SendRequestFrame(RequestFrame(cls, command, data));
}

LinkError Client::ReceiveReplyFrame(Bytes& body, Deadline& deadline) {
  if (const LinkError e = SendByte(kAck); e != LinkError::None) return e;
  return TakeReplyFrame(body, deadline);
}

LinkError Client::TakeReplyFrame(Bytes& body, Deadline& deadline) {
  const FrameRead got = ReadFrame(connection_, deadline, kLargestBody, body, hook_);
  // Without a whole frame there is nothing to acknowledge, so these two returns send neither ACK
  // nor NAK.
  if (got == FrameRead::Cut) return LinkError::TimedOut;
  if (got == FrameRead::Abandoned) return LinkError::Abandoned;
  const bool sound = got == FrameRead::Valid;
  // ReadFrame hands back only the body, so a valid frame is encoded again for the tap, which gives
  // the same bytes. With a wrong checksum or end byte the tap gets the bare body; a refused frame
  // leaves body empty and is not shown.
  if (tap_ && (sound || !body.empty())) {
    const Bytes seen = sound ? EncodeFrame(body) : body;
    tap_(false, seen.data(), seen.size());
  }
  // A failed send of the answer decides the result, even though body may already hold a valid
  // reply.
  if (const LinkError e = SendByte(sound ? kAck : kNak); e != LinkError::None) return e;
  return sound ? LinkError::None : LinkError::BadFrame;
}

LinkError Client::Execute(Bytes& body, int timeoutMs) {
  Deadline deadline = DeadlineIn(timeoutMs);
  return Execute(body, deadline);
}

LinkError Client::Execute(Bytes& body, Deadline& deadline) {
  body.clear();
  // DC1 is always answered with ENQ and a reply frame, and the server lets its frame go on any
  // byte after its ENQ: the ACK goes with DC1.
  const uint8_t dc1 = kDc1, ack = kAck;
  if (const LinkError e = SendTogether(&dc1, 1, &ack, 1); e != LinkError::None) return e;
  if (const LinkError e = Expect(kEnq, deadline); e != LinkError::None) return e;
  // The ACK has already gone with DC1, so this calls TakeReplyFrame and not ReceiveReplyFrame,
  // which would send another.
  return TakeReplyFrame(body, deadline);
}

LinkError Client::Poll(Bytes& body, bool& reported, int timeoutMs) {
  body.clear();
  reported = false;
  Deadline deadline = DeadlineIn(timeoutMs);
  if (const LinkError e = SendByte(kSyn); e != LinkError::None) return e;
  uint8_t b = 0;
  if (const LinkError e = ReadByte(b, deadline); e != LinkError::None) return e;
  // SYN ends the exchange with no error, reported false and body empty, so callers must look at
  // reported before using body.
  if (b == kSyn) return LinkError::None;
  if (b != kEnq) return LinkError::Unexpected;
  // Set before the frame is read: an error together with reported true means that a report was
  // announced but not received properly. Unlike in Execute, the ACK could not go ahead, as the
  // answer might have been SYN.
  reported = true;
  return ReceiveReplyFrame(body, deadline);
}

LinkError Client::Cancel(Bytes& body, int timeoutMs) {
  body.clear();
  Deadline deadline = DeadlineIn(timeoutMs);
  if (const LinkError e = SendByte(kCan); e != LinkError::None) return e;
  if (const LinkError e = Expect(kEnq, deadline); e != LinkError::None) return e;
  return ReceiveReplyFrame(body, deadline);
}

LinkError Client::Call(uint8_t cls, uint8_t command, const Bytes& data, Reply& reply, int timeoutMs) {
  // One deadline spans both halves: with 5000 ms, if the frame's answers take 1200, Execute has
  // 3800 left, apart from any hook time given back.
  Deadline deadline = DeadlineIn(timeoutMs);
  if (const LinkError e = SendRequestFrame(RequestFrame(cls, command, data), deadline); e != LinkError::None) return e;
  Bytes body;
  if (const LinkError e = Execute(body, deadline); e != LinkError::None) return e;
  // None means only that a reply was received and parsed; the simulator's own verdict is in
  // reply.status, which the caller checks with Ok().
  return ParseReply(body, reply) ? LinkError::None : LinkError::BadFrame;
}

}  // namespace simlink
