#include "ide/views/memory_dialog_checks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ide/res/strings.h"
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
    std::vector<std::pair<unsigned, const char*>> filters;
};

const std::vector<FormatRow>& FormatRows() {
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

const FormatRow* RowOf(int format) {
    for (const FormatRow& r : FormatRows())
        if (r.format == format) return &r;
    return nullptr;
}

size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The file name's extension with its dot; empty when the name has none.
std::string ExtensionOf(const std::string& path) {
    const size_t name = NameStart(path);
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < name ? std::string{} : path.substr(dot);
}

std::string UpperText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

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
    if (!IsHexText(start) || HexValue(start) < lower) return RangeRefusal(memdlg::kStart);
    if (!IsHexText(end) || HexValue(end) > upper) return RangeRefusal(memdlg::kEnd);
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
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

std::string PresetText(int fillChoice, int digits) {
    const size_t n = static_cast<size_t>(std::max(digits, 1));
    switch (fillChoice) {
        case kFillValueFF: return std::string(n, 'F');
        case kFillValue7F: return "7" + std::string(n - 1, 'F');
        default: return std::string(n, '0');
    }
}

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    const size_t name = NameStart(path);
    if (name >= path.size()) return path;
    const size_t dot = path.rfind('.');
    const size_t stem = dot == std::string::npos || dot < name ? path.size() : dot;
    if (stem == name) return path;  // ".hex" alone has no name part
    return path.substr(0, stem) + extension;
}

std::string StartFolderOf(const std::string& fileName) {
    if (fileName.size() >= kFolderNameLimit) return {};
    return fileName.substr(0, NameStart(fileName));
}

// ---- Fill Memory ----

void FillMemoryDialogModel::SetRequest(const FillRecord& record, uint32_t lower, uint32_t upper, int valueDigits) {
    m_fields = record;
    m_lower = lower;
    m_upper = upper;
    m_digits = valueDigits;
    if (record.wholeRange) {
        m_fields.startText = HexText(lower);
        m_fields.endText = HexText(upper);
    }
}

void FillMemoryDialogModel::ChooseAll(bool all) {
    m_fields.wholeRange = all;
    if (all) {
        m_fields.startText = HexText(m_lower);
        m_fields.endText = HexText(m_upper);
    }
}

void FillMemoryDialogModel::ChooseValue(int choice) {
    m_fields.valueChoice = choice;
    if (choice != kFillValueOther) m_fields.valueText = PresetText(choice, m_digits);
}

std::optional<DialogRefusal> FillMemoryDialogModel::Check() const {
    // A start above the end passes here; the fill itself refuses it.
    if (auto refusal = CheckRange(UpperText(m_fields.startText), UpperText(m_fields.endText), m_lower, m_upper, false)) return refusal;
    if (m_fields.valueText.empty() || !IsHexText(m_fields.valueText))
        return DialogRefusal{res::LoadString(res::IDS_VALUE_NOT_VALID), memdlg::kValue};
    return std::nullopt;
}

// ---- Download File ----

void DownloadFileDialogModel::SetRequest(const DownloadRecord& record, int padDigits, bool codeMemory) {
    m_fields = record;
    m_digits = padDigits;
    m_codeMemory = codeMemory;
}

void DownloadFileDialogModel::ChoosePad(int choice) {
    m_fields.padChoice = choice;
    switch (choice) {
        case kPadNone: m_fields.padValueText.clear(); break;
        case kPadFF: m_fields.padValueText = PresetText(kFillValueFF, m_digits); break;
        case kPad7F: m_fields.padValueText = PresetText(kFillValue7F, m_digits); break;
        case kPad00: m_fields.padValueText = PresetText(kFillValue00, m_digits); break;
        default: break;
    }
}

void DownloadFileDialogModel::ChooseFormat(int format) {
    const FormatRow* row = RowOf(format);
    if (row == nullptr || (format == kFileFormCoff && !m_codeMemory)) return;
    m_fields.fileFormat = format;
    m_fields.fileName = ReplaceExtension(m_fields.fileName, row->extension);
}

std::vector<std::pair<std::string, std::string>> DownloadFileDialogModel::BrowseFilters() const {
    const FormatRow* row = RowOf(m_fields.fileFormat);
    return row ? Filters(row->filters) : std::vector<std::pair<std::string, std::string>>{};
}

std::string DownloadFileDialogModel::BrowseFolder() const { return StartFolderOf(m_fields.fileName); }

std::optional<DialogRefusal> DownloadFileDialogModel::Check() const {
    if (!IsHexText(m_fields.padValueText)) return DialogRefusal{res::LoadString(res::IDS_VALUE_NOT_VALID), memdlg::kValue};
    const FormatRow* row = RowOf(m_fields.fileFormat);
    const std::string extension = ExtensionOf(m_fields.fileName);
    const bool suits = row != nullptr && std::any_of(row->accepted.begin(), row->accepted.end(), [&](const char* e) {
                           return platform::EqualNoCase(extension, e);
                       });
    if (!suits) return DialogRefusal{res::LoadString(res::IDS_EXTENSION_MISMATCH), memdlg::kFileName};
    return std::nullopt;
}

// ---- Upload Memory ----

void UploadDialogModel::SetRequest(const UploadRecord& record, uint32_t lower, uint32_t upperEnd,
                                   const std::string& defaultExtension) {
    m_hex = record.hexFormat;
    m_fileName = record.fileName;
    m_whole = record.wholeRange;
    m_lower = lower;
    m_upper = upperEnd - 1;
    m_extension = defaultExtension;
    m_start = HexText(m_whole ? m_lower : record.start);
    m_end = HexText(m_whole ? m_upper : record.end);
}

void UploadDialogModel::ChooseAll(bool all) {
    m_whole = all;
    if (all) {
        m_start = HexText(m_lower);
        m_end = HexText(m_upper);
    }
}

void UploadDialogModel::ChooseHex(bool hex) {
    m_hex = hex;
    m_fileName = ReplaceExtension(m_fileName, hex ? m_extension : ".bin");
}

std::vector<std::pair<std::string, std::string>> UploadDialogModel::BrowseFilters() const {
    if (!m_hex) return Filters({{res::IDS_BINARY_BIN_FILES, "*.bin"}});
    if (platform::EqualNoCase(m_extension, ".ihx")) return Filters({{res::IDS_HEX_IHX_FILES, "*.ihx"}});
    return Filters({{res::IDS_HEX_FILES, "*.hex"}});
}

std::string UploadDialogModel::BrowseFolder() const { return StartFolderOf(m_fileName); }

std::optional<DialogRefusal> UploadDialogModel::Check() const {
    return CheckRange(UpperText(m_start), UpperText(m_end), m_lower, m_upper, true);
}

void UploadDialogModel::GetRequest(UploadRecord& record) const {
    record.hexFormat = m_hex;
    record.fileName = m_fileName;
    record.start = HexValue(m_start);
    record.end = HexValue(m_end);
    record.wholeRange = m_whole;
}

}  // namespace nwb
