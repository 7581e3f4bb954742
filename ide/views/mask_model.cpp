/*
 * Keeps a text whose positions follow a parsed mask, and turns keys, characters, clicks and
 * clipboard actions into changes of its cells. mask_, text_ and styles_ run in parallel, one entry
 * per position, and SetMask rebuilds them together. Changes in bulk (PutString, clearing, cut,
 * paste, undo) alter text_ and then go through UpdateWindowText, which moves the undo texts on and
 * tells the host. A typed character goes through RedrawChar instead, which reports one cell.
 * edited_ records the user's cell changes for the owner, while UpdateWindowText sets modified_.
 */
#include "ide/views/mask_model.h"

#include "platform/utf8.h"

#include <algorithm>

namespace nwb {

namespace {

constexpr char32_t kBackslash = U'\\';
constexpr char32_t kLineFeed = U'\n';
constexpr char32_t kAsciiEnd = 0x80;

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAlpha(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsHex(char32_t c) { return IsDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }
char32_t ToUpper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c; }
char32_t ToLower(char32_t c) { return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c; }

// The kinds that count as input. InputKindOf compares a character with the kind's own value, so a
// kind missing here would make ParseMask take its character for a literal.
constexpr MaskKind kInputKinds[] = {MaskKind::kDigit,  MaskKind::kAny,  MaskKind::kLetter, MaskKind::kAlnum,
                                    MaskKind::kBinary, MaskKind::kHex,  MaskKind::kLower,  MaskKind::kRowEnd,
                                    MaskKind::kBlank,  MaskKind::kUpper};

std::optional<MaskKind> InputKindOf(char32_t c) {
    for (MaskKind k : kInputKinds)
        if (static_cast<char32_t>(k) == c) return k;
    return std::nullopt;
}

}  // namespace

// A byte that cannot lead, a sequence cut off by the end of the text or a wrong continuation byte
// gives one U+FFFD and a step of a single byte, so decoding picks up again at the very next byte.
std::u32string Utf8ToU32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = U+00E9.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string U32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) platform::AppendUtf8(out, c);
    return out;
}

MaskModel::MaskModel(MaskHost& host) : host_(host) {
    mask_.reserve(kCapacity);
    text_.reserve(kCapacity);
}

// A backslash makes the next character a literal even when it is a mask character: \A:HH becomes
// the literals A and ':' and two hex cells, four positions from five characters.
std::vector<MaskCell> MaskModel::ParseMask(std::string_view definition) {
    const std::u32string def = Utf8ToU32(definition);
    std::vector<MaskCell> mask;
    mask.reserve(std::max(def.size(), kCapacity));
    for (size_t i = 0; i < def.size(); ++i) {
        char32_t c = def[i];
        if (c == kBackslash) {
            if (++i == def.size()) break;  // a trailing backslash escapes nothing
            mask.push_back({MaskKind::kLiteral, def[i]});
            continue;
        }
        if (const auto kind = InputKindOf(c)) {
            mask.push_back({*kind, 0});
        } else {
            mask.push_back({MaskKind::kLiteral, c});
        }
    }
    return mask;
}

// The mask comes first because the styles, the template and the caret search are sized by it.
// Clear then makes the undo text equal to the text, so CanUndo is false until the text changes.
// The edited mark stays as it was.
void MaskModel::SetMask(std::string_view definition) {
    mask_ = ParseMask(definition);
    styles_.assign(mask_.size(), 0);
    ResetText();
    modified_ = false;
    anchor_ = caret_ = 0;
    MoveCaret(-1, 1, 0);
    Clear();
}

std::string MaskModel::TextUtf8() const { return U32ToUtf8(text_); }

std::u32string MaskModel::BuildEmptyText() const {
    std::u32string text;
    text.reserve(std::max(mask_.size(), kCapacity));
    for (const MaskCell& cell : mask_) text.push_back(cell.kind == MaskKind::kLiteral ? cell.literal : placeholder_);
    return text;
}

void MaskModel::Clear() {
    undoText_ = BuildEmptyText();
    lastText_ = undoText_;
}

