// The connection to a simulator over its loopback link: it starts the simulator program named in
// its settings, greets it, and carries each numbered target command as link requests. Runs are
// watched by polling on a thread of its own; downloads and fills run on a worker while the caller
// watches the busy state. One command at a time, from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/pipe_drain.h"
#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/comm_log.h"
#include "ide/debug/connection/command_table.h"
#include "ide/debug/connection/load_image.h"
#include "link/client.h"

namespace targetconn {

// The Velk link names a register by one byte within the bank that RP bits 3..0 select: 16 banks
// of 256 registers are reachable.
inline constexpr uint32_t kVelkBankSize = 0x100;
inline constexpr uint32_t kVelkRegisterSpace = 16 * kVelkBankSize;
// The bytes one request of the route may carry from the address on: a Velk register request
// stays inside one bank, its register numbers being a byte.
uint32_t RequestBytesAt(const MemoryRoute& route, uint32_t address);

class NrPandexComm : public NrCommonComm, public RegisterSetLink {
public:
    NrPandexComm();
    ~NrPandexComm() override;
    NrPandexComm(const NrPandexComm&) = delete;
    NrPandexComm& operator=(const NrPandexComm&) = delete;

    // Where the simulator programs are looked up (the running program's own folder by default).
    void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }
    // Connects to a link server that already listens on the port (no program is started).
    int AttachToServer(uint16_t port);
    // Greets a link server over a connection made elsewhere (a socket pair).
    int AdoptConnection(platform::TcpConnection connection);
    // The clock the link's deadlines are kept on (for tests that move time themselves); it must
    // outlive the connection.
    void SetClock(const simlink::Clock& clock) { client_.SetClock(clock); }
    // The simulator process, while one runs (for tests that end it from outside).
    pid_t SimulatorPid() const { return child_.Pid(); }
    // Run on the transfer thread before a started task's first step (for tests that order that
    // thread against what its caller does meanwhile); set it while no task runs.
    void SetTaskStartGate(std::function<void()> gate) { taskStartGate_ = std::move(gate); }

    int StartComm() override;
    void StopComm() override;
    int SendCommand(int code, void* data, int size, int timeoutMs) override;
    int SendCommand(int code, int timeoutMs) override;
    int SendCommand(int code) override;
    int GetCommStatus(int which = 0) const override;
    void SetCommStatus(int status) override;
    int GetCommError() const override { return commError_; }
    void SetEmulatorMode(int emulator) override { emulatorMode_ = emulator != 0; }
    uint32_t GetPCAddress() const override { return pc_; }
    void SetPCAddress(uint32_t pc) override { pc_ = pc; }
    void SetStatusRegister(uint32_t value) override { statusRegister_ = value; }
    uint32_t GetStatusRegister() const override { return statusRegister_; }
    uint32_t GetBreakPointPC() const override { return breakPc_; }
    void AddBreakPoint(uint32_t address) override { breakpointAddress_ = address; }
    void ReceiveBreakPoint(std::vector<uint32_t>& addresses) const override { addresses = breakpointList_; }
    void SetMemory(const MEMSTR* memory) override;
    void GetMemory(MEMSTR& memory) const override;
    void SetMemoryParams(const MEMSTR* memory) override;
    void SetFillMemoryParams(const FILLMEM* fill) override;
    void SetAppPadOptions(int mode, uint16_t value, uint32_t programLength, int addressMode) override;
    uint16_t GetChecksum() const override { return checksum_; }
    uint32_t GetByteCount() const override { return byteCount_; }
    int GetExternalBreak() const override { return externalBreak_; }
    void SetExternalBreak(int value) override { externalBreak_ = value; }
    uint32_t GetProgressStatus() const override { return progressStatus_; }
    uint32_t GetProgressSize() const override { return progressSize_; }
    void SetProgressStatus(uint32_t value) override { progressStatus_ = value; }
    void SetProgressSize(uint32_t value) override { progressSize_ = value; }
    int StartLog(const std::string& fileName) override { return log_.Start(fileName) ? 1 : 0; }
    void StopLog() override { log_.Stop(); }
    // The simulators carry no firmware.
    std::string GetFirmwareVersion() const override { return {}; }
    void SetApplicationName(const std::string& path) override { applicationName_ = path; }
    void SetDataFileNames(std::vector<std::string> paths) override { dataFileNames_ = std::move(paths); }
    // The wait hook of the thread that set it (SetWaitHook): while an exchange of that thread
    // waits for the target, between the slices of the wait.
    void ProcessMsgWhileWaiting() override { PumpWhileWaiting(); }
    void Set32BitPCAddrSupport(int on) override { pc32_ = on != 0; }

