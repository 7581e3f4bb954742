#include "ide/debug/commands/program_download.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "ide/debug/commands/link_lost.h"
#include "ide/debug/common_debugger.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/target_comm.h"
#include "ide/project/error.h"
#include "ide/debug/family_rows.h"
#include "ide/project/project.h"
#include "ide/project/records.h"
#include "ide/project/text_lines.h"
#include "ide/project/ui_services.h"
#include "ide/res/strings.h"

namespace nwb {
namespace code = targetconn::code;

namespace {

constexpr int kPercent = 100;
constexpr int kPadWidthByte = 8;
// The firmware progress creeps by one every this many polls without news from the link.
constexpr int kCreepPolls = 11;
constexpr int kPollPauseMs = 1;
constexpr auto kPollPause = std::chrono::milliseconds(kPollPauseMs);
// The image download's summary line: both values are 16-bit on that path.
constexpr const char* kImageSummaryFormat = "Rom Checksum:   0x%.4X, Rom Byte Count:   %.4d\n";
constexpr uint32_t kImageByteCountMask = 0xFFFF;

// The status bar names the download only while it runs: however the transfer ends (whole,
// cancelled, lost, failed, or left by an exception), the text goes with it.
class DownloadStatusText {
public:
    DownloadStatusText(UiServices& ui, const std::string& text) : ui_(ui) { ui_.SetStatusText(text); }
    ~DownloadStatusText() { ui_.SetStatusText(std::string()); }
    DownloadStatusText(const DownloadStatusText&) = delete;
    DownloadStatusText& operator=(const DownloadStatusText&) = delete;

private:
    UiServices& ui_;
};

// Why a debug file was not sent: the debug target did not take it.
constexpr const char* kNotAProgramHere =
    "The file %s is not a program of this processor, or its sections cannot be read.";

std::string Replaced(const char* text, const std::string& value) {
    std::string out = text;
    return out.replace(out.find("%s"), 2, value);
}

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

int DownloadKindOf(const std::string& path) {
    const std::string ext = LowerCase(std::filesystem::path(path).extension().string());
    return ext == ".hex" || ext == ".ihx" || ext == ".pgm" ? kDownloadKindHex : kDownloadKindCoff;
}

std::string DownloadSummary(uint16_t checksum, uint32_t byteCount, const PadSettings& pad) {
    char line[160];
    std::string text = res::LoadString(res::IDS_APPLICATION_DOWNLOADED);
    std::snprintf(line, sizeof line, "Rom Checksum:   0x%.4Xh, Rom Byte Count:   %.4d\n", checksum,
                  static_cast<int>(byteCount));
    text += line;
    const std::string label = res::LoadString(res::IDS_MEMORY_PADDING);
    if (pad.mode == 0)
        std::snprintf(line, sizeof line, "%s: None\n", label.c_str());
    else if (pad.width == kPadWidthByte)
        std::snprintf(line, sizeof line, "%s: 0x%.02X\n", label.c_str(), pad.value);
    else
        std::snprintf(line, sizeof line, "%s: 0x%.4X\n", label.c_str(), pad.value);
    return text + line;
}

std::optional<std::pair<uint32_t, uint32_t>> DataOnCode(const std::vector<targetconn::LoadedRun>& code,
                                                        const std::vector<targetconn::LoadedRun>& data) {
    uint64_t first = UINT64_MAX, last = 0;
    for (const targetconn::LoadedRun& d : data)
        for (const targetconn::LoadedRun& c : code) {
            const uint64_t from = std::max<uint64_t>(d.address, c.address);
            const uint64_t to = std::min<uint64_t>(uint64_t{d.address} + d.length, uint64_t{c.address} + c.length);
            if (from >= to) continue;
            first = std::min(first, from);
            last = std::max(last, to - 1);
        }
    if (first == UINT64_MAX) return std::nullopt;
    return std::make_pair(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
}

std::string FirmwareFolder(const std::string& firmwarePath, const std::string& executableFolder) {
    const std::string path = Slashes(firmwarePath);
    if (!path.empty() && path.front() == '/') return path;
    if (executableFolder.empty()) return {};
    std::filesystem::path base = std::filesystem::path(executableFolder).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();  // a trailing separator
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(base.parent_path() / path, error);
    if (error) return {};
    std::string folder = absolute.lexically_normal().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

namespace {
std::string NoLoadFileText(const std::string& path) { return Replaced(res::LoadString(res::IDS_NO_LOAD_FILE).c_str(), path); }
}  // namespace

DownloadFailedError::DownloadFailedError(const std::string& why)
    : NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION, why) {}

NoLoadFileError::NoLoadFileError(const std::string& path) : DownloadFailedError(NrErrorHandling(NoLoadFileText(path))) {}

std::string ProgramDownload::LoadFilePath() { return host_.ProjectLoadFile(); }

void ProgramDownload::SetDownloadPadOptions(int mode, uint16_t value) {
    targetconn::NrCommonComm* comm = host_.Connection();
    if (comm == nullptr) return;
    comm->SetAppPadOptions(mode, value, host_.Chip().RomSize, comm->Config().GetEmulatorAddressMode());
}

TransferEnd ProgramDownload::SendFile(const std::string& path, int kind) {
    const std::string status = res::LoadString(res::IDS_DOWNLOADING) + " " + path + "...";
    const DownloadStatusText shown(host_.Ui(), status);
    targetconn::NrCommonComm* comm = host_.Connection();
    NrCommonDebugger* target = host_.DebugTarget();
    if (comm == nullptr || target == nullptr) return TransferEnd::kFailed;
    // A hex file goes by the connection's application name: name the file asked for.
    if (kind == kDownloadKindHex) comm->SetApplicationName(path);
    // The project's hex program comes with the rest of what its link wrote (Velk's data file).
    comm->SetDataFileNames(kind == kDownloadKindHex && path == LoadFilePath() ? host_.ProjectDataFiles(path)
                                                                               : std::vector<std::string>());
    refusal_.clear();
    // A transfer that did not start leaves nothing to follow; a link found lost already refuses it.
    if (!target->Load(path)) {
        if (comm->GetLinkLoss() != targetconn::LinkLoss::kNone) return TransferEnd::kLinkGone;
        // A debug file that was not sent is one the debug target could not take.
        if (kind == kDownloadKindCoff) refusal_ = Replaced(kNotAProgramHere, path);
        return TransferEnd::kFailed;
    }
    if (kind == kDownloadKindCoff) host_.FillFunctionTree();
    std::unique_ptr<ProgressDialog> dialog = host_.Ui().CreateProgressDialog(res::LoadString(res::IDS_DOWNLOAD_CAPTION));
    dialog->SetRange(0, kPercent);
    dialog->SetStatus(status);
    const TransferEnd end = TrackDownloadProgress(*dialog);
    dialog.reset();
    if (end == TransferEnd::kCancelled) TellCancelled();
    if (end == TransferEnd::kFailed) refusal_ = comm->TaskRefusal();
    return end;
}

int ProgramDownload::DownloadFile(const std::string& path, int kind) {
    return SendFile(path, kind) == TransferEnd::kWhole ? host_.Connection()->GetCommStatus() : 0;
}

void ProgramDownload::TellCancelled() { host_.OutputDebug(res::LoadString(res::IDS_DOWNLOAD_CANCELLED)); }

TransferEnd ProgramDownload::TrackDownloadProgress(ProgressDialog& dialog) {
    // The transfer's worker may have met a lost link (the session offline, no connection) before
    // the first poll: nothing was downloaded, and the loss is told elsewhere.
    targetconn::NrCommonComm* const linkNow = host_.Connection();
    if (linkNow == nullptr) return TransferEnd::kLinkGone;
    targetconn::NrCommonComm& comm = *linkNow;
    // The transfer is the link's that stands now. Its end is read on that link alone: the frame's
    // work run between polls may close it, or a loss may, and a link opened after it (whose own
    // state is good) must not be taken for the end of this transfer.
    const uint64_t link = comm.LinkNumber();
    const auto onItsLink = [&] { return comm.LinkNumber() == link; };
    const auto underWay = [&] { return comm.GetTaskStatus() == 0 && onItsLink(); };
    // Between polls the frame's waiting work runs, so the window stays alive while the link works.
    const auto pause = [this] { host_.PumpFrame(kPollPauseMs); };
    const auto cancel = [&] {
        comm.SetExternalBreak(1);
        // The link leaves its task at the break: a command sent before that would find it busy.
        while (underWay()) pause();
        return TransferEnd::kCancelled;
    };
    // Until the size is known (the file is still being read) Cancel is watched all the same.
    int64_t size = static_cast<int64_t>(comm.GetProgressSize()) - 1;
    while (size <= 0 && underWay()) {
        if (dialog.CheckCancelButton()) return cancel();
        pause();
        size = static_cast<int64_t>(comm.GetProgressSize()) - 1;
    }
    const int64_t step = size / kPercent;
    int64_t percent = 0;
    int64_t last = 0;
    while (underWay()) {
        const int64_t now = comm.GetProgressStatus();
        if (now != last) last = now;
        percent = step > 0 ? std::min<int64_t>(std::max(percent, last / step), kPercent) : 0;
        if (dialog.CheckCancelButton()) return cancel();
        dialog.SetPos(static_cast<int>(percent));
        pause();
    }
    // Whole only on the link it began on, still standing, whose task acknowledged every byte.
    if (!onItsLink() || comm.GetLinkLoss() != targetconn::LinkLoss::kNone) return TransferEnd::kLinkGone;
    if (comm.GetCommStatus() == 0) return TransferEnd::kFailed;
    dialog.SetPos(kPercent);
    return TransferEnd::kWhole;
}

void ProgramDownload::DownloadProgram() {
    const PadSettings pad = host_.GetPadSettings();
    SetDownloadPadOptions(pad.mode, pad.value);
    const std::string file = LoadFilePath();
    const TransferEnd end = SendFile(file, DownloadKindOf(file));
    host_.ReloadMemoryWindows();
    switch (end) {
        case TransferEnd::kWhole: break;
        // Told already: the cancel in the Debug pane, the loss by its own report.
        case TransferEnd::kCancelled: throw DownloadCancelledError();
        case TransferEnd::kLinkGone: throw LinkLostError();
        case TransferEnd::kFailed:
            if (std::error_code ec; !file.empty() && !std::filesystem::exists(file, ec)) throw NoLoadFileError(file);
            throw DownloadFailedError(refusal_);
    }
    targetconn::NrCommonComm& comm = *host_.Connection();
    host_.OutputDebug(DownloadSummary(comm.GetChecksum(), comm.GetByteCount(), pad));
    const std::optional<std::pair<uint32_t, uint32_t>> shared = DataOnCode(comm.LoadedProgram(), comm.LoadedProgramData());
    if (shared) {
        char text[512];
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_DATA_ON_CODE).c_str(), shared->first, shared->second);
        host_.OutputDebug(text);
    }
}

void ProgramDownload::DownloadProjectImage() {
    const PadSettings pad = host_.GetPadSettings();
    SetDownloadPadOptions(pad.mode, pad.value);
    NrProject* project = host_.Project();
    if (project == nullptr || project->GetSourceFileNodes().empty())
        throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_NO_FILENAME);
    // The debug target loads the file by its stored path; the dialog names it in full.
    const std::string stored = project->GetSourceFileNodes().front().GetPath();
    std::string full = stored;
    project->ResolveSourcePath(full, stored);
    targetconn::NrCommonComm* comm = host_.Connection();
    NrCommonDebugger* target = host_.DebugTarget();
    if (comm == nullptr || target == nullptr) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION);
    if (!target->Load(stored))
        throw comm->GetLinkLoss() != targetconn::LinkLoss::kNone ? LinkLostError()
                                                                 : NrErrorHandling(res::IDS_ERR_DOWNLOAD_APPLICATION);
    TransferEnd end = TransferEnd::kFailed;
    {
        std::unique_ptr<ProgressDialog> dialog =
            host_.Ui().CreateProgressDialog(res::LoadString(res::IDS_DOWNLOAD_CAPTION));
        dialog->SetRange(0, kPercent);
        dialog->SetStatus(res::LoadString(res::IDS_DOWNLOADING) + " " + full + "...");
        end = TrackDownloadProgress(*dialog);
    }
    host_.ReloadMemoryWindows();
    switch (end) {
        case TransferEnd::kWhole: break;
        case TransferEnd::kCancelled: TellCancelled(); throw DownloadCancelledError();
        case TransferEnd::kLinkGone: throw LinkLostError();
        case TransferEnd::kFailed: throw DownloadFailedError(comm->TaskRefusal());
    }
    char line[96];
    std::snprintf(line, sizeof line, kImageSummaryFormat, static_cast<unsigned>(comm->GetChecksum()),
                  static_cast<int>(comm->GetByteCount() & kImageByteCountMask));
    host_.OutputDebug(res::LoadString(res::IDS_APPLICATION_DOWNLOADED) + line);
    host_.RefreshDebugWindows();
}

