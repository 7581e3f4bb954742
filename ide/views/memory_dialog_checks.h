// The memory windows' transfer dialogs without their widgets: Fill Memory,
// Download File and Upload Memory. Each edits one of the records the memory
// dump control keeps (memory_dialogs.h) and checks its input on OK: the answer
// is the record, or the message to show and the field to focus (the dialog
// then stays open with the input as typed).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/memory_transfer.h"
#include "ide/views/memory_dialogs.h"

namespace nwb {

// Control ids of the three dialogs.
namespace memdlg {
inline constexpr unsigned kValue = 1183;      // fill value, download pad value
inline constexpr unsigned kStart = 1207;
inline constexpr unsigned kEnd = 1003;
inline constexpr unsigned kFileName = 1209;
inline constexpr unsigned kBrowse = 1059;
inline constexpr unsigned kPresetFF = 1201;   // then 7F 1202, 00 1203, Other 1204
inline constexpr unsigned kOther = 1204;
inline constexpr unsigned kAll = 1205;
inline constexpr unsigned kSelection = 1206;
inline constexpr unsigned kPadNone = 1208;
inline constexpr unsigned kFormatHex = 1157;
inline constexpr unsigned kFormatBinary = 1210;
inline constexpr unsigned kFormatCoff = 1291;
inline constexpr int kAddressChars = 8;
inline constexpr int kFileNameChars = 1024;
}  // namespace memdlg

// What a failed check shows: the message and the control that takes the focus.
struct DialogRefusal {
    std::string message;
    unsigned focus = 0;
    bool operator==(const DialogRefusal&) const = default;
};

// Every character, upper-cased, a hex digit; an empty text passes.
bool IsHexText(const std::string& text);
// The text read as hexadecimal (empty: 0); IsHexText must hold.
uint32_t HexValue(const std::string& text);
// "FF", "7F" or "00" (kFillValue*) at `digits` hex digits ("FFFF", "7FFF", "0000" at 4).
std::string PresetText(int fillChoice, int digits);

class FillMemoryDialogModel {
public:
    // The record with the window's bounds (inclusive) and its value digits.
    void SetRequest(const FillRecord& record, uint32_t lower, uint32_t upper, int valueDigits);
    FillRecord& Fields() { return fields_; }
    const FillRecord& Fields() const { return fields_; }
    uint32_t Lower() const { return lower_; }
    uint32_t Upper() const { return upper_; }
    int ValueDigits() const { return digits_; }
    // "All": the bounds shown; "Selection": the fields stay.
    void ChooseAll(bool all);
    // A value button (kFillValueFF .. kFillValueOther): the preset text unless Other.
    void ChooseValue(int choice);
    // OK: none when the record may be taken.
    std::optional<DialogRefusal> Check() const;
    // The record after OK.
    void GetRequest(FillRecord& record) const { record = fields_; }

private:
    FillRecord fields_;
    uint32_t lower_ = 0, upper_ = 0;
    int digits_ = 2;
};

class DownloadFileDialogModel {
public:
    void SetRequest(const DownloadRecord& record, int padDigits, bool codeMemory);
    DownloadRecord& Fields() { return fields_; }
    const DownloadRecord& Fields() const { return fields_; }
    int PadDigits() const { return digits_; }
    bool CoffAllowed() const { return codeMemory_; }
    void ChoosePad(int choice);
    // A format button: the file name's extension follows (when it has a name part).
    void ChooseFormat(int format);
    // The "..." dialog's filters and starting folder for the chosen format.
    std::vector<std::pair<std::string, std::string>> BrowseFilters() const;
    std::string BrowseFolder() const;
    std::optional<DialogRefusal> Check() const;
    void GetRequest(DownloadRecord& record) const { record = fields_; }

private:
    DownloadRecord fields_;
    int digits_ = 2;
    bool codeMemory_ = false;
};

class UploadDialogModel {
public:
    // The range's bounds, the upper one exclusive; the default extension is ".ihx" or ".hex".
    void SetRequest(const UploadRecord& record, uint32_t lower, uint32_t upperEnd, const std::string& defaultExtension);
    std::string& FileName() { return fileName_; }
    std::string& StartText() { return start_; }
    std::string& EndText() { return end_; }
    bool HexFormat() const { return hex_; }
    bool WholeRange() const { return whole_; }
    uint32_t Lower() const { return lower_; }
    uint32_t Upper() const { return upper_; }
    void ChooseAll(bool all);
    void ChooseHex(bool hex);
    std::vector<std::pair<std::string, std::string>> BrowseFilters() const;
    std::string BrowseFolder() const;
    std::optional<DialogRefusal> Check() const;
    // After OK: the flags, the file name and the texts read as hex numbers.
    void GetRequest(UploadRecord& record) const;

private:
    std::string fileName_, start_ = "00", end_ = "00", extension_ = ".hex";
    bool hex_ = true, whole_ = true;
    uint32_t lower_ = 0, upper_ = 0;
};

// A range a memory window is asked to fill or upload (inclusive) against the window's bounds: none
// when it may go, else the box's text with the reason ("Address range selected not valid. " and
// which end lies where). Nothing is written for a refused range.
std::optional<std::string> TransferRangeRefusal(uint32_t start, uint32_t end, uint32_t lower, uint32_t upper);

// The extension of a path replaced, when the path has a name part.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The folder a file dialog starts in: the file name's folder (when shorter than 260 characters).
std::string StartFolderOf(const std::string& fileName);

}  // namespace nwb
