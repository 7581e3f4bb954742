// What the plain main frame asks of its window and of the pieces that later
// parts of the IDE fill: the status bar and the dock bars (the Qt main
// window), the open documents (the source editor) and the target connection
// (the debug commands). Each is the narrowest view the frame needs today.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nwb {

enum class FocusOwner { None, FileView, Other };

class FrameWindow {
public:
    virtual ~FrameWindow() = default;
    // Status bar: each call repaints its pane at once, without running other handlers.
    virtual void SetConnectionPicture(bool connected) = 0;
    virtual void SetPaneText(unsigned indicatorId, const std::string& text) = 0;
    virtual void BeginProgress(const std::string& caption, int lower, int upper) = 0;
    virtual void SetProgress(int pos) = 0;
    virtual void EndProgress() = 0;
    // Dock bars by control id (res::IDW_OUTPUT_BAR, res::IDW_PROJECT_BAR).
    virtual bool IsBarVisible(unsigned barId) const = 0;
    virtual void ShowBar(unsigned barId, bool show) = 0;
    virtual void RepaintBar(unsigned barId) = 0;
    virtual FocusOwner GetFocusOwner() const = 0;
    virtual std::string SelectedFileViewPath() const = 0;
    // Closes the main window (the exit command); the window asks the frame's OnClose first.
    virtual void CloseWindow() = 0;
    // The menu bar's mode popup (its fifth menu): the Build popup outside a
    // debug session, the Debug popup during one.
    virtual void InsertBuildMenu() = 0;
    virtual void InsertDebugMenu() = 0;
    // The View menu of a menu resource: the frame's own View items and, under Debug Windows, the
    // window commands `ids` in their order (none: no Debug Windows popup).
    virtual void SetViewMenu(int resource, const std::vector<unsigned>& ids) = 0;
    // Asks the frame for the states of a toolbar's buttons now instead of at
    // the next idle moment.
    virtual void UpdateToolbar(unsigned toolbarId) { (void)toolbarId; }
    // Whether a dialog's or box's own loop runs over the window now (nested_loops.h).
    virtual bool InModalLoop() const = 0;
    // Whether a popup menu's own loop runs now.
    virtual bool InMenuLoop() const = 0;
    // Runs `task` once no nested loop runs any more: no dialog, box or menu open, no wait for
    // the target or the workers pumping the window, no progress box over it.
    virtual void RunAfterLoops(std::function<void()> task) = 0;
};

// A document a save left unsaved, and why its file could not be written (the
// system's words); `failure` is empty when the user chose not to save it.
struct UnsavedDocument {
    std::string path;
    std::string failure;
};

// The documents of the one document template, in the order the editor keeps them.
class DocumentList {
public:
    virtual ~DocumentList() = default;
    virtual int Count() const = 0;
    virtual std::string PathAt(int index) const = 0;
    virtual int ActiveIndex() const = 0;  // -1 without an active document
    virtual bool IsModified(int index) const = 0;
    virtual bool Save(int index) = 0;
    // Why the document's last save wrote nothing though the user asked for it (its
    // file could not be written, or its text cannot be held); empty otherwise.
    virtual std::string SaveFailure(int index) const = 0;
    // The save-modified question; false when the user refused (Cancel).
    virtual bool SaveModifiedQuery(int index) = 0;
    virtual void Close(int index) = 0;
    // Opens a document; false when it could not be opened (reported by the opener).
    virtual bool Open(const std::string& path) = 0;
    // Whether another program changed the document's file since the last
    // open, save or check: its size, its time (later or earlier) or its
    // identity (the file as found now is recorded again).
    virtual bool IsChangedOnDisk(int index) = 0;
    // Whether the document's text buffer reports itself read-only.
    virtual bool IsReadOnly(int index) const = 0;
    // The active view's selected text; empty without one.
    virtual std::string ActiveSelection() const = 0;
    // The document reads its file kind's editor settings again (its views
    // keep their carets and show the new settings).
    virtual void ReloadSettings(int index) = 0;
};

// No editor yet: no documents, and nothing opens.
class NoDocuments final : public DocumentList {
public:
    int Count() const override { return 0; }
    std::string PathAt(int) const override { return {}; }
    int ActiveIndex() const override { return -1; }
    bool IsModified(int) const override { return false; }
    bool Save(int) override { return false; }
    std::string SaveFailure(int) const override { return {}; }
    bool SaveModifiedQuery(int) override { return true; }
    void Close(int) override {}
    bool Open(const std::string&) override { return false; }
    bool IsChangedOnDisk(int) override { return false; }
    bool IsReadOnly(int) const override { return false; }
    std::string ActiveSelection() const override { return {}; }
    void ReloadSettings(int) override {}
};

// The target connection as the frame's close path and the Raw Command pane
// use it. The debug command group keeps the connected and session state; the
// frame asks it here.
class FrameConnection {
public:
    virtual ~FrameConnection() = default;
    virtual bool IsConnected() const = 0;
    virtual bool IsDebugSession() const = 0;
    // The close path (CMainFrame::CanCloseWorkspace, the one door of every close): a
    // session's program stopped (command 12) and the session ended; a stop report still under
    // way is dropped, never told after the end.
    virtual void EndSessionForClose() = 0;
    // The close path: the connection closed and the connected flag cleared.
    virtual void CloseForClose() = 0;
    // Throws NrErrorHandling when the exchange fails.
    virtual std::vector<uint8_t> SendRaw(const std::vector<uint8_t>& bytes) = 0;
};

}  // namespace nwb
