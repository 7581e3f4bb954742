// The target connection as the debug core sees it: the abstract connection with its settings,
// the records that carry memory, fills, downloads and register sets through it, and the numbered
// target commands. A command waits for its answer (read afterwards through the getters) or, for
// the long ones, starts and returns while the caller watches the busy state.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace targetconn {

// Memory of one request: an address, up to 512 units and their count. Each unit holds a byte on
// the byte-addressed targets.
inline constexpr int kMemUnits = 512;
struct MEMSTR {
    uint32_t address = 0;
    uint16_t data[kMemUnits] = {};
    uint32_t count = 0;
};

// A fill: start, end (inclusive), the value, the memory-space write code.
struct FILLMEM {
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t value = 0;
    uint32_t writeCode = 0;
};

// One piece of a program to download: the chain the debug-information reader builds. Units are
// bytes on the byte-addressed targets; the space class picks the memory on Velk.
struct NrCoffDownloadStructure {
    NrCoffDownloadStructure* next = nullptr;
    uint32_t address = 0;
    uint32_t length = 0;
    uint8_t spaceClass = 0;
    uint8_t pad = 0;
    const uint8_t* data = nullptr;
};
// Space classes of a chain piece on Velk.
inline constexpr uint8_t kSpaceProgram = 8;
inline constexpr uint8_t kSpaceProgramToo = 16;
inline constexpr uint8_t kSpaceRegisters = 32;

// The OrvoB register set, in its on-the-wire order of fields.
struct tagOrvoBRegs {
    uint16_t pc = 0, sp = 0, ix = 0, iy = 0;
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint8_t a2 = 0, f2 = 0, b2 = 0, c2 = 0, d2 = 0, e2 = 0, h2 = 0, l2 = 0;
    uint8_t i = 0, r = 0;
};
// Bits of an OrvoB modified mask (the simulator's register mask).
namespace orvob_mask {
inline constexpr uint32_t kA = 1u << 0;
inline constexpr uint32_t kI = 1u << 16;
inline constexpr uint32_t kR = 1u << 17;
inline constexpr uint32_t kIx = 1u << 18;
inline constexpr uint32_t kIy = 1u << 19;
inline constexpr uint32_t kSp = 1u << 20;
inline constexpr uint32_t kPc = 1u << 21;
inline constexpr uint32_t kAll = 0x3FFFFF;
}  // namespace orvob_mask

// The OrvoB register structure of the stack walk: stack pointer, frame pointer (IX), IY, then the
// bytes A to L and A' to L'; fields numbered 1 to 19 in that order.
struct OrvoBRegStructure {
    uint16_t sp = 0, ix = 0, iy = 0;
    uint8_t a = 0, f = 0, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint8_t a2 = 0, f2 = 0, b2 = 0, c2 = 0, d2 = 0, e2 = 0, h2 = 0, l2 = 0;
};
// The OrvoB MMU registers.
struct REGIOORVOB {
    uint8_t cbar = 0, cbr = 0, bbr = 0;
};
// The physical address of a 16-bit logical address under the MMU registers.
uint32_t TranslateLogicalToPhysical(uint16_t logical, const REGIOORVOB& mmu);

// The OrvoN register set: the sixteen registers of the OrvoN mask in bit order (AF, BC, DE, HL,
// AF', BC', DE', HL', IX, IY, SPS, SPL, PC, I, R, mode byte), 32 bits each. A read also brings MB,
// which outside ADL mode selects the bank every 16-bit address lies in; it is never written.
inline constexpr int kOrvoNRegisters = 16;
struct REGORVONCANON {
    uint32_t reg[kOrvoNRegisters] = {};
    uint32_t mb = 0;
};
namespace orvon_mask {
inline constexpr int kSps = 10;
inline constexpr int kSpl = 11;
inline constexpr int kPc = 12;
inline constexpr int kMode = 15;  // bit 0 of the mode byte is the ADL bit
inline constexpr uint32_t kAll = 0xFFFF;
// MB's bit and bytes, behind the sixteen; a simulator that does not know it answers them alone.
inline constexpr uint32_t kMb = 1u << 16;
inline constexpr int kMbBytes = 1;
}  // namespace orvon_mask

