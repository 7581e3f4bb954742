// Transfers between files and target memory for the memory windows: a file downloaded into a
// memory space (hex and binary by the connection, COFF through the program download), a range
// uploaded into an Intel HEX or a binary file, a range filled with one value.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "ide/debug/commands/transfer_host.h"

namespace nwb {

// File forms of the download dialog.
inline constexpr int kFileFormHex = 0;
inline constexpr int kFileFormBinary = 1;
inline constexpr int kFileFormCoff = 2;

// What a memory window's download hands over.
struct MemoryDownloadRequest {
    std::string path;
    std::string addressText;  // load address in hexadecimal; empty when none was given
    int form = kFileFormHex;
    uint32_t windowStart = 0;
    uint32_t windowLength = 0;
    uint32_t unitKind = 0;
    int writeCode = 0;
    // The padding chosen in the dialog (mode 0 none), for the COFF form.
    int padMode = 0;
    uint16_t padValue = 0;
};

// The box of an upload that cannot be written: the path, a line break, this and the system's reason.
inline constexpr const char* kUploadNotWrittenText = "The upload cannot be written: ";
// The box of an upload whose range was not read whole (refused, ended by the user, failed): the
// path, a line break and this. A lost link is told by its own report instead.
inline constexpr const char* kUploadNotReadText =
    "Upload File: the target's memory was not read whole; the file was not written.";
// The box of a fill the target did not take (refused while another command has it, or failed).
inline constexpr const char* kFillNotDoneText = "Fill memory: the target did not take the fill.";

// What a memory window's upload hands over: the file, the range (inclusive) and the read code.
struct UploadRequest {
    std::string path;
    uint32_t start = 0;
    uint32_t end = 0;
    int readCode = 0;
};

// The memory class code of a download block, from the window's write code.
uint32_t MemoryClassCode(int writeCode, int emulatorType, uint32_t programLength);

// Reads `count` units at an address; false when the read failed.
using UnitReader = std::function<bool(uint16_t* out, uint32_t address, int count)>;
// Intel HEX of a range (records of 16 units, extended linear address records, the two end
// records when every read succeeded); `progress` gets the percentages. False when a read failed
// or the stream failed (then nothing more is read).
bool WriteHexUpload(std::ostream& out, uint32_t start, uint32_t end, bool wordMode, const UnitReader& read,
                    const std::function<void(int)>& progress);
// The units of a range as bytes (word mode: each unit high byte first). False when a read or the
// stream failed.
bool WriteBinaryUpload(std::ostream& out, uint32_t start, uint32_t end, bool wordMode, const UnitReader& read,
                       const std::function<void(int)>& progress);

class ProgramDownload;

class MemoryTransfer {
public:
    MemoryTransfer(TransferHost& host, ProgramDownload& download) : host_(host), download_(download) {}

    // A file into a memory space. A path that does not fit the request (1040 bytes or more) is
    // refused with string 40 before anything is sent.
    void DownloadFileToMemory(const MemoryDownloadRequest& request);
    // The file is written beside its place and renamed into it only when every unit was read and
    // written; a file that cannot be written (a folder, a missing folder, a full disk, a FIFO or
    // device, a read-only file) is said in a box with the path and the system's reason, a range not
    // read whole (refused while another command has the target, ended, failed) with
    // kUploadNotReadText; an earlier file stays as it was.
    void UploadToHexFile(const UploadRequest& request);
    void UploadToBinaryFile(const UploadRequest& request);
    // True when the fill completed; false when it was cancelled or could not start. A fill the
    // target did not take is said (kFillNotDoneText), a lost link by its own report. The caller
    // refreshes the windows that show the range.
    bool FillTargetMemory(uint16_t value, uint32_t start, uint32_t end, int writeCode);

private:
    bool WordMode();
    TransferHost& host_;
    ProgramDownload& download_;
};

}  // namespace nwb
