// Which link request carries a numbered target command on each simulator family, and the widths
// of the numbers it carries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ide/project/families.h"

namespace targetconn {

// The family codes' link family; a connection has one of the three with a simulator.
using Family = nwb::LinkFamily;

// The family of an emulator type (Velk and VelkPlus share one); none for types without a
// simulator link.
std::optional<Family> FamilyOfEmulatorType(int emulatorType);

struct Route {
    uint8_t cls = 0;
    uint8_t command = 0;
};

// A plain command: acknowledge, identify, reset, go, stop, step, breakpoints, PC.
std::optional<Route> PlainRoute(Family family, int code);

enum class MemoryKind {
    Block,            // address, count - 1, data (reads answer a prefix, then the bytes)
    RegisterRange,    // Velk read: first and last register number
    RegisterBlock,    // Velk write: first register number, then the values
    RegisterPointer,  // Velk write: one byte
};

struct MemoryRoute {
    Route route;
    bool read = false;
    MemoryKind kind = MemoryKind::Block;
    int addressBytes = 2;
    // Bytes of a read reply before the data.
    int prefixBytes = 0;
    // Whether that prefix echoes the request (else it is zeros or absent): the address bits it
    // gives back, and what it adds to the request's count field.
    bool echoes = false;
    uint32_t echoAddressMask = 0;
    uint32_t echoCountBias = 0;
};

// The request of a memory read or write code; none when the family has no such memory.
std::optional<MemoryRoute> FindMemoryRoute(Family family, int code);

// The register set a family's register read and write carry: the request's command, the mask of
// every register, the registers (mask bits from 0) and each one's width in bytes on the link.
struct RegisterSet {
    uint8_t command = 0;
    uint32_t allMask = 0;
    int count = 0;
    std::array<uint8_t, 32> widths{};
};

// The family's register set; none for a family whose registers are memory (Velk).
const RegisterSet* FindRegisterSet(Family family);

// Width of the program counter and of breakpoint addresses on the link.
int PcBytes(Family family);
int BreakpointBytes(Family family);
// Addresses a breakpoint list reply gives at most.
int BreakpointsPerPage(Family family);

// The most bytes one memory request of a route moves: a block as many as the simulators' data
// area (a write's request, a read's reply) holds behind the address and count fields, 508 or 510;
// the Velk register requests the register file's 256 (their numbers are one byte).
int MaxRequestBytes(const MemoryRoute& route);

}  // namespace targetconn