// The DalenA register record, in its on-the-wire order (little-endian, 72 bytes): PC, SR, P and A
// (24 bits used), X, Y, the six pointer registers (8 bits used), the external registers ext0-ext7
// (ext5-ext7 the first buffers), five words the windows do not use, the second buffers of
// ext5-ext7, the six stack words.
inline constexpr int kDalenAPointers = 6;
inline constexpr int kDalenAExternals = 8;
inline constexpr int kDalenASecondBuffers = 3;
inline constexpr int kDalenAStackWords = 6;
struct REGDALENACANON {
    uint16_t pc = 0, sr = 0;
    uint32_t p = 0, a = 0;
    uint16_t x = 0, y = 0;
    uint16_t pointer[kDalenAPointers] = {};
    uint16_t ext[kDalenAExternals] = {};
    uint16_t unused[5] = {};
    uint16_t secondBuffer[kDalenASecondBuffers] = {};
    uint16_t stack[kDalenAStackWords] = {};
};
static_assert(offsetof(REGDALENACANON, ext) == 28 && offsetof(REGDALENACANON, secondBuffer) == 54 &&
              offsetof(REGDALENACANON, stack) == 60 && sizeof(REGDALENACANON) == 72);
// Bits of a DalenA modified mask.
namespace dalena_mask {
inline constexpr int kFirstExternal = 12;  // bits 12-19: ext0-ext7
// The record's registers, and the word of each data-memory bank.
inline constexpr uint32_t kRecordBits = 0x1FFFFF;
inline constexpr uint32_t kBank0Bit = 1u << 22;
inline constexpr uint32_t kBank1Bit = 1u << 23;
}  // namespace dalena_mask

// The OrvoD register set: AF (in the low 16 bits), BC, DE, HL, IX, IY, SP, SR, 32 bits each.
enum OrvoDRegister { kOrvoDAF, kOrvoDBC, kOrvoDDE, kOrvoDHL, kOrvoDIX, kOrvoDIY, kOrvoDSP, kOrvoDSR, kOrvoDRegisters };
struct tagOrvoDRegs {
    uint32_t reg[kOrvoDRegisters] = {};
};

// The register-set transfers of the emulator connection that carry a record beside the command:
// the OrvoN and OrvoB records of the last read (9) and for the next write (68), the modified mask
// of a write and the DalenA set with its external-register bank selector (23/24). The simulator
// connection keeps the records; a scripted connection in tests implements the same.
class RegisterSetLink {
public:
    virtual ~RegisterSetLink() = default;
    virtual void GetRegOrvoB(tagOrvoBRegs& regs) const = 0;
    virtual void SetRegOrvoB(const tagOrvoBRegs* regs) = 0;
    virtual void GetRegOrvoN(REGORVONCANON& regs) const = 0;
    virtual void SetRegOrvoN(const REGORVONCANON* regs) = 0;
    virtual void SetModifiedFlag(uint32_t mask) = 0;
    virtual void GetRegDalenADsp(REGDALENACANON& regs) const = 0;
    virtual void SetRegDalenADsp(const REGDALENACANON* regs) = 0;
    virtual int GetDspExternalRegisterBank() const = 0;
    virtual void SetDspExternalRegisterBank(int bank) = 0;
};

// The register groups of a connection that reads a chip's registers by group (the Xtensa
// bridge's): the group and table row the next group read (40) or register write (48) names, and
// the units of the last group read, two a register, the high half first.
class RegisterGroupLink {
public:
    virtual ~RegisterGroupLink() = default;
    virtual void SetRegisterGroupIndex(int group) = 0;
    virtual void SetRegisterIndex(int row) = 0;
    virtual const std::vector<uint16_t>& GetXtnsaRegData() const = 0;
};

// The raw command (114): the bytes to send; the connection replaces both by the answer's.
struct RawCommand {
    const uint8_t* data = nullptr;
    int count = 0;
};

