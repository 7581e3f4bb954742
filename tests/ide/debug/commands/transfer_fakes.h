// Scripted pieces for the transfer commands' tests: a user interface that records boxes, beeps,
// status texts and progress dialogs; a connection with the emulator's services whose answers,
// busy phases, progress and DC1 characters follow a script; and a host over either that
// connection or a real simulator connection.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ide/debug/commands/transfer_host.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/error.h"
#include "ide/project/frame_services.h"
#include "ide/project/records.h"
#include "ide/project/ui_services.h"
#include "ide/project/frame_dispatcher.h"

namespace xfertest {

// The buttons a caller asks for are not kept, so a test can check the text and the icon of a box
// but not its choices.
struct Box {
    std::string text;
    nwb::MsgIcon icon;
};

// A progress dialog that records what it shows and presses Cancel at a given check.
struct DialogLog {
    std::string caption;
    // Holds the latest text alone; each SetStatus overwrites it, while positions keeps every step,
    // repeats included.
    std::string status;
    std::vector<int> positions;
    bool cancelEnabled = true;
    int checks = 0;
};

// Writes into a log it does not own. The code under test owns and destroys the dialog, while the
// log stays with RecordingUi, so a test can still read it after the dialog is gone.
class RecordingDialog : public nwb::NullProgressDialog {
public:
    RecordingDialog(DialogLog& log, int cancelAtCheck) : log_(log), cancelAt_(cancelAtCheck) {}
    void SetStatus(const std::string& text) override { log_.status = text; }
    int SetPos(int pos) override {
        log_.positions.push_back(pos);
        // The base class still decides the return value; the recorder only notes the position
        // first.
        return NullProgressDialog::SetPos(pos);
    }
    // The count goes up before the comparison. With cancelAt_ 3 the calls answer false, false,
    // true and then false again, so Cancel is seen by one check only; code that ignores that
    // answer is not told twice. 0 never matches, as the first count is 1.
    bool CheckCancelButton() override { return ++log_.checks == cancelAt_; }
    void EnableCancel(bool on) override { log_.cancelEnabled = on; }

private:
    DialogLog& log_;
    int cancelAt_;
};

class RecordingUi : public nwb::NullUiServices {
public:
    // Returns at once with the preset answer, whatever buttons were asked for. Every box gets the
    // same answer until the test changes it.
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon icon, nwb::MsgButtons) override {
        boxes.push_back({text, icon});
        return answer;
    }
    std::unique_ptr<nwb::ProgressDialog> CreateProgressDialog(const std::string& caption) override {
        // Each log has its own allocation because the dialogs hold references to them; a plain
        // vector of logs would move its elements when a second dialog is added.
        dialogs.push_back(std::make_unique<DialogLog>());
        dialogs.back()->caption = caption;
        // cancelAtCheck is copied here, so a later change reaches only dialogs created afterwards.
        // Each dialog counts its checks from zero in its own log.
        return std::make_unique<RecordingDialog>(*dialogs.back(), cancelAtCheck);
    }
    void MessageBeep(unsigned kind) override { beeps.push_back(kind); }
    void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void BeginStatusProgress(const std::string& caption, int range) override {
        statusCaption = caption;
        statusRange = range;
        // Starting a new run drops the positions of the one before, so statusProgress describes
        // the last run only. statusEnds is not reset and counts over all runs.
        statusProgress.clear();
    }
    void SetStatusProgress(int pos) override { statusProgress.push_back(pos); }
    void EndStatusProgress() override { ++statusEnds; }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const Box& b : boxes) texts.push_back(b.text);
        return texts;
    }

    nwb::MsgAnswer answer = nwb::MsgAnswer::Ok;
    int cancelAtCheck = 0;  // 0: never
    std::vector<Box> boxes;
    std::vector<std::unique_ptr<DialogLog>> dialogs;
    std::vector<unsigned> beeps;
    std::vector<std::string> statusTexts;
    std::string statusCaption;
    // Stays -1 until BeginStatusProgress is called, which tells no status progress at all from one
    // with a range of 0.
    int statusRange = -1;
    std::vector<int> statusProgress;
    int statusEnds = 0;
};

// One sent command: its code and the form it went in.
struct Sent {
    // The SendCommand overload that was called decides the form: Waiting has a timeout, Started
    // has none, Block carries data.
    enum Form { Waiting, Started, Block };
    int code;
    Form form;
    // 0 for Started, whose overload takes no timeout.
    int timeoutMs;
    // Compares code, form and timeout together, so a test can match the whole sent list against an
    // expected one.
    bool operator==(const Sent&) const = default;
};

