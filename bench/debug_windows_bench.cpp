// The debugger windows' refresh at a stop against the OrvoN simulator: the deep-chain program of
// the debug command tests stopped ten frames down, with the call-stack window, four C-symbol
// watch tabs of 50 expressions each and 50 watch variables shown; the frame's stop refresh timed
// whole and each window's own refresh beside it. Prints the medians of thirty rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "commands_fixture.h"
#include "ide/views/debug_window_set.h"
#include "ide/views/watch_tree.h"
#include "ide/views/watch_variables.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Takes its vector by value, so the sort leaves the caller's samples in order. It needs at least
// one sample. For an even count it returns the upper of the two middle values: thirty rounds give
// v[15], the sixteenth smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int kExpressionsPerTab = 50;
constexpr int kWatchVariables = 50;

// The three windows as their models, always shown.
struct Shown : public virtual nwb::DebugBar {
    void ClearValues() override {}
    void SetValuesValid(bool) override {}
    void SetOffline(bool) override {}
    void Refresh() override {}
    void SetShowInDebug(bool) override {}
    // Constant true, in line with IsWindowVisible of the bench, so neither answer reports a window
    // as hidden.
    bool GetShowInDebug() const override { return true; }
    void SetTargetWrites(nwb::TargetWrites*) override {}
};

// Keeps only the text lines of the last listing and drops its current index. Prepare and Frames
// read the lines to learn whether a stack was found and how deep it is.
struct Stack final : Shown, nwb::CallStackWindow {
    void SetText(const nwb::CallStackListing& listing) override { lines = listing.lines; }
    std::vector<std::string> lines;
};

struct CWatch final : Shown, nwb::CSymbolWatchWindow {
    explicit CWatch(nwb::WatchEvaluator& e) {
        for (auto& list : lists) list = std::make_unique<nwb::CWatchList>(e, display);
    }
    void UpdateValues() override {
        for (auto& list : lists) list->UpdateValues();
    }
    void SetExpressions(const nwb::CWatchTabTexts& tabs) override {
        // Tab t's texts go to list t, so the argument has to hold an entry for each of the
        // kCWatchTabCount lists.
        for (size_t t = 0; t < lists.size(); ++t) lists[t]->AddExpressions(tabs[t]);
    }
    nwb::CWatchTabTexts GetExpressions() const override { return {}; }
    // Declared before the lists because each of them is built with it: it exists before the
    // constructor body runs and outlives the lists at destruction.
    nwb::WatchDisplay display;
    std::array<std::unique_ptr<nwb::CWatchList>, nwb::kCWatchTabCount> lists;
};

// A thin shell round the variable list, whose source is the bench itself; the rows get their
// values through the bench's ReadWatchVariable.
struct Watch final : Shown, nwb::WatchVariableWindow {
    explicit Watch(nwb::WatchVariableSource& s) : list(s) {}
    int RefreshValues() override { return list.RefreshValues(); }
    void SetSymbolNames(const std::vector<std::string>& names) override { list.SetSymbolNames(names); }
    std::vector<std::string> GetSymbolNames() const override { return list.GetSymbolNames(); }
    nwb::WatchVariableList list;
};

