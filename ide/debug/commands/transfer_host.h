// What the download, memory-transfer, start-up and OTP commands ask of the frame's debug command
// group: its connection and command path, its memory and register accessors, the state flags it
// keeps, the project and chip records, the user interface and the output panes. The group
// implements it; tests script it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ide/debug/commands/emulator_link.h"
#include "ide/debug/connection/comm.h"
#include "ide/project/records.h"

namespace nwb {

class UiServices;
class FrameDispatcher;
class FrameServices;
class NrCommonDebugger;
class NrMcuDatabase;
class NrProject;

class TransferHost {
public:
    virtual ~TransferHost() = default;

    // The open connection; null when not connected.
    virtual targetconn::NrCommonComm* Connection() = 0;
    // The emulator-only services of the connection (OTP, DC1 progress, firmware file); null on a
    // simulator connection.
    virtual EmulatorLink* Emulator() { return nullptr; }
    // The group's command path: 0 at once without a connection; a failed command is reported
    // (box, link check) and thrown as NrErrorHandling 37.
    virtual int SendCommand(int code, int timeoutMs) = 0;
    // The report of SendCommand's failure path (box, link check) for a command that went another
    // way (the debug target's own register transfers).
    virtual void ReportCommandFailure() {}
    // Units read with a memory-space read code; false without a session or when the read failed.
    virtual bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) = 0;
    // Register sets written with a modified mask (command 68).
    virtual bool WriteOrvoBRegisters(const targetconn::tagOrvoBRegs& regs, uint32_t mask) = 0;
    virtual bool WriteOrvoNRegisters(const targetconn::REGORVONCANON& regs, uint32_t mask) = 0;
    // The project's debug target; null without one.
    virtual NrCommonDebugger* DebugTarget() = 0;

    virtual UiServices& Ui() = 0;
    virtual FrameDispatcher& Dispatcher() = 0;
    virtual void OutputDebug(const std::string& text) = 0;
    virtual void OutputOtp(const std::string& text) = 0;
    // The frame dispatcher's Post and Pump as the OTP worker uses them (the owner binds them to
    // its dispatcher; without one a task runs at once and nothing is pumped).
    virtual void PostToFrame(std::function<void()> task) { task(); }
    virtual bool PumpFrame(int waitMs) { (void)waitMs; return false; }

    // The project, the frame's chip record, the device database and the start-up values.
    virtual NrProject* Project() = 0;  // null when no project is open
    // What the commands read of the project (from Project() unless overridden).
    virtual bool IsProjectOpen();
    // Folder + name + the project's load-file extension; "" without a project.
    virtual std::string ProjectLoadFile();
    virtual std::string TargetChip();
    virtual std::string FamilyName();
    virtual int ProjectType();
    virtual CHIPINFO& Chip() = 0;
    virtual NrMcuDatabase* Database() = 0;
    virtual FrameServices& Frame() = 0;
    virtual PadSettings GetPadSettings() { return {}; }

    // Flags of the session.
    virtual bool IsConnected() = 0;
    virtual bool IsSessionOpen() = 0;
    virtual bool IsHalted() = 0;
    virtual bool FamilySupportsDebugging() { return true; }
    // The project's emulator is a simulator (device-database id 200 or more).
    virtual bool IsSimulatorConnection() = 0;

    // Views and shell.
    virtual void ReloadMemoryWindows() {}
    virtual void RefreshMemoryWindows() {}
    virtual void RefreshDebugWindows() {}
    virtual void SetDebugWindowsOffline(bool offline) { (void)offline; }
    // The OTP engine reports a running operation (the group's flag).
    virtual void SetOtpRunning(bool running) { (void)running; }
    virtual void FillFunctionTree() {}
    // Idle processing while a firmware transfer runs; nothing more to do → false.
    virtual bool OnIdle() { return false; }
    // The group's Disconnect command.
    virtual void Disconnect() {}
    // The folder of the IDE's executable.
    virtual std::string ExecutableFolder() = 0;
};

}  // namespace nwb