// One object plays both interfaces, so a host's comm and emulator pointers can name the same
// script. Polling calls are const but use up the script, which is why the scripted members are
// mutable.
class ScriptedComm : public targetconn::NrCommonComm, public nwb::EmulatorLink {
public:
    ScriptedComm() { config_.SetEmulatorType(1); }

    // ---- script ----
    std::map<int, int> results;  // answer of a code; 1 when not listed
    // SetCommStatus writes this too, so code under test can take the link down. Any nonzero status
    // counts as up and reads back as 1.
    bool linkUp = true;
    // Each IsBusy() call takes one step (progress size, status); busy while steps remain.
    mutable std::deque<std::pair<uint32_t, uint32_t>> busySteps;
    // DC1 characters the link counts, one entry per raised event; busy while entries remain.
    std::deque<int> dc1Script;
    // Busy until the test clears it (a link that never finishes).
    bool stayBusy = false;
    // GetTaskStatus answers 0 this many times, with these progress values per call.
    mutable int taskPolls = 0;
    // A test may set this directly, but every busy step that IsBusy takes overwrites it.
    mutable uint32_t progressSize = 0;
    // Each GetProgressStatus call takes one value, and the last one repeats when the script runs
    // out: with 10 and 20 the calls give 10, 20, 20.
    mutable std::deque<uint32_t> progressStatusScript;
    nwb::OTPGRALSTATUS otpStatus;
    // An address that is not listed reads as 0.
    std::map<uint32_t, uint16_t> memory;  // code memory read by 65

    // ---- what was sent ----
    std::vector<Sent> sent;
    // Every block passed to SetMemory, copied in call order, so the caller may reuse its buffer.
    std::vector<targetconn::MEMSTR> written;
    // Only the data of the latest block command; an earlier block is lost, though its code remains
    // in sent.
    std::vector<uint8_t> lastBlock;
    std::string bscFile;
    int deviceId = -1;
    // -1 means the setter was never called. The setters take unsigned values, so even 0xFF is
    // stored as 255 and cannot be mistaken for it.
    int options = -1;
    int optionsExtended = -1;
    int optionsExtendedBytes = -1;
    int extendedOptionBytes = -1;
    // What GetOTPOptions reports. SetOTPOptions records into options and leaves this alone, so a
    // test that expects a value to read back must set it here itself.
    uint8_t emulatorOptions = 0;
    uint16_t emulatorOptionsExtended = 0;
    int externalBreak = 0;
    std::vector<std::tuple<int, uint16_t, uint32_t, int>> padOptions;
    targetconn::FILLMEM fill;

    // Copies under the lock, so it can be called while another thread is sending. Form and timeout
    // are dropped; use sent to check those.
    std::vector<int> Codes() const {
        std::lock_guard lock(mutex_);
        std::vector<int> codes;
        for (const Sent& s : sent) codes.push_back(s.code);
        return codes;
    }

