/*
 * Carries out the OTP commands of the debugger's frame and reports their results. Run selects the
 * device, writes options and serial number when programming, then hands a code and a progress
 * total to StartOtpWorker. The worker thread follows the emulator's DC1 counts and reaches the
 * user interface only through SendToFrame, which blocks it until the frame has run the handler. So
 * the frame's thread has to pump, not just join, while workerRunning_ is set; that flag and
 * cancel_ are the atomics both threads share. The free functions hold the rules for codes, option
 * bits, serial numbers and result texts, and the methods feed them from settings_, the chip record
 * and the database.
 */
#include "ide/debug/commands/otp_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <future>

#include "ide/debug/commands/link_lost.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/family_rows.h"
#include "ide/debug/target_comm.h"
#include "ide/project/error.h"
#include "ide/project/mcu_database.h"
#include "ide/project/records.h"
#include "ide/project/text_lines.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {

namespace {

constexpr int kPseudorandomFactor = 1909;
constexpr int kPseudorandomStep = 221571;
constexpr int kWideFactor = 2;
// Longest wait for one DC1 event. When it runs out, the worker still collects the count and goes
// round again as long as the link is busy.
constexpr auto kDc1Wait = std::chrono::milliseconds(60000);
// The worker looks at its cancel flag and the link between slices of its DC1 wait.
constexpr auto kDc1Slice = std::chrono::milliseconds(20);
// Tested in the chip's ChipMenuId by CanDownloadCgromMemory, which also needs the family's
// charGenerator flag.
constexpr uint8_t kCgromMenuBit = 0x80;
constexpr const char* kAccessError = "Error accessing OTP module";
constexpr const char* kCancelled = "OTP Operation canceled by user";
constexpr const char* kStandardTopmark = "Standard";

// One operation with its two command codes. The family's wideOtpCodes flag picks between them, and
// wideFactor scales the progress total only when the wide code is in use.
struct OpRow {
    OtpOp op;
    int wideCode;
    int code;
    int wideFactor;
    unsigned label;
};
// Each OtpOp value needs a row here, because Row dereferences its search result without a check.
// Blank check has one code for both kinds of family and keeps factor 1.
constexpr OpRow kOps[] = {
    {OtpOp::BlankCheck, otpcode::kBlankCheck, otpcode::kBlankCheck, 1, res::IDS_OTP_BLANK_CHECKING},
    {OtpOp::Program, otpcode::kProgramWide, otpcode::kProgram, kWideFactor, res::IDS_OTP_PROGRAMMING},
    {OtpOp::Verify, otpcode::kVerifyWide, otpcode::kVerify, kWideFactor, res::IDS_OTP_VERIFYING},
    {OtpOp::Examine, otpcode::kExamineWide, otpcode::kExamine, kWideFactor, res::IDS_OTP_COPYING},
    {OtpOp::OtpChecksum, otpcode::kOtpChecksumWide, otpcode::kOtpChecksum, kWideFactor, res::IDS_OTP_OTP_CHECKSUM},
    {OtpOp::RamChecksum, otpcode::kRamChecksumWide, otpcode::kRamChecksum, kWideFactor, res::IDS_OTP_RAM_CHECKSUM},
};

// Relies on the table being complete: an operation without a row would dereference the end of
// kOps.
const OpRow& Row(OtpOp op) {
    return *std::find_if(std::begin(kOps), std::end(kOps), [op](const OpRow& r) { return r.op == op; });
}

// Pads to four digits but does not cut longer values: 0x1F gives "0x001F" and 0x12345 gives
// "0x12345".
std::string Hex4(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.4X", v);
    return text;
}

bool SelectText(ComboBox& combo, const std::string& text) { return SelectOtpListText(combo, text); }

// The device bit that a position digit names (digits count from 1); -1 for none.
int PositionBit(const std::string& positions, int i) {
    // Positions are read from the right, so i = 0 takes the last character. With "87654321", i = 0
    // reads '1' and gives bit 0, and i = 7 reads '8' and gives bit 7. The caller must have checked
    // that i is below the length.
    const char digit = positions[positions.size() - 1 - static_cast<size_t>(i)];
    return std::isdigit(static_cast<unsigned char>(digit)) && digit != '0' ? digit - '1' : -1;
}

}  // namespace

// The entry may be longer than the text, so "A1" also matches "A10". Whichever of them stands
// first in the list is selected. Without a match the current selection is left alone, which lets
// callers try a fallback.
bool SelectOtpListText(ComboBox& combo, const std::string& text) {
    for (int i = 0; i < combo.GetCount(); ++i) {
        if (text::StartsWithNoCase(combo.GetText(i), text)) {
            combo.SetCurSel(i);
            return true;
        }
    }
    return false;
}

// Takes over only what the project stores. The device id, the checked state and both checksums
// keep their present values.
void OtpFrameSettings::LoadFrom(const OTPSETTINGS& project) {
    device.device = project.device;
    device.topmark = project.topmark;
    device.type = project.type;
    options = project.options;
    method = project.method;
    size = project.size;
    address = static_cast<int>(project.address);
    serialNumber = static_cast<int>(project.serialNumber);
    rep = project.rep;
}

