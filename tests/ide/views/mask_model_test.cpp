// The mask model: parsing, putting values, the keys, typing, clicks, the
// clipboard and undo, as tables of (mask, start text, selection, input) ->
// (text, caret, edited flag, beeps).
#include "ide/views/mask_model.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using nwb::MaskCell;
using nwb::MaskKey;
using nwb::MaskKind;
using nwb::MaskModel;

// A host that only records: it counts beeps and whole-text redraws, notes single redrawn positions
// and holds one clipboard slot. The tests drive the model and read these fields afterwards, so
// each test or table row needs its own instance for the counts to start at zero.
class FakeHost final : public nwb::MaskHost {
public:
    void Beep() override { ++beeps; }
    void TextReplaced() override { ++replaced; }
    void CharReplaced(int position) override { redrawn.push_back(position); }
    int RowsPerPage() override { return rows; }
    // Copy and Cut overwrite the same slot that Paste reads, so a row's input text must be set
    // before its steps and the output compared after them.
    bool SetClipboardText(const std::string& utf8) override {
        clipboard = utf8;
        return true;
    }
    std::optional<std::string> ClipboardText() override { return clipboard; }

    int beeps = 0;
    int replaced = 0;
    // The model multiplies this by the row length for Page Up and Page Down: 8 rows of 20
    // positions move the caret by 160.
    int rows = 8;
    std::vector<int> redrawn;
    std::optional<std::string> clipboard;
};

// A key that yields no character: RunStep sends only KeyDown, with no Char after it.
struct Key {
    MaskKey key;
    bool shift = false;
};
// Characters as the control would deliver them, each one a KeyDown with kOther followed by its
// Char.
struct Type {
    std::u32string chars;
};
struct Paste {};
struct Cut {};
struct Copy {};
struct Click {
    int at;
};
using Step = std::variant<Key, Type, Paste, Cut, Copy, Click>;

// One table row, filled by position, so the field order must match kRows. The two clipboard fields
// come last with defaults, which lets most rows leave them out.
struct Row {
    const char* name;
    const char* mask;
    const char* start;  // put from 0 before the steps; nullptr leaves the empty template unshown
    // Selected after the start text is put. Equal values mean a plain caret with no selection.
    int anchor, caret;
    std::vector<Step> steps;
    // The whole text with literals in place, blanks for cells not filled and a newline for each
    // row end.
    const char* text;  // expected, UTF-8
    int caretAfter;
    // Putting the start text alone does not count as an edit, so a row whose steps change nothing
    // expects false.
    bool edited;
    // The total over all steps: typing 12 and then 0 into a binary mask gives one, for the refused
    // 2.
    int beeps;
    std::optional<std::string> clipboardIn = std::nullopt;
    std::optional<std::string> clipboardOut = std::nullopt;
};

void RunStep(MaskModel& model, const Step& step) {
    if (const auto* k = std::get_if<Key>(&step)) {
        model.KeyDown(k->key, k->shift);
    } else if (const auto* t = std::get_if<Type>(&step)) {
        for (char32_t c : t->chars) {
            // A handled key makes the model drop the next Char. Without this call, text typed
            // after a step such as Insert could be swallowed, and the row would test the wrong
            // thing.
            model.KeyDown(MaskKey::kOther, false);
            model.Char(c);
        }
    } else if (std::holds_alternative<Paste>(step)) {
        model.Paste();
    } else if (std::holds_alternative<Cut>(step)) {
        model.Cut();
    } else if (std::holds_alternative<Copy>(step)) {
        model.Copy();
    } else if (const auto* c = std::get_if<Click>(&step)) {
        // The model takes the click position from the caret, so the caret must be set first. With
        // 12 in a six-cell mask, a click at 5 ends at 2.
        model.SetCaret(c->at);
        model.Click();
    }
}

