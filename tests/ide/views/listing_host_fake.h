// The disassembly listing's control and window for tests: 8 by 16 pixel
// cells, the first visible line clamped as a text control does, and what the
// listing tells its window kept for the test to read.
#pragma once

#include <algorithm>
#include <string>

#include "ide/views/code_mem_mask.h"

namespace nwbtest {

// The control and window: 8 by 16 pixel cells, the first visible line clamped as a text control does.
class ListingHost final : public nwb::MaskHost, public nwb::CodeMemMaskHost {
public:
    void Beep() override {}
    void TextReplaced() override {}
    void CharReplaced(int) override {}
    int RowsPerPage() override { return rows; }
    bool SetClipboardText(const std::string&) override { return true; }
    std::optional<std::string> ClipboardText() override { return std::nullopt; }
    nwb::DumpMetrics Metrics() override { return {160 * 8, rows * 16, 8, 16}; }
    int FirstVisibleLine() override { return first; }
    void SetFirstVisibleLine(int line) override {
        first = std::clamp(line, 0, std::max(static_cast<int>(listing->Lines().size()) - rows, 0));
    }
    void SetScrollBar(uint32_t m, uint32_t page, uint32_t position) override {
        max = m;
        pageStep = page;
        bar = position;
    }
    void ShowAddressInBar(uint32_t offset) override { barAddress = offset; }
    void SetValuesValid(bool valid) override { valuesValid = valid; }
    void SetReadOnly(bool) override {}
    void Restyle() override {}
    void TargetWritten() override {}
    void SetMarkerText(const std::string& text) override { marker = text; }
    void SetPcOutsideText(const std::string& text) override { pcOutside = text; }

    nwb::NrCodeMemMask* listing = nullptr;
    int rows = 8;
    int first = 0;
    uint32_t max = 0, pageStep = 0, bar = 0, barAddress = 0;
    bool valuesValid = false;
    std::string marker = "unset";
    std::string pcOutside;
};

}  // namespace nwbtest