    // ---- NrCommonComm ----
    int StartComm() override { return 1; }
    std::string SaidAtStart() const override { return {}; }
    void StopComm() override {}
    int SendCommand(int code, void* data, int size, int timeoutMs) override {
        std::lock_guard lock(mutex_);
        sent.push_back({code, Sent::Block, timeoutMs});
        // The bytes are copied during the call, so the caller's buffer need not outlive it.
        lastBlock.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        return Result(code);
    }
    int SendCommand(int code, int timeoutMs) override {
        std::lock_guard lock(mutex_);
        sent.push_back({code, Sent::Waiting, timeoutMs});
        return Result(code);
    }
    int SendCommand(int code) override {
        std::lock_guard lock(mutex_);
        // Recorded and answered immediately like the other forms. Any busy phase after it comes
        // from the script, not from the command.
        sent.push_back({code, Sent::Started, 0});
        return Result(code);
    }
    int GetCommStatus(int = 0) const override { return linkUp ? 1 : 0; }
    void SetCommStatus(int status) override { linkUp = status != 0; }
    int GetCommError() const override { return 0; }
    void SetEmulatorMode(int) override {}
    uint32_t GetPCAddress() const override { return 0; }
    void SetPCAddress(uint32_t) override {}
    void SetStatusRegister(uint32_t) override {}
    uint32_t GetStatusRegister() const override { return 0; }
    uint32_t GetBreakPointPC() const override { return 0; }
    void AddBreakPoint(uint32_t) override {}
    void ReceiveBreakPoint(std::vector<uint32_t>&) const override {}
    void SetMemory(const targetconn::MEMSTR* m) override { written.push_back(*m); }
    // Address and count come from the last SetMemoryParams and replace whatever the caller had in
    // m, so the parameters must be set before the read.
    void GetMemory(targetconn::MEMSTR& m) const override {
        m.address = readParams_.address;
        m.count = readParams_.count;
        for (uint32_t i = 0; i < m.count; ++i) {
            auto it = memory.find(m.address + i);
            m.data[i] = it != memory.end() ? it->second : 0;
        }
    }
    void SetMemoryParams(const targetconn::MEMSTR* m) override { readParams_ = *m; }
    void SetFillMemoryParams(const targetconn::FILLMEM* f) override { fill = *f; }
    void SetAppPadOptions(int mode, uint16_t value, uint32_t length, int addressMode) override {
        padOptions.emplace_back(mode, value, length, addressMode);
    }
    uint16_t GetChecksum() const override { return checksum; }
    uint32_t GetByteCount() const override { return byteCount; }
    int GetExternalBreak() const override { return externalBreak; }
    void SetExternalBreak(int value) override { externalBreak = value; }
    uint32_t GetProgressStatus() const override {
        std::lock_guard lock(mutex_);
        // Without a script of its own the status is the one the latest busy step left behind.
        if (progressStatusScript.empty()) return progressStatus_;
        progressStatus_ = progressStatusScript.front();
        progressStatusScript.pop_front();
        return progressStatus_;
    }
    uint32_t GetProgressSize() const override { return progressSize; }
    // Values set by the code under test are dropped here and in SetProgressSize, so a reset before
    // a transfer cannot disturb the scripted progress.
    void SetProgressStatus(uint32_t) override {}
    void SetProgressSize(uint32_t) override {}
    int StartLog(const std::string&) override { return 1; }
    void StopLog() override {}
    std::string GetFirmwareVersion() const override { return {}; }
    void SetApplicationName(const std::string& path) override { applicationName = path; }
    void SetDataFileNames(std::vector<std::string> paths) override { dataFileNames = std::move(paths); }
    void ProcessMsgWhileWaiting() override {}
    void Set32BitPCAddrSupport(int) override {}
    bool IsBusy() const override {
        std::lock_guard lock(mutex_);
        // The order matters: while stayBusy is set or DC1 entries remain, the answer is true and
        // no busy step is used up. The steps start only after the DC1 script has been drained
        // through WaitDC1Event.
        if (stayBusy) return true;
        if (!dc1Script.empty()) return true;
        if (busySteps.empty()) return false;
        // With steps (100, 10) and (100, 60) the first call is busy at 10, the second busy at 60,
        // and the third returns false with size and status still at 100 and 60.
        progressSize = busySteps.front().first;
        progressStatus_ = busySteps.front().second;
        busySteps.pop_front();
        return true;
    }
    int GetTaskStatus() const override {
        std::lock_guard lock(mutex_);
        // With taskPolls 2 the answers are 0, 0, 1 and then 1 for good.
        if (taskPolls > 0) {
            --taskPolls;
            return 0;
        }
        return 1;
    }
    void SetTaskStatus(int) override {}
    bool HasStoppedInBreakPoint() const override { return false; }
    bool HasPcChanged() const override { return false; }
    void ClearStopFlags() override {}
    targetconn::StopFlags TakeStopFlags() override { return {}; }
    int TakeRefusal() override { return 0; }
    std::string TaskRefusal() const override { return {}; }
    // The fake keeps no record of what a download wrote.
    std::vector<targetconn::LoadedRun> LoadedProgram() const override { return {}; }
    std::vector<targetconn::LoadedRun> LoadedProgramData() const override { return {}; }
    // The scripted emulator keeps no register records and reads no register groups.
    targetconn::RegisterSetLink* RegisterSets() override { return nullptr; }
    targetconn::RegisterGroupLink* RegisterGroups() override { return nullptr; }