// The request of a file download into a memory window (100 hex, 101 binary), 1066 bytes packed
// little-endian as the memory windows fill it.
inline constexpr size_t kDownloadRequestSize = 1066;
inline constexpr size_t kDownloadPathSize = 1040;
struct DownloadRequest {
    uint32_t windowStart = 0;
    uint32_t windowEnd = 0;  // start + length
    uint16_t loadAddress = 0;
    std::string path;
    uint32_t unitKind = 0;
    uint32_t writeCode = 0;
    uint32_t memoryClass = 0;
    uint32_t addressGiven = 0;
};
std::vector<uint8_t> PackDownloadRequest(const DownloadRequest& request);
// False when the block is shorter than the request or its path has no end.
bool UnpackDownloadRequest(const uint8_t* block, size_t size, DownloadRequest& request);

// The connection's settings.
class NrEmulConfig {
public:
    int GetEmulatorType() const { return emulatorType_; }
    void SetEmulatorType(int type) { emulatorType_ = type; }
    int GetEmulatorId() const { return emulatorId_; }
    void SetEmulatorId(int id) { emulatorId_ = id; }
    int GetEmulatorAddressMode() const { return addressMode_; }
    void SetEmulatorAddressMode(int mode) { addressMode_ = mode; }
    const std::string& GetCommPort() const { return commPort_; }
    void SetCommPort(const std::string& port) { commPort_ = port; }
    unsigned long GetBaudRate() const { return baudRate_; }
    void SetBaudRate(unsigned long rate) { baudRate_ = rate; }
    uint32_t GetStartAddress() const { return startAddress_; }
    void SetStartAddress(uint32_t address) { startAddress_ = address; }
    uint32_t GetVectorAddress() const { return vectorAddress_; }
    void SetVectorAddress(uint32_t address) { vectorAddress_ = address; }
    uint32_t GetRomSize() const { return romSize_; }
    void SetRomSize(uint32_t size) { romSize_ = size; }
    const std::string& GetSimulatorExe() const { return simulatorExe_; }
    void SetSimulatorExe(const std::string& exe) { simulatorExe_ = exe; }
    const std::string& GetSimulatorMachine() const { return simulatorMachine_; }
    void SetSimulatorMachine(const std::string& machine) { simulatorMachine_ = machine; }
    int GetSimulatorPort() const { return simulatorPort_; }
    void SetSimulatorPort(int port) { simulatorPort_ = port; }
    const std::string& GetFirmwareFile() const { return firmwareFile_; }
    void SetFirmwareFile(const std::string& file) { firmwareFile_ = file; }
    // What Connect hands over of the emulator and chip rows.
    uint32_t GetActualRomSize() const { return actualRomSize_; }
    void SetActualRomSize(uint32_t size) { actualRomSize_ = size; }
    uint32_t GetRamSize() const { return ramSize_; }
    void SetRamSize(uint32_t size) { ramSize_ = size; }
    int GetPandexId() const { return pandexId_; }
    void SetPandexId(int id) { pandexId_ = id; }
    int GetDeviceMode() const { return deviceMode_; }
    void SetDeviceMode(int mode) { deviceMode_ = mode; }
    int GetCheckSumWord() const { return checksumWord_; }
    void SetCheckSumWord(int word) { checksumWord_ = word; }
    bool GetExtRegisterDualBuffered() const { return dualBuffered_; }
    void SetExtRegisterDualBuffered(bool on) { dualBuffered_ = on; }

private:
    int emulatorType_ = 0;
    int emulatorId_ = 0;
    int addressMode_ = 1;
    std::string commPort_;
    unsigned long baudRate_ = 0;
    uint32_t startAddress_ = 0;
    uint32_t vectorAddress_ = 0;
    uint32_t romSize_ = 0;
    std::string simulatorExe_;
    std::string simulatorMachine_;
    int simulatorPort_ = 0;
    std::string firmwareFile_;
    uint32_t actualRomSize_ = 0;
    uint32_t ramSize_ = 0;
    int pandexId_ = 0;
    int deviceMode_ = 0;
    int checksumWord_ = 0;
    bool dualBuffered_ = false;
};

// Errors of GetCommError.
inline constexpr int kCommErrorFailed = 0;
inline constexpr int kCommErrorPortInUse = 5;
// The user ended the connection (Stop Debugging, a close) while its start waited for the target:
// nothing failed, and nothing is to be told.
inline constexpr int kCommErrorGivenUp = 6;

// A run of program memory that a program download wrote: its first address and its length in
// the target's units.
struct LoadedRun {
    uint32_t address = 0;
    uint32_t length = 0;
};