void OtpFrameSettings::StoreInto(OTPSETTINGS& project) const {
    project.device = device.device;
    project.topmark = device.topmark;
    project.type = device.type;
    project.options = options;
    project.method = method;
    project.size = size;
    // An unset address or serial number (-1) is stored as 0xFFFFFFFF, and the cast back in
    // LoadFrom turns it into -1 again.
    project.address = static_cast<uint32_t>(address);
    project.serialNumber = static_cast<uint32_t>(serialNumber);
    project.rep = rep;
}

// For example, Program gives 93 on a family with wide codes and 17 on the others, while BlankCheck
// gives 16 on both.
int OtpCode(OtpOp op, int emulatorType) {
    const OpRow& row = Row(op);
    return FamilyRowOf(emulatorType).wideOtpCodes ? row.wideCode : row.code;
}

// The total is in units of 256, the same units in which the worker adds up DC1 counts. A program
// length of 0x4000 gives 64, or 128 for a wide Program; a blank check stays at 64 on either kind
// of family.
uint32_t OtpTotal(OtpOp op, int emulatorType, uint32_t programLength) {
    const uint32_t factor = FamilyRowOf(emulatorType).wideOtpCodes ? static_cast<uint32_t>(Row(op).wideFactor) : 1u;
    return (factor * programLength) >> 8;
}

unsigned OtpLabelString(OtpOp op) { return Row(op).label; }

unsigned OtpErrorString(int code) {
    switch (code) {
    case otpcode::kBlankCheck: return res::IDS_OTP_ERR_BLANK_CHECK;
    case otpcode::kProgram: return res::IDS_OTP_ERR_PROGRAM;
    case otpcode::kVerify: return res::IDS_OTP_ERR_VERIFY;
    case otpcode::kExamine: return res::IDS_OTP_ERR_EXAMINE;
    case otpcode::kOtpChecksum: return res::IDS_OTP_ERR_OTP_CHECKSUM;
    case otpcode::kRamChecksum: return res::IDS_OTP_ERR_RAM_CHECKSUM;
    default: return res::IDS_OTP_ERR_OPERATION;
    }
}

// A cancelled run is reported as such whatever the status holds. Examine and the check sums give
// their text and the OK beep without looking at the status; blank check, program and verify choose
// both by status 0. A code outside the list clears the text.
unsigned FormatOtpResult(const OTPGRALSTATUS& status, int code, bool cancelled, std::string& text) {
    if (cancelled) {
        text = kCancelled;
        return kBeepWarning;
    }
    // Builds the three-line failure text shared by program and verify. The line breaks are kept
    // for the OTP pane, and ReportOtpResult removes them for the status bar.
    const auto failed = [&status](const char* head) {
        char line[256];
        std::snprintf(line, sizeof line, "%s0x%.4X%s0x%.4X%s0x%.2X%s0x%.2X", head, status.checksum,
                      "\n -Failing Address: ", status.address, "\n -Expected Value: ", status.expected,
                      "   Actual Value: ", status.actual);
        return std::string(line);
    };
    const bool passed = status.status == 0;
    switch (code) {
    case otpcode::kBlankCheck:
        text = passed ? "OTP Blank Check: PASSED OK!!!"
                      : "OTP Blank Check:    FAILED!!!,      Failed at address:  " + Hex4(status.address);
        return passed ? kBeepOk : kBeepWarning;
    case otpcode::kProgram:
    case otpcode::kProgramWide:
        text = passed ? "Memory programmed,      Check Sum:  " + Hex4(status.checksum)
                      : failed("Memory programmed: FAILED!!!  Check Sum:  ");
        return passed ? kBeepOk : kBeepWarning;
    case otpcode::kVerify:
    case otpcode::kVerifyWide:
        text = passed ? "Memory verified: PASSED OK!!!" : failed("Memory verified: FAILED!!!  Check Sum:  ");
        return passed ? kBeepOk : kBeepWarning;
    case otpcode::kExamine:
    case otpcode::kExamineWide: text = "Memory copied,      Check Sum:  " + Hex4(status.checksum); return kBeepOk;
    case otpcode::kOtpChecksum:
    case otpcode::kOtpChecksumWide: text = "OTP Check Sum:   " + Hex4(status.checksum); return kBeepOk;
    case otpcode::kRamChecksum:
    case otpcode::kRamChecksumWide: text = "Ram Check Sum:   " + Hex4(status.checksum); return kBeepOk;
    default: text.clear(); return kBeepOk;
    }
}