void ProgramDownload::SetStartAddress() {
    targetconn::NrCommonComm* comm = host_.Connection();
    if (comm == nullptr) throw NrErrorHandling(res::IDS_ERR_SET_START_ADDRESS);
    targetconn::NrEmulConfig& config = comm->Config();
    if (!FamilyRowOf(config.GetEmulatorType()).startAddressAtVector) {
        config.SetStartAddress(config.GetVectorAddress());
        return;
    }
    try {
        targetconn::MEMSTR vector;
        vector.address = config.GetVectorAddress();
        vector.count = 1;
        comm->SetMemoryParams(&vector);
        host_.SendCommand(code::kReadCode, kCommandTimeoutMs);
        comm->GetMemory(vector);
        config.SetStartAddress(vector.data[0]);
        host_.SendCommand(code::kWritePc, kCommandTimeoutMs);
    } catch (const NrErrorHandling&) {
        throw NrErrorHandling(res::IDS_ERR_SET_START_ADDRESS);
    }
}

bool ProgramDownload::DownloadFirmware(const std::string& fileName, unsigned titleId, int mode) {
    char line[600];
    std::snprintf(line, sizeof line, "%s %s...\n", res::LoadString(res::IDS_DOWNLOADING_FIRMWARE_FILE).c_str(),
                  fileName.c_str());
    host_.OutputDebug(line);
    host_.Ui().BeginStatusProgress(res::LoadString(titleId), kPercent);
    if (fileName.empty()) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_NO_FILENAME);
    const std::string full = FirmwareFolder(host_.Chip().FirmwarePath, host_.ExecutableFolder()) + fileName;
    targetconn::NrCommonComm* comm = host_.Connection();
    EmulatorLink* emulator = host_.Emulator();
    // Only an emulator takes firmware: a simulator connection fails like a lost link.
    if (comm == nullptr || emulator == nullptr) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_FILE);
    emulator->SetBSCFileName(full);
    comm->SendCommand(mode);
    WaitWhileTargetBusy();
    if (comm->GetCommStatus() == 0) throw NrErrorHandling(res::IDS_ERR_DOWNLOAD_FILE);
    return true;
}

