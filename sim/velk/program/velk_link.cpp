// The IDE link: handshake, the connection loop over the control bytes, the
// Velk request set and the run slices.
#include "sim/velk/program/velk_link.h"

#include <algorithm>

#include "sim/common/link_server.h"

namespace velk {

namespace {

// Link classes of the Velk request set.
enum LinkClass : uint8_t {
    kClassIdentify = 0,
    kClassAcknowledge = 2,
    kClassReset = 3,
    kClassReadBreakpoints = 4,
    kClassSetBreakpoints = 5,
    kClassClearBreakpoints = 6,
    kClassReadProgram = 7,
    kClassWriteProgram = 8,
    kClassReadRegisters = 9,
    kClassWriteRegisters = 10,
    kClassGo = 11,
    kClassStop = 12,
    kClassStep = 13
};

constexpr uint8_t kEndOfConnection = 0x00;
constexpr size_t kMostBreakpointsListed = 256;
constexpr uint32_t kAddressTop = 0xFFFF;
constexpr size_t kLargestPayload = 0xFFFF;  // the frame's 16-bit length
// Instructions between two looks at the clock inside a slice.
constexpr int kInstructionsPerClockCheck = 256;

uint16_t Get16(const uint8_t* data) { return static_cast<uint16_t>((data[0] << 8) | data[1]); }

}  // namespace

void PrepareProgramStart(VelkCore& core) {
    core.SetPc(core.Settings().resetAddress);
    core.SetHalted(0);
    core.SetStopped(0);
    core.Signals().Set(kSigReset, 1);
}

int VelkLink::Run(uint16_t port) {
    core_.VersionText() = kLinkVersion;
    platform::TcpListener listener;
    if (listener.Listen(port) != 0) {
        io_.Print("socket is not created. Check whether TCP/IP is installed or not. Press any key..\n");
        io_.Flush();
        return kLinkSetupFailed;
    }
    io_.Print("\n\n\t\t%s\n", core_.VersionText().c_str());
    io_.Print("\nwaiting for NWB to Connect :");
    io_.Flush();
    platform::TcpConnection connection;
    if (listener.Accept(connection) != 0) return kLinkSetupFailed;
    Serve(connection);
    io_.Flush();
    return 0;
}

void VelkLink::Serve(platform::TcpConnection& connection) {
    // The client's greeting line, then the answer every simulator gives.
    for (uint8_t b = 0; b != sim::kCr;) {
        if (connection.ReceiveByte(b, -1) != platform::ReceiveResult::Byte) return;
    }
    if (!connection.SendByte(sim::kHandshakeAnswer) || !connection.SendByte(sim::kCr)) return;
    io_.Print("Connection was Accepted\n");
    io_.Flush();
    reportPending_ = false;
    for (;;) {
        uint8_t control = 0;
        if (connection.ReceiveByte(control, -1) != platform::ReceiveResult::Byte) return;
        if (OnControlByte(connection, control) == Served::End) return;
        AfterControlByte();
    }
}

bool VelkLink::SendPayload(platform::TcpConnection& connection, const uint8_t* payload, size_t length) {
    return sim::SendFrameAfterEnq(connection, sim::EncodeFrame(payload, length), kLinkByteTimeoutMs);
}

VelkLink::Served VelkLink::OnControlByte(platform::TcpConnection& connection, uint8_t control) {
    switch (control) {
    case kEndOfConnection:
        return Served::End;
    case sim::kEnq: {
        if (!connection.SendByte(sim::kAck)) return Served::End;
        std::vector<uint8_t> payload;
        // Only a valid frame is answered; any other is dropped unanswered.
        if (sim::ReadWholeFrame(connection, kLinkByteTimeoutMs, kMaxRequestPayload, payload) != sim::FrameRead::Valid)
            return Served::Continue;
        if (!connection.SendByte(sim::kAck)) return Served::End;
        Dispatch(payload[0], payload[1], payload.data() + 2, payload.size() - 2);
        io_.Flush();  // what a step printed
        return Served::Continue;
    }
    case sim::kDc1:
        return SendPayload(connection, reply_.data(), reply_.size()) ? Served::Continue : Served::End;
    case sim::kSyn:
        if (!reportPending_) return connection.SendByte(sim::kSyn) ? Served::Continue : Served::End;
        if (!SendPayload(connection, report_, sizeof report_)) return Served::End;
        reportPending_ = false;
        return Served::Continue;
    case sim::kCan:
        state_ = kLinkAborted;
        Succeed();
        return SendPayload(connection, reply_.data(), reply_.size()) ? Served::Continue : Served::End;
    default:
        return Served::Continue;
    }
}

void VelkLink::AfterControlByte() {
    if (state_ == kLinkRunning) {
        RunSlice();
    } else if (state_ == kLinkStopRequested) {
        if (ranSinceReport_ > 0) QueueStopReport(kLinkSuccess);
        state_ = kLinkIdle;
    }
}

void VelkLink::RunSlice() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < kInstructionsPerClockCheck; ++i) {
            if (core_.ExecuteInstruction() > 0) {
                QueueStopReport(kReportFailedInstruction);
                return;
            }
            ++ranSinceReport_;
            if (core_.IsBreakpointHit() == 0) {
                QueueStopReport(kLinkSuccess);
                return;
            }
        }
        if (std::chrono::steady_clock::now() - start >= slice_) return;
    }
}

