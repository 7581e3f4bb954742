// VelkSim as the IDE debugger's target: one loopback connection, the framed
// requests of the Velk command set, and runs executed in short slices between
// the control bytes the IDE keeps sending. Single-threaded.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/protocol.h"
#include "platform/tcp_link.h"
#include "sim/velk/program/console_io.h"
#include "sim/velk/velk_core.h"

namespace velk {

constexpr const char* kLinkVersion = "Velk/VelkPlus Simulator(I) 1.0Ab";

// Link states.
enum LinkState : uint32_t { kLinkIdle = 0, kLinkRunning = 1, kLinkAborted = 2, kLinkStopRequested = 4 };

// Reply and stop-report status bytes.
constexpr uint8_t kLinkSuccess = simlink::kStatusOk;
constexpr uint8_t kLinkError = simlink::kStatusVelkError;
constexpr uint8_t kReportFailedInstruction = simlink::kStatusFailedInstruction;
constexpr uint8_t kReportCode = simlink::kStopReportMark;

// Largest request payload (class, command and data) a frame may carry.
constexpr size_t kMaxRequestPayload = 525;
// How long the link waits for the next byte of a frame or for an answer byte.
constexpr int kLinkByteTimeoutMs = 2000;
// The longest stretch of execution between two control bytes.
constexpr std::chrono::milliseconds kLinkSlice{50};

constexpr int kLinkSetupFailed = 1;

class VelkLink {
public:
    VelkLink(VelkCore& core, ConsoleIo& io) : core_(core), io_(io) {}

    // The whole connection on 127.0.0.1:port: 0 when it ended (the client
    // left or sent 00h), kLinkSetupFailed when nothing could be served.
    int Run(uint16_t port);
    // Serves an accepted connection from the handshake on; returns when the
    // connection ends.
    void Serve(platform::TcpConnection& connection);

    // Runs one request (class, command, data) and leaves its reply.
    void Dispatch(uint8_t cls, uint8_t command, const uint8_t* data, size_t length);
    // What the connection loop does after each control byte, by link state:
    // a run slice, or the stop report a stop request leaves.
    void AfterControlByte();

    // Reply payload: status, zero byte, data.
    const std::vector<uint8_t>& Reply() const { return reply_; }
    bool ReportPending() const { return reportPending_; }
    const uint8_t* StopReport() const { return report_; }
    uint32_t State() const { return state_; }
    // Shorter slices for the fuzz target.
    void SetSliceLength(std::chrono::microseconds slice) { slice_ = slice; }

private:
    enum class Served { Continue, End };
    Served OnControlByte(platform::TcpConnection& connection, uint8_t control);
    bool SendPayload(platform::TcpConnection& connection, const uint8_t* payload, size_t length);

    void Succeed() { reply_.assign({kLinkSuccess, 0}); }
    void Fail() { reply_.assign({kLinkError, 0}); }
    void Put16(uint16_t value) {
        reply_.push_back(static_cast<uint8_t>(value >> 8));
        reply_.push_back(static_cast<uint8_t>(value));
    }

    void ResetTarget();
    void Go();
    void Stop();
    void ReadBreakpointList(const uint8_t* data, size_t length);
    void SetBreakpointList(const uint8_t* data, size_t length);
    void ClearBreakpointList(const uint8_t* data, size_t length);
    void ReadProgramBlock(const uint8_t* data, size_t length);
    void WriteProgramBlock(const uint8_t* data, size_t length);
    void ReadSpecialRegisters();
    void ReadWorkingRegisters(uint8_t rp);
    void ReadRegisterRange(uint8_t first, uint8_t last);
    void WriteRegisterBlock(const uint8_t* data, size_t length);

    void RunSlice();
    // A failed instruction's error code is kept for the request that asks why.
    void QueueStopReport(uint8_t status, uint8_t error = 0);

    VelkCore& core_;
    ConsoleIo& io_;
    std::vector<uint8_t> reply_{kLinkSuccess, 0};
    uint8_t report_[simlink::kStopReportLength] = {};
    // The error code of the instruction the last run was refused at (0: it ended otherwise),
    // for the request that asks why; the stop report keeps its four bytes.
    uint8_t refusal_ = 0;
    size_t reportLength_ = simlink::kStopReportLength;
    uint32_t state_ = kLinkIdle;
    bool reportPending_ = false;
    uint32_t stepCount_ = 0;
    bool runInProgress_ = false;  // the link's own mark; the console keeps its own
    uint64_t ranSinceReport_ = 0;
    std::chrono::microseconds slice_ = kLinkSlice;
};

// What a program start does to the core: PC to the reset address, halted and
// stopped cleared, the interrupts as the chip's reset leaves them, the reset
// signal pulsed for the value-change dump.
void PrepareProgramStart(VelkCore& core);

}  // namespace velk