// Packs the option word, whose bit n is the n-th option, into the device's bits. The mask says
// which of the 16 places hold an option. In the extended form an option goes to its mask bit: mask
// 0x0005 with word 2 gives 0x0004. Otherwise the position digit names the bit: mask 0x03,
// positions "12" and word 1 give 0x02, because place 0 reads '2'.
uint16_t EncodeOtpOptions(int word, const OtpOptionLayout& layout) {
    uint16_t result = 0;
    int next = 0;
    for (int i = 0; i < 16; ++i) {
        if ((layout.mask & (1u << i)) == 0) continue;
        if (layout.extended) {
            if ((word >> next++) & 1) result |= static_cast<uint16_t>(1u << i);
            continue;
        }
        // Places only rise from here, so once one lies beyond the digits, the later ones do too.
        if (static_cast<size_t>(i) >= layout.positions.size()) break;
        const int bit = PositionBit(layout.positions, i);
        // The word's bit is taken before the position is tested, so next moves on even where the
        // digit names no bit. Otherwise each later option would shift by one.
        if (((word >> next++) & 1) && bit >= 0) result |= static_cast<uint16_t>(1u << bit);
    }
    return result;
}

// The inverse of EncodeOtpOptions, walking the mask in the same order. With mask 0x03 and
// positions "12", value 0x02 gives word 1 again. An option whose digit names no bit reads as 0 but
// still takes its place in the word.
int DecodeOtpOptions(uint16_t value, const OtpOptionLayout& layout) {
    int word = 0;
    int next = 0;
    for (int i = 0; i < 16; ++i) {
        if ((layout.mask & (1u << i)) == 0) continue;
        if (layout.extended) {
            if ((value >> i) & 1) word |= 1 << next;
            ++next;
            continue;
        }
        if (static_cast<size_t>(i) >= layout.positions.size()) break;
        const int bit = PositionBit(layout.positions, i);
        if (bit >= 0 && ((value >> bit) & 1)) word |= 1 << next;
        ++next;
    }
    return word;
}

// The arithmetic is unsigned and wraps, and the size then cuts the result to its bytes. A
// sequential 255 of size 1 is followed by 0. A pseudorandom step from 1 gives 1909 + 221571 =
// 223480, which is 248 in one byte and 26872 in two. Sizes other than 1 to 3 keep all 32 bits.
uint32_t NextSerialNumber(int method, int size, uint32_t number) {
    const uint32_t next = method == kSerialSequential
                              ? number + 1
                              : number * static_cast<uint32_t>(kPseudorandomFactor) + kPseudorandomStep;
    switch (size) {
    case 1: return next & 0xFF;
    case 2: return next & 0xFFFF;
    case 3: return next & 0xFFFFFF;
    default: return next;
    }
}

// Splits the number most significant part first. Only the 16-bit form with size 1 or 3 calls
// readUnit, because there the last serial byte shares its unit with a byte that must survive the
// write.
targetconn::MEMSTR SerialNumberRecord(int emulatorType, int size, uint32_t address, uint32_t number,
                                      const std::function<uint16_t(uint32_t)>& readUnit) {
    targetconn::MEMSTR record;
    record.address = address;
    if (FamilyRowOf(emulatorType).serialNumberInBytes) {
        const int count = std::clamp(size, 0, 4);
        record.count = static_cast<uint32_t>(count);
        // With size 2 and number 0x0304, unit 0 gets 0x03 and unit 1 gets 0x04. The clamp above
        // keeps the shift and the index within four bytes.
        for (int j = 0; j < count; ++j) record.data[j] = static_cast<uint16_t>((number >> (8 * (count - 1 - j))) & 0xFF);
        return record;
    }
    switch (size) {
    case 1:
        record.count = 1;
        // The serial byte goes into the high half and the existing low half is kept: number 0x5A
        // over unit 0x1234 gives 0x5A34.
        record.data[0] = static_cast<uint16_t>((readUnit(address) & 0x00FF) | (number << 8));
        break;
    case 2:
        record.count = 1;
        record.data[0] = static_cast<uint16_t>(number);
        break;
    case 3:
        record.count = 2;
        // For number 0x123456, data[0] becomes 0x1234, and data[1] becomes 0x56 in the high byte
        // with the existing low byte below it. The cast drops the upper digits that the shift
        // leaves above 16 bits.
        record.data[1] = static_cast<uint16_t>((readUnit(address + 1) & 0x00FF) | (number << 8));
        record.data[0] = static_cast<uint16_t>(number >> 8);
        break;
    default:
        record.count = 2;
        record.data[0] = static_cast<uint16_t>(number >> 16);
        record.data[1] = static_cast<uint16_t>(number);
        break;
    }
    return record;
}

OtpEngine::OtpEngine(TransferHost& host) : host_(host) {}

// Cancelling first shortens the wait. The host must still be able to pump here, because the worker
// has messages to deliver before it can end.
OtpEngine::~OtpEngine() {
    if (workerRunning_) cancel_ = true;
    WaitForWorker();
}

int OtpEngine::EmulatorType() {
    const targetconn::NrCommonComm* comm = host_.Connection();
    return comm != nullptr ? comm->Config().GetEmulatorType() : 0;
}

bool OtpEngine::ProjectOpen() { return host_.IsProjectOpen(); }