// The stop flags a connection raised since they were last taken.
struct StopFlags {
    bool breakpoint = false;  // stopped at one of the breakpoints set through this connection
    bool pcChanged = false;   // stopped elsewhere, or a step moved the PC
    bool Any() const { return breakpoint || pcChanged; }
};

// Why a link was lost (the connection found it unusable; a link closed on purpose is not lost).
enum class LinkLoss {
    kNone,
    kProcessEnded,  // the simulator program the connection started has ended
    kNoAnswer,      // the target did not answer within the exchange's time-out
    kClosed,        // the target closed the link
    kOutOfStep,     // the target answered something that does not answer the request
};

// The abstract connection. Non-zero results are success.
class NrCommonComm {
public:
    virtual ~NrCommonComm() = default;
    virtual int StartComm() = 0;
    virtual void StopComm() = 0;
    // What the target program started by the last StartComm said at its start beyond a plain
    // start (a plug-in it could not load), kept while that link stays open: every session on the
    // link says it again; "" when nothing.
    virtual std::string SaidAtStart() const = 0;
    // A command with a data block (100, 101, 114), waiting up to the time-out (the downloads start
    // and return).
    virtual int SendCommand(int code, void* data, int size, int timeoutMs) = 0;
    // A command that waits for its answer.
    virtual int SendCommand(int code, int timeoutMs) = 0;
    // A command that starts a long operation and returns (50, 54, 133).
    virtual int SendCommand(int code) = 0;
    virtual int GetCommStatus(int which = 0) const = 0;
    virtual void SetCommStatus(int status) = 0;
    virtual int GetCommError() const = 0;
    virtual void SetEmulatorMode(int emulator) = 0;
    virtual uint32_t GetPCAddress() const = 0;
    virtual void SetPCAddress(uint32_t pc) = 0;
    virtual void SetStatusRegister(uint32_t value) = 0;
    virtual uint32_t GetStatusRegister() const = 0;
    virtual uint32_t GetBreakPointPC() const = 0;
    virtual void AddBreakPoint(uint32_t address) = 0;
    virtual void ReceiveBreakPoint(std::vector<uint32_t>& addresses) const = 0;
    virtual void SetMemory(const MEMSTR* memory) = 0;
    virtual void GetMemory(MEMSTR& memory) const = 0;
    virtual void SetMemoryParams(const MEMSTR* memory) = 0;
    virtual void SetFillMemoryParams(const FILLMEM* fill) = 0;
    virtual void SetAppPadOptions(int mode, uint16_t value, uint32_t programLength, int addressMode) = 0;
    virtual uint16_t GetChecksum() const = 0;
    virtual uint32_t GetByteCount() const = 0;
    virtual int GetExternalBreak() const = 0;
    virtual void SetExternalBreak(int value) = 0;
    virtual uint32_t GetProgressStatus() const = 0;
    virtual uint32_t GetProgressSize() const = 0;
    virtual void SetProgressStatus(uint32_t value) = 0;
    virtual void SetProgressSize(uint32_t value) = 0;
    virtual int StartLog(const std::string& fileName) = 0;
    virtual void StopLog() = 0;
    virtual std::string GetFirmwareVersion() const = 0;
    virtual void SetApplicationName(const std::string& path) = 0;
    // The load files a hex program download loads after the application, each into its memory
    // (the data file of a chip whose link writes its code and its data apart); one the target
    // has no memory for refuses the download, naming it.
    virtual void SetDataFileNames(std::vector<std::string> paths) = 0;
    virtual void ProcessMsgWhileWaiting() = 0;
    virtual void Set32BitPCAddrSupport(int on) = 0;

