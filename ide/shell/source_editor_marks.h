// The editor face (EditorMarks) over the source editor: the gutters' marks
// and markers, the caret, the document paths and going to a line are the
// editor's; saving and opening stay the frame's, through its documents
// (DocumentMarks). Header only and over any editor with those members, so
// the window that owns the editor plugs it into the frame
// (CMainFrame::SetEditor) without knowing the debug group's faces.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/editor_marks.h"
#include "ide/shell/document_marks.h"

namespace nwb {

template <class Editor>
class SourceEditorMarks final : public EditorMarks {
public:
    SourceEditorMarks(FrameDocuments& frame, Editor& editor) : documents_(frame), editor_(editor) {}

    bool SaveModifiedDocuments() override { return documents_.SaveModifiedDocuments(); }
    std::optional<std::string> ActiveDocumentPath() override { return editor_.ActiveDocumentPath(); }
    int CaretLine() override { return editor_.CaretLine(); }
    std::vector<std::string> OpenDocumentPaths() override { return editor_.OpenDocumentPaths(); }
    std::vector<int> BreakpointMarks(const std::string& path) override { return editor_.BreakpointMarks(path); }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        editor_.SetBreakpointMark(path, line0, on);
    }
    void ClearBreakpointMarks(const std::string& path) override { editor_.ClearBreakpointMarks(path); }
    bool OpenSourceFile(const std::string& path) override { return documents_.OpenSourceFile(path); }
    void GoToLine(int line0) override { editor_.GoToLine(line0); }
    void ClearMarkers(bool positionToo) override { editor_.ClearMarkers(positionToo); }
    void ShowLine(int line0, int marker) override { editor_.ShowLine(line0, marker); }

private:
    DocumentMarks documents_;
    Editor& editor_;
};

}  // namespace nwb