void OtpEngine::SendToFrame(const std::function<void()>& handler) {
    // The worker waits until the frame has handled each message, as a sent window message does.
    std::promise<void> handled;
    // The lambda below captures the handler and the promise by reference. That holds because this
    // call does not return before set_value, so both are still alive when the frame runs it.
    std::future<void> done = handled.get_future();
    host_.PostToFrame([&handler, &handled] {
        handler();
        handled.set_value();
    });
    done.wait();
}

// Pumps while the flag is set, since a worker blocked in SendToFrame ends only if the frame runs
// its handler. The join comes after the flag has dropped, when the worker has nothing left to
// send.
void OtpEngine::WaitForWorker() {
    while (workerRunning_) host_.PumpFrame(10);
    if (worker_.joinable()) worker_.join();
}

// Needs an open project, a connection, an open sheet and no running worker. An open debug session
// is accepted only while the target is halted.
bool OtpEngine::IsOtpOperationAllowed() {
    return ProjectOpen() && host_.IsConnected() && !workerRunning_ && sheet_ != nullptr &&
           (!host_.IsSessionOpen() || host_.IsHalted());
}

// Uses the sheet's choice while one is open, and the stored device otherwise. The device and
// topmark are stored only once the database knows the pair. The result is true when the emulator
// also accepted the select command.
bool OtpEngine::SelectOtpDevice() {
    try {
        const std::string chip = sheet_ != nullptr ? sheet_->SelectedDevice() : settings_.device.device;
        const std::string topmark = sheet_ != nullptr ? sheet_->SelectedTopmark() : settings_.device.topmark;
        // Cleared first, so an unknown device or an error on the way does not leave the id of the
        // previous one, which OptionLayout would use.
        settings_.deviceId = OtpFrameSettings::kUnset;
        int32_t id = OtpFrameSettings::kUnset;
        NrMcuDatabase* database = host_.Database();
        if (database == nullptr || !database->GetOtpDeviceId(id, chip, topmark)) return false;
        settings_.device.device = chip;
        settings_.device.topmark = topmark;
        EmulatorLink* link = host_.Emulator();
        if (link == nullptr) return false;
        link->SetOTPDeviceID(id);
        const bool ok = host_.SendCommand(otpcode::kSelectDevice, kCommandTimeoutMs) != 0;
        settings_.deviceId = id;
        return ok;
    } catch (const NrErrorHandling& error) {
        ShowCommandError(host_.Ui(), error);
        return false;
    }
}

// Chips with neither ICSP flag pass without a query. For the others the link's OTP status must be
// 0; if it is not, the device counts as unchecked again and the next Run repeats CheckOtpDevice.
bool OtpEngine::CheckOtpAdapter() {
    const CHIPINFO& chip = host_.Chip();
    if (chip.ICSPOnly == 0 && chip.ICSPSupport == 0) return true;
    EmulatorLink* link = host_.Emulator();
    OTPGRALSTATUS status;
    if (link != nullptr) link->GetOTPStatus(status);
    if (link == nullptr || status.status != 0) {
        settings_.deviceChecked = OtpFrameSettings::kUnset;
        return false;
    }
    return true;
}

// Selection runs first, but a failed adapter check is what the user is told about, even if the
// selection failed as well. The device is marked as checked only when both succeed.
bool OtpEngine::CheckOtpDevice() {
    const bool selected = SelectOtpDevice();
    if (!CheckOtpAdapter()) {
        host_.Ui().MessageBox(res::LoadString(res::IDS_OTP_ADAPTER_INCORRECT), MsgIcon::Warning, MsgButtons::Ok);
        return false;
    }
    if (selected) settings_.deviceChecked = 1;
    return selected;
}

void OtpEngine::Run(OtpOp op) {
    bool offline = false;
    try {
        // The check is remembered between operations. Closing the sheet or a failed adapter check
        // makes it due again.
        if (settings_.deviceChecked == OtpFrameSettings::kUnset && !CheckOtpDevice()) return;
        if (op == OtpOp::Program) {
            // The sheet's pages have to be stored before the options are encoded and the serial
            // number is written, as both are taken from settings_.
            if (sheet_ != nullptr) sheet_->StorePages();
            // Programming with options that did not reach the device would burn the wrong ones.
            if (!WriteOtpOptions()) return;
            if (!CheckOtpAdapter()) {
                host_.Ui().MessageBox(res::LoadString(res::IDS_OTP_ADAPTER_INCORRECT), MsgIcon::Warning,
                                       MsgButtons::Ok);
                return;
            }
        }
        const int type = EmulatorType();
        const int code = OtpCode(op, type);
        const uint32_t total = OtpTotal(op, type, host_.Chip().ProgLength);
        host_.SetDebugWindowsOffline(true);
        // Set once the windows are offline, so that the handler below knows whether there is
        // anything to restore. After a successful start the worker brings the windows back itself.
        offline = true;
        ShowOtpStart(code, op);
        // The number goes into code memory before the program command is sent, so that it is in
        // place when programming begins.
        if (op == OtpOp::Program && settings_.method != kSerialNone) WriteSerialNumber();
        StartOtpWorker(code, total);
    } catch (const NrErrorHandling& error) {
        ShowCommandError(host_.Ui(), error);
        // No worker runs to end what was begun.
        if (offline && !workerRunning_) {
            host_.Ui().EndStatusProgress();
            host_.SetDebugWindowsOffline(false);
        }
    }
}

