// Headless stand-ins for what the main frame asks of its window, its message
// boxes, its documents and its connection.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ide/project/error.h"
#include "ide/project/ui_services.h"
#include "ide/shell/frame_window.h"
#include "ide/shell/output_bar.h"
#include "ide/shell/shell_dialogs.h"

namespace shelltest {

struct Box {
    std::string text;
    nwb::MsgIcon icon;
    nwb::MsgButtons buttons;
};

// Records every box and answers from a script (OK / Yes when the script is empty).
class ScriptedUi : public nwb::NullUiServices {
public:
    // The box is recorded first, then onBox runs, and only then is an answer taken, so onBox may
    // still queue the answer to the very box it is called for.
    nwb::MsgAnswer MessageBox(const std::string& text, nwb::MsgIcon icon, nwb::MsgButtons buttons) override {
        boxes.push_back({text, icon, buttons});
        if (onBox) onBox(text);
        if (!answers.empty()) {
            // Answers are handed out in order and are not compared with the buttons of the box; a
            // test has to queue fitting ones.
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == nwb::MsgButtons::YesNo || buttons == nwb::MsgButtons::YesNoCancel ? nwb::MsgAnswer::Yes
                                                                                          : nwb::MsgAnswer::Ok;
    }
    // The initial choice is recorded even when the dialog is then cancelled.
    std::optional<nwb::FontChoice> ChooseFont(const nwb::FontChoice& initial) override {
        fontRequests.push_back(initial);
        return Next(fonts);
    }
    std::optional<uint32_t> ChooseColour(uint32_t initial) override {
        colourRequests.push_back(initial);
        return Next(colours);
    }
    std::vector<Box> boxes;
    std::deque<nwb::MsgAnswer> answers;
    // Runs on the asking thread before the answer (a worker's box waits in it).
    std::function<void(const std::string&)> onBox;
    // Font and colour dialogs answer from these (cancelled when empty).
    std::deque<std::optional<nwb::FontChoice>> fonts;
    std::deque<std::optional<uint32_t>> colours;
    std::vector<nwb::FontChoice> fontRequests;
    std::vector<uint32_t> colourRequests;

private:
    // A dialog is cancelled in two ways: by an empty queue, or by a queued nullopt. The second can
    // cancel one request among several: {nullopt, x} cancels the first and answers the second with
    // x.
    template <class T>
    static std::optional<T> Next(std::deque<std::optional<T>>& queue) {
        if (queue.empty()) return std::nullopt;
        // Copied before pop_front, which destroys the element that front refers to.
        auto a = queue.front();
        queue.pop_front();
        return a;
    }
};

// Keeps what the frame tells its window in public fields, and answers the frame's questions from
// fields that a test sets beforehand. Calls whose order or number matters are kept as lists,
// others only as their latest value.
class FakeWindow : public nwb::FrameWindow {
public:
    void SetConnectionPicture(bool connected) override { pictures.push_back(connected); }
    void SetPaneText(unsigned id, const std::string& text) override { panes[id] = text; }
    void BeginProgress(const std::string& caption, int lower, int upper) override {
        // Replaces the whole record of an earlier progress; the position starts at the lower
        // bound, so 5 to 20 begins at 5.
        progress = {caption, lower, upper, lower, true};
    }
    void SetProgress(int pos) override { progress.pos = pos; }
    // Only the active flag falls; caption, bounds and last position can still be checked
    // afterwards.
    void EndProgress() override { progress.active = false; }
    // A bar counts as visible until ShowBar has said otherwise.
    bool IsBarVisible(unsigned id) const override { return visible.count(id) ? visible.at(id) : true; }
    void ShowBar(unsigned id, bool show) override { visible[id] = show; }
    void RepaintBar(unsigned id) override { repainted.push_back(id); }
    nwb::FocusOwner GetFocusOwner() const override { return focus; }
    std::string SelectedFileViewPath() const override { return fileViewSelection; }
    void CloseWindow() override { ++closes; }
    void InsertBuildMenu() override { modeMenus.push_back("build"); }
    void InsertDebugMenu() override { modeMenus.push_back("debug"); }
    void SetViewMenu(int resource, const std::vector<unsigned>& ids) override {
        viewMenu = resource;
        debugWindowItems = ids;
    }
    void UpdateToolbar(unsigned id) override {
        // Recorded before the hook runs, so the hook already finds its own update in the list.
        toolbarUpdates.push_back(id);
        if (onToolbarUpdate) onToolbarUpdate(id);
    }
    // Stays as the test sets it; LoopsReturned does not clear it.
    bool InModalLoop() const override { return modal; }
    bool InMenuLoop() const override { return false; }
    // Held until the test says the loops have returned (LoopsReturned).
    void RunAfterLoops(std::function<void()> task) override { afterLoops.push_back(std::move(task)); }
    void LoopsReturned() {
        // The tasks are moved out before they run. One that calls RunAfterLoops again then adds to
        // the emptied member and not to the vector being walked, and waits for the next
        // LoopsReturned.
        std::vector<std::function<void()>> tasks = std::move(afterLoops);
        afterLoops.clear();
        for (auto& task : tasks) task();
    }