// Literals are upper-cased along with the cells. The text of the previous call moves from
// lastText_ to undoText_, and the present text becomes lastText_: after showing A and then B, Undo
// brings back A.
void MaskModel::UpdateWindowText() {
    for (char32_t& c : text_) c = ToUpper(c);
    modified_ = true;
    undoText_ = lastText_;
    lastText_ = text_;
    host_.TextReplaced();
}

bool MaskModel::Undo() {
    if (!CanUndo()) return false;
    text_ = undoText_;
    UpdateWindowText();
    return true;
}

void MaskModel::SetStyle(int first, int last, uint8_t style) {
    first = std::clamp(first, 0, Size());
    last = std::clamp(last, first, Size());
    std::fill(styles_.begin() + first, styles_.begin() + last, style);
}

void MaskModel::ClearStyles() { std::fill(styles_.begin(), styles_.end(), uint8_t{0}); }

void MaskModel::Select(int anchor, int caret) {
    anchor_ = std::clamp(anchor, 0, Size());
    caret_ = std::clamp(caret, 0, Size());
}

bool MaskModel::IsInput(int position) const {
    return position >= 0 && position < Size() && KindAt(position) != MaskKind::kLiteral;
}

bool MaskModel::IsMaskChar(char32_t c) { return InputKindOf(c).has_value(); }

// c may be rewritten, so the caller must store the c it gets back. The ASCII test comes before the
// classes, so U+FFFD from bad UTF-8 is refused by a kAny cell too.
bool MaskModel::IsValidChar(int position, char32_t& c) const {
    if (!IsInput(position) || c >= kAsciiEnd) return false;
    switch (KindAt(position)) {
        case MaskKind::kDigit: return IsDigit(c);
        case MaskKind::kAny: return true;
        case MaskKind::kLetter: return IsAlpha(c);
        case MaskKind::kAlnum: return IsAlpha(c) || IsDigit(c);
        case MaskKind::kBinary: return c == U'0' || c == U'1';
        case MaskKind::kHex: return IsHex(c) || c == U'?';
        case MaskKind::kLower:
            if (!IsAlpha(c)) return false;
            c = ToLower(c);
            return true;
        case MaskKind::kUpper:
            if (!IsAlpha(c)) return false;
            c = ToUpper(c);
            return true;
        case MaskKind::kRowEnd: return c == kLineFeed;
        case MaskKind::kBlank: return c == U' ';
        case MaskKind::kLiteral: return false;
    }
    return false;
}

// Looks strictly after position, so -1 starts at the first cell. It returns -1 when no input cell
// follows, but a position at or past the end comes back unchanged, so a caller that may pass one
// has to test against Size() as well.
int MaskModel::NextInputCell(int position) const {
    if (mask_.empty() || position >= Size()) return position;
    for (int q = std::max(position + 1, 0); q < Size(); ++q)
        if (KindAt(q) != MaskKind::kLiteral) return q;
    return -1;
}

int MaskModel::PrevInputCell(int position) const {
    if (mask_.empty()) return position;
    for (int q = std::min(position, Size()) - 1; q >= 0; --q)
        if (KindAt(q) != MaskKind::kLiteral) return q;
    return -1;
}

int MaskModel::FirstInputCell() const {
    const int p = NextInputCell(-1);
    return p < 0 ? 0 : p;
}

// Selects length positions from the neighbouring input cell and returns that cell, or -1 when
// there is none. Going left, -1 leaves the selection alone. Going right, the caret may still move:
// in a mask of two input cells MoveCaret(1, 1, 0) puts it at 2 and returns -1.
int MaskModel::MoveCaret(int position, int direction, int length) {
    if (mask_.empty()) return position;
    if (direction == -1) {
        const int p = PrevInputCell(position);
        if (p >= 0) Select(p, p + length);
        return p;
    }
    if (direction == 1) {
        const int p = position < Size() ? NextInputCell(position) : -1;
        if (p >= 0) {
            Select(p, p + length);
            return p;
        }
        if (position == -1) {
            Select(0, 0);
        } else if (IsInput(position)) {
            Select(position + 1, position + 1 + length);
        } else {
            Select(position, position + length);
        }
        return -1;
    }
    return position >= 0 && position < Size() ? position : -1;
}

