/*
 * Carries output-pane operations from the calling threads to the view. The public append, clear
 * and show methods only build items for Post, which queues them under the mutex and then either
 * drains at once, on the UI thread, or wakes that thread. Drain moves batches out under the lock
 * and runs Apply after releasing it, so slow view calls do not hold up posting threads. The tab
 * list records which panes exist, and appends, clears and shows for a pane not in it are dropped,
 * so Create has to come before output that should appear.
 */
#include "ide/shell/output_bar.h"

#include "ide/shell/output_lines.h"

namespace nwb {
namespace {

// Rows must stay in the order of the PaneKind values, because PaneOf uses the value as the index.
constexpr PaneInfo kPanes[] = {
    {PaneKind::Build, "Build", 3093},         {PaneKind::Debug, "Debug", 3094},
    {PaneKind::Find, "Find", 3095},           {PaneKind::Otp, "OTP", 3096},
    {PaneKind::RawCommand, "Raw Command", 3097}, {PaneKind::Tool, "Tool window", 3098},
};

}  // namespace

const PaneInfo& PaneOf(PaneKind kind) { return kPanes[static_cast<unsigned>(kind)]; }

NrOutputBar::NrOutputBar() : uiThread_(std::this_thread::get_id()) {}
NrOutputBar::~NrOutputBar() = default;

// The calling thread becomes the UI thread. The id is written and read without the lock, so attach
// before other threads post.
void NrOutputBar::Attach(OutputPaneView* view, std::function<void()> wake) {
    uiThread_ = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    view_ = view;
    wake_ = std::move(wake);
}

void NrOutputBar::Detach() {
    std::lock_guard lock(mutex_);
    view_ = nullptr;
    wake_ = nullptr;
}

// Works on the view directly, not through the queue. The order fixes the tab indexes, Build 0 to
// OTP 3, and a second call would add the tabs again.
void NrOutputBar::Create() {
    for (PaneKind k : {PaneKind::Build, PaneKind::Debug, PaneKind::Find, PaneKind::Otp}) {
        if (view_) view_->CreatePane(k, false);
        tabs_.push_back(k);
    }
    if (view_) view_->ShowTab(0);
}

// The index follows creation order, not the enum value: if the Tool pane is created before Raw
// Command, it gets tab 4 and Raw Command 5.
int NrOutputBar::TabOf(PaneKind kind) const {
    for (size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i] == kind) return static_cast<int>(i);
    return -1;
}

void NrOutputBar::Post(Item item) {
    // Copied under the lock but called after its release, so a callback that comes back into this
    // object does not deadlock on the mutex.
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // Only the item that ends an empty queue wakes the UI thread; later ones rely on that
        // drain. Items left by a budgeted drain cause no new wake, so its caller must act on a
        // true result.
        bool wasEmpty = queue_.empty();
        queue_.push_back(std::move(item));
        if (wasEmpty) wake = wake_;
    }
    if (OnUiThread()) {
        Drain();
    } else if (wake) {
        wake();
    }
}

