// Fuzz target of the target connection's reply reading. The first byte picks the family; the
// rest drives a link server over a socket pair: each byte the server needs (acknowledge or
// refuse a request, SYN or a report to a poll) and each reply (a length byte, then that many
// bytes sent as they are, a frame or not) comes from the input, and the server hangs up when it
// runs out. The connection meanwhile sends a fixed round of commands that read every kind of
// reply.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/families.h"
#include "link/frame.h"
#include "link/protocol.h"

namespace {

namespace code = targetconn::code;
constexpr int kServerWaitMs = 20;
constexpr int kCommandMs = 20;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(uint8_t& b) {
    if (at_ >= size_) return false;
    b = data_[at_++];
    return true;
  }
  bool Chunk(simlink::Bytes& out) {
    uint8_t n = 0;
    if (!Next(n)) return false;
    out.clear();
    for (uint8_t i = 0, b = 0; i < n && Next(b); ++i) out.push_back(b);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void Serve(platform::TcpConnection& c, Input& input) {
  uint8_t b = 0;
  while (c.ReceiveByte(b, kServerWaitMs) == platform::ReceiveResult::Byte && b != simlink::kCr) {
  }
  c.SendByte(simlink::kHandshakeAnswer);
  c.SendByte(simlink::kCr);
  simlink::Bytes body, chunk;
  uint8_t choice = 0;
  while (c.ReceiveByte(b, kServerWaitMs) == platform::ReceiveResult::Byte) {
    if (b == simlink::kEnq) {
      c.SendByte(simlink::kAck);
      simlink::ReadFrame(c, kServerWaitMs, simlink::kMaxBodyLength, body);
      if (!input.Next(choice)) return;
      c.SendByte(choice & 1 ? simlink::kNak : simlink::kAck);
    } else if (b == simlink::kDc1 || b == simlink::kSyn || b == simlink::kCan) {
      if (b == simlink::kSyn) {
        if (!input.Next(choice)) return;
        if ((choice & 1) == 0) {
          c.SendByte(simlink::kSyn);
          continue;
        }
      }
      c.SendByte(simlink::kEnq);
      c.ReceiveByte(b, kServerWaitMs);
      if (!input.Chunk(chunk)) return;
      c.Send(chunk.data(), chunk.size());
      c.ReceiveByte(b, kServerWaitMs);
    }
  }
}

const int kEmulatorTypes[] = {nwb::emu::kOrvoN, nwb::emu::kOrvoB, nwb::emu::kVelk};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  Input input(data + 1, size - 1);
  std::thread server([fd = fds[0], &input] {
    platform::TcpConnection c(fd);
    Serve(c, input);
  });
  {
    targetconn::NrPandexComm comm;
    comm.Config().SetEmulatorType(kEmulatorTypes[data[0] % 3]);
    if (comm.AdoptConnection(platform::TcpConnection(fds[1])) != 0) {
      targetconn::MEMSTR m;
      m.address = 0x100;
      m.count = 600;
      comm.SetMemoryParams(&m);
      for (int c : {code::kIdentify, code::kReadCode, code::kReadBreakpoints, code::kReadRegisters, code::kReadPc,
                    code::kStep, code::kReadRegisterFile}) {
        comm.SendCommand(c, kCommandMs);
      }
      uint8_t request[] = {0, 0};
      targetconn::RawCommand raw{request, 2};
      comm.SendCommand(code::kRawCommand, &raw, sizeof raw, kCommandMs);
      if (comm.SendCommand(code::kGo, kCommandMs) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        comm.SendCommand(code::kStop, kCommandMs);
      }
    }
    comm.StopComm();
  }
  server.join();
  return 0;
}
