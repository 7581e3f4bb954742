// The IDE link: handshake, the connection loop over the control bytes, the
// Velk request set and the run slices.
#include "sim/velk/program/velk_link.h"

#include <algorithm>
#include <iterator>

#include "link/frame.h"
#include "link/protocol.h"

namespace velk {

namespace {

namespace lp = simlink;

constexpr size_t kMostBreakpointsListed = 256;
constexpr uint32_t kAddressTop = 0xFFFF;
constexpr size_t kLargestPayload = 0xFFFF;  // the frame's 16-bit length
// Instructions between two looks at the clock inside a slice.
constexpr uint64_t kInstructionsPerClockCheck = 4096;

// Reads two bytes without a check; each caller makes sure of the length first.
uint16_t Get16(const uint8_t* data) { return static_cast<uint16_t>(lp::GetBigEndian(data, 2)); }

// Both program-memory commands of classes 7 and 8 move the same block.
bool IsProgramCommand(uint8_t command) { return command == lp::memory::kProgram || command == lp::memory::kProgramToo; }

}  // namespace

// Puts the processor at its reset address, ready to run. The address is taken from the settings at
// every call, so a changed setting counts from the next reset. Breakpoints and the link's own run
// state are not touched here.
void PrepareProgramStart(VelkCore& core) {
    core.SetPc(core.Settings().resetAddress);
    core.SetHalted(0);
    core.SetStopped(0);
    core.ResetInterrupts();
    core.Signals().Set(kSigReset, 1);
}

// Serves a single client and returns when that session ends. Failing to listen and failing to
// accept give the same result code; a session cut off by the client still returns 0.
int VelkLink::Run(uint16_t port) {
    // Must come before the banner below, which prints this text.
    core_.VersionText() = kLinkVersion;
    platform::TcpListener listener;
    if (listener.Listen(port) != 0) {
        io_.Print("socket is not created. Check whether TCP/IP is installed or not. Press any key..\n");
        io_.Flush();
        return kLinkSetupFailed;
    }
    io_.Print("\n\n\t\t%s\n", core_.VersionText().c_str());
    io_.Print("\n%s", lp::kVelkListeningText);
    io_.Flush();
    platform::TcpConnection connection;
    if (listener.Accept(connection) != 0) return kLinkSetupFailed;
    Serve(connection);
    io_.Flush();
    return 0;
}

// The content of the greeting is ignored; only its closing CR matters. Every failed receive or
// send ends the session by returning.
void VelkLink::Serve(platform::TcpConnection& connection) {
    // The client's greeting line, then the answer every simulator gives.
    for (uint8_t b = 0; b != lp::kCr;) {
        if (connection.ReceiveByte(b, -1) != platform::ReceiveResult::Byte) return;
    }
    const uint8_t answer[] = {lp::kHandshakeAnswer, lp::kCr};
    if (!connection.Send(answer, sizeof answer)) return;
    io_.Print("Connection was Accepted\n");
    io_.Flush();
    reportPending_ = false;
    for (;;) {
        uint8_t control = 0;
        if (connection.ReceiveByte(control, -1) != platform::ReceiveResult::Byte) return;
        if (OnControlByte(connection, control) == Served::End) return;
        // A run advances here, by at most one slice for each control byte handled. The client's
        // polling is what drives it: while no byte comes in, no instruction is executed.
        AfterControlByte();
    }
}

bool VelkLink::SendPayload(platform::TcpConnection& connection, const uint8_t* payload, size_t length) {
    return lp::SendFrameAfterEnq(connection, lp::EncodeFrame(payload, length), kLinkByteTimeoutMs);
}

// Handles one control byte. Requests and replies are decoupled: a request frame is acknowledged
// and carried out under ENQ, and its reply waits in reply_ until the client asks with DC1. End is
// returned when the client closes the session or when a send fails.
VelkLink::Served VelkLink::OnControlByte(platform::TcpConnection& connection, uint8_t control) {
    switch (control) {
    case lp::kEndOfSession:
        return Served::End;
    case lp::kEnq: {
        // A frame sent with its ENQ is here already: both answers then go in one send.
        const bool ahead = lp::FrameWaiting(connection);
        // A client that has sent only its ENQ gets the acknowledgement at once, since its frame
        // has not arrived yet.
        if (!ahead && !connection.SendByte(lp::kAck)) return Served::End;
        lp::Bytes payload;
        // Only a valid frame is answered; any other is dropped unanswered.
        if (lp::ReadFrame(connection, kLinkByteTimeoutMs, kMaxRequestPayload, payload) != lp::FrameRead::Valid)
            return !ahead || connection.SendByte(lp::kAck) ? Served::Continue : Served::End;
        const uint8_t answers[] = {lp::kAck, lp::kAck};
        // With the frame already here, both the ENQ and the frame are still unanswered and two
        // bytes go out; otherwise the ENQ has been answered above and only the second byte is
        // sent.
        if (!connection.Send(ahead ? answers : answers + 1, ahead ? 2 : 1)) return Served::End;
        // The acknowledgement above confirms receipt, not success; whether the request worked is
        // told by the reply built here.
        Dispatch(payload[0], payload[1], payload.data() + 2, payload.size() - 2);
        io_.Flush();  // what a step printed
        return Served::Continue;
    }
    case lp::kDc1:
        // The reply is not cleared by sending, so a repeated DC1 gets the same one again until the
        // next request replaces it.
        return SendPayload(connection, reply_.data(), reply_.size()) ? Served::Continue : Served::End;
    case lp::kSyn:
        // The client polls with SYN: the echo means that no report is waiting.
        if (!reportPending_) return connection.SendByte(lp::kSyn) ? Served::Continue : Served::End;
        if (!SendPayload(connection, report_, reportLength_)) return Served::End;
        // Cleared only after the send succeeded, and then the same report is not sent twice.
        reportPending_ = false;
        return Served::Continue;
    case lp::kCan:
        // AfterControlByte does nothing in this state, so the run gets no further slice and no
        // stop report is queued. The reply goes out at once, without waiting for DC1.
        state_ = kLinkAborted;
        Succeed();
        return SendPayload(connection, reply_.data(), reply_.size()) ? Served::Continue : Served::End;
    default:
        return Served::Continue;
    }
}

// Runs after every control byte that did not end the session, so a stop request is completed in
// the same round in which it was received.
void VelkLink::AfterControlByte() {
    if (state_ == kLinkRunning) {
        RunSlice();
    } else if (state_ == kLinkStopRequested) {
        // A stop with no instruction executed since the last report queues nothing; the client
        // already has the current position.
        if (ranSinceReport_ > 0) QueueStopReport(kLinkSuccess);
        state_ = kLinkIdle;
    }
}

// Executes instructions until the slice time is used up or something stops the run. Returning on
// time leaves the state at running, so the next control byte continues it; the paths that stop go
// through QueueStopReport, which sets the state to idle.
void VelkLink::RunSlice() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        uint64_t left = kInstructionsPerClockCheck;
        while (left > 0) {
            const RunOutcome out = core_.Run(left);
            ranSinceReport_ += out.executed;
            // Run may come back early, so only what it executed is taken off: after 1000 of 4096
            // instructions the next call is asked for 3096.
            left -= out.executed;
            // Positive codes are refused instructions and are reported as they are. Failures of
            // the interrupt system come with other codes and are sorted out below through
            // ErrorCode.
            if (out.stop == RunStop::Failed && out.code > 0) {
                QueueStopReport(kReportFailedInstruction, static_cast<uint8_t>(out.code));
                return;
            }
            // An interrupt the chip has no vector for stops the run with its reason.
            if (out.stop == RunStop::Failed && core_.ErrorCode() == kErrNoVector) {
                QueueStopReport(kReportFailedInstruction, kErrNoVector);
                return;
            }
            // Any other failure of the interrupt system ends no run here; the run skipped the
            // breakpoint test after that step.
            const bool hit = out.stop == RunStop::Breakpoint ||
                             (out.stop == RunStop::Failed && core_.IsBreakpointHit() == 0);
            if (hit) {
                QueueStopReport(kLinkSuccess);
                return;
            }
            // A halted processor runs on until a stop request: the link's runs
            // end only at breakpoints and failures.
        }
        if (std::chrono::steady_clock::now() - start >= slice_) return;
    }
}

