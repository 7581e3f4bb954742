// Fuzz target of VelkSim's IDE link. The first byte picks the form:
// - odd: the rest is what a client sends on the connection after its greeting
//   (control bytes, frames whole, split, bad or oversized), served by the
//   link over a socket pair while another thread takes the replies;
// - even: the rest is a list of requests (class, command, data length, data)
//   dispatched one by one, each followed by what the loop does after a
//   control byte (a run slice, a stop report).
// Run slices are cut short and long step counts bounded, so that one input
// stays well within the time-out.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

#include "sim/velk/program/velk_link.h"

namespace {

constexpr auto kFuzzSlice = std::chrono::microseconds(200);
constexpr uint16_t kMostSteps = 512;
constexpr uint8_t kStepClass = 13;

void ServeBytes(velk::VelkLink& link, const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    platform::TcpConnection server(fds[0]);
    std::thread client([fd = fds[1], data, size] {
        const uint8_t greeting = '\r';
        send(fd, &greeting, 1, MSG_NOSIGNAL);
        send(fd, data, size, MSG_NOSIGNAL);
        shutdown(fd, SHUT_WR);
        // Take every reply until the server ends the connection.
        uint8_t sink[4096];
        while (recv(fd, sink, sizeof sink, 0) > 0) {
        }
        close(fd);
    });
    link.Serve(server);
    server = platform::TcpConnection();  // closes the server's end: the client's reads end
    client.join();
}

void DispatchRequests(velk::VelkLink& link, const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t cls = data[at], command = data[at + 1];
        size_t length = data[at + 2];
        at += 3;
        if (length > size - at) length = size - at;
        uint8_t request[256];
        std::copy(data + at, data + at + length, request);
        at += length;
        if (cls == kStepClass && length >= 2 && ((request[0] << 8) | request[1]) > kMostSteps) {
            request[0] = 0;
            request[1] = static_cast<uint8_t>(kMostSteps & 0xFF);
        }
        link.Dispatch(cls, command, request, length);
        link.AfterControlByte();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::istringstream in;
    std::ostringstream out;
    velk::ConsoleIo io(in, out, false);
    velk::VelkCore core;
    if (core.SelectChip((data[0] & 2) ? velk::kChipVelk : velk::kChipVelkPlus) != 0) return 0;
    velk::VelkLink link(core, io);
    link.SetSliceLength(kFuzzSlice);
    if (data[0] & 1) ServeBytes(link, data + 1, size - 1);
    else DispatchRequests(link, data + 1, size - 1);
    return 0;
}
