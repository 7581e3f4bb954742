// The source editor as the build and the debug commands reach it, scripted
// for the frame's headless debug tests: the marks per file, the caret, the
// files opened, the line gone to and the lines shown.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ide/project/build_service.h"
#include "ide/debug/commands/editor_marks.h"

namespace shelltest {

// The source editor as the frame uses it: marks per file, the caret, the
// files opened, the line gone to and the lines shown with their markers.
class ScriptedEditor : public nwb::EditorMarks {
public:
    bool SaveModifiedDocuments() override { return true; }
    std::optional<std::string> ActiveDocumentPath() override { return active; }
    int CaretLine() override { return caret; }
    std::vector<std::string> OpenDocumentPaths() override {
        std::vector<std::string> out;
        for (const auto& [path, lines] : marks) out.push_back(path);
        return out;
    }
    std::vector<int> BreakpointMarks(const std::string& path) override {
        const auto it = marks.find(path);
        return it == marks.end() ? std::vector<int>{} : std::vector<int>(it->second.begin(), it->second.end());
    }
    void SetBreakpointMark(const std::string& path, int line0, bool on) override {
        if (on)
            marks[path].insert(line0 + 1);
        else
            marks[path].erase(line0 + 1);
    }
    void ClearBreakpointMarks(const std::string& path) override { marks[path].clear(); }
    bool OpenSourceFile(const std::string& path) override {
        opened.push_back(path);
        return true;
    }
    void GoToLine(int line0) override { goneTo = line0; }
    void ClearMarkers(bool) override {}
    void ShowLine(int line0, int marker) override { shown.push_back({line0, marker}); }
    // The last line shown as the current position (1-based), 0 none.
    int CurrentLine() const {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it)
            if (it->second == nwb::BuildService::kCurrentPositionMarker) return it->first + 1;
        return 0;
    }

    std::optional<std::string> active;
    int caret = 0;
    std::map<std::string, std::set<int>> marks;
    std::vector<std::string> opened;
    int goneTo = -1;
    std::vector<std::pair<int, int>> shown;
};


}  // namespace shelltest