// Ends the run and prepares the four-byte report the next SYN will fetch: status, report code and
// the PC with its high byte first, so 0x1234 is sent as 12 34. There is one report buffer, and a
// new report replaces one not yet fetched.
void VelkLink::QueueStopReport(uint8_t status, uint8_t error) {
    // After a stop request Stop has already ended the timing; the flag keeps it from being stopped
    // twice.
    if (runInProgress_) {
        runInProgress_ = false;
        core_.StopTiming();
    }
    const uint16_t pc = core_.Pc();
    report_[0] = status;
    report_[1] = kReportCode;
    lp::PutBigEndian(report_ + 2, pc, 2);
    // Kept after the report is sent, because the report has no room for the reason. The client
    // reads it with a register request, and the next Go clears it.
    refusal_ = status == kReportFailedInstruction ? error : 0;
    reportLength_ = simlink::kStopReportLength;
    core_.EndRunOut();
    reportPending_ = true;
    state_ = kLinkIdle;
    ranSinceReport_ = 0;
    io_.Flush();  // what the failing instruction printed
}

void VelkLink::Dispatch(uint8_t cls, uint8_t command, const uint8_t* data, size_t length) {
    // A request during a run ends it (without a report) unless it starts it again.
    state_ = kLinkIdle;
    core_.EndRunOut();
    // The reply begins as a success and the handlers append their data to it. Each handler that
    // can refuse checks its input before it appends or changes anything, so a refused request has
    // no partial effect.
    Succeed();
    switch (cls) {
    case lp::kClassIdentify:
        if (command == lp::identify::kIdentify) {
            reply_.insert(reply_.end(), std::begin(lp::kIdentity), std::end(lp::kIdentity));
        } else if (command != lp::identify::kAcknowledge1 && command != lp::identify::kAcknowledge2) {
            Fail();
        }
        return;
    case lp::kClassAcknowledge:
        return;
    case lp::kClassReset:
        if (command != lp::reset::kReset && command != lp::reset::kResetAndGo) return Fail();
        // The reset comes before the optional Go, so the run begins at the reset address.
        ResetTarget();
        if (command == lp::reset::kResetAndGo) Go();
        return;
    case lp::kClassReadBreakpoints:
        return command == lp::breakpoints::kRead ? ReadBreakpointList(data, length) : Fail();
    case lp::kClassSetBreakpoints:
        return command == lp::breakpoints::kSet ? SetBreakpointList(data, length) : Fail();
    case lp::kClassClearBreakpoints:
        if (command == lp::breakpoints::kClearAll) {
            core_.ClearAllBreakpoints();
            return;
        }
        return command == lp::breakpoints::kClear ? ClearBreakpointList(data, length) : Fail();
    case lp::kClassReadMemory:
        return IsProgramCommand(command) ? ReadProgramBlock(data, length) : Fail();
    case lp::kClassWriteMemory:
        return IsProgramCommand(command) ? WriteProgramBlock(data, length) : Fail();
    case lp::kClassReadRegisters:
        if (command == lp::registers::kPc) {
            Put16(core_.Pc());
        } else if (command == lp::registers::kSpecial) {
            ReadSpecialRegisters();
        } else if (command == lp::registers::kWorking && length >= 1) {
            ReadWorkingRegisters(data[0]);
        } else if (command == lp::registers::kRange && length >= 2) {
            ReadRegisterRange(data[0], data[1]);
        } else if (command == lp::registers::kRefusal) {
            reply_.push_back(refusal_);
        } else {
            Fail();
        }
        return;
    case lp::kClassWriteRegisters:
        if (command == lp::registers::kPc && length >= 2) {
            // Addresses arrive high byte first: the bytes 12 34 set the PC to 0x1234.
            core_.SetPc(Get16(data));
        } else if (command == lp::registers::kRegisterPointer && length >= 1) {
            core_.RegisterFile()[kRegRp] = data[0];
        } else if (command == lp::registers::kRange && length >= 1) {
            WriteRegisterBlock(data, length);
        } else {
            Fail();
        }
        return;
    case lp::kClassGo:
        if (command == lp::go::kGo) {
            Go();
        } else if (command == lp::go::kGoFrom && length >= 2) {
            core_.SetPc(Get16(data));
            Go();
        } else if (command == lp::go::kGoOut) {
            // Has to follow the EndRunOut above, which cancels the mode for every request; the
            // mode then lasts until a stop report or the next request.
            core_.BeginRunOut();
            Go();
        } else {
            Fail();
        }
        return;
    case lp::kClassStop:
        return command == lp::stop::kStop ? Stop() : Fail();
    case lp::kClassStep:
        if (command != lp::step::kStep || length < 2) return Fail();
        stepCount_ = Get16(data);
        // A refused instruction, or an interrupt that cannot be taken, is answered with the
        // simulator's reason, not as a step done.
        if (const int failed = core_.Step(stepCount_); failed > 0)
            reply_.assign({kReportFailedInstruction, static_cast<uint8_t>(failed)});
        else if (failed < 0 && core_.ErrorCode() == kErrNoVector)
            reply_.assign({kReportFailedInstruction, kErrNoVector});
        return;
    default:
        return Fail();
    }
}