void ProgramDownload::WaitWhileTargetBusy() {
    targetconn::NrCommonComm& comm = *host_.Connection();
    UiServices& ui = host_.Ui();
    int shown = 0;
    int64_t lastStatus = -1;
    int64_t base = 0;
    int creep = 0;
    int quiet = 0;
    while (comm.IsBusy()) {
        const int64_t size = comm.GetProgressSize();
        if (size > 0) {
            const int64_t unit = size / kPercent;
            int64_t value = kPercent;
            if (unit > 0) {
                const int64_t status = comm.GetProgressStatus();
                if (status != lastStatus) {
                    lastStatus = status;
                    base = status / unit;
                    quiet = 0;
                } else if (++quiet % kCreepPolls == 0) {
                    ++creep;
                }
                // The display runs 0 to 100, so does the value shown on it.
                value = std::min<int64_t>(base + creep, kPercent);
            }
            if (value > shown) {
                shown = static_cast<int>(value);
                ui.SetStatusProgress(shown);
            }
        }
        while (host_.OnIdle()) {
        }
        std::this_thread::sleep_for(kPollPause);
    }
    ui.SetStatusProgress(kPercent);
}

void ProgramDownload::RunUpgrade(const std::string& first, int firstMode, const std::string* second, int secondMode) {
    try {
        DownloadFirmware(first, res::IDS_FIRMWARE_UPGRADE_TITLE, firstMode);
        if (second != nullptr) DownloadFirmware(*second, res::IDS_FIRMWARE_UPGRADE_TITLE, secondMode);
    } catch (const NrErrorHandling& error) {
        ShowCommandError(host_.Ui(), error);
        host_.Ui().EndStatusProgress();
        return;
    }
    host_.Ui().EndStatusProgress();
    if (second != nullptr && secondMode == kFirmwareModeBootRom && host_.Chip().ICSPOnly != 0) {
        host_.Disconnect();
        host_.Ui().MessageBox(res::LoadString(res::IDS_PROGRAMMER_DISCONNECTED), MsgIcon::Information,
                               MsgButtons::Ok);
    }
}

void ProgramDownload::OnUpgradeFirmware() { RunUpgrade(host_.Chip().FPGAName, kFirmwareModeImage, nullptr, 0); }

void ProgramDownload::OnUpgradeBootRom() {
    const CHIPINFO& chip = host_.Chip();
    RunUpgrade(chip.FlashUtilName, kFirmwareModeImage, &chip.BootName, kFirmwareModeBootRom);
}

void ProgramDownload::OnUpgradeAlternativeRom() {
    const CHIPINFO& chip = host_.Chip();
    RunUpgrade(chip.FlashUtilName, kFirmwareModeImage, &chip.BootName, kFirmwareModeAlternativeRom);
}

bool ProgramDownload::CanUpgradeFirmware() {
    return host_.FamilySupportsDebugging() && host_.IsConnected() && firmwareUpgrade_;
}

bool ProgramDownload::CanUpgradeRom() {
    return host_.FamilySupportsDebugging() && host_.IsConnected() && romUpgrade_;
}

}  // namespace nwb