void VelkLink::QueueStopReport(uint8_t status) {
    if (runInProgress_) {
        runInProgress_ = false;
        core_.StopTiming();
    }
    const uint16_t pc = core_.Pc();
    report_[0] = status;
    report_[1] = kReportCode;
    report_[2] = static_cast<uint8_t>(pc >> 8);
    report_[3] = static_cast<uint8_t>(pc);
    reportPending_ = true;
    state_ = kLinkIdle;
    ranSinceReport_ = 0;
    io_.Flush();  // what the failing instruction printed
}

void VelkLink::Dispatch(uint8_t cls, uint8_t command, const uint8_t* data, size_t length) {
    // A request during a run ends it (without a report) unless it starts it again.
    state_ = kLinkIdle;
    Succeed();
    switch (cls) {
    case kClassIdentify:
        if (command == 0) {
            reply_.insert(reply_.end(), {0, 0, 0, 0, 0, 0, 0x01, 0x02});
        } else if (command != 1 && command != 2) {
            Fail();
        }
        return;
    case kClassAcknowledge:
        return;
    case kClassReset:
        if (command > 1) return Fail();
        ResetTarget();
        if (command == 1) Go();
        return;
    case kClassReadBreakpoints:
        return command == 0 ? ReadBreakpointList(data, length) : Fail();
    case kClassSetBreakpoints:
        return command == 0 ? SetBreakpointList(data, length) : Fail();
    case kClassClearBreakpoints:
        if (command == 0) {
            core_.ClearAllBreakpoints();
            return;
        }
        return command == 1 ? ClearBreakpointList(data, length) : Fail();
    case kClassReadProgram:
        return command <= 1 ? ReadProgramBlock(data, length) : Fail();
    case kClassWriteProgram:
        return command <= 1 ? WriteProgramBlock(data, length) : Fail();
    case kClassReadRegisters:
        if (command == 0) {
            Put16(core_.Pc());
        } else if (command == 1) {
            ReadSpecialRegisters();
        } else if (command == 2 && length >= 1) {
            ReadWorkingRegisters(data[0]);
        } else if (command == 4 && length >= 2) {
            ReadRegisterRange(data[0], data[1]);
        } else {
            Fail();
        }
        return;
    case kClassWriteRegisters:
        if (command == 0 && length >= 2) {
            core_.SetPc(Get16(data));
        } else if (command == 1 && length >= 1) {
            core_.RegisterFile()[kRegRp] = data[0];
        } else if (command == 4 && length >= 1) {
            WriteRegisterBlock(data, length);
        } else {
            Fail();
        }
        return;
    case kClassGo:
        if (command == 0) {
            Go();
        } else if (command == 1 && length >= 2) {
            core_.SetPc(Get16(data));
            Go();
        } else {
            Fail();
        }
        return;
    case kClassStop:
        return command == 0 ? Stop() : Fail();
    case kClassStep:
        if (command != 0 || length < 2) return Fail();
        stepCount_ = Get16(data);
        core_.Step(stepCount_);
        return;
    default:
        return Fail();
    }
}

void VelkLink::ResetTarget() { PrepareProgramStart(core_); }

void VelkLink::Go() {
    if (!runInProgress_) {
        runInProgress_ = true;
        core_.StartTiming();
    }
    state_ = kLinkRunning;
}

