// The simulators' link protocol: the control bytes that drive a session, the classes and commands
// of a request, the status bytes of a reply and the fixed answers every simulator gives. The
// OrvoN, OrvoB and Velk simulators serve it and the IDE's target connection speaks it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simlink {

// Control bytes. Outside a frame every exchange is one of these.
inline constexpr uint8_t kStx = 0x02;  // first byte of a frame
inline constexpr uint8_t kEtx = 0x03;  // last byte of a frame
inline constexpr uint8_t kEnq = 0x05;  // a frame follows (from either side)
inline constexpr uint8_t kAck = 0x06;  // positive acknowledgement
inline constexpr uint8_t kDc1 = 0x11;  // client: execute the request received last
inline constexpr uint8_t kNak = 0x15;  // server: the request frame was rejected
inline constexpr uint8_t kSyn = 0x16;  // client: poll; server: nothing to report
inline constexpr uint8_t kCan = 0x18;  // client: abort, answer an empty success reply
inline constexpr uint8_t kCr = 0x0D;   // ends the handshake lines
// A zero control byte ends a Velk session (a closed connection leaves one behind elsewhere).
inline constexpr uint8_t kEndOfSession = 0x00;

// The server's answer to the client's greeting line, the same for every simulator, followed by CR.
inline constexpr uint8_t kHandshakeAnswer = 0x06;

// What a simulator prints on its standard output once its start is done and it listens for the
// client: the OrvoN and OrvoB server's text, VelkSim's. Its name line comes just before; what it
// printed before that (its plug-ins' words) is news of its start.
inline constexpr const char* kListeningText = "Going to accept connection";
inline constexpr const char* kVelkListeningText = "waiting for NWB to Connect :";

// A frame: STX, body length (high, low), body, checksum, ETX.
inline constexpr size_t kFrameOverhead = 5;
// The largest data of a request or reply of the OrvoN and OrvoB link (the servers' record area),
// and the body that holds it behind class and command, or status and second byte.
inline constexpr size_t kLinkDataSize = 514;
inline constexpr uint16_t kMaxBodyLength = kLinkDataSize + 2;

// Reply status bytes (the first body byte of a reply).
inline constexpr uint8_t kStatusOk = 0;
inline constexpr uint8_t kStatusFailed = 2;             // OrvoN and OrvoB: the operation failed
inline constexpr uint8_t kStatusVelkError = 3;          // Velk: the request failed
// Velk: an instruction failed. A step's reply: this status and the simulator's error code as the
// second byte. A stop report: this status, the mark and the PC; the error code is asked for with
// registers::kRefusal.
inline constexpr uint8_t kStatusFailedInstruction = 4;
// The second body byte of a stop report (0 in every other reply).
inline constexpr uint8_t kStopReportMark = 8;
// A stop report: status, mark, program counter bits 15-8 and 7-0, whatever ended the run.
inline constexpr size_t kStopReportLength = 4;

// The reply data of class 0, command 0 (identify), the same from every simulator.
inline constexpr uint8_t kIdentity[8] = {0, 0, 0, 0, 0, 0, 0x01, 0x02};

// Classes: the first body byte of a request.
inline constexpr uint8_t kClassIdentify = 0;
inline constexpr uint8_t kClassConfirm = 1;      // success whatever the command (not on Velk)
inline constexpr uint8_t kClassAcknowledge = 2;  // success whatever the command
inline constexpr uint8_t kClassReset = 3;
inline constexpr uint8_t kClassReadBreakpoints = 4;
inline constexpr uint8_t kClassSetBreakpoints = 5;
inline constexpr uint8_t kClassClearBreakpoints = 6;
inline constexpr uint8_t kClassReadMemory = 7;
inline constexpr uint8_t kClassWriteMemory = 8;
inline constexpr uint8_t kClassReadRegisters = 9;
inline constexpr uint8_t kClassWriteRegisters = 10;
inline constexpr uint8_t kClassGo = 11;
inline constexpr uint8_t kClassStop = 12;
inline constexpr uint8_t kClassStep = 13;
inline constexpr uint8_t kClassReadControl = 32;   // I/O control and MMU registers (OrvoB)
inline constexpr uint8_t kClassWriteControl = 33;
// Every other class answers "unsupported".

// Commands: the second body byte of a request, by class. Where processors give one code different
// meanings, the comment names each.
namespace identify {
inline constexpr uint8_t kIdentify = 0x00;
inline constexpr uint8_t kAcknowledge1 = 0x01;
inline constexpr uint8_t kAcknowledge2 = 0x02;
inline constexpr uint8_t kAcknowledge4 = 0x04;
}  // namespace identify

namespace reset {
inline constexpr uint8_t kReset = 0x00;
inline constexpr uint8_t kResetAndGo = 0x01;
}  // namespace reset

namespace breakpoints {
inline constexpr uint8_t kRead = 0x00;      // class 4: the list from a start index
inline constexpr uint8_t kList = 0x20;      // class 4: the same
inline constexpr uint8_t kSet = 0x00;       // class 5: addresses, skip count 0
inline constexpr uint8_t kAdd = 0x20;       // class 5: the same
inline constexpr uint8_t kClearAll = 0x00;  // class 6
inline constexpr uint8_t kClear = 0x01;     // class 6: the addresses given
}  // namespace breakpoints

// Classes 7 (read) and 8 (write).
namespace memory {
inline constexpr uint8_t kProgram = 0x00;            // Velk: program memory
inline constexpr uint8_t kProgramToo = 0x01;         // Velk: program memory as well
inline constexpr uint8_t kInternalRegisters = 0x20;  // OrvoN: internal registers; OrvoB: internal I/O ports
inline constexpr uint8_t kMemory = 0x21;             // OrvoN: memory space; OrvoB: physical memory
inline constexpr uint8_t kIo = 0x22;                 // OrvoN: I/O space; OrvoB: external I/O ("logical") store
}  // namespace memory

// Classes 9 (read) and 10 (write).
namespace registers {
inline constexpr uint8_t kPc = 0x00;
inline constexpr uint8_t kSpecial = 0x01;          // Velk read: PC, the chip's four, the control registers
inline constexpr uint8_t kRegisterPointer = 0x01;  // Velk write: the RP byte
inline constexpr uint8_t kWorking = 0x02;          // Velk read: the working registers of an RP value
inline constexpr uint8_t kRange = 0x04;            // Velk read: first to last; write: a block from first
inline constexpr uint8_t kMask = 0x20;             // OrvoB: the registers of a 22-bit mask
inline constexpr uint8_t kSet = 0x21;              // OrvoN: the registers of a 16-bit mask
// Velk read: one byte, the simulator's error code of the instruction the last run was refused at
// (0 when that run ended otherwise).
inline constexpr uint8_t kRefusal = 0x08;
}  // namespace registers

namespace go {
inline constexpr uint8_t kGo = 0x00;
inline constexpr uint8_t kGoFrom = 0x01;
// Runs from the current PC until, besides the breakpoints and a stop, a return takes the stack
// above the level it has at the request (counted in the stack pointer's bits, wrapping at the top
// of its space): the end of the routine current at the request. Its stop report is a Go's.
inline constexpr uint8_t kGoOut = 0x02;
}  // namespace go

namespace stop {
inline constexpr uint8_t kStop = 0x00;
}  // namespace stop

namespace step {
inline constexpr uint8_t kStep = 0x00;
}  // namespace step

// Classes 32 (read) and 33 (write).
namespace control {
inline constexpr uint8_t kIoControl = 0x00;
inline constexpr uint8_t kMmu = 0x01;
}  // namespace control

}  // namespace simlink