    // The state of a started operation and of a run.
    virtual bool IsBusy() const = 0;
    virtual int GetTaskStatus() const = 0;
    virtual void SetTaskStatus(int status) = 0;
    virtual bool HasStoppedInBreakPoint() const = 0;
    virtual bool HasPcChanged() const = 0;
    virtual void ClearStopFlags() = 0;
    // Answers the stop flags and clears them in one step, so that a stop raised while an earlier
    // one is being reported stays for the next take.
    virtual StopFlags TakeStopFlags() = 0;
    // The target's error code for the last instruction it refused (a step that stayed, a run that
    // ended on it), taken once; 0 when none was refused since the last take.
    virtual int TakeRefusal() = 0;
    // Why the last started download or fill was refused, in a sentence; empty when it was not,
    // or when this connection cannot tell.
    virtual std::string TaskRefusal() const = 0;
    // The program memory the last whole program download wrote, its padding left out: runs in
    // ascending order, adjacent ones joined. Empty before any and while one is under way.
    virtual std::vector<LoadedRun> LoadedProgram() const = 0;
    // The external data the last whole program download wrote into the same program memory
    // (Velk's XDATA, after the code): runs as LoadedProgram's. Empty where data has a memory of
    // its own.
    virtual std::vector<LoadedRun> LoadedProgramData() const = 0;

    // The register records this connection carries beside its commands; null when it keeps none.
    virtual RegisterSetLink* RegisterSets() = 0;
    // The register groups this connection reads by group; null when it reads none that way.
    virtual RegisterGroupLink* RegisterGroups() = 0;

    // Who is woken, on the connection's own thread, each time a stop flag is raised: a watcher
    // then waits for the report instead of polling for it. An empty function wakes no one.
    void SetStopWake(std::function<void()> wake) {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        stopWake_ = std::move(wake);
    }

    // Who is told, on the thread that found it (a run's watcher, a transfer's worker, the
    // caller of a command), once when the link is lost. An empty function tells no one.
    void SetLinkLostHandler(std::function<void(LinkLoss)> handler) {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        linkLostHandler_ = std::move(handler);
    }
    // Why the link was lost since it was opened; kNone while it stands or was closed on purpose.
    LinkLoss GetLinkLoss() const { return linkLoss_; }
    // Moves on each time a link opens or closes: a started transfer belongs to the link whose
    // number stood when it began, and a number since moved on means that link is gone, however
    // good the state of a link opened after it.
    uint64_t LinkNumber() const { return linkNumber_; }

    // What the calling thread (the one that sets it: the user-interface thread) runs while one of
    // its commands waits for the target (ProcessMsgWhileWaiting): its window stays alive. Other
    // threads wait blocked. The connection stays free of any window system: the hook is given.
    void SetWaitHook(std::function<void()> pump) {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        waitPump_ = std::move(pump);
        waitThread_ = waitPump_ ? std::this_thread::get_id() : std::thread::id();
    }

    NrEmulConfig& Config() { return config_; }
    const NrEmulConfig& Config() const { return config_; }

protected:
    // Called after a stop flag was raised.
    void WakeStopWatcher() {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        if (stopWake_) stopWake_();
    }
    // Called where the link is found lost: the first reason is kept and told; later ones (the
    // same loss seen again by another thread) are not.
    void ReportLinkLost(LinkLoss why) {
        LinkLoss none = LinkLoss::kNone;
        if (why == LinkLoss::kNone || !linkLoss_.compare_exchange_strong(none, why)) return;
        std::lock_guard<std::mutex> lock(wakeMutex_);
        if (linkLostHandler_) linkLostHandler_(why);
    }
    // A link opened (again): it stands until it is lost, under a number of its own.
    void LinkOpened() {
        linkLoss_ = LinkLoss::kNone;
        ++linkNumber_;
    }
    // The link closed (on purpose or after a loss): what began on it has nothing to finish on.
    void LinkClosed() { ++linkNumber_; }
    // True on the thread the wait hook serves.
    bool OnWaitingThread() const {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        return waitPump_ && waitThread_ == std::this_thread::get_id();
    }
    // Runs the wait hook (on its thread only).
    void PumpWhileWaiting() {
        std::function<void()> pump;
        {
            std::lock_guard<std::mutex> lock(wakeMutex_);
            if (!waitPump_ || waitThread_ != std::this_thread::get_id()) return;
            pump = waitPump_;
        }
        pump();
    }

    NrEmulConfig config_;

private:
    mutable std::mutex wakeMutex_;
    std::function<void()> stopWake_;
    std::function<void()> waitPump_;
    std::thread::id waitThread_;
    std::function<void(LinkLoss)> linkLostHandler_;
    std::atomic<LinkLoss> linkLoss_{LinkLoss::kNone};
    std::atomic<uint64_t> linkNumber_{0};
};

}  // namespace targetconn
