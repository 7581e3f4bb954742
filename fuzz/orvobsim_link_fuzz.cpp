// Fuzz target of the OrvoB link command set: each input is a run of request records (class,
// command, 2-byte data length, data) answered one after another through the class handlers, on
// one machine whose memory, registers and MMU the earlier requests of the input have set. A run
// that a request starts is stopped and joined before the next request.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "sim/common/link_server.h"
#include "sim/orvob/link_commands.h"

namespace {

struct Harness {
  orvob::OrvoBTarget target;
  sim::BreakpointList breakpoints;
  sim::RunControl run{target, breakpoints, true};
  sim::LinkServer server{run, orvob::kLinkBanner};
  orvob::OrvoBLinkCommands commands{server.Request(), server.Reply(), server.StopReport(), target, run, breakpoints};
  Harness() {
    server.SetCommandSet(&commands);
    target.cpu().SetMessageStream(nullptr);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = [] {
    // The range messages of the ports and memory are the program's output, not the fuzzer's.
    std::freopen("/dev/null", "w", stdout);
    return new Harness;
  }();
  harness->target.cpu().ResetRegisters();
  harness->breakpoints.ClearAll();
  size_t at = 0;
  while (at + 4 <= size) {
    sim::RequestRecord& request = harness->server.Request();
    request.cls = data[at];
    request.command = data[at + 1];
    size_t length = (static_cast<size_t>(data[at + 2]) << 8) | data[at + 3];
    at += 4;
    if (length > sim::kLinkDataSize) length = sim::kLinkDataSize;
    if (length > size - at) length = size - at;
    request.dataLength = static_cast<uint16_t>(length);
    std::memcpy(request.data, data + at, length);
    at += length;
    harness->server.HandleClass();
    const sim::ReplyRecord& reply = harness->server.Reply();
    if (reply.bodyLength < 2 || reply.bodyLength > sim::kMaxBodyLength) __builtin_trap();
    harness->run.SignalStop();
    harness->run.JoinRun();
  }
  return 0;
}
