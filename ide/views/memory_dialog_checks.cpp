/*
 * Holds the input rules of the fill, download and upload dialogs as plain text and number work,
 * with no widgets involved. A caller hands a model its record through SetRequest, which must come
 * first because the bounds, digits and default extension it stores feed the later steps. The
 * Choose methods then rewrite the fields a button affects, Check answers a refusal or nothing, and
 * GetRequest copies the edited state out. The models share the hex and path helpers, and the
 * download model takes its extensions and filters from one table of formats.
 */
#include "ide/views/memory_dialog_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ide/res/strings.h"
#include "platform/gcc12_warnings.h"
#include "platform/text_case.h"

namespace nwb {

namespace {

// Longer names are not offered as a starting folder.
constexpr size_t kFolderNameLimit = 260;

// The extensions each download format accepts, compared without case.
struct FormatRow {
    int format;
    const char* extension;  // what a format button puts on the file name
    std::vector<const char*> accepted;
    // String id and pattern; the id is turned into text by Filters only when a browse dialog asks.
    std::vector<std::pair<unsigned, const char*>> filters;
};

const std::vector<FormatRow>& FormatRows() {
    // Built once on the first call and kept for the program's life, so the row pointers RowOf
    // gives out stay valid.
    static const std::vector<FormatRow> rows = {
        {kFileFormHex,
         ".hex",
         {".hex", ".dat", ".ihx", ".pgm"},
         {{res::IDS_HEX_FILES, "*.hex"},
          {res::IDS_HEX_DAT_FILES, "*.dat"},
          {res::IDS_HEX_IHX_FILES, "*.ihx"},
          {res::IDS_HEX_PGM_FILES, "*.pgm"}}},
        {kFileFormBinary,
         ".bin",
         {".obj", ".o", ".bin"},
         {{res::IDS_BINARY_OBJ_FILES, "*.obj"}, {res::IDS_BINARY_O_FILES, "*.o"}, {res::IDS_BINARY_BIN_FILES, "*.bin"}}},
        {kFileFormCoff, ".ld", {".ld"}, {{res::IDS_LD_FILES, "*.ld"}}},
    };
    return rows;
}

// Null for a format without a row; callers must test for it.
const FormatRow* RowOf(int format) {
    for (const FormatRow& r : FormatRows())
        if (r.format == format) return &r;
    return nullptr;
}

// Index of the first character after the last slash of either kind. It is 0 for a bare name and
// path.size() for a path that ends in a separator.
size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The file name's extension with its dot; empty when the name has none.
std::string ExtensionOf(const std::string& path) {
    const size_t name = NameStart(path);
    const size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: in "a.b/file" the dot is at 1 and the name at 4,
    // so there is no extension.
    return dot == std::string::npos || dot < name ? std::string{} : path.substr(dot);
}

std::string UpperText(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// No padding and no prefix: 0 gives "0" and 31 gives "1F". A 32-bit value needs at most eight
// digits, so the buffer has room to spare.
std::string HexText(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", value);
    return buffer;
}

DialogRefusal RangeRefusal(unsigned focus) {
    return {res::LoadString(res::IDS_ADDRESS_RANGE_NOT_VALID), focus};
}

// The range check of the fill and upload dialogs; the upload one also refuses an end below the start.
std::optional<DialogRefusal> CheckRange(const std::string& start, const std::string& end, uint32_t lower,
                                        uint32_t upper, bool endNotBelowStart) {
    // IsHexText runs first because HexValue is meaningful only for hex digits. An empty text
    // passes it and counts as 0, so it is refused here only when lower is above 0.
    if (!IsHexText(start) || HexValue(start) < lower) return RangeRefusal(memdlg::kStart);
    if (!IsHexText(end) || HexValue(end) > upper) return RangeRefusal(memdlg::kEnd);
    // With end already held to upper, this also keeps the start at or below upper. A start of 200
    // with an end of 1FF puts the focus on the end field.
    if (endNotBelowStart && HexValue(end) < HexValue(start)) return RangeRefusal(memdlg::kEnd);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> Filters(const std::vector<std::pair<unsigned, const char*>>& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [id, pattern] : rows) out.emplace_back(res::LoadString(id), pattern);
    return out;
}

}  // namespace

bool IsHexText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

uint32_t HexValue(const std::string& text) {
    uint32_t value = 0;
    for (char c : text) {
        // Letters of either case map to 10 to 15, so "1f" gives 1 * 16 + 15 = 31.
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

std::string PresetText(int fillChoice, int digits) {
    // At least one digit, so that n - 1 below cannot wrap; 0 digits with the 7F choice gives "7".
    const size_t n = static_cast<size_t>(std::max(digits, 1));
    switch (fillChoice) {
        case kFillValueFF: return std::string(n, 'F');
        NV_GCC12_IGNORE_BEGIN("-Wrestrict")
        case kFillValue7F: return "7" + std::string(n - 1, 'F');
        NV_GCC12_IGNORE_END
        default: return std::string(n, '0');
    }
}

std::optional<std::string> TransferRangeRefusal(uint32_t start, uint32_t end, uint32_t lower, uint32_t upper) {
    std::string why;
    // The order is tested first. Once start <= end holds, checking start against lower and end
    // against upper is enough to place both inside the window.
    if (end < start) {
        why = "The end " + HexText(end) + " lies below the start " + HexText(start) + ".";
    } else if (start < lower || end > upper) {
        why = "The range " + HexText(start) + "-" + HexText(end) + " lies outside the window's " + HexText(lower) + "-" +
              HexText(upper) + ".";
    } else {
        return std::nullopt;
    }
    return res::LoadString(res::IDS_ADDRESS_RANGE_NOT_VALID) + why;
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    const size_t name = NameStart(path);
    // An empty path or one that ends in a separator has no name to extend and comes back
    // unchanged.
    if (name >= path.size()) return path;
    const size_t dot = path.rfind('.');
    // The stem ends at the last dot of the name, or at the end of the path when the name has none:
    // "a.b.hex" becomes "a.b.bin", and "x.y/file" becomes "x.y/file.bin".
    const size_t stem = dot == std::string::npos || dot < name ? path.size() : dot;
    if (stem == name) return path;  // ".hex" alone has no name part
    return path.substr(0, stem) + extension;
}

std::string StartFolderOf(const std::string& fileName) {
    if (fileName.size() >= kFolderNameLimit) return {};
    // The trailing separator is kept: "src/a.hex" gives "src/", and a bare "a.hex" gives an empty
    // folder.
    return fileName.substr(0, NameStart(fileName));
}

// ---- Fill Memory ----

void FillMemoryDialogModel::SetRequest(const FillRecord& record, uint32_t lower, uint32_t upper, int valueDigits) {
    fields_ = record;
    lower_ = lower;
    upper_ = upper;
    digits_ = valueDigits;
    // A whole-range record shows this window's bounds in place of the texts it carries, which may
    // stem from other bounds.
    if (record.wholeRange) {
        fields_.startText = HexText(lower);
        fields_.endText = HexText(upper);
    }
}

void FillMemoryDialogModel::ChooseAll(bool all) {
    fields_.wholeRange = all;
    if (all) {
        fields_.startText = HexText(lower_);
        fields_.endText = HexText(upper_);
    }
}

void FillMemoryDialogModel::ChooseValue(int choice) {
    fields_.valueChoice = choice;
    // The width follows the window: 7F at 4 digits writes "7FFF". Other must skip PresetText,
    // whose default branch would overwrite the typed value with zeros.
    if (choice != kFillValueOther) fields_.valueText = PresetText(choice, digits_);
}

std::optional<DialogRefusal> FillMemoryDialogModel::Check() const {
    // A start above the end passes here; the fill itself refuses it.
    if (auto refusal = CheckRange(UpperText(fields_.startText), UpperText(fields_.endText), lower_, upper_, false)) return refusal;
    // Emptiness needs its own test because IsHexText accepts an empty text.
    if (fields_.valueText.empty() || !IsHexText(fields_.valueText))
        return DialogRefusal{res::LoadString(res::IDS_VALUE_NOT_VALID), memdlg::kValue};
    return std::nullopt;
}

// ---- Download File ----

void DownloadFileDialogModel::SetRequest(const DownloadRecord& record, int padDigits, bool codeMemory) {
    fields_ = record;
    digits_ = padDigits;
    codeMemory_ = codeMemory;
}

void DownloadFileDialogModel::ChoosePad(int choice) {
    fields_.padChoice = choice;
    switch (choice) {
        case kPadNone: fields_.padValueText.clear(); break;
        case kPadFF: fields_.padValueText = PresetText(kFillValueFF, digits_); break;
        case kPad7F: fields_.padValueText = PresetText(kFillValue7F, digits_); break;
        case kPad00: fields_.padValueText = PresetText(kFillValue00, digits_); break;
        // Remaining choices leave the typed pad text alone.
        default: break;
    }
}

void DownloadFileDialogModel::ChooseFormat(int format) {
    const FormatRow* row = RowOf(format);
    // An unknown format, or COFF outside code memory, changes neither the format nor the file
    // name, so the two stay in step.
    if (row == nullptr || (format == kFileFormCoff && !codeMemory_)) return;
    fields_.fileFormat = format;
    fields_.fileName = ReplaceExtension(fields_.fileName, row->extension);
}

std::vector<std::pair<std::string, std::string>> DownloadFileDialogModel::BrowseFilters() const {
    const FormatRow* row = RowOf(fields_.fileFormat);
    return row ? Filters(row->filters) : std::vector<std::pair<std::string, std::string>>{};
}

std::string DownloadFileDialogModel::BrowseFolder() const { return StartFolderOf(fields_.fileName); }

std::optional<DialogRefusal> DownloadFileDialogModel::Check() const {
    // An empty pad value is accepted, unlike the fill value, since ChoosePad clears the text for
    // kPadNone.
    if (!IsHexText(fields_.padValueText)) return DialogRefusal{res::LoadString(res::IDS_VALUE_NOT_VALID), memdlg::kValue};
    const FormatRow* row = RowOf(fields_.fileFormat);
    const std::string extension = ExtensionOf(fields_.fileName);
    // A name without an extension yields an empty text that matches no row entry, so it is
    // refused. For the hex format "a.HEX" passes and "a.bin" does not.
    const bool suits = row != nullptr && std::any_of(row->accepted.begin(), row->accepted.end(), [&](const char* e) {
                           return platform::EqualNoCase(extension, e);
                       });
    if (!suits) return DialogRefusal{res::LoadString(res::IDS_EXTENSION_MISMATCH), memdlg::kFileName};
    return std::nullopt;
}

// ---- Upload Memory ----

void UploadDialogModel::SetRequest(const UploadRecord& record, uint32_t lower, uint32_t upperEnd,
                                   const std::string& defaultExtension) {
    hex_ = record.hexFormat;
    fileName_ = record.fileName;
    whole_ = record.wholeRange;
    lower_ = lower;
    // Turns the exclusive end into the inclusive bound used from here on: 10000 hex becomes FFFF.
    // The end must be at least 1, since 0 would wrap around.
    upper_ = upperEnd - 1;
    extension_ = defaultExtension;
    // Reads the bounds, so they have to be set above before the texts are made.
    start_ = HexText(whole_ ? lower_ : record.start);
    end_ = HexText(whole_ ? upper_ : record.end);
}

void UploadDialogModel::ChooseAll(bool all) {
    whole_ = all;
    if (all) {
        start_ = HexText(lower_);
        end_ = HexText(upper_);
    }
}

void UploadDialogModel::ChooseHex(bool hex) {
    hex_ = hex;
    // Going back to hex restores the extension given to SetRequest, so with ".ihx" the name
    // "dump.bin" becomes "dump.ihx".
    fileName_ = ReplaceExtension(fileName_, hex ? extension_ : ".bin");
}

std::vector<std::pair<std::string, std::string>> UploadDialogModel::BrowseFilters() const {
    if (!hex_) return Filters({{res::IDS_BINARY_BIN_FILES, "*.bin"}});
    if (platform::EqualNoCase(extension_, ".ihx")) return Filters({{res::IDS_HEX_IHX_FILES, "*.ihx"}});
    return Filters({{res::IDS_HEX_FILES, "*.hex"}});
}

std::string UploadDialogModel::BrowseFolder() const { return StartFolderOf(fileName_); }

std::optional<DialogRefusal> UploadDialogModel::Check() const {
    return CheckRange(UpperText(start_), UpperText(end_), lower_, upper_, true);
}

void UploadDialogModel::GetRequest(UploadRecord& record) const {
    record.hexFormat = hex_;
    record.fileName = fileName_;
    // HexValue does not check its text, so Check must have answered none before this is called.
    record.start = HexValue(start_);
    record.end = HexValue(end_);
    record.wholeRange = whole_;
}

}  // namespace nwb