    // ---- EmulatorLink ----
    void SetBSCFileName(const std::string& path) override { bscFile = path; }
    void SetOTPDeviceID(int id) override { deviceId = id; }
    void GetOTPStatus(nwb::OTPGRALSTATUS& status) const override { status = otpStatus; }
    void SetOTPOptions(uint8_t value) override { options = value; }
    void SetOTPOptionsExtended(uint16_t value, int bytes) override {
        optionsExtended = value;
        // The width is kept beside the value, so a test can tell one option byte from two even
        // when the value is the same.
        optionsExtendedBytes = bytes;
    }
    void SetExtendedOptionBytes(int bytes) override { extendedOptionBytes = bytes; }
    uint8_t GetOTPOptions() const override { return emulatorOptions; }
    uint16_t GetOTPOptionsExtended() const override { return emulatorOptionsExtended; }
    int GetDC1() const override {
        std::lock_guard lock(mutex_);
        return dc1_;
    }
    void SetDC1(int value) override {
        std::lock_guard lock(mutex_);
        dc1_ = value;
    }
    // Each scripted entry stands for one raised event, and the wait that takes it returns without
    // sleeping.
    bool WaitDC1Event(std::chrono::milliseconds timeout) override {
        {
            std::lock_guard lock(mutex_);
            if (!dc1Script.empty()) {
                // The count is a running total, as on a link that keeps counting: entries 5 and 3
                // give 5, then 8. SetDC1 is the way to start it again from another value.
                dc1_ += dc1Script.front();
                dc1Script.pop_front();
                ++events;
                return true;
            }
        }
        // Sleeps the full timeout with the lock already released, so other threads can send and
        // poll meanwhile. Sleeping also keeps a polling loop from spinning.
        std::this_thread::sleep_for(timeout);
        return false;
    }
    // Nothing to reset, since WaitDC1Event removes an event as it reports it.
    void ResetDC1Event() override {}

    uint16_t checksum = 0;
    uint32_t byteCount = 0;
    std::string applicationName;
    std::vector<std::string> dataFileNames;
    int events = 0;

private:
    // Called with mutex_ already held and must not lock it again, because the mutex is not
    // recursive. A listed 0 is a scripted failure; a code not listed succeeds with 1.
    int Result(int code) const {
        auto it = results.find(code);
        return it != results.end() ? it->second : 1;
    }
    mutable std::mutex mutex_;
    mutable uint32_t progressStatus_ = 0;
    targetconn::MEMSTR readParams_;
    int dc1_ = 0;
};

// The host as the command group would be: the command path with its failure (thrown 37), memory
// access and the record sets' writes over the connection, and recorders for everything else.
class FakeHost : public nwb::TransferHost {
public:
    // The test wires these pointers and keeps their objects alive; the host does not own them. A
    // null comm acts as no connection.
    targetconn::NrCommonComm* comm = nullptr;
    nwb::EmulatorLink* emulator = nullptr;
    // Must be set before WriteRegisterSet, which uses it unchecked. The record goes in through sim
    // and command 68 out through comm, so both have to name the same connection.
    targetconn::NrPandexComm* sim = nullptr;  // for the register writes
    nwb::NrCommonDebugger* target = nullptr;
    RecordingUi ui;
    nwb::QueueDispatcher dispatcher;
    nwb::PlainFrameServices frame;
    nwb::CHIPINFO chip;
    nwb::NrMcuDatabase* database = nullptr;
    nwb::PadSettings pad;
    std::string debugText;
    std::string otpText;
    bool projectOpen = true;
    std::string loadFile;
    std::vector<std::string> dataFiles;
    std::string targetChip = "chip";
    std::string family = "family";
    int projectType = 0;
    bool connected = true;
    bool sessionOpen = true;
    bool halted = true;
    bool simulator = true;
    bool familyDebugger = true;
    std::string exeFolder = "/opt/nwb/bin";
    // Holds only codes sent through the host's SendCommand. ReadTargetMemory sends straight over
    // comm, so its codes appear in the connection's own record instead.
    std::vector<int> commands;  // through the command path
    int failures = 0;
    int reports = 0;  // failure reports of commands sent another way
    int reloads = 0;
    int refreshes = 0;
    std::function<void()> onRefresh;  // what the frame's refresh of the debug windows does
    int memoryRefreshes = 0;
    int disconnects = 0;
    int functionTreeFills = 0;
    std::vector<bool> offline;
    std::vector<bool> otpRunning;

