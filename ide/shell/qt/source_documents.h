// The open source documents of the MDI area: the frame's DocumentList, the
// editor commands routed to the active
// view first (Save, Save As, New, printing, Go To, Find, Replace, the
// clipboard, the breakpoint toggle), and the marks the debug commands set in
// the views of a file.
#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/build_commands.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/qt/child_frame.h"

class QMdiArea;
class QPrinter;

namespace nwb::qt {

class CNrREditView;

class SourceDocuments : public DocumentList {
public:
    SourceDocuments(QMdiArea* area, EditorContext context);
    ~SourceDocuments() override;

    EditorContext& Context() { return context_; }
    void SetDebugAccess(EditorDebugAccess* debug);
    CChildFrame* FrameAt(int index) const { return frames_[static_cast<size_t>(index)]; }
    CChildFrame* ActiveFrame() const;
    CNrREditView* ActiveView() const;
    // A new untitled document (File New).
    void NewDocument();

    // ---- DocumentList ----
    int Count() const override { return static_cast<int>(frames_.size()); }
    std::string PathAt(int index) const override;
    int ActiveIndex() const override;
    bool IsModified(int index) const override;
    bool Save(int index) override;
    std::string SaveFailure(int index) const override;
    bool SaveModifiedQuery(int index) override;
    void Close(int index) override;
    bool Open(const std::string& path) override;
    bool IsChangedOnDisk(int index) override;
    bool IsReadOnly(int index) const override;
    std::string ActiveSelection() const override;
    void ReloadSettings(int index) override;

    // ---- the current-statement and position markers ----
    void ClearMarkers(bool positionToo);
    void ShowLine(int line0, int marker);

    // ---- commands, asked before the frame's ----
    std::optional<CommandState> QueryCommand(unsigned id) const;
    bool OnCommand(unsigned id);
    // Printing: the printer dialog, the default printer, or a given printer (tests print to PDF).
    void PrintActive(QPrinter& printer);
    // The one printer of the editors: Print Setup edits its page, Print, the direct print and
    // Print Preview print with it.
    QPrinter& Printer();

    // ---- the editors' marks as the debug commands use them ----
    std::optional<std::string> ActiveDocumentPath() const;
    int CaretLine() const;
    std::vector<std::string> OpenDocumentPaths() const;
    std::vector<int> BreakpointMarks(const std::string& path) const;
    void SetBreakpointMark(const std::string& path, int line0, bool on);
    void ClearBreakpointMarks(const std::string& path);
    // The active view's caret to the 0-based line.
    void GoToLine(int line0);

private:
    // The user's keys are elsewhere: a menu, popup or dialog is open, the window is not the
    // active one, or the focus is in a window outside the source windows.
    bool KeysElsewhere() const;
    CChildFrame* AddFrame(std::unique_ptr<CNwbDoc> doc);
    std::unique_ptr<CNwbDoc> MakeDoc();
    QMdiArea* area_;
    EditorContext context_;
    std::vector<CChildFrame*> frames_;
    int untitled_ = 0;
    // Where the keys were when the last Open began, and whether they were elsewhere then: the
    // program counter's line shown after it leaves them there.
    QPointer<QWidget> keysBeforeOpen_;
    bool keysElsewhereAtOpen_ = false;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace nwb::qt
