// The one door to the source editor's gutters: the breakpoint marks the
// debug commands set, and the current-statement and position markers the
// build side shows (the stop marker among them); besides, the caret line,
// opening a file and going to a line, and the paths of the active and the
// open documents. The source editor implements it; NullEditorMarks is for
// tests that want silence.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace nwb {

class EditorMarks {
public:
    virtual ~EditorMarks() = default;
    // False when a modified document's edits stay unsaved (then no build runs).
    virtual bool SaveModifiedDocuments() = 0;
    // The active document's path, none without one (or without a path).
    virtual std::optional<std::string> ActiveDocumentPath() = 0;
    // 1-based caret line of the active editor view (0 without one).
    virtual int CaretLine() = 0;
    virtual std::vector<std::string> OpenDocumentPaths() = 0;
    // 1-based lines marked in the gutter of the open document.
    virtual std::vector<int> BreakpointMarks(const std::string& path) = 0;
    // Sets or clears the mark of a 0-based line in every view of the file.
    virtual void SetBreakpointMark(const std::string& path, int line0, bool on) = 0;
    virtual void ClearBreakpointMarks(const std::string& path) = 0;
    // Opens a source file (drive-less paths against the project folder).
    virtual bool OpenSourceFile(const std::string& path) = 0;
    // The active view moves its caret to the 0-based line.
    virtual void GoToLine(int line0) = 0;
    // Removes the current-statement markers of every view, and the position
    // marker too when `positionToo`.
    virtual void ClearMarkers(bool positionToo) = 0;
    // The active view: focus, the marker mode and the 0-based line.
    virtual void ShowLine(int line0, int marker) = 0;
};

class NullEditorMarks : public virtual EditorMarks {
public:
    bool SaveModifiedDocuments() override { return true; }
    std::optional<std::string> ActiveDocumentPath() override { return std::nullopt; }
    int CaretLine() override { return 0; }
    std::vector<std::string> OpenDocumentPaths() override { return {}; }
    std::vector<int> BreakpointMarks(const std::string&) override { return {}; }
    void SetBreakpointMark(const std::string&, int, bool) override {}
    void ClearBreakpointMarks(const std::string&) override {}
    bool OpenSourceFile(const std::string&) override { return false; }
    void GoToLine(int) override {}
    void ClearMarkers(bool) override {}
    void ShowLine(int, int) override {}
};

}  // namespace nwb
