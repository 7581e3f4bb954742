// What the download, memory-transfer, start-up and OTP commands ask of the frame's debug command
// group: its connection and command path, its memory access and register-set write, the state
// flags it keeps, the project and chip records, the user interface and the output panes. The
// group implements it; tests script it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/debug/commands/emulator_link.h"
#include "ide/debug/commands/register_sets.h"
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
    virtual EmulatorLink* Emulator() = 0;
    // The group's command path: 0 at once without a connection; a failed command is reported
    // (box, link check) and thrown as NrErrorHandling 37.
    virtual int SendCommand(int code, int timeoutMs) = 0;
    // The report of SendCommand's failure path (box, link check) for a command that went another
    // way (the debug target's own register transfers).
    virtual void ReportCommandFailure() = 0;
    // Units read with a memory-space read code; false without a session or when the read failed.
    virtual bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) = 0;
    // A register set written as the register windows write it (a record set with its modified
    // mask); false when it failed.
    virtual bool WriteRegisterSet(const RegisterTransfer& transfer, std::span<const uint32_t> units) = 0;
    // The project's debug target; null without one.
    virtual NrCommonDebugger* DebugTarget() = 0;

    virtual UiServices& Ui() = 0;
    virtual FrameDispatcher& Dispatcher() = 0;
    virtual void OutputDebug(const std::string& text) = 0;
    virtual void OutputOtp(const std::string& text) = 0;
    // The frame dispatcher's Post and Pump, as the OTP worker and the download's wait use them.
    virtual void PostToFrame(std::function<void()> task) = 0;
    // Runs what waits for the frame, waiting at most about waitMs when nothing does; true when
    // something ran.
    virtual bool PumpFrame(int waitMs) = 0;

    // The project (null when none is open), what the commands read of it, the frame's chip
    // record, the device database, the frame's start-up values and pad settings.
    virtual NrProject* Project() = 0;
    virtual bool IsProjectOpen() = 0;
    // Folder + name + the project's load-file extension; "" without a project.
    virtual std::string ProjectLoadFile() = 0;
    // The load files the project's hex link wrote beside `loadFile`, its program file (the
    // chip's data file where its link writes code and data apart); none without a project.
    virtual std::vector<std::string> ProjectDataFiles(const std::string& loadFile) = 0;
    virtual std::string TargetChip() = 0;
    virtual std::string FamilyName() = 0;
    virtual int ProjectType() = 0;
    virtual CHIPINFO& Chip() = 0;
    virtual NrMcuDatabase* Database() = 0;
    virtual FrameServices& Frame() = 0;
    virtual PadSettings GetPadSettings() = 0;

    // Flags of the session.
    virtual bool IsConnected() = 0;
    virtual bool IsSessionOpen() = 0;
    virtual bool IsHalted() = 0;
    virtual bool FamilySupportsDebugging() = 0;
    // The project's emulator is a simulator (device-database id 200 or more).
    virtual bool IsSimulatorConnection() = 0;

    // Views and shell.
    virtual void ReloadMemoryWindows() = 0;
    virtual void RefreshMemoryWindows() = 0;
    virtual void RefreshDebugWindows() = 0;
    virtual void SetDebugWindowsOffline(bool offline) = 0;
    // The OTP engine reports a running operation (the group's flag).
    virtual void SetOtpRunning(bool running) = 0;
    virtual void FillFunctionTree() = 0;
    // Idle processing while a firmware transfer runs; nothing more to do → false.
    virtual bool OnIdle() = 0;
    // The group's Disconnect command.
    virtual void Disconnect() = 0;
    // The folder of the IDE's executable.
    virtual std::string ExecutableFolder() = 0;
};

}  // namespace nwb
