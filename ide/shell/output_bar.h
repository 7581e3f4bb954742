// The output window's logic: six panes behind tabs, fed from any thread.
// Every pane operation enters one ordered queue; the UI thread applies the
// queue to the view in batches (a run of appends to one pane becomes one
// append). A thread's operations keep their order, a clear never overtakes
// an earlier append, and a worker never waits for the UI: it only takes the
// queue's lock. An operation called on the UI thread drains the queue first,
// so it sees everything posted before it.
#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nwb {

enum class PaneKind : unsigned { Build = 0, Debug = 1, Find = 2, Otp = 3, RawCommand = 4, Tool = 5 };

struct PaneInfo {
    PaneKind kind;
    const char* title;
    unsigned controlId;
};
const PaneInfo& PaneOf(PaneKind kind);

// The widgets side, called on the UI thread only.
class OutputPaneView {
public:
    virtual ~OutputPaneView() = default;
    virtual void CreatePane(PaneKind kind, bool writable) = 0;  // appended as the next tab
    virtual void AppendText(PaneKind kind, const std::string& text) = 0;
    virtual void SetText(PaneKind kind, const std::string& text) = 0;
    virtual void ShowTab(int index) = 0;
};

class NrOutputBar {
public:
    NrOutputBar();
    ~NrOutputBar();

    // UI thread, once: the view and how to ask the UI thread for a Drain
    // (called from any thread when the queue stops being empty).
    void Attach(OutputPaneView* view, std::function<void()> wake);
    // Creates Build, Debug, Find and OTP and shows tab 0.
    void Create();
    void Detach();

    void AppendBuild(const std::string& text);
    void ClearBuild();
    void AppendDebug(const std::string& text);
    void ClearDebug();
    void AppendFind(const std::string& text);
    void ClearFind();
    void AppendOTP(const std::string& text);
    void AppendTool(const std::string& text);
    void ResetRawCommand();
    void ShowRawCommandPane();
    void ShowToolPane();
    // The context menu's "Clear Window": every pane but Find; Raw Command back to its prompt.
    void ClearWindow();

    // UI thread: applies waiting operations, at most about `budget` bytes of
    // text; true when some are left (the caller drains again later).
    bool Drain(size_t budget = static_cast<size_t>(-1));

    // UI-thread state.
    const std::vector<PaneKind>& TabList() const { return tabs_; }
    bool RawCommandShown() const { return rawShown_; }
    bool ToolShown() const { return toolShown_; }
    int TabOf(PaneKind kind) const;  // -1 when the pane does not exist

private:
    enum class Op { Append, Clear, Show, ResetRaw, CreateRaw, CreateTool, ClearWindow };
    struct Item {
        Op op;
        PaneKind pane;
        std::string text;
    };
    void Post(Item item);
    void Apply(const Item& item);
    bool OnUiThread() const { return std::this_thread::get_id() == uiThread_; }

    std::thread::id uiThread_;
    OutputPaneView* view_ = nullptr;
    std::function<void()> wake_;
    std::mutex mutex_;
    std::deque<Item> queue_;
    bool draining_ = false;
    std::vector<PaneKind> tabs_;
    bool rawShown_ = false;
    bool toolShown_ = false;
};

}  // namespace nwb
