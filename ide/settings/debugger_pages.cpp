/*
 * Moves the pad settings between their record and the page's hexadecimal text, checks that text,
 * and swaps the debugger's two pages. The unit width set by ApplyAddressMode becomes the page's
 * digit count in SetPadSettings, and ChooseMode writes its values in that many digits.
 * GetPadSettings hands back value and mode, not the width.
 */
#include "ide/settings/debugger_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/gcc12_warnings.h"

namespace nwb {

// Mode 1 cuts the value, 0x1234 to 0x34; a mode other than 1 or 2 narrows the width but leaves the
// high byte.
void ApplyAddressMode(PadSettings& pad, int addressMode) {
    if (addressMode == 2) {
        pad.width = 16;
        return;
    }
    pad.width = 8;
    if (addressMode == 1) pad.value &= 0xFF;
}

void PadMemoryPage::SetPadSettings(const PadSettings& p) {
    mode = p.mode;
    digits = p.width == 8 ? 2 : 4;
    char text[8];
    std::snprintf(text, sizeof text, digits == 2 ? "%.2X" : "%.4X", static_cast<unsigned>(p.value));
    valueText = mode == kPadNone ? "" : text;
}

// The mask keeps the last four digits, so "12345" reads as 0x2345; "1G2" stops at the G and reads
// as 1.
void PadMemoryPage::GetPadSettings(PadSettings& p) const {
    unsigned value = 0;
    for (char c : valueText) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) break;
        value = ((value << 4) | static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                          ? c - '0'
                                                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10)) &
                0xFFFF;
    }
    p.value = static_cast<uint16_t>(value);
    p.mode = mode;
}

void PadMemoryPage::ChooseMode(int newMode) {
    const std::size_t n = static_cast<std::size_t>(digits);
    switch (newMode) {
    case kPadNone: valueText.clear(); break;
    case kPadFF: valueText = std::string(n, 'F'); break;
    NV_GCC12_IGNORE_BEGIN("-Wrestrict")
    case kPad7F: valueText = "7" + std::string(n - 1, 'F'); break;
    NV_GCC12_IGNORE_END
    case kPad00: valueText = std::string(n, '0'); break;
    default: break;
    }
    mode = newMode;
}

// The text is upper-cased in place even when the answer is false.
bool PadValueValid(std::string& text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

TextFieldRule PadValueRule(int digits) {
    TextFieldRule rule;
    rule.field = kPadValueField;
    rule.most = static_cast<std::size_t>(digits);
    return rule;
}

int ExternalSizeIndex(int bytes) {
    for (std::size_t i = 0; i < kExternalSizes.size(); ++i)
        if (kExternalSizes[i].bytes == bytes) return static_cast<int>(i);
    // This is the index of the 4096 entry in kExternalSizes and must follow if the table's order
    // changes.
    return 3;  // "4K"
}

SheetPage DebuggerPages::Page() {
    SheetPage page;
    page.kind = SheetPageKind::PadMemory;
    // The page points back to this object, which must therefore outlive it.
    page.debugger = this;
    page.tool = this;
    page.category = category;
    return page;
}

void DebuggerPages::AddCategoryPage(const std::string& name, CSettingsSheet& sheet) {
    for (std::size_t i = 0; i < kDbgCategoryNames.size(); ++i) {
        if (name != kDbgCategoryNames[i]) continue;
        // Set before Page() is called, since Page() copies the category.
        category = static_cast<int>(i);
        sheet.ReplaceActivePage(Page());
    }
    sheet.PostRebuild();
}

}  // namespace nwb