    targetconn::NrCommonComm* Connection() override { return comm; }
    nwb::EmulatorLink* Emulator() override { return emulator; }
    int SendCommand(int code, int timeoutMs) override {
        // A missing connection returns 0 quietly: no exception, no entry in commands and no
        // failure counted.
        if (comm == nullptr) return 0;
        // Noted before sending, so a command that fails and throws is listed as well.
        commands.push_back(code);
        const int result = comm->SendCommand(code, timeoutMs);
        if (result != 0) return result;
        ++failures;
        // A 0 from the connection never reaches the caller as a return value; it leaves as this
        // exception, after failures has been raised.
        throw nwb::NrErrorHandling(37u);
    }
    void ReportCommandFailure() override { ++reports; }
    bool ReadTargetMemory(uint16_t* out, uint32_t address, int count, int spaceCode) override {
        // Fails without sending anything when the session is closed, even if the connection is
        // there.
        if (!sessionOpen || comm == nullptr) return false;
        targetconn::MEMSTR m;
        m.address = address;
        m.count = static_cast<uint32_t>(count);
        comm->SetMemoryParams(&m);
        // A refused read returns false rather than throwing, and out is left untouched.
        if (comm->SendCommand(spaceCode, 20000) == 0) return false;
        comm->GetMemory(m);
        // No more than kMemUnits units are copied, so a longer range has to be read in pieces.
        for (int i = 0; i < count && i < targetconn::kMemUnits; ++i) out[i] = m.data[i];
        return true;
    }
    // The record sets the start-up writes, with their modified masks (command 68).
    bool WriteRegisterSet(const nwb::RegisterTransfer& transfer, std::span<const uint32_t> units) override {
        // Mask and record must both be in place before command 68 goes out. For a set of another
        // kind the function returns false with no command sent.
        sim->SetModifiedFlag(transfer.mask);
        if (transfer.set == nwb::RegisterSet::OrvoBRecord) {
            const targetconn::tagOrvoBRegs regs = nwb::OrvoBFromUnits(units);
            sim->SetRegOrvoB(&regs);
        } else if (transfer.set == nwb::RegisterSet::OrvoNRecord) {
            targetconn::REGORVONCANON regs;
            // The smaller of the two sizes is copied, so a short span is not read past its end and
            // extra units are dropped.
            std::copy_n(units.begin(), std::min<size_t>(units.size(), nwb::kOrvoNRecordUnits), regs.reg);
            sim->SetRegOrvoN(&regs);
        } else {
            return false;
        }
        return SendCommand(68, 20000) != 0;
    }
    nwb::NrCommonDebugger* DebugTarget() override { return target; }
    nwb::UiServices& Ui() override { return ui; }
    nwb::FrameDispatcher& Dispatcher() override { return dispatcher; }
    void OutputDebug(const std::string& text) override { debugText += text; }
    void OutputOtp(const std::string& text) override { otpText += text; }
    // The task is queued on the dispatcher instead of being called here; PumpFrame and OnIdle both
    // pump that queue, OnIdle with a wait of 0.
    void PostToFrame(std::function<void()> task) override { dispatcher.Post(std::move(task)); }
    bool PumpFrame(int waitMs) override { return dispatcher.Pump(waitMs); }
    // Null even while projectOpen is true. What a test wants a project to supply goes into
    // loadFile, dataFiles and projectType.
    nwb::NrProject* Project() override { return nullptr; }
    bool IsProjectOpen() override { return projectOpen; }
    std::string ProjectLoadFile() override { return loadFile; }
    std::vector<std::string> ProjectDataFiles(const std::string&) override { return dataFiles; }
    std::string TargetChip() override { return targetChip; }
    std::string FamilyName() override { return family; }
    int ProjectType() override { return projectType; }
    // A reference, so changes made by the code under test show up in the test's chip.
    nwb::CHIPINFO& Chip() override { return chip; }
    nwb::NrMcuDatabase* Database() override { return database; }
    nwb::FrameServices& Frame() override { return frame; }
    nwb::PadSettings GetPadSettings() override { return pad; }
    bool IsConnected() override { return connected; }
    bool IsSessionOpen() override { return sessionOpen; }
    bool IsHalted() override { return halted; }
    bool FamilySupportsDebugging() override { return familyDebugger; }
    bool IsSimulatorConnection() override { return simulator; }
    void ReloadMemoryWindows() override { ++reloads; }
    void RefreshMemoryWindows() override { ++memoryRefreshes; }
    void RefreshDebugWindows() override {
        ++refreshes;
        if (onRefresh) onRefresh();
    }
    // Keeps the calls in order, so a test can check that the windows went offline and came back,
    // not just their last state.
    void SetDebugWindowsOffline(bool on) override { offline.push_back(on); }
    void SetOtpRunning(bool on) override { otpRunning.push_back(on); }
    void FillFunctionTree() override { ++functionTreeFills; }
    bool OnIdle() override { return dispatcher.Pump(0); }
    void Disconnect() override { ++disconnects; }
    std::string ExecutableFolder() override { return exeFolder; }
};

// Runs work, which must end in the error of the given code and text.
inline void ExpectError(const std::function<void()>& work, int32_t code, const std::string& text) {
    try {
        work();
        // Does not stop the test, so the checks after the call still run.
        ADD_FAILURE() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        // Code and text are checked separately, so one run reports both mismatches. Exceptions of
        // other types are not caught here and pass on to the test.
        EXPECT_EQ(e.GetCode(), code);
        EXPECT_EQ(e.GetErrorText(), text);
    }
}

}  // namespace xfertest