// Measures the second row with one row end: the first row end restarts the count at one, the
// second stops it, so HHRHHR gives 3. The row moves rely on rows of equal length. A mask without
// row ends is one row.
int MaskModel::GetRowLength() const {
    int count = 0;
    int rowEnds = 0;
    for (const MaskCell& cell : mask_) {
        if (cell.kind == MaskKind::kRowEnd) {
            if (++rowEnds == 2) break;
            count = 0;
        }
        ++count;
    }
    return count;
}

int MaskModel::CellAbove(int position) const {
    if (mask_.empty()) return position;
    for (int q = std::min(position - GetRowLength(), Size() - 1); q >= 0; --q)
        if (IsInput(q)) return q;
    return position;
}

int MaskModel::CellBelow(int position) const {
    if (mask_.empty() || position >= Size()) return position;
    for (int q = std::max(position + GetRowLength(), 0); q < Size(); ++q)
        if (IsInput(q)) return q;
    return position;
}

int MaskModel::MoveCaretRow(int position, int direction, int length) {
    if (mask_.empty()) return position;
    if (direction != -1 && direction != 1) return position;
    const int cell = direction < 0 ? CellAbove(position) : CellBelow(position);
    if (cell < 0 || cell >= Size()) return -1;
    Select(cell, cell + length);
    return cell;
}

// If the first input cell at or after p is filled, p stands. Otherwise the search goes back to the
// last filled cell and returns the place behind it: with cells "12  " and a blank placeholder, p =
// 3 falls back to the 2 at position 1 and gives 2. That place may be a literal, so callers look
// for a cell from there.
int MaskModel::GetInsertPosition(int p) const {
    if (mask_.empty()) return p;
    p = std::clamp(p, 0, Size());
    if (p == 0) return 1;
    if (p >= Size()) {
        if (IsFilled(p - 1)) return p;
        p = Size() - 1;
    }
    const int q = IsInput(p) ? p : NextInputCell(p);
    if (q >= 0 && q < Size() && IsFilled(q)) return p;
    if (!IsInput(p)) p = PrevInputCell(p);
    while (p > 0 && !IsFilled(p)) p = PrevInputCell(p);
    if (p > 0) return p + 1;
    if (p == 0 && IsFilled(0)) return 1;
    return FirstInputCell();
}

// c is stored as given, so the caller checks it first. The last input cell must be empty, or the
// shift would push a character off the end.
bool MaskModel::InsertChar(int position, char32_t c, bool show) {
    if (!IsInput(position)) return false;
    const int last = PrevInputCell(Size());
    if (last < 0 || IsFilled(last)) return false;
    int filled = last;
    while (filled >= 0 && !IsFilled(filled)) filled = PrevInputCell(filled);
    // Runs from the last filled cell down to position, so a cell is copied before it is
    // overwritten: inserting X at 0 in "12  " gives "X12 ".
    for (int cell = filled; cell >= position; cell = PrevInputCell(cell)) SetCell(NextInputCell(cell), text_[cell]);
    SetCell(position, c);
    if (show) {
        UpdateWindowText();
        const int next = NextInputCell(position);
        SetCaret(next >= 0 ? next : position + 1);
    }
    return true;
}

// Takes the end before the start. The input cells from end on move into those from start on, and
// the cells left at the tail get the placeholder; literals stay. Deleting [1, 3) from "12345"
// leaves "145" and two empty cells.
void MaskModel::DeleteChars(int end, int start) {
    if (end < 0 || end > Size() || mask_.empty()) return;
    start = std::max(start, 0);
    if (!IsInput(start)) start = NextInputCell(start);
    if (start < 0 || start >= Size() || end < start) return;
    int following = end == Size() ? -1 : IsInput(end) ? end : NextInputCell(end);
    while (following >= 0 && following < Size()) {
        SetCell(start, text_[following]);
        start = NextInputCell(start);
        following = NextInputCell(following);
    }
    for (int cell = start; cell >= 0 && cell < Size(); cell = NextInputCell(cell)) SetCell(cell, placeholder_);
}