void VelkLink::Stop() {
    state_ = kLinkStopRequested;
    if (runInProgress_) {
        runInProgress_ = false;
        core_.StopTiming();
    }
}

void VelkLink::ReadBreakpointList(const uint8_t* data, size_t length) {
    if (length < 2) return Fail();
    const uint16_t start = Get16(data);
    const std::vector<Breakpoint>& nodes = core_.Breakpoints().Nodes();
    const size_t listed = start < nodes.size() ? std::min(nodes.size() - start, kMostBreakpointsListed) : 0;
    Put16(start);
    Put16(static_cast<uint16_t>(nodes.size()));
    Put16(static_cast<uint16_t>(listed));
    for (size_t i = 0; i < listed; ++i) Put16(nodes[start + i].address);
}

void VelkLink::SetBreakpointList(const uint8_t* data, size_t length) {
    // A cut address refuses the whole list.
    if (length % 2 != 0) return Fail();
    for (size_t i = 0; i < length; i += 2) core_.SetBreakpoint(Get16(data + i), 0);
}

void VelkLink::ClearBreakpointList(const uint8_t* data, size_t length) {
    if (length % 2 != 0) return Fail();
    for (size_t i = 0; i < length; i += 2) core_.ClearBreakpoint(Get16(data + i));
}

void VelkLink::ReadProgramBlock(const uint8_t* data, size_t length) {
    if (length < 4) return Fail();
    const uint32_t address = Get16(data);
    const uint32_t count = Get16(data + 2);
    // Reply: status, zero byte, address, count + 1, the bytes.
    const size_t replyLength = 6 + static_cast<size_t>(count) + 1;
    if (address + count > kAddressTop || replyLength > kLargestPayload) return Fail();
    Put16(static_cast<uint16_t>(address));
    Put16(static_cast<uint16_t>(count + 1));
    const uint8_t* memory = core_.ProgramMemory();
    reply_.insert(reply_.end(), memory + address, memory + address + count + 1);
}

void VelkLink::WriteProgramBlock(const uint8_t* data, size_t length) {
    if (length < 4) return Fail();
    const uint32_t address = Get16(data);
    const uint32_t count = Get16(data + 2);
    if (address + count > kAddressTop || length - 4 < count + 1) return Fail();
    std::copy(data + 4, data + 4 + count + 1, core_.ProgramMemory() + address);
}

void VelkLink::ReadSpecialRegisters() {
    constexpr uint16_t kVelkFirst = 0x00;
    constexpr uint16_t kVelkPlusFirst = 0xD0;
    constexpr uint16_t kControlFirst = 0xF0;
    const uint8_t* regs = core_.RegisterFile();
    Put16(core_.Pc());
    const uint16_t first = core_.IsVelk() ? kVelkFirst : kVelkPlusFirst;
    reply_.insert(reply_.end(), regs + first, regs + first + 4);
    reply_.insert(reply_.end(), regs + kControlFirst, regs + kControlFirst + 16);
}

void VelkLink::ReadWorkingRegisters(uint8_t rp) {
    uint8_t& rpRegister = core_.RegisterFile()[kRegRp];
    const uint8_t saved = rpRegister;
    Put16(core_.Pc());
    reply_.push_back(saved);
    rpRegister = rp;
    for (uint8_t n = 0; n < 16; ++n) reply_.push_back(core_.ReadWorkingRegister(n));
    rpRegister = saved;
}

void VelkLink::ReadRegisterRange(uint8_t first, uint8_t last) {
    constexpr unsigned kControlFirst = 0xF0;
    uint8_t& rpRegister = core_.RegisterFile()[kRegRp];
    const uint8_t saved = rpRegister;
    for (unsigned r = first; r <= last; ++r) {
        if (r < kControlFirst) {
            reply_.push_back(core_.PeekRegister(static_cast<uint16_t>(r)));
        } else if (r == kRegRp) {
            reply_.push_back(saved);
        } else {
            // The control registers are read in bank 0 whatever RP selects.
            rpRegister = 0;
            reply_.push_back(core_.PeekRegister(static_cast<uint16_t>(r)));
            rpRegister = saved;
        }
    }
}

void VelkLink::WriteRegisterBlock(const uint8_t* data, size_t length) {
    const uint8_t first = data[0];
    for (size_t i = 1; i < length; ++i) {
        core_.WriteRegister(static_cast<uint8_t>(first + i - 1), data[i]);
    }
}

}  // namespace velk
