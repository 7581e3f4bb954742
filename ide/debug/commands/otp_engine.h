// The OTP engine of the main frame: the OTP settings, the six operations (blank check, program,
// verify, examine, OTP and RAM check sums) run by the emulator while one worker thread follows
// their DC1 progress, the device's option bits both ways, serial numbers, and the report of each
// result in the OTP pane, the status bar and a beep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ide/debug/commands/transfer_host.h"
#include "ide/project/project.h"

namespace nwb {

class ComboBox;

// The device record of the OTP settings.
struct OTPDEVICE {
    static constexpr int kUnset = -1;
    std::string device;  // chip id, empty = none
    std::string topmark;
    int programmedChecksum = kUnset;  // of the last program or verify run
    int examinedChecksum = kUnset;    // of the last examine run
    int type = 0;
};

// The frame's OTP settings.
struct OtpFrameSettings {
    static constexpr int kUnset = -1;
    static constexpr int kSpare = 25;
    int deviceId = kUnset;
    int deviceChecked = kUnset;
    OTPDEVICE device;
    int options = 0;
    int method = 0;  // serialisation: 0 none, 1 pseudorandom, 2 sequential
    int size = 1;    // serial-number bytes, 1 to 4
    int address = kUnset;
    int serialNumber = kUnset;
    int rep = 0;
    int spare = kSpare;

    void LoadFrom(const OTPSETTINGS& project);
    void StoreInto(OTPSETTINGS& project) const;
};

inline constexpr int kSerialNone = 0;
inline constexpr int kSerialPseudorandom = 1;
inline constexpr int kSerialSequential = 2;

// The operations and their codes.
enum class OtpOp { BlankCheck, Program, Verify, Examine, OtpChecksum, RamChecksum };
namespace otpcode {
inline constexpr int kSelectDevice = 14;
inline constexpr int kBlankCheck = 16;
inline constexpr int kProgram = 17;
inline constexpr int kVerify = 18;
inline constexpr int kExamine = 19;
inline constexpr int kOtpChecksum = 20;
inline constexpr int kRamChecksum = 86;
inline constexpr int kRamChecksumWide = 87;
inline constexpr int kOtpChecksumWide = 88;
inline constexpr int kVerifyWide = 92;
inline constexpr int kProgramWide = 93;
inline constexpr int kExamineWide = 94;
inline constexpr int kWriteOptions = 89;
inline constexpr int kReadOptionsFromDevice = 90;
inline constexpr int kReadOptionsFromEmulator = 91;
inline constexpr int kWriteOptionsExtended = 116;
inline constexpr int kReadOptionsFromDeviceExtended = 117;
inline constexpr int kReadOptionsFromEmulatorExtended = 118;
}  // namespace otpcode

int OtpCode(OtpOp op, int emulatorType);
// The progress total: (factor × program length) >> 8, factor 2 on the wide type.
uint32_t OtpTotal(OtpOp op, int emulatorType, uint32_t programLength);
unsigned OtpLabelString(OtpOp op);
// The error string of a code (63 for the codes without their own).
unsigned OtpErrorString(int code);
// The result text of an operation and its beep.
unsigned FormatOtpResult(const OTPGRALSTATUS& status, int code, bool cancelled, std::string& text);

// Where the device's option bits lie: the mask, the position digits, the form.
struct OtpOptionLayout {
    uint16_t mask = 0;
    std::string positions;
    bool extended = false;
    int optionBytes = 1;
};
uint16_t EncodeOtpOptions(int word, const OtpOptionLayout& layout);
int DecodeOtpOptions(uint16_t value, const OtpOptionLayout& layout);

// The serial number after `number`: sequential adds one, otherwise the pseudorandom step; masked
// to the size's bytes.
uint32_t NextSerialNumber(int method, int size, uint32_t number);
// The units that carry a serial number, as a write of code memory: one byte per unit, most
// significant first, on emulator type 1; 16-bit units elsewhere, with `readUnit` giving the unit
// already at an address where only its low byte is kept.
targetconn::MEMSTR SerialNumberRecord(int emulatorType, int size, uint32_t address, uint32_t number,
                                      const std::function<uint16_t(uint32_t)>& readUnit);

// Selects the first entry that begins with `text`, compared without case; false when none does.
bool SelectOtpListText(ComboBox& combo, const std::string& text);

// The modeless configuration sheet as the engine sees it.
class OtpSheet {
public:
    virtual ~OtpSheet() = default;
    virtual std::string SelectedDevice() = 0;
    virtual std::string SelectedTopmark() = 0;
    // Stores the serial page, then the options page, into the engine (pages never shown: nothing).
    virtual void StorePages() = 0;
    virtual void ShowSerialNumber(uint32_t number) = 0;
    virtual void SetProgrammedChecksum(int checksum) = 0;
    virtual void SetExaminedChecksum(int checksum) = 0;
};

class OtpEngine {
public:
    explicit OtpEngine(TransferHost& host);
    ~OtpEngine();
    OtpEngine(const OtpEngine&) = delete;
    OtpEngine& operator=(const OtpEngine&) = delete;

