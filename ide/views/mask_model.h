// A text that follows a mask: some positions are fixed literals (names,
// separators), the others input cells that accept one class of characters
// (hex digits, letters, ...). The register and memory displays build a mask,
// put their values into the cells and read back what the user typed. This
// model keeps the mask, the text, the selection, the keys, typing, the
// clipboard and a one-step undo; the control that shows it hands every key,
// character, click and clipboard action here and shows what the host is told.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

// Kinds of a mask position; an input kind is the definition's mask character.
enum class MaskKind : char {
    kLiteral = 0,
    kDigit = '#',   // 0-9
    kAny = '&',     // any ASCII character
    kLetter = '?',  // a-z, A-Z
    kAlnum = 'A',   // letter or digit
    kBinary = 'B',  // 0 or 1
    kHex = 'H',     // 0-9, a-f, A-F or ?
    kLower = 'L',   // a letter, stored in lower case
    kRowEnd = 'R',  // a line feed: the end of a row
    kBlank = 'S',   // a blank
    kUpper = 'U',   // a letter, stored in upper case
};

// One position of a parsed mask: its kind and, for a literal, the character shown.
struct MaskCell {
    MaskKind kind = MaskKind::kLiteral;
    char32_t literal = 0;
    bool operator==(const MaskCell&) const = default;
};

// Keys on key down; every key the control gets goes through KeyDown, any
// other as kOther, so that a character after a handled key is not dropped.
enum class MaskKey { kBackspace, kDelete, kLeft, kRight, kUp, kDown, kHome, kEnd, kPageUp, kPageDown, kInsert, kOther };

// What key down did: the key is not the model's (the control does nothing
// with it either), the model handled it, or the control's own selection
// extension must run (Shift with an arrow key).
enum class MaskKeyResult { kNotHandled, kHandled, kExtendSelection };

// What the model needs of the control that shows it.
class MaskHost {
public:
    virtual ~MaskHost() = default;
    virtual void Beep() = 0;
    // The whole text (and the cell styles) changed.
    virtual void TextReplaced() = 0;
    // One typed cell changed in place.
    virtual void CharReplaced(int position) = 0;
    // Rows that fit in the control's client area; 0 when none does.
    virtual int RowsPerPage() = 0;
    // False when the clipboard could not be written.
    virtual bool SetClipboardText(const std::string& utf8) = 0;
    // Nothing when the clipboard holds no plain text.
    virtual std::optional<std::string> ClipboardText() = 0;
};

class MaskModel {
public:
    static constexpr size_t kCapacity = 8000;
    static constexpr char32_t kClearDigit = U'0';

    explicit MaskModel(MaskHost& host);

    // --- mask and values ---
    // Parses the definition (UTF-8), resets the text to the empty template,
    // clears the modified mark, puts the caret on the first input cell and
    // makes the template the undo text. The control is not redrawn.
    void SetMask(std::string_view definition);
    // One character per input cell from `start` on (line feeds for row ends,
    // blanks for blank cells, nothing for literals); invalid characters are
    // dropped. Start 0 begins from the empty template. False for an empty mask
    // or a start outside it.
    bool PutString(std::string_view value, int start, bool insert);
    static std::vector<MaskCell> ParseMask(std::string_view definition);

    const std::vector<MaskCell>& Mask() const { return mask_; }
    const std::u32string& Text() const { return text_; }
    std::string TextUtf8() const;
    int Size() const { return static_cast<int>(mask_.size()); }
    char32_t Placeholder() const { return placeholder_; }
    void SetPlaceholder(char32_t c) { placeholder_ = c; }

    // Set when the user changed cells (typing, Backspace, Delete, a cut or a paste); the owner
    // clears it once it has written the cells back.
    bool Edited() const { return edited_; }
    void ClearEdited() { edited_ = false; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Cells the owner's typing, Backspace, Delete and Cut must not change (read-only registers); none
    // when unset. With a filter, Cut clears the selected cells instead of shifting the rest left.
    void SetFilter(std::function<bool(int position)> filter) { filter_ = std::move(filter); }

    // --- cell styles: an index per position the control maps to a character format ---
    const std::vector<uint8_t>& Styles() const { return styles_; }
    // Positions [first, last) get the style; clamped to the text. Shown at the next redraw.
    void SetStyle(int first, int last, uint8_t style);
    void ClearStyles();

    // --- selection [start, end); the caret is at the end that is not the anchor ---
    int SelStart() const { return std::min(anchor_, caret_); }
    int SelEnd() const { return std::max(anchor_, caret_); }
    int Caret() const { return caret_; }
    int Anchor() const { return anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    // Positions are clamped to [0, size].
    void Select(int anchor, int caret);
    void SetCaret(int position) { Select(position, position); }

    // --- user input ---
    MaskKeyResult KeyDown(MaskKey key, bool shift);
    void Char(char32_t c);
    // After the control placed the caret for a left click.
    void Click();
    bool Copy();
    bool Cut();
    bool Paste();
    bool ClearSelection();

    // --- undo ---
    bool CanUndo() const { return undoText_ != text_; }
    bool Undo();
    void Clear();
    void ResetText() { text_ = BuildEmptyText(); }
    std::u32string BuildEmptyText() const;
    // Upper-cases the text, shows it, marks it modified and moves the undo texts on.
    void UpdateWindowText();

    // --- cells and caret rules ---
    bool IsInput(int position) const;
    bool IsFilled(int position) const { return IsInput(position) && text_[position] != placeholder_; }
    // False outside the mask or on a literal; converts the case for L and U cells.
    bool IsValidChar(int position, char32_t& c) const;
    static bool IsMaskChar(char32_t c);
    int NextInputCell(int position) const;
    int PrevInputCell(int position) const;
    int FirstInputCell() const;
    int GetInsertPosition(int position) const;
    int GetRowLength() const;
    int CellAbove(int position) const;
    int CellBelow(int position) const;
    int MoveCaret(int position, int direction, int length);
    int MoveCaretRow(int position, int direction, int length);
    bool InsertChar(int position, char32_t c, bool show);
    void DeleteChars(int end, int start);
    void ScrollRows(int direction);

private:
    bool Filtered(int position) const { return filter_ && filter_(position); }
    void SetCell(int position, char32_t c) { text_[static_cast<size_t>(position)] = c; }
    MaskKind KindAt(int position) const { return mask_[static_cast<size_t>(position)].kind; }
    void ClearCells(int start, int end);
    void ClearCell(int position);
    void RedrawChar(int position);

    MaskHost& host_;
    std::vector<MaskCell> mask_;
    std::u32string text_;
    std::vector<uint8_t> styles_;
    char32_t placeholder_ = U' ';
    bool keyHandled_ = false;
    bool edited_ = false;
    bool modified_ = false;
    std::u32string undoText_;
    std::u32string lastText_;
    int anchor_ = 0;
    int caret_ = 0;
    std::function<bool(int)> filter_;
};

// UTF-8 to code points and back; invalid bytes become U+FFFD.
std::u32string Utf8ToU32(std::string_view text);
std::string U32ToUtf8(std::u32string_view text);

}  // namespace nwb
