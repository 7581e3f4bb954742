// The numbered target commands that the debug core hands to its connection.
#pragma once

namespace targetconn::code {

// Acknowledged by the target without effect.
inline constexpr int kHello = 0;
inline constexpr int kPrepareReset = 57;
inline constexpr int kKeepAlive = 115;
// Identify: the emulator id is the last byte of the answer.
inline constexpr int kIdentify = 22;
inline constexpr int kEmulatorId = 34;

inline constexpr int kReset = 3;
inline constexpr int kResetAndGo = 97;
inline constexpr int kGo = 55;
inline constexpr int kStop = 12;
inline constexpr int kStep = 13;
inline constexpr int kStepInto = 39;
// Run out of the routine current now: from the PC until a return takes the stack above where it
// stands now (or a breakpoint, or Stop); the simulators' own request.
inline constexpr int kGoOut = 140;

// Breakpoints: read the list, set or clear the address given by AddBreakPoint, clear all.
inline constexpr int kReadBreakpoints = 4;
inline constexpr int kSetBreakpoint = 5;
inline constexpr int kClearBreakpoint = 6;
inline constexpr int kClearAllBreakpoints = 21;

inline constexpr int kReadPc = 56;
inline constexpr int kWritePc = 64;
inline constexpr int kWritePcToo = 82;

// Memory: each read code with its write code.
inline constexpr int kReadCode = 65;
inline constexpr int kWriteCode = 71;
inline constexpr int kReadData = 84;
inline constexpr int kWriteData = 83;
inline constexpr int kReadExpanded = 106;
inline constexpr int kWriteExpanded = 107;
inline constexpr int kReadInternal = 108;
inline constexpr int kWriteInternal = 109;
inline constexpr int kReadRegisterFile = 80;
inline constexpr int kWriteRegisterFile = 81;
inline constexpr int kWriteRegisterPointer = 85;
inline constexpr int kReadCharGenerator = 95;
inline constexpr int kWriteCharGenerator = 96;
inline constexpr int kReadExternalData = 98;
inline constexpr int kWriteExternalData = 99;
inline constexpr int kReadEeprom = 102;
inline constexpr int kWriteEeprom = 103;
inline constexpr int kReadInternalData = 104;
inline constexpr int kWriteInternalData = 105;

// Register sets: read all, write the modified ones.
inline constexpr int kReadRegisters = 9;
inline constexpr int kWriteRegisters = 68;

// DalenA: the two data-memory banks (16-bit words), read and written.
inline constexpr int kReadDataBank0 = 66;
inline constexpr int kReadDataBank1 = 67;
inline constexpr int kWriteDataBank0 = 72;
inline constexpr int kWriteDataBank1 = 73;

// DalenA: read and write the external-register bank selector.
inline constexpr int kReadDspBank = 23;
inline constexpr int kWriteDspBank = 24;

// OrvoD: the register set, a register bank and the status register, each read and written.
inline constexpr int kReadOrvoDRegisters = 119;
inline constexpr int kWriteOrvoDRegisters = 120;
inline constexpr int kReadOrvoDBank = 121;
inline constexpr int kWriteOrvoDBank = 128;
inline constexpr int kReadStatusRegister = 129;
inline constexpr int kWriteStatusRegister = 130;

// OrvoB: the register structure of the stack walk (with the MMU registers), and its write.
inline constexpr int kReadOrvoBStructure = 131;
inline constexpr int kWriteOrvoBStructure = 132;

// Xtensa: one register group's values (the group selected before), and one register written
// (group and row selected before).
inline constexpr int kReadXtensaRegisterGroup = 40;
inline constexpr int kWriteXtensaRegister = 48;

// Started operations.
inline constexpr int kDownloadHex = 50;
inline constexpr int kDownloadCoff = 54;
inline constexpr int kDownloadHexToMemory = 100;
inline constexpr int kDownloadBinaryToMemory = 101;
inline constexpr int kFillMemory = 133;

// One request body sent as given; the answer is the reply body.
inline constexpr int kRawCommand = 114;

}  // namespace targetconn::code