// Plays every partner of the window set at once: the host that answers for the session, the docks
// that create the windows, and the source of values for both watch windows. A refresh of the set
// goes to the three window models, and their requests come back here and on to the real debugger
// in group_.
class WindowsBench : public cmdtest::CommandsTest,
                     public nwb::WindowSetHost,
                     public nwb::WindowSetDocks,
                     public nwb::WatchEvaluator,
                     public nwb::WatchVariableSource {
public:
    // GoogleTest leaves TestBody pure virtual; an empty one lets main create the fixture as a
    // plain object.
    void TestBody() override {}

    bool Prepare() {
        OpenProject();
        BuildProgram(cmdtest::DeepChainSource(), cmdtest::kDeepStartup, cmdtest::DeepChainModule());
        if (HasFatalFailure()) return false;
        // The start-up module with its symbols' types too, for the watch variables.
        if (Run(std::string(QASM_PATH) + " -pOrvoN -g -o crt.s") != 0 ||
            Run(std::string(QLINK_PATH) + " -g -o prog crt.o prog.o") != 0)
            return false;
        StartInAdlMode();
        if (HasFatalFailure()) return false;
        // The innermost line becomes the source's only mark, handed over before Go, so that the
        // run ends with the full call chain on the stack.
        views_.marks[Source()] = {cmdtest::kDeepInnermostLine};
        group_.SyncBreakpoints(0);
        group_.Run(nwb::res::ID_DEBUG_GO);
        ForgetStops();
        // A halt alone is not enough: on another line the chain could have another depth, and the
        // timings would not be those of the intended stop.
        if (!WaitHalted(30000) || LineOfPc() != cmdtest::kDeepInnermostLine) {
            std::fprintf(stderr, "no stop in the innermost call: %s\n", views_.log.c_str());
            return false;
        }
        // The docks come first, since the windows are made by the Create functions below. Those
        // also set stack, cwatch and watch, which the following lines dereference.
        windows.SetDocks(this);
        for (int s : {nwb::slot::kCallStack, nwb::slot::kCSymbolWatch, nwb::slot::kWatch}) windows.CreateWindowOfSlot(s);
        nwb::CWatchTabTexts tabs;
        // Odd places get "g" and even ones "outer", so each tab holds 25 of each.
        for (auto& tab : tabs)
            for (int i = 0; i < kExpressionsPerTab; ++i) tab.push_back(i % 2 ? "g" : "outer");
        cwatch->SetExpressions(tabs);
        std::vector<std::string> names;
        for (int i = 0; i < kWatchVariables; ++i) names.push_back(i % 2 ? "_outer" : "_inner");
        watch->SetSymbolNames(names);
        windows.RefreshDebugWindows();
        // Checked after one full refresh, because windows that read nothing would still yield
        // timings, but of no real work.
        if (stack->lines.empty() || watch->list.Rows()[0].texts.value == nwb::kUnknownText) {
            const nwb::WatchRowTexts& t = watch->list.Rows()[0].texts;
            std::fprintf(stderr, "nothing read: %zu stack lines, watch row %s %s %s %s\n", stack->lines.size(),
                         t.value.c_str(), t.type.c_str(), t.address.c_str(), t.section.c_str());
            return false;
        }
        return true;
    }
    size_t Frames() const { return stack->lines.size(); }
    double Time(const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        return Ms(start);
    }

    // WindowSetHost
    bool IsDebugging() override { return group_.Session().IsSessionOpen(); }
    bool IsDebugRun() override { return group_.Session().IsDebugMode(); }
    bool IsHalted() override { return group_.Session().IsHalted(); }
    bool IsOtpRunning() override { return false; }
    bool IsLineStepping() override { return group_.Session().IsStepInProgress(); }
    nwb::CallStackListing CallStackLines() override {
        nwb::CallStackListing listing;
        // The frames are built anew on each request, so the call-stack timing includes that work
        // as well as the making of the texts.
        const nwb::StackFrames frames = group_.GetDebugger()->BuildStackFrames();
        group_.GetDebugger()->GetCallStack(listing.lines, frames);
        // The last line is the current one: ten lines give index 9, and an empty listing gives -1.
        listing.current = static_cast<int>(listing.lines.size()) - 1;
        return listing;
    }
    nwb::DebugWindowDevice Device() override { return {}; }
    void ShowCreateFailure(const std::string&) override {}
    bool LayoutFileEnabled() override { return false; }
    void LayoutFileIgnored(const std::string&) override {}
    void LayoutFileNotWritten(const std::string&) override {}
    nwb::WindowStates& States() override { return states; }
    void CopyProjectWindowStates() override {}
    // Empty here and in CWatchLists, as Prepare puts the names and expressions into the windows
    // itself once they exist.
    std::vector<std::string> WatchNames() override { return {}; }
    nwb::CWatchTabTexts CWatchLists() override { return {}; }
    nwb::RegisterWindowConfig RegisterTables() override { return {}; }
    // Passed on to the debugger, not stubbed, so the timed refresh runs with the frame held
    // whenever the window set asks for it.
    void HoldTargetFrame(bool hold) override { group_.GetDebugger()->HoldTargetFrame(hold); }
    // WindowSetDocks
    bool Offers(nwb::WindowKind) const override { return true; }
    nwb::MemoryWindow* CreateMemoryWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::CodeListingWindow* CreateCodeListingWindow(const nwb::SlotSpec&) override { return nullptr; }
    nwb::DebugBar* CreateRegisterWindow(const nwb::SlotSpec&) override { return nullptr; }
    // The bench keeps ownership and hands out a plain pointer. A second creation would destroy the
    // first window, so each slot is created once.
    nwb::WatchVariableWindow* CreateWatchWindow(const nwb::SlotSpec&) override {
        watch = std::make_unique<Watch>(*this);
        return watch.get();
    }
    nwb::CSymbolWatchWindow* CreateCSymbolWatchWindow(const nwb::SlotSpec&) override {
        cwatch = std::make_unique<CWatch>(*this);
        return cwatch.get();
    }
    nwb::CallStackWindow* CreateCallStackWindow(const nwb::SlotSpec&) override {
        stack = std::make_unique<Stack>();
        return stack.get();
    }
    // Nothing to do, as the unique_ptr members free the windows.
    void DestroyWindow(nwb::DebugBar*) override {}
    bool IsWindowVisible(const nwb::DebugBar*) const override { return true; }
    void ShowControlBar(nwb::DebugBar*, bool) override {}
    nwb::LayoutOutcome SaveLayout(const std::string&) override { return {}; }
    nwb::LayoutOutcome LoadLayout(const std::string&) override { return {}; }
    // WatchEvaluator
    std::unique_ptr<nwb::ExprValue> EvaluateExpression(const std::string& text) override {
        return group_.GetDebugger()->EvaluateExpression(text);
    }
    nwb::AssignResult AssignExpression(const std::string&, const std::string&, bool) override { return {}; }
    void RefreshAfterValueEdit() override {}
    void ReportRefusedEdit(const std::string&) override {}
    // WatchVariableSource
    bool ReadWatchVariable(nwb::WATCHVARIABLE* v) override { return group_.ReadWatchVariable(v); }
    bool WriteWatchVariable(const nwb::WATCHVARIABLE&) override { return false; }  // the bench edits no value
    void ShowSourceOfAddress(int64_t) override {}
    std::vector<std::string> SymbolNames() override { return {}; }

    nwb::WindowStates states{};
    std::unique_ptr<Stack> stack;
    std::unique_ptr<CWatch> cwatch;
    std::unique_ptr<Watch> watch;
    // Declared last, so it is built after the states and window pointers and destroyed before
    // them.
    nwb::DebugWindowSet windows{*this};
};

}  // namespace

