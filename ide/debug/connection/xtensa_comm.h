// The connection of Xtensa projects: a session of the bridge library NrXtensa.so (loaded from the
// program's folder), over which each numbered target command runs as one bridge operation. Its
// break event raises the stop flags. Commands without a bridge operation fail at once and send
// nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/common_comm_adapter.h"
#include "ide/debug/target_comm.h"
#include "platform/dynlib.h"
#include "toolhost/xtensa_bridge.h"

namespace targetconn {

// GetCommError after a StartComm that could not load the bridge library.
inline constexpr int kCommErrorNoBridge = 710;
// The register groups of an Xtensa chip (the database's peripherals 0 to 13).
inline constexpr int kXtensaRegisterGroups = 14;

class NrXtensaComm : public NrCommonComm, public RegisterGroupLink, private toolhost::XtensaBreakEvent {
public:
    NrXtensaComm();
    ~NrXtensaComm() override;
    NrXtensaComm(const NrXtensaComm&) = delete;
    NrXtensaComm& operator=(const NrXtensaComm&) = delete;

    // Where NrXtensa.so is looked up (the running program's own folder by default).
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
    // The bridge session (the library loaded on first use); null when it cannot be loaded.
    toolhost::CSimApp* GetSim();
    // The register names of each group, in row order, as the database lists them.
    void SetRegisterGroups(std::vector<std::vector<std::string>> groups) { groups_ = std::move(groups); }
    void SetRegisterGroupIndex(int group) override { group_ = group; }
    void SetRegisterIndex(int row) override { row_ = row; }
    // The last group read (40): two 16-bit units per row, the high half first.
    const std::vector<uint16_t>& GetXtnsaRegData() const override { return regData_; }
    // Registers travel by group here; no register records.
    RegisterSetLink* RegisterSets() override { return nullptr; }
    RegisterGroupLink* RegisterGroups() override { return this; }

    int StartComm() override;
    // The outside debugger starts no program of ours whose words could be kept.
    std::string SaidAtStart() const override { return {}; }
    void StopComm() override;
    int SendCommand(int code, void* data, int size, int timeoutMs) override;
    int SendCommand(int code, int timeoutMs) override;
    int SendCommand(int code) override;
    int GetCommStatus(int which = 0) const override;
    void SetCommStatus(int status) override { taskOk_ = status != 0; }
    int GetCommError() const override { return commError_; }
    void SetEmulatorMode(int) override {}
    uint32_t GetPCAddress() const override { return pc_; }
    void SetPCAddress(uint32_t pc) override { pc_ = pc; }
    void SetStatusRegister(uint32_t value) override { statusRegister_ = value; }
    uint32_t GetStatusRegister() const override { return statusRegister_; }
    uint32_t GetBreakPointPC() const override { return pc_; }
    void AddBreakPoint(uint32_t address) override { breakpointAddress_ = address; }
    void ReceiveBreakPoint(std::vector<uint32_t>& addresses) const override { addresses = breakpointList_; }
    void SetMemory(const MEMSTR* memory) override;
    void GetMemory(MEMSTR& memory) const override { memory = memory_; }
    void SetMemoryParams(const MEMSTR* memory) override;
    void SetFillMemoryParams(const FILLMEM*) override {}
    void SetAppPadOptions(int, uint16_t, uint32_t, int) override {}
    uint16_t GetChecksum() const override { return 0; }
    uint32_t GetByteCount() const override { return 0; }
    int GetExternalBreak() const override { return externalBreak_; }
    void SetExternalBreak(int value) override { externalBreak_ = value; }
    uint32_t GetProgressStatus() const override { return progressStatus_; }
    uint32_t GetProgressSize() const override { return progressSize_; }
    void SetProgressStatus(uint32_t value) override { progressStatus_ = value; }
    void SetProgressSize(uint32_t value) override { progressSize_ = value; }
    int StartLog(const std::string&) override { return 0; }
    void StopLog() override {}
    std::string GetFirmwareVersion() const override { return {}; }
    void SetApplicationName(const std::string& path) override { applicationName_ = path; }
    // An Xtensa program is one file: no link names data files for it.
    void SetDataFileNames(std::vector<std::string>) override {}
    void ProcessMsgWhileWaiting() override {}
    void Set32BitPCAddrSupport(int) override {}