// Clearing and removing differ in what they leave. Backspace, Delete and typing over a selection
// put 0 into the cleared cells: 7 typed over the first two cells of 1234 gives 7034. Cut and Paste
// remove cells and close the gap, leaving blanks at the end: pasting 79 over the middle of 1234
// first leaves 14, then gives 1794, with the caret still at 1.
const Row kRows[] = {
    // Typing.
    {"hex cell refuses g", "HHHH", "1234", 0, 0, {Type{U"g"}}, "1234", 0, false, 1},
    {"hex cell takes ?", "HHHH", "1234", 0, 0, {Type{U"?"}}, "?234", 1, true, 0},
    {"typed lower case stays until the update", "HHHH", "1234", 0, 0, {Type{U"ab"}}, "ab34", 2, true, 0},
    {"upper cell converts", "UU", nullptr, 0, 0, {Type{U"a"}}, "A ", 1, true, 0},
    {"lower cell converts, next update upper-cases",
     "LL",
     nullptr,
     0,
     0,
     {Type{U"B"}, Key{MaskKey::kDelete}},
     "B0",
     2,
     true,
     0},
    {"digit refuses a letter", "##", nullptr, 0, 0, {Type{U"x"}}, "  ", 0, false, 1},
    {"binary", "BBB", nullptr, 0, 0, {Type{U"12"}, Type{U"0"}}, "10 ", 2, true, 1},
    {"letter and alnum", "?A", nullptr, 0, 0, {Type{U"1a1"}}, "a1", 2, true, 1},
    {"typing skips literals", "H:H", nullptr, 0, 0, {Type{U"12"}}, "1:2", 3, true, 0},
    {"typing past the last cell beeps", "HH", "12", 2, 2, {Type{U"3"}}, "12", 2, false, 1},
    {"selection of two typed over", "HHHH", "1234", 0, 2, {Type{U"7"}}, "7034", 1, true, 0},
    {"selection starting on a literal", "-HHH", "-123", 0, 3, {Type{U"9"}}, "-903", 2, true, 0},
    {"selection keeps row ends", "HRHH", "1\n23", 0, 4, {Type{U"5"}}, "5\n00", 1, true, 0},
    {"non-ASCII typed into an any cell beeps", "&&", nullptr, 0, 0, {Type{U"\u00e9"}}, "  ", 0, false, 1},
    {"any cell takes ASCII", "&&", nullptr, 0, 0, {Type{U"%z"}}, "%z", 2, true, 0},
    {"non-ASCII literal stays a literal",
     "\xc2\xb5H",
     nullptr,
     0,
     0,
     {Type{U"5"}},
     "\xc2\xb5"
     "5",
     2,
     true,
     0},
    // Backspace and Delete.
    {"backspace at the first cell", "#:##", "1:23", 0, 0, {Key{MaskKey::kBackspace}}, "1:23", 0, false, 0},
    {"backspace clears the previous cell", "#:##", "1:23", 3, 3, {Key{MaskKey::kBackspace}}, "1:03", 2, true, 0},
    {"backspace over a literal", "#:##", "1:23", 2, 2, {Key{MaskKey::kBackspace}}, "0:23", 0, true, 0},
    {"backspace on a row end does nothing", "HRH", "1\n2", 2, 2, {Key{MaskKey::kBackspace}}, "1\n2", 1, false, 0},
    {"backspace over a selection", "HH:HH", "12:34", 1, 4, {Key{MaskKey::kBackspace}}, "10:04", 4, true, 0},
    {"delete clears and moves on", "HH:HH", "12:34", 1, 1, {Key{MaskKey::kDelete}}, "10:34", 3, true, 0},
    {"delete at the last cell", "HH", "12", 1, 1, {Key{MaskKey::kDelete}}, "10", 2, true, 0},
    {"delete at the end", "HH", "12", 2, 2, {Key{MaskKey::kDelete}}, "12", 2, false, 0},
    // Caret keys.
    {"left and right skip literals", "H--H", "1--2", 0, 0, {Key{MaskKey::kRight}}, "1--2", 3, false, 0},
    {"left from a selection's end", "HHHH", "1234", 0, 3, {Key{MaskKey::kLeft}}, "1234", 2, false, 0},
    {"right after the last cell", "H-H", "1-2", 2, 2, {Key{MaskKey::kRight}}, "1-2", 3, false, 0},
    {"down and up keep the column", "HHRHHR", "12\n34\n", 1, 1, {Key{MaskKey::kDown}}, "12\n34\n", 4, false, 0},
    {"up from the second row", "HHRHHR", "12\n34\n", 4, 4, {Key{MaskKey::kUp}}, "12\n34\n", 1, false, 0},
    {"up on the first row stays", "HHRHHR", "12\n34\n", 1, 1, {Key{MaskKey::kUp}}, "12\n34\n", 1, false, 0},
    {"home", "-HH", "-12", 3, 3, {Key{MaskKey::kHome}}, "-12", 1, false, 0},
    {"end stops after the last filled cell", "HHHH-", "12", 0, 0, {Key{MaskKey::kEnd}}, "12  -", 2, false, 0},
    {"insert does nothing", "HH", "12", 1, 1, {Key{MaskKey::kInsert}, Type{U"5"}}, "15", 2, true, 0},
    // Clicks.
    {"click in an empty tail goes after the last filled cell", "HHHHHH", "12", 0, 0, {Click{5}}, "12    ", 2, false, 0},
    {"click on a literal goes to the next cell", "HH--HH", "12--34", 0, 0, {Click{2}}, "12--34", 4, false, 0},
    // Clipboard.
    {"copy leaves literals out, empty cells as blanks",
     "HH:HH",
     "12:3",
     0,
     5,
     {Copy{}},
     "12:3 ",
     5,
     false,
     0,
     std::nullopt,
     "123 "},
    {"paste inserts at the caret", "HHHH", "12", 1, 1, {Paste{}}, "192 ", 1, true, 0, "9"},
    {"paste drops invalid characters", "HHHH", "12", 2, 2, {Paste{}}, "12AB", 2, true, 0, "xAyB"},
    {"paste at 0 starts from the template", "HHHH", "12", 0, 0, {Paste{}}, "9   ", 0, true, 0, "9"},
    {"paste over a selection", "HHHH", "1234", 1, 3, {Paste{}}, "1794", 1, true, 0, "79"},
    {"paste without text", "HHHH", "1234", 1, 1, {Paste{}}, "1234", 1, false, 0},
    {"paste onto a full field is refused", "HHHH", "1234", 1, 1, {Paste{}}, "1234", 1, false, 0, "9"},
    {"cut shifts the rest left", "HH:HH", "12:34", 0, 2, {Cut{}}, "34:  ", 0, true, 0, std::nullopt, "12"},
};