void OtpEngine::ShowOtpStart(int code, OtpOp op) {
    (void)code;
    const std::string label = res::LoadString(OtpLabelString(op));
    host_.Ui().BeginStatusProgress(label + ":   ", static_cast<int>(host_.Chip().ProgLength >> 8));
    host_.OutputOtp(label + "...\n");
    // Pumps until nothing is left, so that the label and the new progress bar can appear before
    // the worker starts.
    while (host_.PumpFrame(0)) {
    }
}

void OtpEngine::OtpBlankCheckIfAllowed() {
    if (IsOtpOperationAllowed()) return OnOtpBlankCheck();
    host_.Ui().MessageBox(res::LoadString(res::IDS_EMULATOR_RUNNING), MsgIcon::Warning, MsgButtons::Ok);
}

void OtpEngine::OtpProgramIfReady() {
    if (IsOtpOperationAllowed()) return OnOtpProgram();
    host_.Ui().MessageBox(res::LoadString(res::IDS_EMULATOR_NOT_READY), MsgIcon::Warning, MsgButtons::Ok);
}

void OtpEngine::OtpVerifyIfAllowed() {
    if (IsOtpOperationAllowed()) return OnOtpVerify();
    host_.Ui().MessageBox(res::LoadString(res::IDS_EMULATOR_RUNNING), MsgIcon::Warning, MsgButtons::Ok);
}

void OtpEngine::OtpExamineIfAllowed() {
    if (IsOtpOperationAllowed()) return OnOtpExamine();
    host_.Ui().MessageBox(res::LoadString(res::IDS_EMULATOR_RUNNING), MsgIcon::Warning, MsgButtons::Ok);
}

// Only raises the flag; the worker notices it between wait slices. The flag stays up until the
// next start, so that ShowOtpResult can still tell a cancelled run from a finished one.
void OtpEngine::OnCancelOtp() {
    if (workerRunning_) cancel_ = true;
}

bool OtpEngine::RequestOtpCancel() {
    OnCancelOtp();
    return true;
}

void OtpEngine::StartOtpWorker(int code, uint32_t total) {
    if (workerRunning_) {
        cancel_ = true;
        host_.Ui().MessageBox(kAccessError, MsgIcon::Warning, MsgButtons::Ok);
        return;
    }
    // A thread that has finished is still joinable, and assigning a new one to it would terminate
    // the program.
    if (worker_.joinable()) worker_.join();  // one that has ended
    cancel_ = false;
    // Both flags are set before the thread exists, so a second start is refused at once and a
    // quick worker cannot have its final false overwritten.
    workerRunning_ = true;
    host_.SetOtpRunning(true);
    worker_ = std::thread([this, code, total] {
        WorkerBody(code, total);
        SendToFrame([this] {
            host_.SetDebugWindowsOffline(false);
            host_.SetOtpRunning(false);
        });
        // Has to stay the last step. WaitForWorker stops pumping when it sees false and then
        // joins, so a SendToFrame after this could leave both threads waiting for each other.
        workerRunning_ = false;
    });
}

// Sends the command and follows it until the link is no longer busy or a cancel is requested. DC1
// counts add up to a position on the progress bar, and OnOtpDone then reports in the frame, for a
// cancelled run too.
void OtpEngine::WorkerBody(int code, uint32_t total) {
    uint32_t count = 0;
    bool firstPhase = true;
    EmulatorLink* link = host_.Emulator();
    targetconn::NrCommonComm* comm = host_.Connection();
    if (link == nullptr || comm == nullptr) {
        SendToFrame([this] { host_.Ui().MessageBox(kAccessError, MsgIcon::Warning, MsgButtons::Ok); });
        return;
    }
    const auto progress = [this](uint32_t pos) {
        SendToFrame([this, pos] { host_.Ui().SetStatusProgress(static_cast<int>(pos)); });
    };
    const auto phase = [this](unsigned id) {
        SendToFrame([this, id] {
            const std::string label = res::LoadString(id);
            host_.Ui().SetStatusText(label + ":   ");
            host_.OutputOtp(label + "...\n");
        });
    };
    // The count and the event are cleared before the command goes out, so that nothing left from
    // an earlier run is taken as progress of this one.
    link->SetDC1(0);
    link->ResetDC1Event();
    comm->SendCommand(code);
    while (comm->IsBusy() && !cancel_) {
        // Waits in slices of 20 ms, up to 3000 of them, and leaves early on an event, a cancel or
        // the end of the command. Each way out goes on to collect the count.
        for (auto waited = std::chrono::milliseconds(0); waited < kDc1Wait && !cancel_ && comm->IsBusy();
             waited += kDc1Slice) {
            if (link->WaitDC1Event(kDc1Slice)) break;
        }
        // The count read is an increment since the last reset, so it is added here and set back to
        // 0 for the next event.
        count += static_cast<uint32_t>(link->GetDC1());
        link->SetDC1(0);
        link->ResetDC1Event();
        // With kProgram the count runs through the total twice, first for programming and then for
        // verifying. With a total of 64, going from 60 to 66 shows 66, changes the label and
        // carries on at 2. Anything else above the total is held at the total.
        if (count >= total && code == otpcode::kProgram && firstPhase) {
            firstPhase = false;
            progress(count);
            count -= total;
            phase(res::IDS_OTP_VERIFY_PHASE);
        } else if (count > total) {
            count = total;
        }
        progress(count);
        std::this_thread::yield();
    }
    if (!cancel_) {
        // The command can end before the counts reach the total. The verify phase is then
        // announced here, so that its label still appears.
        if (code == otpcode::kProgram && firstPhase) {
            progress(total);
            phase(res::IDS_OTP_VERIFY_PHASE);
        }
        progress(total);
        // Leaves the full bar visible for a moment, because OnOtpDone removes it.
        std::this_thread::sleep_for(finishPause_);
    }
    SendToFrame([this, code] { OnOtpDone(code); });
}

