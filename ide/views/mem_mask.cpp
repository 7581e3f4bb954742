/*
 * Shows a target's memory as a hex dump in a MaskModel text and writes typed units back. A view is
 * rebuilt in a fixed order: ReadValues loads up to two pages of units and may move windowStart_,
 * BuildMask lays out the rows from that start and BuildText puts the digits in; MarkChanges comes
 * after them, as a new mask clears the styles. Scroll moves the loaded window or just the first
 * visible line, and keys that leave the shown rows go through it. Offsets count units from
 * rangeStart_, and text positions are computed from RowLength() and AddressWidth(), so these must
 * match the text last built.
 */
#include "ide/views/mem_mask.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ide/debug/connection/command_codes.h"
#include "ide/res/strings.h"
#include "ide/views/memory_dialog_checks.h"
#include "platform/gcc12_warnings.h"

namespace nwb {
namespace {

constexpr int kPixelsAboveBottom = 2;
constexpr char kOfflineDigit = '?';

std::string UpperHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

int HexDigits(uint64_t n) {
    int digits = 1;
    while (n >>= 4) ++digits;
    return digits;
}

uint32_t ParseHex(const std::string& text) {
    uint32_t value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace

// The same object serves as the services and as the memory the cache works on.
NrMemMask::NrMemMask(MaskModel& model, MemMaskHost& host, MemoryServices& services)
    : NrMemMask(model, host, services, services) {}

NrMemMask::NrMemMask(MaskModel& model, MemMaskHost& host, MemoryServices& services, TargetMemory& units)
    : model_(model), host_(host), services_(services), cache_(units) {
    // Filled with "0" digits until the first read.
    SetValueString(std::string(2048, '0'));
}

// ---- configuration ----

void NrMemMask::SetRangeStart(uint32_t address) {
    rangeStart_ = address;
    fill_.startText = UpperHex(address);
}

// The end text is built from rangeStart_, so the start has to be set first: start 0x100 and size
// 0x80 give "17F".
void NrMemMask::SetRangeSize(uint32_t size) {
    rangeSize_ = size;
    fill_.endText = UpperHex(rangeStart_ + size - 1);
}

void NrMemMask::SetReadCode(int code) { cache_.SetReadCode(code); }
void NrMemMask::SetWriteCode(int code) { cache_.SetWriteCode(code); }

void NrMemMask::SetOffline(bool offline) {
    const bool wentOffline = offline && !offline_;
    offline_ = offline;
    host_.SetReadOnly(offline);
    // The values of a target that runs are not known: the loaded rows show "?" at once (nothing
    // is read); going online, the next refresh reads them.
    if (wentOffline && loadedRows_ > 0) {
        ReadValues();
        BuildMask();
        BuildText();
        UpdateScrollPosition();
    }
}

// The result is the number of digits plus the blank behind them. The highest address is summed in
// 64 bits, since start plus size may pass 32 bits.
int NrMemMask::AddressWidth() const {
    // As wide as the highest address of the range needs, so that every row has the same layout.
    const uint64_t highest = static_cast<uint64_t>(rangeStart_) + (rangeSize_ == 0 ? 0 : rangeSize_ - 1);
    const int digits = std::max({kMinAddressDigits, HexDigits(highest), addressWidthSet_ - 1});
    return digits + 1;
}

// A row is the address with its blank, then a blank and the digits for each unit, then the row
// end. An address width of 5 and eight units of four digits make 5 + 8 * 5 + 1 = 46 positions.
int NrMemMask::RowLength() const { return AddressWidth() + unitsPerRow_ * (displayWidth_ + 1) + 1; }

std::string NrMemMask::FormatAddress(uint32_t offset) const {
    char text[16];
    // Lower case: no address digit may read as a mask character.
    std::snprintf(text, sizeof text, "%.*x", AddressWidth() - 1, rangeStart_ + offset);
    return text;
}

// ---- display ----

void NrMemMask::ComputeRowsColumns() {
    const DumpMetrics m = host_.Metrics();
    if (m.charWidth <= 0 || m.lineHeight <= 0) {
        // Zero units per row marks a control without a usable size; ReadValues, BuildMask and
        // Scroll stop on it, and it keeps them from dividing by zero.
        unitsPerRow_ = 0;
        return;
    }
    charsPerRow_ = m.width / m.charWidth;
    visibleRows_ = std::max(m.height / m.lineHeight, 1);
    // Takes the address and the row end off the width and divides by one unit with its blank: 80
    // characters, an address width of 5 and four digits give 74 / 5 = 14 units.
    unitsPerRow_ = (charsPerRow_ - AddressWidth() - 1) / std::max(displayWidth_ + 1, 1);
    if (unitsPerRow_ <= 0) unitsPerRow_ = 1;
}

// The values held so far become the baseline for MarkChanges. Each read ends here, so the read
// behind a scroll replaces the baseline as well.
int NrMemMask::SetValueString(const std::string& text) {
    // Values shown unknown while the target ran are no baseline: the changes a stop shows count
    // from the values read before the run.
    if (currentValues_.find(kOfflineDigit) == std::string::npos) previousValues_ = currentValues_;
    currentValues_ = text;
    valueCount_ = static_cast<int>(text.size() / 2);
    return valueCount_;
}

void NrMemMask::ReadValues() {
    rowCorrection_ = 0;
    ComputeRowsColumns();
    if (unitsPerRow_ == 0) return;
    const uint64_t page = static_cast<uint64_t>(visibleRows_) * static_cast<uint64_t>(unitsPerRow_);
    uint64_t count;
    // A start whose page would run past the range end is given up for the start of the range.
    if (windowStart_ + page > rangeSize_) {
        count = std::min<uint64_t>(rangeSize_, 2 * page);
        windowStart_ = 0;
    } else {
        count = std::min<uint64_t>(2 * page, rangeSize_);
    }
    if (windowStart_ + count > rangeSize_) {
        // Moved back so that the loaded window ends at the range end (a range of two pages or less
        // is loaded whole from its start, never read past its end); the row on top stays on top.
        const uint32_t old = windowStart_;
        windowStart_ = static_cast<uint32_t>(rangeSize_ - count);
        // With 256 units, 8 in a row and 10 rows shown, 160 units from a start of 176 would end at
        // 336. The start becomes 96 and the correction 80 / 8 = 10 lines, which Scroll takes as
        // the first visible line.
        rowCorrection_ = static_cast<int>((old - windowStart_) / static_cast<uint32_t>(unitsPerRow_));
    }
    const int digits = std::max(displayWidth_, 1);
    std::string values;
    values.reserve(static_cast<size_t>(count) * static_cast<size_t>(digits));
    if (offline_) {
        values.assign(static_cast<size_t>(count) * static_cast<size_t>(digits), kOfflineDigit);
    } else {
        // Units the cache cannot supply read as 0.
        std::vector<uint16_t> units(static_cast<size_t>(count), 0);
        TransferScope scope(*this);
        cache_.Read(units.data(), rangeStart_ + windowStart_, static_cast<uint32_t>(count));
        // A unit shows in exactly its cell's digits, so that every row keeps its layout.
        const uint32_t keep = digits >= 4 ? 0xFFFF : (1u << (4 * digits)) - 1;
        char text[8];
        for (const uint16_t unit : units) {
            // The precision in the format is just a minimum, so keep has to cut the unit: 0x1A2B
            // at two digits gives 2b.
            std::snprintf(text, sizeof text, "%.*x", digits, unit & keep);
            values += text;
        }
    }
    SetValueString(values);
}

// Writes rows of a literal address, hex cells and a row end, up to twice the visible rows. It has
// to follow ReadValues, which settles windowStart_, and it sets digitsPerRow_ for BuildText.
void NrMemMask::BuildMask() {
    ComputeRowsColumns();
    if (unitsPerRow_ == 0) return;
    const int rowLimit = 2 * visibleRows_;
    NV_GCC12_IGNORE_BEGIN("-Wrestrict")
    const std::string cell = " " + std::string(static_cast<size_t>(std::max(displayWidth_, 0)), 'H');
    NV_GCC12_IGNORE_END
    std::string mask = FormatAddress(windowStart_) + " ";
    uint64_t i = windowStart_;
    uint64_t units = 0;
    int rows = 0;
    lastRowStart_ = windowStart_;
    while (i < rangeSize_ && rows < rowLimit) {
        mask += cell;
        ++units;
        // i moves on just at a row end, so a started row is completed even past the range end: 20
        // units at 8 in a row give three rows with 24 cells, the last 4 without a value.
        if (units % static_cast<uint64_t>(unitsPerRow_) != 0) continue;
        mask += "R";
        ++rows;
        digitsPerRow_ = unitsPerRow_ * displayWidth_;
        i = windowStart_ + units;
        if (i < rangeSize_ && rows < rowLimit) {
            mask += FormatAddress(static_cast<uint32_t>(i)) + " ";
            lastRowStart_ = static_cast<uint32_t>(i);
        }
    }
    loadedRows_ = rows;
    maskString_ = mask;
    // Keep the caret where it was: a rebuilt text must not scroll the control.
    const int anchor = model_.Anchor();
    const int caret = model_.Caret();
    model_.SetMask(mask);
    model_.Select(anchor, caret);
    textBuilt_ = true;
}

void NrMemMask::BuildText() {
    if (digitsPerRow_ <= 0) return;
    std::string text;
    text.reserve(currentValues_.size() + currentValues_.size() / static_cast<size_t>(digitsPerRow_) + 1);
    for (size_t i = 0; i < currentValues_.size(); ++i) {
        text += currentValues_[i];
        // The line feed fills the row end cell. Without it PutString would wait at that cell and
        // drop the digits of the rows below.
        if ((i + 1) % static_cast<size_t>(digitsPerRow_) == 0) text += '\n';
    }
    model_.PutString(text, 0, false);
}

// Units are compared at the same place in both strings, so a mark means a change just when both
// reads began at the same window start. With different lengths the shorter string sets the count.
void NrMemMask::MarkChanges() {
    if (unitsPerRow_ <= 0 || displayWidth_ <= 0) return;
    const size_t digits = static_cast<size_t>(displayWidth_);
    const size_t n = std::min(previousValues_.size(), currentValues_.size()) / digits;
    const int addressWidth = AddressWidth();
    const int rowLength = RowLength();
    bool marked = false;
    for (size_t unit = 0; unit < n; ++unit) {
        if (previousValues_.compare(unit * digits, digits, currentValues_, unit * digits, digits) == 0) continue;
        const int row = static_cast<int>(unit) / unitsPerRow_;
        const int cell = static_cast<int>(unit) % unitsPerRow_;
        // The place of the unit's first digit. With an address width of 5, four digits and 8 units
        // in a row, unit 9 is row 1, cell 1: 46 + 5 + 1 + 5 = 57.
        const int first = row * rowLength + addressWidth + 1 + cell * (displayWidth_ + 1);
        model_.SetStyle(first, first + displayWidth_, kChangedStyle);
        marked = true;
    }
    if (marked) host_.Restyle();
}

void NrMemMask::ReloadView() {
    ReadValues();
    BuildMask();
    BuildText();
    model_.SetModified(true);
    UpdateScrollPosition();
}

void NrMemMask::Redisplay(bool markChanges) {
    ReadValues();
    BuildMask();
    BuildText();
    if (markChanges) MarkChanges();
    model_.SetModified(true);
    UpdateScrollPosition();
}

void NrMemMask::UpdateScrollRange() {
    if (unitsPerRow_ == 0 || visibleRows_ == 0) return;
    const uint64_t page = static_cast<uint64_t>(visibleRows_) * static_cast<uint64_t>(unitsPerRow_);
    host_.SetScrollBar(rangeSize_ == 0 ? 0 : rangeSize_ - 1,
                        static_cast<uint32_t>(std::min<uint64_t>(page, UINT32_MAX)), scrollPosition_);
}

void NrMemMask::UpdateScrollPosition() { UpdateScrollRange(); }

void NrMemMask::Refresh() {
    host_.SetValuesValid(false);
    scrollPosition_ = 0;
    host_.SetFirstVisibleLine(0);
    Redisplay(false);
    // Set again because Redisplay has put in a new text; PlaceCaret and FirstVisibleOffset ask the
    // host for this line.
    host_.SetFirstVisibleLine(0);
    PlaceCaret();
    host_.ShowAddressInBar(FirstVisibleOffset());
}

// The cache is invalidated first, so that ReadValues is not answered with units from an earlier
// read.
void NrMemMask::ReloadAndShow(bool valuesValid) {
    InvalidateCache();
    ReadValues();
    BuildMask();
    BuildText();
    if (valuesValid) MarkChanges();
    UpdateScrollPosition();
}

// ---- navigation ----

uint32_t NrMemMask::FirstVisibleOffset() {
    if (unitsPerRow_ <= 0 || rangeSize_ == 0) return 0;
    const uint64_t offset = windowStart_ + static_cast<uint64_t>(host_.FirstVisibleLine()) * unitsPerRow_;
    return static_cast<uint32_t>(std::min<uint64_t>(offset, rangeSize_ - 1));
}

// offset counts from the start of the range; it is not an absolute address.
bool NrMemMask::GoToAddress(uint32_t offset) {
    if (offset >= rangeSize_) {
        services_.ShowWarning(res::LoadString(res::IDS_ADDRESS_OUT_OF_RANGE));
        return false;
    }
    Scroll(ScrollCode::kThumb, offset);
    return true;
}

void NrMemMask::Scroll(ScrollCode code, uint32_t position) {
    // Red marks are not redone after a scroll.
    host_.SetValuesValid(false);
    rowCorrection_ = 0;
    ComputeRowsColumns();
    if (unitsPerRow_ == 0) return;
    const uint64_t upr = static_cast<uint64_t>(unitsPerRow_);
    const uint64_t page = static_cast<uint64_t>(visibleRows_) * upr;
    const uint64_t lastPageStart = rangeSize_ > page ? rangeSize_ - page : 0;
    const int firstLine = host_.FirstVisibleLine();
    const int lastFirstLine = std::max(loadedRows_ - visibleRows_, 0);
    std::optional<int> line;  // the first visible line, when the code decided it
    // The window moves only when the new page is not loaded already.
    const auto moves = [&](uint64_t newStart) {
        // Going forward, the loaded rows serve as long as one more row than the new page is there.
        // With 8 units in a row, 10 rows shown and the last loaded row starting at 152, a new top
        // of 72 stays (152 < 152 fails) and one of 80 moves the window.
        return newStart != windowStart_ && (newStart < windowStart_ || lastRowStart_ < newStart + page);
    };
    const auto moveBack = [&](uint64_t step) {
        const uint64_t newStart = windowStart_ >= step ? windowStart_ - step : 0;
        if (newStart >= page) {
            windowStart_ = static_cast<uint32_t>(newStart - page);
            ReloadView();
            line = visibleRows_;
        } else {
            windowStart_ = 0;
            ReloadView();
            line = static_cast<int>(newStart / upr);
        }
    };
    // Caps the new top at the last full page and returns whether it reloaded. On false the caller
    // moves the first line within the loaded rows; on true line stays empty and rowCorrection_
    // decides.
    const auto moveForward = [&](uint64_t newStart) {
        newStart = std::min(newStart, lastPageStart);
        if (!moves(newStart)) return false;
        windowStart_ = static_cast<uint32_t>(newStart);
        ReloadView();
        return true;
    };
    switch (code) {
        case ScrollCode::kLineUp:
            if (firstLine > 0) {
                line = firstLine - 1;
            } else if (windowStart_ > 0) {
                moveBack(upr);
            } else {
                line = 0;
            }
            break;
        case ScrollCode::kPageUp:
            if (firstLine > 0) {
                line = std::max(firstLine - visibleRows_, 0);
            } else if (windowStart_ > 0) {
                moveBack(page);
            } else {
                line = 0;
            }
            break;
        case ScrollCode::kLineDown:
            if (!moveForward(windowStart_ + upr * static_cast<uint64_t>(firstLine + 1)))
                line = std::min(firstLine + 1, lastFirstLine);
            break;
        case ScrollCode::kPageDown:
            if (!moveForward(windowStart_ + upr * static_cast<uint64_t>(firstLine + visibleRows_)))
                line = std::min(firstLine + visibleRows_, lastFirstLine);
            break;
        case ScrollCode::kThumb:
            if (position < windowStart_ || lastRowStart_ < static_cast<uint64_t>(position) + page - upr ||
                static_cast<uint64_t>(position) >= windowStart_ + upr * static_cast<uint64_t>(loadedRows_)) {
                // A reload starts the rows at position itself, even when that is no multiple of
                // the row, except that a position within the last page is drawn back to the start
                // of that page. Without a reload the row holding position comes to the top.
                windowStart_ = static_cast<uint32_t>(std::min<uint64_t>(position, lastPageStart));
                ReloadView();
            } else {
                line = std::clamp(static_cast<int>((position - windowStart_) / upr), 0, lastFirstLine);
            }
            break;
    }
    // ReadValues may have moved the window back to end at the range end; the correction then keeps
    // the wanted row on top. The line has to be set before FirstVisibleOffset, which reads it from
    // the host.
    host_.SetFirstVisibleLine(line ? *line : rowCorrection_);
    scrollPosition_ = FirstVisibleOffset();
    UpdateScrollRange();
    host_.ShowAddressInBar(scrollPosition_);
    PlaceCaret();
    UpdateScrollRange();
}

bool NrMemMask::UserScroll(ScrollCode code, uint32_t position) {
    if (!CommandsMayRun()) {
        // Puts the scroll bar back to the unchanged scrollPosition_ after a refused scroll.
        UpdateScrollRange();
        return false;
    }
    Scroll(code, position);
    return true;
}

void NrMemMask::PlaceCaret() {
    const int rowLength = RowLength();
    if (rowLength <= 0 || model_.Size() == 0) return;
    const int caret = model_.Caret();
    const int line = caret / rowLength;
    const int first = host_.FirstVisibleLine();
    // A caret at a line start, or out of sight after a scroll, goes to the first visible row's first cell.
    if (caret % rowLength == 0 || line < first || line >= first + visibleRows_)
        model_.SetCaret(std::min(first * rowLength + AddressWidth() + 1, model_.Size()));
}

MaskKeyResult NrMemMask::HandleKeyDown(MaskKey key, bool shift) {
    const int rowLength = RowLength();
    const int addressWidth = AddressWidth();
    const int caret = model_.Caret();
    const int line = rowLength > 0 ? caret / rowLength : 0;
    const int column = rowLength > 0 ? caret % rowLength : 0;
    const int first = host_.FirstVisibleLine();
    const int last = std::min(first + visibleRows_, loadedRows_) - 1;
    const int firstCellColumn = addressWidth + 1;
    const int lastCellEnd = addressWidth + unitsPerRow_ * (displayWidth_ + 1);  // the row end's column
    const auto afterBoundary = [this] {
        scrollPosition_ = FirstVisibleOffset();
        host_.ShowAddressInBar(scrollPosition_);
        UpdateScrollRange();
    };
    const auto rowsFollow = [&] {
        return static_cast<uint64_t>(windowStart_) + static_cast<uint64_t>(last + 1) * unitsPerRow_ < rangeSize_;
    };
    switch (key) {
        // The paging keys, Home and End go to Scroll and not to the model, which knows just the
        // loaded rows and would stop at their ends.
        case MaskKey::kPageUp:
        case MaskKey::kPageDown:
            Scroll(key == MaskKey::kPageUp ? ScrollCode::kPageUp : ScrollCode::kPageDown);
            UpdateScrollRange();
            return MaskKeyResult::kHandled;
        case MaskKey::kEnd:
            Scroll(ScrollCode::kThumb, rangeSize_ == 0 ? 0 : rangeSize_ - 1);
            return MaskKeyResult::kHandled;
        case MaskKey::kHome:
            Scroll(ScrollCode::kThumb, 0);
            UpdateScrollRange();
            return MaskKeyResult::kHandled;
        case MaskKey::kDelete: return MaskKeyResult::kHandled;
        case MaskKey::kBackspace:
            // Only typing writes a unit: Backspace moves back and clears nothing the target does not hold.
            if (!model_.HasSelection()) model_.MoveCaret(caret, -1, 0);
            return MaskKeyResult::kHandled;
        case MaskKey::kUp:
            if (shift) break;
            if (line <= first) {
                if (FirstVisibleOffset() == 0) return MaskKeyResult::kHandled;
                Scroll(ScrollCode::kLineUp);
                // Scroll ends in PlaceCaret, which may have moved the caret, so the old column is
                // restored afterwards, on the row that came into view.
                model_.SetCaret(host_.FirstVisibleLine() * rowLength + column);
            } else {
                model_.SetCaret(caret - rowLength);
            }
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kDown:
            if (shift) break;
            if (line >= last) {
                if (rowsFollow()) {
                    Scroll(ScrollCode::kLineDown);
                    const int shownLast = std::min(host_.FirstVisibleLine() + visibleRows_, loadedRows_) - 1;
                    model_.SetCaret(shownLast * rowLength + column);
                }
            } else {
                model_.SetCaret(caret + rowLength);
            }
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kLeft:
            // Taken over just at the first digit of the top row; elsewhere the model finds the
            // previous cell in its own text.
            if (shift || model_.HasSelection() || line != first || column > firstCellColumn) break;
            if (FirstVisibleOffset() == 0) return MaskKeyResult::kHandled;
            Scroll(ScrollCode::kLineUp);
            // The adjacent cell: the last digit of the row above.
            model_.SetCaret(host_.FirstVisibleLine() * rowLength + lastCellEnd - 1);
            afterBoundary();
            return MaskKeyResult::kHandled;
        case MaskKey::kRight:
            // The mirror case: the last digit or the row end of the last shown row, with units
            // still following. The caret then goes to the first digit of the new last row.
            if (shift || model_.HasSelection() || line != last || column < lastCellEnd - 1 || !rowsFollow()) break;
            Scroll(ScrollCode::kLineDown);
            model_.SetCaret((std::min(host_.FirstVisibleLine() + visibleRows_, loadedRows_) - 1) * rowLength +
                             firstCellColumn);
            afterBoundary();
            return MaskKeyResult::kHandled;
        default: break;
    }
    const MaskKeyResult result = model_.KeyDown(key, shift);
    UpdateScrollRange();
    scrollPosition_ = FirstVisibleOffset();
    host_.ShowAddressInBar(scrollPosition_);
    return result;
}

// A typed '?' is refused here although a hex cell accepts it: in the dump it stands for a digit
// that is not known, and ParseHex would stop at it.
void NrMemMask::HandleChar(char32_t c) {
    // Typing inside the wait of the dump's own read or write is not taken: a unit is written whole.
    if (offline_ || Busy() || c == U'?') return;
    // Cleared first, so that the mark afterwards tells whether this character changed a cell;
    // WriteEditedValue does nothing without it.
    model_.ClearEdited();
    model_.Char(c);
    UpdateScrollRange();
    WriteEditedValue();
}

void NrMemMask::HandleLButtonDown(int x, int y) {
    const DumpMetrics m = host_.Metrics();
    const int rowLength = RowLength();
    if (m.charWidth <= 0 || m.lineHeight <= 0 || rowLength <= 0 || loadedRows_ == 0) return;
    int column = std::max(x / m.charWidth, AddressWidth() + 1);
    // The row is then pulled up while its lower edge passes the view's height less two pixels. At
    // line height 16 and height 100, y = 97 gives row 6 with its edge at 112, past 98, so row 5 is
    // taken.
    int row = std::max(y / m.lineHeight, 0);
    while (row > 0 && (row + 1) * m.lineHeight > m.height - kPixelsAboveBottom) --row;
    const int line = std::min(host_.FirstVisibleLine() + row, loadedRows_ - 1);
    column = std::min(column, rowLength - 1);
    model_.SetCaret(line * rowLength + column);
}

// Reads the digits from the model's text, so it sees what was typed and not yet written. An offset
// before the window or past the text gives 0, which cannot be told from a unit that holds 0.
uint32_t NrMemMask::GetUnitValue(uint32_t offset) const {
    if (unitsPerRow_ <= 0 || offset < windowStart_) return 0;
    const uint32_t line = (offset - windowStart_) / static_cast<uint32_t>(unitsPerRow_);
    const uint32_t cell = (offset - windowStart_) % static_cast<uint32_t>(unitsPerRow_);
    const size_t at = static_cast<size_t>(line) * static_cast<size_t>(RowLength()) +
                      static_cast<size_t>(AddressWidth()) + 1 + static_cast<size_t>(displayWidth_ + 1) * cell;
    const std::u32string& text = model_.Text();
    if (at + static_cast<size_t>(displayWidth_) > text.size()) return 0;
    std::string digits;
    for (int i = 0; i < displayWidth_; ++i) digits += static_cast<char>(text[at + static_cast<size_t>(i)]);
    return ParseHex(digits);
}

void NrMemMask::WriteEditedValue() {
    if (!model_.Edited()) return;
    model_.ClearEdited();
    const int rowLength = RowLength();
    if (rowLength <= 0 || unitsPerRow_ <= 0) return;
    const int caret = model_.Caret();
    const int line = caret / rowLength;
    const int column = caret % rowLength;
    // The caret has already gone on to the next input cell, so one more than the first digit's
    // column is taken off. With an address width of 5 and four digits, the last digit of cell 0 is
    // typed at column 9 and leaves the caret at 11: (11 - 5 - 2) / 5 = 0. After a row's last digit
    // the caret stands on the row end, still in the same line.
    const int cell = std::max(column - AddressWidth() - 2, 0) / (displayWidth_ + 1);
    const uint64_t offset = static_cast<uint64_t>(line) * unitsPerRow_ + windowStart_ + static_cast<uint64_t>(cell);
    // The last row's cells past the range end are no memory of this space.
    if (offset >= rangeSize_) return;
    // One typed digit writes the whole unit: A typed over the first digit of 1234 writes A234 at
    // once.
    const auto typed = static_cast<uint16_t>(GetUnitValue(static_cast<uint32_t>(offset)));
    std::optional<uint16_t> held = WriteUnit(static_cast<uint32_t>(offset), typed);
    // Refused and not in the cache: the unit as the window last read it.
    if (!held) held = UnitAsRead(static_cast<uint32_t>(offset));
    // Shows what the target holds, so that a refused or altered write does not leave the typed
    // digits standing.
    if (held) ShowUnit(static_cast<uint32_t>(offset), *held);
}

// Takes the unit from the string of the last read and not from the text, which holds the typed
// digits by now. A unit read as "?" gives nothing.
std::optional<uint16_t> NrMemMask::UnitAsRead(uint32_t offset) const {
    const auto digits = static_cast<size_t>(std::max(displayWidth_, 1));
    if (offset < windowStart_) return std::nullopt;
    const size_t at = static_cast<size_t>(offset - windowStart_) * digits;
    if (at + digits > currentValues_.size()) return std::nullopt;
    const std::string text = currentValues_.substr(at, digits);
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    return static_cast<uint16_t>(ParseHex(text));
}

// Returns the unit as it stands afterwards: the value read back, the typed value when reading back
// fails, or the cache's unit when the write is refused. The result is empty when the cache cannot
// supply that either.
std::optional<uint16_t> NrMemMask::WriteUnit(uint32_t offset, uint16_t value) {
    const uint32_t address = rangeStart_ + offset;
    uint16_t held = value;
    bool known = false;
    bool written = false;
    {
        TransferScope scope(*this);
        if (cache_.Write(&value, address, 1)) {
            // What the target holds after the write: a ROM, a narrower unit or a port keeps its own.
            if (!cache_.ReadBack(address, held)) held = value;
            known = written = true;
        } else {
            // Refused (a command of the target's waits, the session ended): the unit as last read.
            known = cache_.Read(&held, address, 1);
        }
    }
    if (written) host_.TargetWritten();
    if (known) return held;
    return std::nullopt;
}

void NrMemMask::ShowUnit(uint32_t offset, uint16_t unit) {
    if (unitsPerRow_ <= 0 || offset < windowStart_ || displayWidth_ <= 0) return;
    const uint32_t index = offset - windowStart_;
    const uint32_t line = index / static_cast<uint32_t>(unitsPerRow_);
    const uint32_t cell = index % static_cast<uint32_t>(unitsPerRow_);
    const int at = static_cast<int>(line) * RowLength() + AddressWidth() + 1 + (displayWidth_ + 1) * static_cast<int>(cell);
    const uint32_t keep = displayWidth_ >= 4 ? 0xFFFF : (1u << (4 * displayWidth_)) - 1;
    char text[8];
    std::snprintf(text, sizeof text, "%.*x", displayWidth_, unit & keep);
    const size_t digits = static_cast<size_t>(displayWidth_);
    // The values as read keep the unit too, so that a later redisplay compares with it.
    if ((index + 1) * digits <= currentValues_.size()) currentValues_.replace(index * digits, digits, text);
    // A cell that already shows the unit is left alone, since PutString would have the host
    // replace the whole text and would move the undo texts on.
    if (GetUnitValue(offset) == (unit & keep)) return;
    // at lies behind the address and so is above 0; a start of 0 would make PutString empty the
    // other cells first.
    model_.PutString(text, at, false);
}

// ---- commands ----

bool NrMemMask::IsCommandEnabled(unsigned id) const {
    switch (id) {
        case memcmd::kFillMemory:
        case memcmd::kDownloadFile:
        case memcmd::kUploadFile:
            // Inside another command's wait for the target the link would refuse the transfer.
            return !offline_ && dialogs_ != nullptr && CommandsMayRun();
        case memcmd::kDisplayWord:
        case memcmd::kDisplayByte:
        case memcmd::kDisplayNibble: return true;
        default: return false;
    }
}

bool NrMemMask::OnCommand(unsigned id) {
    if (!IsCommandEnabled(id)) return false;
    switch (id) {
        case memcmd::kFillMemory: OnFillMemory(); break;
        case memcmd::kDownloadFile: OnDownloadFile(); break;
        case memcmd::kUploadFile: OnUploadFile(); break;
        // The width commands set the width alone. The text keeps its old layout until the next
        // BuildMask while RowLength() already counts with the new width, so a redisplay has to
        // follow before positions are used.
        case memcmd::kDisplayWord: displayWidth_ = 4; break;
        case memcmd::kDisplayByte: displayWidth_ = 2; break;
        case memcmd::kDisplayNibble: displayWidth_ = 1; break;
        default: return false;
    }
    return true;
}

void NrMemMask::OnFillMemory() {
    if (!dialogs_) return;
    if (fill_.valueChoice == kFillValueFF && displayWidth_ == 4) fill_.valueText = "FFFF";
    const auto answer = dialogs_->RunFillDialog(fill_, rangeStart_, rangeStart_ + rangeSize_ - 1, displayWidth_);
    if (!answer) return;
    // Kept before the range check, so the next dialog opens with these entries even when the fill
    // is refused.
    fill_ = *answer;
    const auto value = static_cast<uint16_t>(ParseHex(fill_.valueText));
    const uint32_t start = ParseHex(fill_.startText), end = ParseHex(fill_.endText);
    // The dialog lets an end below the start through; the fill would refuse it without a word.
    if (const auto refusal = TransferRangeRefusal(start, end, rangeStart_, rangeStart_ + rangeSize_ - 1)) {
        services_.ShowWarning(*refusal);
        return;
    }
    if (services_.FillTargetMemory(value, start, end, WriteCode())) {
        host_.SetValuesValid(true);
        services_.RefreshDebugWindows();
    }
}

void NrMemMask::OnDownloadFile() {
    if (!dialogs_) return;
    if (download_.padChoice == kPadNone && displayWidth_ == 4) download_.padValueText = "FFFF";
    if (download_.fileName.empty()) download_.fileName = services_.ProjectFolder();
    const auto answer = dialogs_->RunDownloadDialog(download_, displayWidth_, WriteCode() == targetconn::code::kWriteCode);
    if (!answer) return;
    download_ = *answer;
    if (!services_.FileExists(download_.fileName)) {
        services_.ShowWarning(res::LoadString(res::IDS_THE_FILE) + " '" + download_.fileName + "' " +
                               res::LoadString(res::IDS_FOLDER_MISSING));
        return;
    }
    MemoryDownloadRequest request;
    request.path = download_.fileName;
    request.form = download_.fileFormat;
    request.windowStart = rangeStart_;
    request.windowLength = rangeSize_;
    request.unitKind = static_cast<uint32_t>(displayWidth_);
    request.writeCode = WriteCode();
    request.padMode = download_.padChoice;
    request.padValue = static_cast<uint16_t>(ParseHex(download_.padValueText));
    services_.DownloadFileToMemory(request);
    services_.RefreshDebugWindows();
}

void NrMemMask::OnUploadFile() {
    if (!dialogs_) return;
    const std::string extension = services_.UploadExtension();
    // The defaults are set while there is no file name; later dialogs open with the last answer.
    if (upload_.fileName.empty()) {
        upload_.fileName = services_.ProjectFolder() + "output" + extension;
        upload_.wholeRange = true;
        upload_.hexFormat = true;
    }
    const auto answer = dialogs_->RunUploadDialog(upload_, rangeStart_, rangeStart_ + rangeSize_, extension);
    if (!answer) return;
    upload_ = *answer;
    // The whole range overrides the addresses of the answer. The end is the last address itself:
    // start 0x100 and size 0x80 give 0x17F.
    if (upload_.wholeRange) {
        upload_.start = rangeStart_;
        upload_.end = rangeStart_ + rangeSize_ - 1;
    }
    if (const auto refusal = TransferRangeRefusal(upload_.start, upload_.end, rangeStart_, rangeStart_ + rangeSize_ - 1)) {
        services_.ShowWarning(*refusal);
        return;
    }
    UploadRequest request;
    request.path = upload_.fileName;
    request.start = upload_.start;
    request.end = upload_.end;
    request.readCode = ReadCode();
    if (upload_.hexFormat) {
        services_.UploadToHexFile(request);
    } else {
        services_.UploadToBinaryFile(request);
    }
}

}  // namespace nwb
