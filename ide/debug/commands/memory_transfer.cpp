#include "ide/debug/commands/memory_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "ide/debug/commands/link_lost.h"
#include "ide/debug/commands/program_download.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/family_rows.h"
#include "ide/project/error.h"
#include "ide/project/records.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "platform/outfile.h"

namespace nwb {

namespace {

constexpr int kPercent = 100;
constexpr int kHexRecordUnits = 16;
constexpr int kBinaryBlockUnits = 256;
constexpr uint64_t kExtendedSpan = 0x10000;
constexpr int kWordAddressMode = 2;
constexpr uint32_t kOneMemoryClass = 65537;

uint8_t Low(uint32_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t High(uint32_t v) { return static_cast<uint8_t>((v >> 8) & 0xFF); }

std::string Hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Parses the dialog's address text as hexadecimal; 0 when it holds none.
uint16_t ParseHexAddress(const std::string& text) {
    return static_cast<uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// A command under way has the target (its wait for the link is on the stack): a transfer started
// from inside it would interleave with it on the link.
bool TargetTaken(TransferHost& host) { return host.IsSessionOpen() && !host.IsHalted(); }

}  // namespace

uint32_t MemoryClassCode(int writeCode, int emulatorType, uint32_t programLength) {
    namespace code = targetconn::code;
    // The memory class codes the download block carries; the link passes them on as they are.
    constexpr uint32_t kClassNone = 0, kClassRegisters = 1, kClassShortCode = 2, kClassBank0 = 4, kClassBank1 = 8,
                       kClassExternalData = 10, kClassCharGenerator = 16, kClassLongCode = 33,
                       kClassInternal = 109, kClassUnknown = 255;
    switch (writeCode) {
    case code::kWriteCode:
        switch (FamilyRowOf(emulatorType).codeMemoryClass) {
        case CodeMemoryClass::ByProgramLength: return programLength < kOneMemoryClass ? kClassShortCode : kClassLongCode;
        case CodeMemoryClass::Long: return kClassLongCode;
        case CodeMemoryClass::None: return kClassNone;
        }
        return kClassNone;
    case code::kWriteDataBank0: return kClassBank0;
    case code::kWriteDataBank1: return kClassBank1;
    case code::kWriteRegisterFile:
    case code::kWriteData: return kClassRegisters;
    case code::kWriteCharGenerator: return kClassCharGenerator;
    case code::kWriteExternalData: return kClassExternalData;
    case code::kWriteInternal: return kClassInternal;
    default: return kClassUnknown;
    }
}

bool WriteHexUpload(std::ostream& out, uint32_t start, uint32_t end, bool wordMode, const UnitReader& read,
                    const std::function<void(int)>& progress) {
    const int64_t step = (static_cast<int64_t>(end) - static_cast<int64_t>(start)) / kPercent;
    bool ok = true;
    bool extended = false;
    uint32_t upper = 0;
    int shown = 0;
    uint16_t units[kHexRecordUnits];
    for (uint64_t address = start; address <= end;) {
        const int n = static_cast<int>(std::min<uint64_t>(kHexRecordUnits, end - address + 1));
        if (address >= kExtendedSpan && (!extended || (address >> 16) != upper)) {
            upper = static_cast<uint32_t>(address >> 16);
            extended = true;
            const unsigned sum = (0x100 - ((6 + High(upper) + Low(upper)) & 0xFF)) & 0xFF;
            out << ":02000004" << Hex("%.4X", upper) << Hex("%.2X", sum) << "\n";
        }
        // A file that can no longer be written gets no more of the target's memory read for it.
        if (!out || !read(units, static_cast<uint32_t>(address), n)) {
            ok = false;
            break;
        }
        const unsigned count = wordMode ? 2 * n : n;
        unsigned sum = count + High(static_cast<uint32_t>(address)) + Low(static_cast<uint32_t>(address));
        std::string data;
        for (int i = 0; i < n; ++i) {
            sum += High(units[i]) + Low(units[i]);
            data += wordMode ? Hex("%.4X", units[i]) : Hex("%.2X", Low(units[i]));
        }
        out << ":" << Hex("%.2X", count) << Hex("%.4X", static_cast<unsigned>(address & 0xFFFF)) << "00" << data
            << Hex("%.2X", (0x100 - (sum & 0xFF)) & 0xFF) << "\n";
        if (progress) {
            const int64_t value = step < 1 ? 0 : (static_cast<int64_t>(address) - start) / step;
            shown = static_cast<int>(std::min<int64_t>(std::max<int64_t>(shown, value), kPercent));
            progress(step < 1 ? 0 : shown);
        }
        address += n;
    }
    if (ok) out << ":00000003FD\n" << ":00000001FF\n";
    return ok;
}

bool WriteBinaryUpload(std::ostream& out, uint32_t start, uint32_t end, bool wordMode, const UnitReader& read,
                       const std::function<void(int)>& progress) {
    uint16_t units[kBinaryBlockUnits];
    int shown = -1;
    for (uint64_t address = start; address <= end;) {
        const int n = static_cast<int>(std::min<uint64_t>(kBinaryBlockUnits, end - address + 1));
        if (!out || !read(units, static_cast<uint32_t>(address), n)) return false;
        for (int i = 0; i < n; ++i) {
            if (wordMode) out.put(static_cast<char>(High(units[i])));
            out.put(static_cast<char>(Low(units[i])));
        }
        if (end > start && progress) {
            const int value = static_cast<int>(
                std::min<uint64_t>((address - start) * kPercent / (static_cast<uint64_t>(end) - start), kPercent));
            if (value > shown) {
                shown = value;
                progress(value);
            }
        }
        address += n;
    }
    return true;
}

bool MemoryTransfer::WordMode() {
    targetconn::NrCommonComm* comm = host_.Connection();
    return comm != nullptr && comm->Config().GetEmulatorAddressMode() == kWordAddressMode;
}

void MemoryTransfer::DownloadFileToMemory(const MemoryDownloadRequest& request) {
    UiServices& ui = host_.Ui();
    targetconn::NrCommonComm* comm = host_.Connection();
    // `why`: what the link said of its refusal, "" when it said nothing.
    const auto fail = [&ui, comm](const std::string& why = std::string()) {
        // A transfer that lost the link says nothing more: the loss is told once elsewhere.
        if (comm != nullptr && comm->GetLinkLoss() != targetconn::LinkLoss::kNone) return;
        ShowCommandError(ui, NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION, why));
    };
    // The request carries the path zero-terminated in a fixed field: a longer one cannot go. While
    // another command has the target, nothing may be sent on its link.
    if (comm == nullptr || request.path.size() >= targetconn::kDownloadPathSize || TargetTaken(host_)) return fail();
    // Every form pads as the program download does: the pad the dialog chose fills the rest of
    // the program memory (the link pads only what goes there).
    download_.SetDownloadPadOptions(request.padMode, request.padValue);
    if (request.form == kFileFormCoff) {
        switch (download_.SendFile(request.path, kDownloadKindCoff)) {
            case TransferEnd::kWhole: break;
            // Told already: the cancel as it ended, a loss by its own report.
            case TransferEnd::kCancelled:
            case TransferEnd::kLinkGone: return;
            case TransferEnd::kFailed: return fail(download_.LastRefusal());
        }
        host_.ReloadMemoryWindows();
        try {
            if (request.writeCode == targetconn::code::kWriteCode) download_.SetStartAddress();
        } catch (const NrErrorHandling& error) {
            ShowCommandError(ui, error);
        }
        return;
    }
    targetconn::DownloadRequest block;
    block.windowStart = request.windowStart;
    block.windowEnd = request.windowStart + request.windowLength;
    block.loadAddress = request.addressText.empty() ? 0 : ParseHexAddress(request.addressText);
    block.path = request.path;
    block.unitKind = request.unitKind;
    block.writeCode = static_cast<uint32_t>(request.writeCode);
    block.memoryClass = MemoryClassCode(request.writeCode, comm->Config().GetEmulatorType(), host_.Chip().ProgLength);
    block.addressGiven = request.addressText.empty() ? 0 : 1;
    std::vector<uint8_t> bytes = targetconn::PackDownloadRequest(block);
    comm->SetTaskStatus(0);
    comm->SetProgressSize(0);
    comm->SetProgressStatus(0);
    const int code = request.form == kFileFormHex ? targetconn::code::kDownloadHexToMemory
                                                   : targetconn::code::kDownloadBinaryToMemory;
    // A transfer that did not start has no end to wait for.
    if (comm->SendCommand(code, bytes.data(), static_cast<int>(bytes.size()), 0) == 0) return fail();
    std::unique_ptr<ProgressDialog> dialog = ui.CreateProgressDialog(res::LoadString(res::IDS_DOWNLOAD_CAPTION));
    dialog->SetRange(0, kPercent);
    dialog->SetStatus(res::LoadString(res::IDS_DOWNLOADING) + " " + request.path + "...");
    const TransferEnd end = download_.TrackDownloadProgress(*dialog);
    if (end == TransferEnd::kCancelled) return download_.TellCancelled();
    // Only a file that went whole is reported as downloaded; a loss is told by its own report.
    if (end != TransferEnd::kWhole) {
        dialog.reset();
        host_.ReloadMemoryWindows();
        return end == TransferEnd::kFailed ? fail(comm->TaskRefusal()) : void();
    }
    char text[128];
    std::snprintf(text, sizeof text, "File Downloaded.\nChecksum:   0x%.4XH, Byte Count:   %.4d\n", comm->GetChecksum(),
                  static_cast<int>(static_cast<uint16_t>(comm->GetByteCount())));
    host_.OutputDebug(text);
    dialog.reset();
    host_.ReloadMemoryWindows();
    if (request.writeCode != targetconn::code::kWriteCode) return;
    try {
        download_.SetStartAddress();
    } catch (const NrErrorHandling& error) {
        ShowCommandError(ui, error);
    }
}

namespace {

// What the upload gathers before each write to the file.
constexpr std::size_t kUploadBlockSize = 4096;

// The upload's stream over the output file: lines gather in a block that goes out in one checked
// write; the first failed write fails the stream, so that the upload stops there, and leaves its
// reason with the file.
class CheckedFileBuffer final : public std::streambuf {
public:
    explicit CheckedFileBuffer(platform::OutputFile& file) : file_(file) { setp(block_, block_ + sizeof block_); }
    // Writes what the block holds; false when any write failed.
    bool drain() { return sync() == 0; }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override {
        const auto held = static_cast<std::size_t>(pptr() - pbase());
        if (!failed_ && held > 0 && !file_.write(std::string_view(pbase(), held))) failed_ = true;
        setp(block_, block_ + sizeof block_);
        return failed_ ? -1 : 0;
    }

private:
    platform::OutputFile& file_;
    char block_[kUploadBlockSize];
    bool failed_ = false;
};

template <class Write>
void Upload(TransferHost& host, const UploadRequest& request, bool wordMode, bool binary, Write write) {
    std::unique_ptr<ProgressDialog> dialog = host.Ui().CreateProgressDialog(res::LoadString(res::IDS_UPLOAD_CAPTION));
    dialog->EnableCancel(false);
    dialog->SetRange(0, kPercent);
    dialog->SetStatus("Uploading " + request.path + "...");
    // Written beside the file and put in its place only when whole: a failure leaves an earlier
    // file as it was. A FIFO or a device is refused, not waited on; a link's target gets the file.
    const auto fail = [&](const std::string& why) {
        dialog.reset();
        host.Ui().MessageBox(request.path + "\n" + kUploadNotWrittenText + why + ".", MsgIcon::Error, MsgButtons::Ok);
    };
    // A range not read whole leaves the earlier file too, and is said once: a lost link by the
    // session's report of it, anything else here.
    targetconn::NrCommonComm* const comm = host.Connection();
    const auto notRead = [&] {
        dialog.reset();
        if (comm != nullptr && comm->GetLinkLoss() != targetconn::LinkLoss::kNone) return;
        host.Ui().MessageBox(request.path + "\n" + kUploadNotReadText, MsgIcon::Error, MsgButtons::Ok);
    };
    if (TargetTaken(host)) return notRead();
    platform::OutputFile file;
    if (file.open(request.path, binary, platform::kOutputTempPattern, platform::OutputLinks::Follow,
                  platform::OutputSpecial::Refuse) != platform::OutputError::None)
        return fail(file.reason());
    CheckedFileBuffer buffer(file);
    std::ostream out(&buffer);
    const UnitReader read = [&host, &request](uint16_t* units, uint32_t address, int count) {
        return host.ReadTargetMemory(units, address, count, request.readCode);
    };
    bool whole = false;
    {
        WaitCursor busy(host.Ui());
        whole = write(out, request.start, request.end, wordMode, read, [&dialog](int pos) { dialog->SetPos(pos); });
    }
    if (!buffer.drain()) return fail(file.reason());
    // Uncommitted, the temporary goes with the file object.
    if (!whole) return notRead();
    platform::OutputFile* files[] = {&file};
    if (platform::commitOutputs(files, 1) != platform::OutputError::None) return fail(file.reason());
}

}  // namespace

void MemoryTransfer::UploadToHexFile(const UploadRequest& request) {
    Upload(host_, request, WordMode(), false, WriteHexUpload);
}

void MemoryTransfer::UploadToBinaryFile(const UploadRequest& request) {
    Upload(host_, request, WordMode(), true, WriteBinaryUpload);
}

bool MemoryTransfer::FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode) {
    targetconn::NrCommonComm* comm = host_.Connection();
    // A start above the end would make the count wrap to all of memory: nothing is written.
    if (comm == nullptr || start > end) return false;
    const auto notDone = [&] {
        if (comm->GetLinkLoss() == targetconn::LinkLoss::kNone)
            host_.Ui().MessageBox(kFillNotDoneText, MsgIcon::Error, MsgButtons::Ok);
        return false;
    };
    if (TargetTaken(host_)) return notDone();
    targetconn::FILLMEM fill;
    fill.start = start;
    fill.end = end;
    fill.value = value;
    fill.writeCode = static_cast<uint32_t>(writeCode);
    comm->SetFillMemoryParams(&fill);
    std::unique_ptr<ProgressDialog> dialog = host_.Ui().CreateProgressDialog(res::LoadString(res::IDS_FILL_MEMORY_CAPTION));
    dialog->SetRange(0, kPercent);
    dialog->SetStatus("Filling Memory...");
    comm->SetTaskStatus(0);
    comm->SetProgressSize(0);
    comm->SetProgressStatus(0);
    if (comm->SendCommand(targetconn::code::kFillMemory) == 0) {
        dialog.reset();
        return notDone();
    }
    // A fill the link could not complete (or that a new link's state would answer for) is no
    // success; a cancel is the user's own, a lost link told by its report.
    switch (download_.TrackDownloadProgress(*dialog)) {
        case TransferEnd::kWhole: break;
        case TransferEnd::kFailed: dialog.reset(); return notDone();
        case TransferEnd::kCancelled:
        case TransferEnd::kLinkGone: return false;
    }
    dialog.reset();
    // No refresh here: the memory window that asked marks its values valid first and then has the
    // debug windows refreshed, so that the filled units show red. A refresh of ours before it would
    // show them unmarked and leave that refresh no change to mark.
    return true;
}

}  // namespace nwb