// Runs in the frame's thread through SendToFrame, which makes it possible to touch the settings
// and the sheet here. After a program run with a serial method, the next number is computed and
// shown.
void OtpEngine::OnOtpDone(int code) {
    ShowOtpResult(code);
    if ((code == otpcode::kProgram || code == otpcode::kProgramWide) && settings_.method != kSerialNone) {
        AdvanceSerialNumber();
        if (sheet_ != nullptr) sheet_->ShowSerialNumber(static_cast<uint32_t>(settings_.serialNumber));
    }
}

void OtpEngine::ReportOtpResult(const std::string& text, unsigned beep) {
    host_.OutputOtp(text + "\n");
    std::string line = text;
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    host_.Ui().SetStatusText(line);
    host_.Ui().MessageBeep(beep);
}

void OtpEngine::ShowOtpResult(int code) {
    UiServices& ui = host_.Ui();
    // Done before anything can throw, so the progress bar goes away on the error paths as well.
    ui.EndStatusProgress();
    try {
        targetconn::NrCommonComm* comm = host_.Connection();
        EmulatorLink* link = host_.Emulator();
        // A communication status of 0 counts as a failure, just like a missing link, and is
        // reported with the error string of the operation.
        if (comm == nullptr || link == nullptr || comm->GetCommStatus(0) == 0)
            throw NrErrorHandling(OtpErrorString(code));
        OTPGRALSTATUS status;
        link->GetOTPStatus(status);
        std::string text;
        const unsigned beep = FormatOtpResult(status, code, cancel_, text);
        ReportOtpResult(text, beep);
        switch (code) {
        case otpcode::kProgram:
        case otpcode::kProgramWide:
        case otpcode::kVerify:
        case otpcode::kVerifyWide:
            settings_.device.programmedChecksum = status.checksum;
            if (sheet_ != nullptr) sheet_->SetProgrammedChecksum(status.checksum);
            break;
        case otpcode::kExamine:
        case otpcode::kExamineWide:
            settings_.device.examinedChecksum = status.checksum;
            if (sheet_ != nullptr) {
                sheet_->SetExaminedChecksum(status.checksum);
                host_.RefreshMemoryWindows();
            }
            break;
        default: break;
        }
    } catch (const NrErrorHandling& error) {
        ShowCommandError(ui, error);
        ReportOtpResult(error.GetErrorText(), kBeepWarning);
    } catch (...) {
        // Stops other exceptions here. One that left the handler would skip set_value in
        // SendToFrame, and the worker would go on waiting.
        ui.MessageBox(res::LoadString(res::IDS_OTP_ERR_OPERATION), MsgIcon::Warning, MsgButtons::Ok);
    }
}

// Looks the layout up by device id when one is set, otherwise by chip and family. Without a
// database or project the default layout comes back, whose empty mask makes both encoding and
// decoding give 0.
OtpOptionLayout OtpEngine::OptionLayout() {
    OtpOptionLayout layout;
    NrMcuDatabase* database = host_.Database();
    if (database == nullptr || !ProjectOpen()) return layout;
    CHIPINFO& chip = host_.Chip();
    const std::string chipId = settings_.device.device.empty() ? host_.TargetChip() : settings_.device.device;
    std::vector<std::string> names;
    int32_t mask = 0;
    if (settings_.deviceId != OtpFrameSettings::kUnset) {
        database->GetOtpDeviceOptionPositions(chip, names, settings_.deviceId, chipId, mask, layout.positions);
    } else {
        // chip refers to the host's own record, so this changes it for the other users of the
        // record too.
        chip.OptionBytes = 1;
        database->GetOtpOptionPositions(chip, names, mask, layout.positions, chipId, host_.FamilyName());
    }
    layout.mask = static_cast<uint16_t>(mask);
    layout.extended = chip.ExtendedOptions != 0;
    layout.optionBytes = chip.OptionBytes;
    return layout;
}