    // The program load runs to its end inside SendCommand(50): never busy afterwards.
    bool IsBusy() const override { return false; }
    int GetTaskStatus() const override { return 1; }
    void SetTaskStatus(int) override {}
    bool HasStoppedInBreakPoint() const override { return (stopFlags_ & kStopBreakpoint) != 0; }
    bool HasPcChanged() const override { return (stopFlags_ & kStopPcChanged) != 0; }
    void ClearStopFlags() override { stopFlags_ = 0; }
    StopFlags TakeStopFlags() override;
    // The bridge gives no error code for an instruction: a command it fails answers false and is
    // said through that command's own result.
    int TakeRefusal() override { return 0; }
    // The bridge's downloads and fills answer only success or failure: no reason to hand on.
    std::string TaskRefusal() const override { return {}; }
    // The outside debugger loads the program itself: what it wrote is not known here.
    std::vector<LoadedRun> LoadedProgram() const override { return {}; }
    // Its program and data go through the bridge, which tells neither back.
    std::vector<LoadedRun> LoadedProgramData() const override { return {}; }

private:
    static constexpr uint8_t kStopBreakpoint = 1;
    static constexpr uint8_t kStopPcChanged = 2;
    struct Operation {
        int code;
        bool (NrXtensaComm::*run)(toolhost::CSimApp& sim);
    };
    static const Operation kOperations[];

    // The break event: the bridge's watch saw the target stop at a breakpoint.
    void Set() override;
    void RaiseStop(uint8_t flag);
    bool LoadBridge();
    void UnloadBridge();

    bool Answer(toolhost::CSimApp&) { return true; }
    bool LoadProgram(toolhost::CSimApp& sim) { return sim.LoadApp(applicationName_); }
    bool Go(toolhost::CSimApp& sim) { return sim.Continue(); }
    bool Halt(toolhost::CSimApp& sim);
    bool Step(toolhost::CSimApp& sim);
    bool StepInto(toolhost::CSimApp& sim);
    bool Reset(toolhost::CSimApp& sim) { return sim.Reset(); }
    bool SetBreak(toolhost::CSimApp& sim) { return sim.SetBreak(breakpointAddress_); }
    bool ClearBreak(toolhost::CSimApp& sim) { return sim.ClearBreak(breakpointAddress_); }
    bool ClearAllBreaks(toolhost::CSimApp& sim) { return sim.ClearAllBreaks(); }
    bool ReadBreaks(toolhost::CSimApp& sim);
    bool ReadPc(toolhost::CSimApp& sim);
    bool WritePc(toolhost::CSimApp& sim);
    bool ReadMemory(toolhost::CSimApp& sim);
    bool WriteMemory(toolhost::CSimApp& sim);
    bool ReadGroup(toolhost::CSimApp& sim);
    bool WriteRegister(toolhost::CSimApp& sim);
    int Run(int code);

    std::string programFolder_;
    platform::LibraryHandle library_ = nullptr;
    std::unique_ptr<toolhost::CSimApp> sim_;
    bool started_ = false;
    bool taskOk_ = true;
    int commError_ = kCommErrorFailed;
    std::atomic<uint8_t> stopFlags_{0};

    std::string applicationName_;
    uint32_t pc_ = 0, statusRegister_ = 0, breakpointAddress_ = 0;
    std::vector<uint32_t> breakpointList_;
    MEMSTR memory_;
    int externalBreak_ = 0;
    uint32_t progressStatus_ = 0, progressSize_ = 0;

    std::vector<std::vector<std::string>> groups_;
    int group_ = 0, row_ = 0;
    std::vector<uint16_t> regData_;
    // The record of a register write (48) as the caller handed it.
    toolhost::XT_SINGLE_REGISTER written_;
};

// The debug target's face of the same connection.
class XtensaCommAdapter : public CommonCommAdapter<nwb::NrXtensaComm> {
public:
    explicit XtensaCommAdapter(targetconn::NrXtensaComm& comm) : CommonCommAdapter(comm), comm_(comm) {}
    toolhost::CSimApp* GetSim() override { return comm_.GetSim(); }

private:
    targetconn::NrXtensaComm& comm_;
};

}  // namespace targetconn