void VelkLink::ResetTarget() { PrepareProgramStart(core_); }

// Only marks the run as started; the first instructions are executed by AfterControlByte, once
// this request has been handled.
void VelkLink::Go() {
    refusal_ = 0;
    // A request in the middle of a run sets the state to idle but leaves this flag set, so a Go
    // after it continues the timing already begun.
    if (!runInProgress_) {
        runInProgress_ = true;
        core_.StartTiming();
    }
    state_ = kLinkRunning;
}

// The stop report is not queued here but in AfterControlByte, which sees the new state right after
// this request.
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
    const sim::BreakpointList& list = core_.Breakpoints();
    const size_t count = list.Count();
    // One reply lists at most 256 addresses, and the total lets the client ask for the rest: of
    // 300 breakpoints, start 0 returns 256 and start 256 the other 44. A start at or past the
    // total gives an empty list and is no error.
    const size_t listed = start < count ? std::min(count - start, kMostBreakpointsListed) : 0;
    Put16(start);
    Put16(static_cast<uint16_t>(count));
    Put16(static_cast<uint16_t>(listed));
    for (size_t i = 0; i < listed; ++i) {
        uint32_t address = 0;
        list.At(static_cast<uint32_t>(start + i), address);
        Put16(static_cast<uint16_t>(address));
    }
}

