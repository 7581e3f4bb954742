/*
 * Shows program memory as a disassembly listing in masked text whose unit cells can be typed over.
 * ReadValues reads units through the cache and decodes them into lines_; BuildMask and BuildText
 * render these as rows of equal length, and MarkChanges compares them with previousLines_.
 * Instructions vary in length, so Scroll either moves among the lines already decoded or reloads
 * the listing from a new start. A typed digit goes through HandleChar to WriteEditedValue.
 * Positions such as windowStart_ and scrollPosition_ are offsets from rangeStart_, while the
 * decoded lines carry absolute addresses.
 */
#include "ide/views/code_mem_mask.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "ide/debug/commands/disassembly.h"
#include "ide/debug/family_rows.h"
#include "ide/res/strings.h"

namespace nwb {
namespace {

constexpr int kPixelsAboveBottom = 2;
constexpr char kOfflineDigit = '?';

bool SameDigits(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// One unit cell group of a listing: its line, its ordinal on the line, the units on the line.
struct UnitCell {
    int line;
    int index;
    int count;
};

// Flattens a listing into its shown unit cells in reading order, so that MarkChanges can pair the
// cells of two listings by position even when their line breaks differ.
std::vector<UnitCell> UnitCells(const std::vector<DisassemblyLine>& lines, int columns) {
    std::vector<UnitCell> cells;
    for (size_t l = 0; l < lines.size(); ++l) {
        const int shown = std::min(static_cast<int>(lines[l].length), columns);
        for (int i = 0; i < shown; ++i) cells.push_back({static_cast<int>(l), i, shown});
    }
    return cells;
}

}  // namespace

NrCodeMemMask::NrCodeMemMask(MaskModel& model, CodeMemMaskHost& host, MemoryServices& memory,
                             DisassemblyServices& services)
    : NrMemMask(model, host, memory, services.ProgramCode()), codeHost_(host), disServices_(services) {
    displayWidth_ = kUnitDigits;
    unitsPerRow_ = kUnitsPerLine;
    lastRowStart_ = 0;
}

// ---- layout ----

int NrCodeMemMask::UnitColumns() const {
    // The longest instruction of the binding sets the number of unit columns, capped at
    // kUnitsPerLine. Without a binding, or with a longest size of 0, the full kUnitsPerLine
    // columns are used.
    const uint32_t longest = binding_ ? binding_->GetMaxInstructionSize() : 0;
    return longest == 0 ? kUnitsPerLine : std::min(static_cast<int>(longest), kUnitsPerLine);
}

int NrCodeMemMask::ShownUnits(int line) const {
    if (line < 0 || line >= LineCount()) return 0;
    // A line of length 0 still shows one unit, so each row has a cell for the caret; a longer one
    // is cut at the columns there are.
    return std::clamp(static_cast<int>(lines_[static_cast<size_t>(line)].length), 1, UnitColumns());
}

// UnitColumn of the shown count is where the next cell would start; two columns back, past the
// blank, is the last digit. With two units and the first cell at c, that is c + 10 - 2 = c + 8.
int NrCodeMemMask::LastDigitColumn(int line) const { return UnitColumn(ShownUnits(line)) - 2; }

std::string NrCodeMemMask::LineText(int line) const {
    const int length = LineLength();
    const std::u32string& text = model_.Text();
    const size_t start = static_cast<size_t>(line) * static_cast<size_t>(length);
    // A row that is not wholly in the text gives an empty string; otherwise the row comes without
    // its closing character.
    if (line < 0 || start + static_cast<size_t>(length) > text.size()) return {};
    return U32ToUtf8(text.substr(start, static_cast<size_t>(length - 1)));
}

void NrCodeMemMask::ComputeRowsColumns() {
    const DumpMetrics m = host_.Metrics();
    unitsPerRow_ = kUnitsPerLine;
    if (m.charWidth <= 0 || m.lineHeight <= 0) {
        // Zero rows is the sign that the window has no usable size; reading, scrolling and the
        // scroll bar all return early on it.
        visibleRows_ = 0;
        return;
    }
    charsPerRow_ = m.width / m.charWidth;
    visibleRows_ = std::max(m.height / m.lineHeight, 0);
}

// ---- reading and showing ----

void NrCodeMemMask::ReadValues() {
    ComputeRowsColumns();
    const int rows = visibleRows_;
    if (rows == 0) return;
    // Two screens' worth at full line width, so that scrolling down can mostly stay within the
    // decoded lines: 20 rows of 10 units read 400 units.
    uint32_t count = static_cast<uint32_t>(2 * rows * kUnitsPerLine);
    units_.assign(count, 0);
    // The old listing is kept for MarkChanges; the swap must come before lines_ is cleared and
    // filled again.
    previousLines_.swap(lines_);
    lines_.clear();
    if (windowStart_ >= rangeSize_) windowStart_ = 0;
    const uint32_t start = rangeStart_ + windowStart_;
    if (!offline_) {
        // Near the end of the range fewer units are read, so nothing past it is asked for or
        // decoded. The buffer keeps its full size, with zeros behind the units read.
        count = std::min(count, rangeSize_ - windowStart_);
        TransferScope scope(*this);
        cache_.Read(units_.data(), start, count);
        // Some families get their listing through the debug services instead of the binding's
        // decoder. With neither, lines_ stays empty and the loop below fills the rows.
        if (FamilyRowOf(disServices_.GetEmulatorType()).listingFromTarget) {
            disServices_.DisassembleXtensa(lines_, start, units_.data(), count);
        } else if (binding_) {
            binding_->DisassembleBlock(lines_, start, units_.data(), count, count);
        }
        if (lines_.size() > static_cast<size_t>(2 * rows)) lines_.resize(static_cast<size_t>(2 * rows));
    }
    // The rest of the visible rows: one unit a line, at consecutive addresses.
    uint64_t next = lines_.empty() ? windowStart_
                                    : static_cast<uint64_t>(OffsetOf(LineCount() - 1)) + lines_.back().length;
    while (LineCount() < rows && next < rangeSize_) {
        DisassemblyLine line;
        line.address = rangeStart_ + static_cast<uint32_t>(next);
        line.length = 1;
        const uint64_t at = next - windowStart_;
        // A unit behind those read shows as 0; the test also keeps the index inside units_.
        line.code.assign(1, at < count ? units_[static_cast<size_t>(at)] : 0);
        line.text = kUndecodedText;
        lines_.push_back(std::move(line));
        ++next;
    }
    // Scroll compares against this offset to tell whether a target lies within the decoded lines,
    // so it is set again with each new listing.
    lastRowStart_ = lines_.empty() ? windowStart_ : OffsetOf(LineCount() - 1);
    loadedRows_ = LineCount();
}

// Lays out one row per line: address, blank, the unit cells, the text cells and a closing R.
// Unused unit columns are filled with blanks so that all rows have the same length; the rest of
// the class relies on this when it splits a caret position into row and column by LineLength().
void NrCodeMemMask::BuildMask() {
    std::string mask;
    mask.reserve(lines_.size() * static_cast<size_t>(LineLength()));
    const std::string text(kTextColumns, '&');
    for (int l = 0; l < LineCount(); ++l) {
        mask += FormatAddress(OffsetOf(l));
        mask += ' ';
        const int shown = ShownUnits(l);
        for (int j = 0; j < UnitColumns(); ++j) mask += j < shown ? "HHHH " : "     ";
        mask += text;
        mask += 'R';
    }
    maskString_ = mask;
    // The selection is taken before the new mask is set and put back after it, so a rebuild does
    // not lose the caret.
    const int anchor = model_.Anchor();
    const int caret = model_.Caret();
    model_.SetMask(mask);
    model_.Select(anchor, caret);
    textBuilt_ = true;
}

// Builds the characters for the input cells alone, without the address or the blanks between
// units: units 0x12 and 0xab00 give "0012ab00", then the text and a line feed. The number of units
// per line must be the ShownUnits that BuildMask used, or the characters would land in the wrong
// cells.
void NrCodeMemMask::BuildText() {
    std::string values;
    values.reserve(lines_.size() * static_cast<size_t>(UnitColumns() * kUnitDigits + kTextColumns + 1));
    char digits[8];
    for (int l = 0; l < LineCount(); ++l) {
        const DisassemblyLine& line = lines_[static_cast<size_t>(l)];
        const int shown = ShownUnits(l);
        for (int j = 0; j < shown; ++j) {
            if (offline_) {
                values.append(kUnitDigits, kOfflineDigit);
                continue;
            }
            // A line whose decoded code is shorter than its length shows 0 for the units it lacks.
            const uint16_t unit = static_cast<size_t>(j) < line.code.size() ? line.code[static_cast<size_t>(j)] : 0;
            std::snprintf(digits, sizeof digits, "%.*x", kUnitDigits, unit);
            values += digits;
        }
        // Exactly one character per text cell: a tab becomes a blank, anything else unprintable "?".
        std::string text = line.text.substr(0, kTextColumns);
        for (char& c : text) {
            if (c == '\t') {
                c = ' ';
            } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                c = '?';
            }
        }
        text.resize(kTextColumns, ' ');
        values += text;
        values += '\n';
    }
    SetValueString(values);
    model_.PutString(values, 0, false);
}

// Compares the n-th unit cell of the new listing with the n-th of the previous one, by order and
// not by address, so a mark means a changed value when both listings start at the same address.
// Cells beyond the shorter listing are not compared.
void NrCodeMemMask::MarkChanges() {
    const std::vector<UnitCell> now = UnitCells(lines_, UnitColumns());
    const std::vector<UnitCell> before = UnitCells(previousLines_, UnitColumns());
    const size_t n = std::min(now.size(), before.size());
    const int length = LineLength();
    const auto unitDigits = [](const std::vector<DisassemblyLine>& lines, const UnitCell& cell) {
        const DisassemblyLine& line = lines[static_cast<size_t>(cell.line)];
        char digits[8];
        const size_t i = static_cast<size_t>(cell.index);
        std::snprintf(digits, sizeof digits, "%.*x", kUnitDigits, i < line.code.size() ? line.code[i] : 0);
        return std::string(digits);
    };
    const auto markText = [&](int line) {
        const int first = line * length + TextColumn();
        model_.SetStyle(first, first + kTextColumns, kChangedStyle);
    };
    bool marked = false;
    for (size_t i = 0; i < n; ++i) {
        if (SameDigits(unitDigits(lines_, now[i]), unitDigits(previousLines_, before[i]))) continue;
        const int first = now[i].line * length + UnitColumn(now[i].index);
        model_.SetStyle(first, first + kUnitDigits, kChangedStyle);
        markText(now[i].line);
        marked = true;
        // Units that moved onto other lines changed those lines' texts too.
        const int moreBefore = before[i].index - now[i].index;
        // Example: a changed unit was third on a line of three (index 2) and now stands alone
        // (index 0). The difference of 2 marks the texts of the lines that hold the two units
        // before it.
        for (int k = 1; k <= moreBefore && i >= static_cast<size_t>(k); ++k) markText(now[i - static_cast<size_t>(k)].line);
        // The same for units behind the changed one: how many more followed it on its line before
        // than do now.
        const int moreAfter = (before[i].count - before[i].index) - (now[i].count - now[i].index);
        for (int k = 1; k <= moreAfter && i + static_cast<size_t>(k) < now.size(); ++k)
            markText(now[i + static_cast<size_t>(k)].line);
    }
    if (marked) host_.Restyle();
}

void NrCodeMemMask::UpdateScrollRange() {
    ComputeRowsColumns();
    if (visibleRows_ == 0) return;
    // The bar counts steps of kUnitsPerLine units, since the number of instructions is not known
    // without decoding the whole range. With steps of 10, 65536 units give 6553 steps and a
    // highest position of 6552.
    const uint32_t steps = rangeSize_ / kUnitsPerLine;
    host_.SetScrollBar(steps == 0 ? 0 : steps - 1, static_cast<uint32_t>(visibleRows_),
                        scrollPosition_ / kUnitsPerLine);
}

void NrCodeMemMask::UpdateScrollPosition() { UpdateScrollRange(); }

void NrCodeMemMask::RefreshListing() {
    host_.SetValuesValid(false);
    ClearPcMarker();
    host_.SetFirstVisibleLine(0);
    Redisplay(false);
    host_.SetFirstVisibleLine(0);
    // The position follows the line now on top; an empty listing falls back on the start that was
    // asked for.
    scrollPosition_ = lines_.empty() ? windowStart_ : OffsetOf(0);
    UpdateScrollPosition();
    PlaceCaret();
    host_.ShowAddressInBar(scrollPosition_);
}

// ---- navigation ----

bool NrCodeMemMask::VisibleRange(uint32_t& first, uint32_t& last) {
    // Gives the start offsets of the first and last visible lines, so the last one does not cover
    // the further units of its line. With an empty listing both outputs stay untouched, which
    // Scroll relies on when it presets them.
    if (lines_.empty()) return false;
    const int f = std::clamp(host_.FirstVisibleLine(), 0, LineCount() - 1);
    const int l = std::min(f + std::max(visibleRows_, 1), LineCount()) - 1;
    first = OffsetOf(f);
    last = OffsetOf(l);
    return true;
}

void NrCodeMemMask::ReloadAt(uint32_t offset) {
    windowStart_ = offset;
    scrollPosition_ = offset;
    ReloadView();
    host_.SetFirstVisibleLine(0);
}

bool NrCodeMemMask::GoToAddress(uint32_t offset) {
    if (offset >= rangeSize_) {
        services_.ShowWarning(res::LoadString(res::IDS_ADDRESS_OUT_OF_RANGE));
        return false;
    }
    // The listing from the address itself, not from its step of ten: decoding starts there.
    exactTarget_ = offset;
    // The thumb position alone would lose the remainder: with steps of 10, offset 47 becomes
    // position 4, which means 40. exactTarget_ carries the 47 through the call.
    Scroll(ScrollCode::kThumb, offset / kUnitsPerLine);
    // Cleared at once, or the next drag of the scroll bar would go to this address instead of its
    // own position.
    exactTarget_.reset();
    return true;
}

// The common path of keys, scroll bar and address jumps. It drops the PC marker, moves the first
// visible line or reloads, then brings scrollPosition_, address bar, caret and scroll range in
// line with the view, and last draws the marker again if the PC is in sight.
void NrCodeMemMask::Scroll(ScrollCode code, uint32_t position) {
    host_.SetValuesValid(false);
    ClearPcMarker();
    ComputeRowsColumns();
    const int rows = visibleRows_;
    if (rows == 0) return;
    const int f = host_.FirstVisibleLine();
    const int count = LineCount();
    bool moved = false;
    const auto scrollTo = [&](int line) {
        host_.SetFirstVisibleLine(line);
        moved = true;
    };
    switch (code) {
        case ScrollCode::kLineUp:
            // Never decoded backwards: earlier code comes by the bar, Home or an address.
            if (f != 0 && scrollPosition_ > windowStart_) scrollTo(f - 1);
            break;
        case ScrollCode::kLineDown: {
            if (f < 0 || f >= count) break;
            const DisassemblyLine& line = lines_[static_cast<size_t>(f)];
            // The offset of the line below: taken from the next decoded line, or worked out from
            // this line's length when it is the last.
            const uint64_t next = scrollPosition_ < lastRowStart_ && f + 1 < count
                                      ? OffsetOf(f + 1)
                                      : static_cast<uint64_t>(OffsetOf(f)) + line.length;
            if (next >= rangeSize_) break;
            const DisassemblyLine& last = lines_.back();
            const bool atEnd = static_cast<uint64_t>(OffsetOf(count - 1)) + last.length >= rangeSize_;
            if (atEnd || f < (count / rows) * rows - rows) {
                scrollTo(f + 1);
            } else {
                ReloadAt(static_cast<uint32_t>(next));
                moved = true;
            }
            break;
        }
        case ScrollCode::kPageUp:
            // One line of the old page stays in view. Less than a page above the first line,
            // nothing moves.
            if (f >= rows - 1) scrollTo(f - (rows - 1));
            break;
        case ScrollCode::kPageDown: {
            if (count < f + rows) break;
            const uint32_t next = OffsetOf(f + rows - 1);
            if (f + 2 * rows - 1 < count) {
                scrollTo(f + rows - 1);
            } else {
                ReloadAt(next);
                moved = true;
            }
            break;
        }
        case ScrollCode::kThumb: {
            const uint32_t p = exactTarget_ ? *exactTarget_
                                             : static_cast<uint32_t>(std::min<uint64_t>(
                                                   static_cast<uint64_t>(position) * kUnitsPerLine, rangeSize_));
            scrollPosition_ = p;
            int found = -1;
            // Looks for a line that starts exactly at the target, within the first screen of the
            // listing. An offset inside a longer instruction matches no line, so the listing is
            // decoded anew from that offset.
            if (p >= windowStart_ && p <= lastRowStart_)
                for (int i = 0; i < std::min(rows, count) && found < 0; ++i)
                    if (OffsetOf(i) == p) found = i;
            if (found >= 0) {
                scrollTo(found);
            } else {
                ReloadAt(p);
                moved = true;
            }
            break;
        }
    }
    // Taken from the line that ended up on top, not from the requested position, so that the next
    // step starts from what is shown.
    if (moved && !lines_.empty()) {
        const int first = std::clamp(host_.FirstVisibleLine(), 0, LineCount() - 1);
        scrollPosition_ = std::min(OffsetOf(first), rangeSize_ == 0 ? 0 : rangeSize_ - 1);
    }
    uint32_t firstShown = scrollPosition_, lastShown = 0;
    if (VisibleRange(firstShown, lastShown)) host_.ShowAddressInBar(firstShown);
    PlaceCaret();
    UpdateScrollRange();
    if (offline_ || !VisibleRange(firstShown, lastShown)) return;
    // The PC is asked for last: ShowPcMarker changes the selection, so it has to follow
    // PlaceCaret. An offline listing has returned before this read.
    const uint32_t pc = disServices_.ReadPC();
    if (pc == DisassemblyServices::kNoPc) return;
    // May wrap when the PC lies below the range; the test of pc against rangeStart_ in the next
    // line rules that case out.
    const uint32_t offset = pc - rangeStart_;
    if (pc >= rangeStart_ && offset >= firstShown && offset <= lastShown) ShowPcMarker();
}

void NrCodeMemMask::PlaceCaret() {
    const int length = LineLength();
    if (model_.Size() == 0) return;
    const int caret = model_.Caret();
    const int line = caret / length;
    const int first = host_.FirstVisibleLine();
    // A caret at a line start, or out of sight after a scroll, goes to the first visible line's first unit.
    if (caret % length == 0 || line < first || line >= first + visibleRows_)
        model_.SetCaret(std::min(first * length + UnitColumn(0), model_.Size()));
}

void NrCodeMemMask::MoveToNextLine(int line) {
    const int length = LineLength();
    const int first = host_.FirstVisibleLine();
    if (line >= first + visibleRows_ - 1 || line + 1 >= LineCount()) {
        Scroll(ScrollCode::kLineDown);
        // The scroll may have reloaded and renumbered the lines, so the caret row is worked out
        // from the view and not from line + 1.
        const int shownLast = std::min(host_.FirstVisibleLine() + visibleRows_, LineCount()) - 1;
        model_.SetCaret(shownLast * length + UnitColumn(0));
    } else {
        model_.SetCaret((line + 1) * length + UnitColumn(0));
    }
}

// Handles the moves that depend on the listing's rows and leaves the others, among them those that
// extend a selection with Shift and an arrow, to the model.
MaskKeyResult NrCodeMemMask::HandleKeyDown(MaskKey key, bool shift) {
    const int length = LineLength();
    const int caret = model_.Caret();
    const int line = caret / length;
    const int column = caret % length;
    const int first = host_.FirstVisibleLine();
    // Brings the position, the address bar and the scroll bar in step with the line now on top;
    // needed after each caret move that may have shifted the view.
    const auto afterMove = [this] {
        uint32_t firstShown = 0, lastShown = 0;
        if (VisibleRange(firstShown, lastShown)) scrollPosition_ = firstShown;
        host_.ShowAddressInBar(scrollPosition_);
        UpdateScrollRange();
        return MaskKeyResult::kHandled;
    };
    switch (key) {
        case MaskKey::kPageUp: Scroll(ScrollCode::kPageUp); return MaskKeyResult::kHandled;
        case MaskKey::kPageDown: Scroll(ScrollCode::kPageDown); return MaskKeyResult::kHandled;
        case MaskKey::kHome: Scroll(ScrollCode::kThumb, 0); return MaskKeyResult::kHandled;
        case MaskKey::kEnd:
            // The step that holds the last unit: for 1000 units in steps of 10 this is 999 / 10 =
            // 99, while 1000 / 10 would point just past the end.
            Scroll(ScrollCode::kThumb, rangeSize_ == 0 ? 0 : (rangeSize_ - 1) / kUnitsPerLine);
            return MaskKeyResult::kHandled;
        // Taken and ignored, so that the key does not reach the model and alter cells.
        case MaskKey::kDelete: return MaskKeyResult::kHandled;
        case MaskKey::kBackspace:
            // Only typing writes a unit: Backspace moves back and clears nothing the target does not hold.
            if (!model_.HasSelection()) model_.MoveCaret(caret, -1, 0);
            return MaskKeyResult::kHandled;
        case MaskKey::kLeft: {
            // From the first digit of a line, Left goes to the last digit of the line above;
            // elsewhere the model moves the caret.
            if (shift || model_.HasSelection() || column != UnitColumn(0)) break;
            if (line <= first) Scroll(ScrollCode::kLineUp);
            const int target = line - 1;
            if (target >= host_.FirstVisibleLine() && target >= 0) {
                model_.SetCaret(target * length + LastDigitColumn(target));
            } else {
                // The view could not scroll up, so the line above is out of sight and the caret
                // stays at the first visible line's first unit.
                model_.SetCaret(host_.FirstVisibleLine() * length + column);
            }
            return afterMove();
        }
        case MaskKey::kUp:
            if (shift) break;
            if (lines_.empty() || (line == 0 && OffsetOf(0) == 0 && first == 0)) return MaskKeyResult::kHandled;
            if (line > first) {
                model_.SetCaret(caret - length);
            } else {
                Scroll(ScrollCode::kLineUp);
                model_.SetCaret(host_.FirstVisibleLine() * length + column);
            }
            return afterMove();
        case MaskKey::kRight:
            // Right leaves the line from its last shown digit on, which skips the blank columns
            // and the text behind it.
            if (shift || model_.HasSelection() || column < LastDigitColumn(line)) break;
            MoveToNextLine(line);
            return afterMove();
        case MaskKey::kDown:
            if (shift) break;
            if (line + 1 < first + visibleRows_ && line + 1 < LineCount()) {
                // Adding one row length keeps the column, as all rows are equally long.
                model_.SetCaret(caret + length);
            } else {
                Scroll(ScrollCode::kLineDown);
                const int shownLast = std::min(host_.FirstVisibleLine() + visibleRows_, LineCount()) - 1;
                model_.SetCaret(shownLast * length + column);
            }
            return afterMove();
        default: break;
    }
    const MaskKeyResult result = model_.KeyDown(key, shift);
    UpdateScrollRange();
    afterMove();
    return result;
}

void NrCodeMemMask::HandleChar(char32_t c) {
    // Typing inside the wait of the listing's own read or write is not taken: a unit is written whole.
    if (offline_ || Busy() || c == U'?' || lines_.empty()) return;
    // Only the unit cells take typing: the address and the text are not memory.
    const int at = model_.IsInput(model_.Caret()) ? model_.Caret() : model_.NextInputCell(model_.Caret());
    // A caret between cells is first moved on to the next input cell; if that is a text cell, the
    // character is dropped.
    if (at < 0 || model_.Mask()[static_cast<size_t>(at)].kind != MaskKind::kHex) return;
    const int length = LineLength();
    const int line = at / length;
    model_.SetCaret(at);
    // The flag is cleared first so that, after Char, it tells whether this very character was
    // accepted.
    model_.ClearEdited();
    model_.Char(c);
    UpdateScrollRange();
    if (!model_.Edited()) return;
    // Back on the typed cell, because WriteEditedValue finds the unit to write from the caret.
    model_.SetCaret(at);
    WriteEditedValue();
    // The caret moves on as with the Right key: past the line's last digit it goes to the next
    // line, scrolling if needed.
    if (at % length == LastDigitColumn(line)) {
        MoveToNextLine(line);
    } else {
        model_.SetCaret(model_.NextInputCell(at));
    }
    // Comes last because a scroll on the way to the next line marks the values as not valid.
    host_.SetValuesValid(true);
}

// Reads the unit from the shown text, where a digit just typed already stands while units_ still
// has the old value. Lines differ in length, so the one holding the offset is searched for. An
// offset that is not shown gives 0, and a character that is no hex digit counts as 0.
uint32_t NrCodeMemMask::GetUnitValue(uint32_t offset) const {
    const int length = LineLength();
    const std::u32string& text = model_.Text();
    for (int l = 0; l < LineCount(); ++l) {
        const uint32_t start = OffsetOf(l);
        if (offset < start || offset >= start + static_cast<uint32_t>(ShownUnits(l))) continue;
        const size_t at = static_cast<size_t>(l) * static_cast<size_t>(length) +
                          static_cast<size_t>(UnitColumn(static_cast<int>(offset - start)));
        if (at + kUnitDigits > text.size()) return 0;
        uint32_t value = 0;
        for (int i = 0; i < kUnitDigits; ++i) {
            const char32_t d = text[at + static_cast<size_t>(i)];
            const int digit = d >= U'0' && d <= U'9' ? static_cast<int>(d - U'0')
                              : d >= U'A' && d <= U'F' ? static_cast<int>(d - U'A' + 10)
                              : d >= U'a' && d <= U'f' ? static_cast<int>(d - U'a' + 10)
                                                       : 0;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        return value;
    }
    return 0;
}

void NrCodeMemMask::WriteEditedValue() {
    if (!model_.Edited()) return;
    model_.ClearEdited();
    const int length = LineLength();
    const int caret = model_.Caret();
    const int line = caret / length;
    if (line >= LineCount()) return;
    // Each cell is its digits plus a blank: a caret 7 columns behind the first unit's start gives
    // 7 / 5 = 1, the second unit.
    const int unit = (caret % length - UnitColumn(0)) / (kUnitDigits + 1);
    if (unit < 0 || unit >= ShownUnits(line)) return;
    const uint32_t offset = OffsetOf(line) + static_cast<uint32_t>(unit);
    if (offset >= rangeSize_) return;
    // The whole unit is written after each digit: typing f over the first digit of 12ab writes
    // f2ab.
    const uint16_t value = static_cast<uint16_t>(GetUnitValue(offset));
    // The target holds another value than the one typed (refused, a ROM): the listing shows it,
    // decoded anew from the cache.
    const std::optional<uint16_t> held = WriteUnit(offset, value);
    if (held && *held != value) ReloadView();
}

void NrCodeMemMask::HandleLButtonDown(int x, int y) {
    const DumpMetrics m = host_.Metrics();
    if (m.charWidth <= 0 || m.lineHeight <= 0 || lines_.empty()) return;
    // A row whose bottom comes closer than kPixelsAboveBottom to the window's edge passes the
    // click to the row above. With height 100, line height 16 and y = 97, row 6 would end at 112,
    // so row 5, ending at 96, is taken.
    int row = std::max(y / m.lineHeight, 0);
    while (row > 0 && (row + 1) * m.lineHeight > m.height - kPixelsAboveBottom) --row;
    const int line = std::min(host_.FirstVisibleLine() + row, LineCount() - 1);
    // Never in the address or the text: a unit's digit.
    const int column = std::min(std::max(x / m.charWidth, UnitColumn(0)), LastDigitColumn(line));
    model_.SetCaret(line * LineLength() + column);
}

// ---- the PC ----

bool NrCodeMemMask::ScrollDownTo(uint32_t offset) {
    // Scrolls down line by line until the line starting at the offset is in view, which leaves it
    // at the bottom with the code before it still shown. False means that no decoded line below
    // the view starts there, and nothing was moved.
    const int rows = std::max(visibleRows_, 1);
    const auto indexOf = [&](int from) {
        for (int i = std::max(from, 0); i < LineCount(); ++i)
            if (OffsetOf(i) == offset) return i;
        return -1;
    };
    if (indexOf(host_.FirstVisibleLine() + rows) < 0) return false;
    // A reload on the way renumbers the lines: the line is looked for anew after every step.
    for (int guard = 2 * LineCount() + 2; guard > 0; --guard) {
        const int first = host_.FirstVisibleLine();
        const int index = indexOf(first);
        // Ends when the line is in view, or when a reload produced a listing without a line that
        // starts at the offset.
        if (index < 0 || index <= first + rows - 1) return true;
        const uint32_t windowStart = windowStart_;
        Scroll(ScrollCode::kLineDown);
        // Neither the view nor the listing's start moved, so further steps would change nothing.
        if (host_.FirstVisibleLine() == first && windowStart_ == windowStart) return true;
    }
    return true;
}

// Disturbs the view as little as it can: a line already visible stays where it is, one further
// down the decoded lines is scrolled to, and any other offset makes the listing start there.
void NrCodeMemMask::ShowOffset(uint32_t offset) {
    ComputeRowsColumns();
    uint32_t first = 0, last = 0;
    if (VisibleRange(first, last)) {
        const int f = host_.FirstVisibleLine();
        for (int i = f; i < std::min(f + visibleRows_, LineCount()); ++i)
            if (OffsetOf(i) == offset) return;
    }
    if (ScrollDownTo(offset)) return;
    if (!GoToAddress(offset)) return;
    ScrollDownTo(offset);
}

int NrCodeMemMask::FindVisibleLine(uint32_t offset) {
    if (lines_.empty()) return 0;
    const int first = std::clamp(host_.FirstVisibleLine(), 0, LineCount() - 1);
    const int last = std::min(first + visibleRows_ - 1, LineCount() - 1);
    for (int i = first; i <= last; ++i)
        if (OffsetOf(i) == offset) return i - first;
    return last - first + 1;
}

void NrCodeMemMask::SelectLine(int n) {
    const int length = LineLength();
    const int line = host_.FirstVisibleLine() + n;
    // The caret at the line's start keeps the control at its left edge.
    model_.Select(line * length + length - 1, line * length);
}

void NrCodeMemMask::ClearPcMarker() {
    markerRow_ = -1;
    codeHost_.SetMarkerText({});
    ForgetPcOutside();
}

void NrCodeMemMask::SayPcOutside(uint32_t pc) {
    // ClearPcMarker also forgets an earlier notice, so it has to run before the new text is set.
    ClearPcMarker();
    char text[160];
    // The last address is inclusive; an empty range names its start, as the subtraction would go
    // one below it.
    const uint32_t last = rangeSize_ == 0 ? rangeStart_ : rangeStart_ + rangeSize_ - 1;
    // The resource string is the format, so it must take three 32-bit values in this order: the
    // PC, the first and the last address.
    std::snprintf(text, sizeof text, res::LoadString(res::IDS_PC_OUTSIDE_LISTING).c_str(), pc, rangeStart_, last);
    codeHost_.SetPcOutsideText(text);
}

void NrCodeMemMask::ShowPcMarker() {
    if (!PcShowable()) return;
    const uint32_t pc = disServices_.ReadPC();
    if (pc == DisassemblyServices::kNoPc || pc < rangeStart_ || pc - rangeStart_ > rangeSize_) return;
    ComputeRowsColumns();
    const uint32_t offset = pc - rangeStart_;
    const int n = FindVisibleLine(offset);
    host_.ShowAddressInBar(offset);
    SelectLine(n);
    std::string text;
    // The marker has its own text with one line per row, so row 2 gives two blank lines and then
    // the sign.
    for (int i = 0; i < n; ++i) text += " \n";
    text += '>';
    markerRow_ = n;
    codeHost_.SetMarkerText(text);
    ForgetPcOutside();
}

void NrCodeMemMask::ShowCodeAddress(uint32_t address, bool onlyIfVisible) {
    if (address == DisassemblyServices::kNoPc) return;
    if (!Lists(address)) {
        // The notice appears even with onlyIfVisible set, since that flag is tested further down
        // and concerns addresses the listing does hold.
        if (PcShowable()) SayPcOutside(address);
        return;
    }
    const uint32_t offset = address - rangeStart_;
    if (onlyIfVisible) {
        uint32_t first = 0, last = 0;
        if (!VisibleRange(first, last) || offset < first || offset > last) return;
    }
    // The view must move first: ShowPcMarker counts its row from the first visible line.
    ShowOffset(offset);
    ShowPcMarker();
}

// False in just one case, an offline listing during a debug session; without a session an offline
// listing may still show the PC.
bool NrCodeMemMask::PcShowable() const { return !(disServices_.IsDebugging() && offline_); }

bool NrCodeMemMask::IsShowCurrentPcEnabled() const { return PcShowable() && CommandsMayRun(); }

void NrCodeMemMask::OnShowCurrentPcAddress() {
    // An offline listing of a session stands for a target that runs: it has no PC to give.
    if (!PcShowable()) return;
    const uint32_t pc = disServices_.ReadPC();
    if (pc == DisassemblyServices::kNoPc) return;
    if (!Lists(pc)) {
        SayPcOutside(pc);
        return;
    }
    ShowOffset(pc - rangeStart_);
    ShowPcMarker();
}

bool NrCodeMemMask::OnListingCommand(unsigned id) {
    // Other commands go to the general handler. False for the PC command means it was not carried
    // out.
    if (id != discmd::kShowCurrentPcAddress) return OnCommand(id);
    // The PC is read from the target: not inside another command's wait, nor while it runs.
    if (!IsShowCurrentPcEnabled()) return false;
    OnShowCurrentPcAddress();
    return true;
}

}  // namespace nwb