// The namespace has to be written out, because inside the class the plain name finds the member
// and hides the free function.
uint16_t OtpEngine::EncodeOtpOptions() { return nwb::EncodeOtpOptions(settings_.options, OptionLayout()); }

void OtpEngine::DecodeOtpOptions(uint16_t value) { settings_.options = nwb::DecodeOtpOptions(value, OptionLayout()); }

bool OtpEngine::WriteOtpOptions() {
    // Must come before OptionLayout, which looks the positions up by the device id set here. It
    // also returns false without an emulator link, so the link is used below without another test.
    if (!SelectOtpDevice()) return false;
    EmulatorLink* link = host_.Emulator();
    const OtpOptionLayout layout = OptionLayout();
    const uint16_t encoded = nwb::EncodeOtpOptions(settings_.options, layout);
    if (layout.extended) {
        link->SetOTPOptionsExtended(encoded, layout.optionBytes);
        return host_.SendCommand(otpcode::kWriteOptionsExtended, kCommandTimeoutMs) != 0;
    }
    // The byte form carries only the low 8 bits, while the extended form above passes all 16
    // together with the number of option bytes.
    link->SetOTPOptions(static_cast<uint8_t>(encoded & 0xFF));
    return host_.SendCommand(otpcode::kWriteOptions, kCommandTimeoutMs) != 0;
}

namespace {
// The two command codes of one read source; the layout's extended flag decides which is sent.
struct ReadCodes {
    int extended;
    int byteForm;
};
}  // namespace

// Shared by both read commands, which differ only in their codes. The layout used for decoding is
// the one that chose the command, so the form of the value and the way it is read agree.
static void ReadOptions(OtpEngine& engine, TransferHost& host, ReadCodes codes) {
    try {
        if (engine.Settings().deviceChecked == OtpFrameSettings::kUnset && !engine.CheckOtpDevice()) return;
        EmulatorLink* link = host.Emulator();
        if (link == nullptr) return;
        const OtpOptionLayout layout = engine.OptionLayout();
        uint16_t value = 0;
        if (layout.extended) {
            // The number of option bytes has to be on the link before the command that uses the
            // extended form is sent.
            link->SetExtendedOptionBytes(layout.optionBytes);
            host.SendCommand(codes.extended, kCommandTimeoutMs);
            value = link->GetOTPOptionsExtended();
        } else {
            host.SendCommand(codes.byteForm, kCommandTimeoutMs);
            value = link->GetOTPOptions();
        }
        engine.Settings().options = DecodeOtpOptions(value, layout);
    } catch (const NrErrorHandling& error) {
        ShowCommandError(host.Ui(), error);
    }
}

void OtpEngine::ReadOtpOptionsFromEmulator() {
    ReadOptions(*this, host_, {otpcode::kReadOptionsFromEmulatorExtended, otpcode::kReadOptionsFromEmulator});
}

void OtpEngine::ReadOtpOptionsFromDevice() {
    ReadOptions(*this, host_, {otpcode::kReadOptionsFromDeviceExtended, otpcode::kReadOptionsFromDevice});
}

void OtpEngine::WriteSerialNumber() {
    targetconn::NrCommonComm* comm = host_.Connection();
    if (comm == nullptr) return;
    // The unit already at an address, of which the serial number keeps the low byte.
    const auto readUnit = [this, comm](uint32_t address) {
        targetconn::MEMSTR request;
        request.address = address;
        request.count = 1;
        comm->SetMemoryParams(&request);
        host_.SendCommand(targetconn::code::kReadCode, kCommandTimeoutMs);
        targetconn::MEMSTR answer;
        comm->GetMemory(answer);
        return answer.data[0];
    };
    // Building the record may read code memory through readUnit, so it is complete before
    // SetMemory hands over the data to be written.
    const targetconn::MEMSTR record =
        SerialNumberRecord(EmulatorType(), settings_.size, static_cast<uint32_t>(settings_.address),
                           static_cast<uint32_t>(settings_.serialNumber), readUnit);
    comm->SetMemory(&record);
    host_.SendCommand(targetconn::code::kWriteCode, kCommandTimeoutMs);
}

void OtpEngine::AdvanceSerialNumber() {
    settings_.serialNumber = static_cast<int>(
        NextSerialNumber(settings_.method, settings_.size, static_cast<uint32_t>(settings_.serialNumber)));
}

// Tries the project's target chip, then the database's default for it, and finally the first
// entry. The list is emptied even if there is no database or project to fill it from.
void OtpEngine::FillOtpDeviceList(ComboBox& combo) {
    combo.ResetContent();
    NrMcuDatabase* database = host_.Database();
    if (database == nullptr || !ProjectOpen()) return;
    const std::string family = host_.FamilyName();
    const std::string target = host_.TargetChip();
    database->FillOtpTargets(host_.Chip().EmulatorName, family, combo);
    if (SelectText(combo, target)) return;
    std::string fallback;
    if (database->GetOtpDefault(target, family, fallback) && !fallback.empty() && SelectText(combo, fallback)) return;
    combo.SetCurSel(0);
}

