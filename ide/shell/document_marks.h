#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ide/debug/commands/editor_marks.h"
#include "ide/shell/frame_documents.h"

namespace nwb {

// The editor face as the frame's documents answer it until the source editor
// takes it: document paths, opening and saving; no marks, caret or lines.
class DocumentMarks final : public EditorMarks {
public:
    explicit DocumentMarks(FrameDocuments& frame) : frame_(frame) {}
    bool SaveModifiedDocuments() override;
    std::optional<std::string> ActiveDocumentPath() override;
    int CaretLine() override { return 0; }
    std::vector<std::string> OpenDocumentPaths() override;
    std::vector<int> BreakpointMarks(const std::string&) override { return {}; }
    void SetBreakpointMark(const std::string&, int, bool) override {}
    void ClearBreakpointMarks(const std::string&) override {}
    bool OpenSourceFile(const std::string& path) override;
    void GoToLine(int) override {}
    void ClearMarkers(bool) override {}
    void ShowLine(int, int) override {}

private:
    FrameDocuments& frame_;
};

}  // namespace nwb
