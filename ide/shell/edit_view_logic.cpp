/*
 * Keeps the editor's gutter marks, one state byte per line in the document, in step with the
 * debugger's breakpoint list. Marks are changed first, then SyncBreakpoints carries the difference
 * to the list, and MarkFrameBreakpoints goes the other way when a view opens. State bytes are
 * indexed from 0 while the debugger's lines count from 1. The state array has to be synced to the
 * text's line count before a line is looked up. The view's hooks and the debugger access may be
 * unset, so each is tested before use.
 */
#include "ide/shell/edit_view_logic.h"

#include <algorithm>
#include <cstdio>

#include "ide/project/ui_services.h"
#include "ide/res/strings.h"
#include "ide/shell/source_document.h"

namespace nwb {

// The three marks act as bits of a picture index, so each combination has its own picture: a
// breakpoint on the current statement gives 1 + 4 = 5, hence kGutterBitmapBase + 5. Zero means no
// picture.
int GutterBitmap(uint8_t state) {
    const int index = ((state & kLineBreakpoint) ? 1 : 0) + ((state & kLinePositionMarker) ? 2 : 0) +
                      ((state & kLineCurrentStatement) ? 4 : 0);
    return index == 0 ? 0 : kGutterBitmapBase + index;
}

std::string GutterMarkText(uint8_t state) {
    std::string text;
    auto add = [&](const char* t) { text += (text.empty() ? "" : ", ") + std::string(t); };
    if (state & kLineBreakpoint) add("breakpoint");
    if (state & kLinePositionMarker) add("position marker");
    if (state & kLineCurrentStatement) add("current statement");
    return text;
}

// Counts columns rather than characters, as an earlier tab widens the text. With a tab size of 4,
// "ab<tab>c" runs 1, 2, 4, 5 and the answer is 3. Exactly on a stop the answer is a whole tab,
// never 0. Sizes below 1 count as 1, which also keeps the modulo from dividing by zero.
int SpacesToNextTabStop(std::u16string_view before, int tabSize) {
    const int tab = std::max(tabSize, 1);
    int column = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        const char16_t u = before[i];
        // The second half of a surrogate pair adds nothing, so the pair takes one column; an
        // unpaired half still counts.
        if (u >= 0xDC00 && u <= 0xDFFF && i > 0 && before[i - 1] >= 0xD800 && before[i - 1] <= 0xDBFF) continue;
        column += u == u'\t' ? tab - column % tab : 1;
    }
    return tab - column % tab;
}

std::string LineColText(int line, int column0) {
    char text[64];
    std::snprintf(text, sizeof text, line < kShortCaretFormLine ? "Line %d Col %d" : "Ln %d Col %d", line,
                  column0 + 1);
    return text;
}

CNrREditViewLogic::CNrREditViewLogic(CNwbDoc& doc, UiServices& ui, EditorDebugAccess* debug)
    : doc_(doc), ui_(ui), debug_(debug) {}

const std::string& CNrREditViewLogic::Path() const { return doc_.GetPathName(); }

int CNrREditViewLogic::SyncLineStateCount() {
    const int count = lineCount ? lineCount() : doc_.GetEdit().GetLineCount();
    return doc_.SyncLineStateCount(count);
}

// Null for a line outside the state array, so callers test the result or check the range
// beforehand. The pointer goes into the document's array and should not be held across a resync.
uint8_t* CNrREditViewLogic::GetLineState(int line0) {
    auto& states = doc_.LineStates();
    if (line0 < 0 || static_cast<size_t>(line0) >= states.size()) return nullptr;
    return &states[static_cast<size_t>(line0)];
}

int CNrREditViewLogic::GetCaretLine() const { return (caretLine0 ? caretLine0() : 0) + 1; }