void OtpEngine::FillOtpTopmarkList(ComboBox& combo, const std::string& device) {
    combo.ResetContent();
    NrMcuDatabase* database = host_.Database();
    if (database == nullptr || !ProjectOpen()) return;
    database->FillTopmarks(combo, device, host_.FamilyName());
    if (!SelectText(combo, kStandardTopmark)) combo.SetCurSel(0);
}

// Prefers the options of the exact device and topmark, and falls back to those of the chip and
// family. A device that is found also sets the stored id, which makes OptionLayout use the same
// device.
void OtpEngine::GetOtpOptionNames(std::vector<std::string>& names) {
    NrMcuDatabase* database = host_.Database();
    if (database == nullptr || !ProjectOpen()) return;
    const std::string chip = sheet_ != nullptr ? sheet_->SelectedDevice() : settings_.device.device;
    const std::string topmark = sheet_ != nullptr ? sheet_->SelectedTopmark() : settings_.device.topmark;
    int32_t id = OtpFrameSettings::kUnset;
    if (database->GetOtpDeviceId(id, chip, topmark)) {
        database->GetOtpDeviceOptions(host_.Chip(), names, id, chip);
        settings_.deviceId = id;
    } else {
        host_.Chip().OptionBytes = 1;
        database->GetOtpOptions(host_.Chip(), names, chip, host_.FamilyName());
    }
}

uint32_t OtpEngine::GetOtpRomSize() {
    NrMcuDatabase* database = host_.Database();
    if (database == nullptr || !ProjectOpen()) return 0;
    const std::string chip = sheet_ != nullptr ? sheet_->SelectedDevice() : settings_.device.device;
    return database->GetProgramLength(chip, host_.FamilyName());
}

void OtpEngine::GetOtpDevice(OTPDEVICE& out) {
    const std::string target = host_.TargetChip();
    // A reference, so accepting the question changes the stored device itself and not just the
    // copy handed out.
    std::string& device = settings_.device.device;
    if (!device.empty() && !EqualNoCase(device, target)) {
        const std::string question = "Device set for OTP (" + device +
                                     ") differs from project target.\nDo you want to replace it with current target (" +
                                     target + ") ?";
        if (host_.Ui().MessageBox(question, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) {
            device = target;
            // The old id belonged to the device just replaced, so it must not be used for option
            // lookups any longer.
            settings_.deviceId = OtpFrameSettings::kUnset;
        }
    }
    out = settings_.device;
}

void OtpEngine::SetSheet(OtpSheet* sheet) {
    if (sheet == nullptr && sheet_ != nullptr) {
        // The old sheet must still be alive when null is passed, because its pages are stored
        // through it before the pointer is dropped. The next operation then has to check the
        // device again.
        sheet_->StorePages();
        settings_.deviceChecked = OtpFrameSettings::kUnset;
    }
    sheet_ = sheet;
}

// Asks for a change only where the menu and the sheet disagree. With an open sheet and no
// blank-check item the answer is 1; once the item is in, it is 0.
int OtpEngine::GetOtpMenuState(bool firstItemIsBlankCheck) const {
    if (sheet_ != nullptr) return firstItemIsBlankCheck ? 0 : 1;
    return firstItemIsBlankCheck ? -1 : 0;
}

bool OtpEngine::CanProgram() {
    return !workerRunning_ && sheet_ != nullptr && (!host_.IsSessionOpen() || host_.IsHalted());
}

bool OtpEngine::CanOpenOptions(bool debugMode) {
    if (!ProjectOpen() || !host_.IsConnected() || host_.Chip().OTPSupport == 0) return false;
    return debugMode || host_.Chip().ICSPOnly != 0 || host_.ProjectType() == kProjectOtpOnly;
}

std::string OtpEngine::OptionsMenuText() const { return sheet_ != nullptr ? "!Close &OTP" : "&OTP..."; }

bool OtpEngine::CanCancel() { return ProjectOpen() && workerRunning_; }

// Does not look at the worker, so unlike IsOtpOperationAllowed it stays true during a run.
bool OtpEngine::CanSheetCommand() {
    return ProjectOpen() && host_.IsConnected() && sheet_ != nullptr && (!host_.IsSessionOpen() || host_.IsHalted());
}

bool OtpEngine::CanDownloadProgramMemory() {
    return ProjectOpen() && host_.IsConnected() && host_.Chip().OTPSupport != 0 &&
           host_.ProjectType() != kProjectLib;
}

bool OtpEngine::CanDownloadCgromMemory() {
    return CanDownloadProgramMemory() && FamilyRowOf(EmulatorType()).charGenerator &&
           (host_.Chip().ChipMenuId & kCgromMenuBit) != 0;
}

}  // namespace nwb