    OtpFrameSettings& Settings() { return settings_; }
    void ResetOtpSettings() { settings_ = OtpFrameSettings{}; }

    // The operations (menu commands and sheet buttons).
    void OnOtpBlankCheck() { Run(OtpOp::BlankCheck); }
    void OnOtpProgram() { Run(OtpOp::Program); }
    void OnOtpVerify() { Run(OtpOp::Verify); }
    void OnOtpExamine() { Run(OtpOp::Examine); }
    void OtpChecksum() { Run(OtpOp::OtpChecksum); }
    void RamChecksum() { Run(OtpOp::RamChecksum); }
    void OtpBlankCheckIfAllowed();
    void OtpProgramIfReady();
    void OtpVerifyIfAllowed();
    void OtpExamineIfAllowed();
    void CancelOtpFromSheet() { OnCancelOtp(); }
    void OnCancelOtp();
    bool RequestOtpCancel();

    bool IsOtpOperationAllowed();
    bool CheckOtpDevice();
    bool SelectOtpDevice();
    bool CheckOtpAdapter();

    OtpOptionLayout OptionLayout();
    uint16_t EncodeOtpOptions();
    void DecodeOtpOptions(uint16_t value);
    bool WriteOtpOptions();
    void ReadOtpOptionsFromEmulator();
    void ReadOtpOptionsFromDevice();
    void WriteSerialNumber();
    void AdvanceSerialNumber();

    void FillOtpDeviceList(ComboBox& combo);
    void FillOtpTopmarkList(ComboBox& combo, const std::string& device);
    void GetOtpOptionNames(std::vector<std::string>& names);
    uint32_t GetOtpRomSize();
    // Whether the device's options can be read back (the chip record's read-option flag).
    bool CanReadOtpDevice() { return host_.Chip().ReadOption != 0; }
    void GetOtpDevice(OTPDEVICE& out);

    // The sheet: open while non-null.
    void SetSheet(OtpSheet* sheet);
    OtpSheet* Sheet() const { return sheet_; }
    // The state of the OTP pop-up for its first item: 1 insert, -1 remove, 0 leave.
    int GetOtpMenuState(bool firstItemIsBlankCheck) const;

    // The worker.
    bool IsWorkerRunning() const { return workerRunning_; }
    // Waits for the worker's end, letting the frame's messages run meanwhile.
    void WaitForWorker();
    // Starts the worker on a code; refused (the running one is cancelled) while one runs.
    void StartOtpWorker(int code, uint32_t total);
    // The pause after a completed operation before its end is reported.
    void SetFinishPause(std::chrono::milliseconds pause) { finishPause_ = pause; }
    void ShowOtpResult(int code);

    // Update rules.
    bool CanRunOperation() { return IsOtpOperationAllowed(); }
    bool CanProgram();
    bool CanOpenOptions(bool debugMode);
    bool CanCancel();
    bool CanSheetCommand();
    bool CanDownloadProgramMemory();
    bool CanDownloadCgromMemory();
    // The item text of 32938.
    std::string OptionsMenuText() const;

private:
    void Run(OtpOp op);
    void RunOperation(OtpOp op);
    void ShowOtpStart(int code, OtpOp op);
    void WorkerBody(int code, uint32_t total);
    void OnOtpDone(int code);
    void ReportOtpResult(const std::string& text, unsigned beep);
    void SendToFrame(const std::function<void()>& handler);
    int EmulatorType();
    bool ProjectOpen();

    TransferHost& host_;
    OtpFrameSettings settings_;
    OtpSheet* sheet_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> workerRunning_{false};
    std::thread worker_;
    std::chrono::milliseconds finishPause_{500};
};

}  // namespace nwb