// Marks a line as the current statement or the plain position, depending on markMode_. A line out
// of range returns before anything changes, so the earlier marker stays. That check against the
// synced count is also what lets the code below dereference GetLineState untested. The old
// position marker goes in both modes, the old statement mark only in statement mode.
void CNrREditViewLogic::ShowLine(int line0) {
    const int count = SyncLineStateCount();
    if (line0 < 0 || line0 >= count) return;
    if (moveCaret) moveCaret(line0);
    ClearPositionMarker();
    if (markMode_ == kMarkCurrentStatement) {
        ClearHighlightMarkers();
        *GetLineState(line0) |= kLineCurrentStatement;
        highlightLine_ = line0;
        highlightFile_ = Path();
    } else {
        *GetLineState(line0) |= kLinePositionMarker;
        positionLine_ = line0;
        positionFile_ = Path();
    }
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::ClearPositionMarker() {
    // Paths compare exactly: a marker of a renamed document stays with it.
    if (positionLine_ < 0 || positionFile_ != Path()) return;
    if (uint8_t* s = GetLineState(positionLine_)) *s &= static_cast<uint8_t>(~kLinePositionMarker);
    positionLine_ = -1;
    positionFile_.clear();
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::ClearHighlightMarkers() {
    // Whichever way the mark goes, the views are told: the picture and the gutter's text for
    // assistive tools both show it.
    bool cleared = false;
    if (highlightLine_ >= 0 && highlightFile_ == Path()) {
        if (uint8_t* s = GetLineState(highlightLine_)) {
            cleared = (*s & kLineCurrentStatement) != 0;
            *s &= static_cast<uint8_t>(~kLineCurrentStatement);
        }
        highlightLine_ = -1;
        highlightFile_.clear();
    }
    // Sweeps the whole document as well, since a mark may sit on a line other than the remembered
    // one, or the remembered one may belong to another path.
    for (uint8_t& s : doc_.LineStates()) {
        if (s & kLineCurrentStatement) cleared = true;
        s &= static_cast<uint8_t>(~kLineCurrentStatement);
    }
    if (cleared && repaintViews) repaintViews();
}

// Makes the debugger's list follow the gutter: a mark missing from the list is added, a listed
// line without a mark is removed. Only lines within the state array are compared. `listed` is a
// copy, so changing the list inside the loop does not disturb the search.
void CNrREditViewLogic::SyncBreakpoints() {
    if (!debug_) return;
    const std::vector<int> listed = debug_->BreakpointLines(Path());
    auto holds = [&](int line) { return std::find(listed.begin(), listed.end(), line) != listed.end(); };
    auto& states = doc_.LineStates();
    bool refused = false;
    for (size_t i = 0; i < states.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        const bool marked = states[i] & kLineBreakpoint;
        if (marked && !holds(line)) {
            // When the debugger refuses, the mark is taken back and the count lowered by one,
            // since the toggle had already counted it; the clamp keeps the count from going below
            // zero.
            if (debug_->AddBreakpoint(Path(), line, debug_->AddressFromLine(Path(), line))) continue;
            states[i] &= static_cast<uint8_t>(~kLineBreakpoint);
            debug_->SetBreakpointCount(std::max(debug_->GetBreakpointCount() - 1, 0));
            refused = true;
        } else if (!marked && holds(line)) {
            debug_->RemoveBreakpoint(Path(), line, debug_->AddressFromLine(Path(), line));
        }
    }
    if (refused && repaintViews) repaintViews();
}

void CNrREditViewLogic::ToggleBreakpointAtCaret() {
    if (!debug_) return;
    SyncLineStateCount();
    uint8_t* state = GetLineState(GetCaretLine() - 1);
    if (!state) return;
    const bool setting = !(*state & kLineBreakpoint);
    const int count = debug_->GetBreakpointCount();
    // The limit holds only for setting; a breakpoint can still be cleared when the count is at the
    // maximum.
    if (setting && count >= debug_->GetMaxBreakpoints()) {
        char text[256];
        std::snprintf(text, sizeof text, res::LoadString(res::IDS_BREAKPOINT_LIMIT).c_str(),
                      static_cast<unsigned long>(debug_->GetMaxBreakpoints()));
        ui_.MessageBox(text, MsgIcon::None, MsgButtons::Ok);
        return;
    }
    // The count and mark change before the sync, which undoes both on a refusal: with 3 set, the
    // count goes to 4, AddBreakpoint fails, and it returns to 3 with the mark gone.
    debug_->SetBreakpointCount(setting ? count + 1 : count - 1);
    if (setting)
        *state |= kLineBreakpoint;
    else
        *state &= static_cast<uint8_t>(~kLineBreakpoint);
    if (repaintViews) repaintViews();
    SyncBreakpoints();
}

void CNrREditViewLogic::OnToggleKey() {
    if (CanEditBreakpoints()) ToggleBreakpointAtCaret();
}

// Touches only the gutter; neither the debugger's list nor its count changes here.
void CNrREditViewLogic::SetBreakpointMark(int line0, bool on) {
    SyncLineStateCount();
    uint8_t* state = GetLineState(line0);
    if (!state) return;
    if (on)
        *state |= kLineBreakpoint;
    else
        *state &= static_cast<uint8_t>(~kLineBreakpoint);
    if (repaintViews) repaintViews();
}

void CNrREditViewLogic::RemoveAllBreakpoints() {
    const std::vector<int> listed = debug_ ? debug_->BreakpointLines(Path()) : std::vector<int>{};
    auto& states = doc_.LineStates();
    for (size_t i = 0; i < states.size(); ++i) {
        if (!(states[i] & kLineBreakpoint)) continue;
        const int line = static_cast<int>(i) + 1;
        // Only listed lines are removed from the debugger; a mark it doesn't know just loses its
        // bit.
        if (debug_ && std::find(listed.begin(), listed.end(), line) != listed.end())
            debug_->RemoveBreakpoint(Path(), line, debug_->AddressFromLine(Path(), line));
        states[i] &= static_cast<uint8_t>(~kLineBreakpoint);
    }
    if (repaintViews) repaintViews();
    if (debug_) debug_->SetBreakpointCount(0);
}

void CNrREditViewLogic::MarkFrameBreakpoints() {
    if (!debug_) return;
    SyncLineStateCount();
    // Listed lines beyond the end of the text have no state byte and are skipped. Marks are only
    // added, never cleared.
    for (int line : debug_->BreakpointLines(Path()))
        if (uint8_t* s = GetLineState(line - 1)) *s |= kLineBreakpoint;
}

std::vector<int> CNrREditViewLogic::BreakpointMarks() {
    std::vector<int> lines;
    const auto& states = doc_.LineStates();
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i] & kLineBreakpoint) lines.push_back(static_cast<int>(i) + 1);
    return lines;
}

void CNrREditViewLogic::OnInitialUpdate() {
    SyncLineStateCount();
    MarkFrameBreakpoints();
}

// Hands marks not yet carried over to the debugger's list while the document can still be read.
void CNrREditViewLogic::OnDestroy() { SyncBreakpoints(); }

}  // namespace nwb
