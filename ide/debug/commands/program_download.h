// Program downloads and the emulator's firmware upgrades: the load file of the project sent
// through the debug target with a progress dialog, the start address put into the connection, and
// the firmware, boot-ROM and alternative-ROM images sent with the status bar's progress.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ide/debug/connection/comm.h"

#include "ide/debug/commands/transfer_host.h"
#include "ide/project/error.h"

namespace nwb {

class ProgressDialog;

// Download kinds of DownloadFile.
inline constexpr int kDownloadKindHex = 0;
inline constexpr int kDownloadKindCoff = 2;
// Firmware transfer modes: the started command that sends the file named by SetBSCFileName.
inline constexpr int kFirmwareModeImage = 2;
inline constexpr int kFirmwareModeBootRom = 37;
inline constexpr int kFirmwareModeAlternativeRom = 38;

// How a started transfer ended, as its follower saw it.
enum class TransferEnd {
    kWhole,      // every byte reached the target of the link it began on, which still stands
    kCancelled,  // the user pressed Cancel; the link was asked to break off and has left its task
    kLinkGone,   // the link it began on was lost or closed (a link opened since is another)
    kFailed,     // the link stands, but the transfer did not complete (a refused write, a bad file)
};

// The kind of a load file: 0 for ".hex", ".ihx" and ".pgm" in any case, else 2.
int DownloadKindOf(const std::string& path);
// The Debug-pane text after a program download.
std::string DownloadSummary(uint16_t checksum, uint32_t byteCount, const PadSettings& pad);
// The first and last address a download wrote both as code and as the external data of the
// same memory; none when they lie apart.
std::optional<std::pair<uint32_t, uint32_t>> DataOnCode(const std::vector<targetconn::LoadedRun>& code,
                                                        const std::vector<targetconn::LoadedRun>& data);
// The folder of the firmware files: FirmwarePath as it is when it is absolute, else taken relative
// to the parent of the executable's folder (with a trailing separator; "" when that fails).
std::string FirmwareFolder(const std::string& firmwarePath, const std::string& executableFolder);

// The exception of a program download that did not go whole on a link that still stands, told
// nowhere yet: "Error Downloading Application." and, when the link said it, why.
class DownloadFailedError : public NrErrorHandling {
public:
    explicit DownloadFailedError(const std::string& why);

protected:
    explicit DownloadFailedError(const NrErrorHandling& told) : NrErrorHandling(told) {}
};

// The exception of a download whose load file is not there (the project never built): its text
// names the file and says to build.
class NoLoadFileError : public DownloadFailedError {
public:
    explicit NoLoadFileError(const std::string& path);
};

class ProgramDownload {
public:
    explicit ProgramDownload(TransferHost& host) : host_(host) {}

    // The project's load file: folder + name + the project's load-file extension.
    std::string LoadFilePath();
    // Sends the file through the debug target's Load in the Download box; how it ended. A cancel
    // is told in the Debug pane ("Download cancelled.").
    TransferEnd SendFile(const std::string& path, int kind);
    // Why the last SendFile that failed on a standing link did so; empty when nothing said why.
    const std::string& LastRefusal() const { return refusal_; }
    // SendFile's link status when the file went whole, else 0.
    int DownloadFile(const std::string& path, int kind);
    // The one follower of a started transfer: its progress in the dialog until the link reports
    // the task done or the link it began on is gone, the frame's waiting work run between polls.
    // A cancel asks the connection to break off and is left once it has.
    TransferEnd TrackDownloadProgress(ProgressDialog& dialog);
    // The Debug-pane line of a cancelled download.
    void TellCancelled();
    // The padding of the next program download: mode, value, the chip's ROM size, the address mode.
    void SetDownloadPadOptions(int mode, uint16_t value);
    // The project's program: pad options, the download, the summary (and, when its external data
    // went onto its code, that and what to change); throws NoLoadFileError when
    // the load file is not there, DownloadFailedError (40, with the link's reason), or an error
    // told already for a cancel or a lost link (link_lost.h).
    void DownloadProgram();
    // An OTP-only project's image, its first file: pad options, the download, its check sum and
    // byte count; throws NrErrorHandling 42 (no file) or 40, or an error told already.
    void DownloadProjectImage();
    // The start address from the reset vector; throws NrErrorHandling 41.
    void SetStartAddress();
    // One emulator image; throws NrErrorHandling 42 (no file name) or 39 (link down after it).
    bool DownloadFirmware(const std::string& fileName, unsigned titleId, int mode);
    // Follows a started firmware transfer in the status bar's progress display.
    void WaitWhileTargetBusy();

    // The upgrade commands and their update rules. Connect sets the two flags from the emulator's
    // row (an FPGA file, a flash-utility file).
    void OnUpgradeFirmware();
    void OnUpgradeBootRom();
    void OnUpgradeAlternativeRom();
    bool CanUpgradeFirmware();
    bool CanUpgradeRom();
    void SetUpgradeFlags(bool firmware, bool rom) {
        firmwareUpgrade_ = firmware;
        romUpgrade_ = rom;
    }

private:
    void RunUpgrade(const std::string& first, int firstMode, const std::string* second, int secondMode);

    TransferHost& host_;
    std::string refusal_;
    bool firmwareUpgrade_ = false;
    bool romUpgrade_ = false;
};

}  // namespace nwb