void VelkLink::SetBreakpointList(const uint8_t* data, size_t length) {
    // A cut address refuses the whole list.
    if (length % 2 != 0) return Fail();
    for (size_t i = 0; i < length; i += 2) core_.SetBreakpoint(Get16(data + i), 0);
}

void VelkLink::ClearBreakpointList(const uint8_t* data, size_t length) {
    // The length is tested before the first address is cleared, so a cut list leaves all
    // breakpoints in place. An empty list succeeds and changes nothing.
    if (length % 2 != 0) return Fail();
    for (size_t i = 0; i < length; i += 2) core_.ClearBreakpoint(Get16(data + i));
}

void VelkLink::ReadProgramBlock(const uint8_t* data, size_t length) {
    if (length < 4) return Fail();
    const uint32_t address = Get16(data);
    // The count is one less than the number of bytes, so 0 reads one byte and an empty read cannot
    // be expressed.
    const uint32_t count = Get16(data + 2);
    // Reply: status, zero byte, address, count + 1, the bytes.
    const size_t replyLength = 6 + static_cast<size_t>(count) + 1;
    // The sum is made in 32 bits and cannot wrap: 0xFFF0 with count 0x0F ends exactly at 0xFFFF
    // and passes, count 0x10 is refused. The frame length sets a second bound, count 65528, which
    // also keeps count + 1 within its 16-bit field.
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
    // The test for four bytes above keeps length - 4 from wrapping below zero. The data must hold
    // at least count + 1 bytes after the two header words; surplus bytes are ignored.
    if (address + count > kAddressTop || length - 4 < count + 1) return Fail();
    std::copy(data + 4, data + 4 + count + 1, core_.ProgramMemory() + address);
}

