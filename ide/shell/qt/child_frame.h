// CChildFrame: the MDI window of one source document. It owns the document
// (CNwbDoc), the QTextDocument all its panes show, the colouring, and a 2 x 2
// split of CNrREditView panes whose second row and column stay collapsed
// until dragged open. The title gets " *" while the text is modified.
#pragma once
#include <QMdiSubWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/source_document.h"

class QSplitter;
class QTextDocument;

namespace platform {
class ProfileStore;
}

namespace nwb {
class EditorDebugAccess;
class EditorFrame;
class ShellDialogs;
class UiServices;
}  // namespace nwb

namespace nwb::qt {

class CNrREditView;
class SourceHighlighter;

// What every source window shares: the frame's editor face, the prompts, the
// profile and the application's shared search text.
struct EditorContext {
    EditorFrame& frame;
    UiServices& ui;
    ShellDialogs& dialogs;
    platform::ProfileStore& profile;
    std::string programFolder;
    EditorDebugAccess* debug = nullptr;
    std::function<std::string()> searchText{};
    std::function<void(const std::string&)> setSearchText{};
    std::function<void(const std::string&)> addToRecent{};
    // What the open project uses a file as; a save under another name refuses such a file.
    std::function<std::optional<std::string>(const std::string&)> projectFileRole{};
    int goToLine = 1;  // the number entered last, shared by all views
    int lastCaretLine = -1, lastCaretColumn = -1;  // the caret pane's last values
};

class CChildFrame : public QMdiSubWindow {
public:
    CChildFrame(EditorContext& context, std::unique_ptr<CNwbDoc> doc, QWidget* parent = nullptr);
    ~CChildFrame() override;
    // The document's text into the panes, its colouring and its carets: once
    // the frame has the size it is shown at, as every width the panes are
    // given afterwards lays out all of the text's lines again.
    void Load();

    CNwbDoc& Doc() { return *doc_; }
    EditorContext& Context() { return context_; }
    QTextDocument* Text() { return text_; }
    // The colouring, made by Load; a pane may be painted before (its frame's first show can paint it).
    bool IsLoaded() const { return highlighter_ != nullptr; }
    SourceHighlighter& Highlighter() { return *highlighter_; }
    const std::vector<CNrREditView*>& Views() const { return views_; }
    // The pane that had the focus last (the first one at first).
    CNrREditView* ActiveView() const;
    void SetActiveView(CNrREditView* view) { active_ = view; }
    QSplitter* Rows() const { return rows_; }

    // The buffer's lines into the text, and back: each line keeps its bytes
    // and its end. StoreText answers the first 1-based line holding a
    // character the file cannot hold (0: none), leaving the buffer as it was.
    void LoadText();
    int StoreText();
    // The file read again in place of the text (its Undo goes with it); each
    // view keeps its caret's line where the new text has it. False when the
    // file could not be read: the text stays.
    bool ReloadFromDisk();
    void RepaintViews();
    // The document's settings again: font, tabs and colours in every view
    // (each keeps its caret), the colouring redone.
    void ReapplySettings();
    void UpdateTitle();
    // Closes without the save question (the list asked it already, or a reload drops the edits).
    void CloseQuietly();
    std::function<void(CChildFrame*)> onClosed;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFont();
    EditorContext& context_;
    std::unique_ptr<CNwbDoc> doc_;
    QTextDocument* text_;
    std::string defaultEnd_;  // the end of a line the text holds no other end for
    SourceHighlighter* highlighter_ = nullptr;
    QSplitter* rows_ = nullptr;
    std::vector<CNrREditView*> views_;
    CNrREditView* active_ = nullptr;
    bool quiet_ = false;
};

}  // namespace nwb::qt
