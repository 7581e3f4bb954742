// The three transfer dialogs a memory window's context menu opens: fill a
// range with a value, download a file into the space, upload a range into a
// file. The dump control keeps one record per dialog between runs and hands
// it in; a dialog answers the edited record on OK and nothing on Cancel.
// The program's dialogs implement the face; tests use fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ide/project/records.h"

namespace nwb {

// Value choices of the fill dialog.
inline constexpr int kFillValueFF = 0;
inline constexpr int kFillValue7F = 1;
inline constexpr int kFillValue00 = 2;
inline constexpr int kFillValueOther = 3;

// The download dialog's pad choices are the pad modes kPadNone .. kPadOther (records.h).

// The fill dialog's input; texts are hexadecimal without a prefix.
struct FillRecord {
    std::string valueText = "FF";
    std::string startText = "00";
    std::string endText = "FF";
    bool wholeRange = false;
    int valueChoice = kFillValueFF;
};

// The download dialog's input; the file forms are memory_transfer.h's kFileForm*.
struct DownloadRecord {
    std::string padValueText;
    std::string fileName;
    int fileFormat = 0;
    int padChoice = kPadNone;
};

// The upload dialog's input; start and end inclusive.
struct UploadRecord {
    std::string fileName;
    bool wholeRange = true;
    bool hexFormat = true;
    uint32_t start = 0;
    uint32_t end = 0;
};

class MemoryDialogs {
public:
    virtual ~MemoryDialogs() = default;
    // lower..upper inclusive is the space's range; valueDigits 2 or 4.
    virtual std::optional<FillRecord> RunFillDialog(const FillRecord& record, uint32_t lower, uint32_t upper,
                                                    int valueDigits) = 0;
    // codeMemory: the code space, where the third file form may be chosen.
    virtual std::optional<DownloadRecord> RunDownloadDialog(const DownloadRecord& record, int padDigits,
                                                            bool codeMemory) = 0;
    // lower..upperEnd with upperEnd exclusive; defaultExtension ".ihx" or ".hex".
    virtual std::optional<UploadRecord> RunUploadDialog(const UploadRecord& record, uint32_t lower, uint32_t upperEnd,
                                                        const std::string& defaultExtension) = 0;
};

}  // namespace nwb