void NrOutputBar::AppendBuild(const std::string& text) { Post({Op::Append, PaneKind::Build, text}); }
void NrOutputBar::ClearBuild() {
    Post({Op::Show, PaneKind::Build, {}});
    Post({Op::Clear, PaneKind::Build, {}});
}
void NrOutputBar::AppendDebug(const std::string& text) {
    Post({Op::Show, PaneKind::Debug, {}});
    Post({Op::Append, PaneKind::Debug, text});
}
void NrOutputBar::ClearDebug() {
    Post({Op::Show, PaneKind::Debug, {}});
    Post({Op::Clear, PaneKind::Debug, {}});
}
void NrOutputBar::AppendFind(const std::string& text) { Post({Op::Append, PaneKind::Find, text}); }
// Both tabs are shown in turn, so Find ends up in front.
void NrOutputBar::ClearFind() {
    Post({Op::Show, PaneKind::Build, {}});
    Post({Op::Show, PaneKind::Find, {}});
    Post({Op::Clear, PaneKind::Find, {}});
}
void NrOutputBar::AppendOTP(const std::string& text) {
    Post({Op::Show, PaneKind::Otp, {}});
    Post({Op::Append, PaneKind::Otp, text});
}
void NrOutputBar::AppendTool(const std::string& text) { Post({Op::Append, PaneKind::Tool, text}); }
void NrOutputBar::ResetRawCommand() { Post({Op::ResetRaw, PaneKind::RawCommand, {}}); }
void NrOutputBar::ShowRawCommandPane() { Post({Op::CreateRaw, PaneKind::RawCommand, {}}); }
void NrOutputBar::ShowToolPane() { Post({Op::CreateTool, PaneKind::Tool, {}}); }
void NrOutputBar::ClearWindow() { Post({Op::ClearWindow, PaneKind::Build, {}}); }

bool NrOutputBar::Drain(size_t budget) {
    if (draining_) return false;  // a view callback that posts: its items run in this drain
    draining_ = true;
    size_t used = 0;
    bool more = false;
    for (;;) {
        std::deque<Item> batch;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            // Tested after the empty check, so true is returned only when items really remain.
            if (used >= budget) {
                more = true;
                break;
            }
            // Take items up to the budget; the rest keeps its place at the front.
            while (!queue_.empty() && used < budget) {
                // The extra 1 makes items without text count too. The budget is tested before each
                // item is taken, so the last may overshoot: with budget 10, texts of 8 and 20
                // bytes are both taken, for a total of 30.
                used += queue_.front().text.size() + 1;
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            Item& item = batch[i];
            if (item.op == Op::Append) {
                // A run of appends to one pane becomes one call.
                while (i + 1 < batch.size() && batch[i + 1].op == Op::Append && batch[i + 1].pane == item.pane) {
                    // Merging stops at another pane or operation, which keeps the order: appends
                    // "a" and "b" followed by a clear reach the view as "ab", then the clear.
                    item.text += batch[i + 1].text;
                    ++i;
                }
            }
            Apply(item);
        }
    }
    draining_ = false;
    return more;
}

void NrOutputBar::Apply(const Item& item) {
    switch (item.op) {
    case Op::Append:
        if (TabOf(item.pane) >= 0 && view_) view_->AppendText(item.pane, item.text);
        break;
    case Op::Clear:
        if (TabOf(item.pane) >= 0 && view_) view_->SetText(item.pane, "");
        break;
    case Op::Show:
        if (int tab = TabOf(item.pane); tab >= 0 && view_) view_->ShowTab(tab);
        break;
    case Op::ResetRaw:
        if (rawShown_ && view_) view_->SetText(PaneKind::RawCommand, kRawPrompt);
        break;
    case Op::CreateRaw:
        // A repeated request does nothing, so the pane gets one tab and text already in it is not
        // reset. The flag and the tab are recorded even without a view.
        if (rawShown_) break;
        rawShown_ = true;
        tabs_.push_back(PaneKind::RawCommand);
        if (view_) {
            view_->CreatePane(PaneKind::RawCommand, true);
            view_->SetText(PaneKind::RawCommand, kRawPrompt);
        }
        break;
    case Op::CreateTool:
        if (toolShown_) break;
        toolShown_ = true;
        tabs_.push_back(PaneKind::Tool);
        if (view_) view_->CreatePane(PaneKind::Tool, false);
        break;
    case Op::ClearWindow:
        for (PaneKind k : {PaneKind::Build, PaneKind::Debug, PaneKind::Otp, PaneKind::Tool})
            if (TabOf(k) >= 0 && view_) view_->SetText(k, "");
        if (rawShown_ && view_) view_->SetText(PaneKind::RawCommand, kRawPrompt);
        break;
    }
}

}  // namespace nwb