TEST(MaskModelTable, KeysCharactersClicksAndClipboard) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        FakeHost host;
        MaskModel model(host);
        model.SetMask(row.mask);
        // Without a start text the cells stay blank, so the row tests steps on a mask that has
        // only been set.
        if (row.start != nullptr) {
            ASSERT_TRUE(model.PutString(row.start, 0, false));
        }
        host.clipboard = row.clipboardIn;
        // Done after the put, so the steps start from exactly the row's selection.
        model.Select(row.anchor, row.caret);
        for (const Step& step : row.steps) RunStep(model, step);
        EXPECT_EQ(model.TextUtf8(), row.text);
        EXPECT_EQ(model.Caret(), row.caretAfter);
        EXPECT_EQ(model.Edited(), row.edited);
        EXPECT_EQ(host.beeps, row.beeps);
        // Compared only where the row names a result. In other rows the slot may still hold the
        // pasted input.
        if (row.clipboardOut) {
            EXPECT_EQ(host.clipboard, row.clipboardOut);
        }
    }
}

// Cells the owner keeps (a read-only register) are never cleared by Backspace, Delete, Cut or typing
// over a selection; the caret still moves, and nothing counts as edited when nothing changed. With
// kept cells (fixed-width values) a cut clears what it takes and shifts nothing.
TEST(MaskModel, BackspaceDeleteAndCutLeaveFilteredCells) {
    struct Case {
        const char* name;
        int anchor, caret;
        Step step;
        const char* text;
        bool edited;
    };
    // Kept cells turn a cut into a clear. Cutting cell 0 of 12:34 gives 02:34, where a shifting
    // cut would give 23:4 and a blank.
    const Case cases[] = {
        {"backspace onto a kept cell", 4, 4, Key{MaskKey::kBackspace}, "12:34", false},
        {"delete on a kept cell", 3, 3, Key{MaskKey::kDelete}, "12:34", false},
        {"backspace over a selection", 0, 5, Key{MaskKey::kBackspace}, "00:34", true},
        {"delete over a selection", 1, 4, Key{MaskKey::kDelete}, "10:34", true},
        {"typing over a selection", 0, 5, Type{U"7"}, "70:34", true},
        {"cut over a selection", 1, 4, Cut{}, "10:34", true},
        {"cut of a free cell", 0, 1, Cut{}, "02:34", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        MaskModel model(host);
        model.SetMask("HH:HH");
        ASSERT_TRUE(model.PutString("1234", 0, false));
        // True marks a cell as kept, here positions 3 and 4, which hold 34. The filter is set
        // after the put, so the start text is complete before any cell is kept.
        model.SetFilter([](int position) { return position >= 3; });
        model.Select(c.anchor, c.caret);
        RunStep(model, c.step);
        EXPECT_EQ(model.TextUtf8(), c.text);
        EXPECT_EQ(model.Edited(), c.edited);
    }
}

TEST(MaskModel, ParsesKindsEscapesAndNonAsciiLiterals) {
    // The backslash makes the first R a literal, while the last R, not escaped, is a row end.
    EXPECT_EQ(MaskModel::ParseMask("\\RHR"),
              (std::vector<MaskCell>{{MaskKind::kLiteral, U'R'}, {MaskKind::kHex, 0}, {MaskKind::kRowEnd, 0}}));
    EXPECT_EQ(MaskModel::ParseMask("\\\\#"),
              (std::vector<MaskCell>{{MaskKind::kLiteral, U'\\'}, {MaskKind::kDigit, 0}}));
    // A literal beyond ASCII is one literal, never an input cell.
    const auto mask = MaskModel::ParseMask("\xc3\x88=H");
    // The first two bytes are one UTF-8 character, so four bytes make three cells and the H is at
    // index 2.
    ASSERT_EQ(mask.size(), 3u);
    EXPECT_EQ(mask[0], (MaskCell{MaskKind::kLiteral, U'\u00c8'}));
    EXPECT_EQ(mask[2].kind, MaskKind::kHex);
    for (const char* kinds : {"#&?ABHLRSU"}) {
        for (const MaskCell& cell : MaskModel::ParseMask(kinds)) EXPECT_NE(cell.kind, MaskKind::kLiteral);
    }
    // A backslash at the very end has nothing to escape and adds no cell.
    EXPECT_EQ(MaskModel::ParseMask("x\\").size(), 1u);
}

TEST(MaskModel, PutStringFillsCellsUpperCasesAndRefusesBadStarts) {
    FakeHost host;
    MaskModel model(host);
    EXPECT_FALSE(model.PutString("12", 0, false));  // empty mask
    model.SetMask("a=HH R b=SHH R");
    EXPECT_EQ(host.replaced, 0);  // setting a mask shows nothing yet
    EXPECT_EQ(model.Caret(), 2);
    // Literals take nothing from the value. The newline moves on to the next row, and the blank
    // before ab fills the S cell, so ab lands in the two hex cells. Letters in the literals are
    // upper-cased too.
    EXPECT_TRUE(model.PutString("1f\n ab\n", 0, false));
    EXPECT_EQ(model.TextUtf8(), "A=1F \n B= AB \n");
    // One notice for the whole put, not one for each cell.
    EXPECT_EQ(host.replaced, 1);
    // Modified is set by a put, unlike Edited, which the table expects to stay false until a step
    // changes the text.
    EXPECT_TRUE(model.Modified());
    EXPECT_FALSE(model.PutString("1", -1, false));
    // Valid starts run from 0 to Size() - 1.
    EXPECT_FALSE(model.PutString("1", model.Size(), false));
    // A start on a literal begins at the next cell; one past the last cell puts nothing.
    EXPECT_TRUE(model.PutString(" 9", 8, false));
    EXPECT_EQ(model.TextUtf8(), "A=1F \n B= 9B \n");
    model.SetMask("HH-");
    EXPECT_FALSE(model.PutString("1", 2, false));
}

TEST(MaskModel, InsertShiftsRightAndIsRefusedWhenTheLastCellIsFilled) {
    FakeHost host;
    MaskModel model(host);
    model.SetMask("HH-HH");
    model.PutString("123", 0, false);
    // Only the last cell is empty, so there is room for one shift: 1, 2 and 3 each move one cell
    // right, passing over the literal.
    EXPECT_TRUE(model.InsertChar(0, U'9', true));
    EXPECT_EQ(model.TextUtf8(), "91-23");
    EXPECT_EQ(model.Caret(), 1);
    // The last cell now holds 3, which a further shift would push out, so the insert is refused
    // and the text stays whole.
    EXPECT_FALSE(model.InsertChar(1, U'8', true));
    EXPECT_EQ(model.TextUtf8(), "91-23");
    EXPECT_FALSE(model.InsertChar(2, U'8', true));  // a literal
    EXPECT_FALSE(model.InsertChar(-1, U'8', true));
}

TEST(MaskModel, DeleteCharsShiftsLeftOverLiterals) {
    FakeHost host;
    MaskModel model(host);
    model.SetMask("HH-HH");
    model.PutString("1234", 0, false);
    // The end comes first and is exclusive, the start second: positions 1 and 2 go.
    model.DeleteChars(3, 1);  // cell 1 and the literal: "3" and "4" move left
    EXPECT_EQ(model.TextUtf8(), "13-4 ");
    model.DeleteChars(9, 0);  // beyond the end: nothing
    EXPECT_EQ(model.TextUtf8(), "13-4 ");
    model.DeleteChars(5, 0);
    EXPECT_EQ(model.TextUtf8(), "  -  ");
}

TEST(MaskModel, RowLengthAndPageKeys) {
    FakeHost host;
    MaskModel model(host);
    std::string mask;
    for (int r = 0; r < 100; ++r) mask += std::string(19, 'H') + "R";
    model.SetMask(mask);
    EXPECT_EQ(model.GetRowLength(), 20);
    model.SetCaret(0);
    model.KeyDown(MaskKey::kPageDown, false);
    // Eight visible rows of 20 positions, 19 cells and the row end, make 160.
    EXPECT_EQ(model.Caret(), 160);
    model.KeyDown(MaskKey::kPageUp, false);
    EXPECT_EQ(model.Caret(), 0);
    model.SetCaret(1990);
    model.KeyDown(MaskKey::kPageDown, false);
    EXPECT_EQ(model.Caret(), 2000);  // kept within the text
    host.rows = 0;
    model.KeyDown(MaskKey::kPageUp, false);
    EXPECT_EQ(model.Caret(), 2000);

    model.SetMask("--HH");
    EXPECT_EQ(model.GetRowLength(), 4);  // no row end: the whole mask
    model.SetMask("HRHHHH");
    // The row end is at position 1 of 6, so 6 - 1 gives 5.
    EXPECT_EQ(model.GetRowLength(), 5);  // one row end: from it to the end
}

TEST(MaskModel, CaretRulesOnEdgesAndEmptyMasks) {
    FakeHost host;
    MaskModel model(host);
    // An empty mask answers every caret operation with its argument.
    EXPECT_EQ(model.NextInputCell(5), 5);
    EXPECT_EQ(model.PrevInputCell(5), 5);
    EXPECT_EQ(model.MoveCaret(3, 1, 0), 3);
    EXPECT_EQ(model.MoveCaretRow(3, 1, 0), 3);
    EXPECT_EQ(model.GetInsertPosition(3), 3);
    // End counts as handled even with no cells, so the Char that follows is dropped without a
    // beep. After kOther the same character is really tried, finds no cell and beeps.
    model.KeyDown(MaskKey::kEnd, false);
    model.Char(U'1');  // the character of a handled key is dropped
    EXPECT_EQ(host.beeps, 0);
    model.KeyDown(MaskKey::kOther, false);
    model.Char(U'1');
    EXPECT_EQ(host.beeps, 1);

    model.SetMask("-HH-");
    // The search starts after the argument, so -1 finds the first cell. No further cell gives -1,
    // while a position beyond the text comes back unchanged; PrevInputCell instead searches back
    // from there.
    EXPECT_EQ(model.NextInputCell(-1), 1);
    EXPECT_EQ(model.NextInputCell(2), -1);
    EXPECT_EQ(model.NextInputCell(9), 9);
    EXPECT_EQ(model.PrevInputCell(1), -1);
    EXPECT_EQ(model.PrevInputCell(9), 2);
    // The result -1 says there is no next cell, yet the caret still moves, to 3.
    EXPECT_EQ(model.MoveCaret(2, 1, 0), -1);
    EXPECT_EQ(model.Caret(), 3);  // just after the last cell
    EXPECT_EQ(model.MoveCaret(1, 7, 0), 1);
    EXPECT_EQ(model.MoveCaret(9, 7, 0), -1);
    // With 1 as the third argument the cell moved to is selected, here from 2 to 3.
    EXPECT_EQ(model.MoveCaret(1, 1, 1), 2);
    EXPECT_EQ(model.SelStart(), 2);
    EXPECT_EQ(model.SelEnd(), 3);
    model.Select(-4, 99);  // clamped to the text
    EXPECT_EQ(model.Anchor(), 0);
    EXPECT_EQ(model.Caret(), 4);
    EXPECT_EQ(model.GetInsertPosition(0), 1);
    EXPECT_EQ(model.GetInsertPosition(4), 1);  // all empty: the first cell
    // Shift keeps the anchor at 0 from the Select above, so the selection still starts there
    // although the first input cell is 1.
    model.KeyDown(MaskKey::kHome, true);
    EXPECT_EQ(model.SelStart(), 0);
}

TEST(MaskModel, UndoTwiceReturnsAndFilterBlocksCells) {
    FakeHost host;
    MaskModel model(host);
    model.SetMask("HH");
    EXPECT_FALSE(model.CanUndo());
    model.PutString("12", 0, false);
    EXPECT_TRUE(model.CanUndo());
    model.PutString("34", 0, false);
    // Undo swaps the current text with the one saved before the last change, so a second call
    // brings 34 back.
    EXPECT_TRUE(model.Undo());
    EXPECT_EQ(model.TextUtf8(), "12");
    EXPECT_TRUE(model.Undo());
    EXPECT_EQ(model.TextUtf8(), "34");

    model.SetFilter([](int p) { return p == 0; });
    model.SetCaret(0);
    // A kept cell ignores the character without a beep, unlike a character its kind refuses.
    model.Char(U'5');
    EXPECT_EQ(model.TextUtf8(), "34");
    EXPECT_FALSE(model.Edited());
    // With a selection the character goes to the first cell not kept: position 0 keeps its 3 and
    // the 5 lands in position 1.
    model.Select(0, 2);
    model.Char(U'5');
    EXPECT_EQ(model.TextUtf8(), "35");
    EXPECT_EQ(host.beeps, 0);
}

TEST(MaskModel, PutStringOverEightThousandCells) {
    FakeHost host;
    MaskModel model(host);
    std::string mask;
    std::string value;
    // Whole rows of 29 mask characters are added until kCapacity is reached, so the mask may pass
    // it by up to 28. Each row's value is 16 digits and a newline; the zeros and blanks are
    // literals and are not supplied.
    while (mask.size() < MaskModel::kCapacity) {
        mask += "000000  HHHH HHHH HHHH HHHH R";
        value += "0123abcd4567ef89\n";
    }
    model.SetMask(mask);
    ASSERT_TRUE(model.PutString(value, 0, false));
    EXPECT_EQ(model.TextUtf8().substr(0, 29), "000000  0123 ABCD 4567 EF89 \n");
}

}  // namespace
