// What a source editor view adds for the debugger, free of any window: the
// gutter marks of the document's lines (breakpoint, position marker,
// current-statement marker), breakpoint toggling against the frame's list and
// its limit, showing a line with a marker, and the caret-position text. The
// Qt view gives it the caret and the repaint; the debug command group's
// breakpoint list answers through EditorDebugAccess.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nwb {

class CNwbDoc;
class UiServices;

// The frame's breakpoint list and debug state as the editor views use them.
class EditorDebugAccess {
public:
    virtual ~EditorDebugAccess() = default;
    virtual bool CanEditBreakpoints() = 0;
    virtual int GetMaxBreakpoints() = 0;
    virtual int GetBreakpointCount() = 0;
    virtual void SetBreakpointCount(int count) = 0;
    // 1-based lines of the file's entry that are not deleted (line 0 excluded).
    virtual std::vector<int> BreakpointLines(const std::string& path) = 0;
    // The address of a 1-based line, 0 when the debug information has none.
    virtual uint32_t AddressFromLine(const std::string& path, int line) = 0;
    // False when the list refused the line (said where the debug messages go): the mark goes.
    virtual bool AddBreakpoint(const std::string& path, int line, uint32_t address) = 0;
    virtual void RemoveBreakpoint(const std::string& path, int line, uint32_t address) = 0;
    // The context menu's MMU tracing item.
    virtual bool HasMmuManager() = 0;
    virtual bool IsDebugging() = 0;
    virtual bool IsTraceIntoMmuManager() = 0;
    virtual void ToggleTraceIntoMmuManager() = 0;
};

// Marker modes of ShowLine.
inline constexpr int kMarkPosition = 0;
inline constexpr int kMarkCurrentStatement = 1;

// Gutter pictures: 193 + 1 (breakpoint) + 2 (position) + 4 (current statement).
inline constexpr int kGutterBitmapBase = 193;
int GutterBitmap(uint8_t state);  // 0 for a line without marks
// The accessible text of a line's marks ("" without any).
std::string GutterMarkText(uint8_t state);

// The caret pane text of a view ("Line %d Col %d", from line 10,000 "Ln %d Col %d").
inline constexpr int kShortCaretFormLine = 10000;
// The spaces the Tab key inserts, with tabs not kept, after the shown text
// before the caret: up to the next multiple of the tab size (a tab in that
// text reaches the next one; a surrogate pair is one column).
int SpacesToNextTabStop(std::u16string_view before, int tabSize);
std::string LineColText(int line, int column0);

class CNrREditViewLogic {
public:
    CNrREditViewLogic(CNwbDoc& doc, UiServices& ui, EditorDebugAccess* debug);

    // ---- what the view gives ----
    std::function<int()> lineCount;           // the text's lines
    std::function<int()> caretLine0;          // the caret's 0-based line
    std::function<void(int line0)> moveCaret;  // go-to-line, caret shown
    std::function<void()> repaintViews;       // every view of the document

    void SetDebugAccess(EditorDebugAccess* debug) { debug_ = debug; }
    EditorDebugAccess* DebugAccess() const { return debug_; }
    CNwbDoc& Document() { return doc_; }

    void SetMarkMode(int mode) { markMode_ = mode; }
    int GetMarkMode() const { return markMode_; }
    void ShowLine(int line0);
    void ClearPositionMarker();
    void ClearHighlightMarkers();
    int PositionMarkerLine() const { return positionLine_; }
    int HighlightMarkerLine() const { return highlightLine_; }

    // ---- breakpoints ----
    bool CanEditBreakpoints() const { return debug_ && debug_->CanEditBreakpoints(); }
    void SyncBreakpoints();
    void ToggleBreakpointAtCaret();
    // F9 and the gutter's double click: only while the list may be edited.
    void OnToggleKey();
    void SetBreakpointMark(int line0, bool on);
    void RemoveAllBreakpoints();
    void MarkFrameBreakpoints();
    int GetCaretLine() const;
    // The 1-based lines carrying the breakpoint bit.
    std::vector<int> BreakpointMarks();

    uint8_t* GetLineState(int line0);
    int SyncLineStateCount();
    void OnInitialUpdate();
    void OnDestroy();

private:
    const std::string& Path() const;
    CNwbDoc& doc_;
    UiServices& ui_;
    EditorDebugAccess* debug_;
    int markMode_ = kMarkPosition;
    std::string positionFile_;
    int positionLine_ = -1;
    std::string highlightFile_;
    int highlightLine_ = -1;
};

}  // namespace nwb