bool MaskModel::PutString(std::string_view value, int start, bool insert) {
    if (mask_.empty() || start < 0 || start >= Size()) return false;
    if (start == 0) ResetText();
    int p = IsInput(start) ? start : NextInputCell(start);
    if (p < 0) return false;
    const std::u32string chars = Utf8ToU32(value);
    for (char32_t c : chars) {
        if (p < 0 || p >= Size()) break;
        // A refused character uses up no cell: p waits for the next one that fits. A row end
        // therefore holds back whatever follows until a line feed comes.
        if (!IsValidChar(p, c)) continue;
        if (insert) {
            InsertChar(p, c, false);
        } else {
            SetCell(p, c);
        }
        p = NextInputCell(p);
    }
    UpdateWindowText();
    return true;
}

void MaskModel::ClearCells(int start, int end) {
    for (int cell = IsInput(start) ? start : NextInputCell(start); cell >= 0 && cell < end;
         cell = NextInputCell(cell))
        ClearCell(cell);
}

// position must lie inside the mask, since KindAt indexes without a check. The cell gets the digit
// 0 and not the placeholder.
void MaskModel::ClearCell(int position) {
    // A cell the owner keeps (a read-only register) is never cleared; a cleared cell is an edit to write back.
    if (KindAt(position) == MaskKind::kRowEnd || Filtered(position)) return;
    SetCell(position, kClearDigit);
    edited_ = true;
}

void MaskModel::ScrollRows(int direction) {
    const int rows = std::max(host_.RowsPerPage(), 0);
    const int step = rows * GetRowLength();
    int p = SelStart();
    if (direction < 0) {
        p -= step;
        if (p < 0) p = FirstInputCell();
    } else {
        p += step;
    }
    SetCaret(p);
}

MaskKeyResult MaskModel::KeyDown(MaskKey key, bool shift) {
    // Makes Char drop the character that comes with a handled key, once. kOther clears the mark
    // again, so ordinary typing gets through.
    keyHandled_ = true;
    const int start = SelStart();
    const int end = SelEnd();
    const bool selection = start != end;
    switch (key) {
        case MaskKey::kBackspace:
            if (selection) {
                ClearCells(start, end);
                UpdateWindowText();
                Select(start, end);
            } else {
                const int p = MoveCaret(caret_, -1, 0);
                if (p >= 0) {
                    ClearCell(p);
                    UpdateWindowText();
                    SetCaret(p);
                }
            }
            break;
        case MaskKey::kDelete: ClearSelection(); break;
        case MaskKey::kLeft:
        case MaskKey::kRight:
            if (shift) return MaskKeyResult::kExtendSelection;
            MoveCaret(selection ? end : caret_, key == MaskKey::kLeft ? -1 : 1, 0);
            break;
        case MaskKey::kUp:
        case MaskKey::kDown:
            if (shift) return MaskKeyResult::kExtendSelection;
            MoveCaretRow(selection ? end : caret_, key == MaskKey::kUp ? -1 : 1, 0);
            break;
        case MaskKey::kHome:
            if (shift) {
                Select(start, 0);
            } else {
                SetCaret(FirstInputCell());
            }
            break;
        case MaskKey::kEnd:
            if (shift) {
                Select(start, Size());
            } else {
                // This is Size() when the last position is filled, otherwise the place behind the
                // last filled cell. That place may be a literal, hence the step to the next input
                // cell.
                int p = GetInsertPosition(Size());
                if (p != Size() && !IsInput(p)) {
                    const int next = MoveCaret(p, 1, 0);
                    if (next < 0) break;  // MoveCaret placed the caret past the literal
                    p = next;
                }
                SetCaret(p);
            }
            break;
        case MaskKey::kPageUp: ScrollRows(-1); break;
        case MaskKey::kPageDown: ScrollRows(1); break;
        case MaskKey::kInsert: break;
        case MaskKey::kOther: keyHandled_ = false; return MaskKeyResult::kNotHandled;
    }
    return MaskKeyResult::kHandled;
}