    bool IsBusy() const override { return busy_; }
    int GetTaskStatus() const override { return taskDone_ ? 1 : 0; }
    void SetTaskStatus(int status) override { taskDone_ = status != 0; }
    bool HasStoppedInBreakPoint() const override { return (stopFlags_ & kStopBreakpoint) != 0; }
    bool HasPcChanged() const override { return (stopFlags_ & kStopPcChanged) != 0; }
    void ClearStopFlags() override;
    StopFlags TakeStopFlags() override;
    int TakeRefusal() override { return refusal_.exchange(0); }
    std::string SaidAtStart() const override { return startWords_; }
    std::vector<LoadedRun> LoadedProgram() const override;
    std::vector<LoadedRun> LoadedProgramData() const override;
    // Read once the task is done: the worker writes it before it says so.
    std::string TaskRefusal() const override { return taskRefusal_; }
    bool IsRunning() const { return running_; }

    // The register records are kept here; no register groups.
    RegisterSetLink* RegisterSets() override { return this; }
    RegisterGroupLink* RegisterGroups() override { return nullptr; }

    // Register sets of the last read (9) and for the next write (68).
    void GetRegOrvoB(tagOrvoBRegs& regs) const override { regs = orvoBRead_; }
    void SetRegOrvoB(const tagOrvoBRegs* regs) override { orvoBWrite_ = *regs; }
    void GetRegOrvoN(REGORVONCANON& regs) const override { regs = orvoNRead_; }
    void SetRegOrvoN(const REGORVONCANON* regs) override { orvoNWrite_ = *regs; }
    void SetModifiedFlag(uint32_t mask) override { modifiedMask_ = mask; }
    // The DalenA and OrvoD records: kept for the emulator's commands (23, 24, 9/68 of DalenA, 119 to
    // 128); no simulator serves those families, so their commands fail without traffic.
    void GetRegDalenADsp(REGDALENACANON& regs) const override { regs = dalenARead_; }
    void SetRegDalenADsp(const REGDALENACANON* regs) override { dalenAWrite_ = *regs; }
    int GetDspExternalRegisterBank() const override { return dspBank_; }
    void SetDspExternalRegisterBank(int bank) override { dspBank_ = bank; }
    void GetOrvoDRegStruture(tagOrvoDRegs& regs) const { regs = orvoDRead_; }
    void SetOrvoDRegStruture(const tagOrvoDRegs* regs) { orvoDWrite_ = *regs; }
    void SetOrvoDRegBank(int bank) { orvoDBank_ = bank; }
    // OrvoB: the register structure and the MMU registers of the last 131, the structure of the
    // next 132.
    void GetOrvoBRegStruture(OrvoBRegStructure& regs) const { regs = orvoBStructRead_; }
    void SetOrvoBRegStruture(const OrvoBRegStructure* regs) { orvoBStructWrite_ = *regs; }
    void GetOrvoBIORegisters(REGIOORVOB& mmu) const { mmu = mmu_; }
    // The program of the next COFF download (54); it stays the caller's until the transfer ends.
    void SetDownloadCoff(const NrCoffDownloadStructure* chain) { chain_ = chain; }

private:
    enum class Outcome { Ok, Failed, Lost };

    // Holding the link for one command's exchanges (see LinkHold in sim_comm.cpp); false when
    // refused.
    class LinkHold {
    public:
        explicit LinkHold(NrPandexComm& comm);
        ~LinkHold();
        LinkHold(const LinkHold&) = delete;
        LinkHold& operator=(const LinkHold&) = delete;
        explicit operator bool() const { return held_; }

