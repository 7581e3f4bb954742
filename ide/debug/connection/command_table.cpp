#include "ide/debug/connection/command_table.h"

#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/command_codes.h"
#include "link/protocol.h"

namespace targetconn {

namespace {
using namespace simlink;

// The OrvoN simulator lists 127 breakpoints a reply, VelkSim 256.
constexpr int kOrvoBreakpointPage = 127;
constexpr int kVelkBreakpointPage = 256;
// Read replies echo address and count: 4-byte address and 2-byte count, or 2 and 2.
constexpr int kLongPrefix = 6;
constexpr int kShortPrefix = 4;

// What a block read's reply prefix gives back of the request, by family and command. OrvoB's
// replies lead with zeros instead; the Velk program memory echoes the count plus one.
struct ReadEcho {
    Family family;
    uint8_t command;
    uint32_t addressMask;
    uint32_t countBias;
};
constexpr ReadEcho kReadEchoes[] = {
    {Family::OrvoN, memory::kMemory, 0xFFFFFFFF, 0},
    {Family::OrvoN, memory::kIo, 0xFFFF, 0},
    {Family::OrvoN, memory::kInternalRegisters, 0xFF, 0},
    {Family::Velk, memory::kProgram, 0xFFFF, 1},
    {Family::Velk, memory::kProgramToo, 0xFFFF, 1},
};

// Which store a memory code reaches on OrvoN and OrvoB: one memory space behind code and data;
// the on-chip registers (the 256 internal registers OUT0 and IN0 reach, OrvoB's internal ports)
// behind the internal I/O window's code; the I/O space (OUT (C) and IN (C)) behind the external
// I/O window's. The register file is the on-chip registers too.
struct BlockRoute {
    Family family;
    int readCode;
    int writeCode;
    uint8_t command;
    int addressBytes;
};
constexpr BlockRoute kBlockRoutes[] = {
    {Family::OrvoN, code::kReadCode, code::kWriteCode, memory::kMemory, 4},
    {Family::OrvoN, code::kReadData, code::kWriteData, memory::kMemory, 4},
    {Family::OrvoN, code::kReadExpanded, code::kWriteExpanded, memory::kInternalRegisters, 2},
    {Family::OrvoN, code::kReadInternal, code::kWriteInternal, memory::kIo, 2},
    {Family::OrvoN, code::kReadRegisterFile, code::kWriteRegisterFile, memory::kInternalRegisters, 2},
    {Family::OrvoB, code::kReadCode, code::kWriteCode, memory::kMemory, 4},
    {Family::OrvoB, code::kReadData, code::kWriteData, memory::kMemory, 4},
    {Family::OrvoB, code::kReadExpanded, code::kWriteExpanded, memory::kInternalRegisters, 2},
    {Family::OrvoB, code::kReadInternal, code::kWriteInternal, memory::kIo, 2},
    {Family::OrvoB, code::kReadRegisterFile, code::kWriteRegisterFile, memory::kInternalRegisters, 2},
};

// OrvoN: 32-bit registers but for SPS (16 bits) and the byte registers I, R and the mode byte.
constexpr RegisterSet kOrvoNRegisterSet{
    registers::kSet, orvon_mask::kAll, kOrvoNRegisters, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 1, 1, 1}};
// OrvoB: the sixteen 8-bit registers, I and R, then IX, IY, SP and PC.
constexpr RegisterSet kOrvoBRegisterSet{
    registers::kMask, orvob_mask::kAll, 22, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}};
static_assert(orvon_mask::kSps == 10 && orvob_mask::kIx == 1u << 18, "the widths follow the mask bits");
// A block request's count field, and the Velk register file.
constexpr int kCountBytes = 2;
constexpr int kRegisterFileBytes = 256;
}  // namespace

std::optional<Family> FamilyOfEmulatorType(int emulatorType) {
    const Family family = nwb::LinkFamilyOf(emulatorType);
    if (family == Family::None) return std::nullopt;
    return family;
}