bool MaskModel::ClearSelection() {
    const int start = SelStart();
    const int end = SelEnd();
    if (start != end) {
        ClearCells(start, end);
        UpdateWindowText();
        Select(start, end);
        return true;
    }
    if (caret_ >= Size()) return true;
    if (IsInput(caret_)) {
        ClearCell(caret_);
        UpdateWindowText();
    }
    MoveCaret(caret_, 1, 0);
    return true;
}

void MaskModel::RedrawChar(int position) {
    edited_ = true;
    host_.CharReplaced(position);
}

// A typed character changes its cell in place: neither the undo texts nor modified_ are touched,
// and a lower-case hex digit stays so until the next UpdateWindowText.
void MaskModel::Char(char32_t c) {
    if (keyHandled_) {
        keyHandled_ = false;
        return;
    }
    const int start = SelStart();
    const int end = SelEnd();
    int p;
    if (start == end) {
        // Starting one position before the caret lets the search find the caret's own cell, or the
        // next input cell when the caret is on a literal.
        p = MoveCaret(caret_ - 1, 1, 0);
        if (p < 0) {
            host_.Beep();
            return;
        }
    } else {
        p = start;
        if (!IsInput(start) || Filtered(start)) p = MoveCaret(start, 1, 0);
        if (p < 0 || p >= end) {
            host_.Beep();
            return;
        }
    }
    if (Filtered(p)) return;
    if (!IsValidChar(p, c)) {
        host_.Beep();
        return;
    }
    // One character replaces the whole selection, so its other cells go to 0. Without a selection
    // end is the old caret, which is not above p, and the loop does nothing.
    for (int cell = NextInputCell(p); cell >= 0 && cell < end; cell = NextInputCell(cell)) {
        if (KindAt(cell) == MaskKind::kRowEnd || Filtered(cell)) continue;
        SetCell(cell, kClearDigit);
        RedrawChar(cell);
    }
    SetCell(p, c);
    RedrawChar(p);
    MoveCaret(p, 1, 0);
    keyHandled_ = false;
}

void MaskModel::Click() {
    if (mask_.empty() || HasSelection()) return;
    int p = GetInsertPosition(caret_);
    if (p != Size() && !IsInput(p)) {
        const int next = MoveCaret(p, 1, 0);
        if (next < 0) return;
        p = next;
    }
    if (p != caret_) SetCaret(p);
}

// Literals are left out and empty cells become blanks. Row ends are input cells, so their line
// feeds are copied and fit the row ends again in a paste.
bool MaskModel::Copy() {
    std::u32string cells;
    for (int p = SelStart(); p < SelEnd(); ++p) {
        if (!IsInput(p)) continue;
        cells.push_back(text_[p] == placeholder_ ? U' ' : text_[p]);
    }
    host_.SetClipboardText(U32ToUtf8(cells));
    return true;
}

bool MaskModel::Cut() {
    Copy();
    const int start = SelStart();
    const int end = SelEnd();
    if (start != end && filter_) {
        // Fixed-width values the owner writes back one by one (a register window's): the cut
        // cells are cleared as Delete clears them; shifting the rest left would move one value's
        // digits into the next.
        ClearCells(start, end);
        UpdateWindowText();
        SetCaret(start);
    } else if (start != end) {
        const std::u32string before = text_;
        DeleteChars(end, start);
        if (text_ != before) edited_ = true;
        UpdateWindowText();
        SetCaret(start);
    }
    return false;
}

// The selection is deleted before the text is inserted. At start 0 PutString begins from the empty
// template, so the paste replaces the whole text instead of pushing it right. The caret ends at
// the start of the pasted text.
bool MaskModel::Paste() {
    const std::optional<std::string> text = host_.ClipboardText();
    const int start = SelStart();
    const int end = SelEnd();
    if (!text || start > Size()) return false;
    const std::u32string before = text_;
    if (start != end) DeleteChars(end, start);
    // A paste at the very end puts nothing, but a deleted selection must still be shown.
    if (!PutString(*text, start, true) && start != end) UpdateWindowText();
    if (text_ != before) edited_ = true;
    if (IsInput(start) || start >= Size()) {
        SetCaret(start);
    } else {
        const int next = NextInputCell(start);
        SetCaret(next >= 0 ? next : start);
    }
    return true;
}

}  // namespace nwb