int main() {
    WindowsBench bench;
    if (!bench.Prepare()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    constexpr int kRounds = 30;
    std::vector<double> whole, stack, cwatch, watch;
    // The target stays halted at the same stop throughout, so every round repeats the same reads.
    // The three parts are separate runs with their own medians and need not add up to the whole.
    for (int i = 0; i < kRounds; ++i) {
        whole.push_back(bench.Time([&] { bench.windows.RefreshDebugWindows(); }));
        stack.push_back(bench.Time([&] { bench.windows.UpdateCallStackWindow(); }));
        cwatch.push_back(bench.Time([&] { bench.windows.UpdateCSymbolWatchWindow(); }));
        watch.push_back(bench.Time([&] { bench.windows.RefreshWatchWindow(); }));
    }
    // The 4 stands for the tab count, giving 4 x 50 = 200 expressions; it must follow
    // kCWatchTabCount, since Prepare fills every tab.
    std::printf("stop refresh: call stack of %zu frame(s), %d C-symbol watch expressions in 4 tabs, %d watch variables\n",
                bench.Frames(), 4 * kExpressionsPerTab, kWatchVariables);
    std::printf("whole refresh: median %.2f ms (min %.2f, max %.2f)\n", Median(whole),
                *std::min_element(whole.begin(), whole.end()), *std::max_element(whole.begin(), whole.end()));
    std::printf("  call stack:         median %.2f ms\n", Median(stack));
    std::printf("  C-symbol watch:     median %.2f ms\n", Median(cwatch));
    std::printf("  watch variables:    median %.2f ms\n", Median(watch));
    // Detaches the docks, which are the bench itself, before the bench and its window set are
    // destroyed.
    bench.windows.SetDocks(nullptr);
    return 0;
}