std::optional<Route> PlainRoute(Family, int code) {
    switch (code) {
        case code::kHello:
        case code::kPrepareReset:
        case code::kKeepAlive: return Route{kClassIdentify, identify::kAcknowledge1};
        case code::kIdentify:
        case code::kEmulatorId: return Route{kClassIdentify, identify::kIdentify};
        case code::kReset: return Route{kClassReset, reset::kReset};
        case code::kResetAndGo: return Route{kClassReset, reset::kResetAndGo};
        case code::kGo: return Route{kClassGo, go::kGo};
        case code::kGoOut: return Route{kClassGo, go::kGoOut};
        case code::kStop: return Route{kClassStop, stop::kStop};
        case code::kStep:
        case code::kStepInto: return Route{kClassStep, step::kStep};
        case code::kReadBreakpoints: return Route{kClassReadBreakpoints, breakpoints::kRead};
        case code::kSetBreakpoint: return Route{kClassSetBreakpoints, breakpoints::kSet};
        case code::kClearBreakpoint: return Route{kClassClearBreakpoints, breakpoints::kClear};
        case code::kClearAllBreakpoints: return Route{kClassClearBreakpoints, breakpoints::kClearAll};
        case code::kReadPc: return Route{kClassReadRegisters, registers::kPc};
        case code::kWritePc:
        case code::kWritePcToo: return Route{kClassWriteRegisters, registers::kPc};
        default: return std::nullopt;
    }
}

std::optional<MemoryRoute> FindMemoryRoute(Family family, int code) {
    auto block = [family](bool read, uint8_t command, int addressBytes) {
        MemoryRoute r;
        r.route = {read ? kClassReadMemory : kClassWriteMemory, command};
        r.read = read;
        r.addressBytes = addressBytes;
        r.prefixBytes = addressBytes == 4 ? kLongPrefix : kShortPrefix;
        for (const ReadEcho& echo : kReadEchoes) {
            if (read && echo.family == family && echo.command == command) {
                r.echoes = true;
                r.echoAddressMask = echo.addressMask;
                r.echoCountBias = echo.countBias;
            }
        }
        return r;
    };
    if (family == Family::Velk) {
        switch (code) {
            case code::kReadCode: return block(true, memory::kProgram, 2);
            case code::kWriteCode: return block(false, memory::kProgram, 2);
            case code::kReadData: return block(true, memory::kProgramToo, 2);
            case code::kWriteData: return block(false, memory::kProgramToo, 2);
            case code::kReadRegisterFile: {
                MemoryRoute r{{kClassReadRegisters, registers::kRange}, true, MemoryKind::RegisterRange, 1, 0};
                return r;
            }
            case code::kWriteRegisterFile: {
                MemoryRoute r{{kClassWriteRegisters, registers::kRange}, false, MemoryKind::RegisterBlock, 1, 0};
                return r;
            }
            case code::kWriteRegisterPointer: {
                MemoryRoute r{
                    {kClassWriteRegisters, registers::kRegisterPointer}, false, MemoryKind::RegisterPointer, 0, 0};
                return r;
            }
            default: return std::nullopt;
        }
    }
    for (const BlockRoute& row : kBlockRoutes) {
        if (row.family != family) continue;
        if (row.readCode == code) return block(true, row.command, row.addressBytes);
        if (row.writeCode == code) return block(false, row.command, row.addressBytes);
    }
    return std::nullopt;
}

const RegisterSet* FindRegisterSet(Family family) {
    switch (family) {
        case Family::OrvoN: return &kOrvoNRegisterSet;
        case Family::OrvoB: return &kOrvoBRegisterSet;
        default: return nullptr;
    }
}

int MaxRequestBytes(const MemoryRoute& route) {
    if (route.kind != MemoryKind::Block) return kRegisterFileBytes;
    return static_cast<int>(kLinkDataSize) - route.addressBytes - kCountBytes;
}

int PcBytes(Family family) { return family == Family::OrvoN ? 4 : 2; }

int BreakpointBytes(Family family) { return family == Family::Velk ? 2 : 4; }

int BreakpointsPerPage(Family family) { return family == Family::Velk ? kVelkBreakpointPage : kOrvoBreakpointPage; }

}  // namespace targetconn
