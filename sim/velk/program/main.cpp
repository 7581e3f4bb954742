// VelkSim: console (-CLI), batch (-AUTO [folder]) or IDE link (<port> <type>).
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "sim/velk/program/velk_simulator.h"

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitBadType = 4;

void Usage(velk::ConsoleIo& io, const char* self) {
    io.Print("\nUsage: %s -CLI   --- For Command line prompt", self);
    io.Print("\nUsage: %s -AUTO  --- For Command line prompt", self);
    io.Print("\nUsage: %s <port number> <type>", self);
    io.Print("\nport number = TCP/IP port number");
    io.Print("\ntype  = 1 (for Velk simulation), type = 5 (for velk+ simulaton)");
}

// Input that ends during the wait counts as the key, so the exception never leaves main and the
// result and the final flush are still reached.
void WaitKey(velk::ConsoleIo& io) {
    try {
        io.WaitKey();
    } catch (const velk::InputEnded&) {
    }
}

// strtol must consume the text to its terminator: "5x" stops at the x and is refused, while
// leading blanks and a sign pass, so ranges are left to the caller. Empty text is refused first,
// because strtol would leave end on the terminator and it would pass as 0.
bool IsNumber(const char* text, long& value) {
    if (!*text) return false;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    velk::ConsoleIo io(std::cin, std::cout, isatty(STDIN_FILENO) != 0);
    velk::VelkSimulator sim(io);
    int result = 0;
    if (argc == 1) {
        Usage(io, argv[0]);
        io.Print("\nPress Any Key to continue...");
        WaitKey(io);
    } else if (argc == 2 && strcasecmp(argv[1], "-CLI") == 0) {
        result = sim.RunCli(velk::kModeConsole, "");
    } else if ((argc == 2 || argc == 3) && strcasecmp(argv[1], "-AUTO") == 0) {
        result = sim.RunCli(velk::kModeBatch, argc == 3 ? argv[2] : ".");
    } else {
        long port = 0, type = 0;
        if (argc == 3 && IsNumber(argv[1], port) && IsNumber(argv[2], type)) {
            // Keeps the port within 16 bits, so the cast for RunLink below cannot change its
            // value.
            if (port < 1 || port > 65535) {
                Usage(io, argv[0]);
                result = kExitUsage;
            } else if (static_cast<uint8_t>(type) != velk::kChipVelk && static_cast<uint8_t>(type) != velk::kChipVelkPlus) {
                result = kExitBadType;
            } else if (sim.SelectChip(static_cast<uint8_t>(type)) != 0) {
                io.Print("Error in intializing");
                io.Print("\nPress Any Key to continue...");
                WaitKey(io);
            } else {
                result = sim.RunLink(static_cast<uint16_t>(port));
            }
        } else {
            Usage(io, argv[0]);
            result = kExitUsage;
        }
    }
    // Only negative results get the message and the pause; a positive one goes out unchanged as
    // the exit status.
    if (result < 0) {
        io.Print("Error in executing");
        io.Print("\nPress Any Key to continue...");
        WaitKey(io);
    }
    io.Flush();
    return result;
}