    struct Progress {
        std::string caption;
        int lower = 0, upper = 0, pos = 0;
        bool active = false;
    } progress;
    std::vector<bool> pictures;
    std::vector<std::string> modeMenus;  // "build" or "debug", as inserted
    int viewMenu = 0;                     // the last View menu resource set, with its window items
    std::vector<unsigned> debugWindowItems;
    std::map<unsigned, std::string> panes;
    std::map<unsigned, bool> visible;
    std::vector<unsigned> repainted;
    nwb::FocusOwner focus = nwb::FocusOwner::None;
    std::string fileViewSelection;
    int closes = 0;
    std::vector<unsigned> toolbarUpdates;
    bool modal = false;  // a dialog's loop runs over the window
    std::vector<std::function<void()>> afterLoops;
    std::function<void(unsigned)> onToolbarUpdate;
};

// Documents by path; a refused save question stops at that document.
class FakeDocuments : public nwb::DocumentList {
public:
    // The path comes first and the flags default to false, so {"/a.s"} is an unmodified, writable
    // document that refuses nothing.
    struct Doc {
        std::string path;
        bool modified = false;
        bool refuse = false;
        bool readOnly = false;
    };
    int Count() const override { return static_cast<int>(docs.size()); }
    // Indexes are not checked here or in the other calls; they must lie between 0 and Count() - 1.
    std::string PathAt(int i) const override { return docs[static_cast<size_t>(i)].path; }
    int ActiveIndex() const override { return active; }
    bool IsModified(int i) const override { return docs[static_cast<size_t>(i)].modified; }
    // Succeeds in every case and clears the modified flag, which is why SaveFailure has no text to
    // give.
    bool Save(int i) override {
        saved.push_back(docs[static_cast<size_t>(i)].path);
        docs[static_cast<size_t>(i)].modified = false;
        return true;
    }
    std::string SaveFailure(int) const override { return {}; }
    // Answers from refuse alone: it neither saves nor changes the modified flag.
    bool SaveModifiedQuery(int i) override { return !docs[static_cast<size_t>(i)].refuse; }
    // Later documents move down by one, so an index taken before the call may mean another
    // document after it. The active index stays as the test set it.
    void Close(int i) override { docs.erase(docs.begin() + i); }
    // The attempt is recorded even when it fails, and the presence of the path as a key decides.
    // An opened document goes to the end: closing and reopening the first of {a, b} leaves {b, a}.
    bool Open(const std::string& path) override {
        opened.push_back(path);
        if (!openable.count(path)) return false;
        docs.push_back({path});
        return true;
    }
    // Asking uses the change up: erase returns 1 the first time and 0 after that, so each entry in
    // changed is reported once.
    bool IsChangedOnDisk(int i) override { return changed.erase(docs[static_cast<size_t>(i)].path) > 0; }
    bool IsReadOnly(int i) const override { return docs[static_cast<size_t>(i)].readOnly; }
    std::string ActiveSelection() const override { return selection; }
    void ReloadSettings(int i) override { reloaded.push_back(docs[static_cast<size_t>(i)].path); }
    std::vector<Doc> docs;
    std::string selection;
    std::vector<std::string> reloaded;
    std::set<std::string> changed;
    // No document is active until a test sets an index.
    int active = -1;
    std::vector<std::string> saved, opened;
    std::map<std::string, bool> openable;
};

class FakeConnection : public nwb::FrameConnection {
public:
    bool IsConnected() const override { return connected; }
    bool IsDebugSession() const override { return session; }
    // Ends the session but leaves the connection up; that falls in CloseForClose, which has its
    // own counter, so a test can tell the two steps apart.
    void EndSessionForClose() override {
        commands.push_back(12);
        session = false;
    }
    void CloseForClose() override {
        ++stops;
        connected = false;
    }
    std::vector<uint8_t> SendRaw(const std::vector<uint8_t>& bytes) override {
        // Recorded before a possible throw, so the bytes of a failing send can be checked too.
        sent.push_back(bytes);
        if (fail) throw nwb::NrErrorHandling(37u);
        // The same reply goes to each successful send until the test changes it.
        return reply;
    }
    bool connected = false;
    bool session = false;
    std::vector<int> commands;
    int stops = 0;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> reply;
    bool fail = false;
};

// Pane texts and the tab strip as plain strings.
class TextPanes : public nwb::OutputPaneView {
public:
    void CreatePane(nwb::PaneKind kind, bool writable) override {
        tabs.push_back(kind);
        // operator[] alone creates the entry, so a new pane is present with empty text, while text
        // already there is kept.
        text[kind];
        writableOf[kind] = writable;
    }
    void AppendText(nwb::PaneKind kind, const std::string& t) override {
        text[kind] += t;
        // Counts calls and not characters, which tells one joined append from several small ones;
        // SetText does not count.
        ++appendCalls;
    }
    void SetText(nwb::PaneKind kind, const std::string& t) override { text[kind] = t; }
    void ShowTab(int index) override { shown = index; }

    std::vector<nwb::PaneKind> tabs;
    std::map<nwb::PaneKind, std::string> text;
    std::map<nwb::PaneKind, bool> writableOf;
    // Remains -1 until a tab has been shown.
    int shown = -1;
    int appendCalls = 0;
};

// File dialogs answer from a queue (cancelled when it is empty) and keep every request.
class ScriptedShellDialogs : public nwb::ShellDialogs {
public:
    std::optional<nwb::FileDialogResult> ShowFileDialog(const nwb::FileDialogRequest& request) override {
        requests.push_back(request);
        // A queued nullopt cancels as well, which allows a cancelled dialog between two answered
        // ones.
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    // Cancelled in every case, and unlike a file dialog the request is not recorded.
    std::optional<std::string> BrowseFolder(const nwb::FolderRequest&) override { return std::nullopt; }

    std::vector<nwb::FileDialogRequest> requests;
    std::deque<std::optional<nwb::FileDialogResult>> answers;
};

}  // namespace shelltest