void VelkLink::ReadSpecialRegisters() {
    constexpr uint16_t kVelkFirst = 0x00;
    constexpr uint16_t kVelkPlusFirst = 0xD0;
    constexpr uint16_t kControlFirst = 0xF0;
    const uint8_t* regs = core_.RegisterFile();
    Put16(core_.Pc());
    // The reply has a fixed layout for both chips, PC, four registers and the sixteen from 0xF0;
    // only the address of the four differs.
    const uint16_t first = core_.IsVelk() ? kVelkFirst : kVelkPlusFirst;
    reply_.insert(reply_.end(), regs + first, regs + first + 4);
    reply_.insert(reply_.end(), regs + kControlFirst, regs + kControlFirst + 16);
}

void VelkLink::ReadWorkingRegisters(uint8_t rp) {
    uint8_t& rpRegister = core_.RegisterFile()[kRegRp];
    const uint8_t saved = rpRegister;
    Put16(core_.Pc());
    // Reports the RP in force, not the one the request asks to look through.
    reply_.push_back(saved);
    // ReadWorkingRegister selects its registers through RP, so the requested value is put there
    // for the sixteen reads and the saved one is restored before returning. The program being
    // simulated never sees the change.
    rpRegister = rp;
    for (uint8_t n = 0; n < 16; ++n) reply_.push_back(core_.ReadWorkingRegister(n));
    rpRegister = saved;
}

void VelkLink::ReadRegisterRange(uint8_t first, uint8_t last) {
    constexpr unsigned kControlFirst = 0xF0;
    uint8_t& rpRegister = core_.RegisterFile()[kRegRp];
    const uint8_t saved = rpRegister;
    // The counter is wider than a byte on purpose: with last at 0xFF an 8-bit one would wrap to 0
    // and never end. If first is above last the loop does not run and the reply carries no values.
    for (unsigned r = first; r <= last; ++r) {
        if (r < kControlFirst) {
            reply_.push_back(core_.PeekRegister(static_cast<uint16_t>(r)));
        } else if (r == kRegRp) {
            // Answered from the saved copy; read through the branch below, RP would show the 0 put
            // there for the bank switch.
            reply_.push_back(saved);
        } else {
            // The control registers are read in bank 0 whatever RP selects.
            rpRegister = 0;
            reply_.push_back(core_.PeekRegister(static_cast<uint16_t>(r)));
            // Restored after each register, because the next iteration and the code after the loop
            // expect the real RP.
            rpRegister = saved;
        }
    }
}

void VelkLink::WriteRegisterBlock(const uint8_t* data, size_t length) {
    const uint8_t first = data[0];
    for (size_t i = 1; i < length; ++i) {
        // The first data byte is the register number, so value i goes to first + i - 1. The number
        // wraps at 8 bits: three values from 0xFE on go to 0xFE, 0xFF and 0x00. A request with no
        // values after the number writes nothing.
        core_.WriteRegister(static_cast<uint8_t>(first + i - 1), data[i]);
    }
}

}  // namespace velk