    private:
        NrPandexComm& comm_;
        bool held_ = false;
        bool hooked_ = false;
    };
    // This thread holds the link (a command of its own waits up the stack).
    bool HoldsLink() const;
    // The socket ended for every waiter at once; closed. Either from any thread.
    void InterruptClient();
    void CloseClient();

    int Connect(uint16_t port, bool whileChildLives);
    int Greet();
    // The link is unusable: closed, and the loss told with its reason.
    void LoseLink(LinkLoss why);
    static LinkLoss LossOf(simlink::LinkError error);
    // Holding the link: one request and its reply data (status 0 gives Ok, a failure status
    // Failed); anything else loses the link.
    Outcome Exchange(uint8_t cls, uint8_t command, const simlink::Bytes& data, simlink::Bytes& reply, int timeoutMs);
    Outcome ExchangeBody(const simlink::Bytes& request, simlink::Bytes& replyBody, int timeoutMs);
    Outcome ReadPcLocked(int timeoutMs);
    int Finish(Outcome outcome);

    int RunCommand(int code, int timeoutMs);
    int StopTarget(int timeoutMs);
    int ReadBreakpointList(int timeoutMs);
    int ReadMemory(const MemoryRoute& route, int timeoutMs);
    int WriteMemory(const MemoryRoute& route, int timeoutMs);
    int ReadRegisters(int timeoutMs);
    int WriteRegisters(int timeoutMs);
    int ReadOrvoBStructure(int timeoutMs);
    int WriteOrvoBStructure(int timeoutMs);
    int RawCommandExchange(RawCommand* raw, int timeoutMs);
    // Holding the link: one write request of up to MaxRequestBytes(route).
    Outcome WriteChunk(const MemoryRoute& route, uint32_t address, const uint8_t* bytes, size_t n, int timeoutMs);
    // Velk registers past the first bank, reached through RP (one 16-register group per read).
    Outcome ReadBankedGroup(uint32_t address, uint32_t want, uint16_t* out, uint32_t& got, int timeoutMs);
    Outcome WriteBankedRegisters(const MemoryRoute& route, uint32_t address, const uint8_t* bytes, size_t n,
                                 int timeoutMs);
    Outcome PutRegisterPointer(uint8_t rp, int timeoutMs);
    static uint8_t BankedPointer(uint32_t address, uint8_t group);

    // The simulator's link thread on the processor given (that of the thread talking to it), or
    // on any again; nothing without a simulator process of our own.
    void KeepSimulatorOn(int cpu);
    void ReleaseSimulator();

    void StartRun();
    void WatchRun();
    void FinishRun(bool plainStop);
    void AskRefusal();
    // Raises a stop flag and wakes whoever watches for stops.
    void RaiseStop(uint8_t flag);
    // Ends the run's watcher and waits for it; `pumping`: its poll may wait for a silent target,
    // the wait hook runs meanwhile.
    void EndWatcher(bool pumping);

    // Started operations.
    int StartTask(int code, const DownloadRequest* request);
    // A program's piece as the chain gave it, copied as its download starts: the chain's owner
    // may free or remake the chain while the transfer runs on its own thread.
    struct ChainPiece {
        Segment segment;
        uint8_t spaceClass = 0;
        bool missing = false;  // a length and no bytes
    };
    std::vector<ChainPiece> CopyChain() const;
    bool RunTask(int code, const DownloadRequest& request, const std::vector<ChainPiece>& chain);
    bool WriteImage(const MemoryRoute& route, const Image& image);
    // Keeps why the task was refused; false.
    bool Refuse(std::string why);
    bool DownloadChain(const std::vector<ChainPiece>& chain);
    // A hex program followed by its data files (SetDataFileNames), each part into its memory.
    bool DownloadHexWithDataFiles(Image program);
    // The parts of a program into their memories: the program memory, on Velk the external data
    // memory and the register file (refused when its data lies outside the register file).
    bool WriteProgramParts(const Image& program, Image programToo, Image registers);
    // The register file as Connect gave it (VelkPlus: its banks), one bank when none was given.
    uint32_t RegisterFileSize() const;
    std::optional<MemoryRoute> ProgramRoute() const;
    // Notes the program image a download is writing (before its padding), which LoadedProgram
    // answers once the download is whole.
    void NoteProgram(const Image& program);
    static std::vector<LoadedRun> Runs(const Image& image);

    std::string programFolder_;
    Family family_ = Family::OrvoN;
    bool emulatorMode_ = false;
    std::atomic<bool> started_{false};
    std::atomic<bool> linkUp_{false};
    std::atomic<bool> taskOk_{true};
    std::string taskRefusal_;
    // The simulator's error code of the last instruction it refused, until taken.
    std::atomic<int> refusal_{0};
    int commError_ = kCommErrorFailed;

    std::mutex link_;
    std::atomic<std::thread::id> linkHolder_{};
    // Set while the link is being ended (StopComm): waits on it end and tell no loss; cleared
    // when a link is greeted again.
    std::atomic<bool> abandon_{false};
    // Between the socket's shutdown from one thread and its close by another.
    std::mutex socket_;
    simlink::Client client_;
    platform::ChildProcess child_;
    // The simulator's standard output and error, drained for its life; what its start said
    // beyond a plain start, until the link closes.
    platform::PipeDrain output_;
    std::string startWords_;
    std::atomic<int> simulatorCpu_{-1};
    CommLog log_;

    std::atomic<uint32_t> pc_{0};
    uint32_t statusRegister_ = 0;
    bool pc32_ = false;

    uint32_t breakpointAddress_ = 0;
    std::vector<uint32_t> breakpointList_;
    std::set<uint32_t> setHere_;
    std::atomic<uint32_t> breakPc_{0};

    MEMSTR readParams_;
    MEMSTR readResult_;
    MEMSTR writeData_;
    FILLMEM fill_;
    int padMode_ = 0;
    uint16_t padValue_ = 0;
    uint32_t programLength_ = 0;

    tagOrvoBRegs orvoBRead_, orvoBWrite_;
    REGORVONCANON orvoNRead_, orvoNWrite_;
    uint32_t modifiedMask_ = 0;
    REGDALENACANON dalenARead_, dalenAWrite_;
    int dspBank_ = 0;
    tagOrvoDRegs orvoDRead_, orvoDWrite_;
    int orvoDBank_ = 0;
    OrvoBRegStructure orvoBStructRead_, orvoBStructWrite_;
    REGIOORVOB mmu_;
    const NrCoffDownloadStructure* chain_ = nullptr;
    std::string applicationName_;
    std::function<void()> taskStartGate_;
    std::vector<std::string> dataFileNames_;
    std::vector<uint8_t> rawAnswer_;

    // Runs.
    std::atomic<bool> running_{false};
    std::atomic<bool> stopAsked_{false};
    std::atomic<bool> watchQuit_{false};
    // The stop flags, in one word so that they are taken together.
    static constexpr uint8_t kStopBreakpoint = 1;
    static constexpr uint8_t kStopPcChanged = 2;
    std::atomic<uint8_t> stopFlags_{0};
    std::thread watcher_;
    std::atomic<bool> watcherActive_{false};

    // Started operations.
    std::atomic<bool> busy_{false};
    std::atomic<bool> taskDone_{true};
    std::atomic<int> externalBreak_{0};
    std::atomic<uint32_t> progressStatus_{0};
    std::atomic<uint32_t> progressSize_{0};
    std::atomic<uint16_t> checksum_{0};
    std::atomic<uint32_t> byteCount_{0};
    std::thread worker_;
    // The program and its external data of the download under way (the worker's), and of the
    // last whole one.
    std::vector<LoadedRun> loading_, loadingData_;
    mutable std::mutex loadedLock_;
    std::vector<LoadedRun> loaded_, loadedData_;
};

}  // namespace targetconn
