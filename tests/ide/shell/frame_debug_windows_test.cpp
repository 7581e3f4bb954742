// The frame's debugger windows over fake views: the windows each family's device creates, the
// open states and the layout file, destruction, the toggles, the device layout pushed after
// Connect, and both refresh orders over all 47 slots.
#include "ide/views/debug_window_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ide/shell/main_frame.h"
#include "ide/views/window_commands.h"

namespace {

using nwb::DebugBar;
using nwb::SlotSpec;

// The fakes write here without a null check, so a window may be called only while a FrameWindows
// fixture lives. The fixture's constructor points this at its own log_ and the destructor clears
// it.
std::vector<std::string>* g_log = nullptr;

// One fake for every kind: it logs each call as "slot:Operation".
class FakeWindow final : public nwb::CodeListingWindow,
                         public nwb::CallStackWindow,
                         public nwb::CSymbolWatchWindow,
                         public nwb::WatchVariableWindow {
public:
    explicit FakeWindow(const SlotSpec& spec) : spec(spec) {}
    // The slot number leads the entry, so one shared log shows both which window was called and
    // the order across windows, for example "13:Refresh".
    void Log(const std::string& op) const { g_log->push_back(std::to_string(spec.slot) + ":" + op); }
    void ClearValues() override { Log("ClearValues"); }
    void SetValuesValid(bool valid) override { Log(valid ? "Valid" : "NotValid"); }
    void SetOffline(bool value) override {
        offline = value;
        Log(value ? "Offline" : "Online");
    }
    void Refresh() override { Log("Refresh"); }
    // This setter and the plain ones below store their value without logging it. Tests read the
    // field instead, and the exact log comparisons stay free of configuration calls.
    void SetShowInDebug(bool show) override { showInDebug = show; }
    bool GetShowInDebug() const override { return showInDebug; }
    void SetTargetWrites(nwb::TargetWrites* w) override { writes = w; }
    void SetAddressMode(int mode) override { addressMode = mode; }
    void SetCellSize(int digits) override { cellSize = digits; }
    void SetLength(uint32_t n) override { length = n; }
    void SetBaseAddress(uint32_t n) override { base = n; }
    void SetAddressWidth(int digits) override { addressWidth = digits; }
    void RefreshView() override { Log("RefreshView"); }
    void Reload() override { Log("Reload"); }
    void OnDownloadFile() override { Log("DownloadFile"); }
    void SetDisassembly(nwb::NrDisassembly* b) override { binding = b; }
    // Before SetBaseAddress and SetLength have been called, the range reads as start 0 and size 0.
    uint32_t GetStartAddress() const override { return base.value_or(0); }
    uint32_t GetRangeSize() const override { return length.value_or(0); }
    void ShowCodeAddress(uint32_t address, bool onlyIfVisible) override {
        // The address is logged in decimal, so 0x123 appears as 291. The " visible" suffix is the
        // only trace of the flag.
        Log("ShowCodeAddress " + std::to_string(address) + (onlyIfVisible ? " visible" : ""));
    }
    void ShowCurrentPcAddress() override { Log("ShowCurrentPcAddress"); }
    void SetText(const nwb::CallStackListing& listing) override {
        // Only the lines are kept; the second value that the host's listing carries is dropped.
        text = listing.lines;
        Log("SetText");
    }
    void UpdateValues() override { Log("UpdateValues"); }
    void SetExpressions(const nwb::CWatchTabTexts& tabs) override { expressions = tabs; }
    nwb::CWatchTabTexts GetExpressions() const override { return expressions; }
    int RefreshValues() override {
        Log("RefreshValues");
        return 0;
    }
    void SetSymbolNames(const std::vector<std::string>& names) override {
        // As the window does: each name inserted at the top.
        symbols.assign(names.rbegin(), names.rend());
    }
    std::vector<std::string> GetSymbolNames() const override { return symbols; }

    SlotSpec spec;
    nwb::NrDisassembly* binding = nullptr;
    nwb::TargetWrites* writes = nullptr;
    bool offline = false, showInDebug = false, visible = false;
    // -1 marks a value that was never pushed, so a test can tell an untouched window from one that
    // was given a real width or mode.
    int addressMode = -1, cellSize = -1, addressWidth = -1;
    // An empty optional means the setter was never called, which differs from a base or length of
    // 0. Comparing with an expected 0 therefore also proves that the call was made.
    std::optional<uint32_t> length, base;
    std::vector<std::string> text, symbols;
    nwb::CWatchTabTexts expressions;
};

// Owns the fakes and stands in for the docking side. Tests steer it through failing and the two
// outcome fields, and read back what was created, destroyed, saved and loaded.
class FakeFactory final : public nwb::WindowSetDocks {
public:
    bool Offers(nwb::WindowKind) const override { return true; }
    FakeWindow* Make(const SlotSpec& spec) {
        // A slot listed in failing yields null and leaves no trace in windows or created, just as
        // if no window had been made.
        if (failing.count(spec.slot)) return nullptr;
        // Each fake sits behind its own unique_ptr, so the raw pointers handed out stay valid when
        // the vector grows or another window is erased.
        windows.push_back(std::make_unique<FakeWindow>(spec));
        created.push_back(spec);
        return windows.back().get();
    }
    // All the Create functions return the same fake class through different interfaces, which is
    // why a window of any slot can be cast back to FakeWindow.
    nwb::MemoryWindow* CreateMemoryWindow(const SlotSpec& s) override { return Make(s); }
    nwb::CodeListingWindow* CreateCodeListingWindow(const SlotSpec& s) override { return Make(s); }
    DebugBar* CreateRegisterWindow(const SlotSpec& s) override { return Make(s); }
    nwb::WatchVariableWindow* CreateWatchWindow(const SlotSpec& s) override { return Make(s); }
    nwb::CSymbolWatchWindow* CreateCSymbolWatchWindow(const SlotSpec& s) override { return Make(s); }
    nwb::CallStackWindow* CreateCallStackWindow(const SlotSpec& s) override { return Make(s); }
    void DestroyWindow(DebugBar* window) override {
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (it->get() == dynamic_cast<FakeWindow*>(window)) {
                // The slot is noted before the erase because the erase deletes the window. The
                // return must follow at once, since the iterator is no longer valid.
                destroyed.push_back((*it)->spec.slot);
                windows.erase(it);
                return;
            }
        ADD_FAILURE() << "destroying a window the factory did not make";
    }
    bool IsWindowVisible(const DebugBar* window) const override {
        return dynamic_cast<const FakeWindow*>(window)->visible;
    }
    void ShowControlBar(DebugBar* window, bool show) override {
        auto* fake = dynamic_cast<FakeWindow*>(window);
        // Visibility is changed here alone: no refresh follows from the fake, so any refresh in
        // the log was asked for by the window set.
        fake->visible = show;
        fake->Log(show ? "Show" : "Hide");
    }
    nwb::LayoutOutcome SaveLayout(const std::string& path) override {
        saved.push_back(path);
        return saveOutcome;
    }
    nwb::LayoutOutcome LoadLayout(const std::string& path) override {
        loaded.push_back(path);
        return loadOutcome;
    }

    std::vector<std::unique_ptr<FakeWindow>> windows;
    std::vector<SlotSpec> created;
    std::vector<int> destroyed;
    std::set<int> failing;
    std::vector<std::string> saved, loaded;
    // Saving succeeds by default, while loading returns a default outcome with no text, which the
    // layout test treats as a missing file.
    nwb::LayoutOutcome saveOutcome{true, {}}, loadOutcome{};
};

// Answers the window set's questions from plain fields that a test may change between two calls,
// and collects the messages it is sent. The defaults describe a halted debug session with the
// layout file enabled.
class FakeHost final : public nwb::WindowSetHost {
public:
    bool IsDebugging() override { return debugging; }
    bool IsDebugRun() override { return debugRun; }
    bool IsHalted() override { return halted; }
    bool IsOtpRunning() override { return otp; }
    bool IsLineStepping() override { return lineStepping; }
    nwb::CallStackListing CallStackLines() override {
        // Counting the builds lets a test prove that the listing was not even requested, not
        // merely that no window showed it.
        ++stackBuilds;
        // The second value is the index of the last line: 1 for the default two lines, and -1 for
        // an empty stack.
        return {stack, static_cast<int>(stack.size()) - 1};
    }
    nwb::DebugWindowDevice Device() override { return device; }
    void ShowCreateFailure(const std::string& text) override { failures.push_back(text); }
    bool LayoutFileEnabled() override { return layout; }
    void LayoutFileIgnored(const std::string& line) override { debugLines.push_back(line); }
    void LayoutFileNotWritten(const std::string& text) override { boxes.push_back(text); }
    nwb::WindowStates& States() override { return states; }
    // The whole table is replaced, so anything set in states before the copy is lost. A test that
    // loads a layout prepares projectStates instead.
    void CopyProjectWindowStates() override { states = projectStates; }
    std::vector<std::string> WatchNames() override { return watchNames; }
    nwb::CWatchTabTexts CWatchLists() override { return cwatch; }
    nwb::RegisterWindowConfig RegisterTables() override { return {}; }
    void HoldTargetFrame(bool hold) override {
        // A depth rather than a flag, because holds may nest. It is back at 0 only when each hold
        // has had its release.
        holds += hold ? 1 : -1;
        // Logged on request only; otherwise the tests that compare the exact window calls would
        // find hold entries among them.
        if (logHolds) g_log->push_back(hold ? "hold" : "release");
    }

    int holds = 0;
    bool logHolds = false;
    bool debugging = true, debugRun = true, halted = true, otp = false, lineStepping = false, layout = true;
    std::vector<std::string> stack{"main( )  line no = 3  /p/main.c", "start( )"};
    int stackBuilds = 0;
    nwb::DebugWindowDevice device;
    std::vector<std::string> failures, debugLines, boxes;
    nwb::WindowStates states{}, projectStates{};
    std::vector<std::string> watchNames{"first", "second"};
    nwb::CWatchTabTexts cwatch{{{"a"}, {}, {"b", "c"}, {}}};
};

// A device record listing every window id of a family type.
nwb::DEBUGMENUINFO AllWindows(int familyType) {
    nwb::DEBUGMENUINFO menu;
    menu.familyType = familyType;
    // Entry 0 holds id 1 and entry 31 holds id 32. Higher ids need a second record.
    for (int i = 0; i < 32; ++i) menu.windowIds[static_cast<size_t>(i)] = i + 1;
    return menu;
}

nwb::DEBUGMENUINFO Windows(int familyType, std::initializer_list<int> ids) {
    nwb::DEBUGMENUINFO menu;
    menu.familyType = familyType;
    size_t i = 0;
    // Fills the record from the front in the order given, and entries past the list keep their
    // default. The list must fit into windowIds, as the index is not checked.
    for (int id : ids) menu.windowIds[i++] = id;
    return menu;
}

class FrameWindows : public testing::Test {
protected:
    FrameWindows() {
        // Set before the docks are attached, so that the log is in place for any window call from
        // then on.
        g_log = &log_;
        windows_.SetDocks(&factory_);
    }
    ~FrameWindows() override {
        // The docks are detached while the log pointer still stands; in the other order a window
        // call made while detaching would go through a null pointer.
        windows_.SetDocks(nullptr);
        g_log = nullptr;
    }
    // Gives null for an empty slot, so a test uses the result directly only where it knows the
    // window was created.
    FakeWindow* Fake(int slot) { return dynamic_cast<FakeWindow*>(windows_.Window(slot)); }
    // Every slot of the table that a window can fill, created directly.
    void CreateAllSlots() {
        for (int s = 0; s < nwb::kDebugWindowCount; ++s) windows_.CreateWindowOfSlot(s);
    }
    void ShowAll() {
        // Sets the flag on the fakes directly. Going through the toggles would log calls and
        // trigger refreshes of its own.
        for (auto& w : factory_.windows) w->visible = true;
    }
    // Hands over the entries and leaves the log empty, so each check sees only the calls made
    // since the previous one. Tests also call it just to discard the noise of their setup.
    std::vector<std::string> Take() { return std::exchange(log_, {}); }

    std::vector<std::string> log_;
    FakeFactory factory_;
    FakeHost host_;
    // Declared last because it is built on host_. It is also destroyed first, while the host, the
    // factory and the log still exist.
    nwb::DebugWindowSet windows_{host_};
};

TEST_F(FrameWindows, EachFamilyCreatesTheWindowsItsDeviceLists) {
    // Maps each family type to the slots expected once ids 1 to 47 have been offered. Families 3,
    // 4 and 0 get no window at all.
    const std::map<int, std::set<int>> slots = {
        {1, {16, 0, 1, 13, 4, 14, 5, 8, 9, 6, 20, 21, 22, 11, 25, 26}},
        {2, {16, 0, 1, 2, 3, 15, 7, 12}},
        {5, {16, 0, 1, 19, 4, 20, 21, 22, 25, 26}},
        {6, {16, 0, 1, 17, 10, 18, 25, 26}},
        {7, {0, 1, 28, 25, 26, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41}},
        {8, {16, 0, 1, 10, 18, 24, 25, 26, 27}},
        {9, {16, 0, 1, 10, 25, 26, 42, 18}},
        {3, {}},
        {4, {}},
        {0, {}},
    };
    for (const auto& [family, expected] : slots) {
        windows_.RestoreDebugWindows(AllWindows(family));
        // Ids 33 to 47 lie beyond the first 32: list them too.
        nwb::DEBUGMENUINFO rest;
        rest.familyType = family;
        for (int i = 0; i < 15; ++i) rest.windowIds[static_cast<size_t>(i)] = 33 + i;
        // The second record adds to the windows of the first and does not replace them, so the set
        // gathered below covers both.
        windows_.RestoreDebugWindows(rest);
        std::set<int> made;
        for (int s = 0; s < nwb::kDebugWindowCount; ++s)
            if (windows_.Window(s)) made.insert(s);
        EXPECT_EQ(made, expected) << "family " << family;
        // Xtensa gets no watch window; OrvoN's slot 18 is its own window.
        if (family == 9) {
            EXPECT_STREQ(Fake(18)->spec.title, "Internal IO Viewer PD");
        }
        if (family == 6) {
            EXPECT_STREQ(Fake(18)->spec.title, "Internal IO Viewer");
        }
        // Listing the ids again creates nothing more.
        const size_t count = factory_.windows.size();
        windows_.RestoreDebugWindows(AllWindows(family));
        EXPECT_EQ(factory_.windows.size(), count);
        windows_.DestroyDebugWindows();
        EXPECT_TRUE(factory_.windows.empty()) << family;
        for (int s = 0; s < nwb::kDebugWindowCount; ++s) EXPECT_EQ(windows_.Window(s), nullptr);
        // The typed accessors must be cleared together with the slots; the factory has deleted the
        // windows, and a pointer left behind would dangle.
        EXPECT_EQ(windows_.Watch(), nullptr);
        EXPECT_EQ(windows_.CallStack(), nullptr);
        EXPECT_EQ(windows_.CSymbolWatch(), nullptr);
    }
}

TEST_F(FrameWindows, XtensaCodeViewsGetTheirAddressWidth) {
    host_.device.programLength = 0x10000;
    // Ids 2 and 3 are the ones that fill slots 0 and 1, in family 7 as well as in family 9.
    windows_.RestoreDebugWindows(Windows(7, {2, 3}));
    EXPECT_EQ(Fake(0)->addressWidth, 6);
    EXPECT_EQ(Fake(1)->addressWidth, 6);
    windows_.DestroyDebugWindows();
    windows_.RestoreDebugWindows(Windows(9, {2, 3}));
    // The windows were made anew, so -1 shows that family 9 pushed no address width, although the
    // program length is still 0x10000.
    EXPECT_EQ(Fake(0)->addressWidth, -1);
}

TEST_F(FrameWindows, FailedCreationsShowTheirMessageAndLeaveTheSlotEmpty) {
    // Slots 14 and 26 belong to family 1, slot 15 to family 2 and slot 18 to family 9. Four slots
    // are set to fail, but only three messages are expected below.
    factory_.failing = {14, 15, 18, 26};
    windows_.RestoreDebugWindows(AllWindows(1));
    windows_.RestoreDebugWindows(AllWindows(2));
    windows_.RestoreDebugWindows(Windows(9, {47}));
    EXPECT_EQ(host_.failures, (std::vector<std::string>{"Failed to create memory window", "Error creating memory window",
                                                        "Error creating memory window"}));
    EXPECT_EQ(windows_.Window(14), nullptr);
    EXPECT_EQ(windows_.CallStack(), nullptr);
    // Without the call-stack window its command and refresh do nothing.
    EXPECT_TRUE(windows_.OnCommand(33031));
    windows_.UpdateCallStackWindow();
    // The command and the update must stop before they ask the host for the stack, so the counter
    // stays at 0.
    EXPECT_EQ(host_.stackBuilds, 0);
}

TEST_F(FrameWindows, OpenStatesShowInDebugAndTheWatchListsOrder) {
    windows_.RestoreDebugWindows(AllWindows(9));
    host_.projectStates[16].open = 1;
    host_.projectStates[26].open = 1;
    // Takes over the project's records through the host, then hands the open states and the watch
    // lists to the windows. The project's states must therefore be filled in before this call.
    windows_.LoadWindowLayout("/p/demo.nws");
    EXPECT_TRUE(Fake(16)->showInDebug);
    EXPECT_TRUE(Fake(26)->showInDebug);
    EXPECT_FALSE(Fake(25)->showInDebug);
    // The watch window shows the project's list in its order, and hands it back so.
    EXPECT_EQ(windows_.Watch()->GetSymbolNames(), host_.watchNames);
    EXPECT_EQ(windows_.CSymbolWatch()->GetExpressions(), host_.cwatch);
    // The layout file beside the workspace, only when enabled.
    EXPECT_EQ(factory_.loaded, std::vector<std::string>{"/p/demo.wsp"});
    windows_.SaveWindowLayout("/p/demo.nws");
    EXPECT_EQ(factory_.saved, std::vector<std::string>{"/p/demo.wsp"});
    host_.layout = false;
    windows_.LoadWindowLayout("/p/demo.nws");
    windows_.SaveWindowLayout("/p/demo.nws");
    // With the layout file disabled neither call reaches the factory, so both lists still hold the
    // single path from before.
    EXPECT_EQ(factory_.loaded.size(), 1u);
    EXPECT_EQ(factory_.saved.size(), 1u);
    // The dot in the folder name is not taken for an extension: ".wsp" is appended to "demo", and
    // "/p.d" stays whole.
    EXPECT_EQ(nwb::LayoutFilePath("/p.d/demo"), "/p.d/demo.wsp");
    // A missing file says nothing; a refused one is one Debug-pane line; a file that cannot be
    // written is one box.
    EXPECT_TRUE(host_.debugLines.empty());
    EXPECT_TRUE(host_.boxes.empty());
    host_.layout = true;
    factory_.loadOutcome = {false, "/p/demo.wsp: refused\n"};
    // Both outcomes fail with a text, yet they take different ways: the load's text goes to the
    // debug lines and the save's to a box.
    factory_.saveOutcome = {false, "/p/demo.wsp: not written"};
    windows_.LoadWindowLayout("/p/demo.nws");
    windows_.SaveWindowLayout("/p/demo.nws");
    EXPECT_EQ(host_.debugLines, std::vector<std::string>{"/p/demo.wsp: refused\n"});
    EXPECT_EQ(host_.boxes, std::vector<std::string>{"/p/demo.wsp: not written"});
    // Visibility into the records.
    Fake(25)->visible = true;
    nwb::WindowStates states{};
    // Starts as open while window 16 is hidden, so the check proves that a stale 1 is cleared as
    // well as that slot 25 is set. Slots without a window end at 0 too.
    states[16].open = 1;
    windows_.SaveDebugWindowVisibility(states);
    for (int s = 0; s < nwb::kDebugWindowCount; ++s) EXPECT_EQ(states[static_cast<size_t>(s)].open, s == 25 ? 1 : 0) << s;
}

TEST_F(FrameWindows, SessionEndHidesAndTheNextShowsWhatWasOpen) {
    windows_.RestoreDebugWindows(AllWindows(9));
    Fake(26)->visible = true;
    Fake(0)->visible = true;
    // Visibility has to be recorded before the windows are hidden, in each window's showInDebug
    // and in the host's states. Afterwards there would be nothing left to read.
    windows_.HideDebugWindows();
    EXPECT_FALSE(Fake(26)->visible);
    EXPECT_TRUE(Fake(26)->showInDebug);
    EXPECT_FALSE(Fake(16)->showInDebug);
    EXPECT_EQ(host_.states[26].open, 1);
    EXPECT_EQ(host_.states[16].open, 0);
    Take();
    // Reopens by showInDebug alone: windows 26 and 0 come back, while 16, which was hidden when
    // the session ended, stays hidden.
    windows_.ShowDebugWindows();
    EXPECT_TRUE(Fake(26)->visible);
    EXPECT_TRUE(Fake(0)->visible);
    EXPECT_FALSE(Fake(16)->visible);
    // Shown, then refreshed.
    const auto log = Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "26:SetText"), log.end());
}

TEST_F(FrameWindows, StopRefreshRunsItsOrderOverVisibleWindowsOnly) {
    CreateAllSlots();
    ShowAll();
    Take();
    windows_.RefreshDebugWindows();
    std::vector<std::string> expected;
    // The order is deliberate and not numeric. Slot 14 is absent because it is read later, after
    // the C-symbol watch and the call stack.
    for (int s : {13, 22, 19, 20, 21, 12, 15, 17, 18, 28, 29, 30, 31, 32, 40, 41, 33, 34, 35, 36, 37, 38, 39, 27, 24}) {
        expected.push_back(std::to_string(s) + ":Refresh");
        expected.push_back(std::to_string(s) + ":Valid");
    }
    // Windows 25 and 26 get their own update call and no Valid after it, unlike the bars around
    // them.
    expected.insert(expected.end(), {"25:UpdateValues", "26:SetText", "14:Refresh", "14:Valid"});
    for (int s = 0; s < nwb::kMemoryWindowCount; ++s) {
        expected.push_back(std::to_string(s) + ":RefreshView");
        expected.push_back(std::to_string(s) + ":Valid");
    }
    expected.insert(expected.end(), {"16:RefreshValues", "42:Refresh", "42:Valid"});
    // Compares the complete sequence, so an extra call, a missing one or two swapped ones all fail
    // the test.
    EXPECT_EQ(Take(), expected);
    EXPECT_EQ(windows_.CallStack() ? Fake(26)->text : std::vector<std::string>{}, host_.stack);

    // Hidden windows are skipped; so are missing ones.
    Fake(13)->visible = false;
    Fake(26)->visible = false;
    Fake(3)->visible = false;
    // Visibility lives in the fakes and goes with them. The new windows start hidden, so the test
    // sets it up again before the next refresh.
    windows_.DestroyDebugWindows();
    CreateAllSlots();
    ShowAll();
    Fake(13)->visible = false;
    Fake(26)->visible = false;
    Fake(3)->visible = false;
    Take();
    windows_.RefreshDebugWindows();
    for (const std::string& entry : Take()) {
        EXPECT_NE(entry.rfind("13:", 0), 0u) << entry;
        EXPECT_NE(entry.rfind("26:", 0), 0u) << entry;
        // The search is anchored at position 0 and includes the colon, so "3:" does not match
        // entries of slot 13 or 33.
        EXPECT_NE(entry.rfind("3:", 0), 0u) << entry;
    }
    // No refresh without a session or during a C line step.
    host_.lineStepping = true;
    windows_.RefreshDebugWindows();
    // Line stepping is switched off again before the session flag is cleared, so each of the two
    // calls is stopped by one condition only. The log is read once, after both.
    host_.lineStepping = false;
    host_.debugging = false;
    windows_.RefreshDebugWindows();
    EXPECT_TRUE(Take().empty());
}

TEST_F(FrameWindows, RefreshesHoldTheTargetsFrameAroundTheirReads) {
    CreateAllSlots();
    ShowAll();
    Take();
    host_.logHolds = true;
    // The stop refresh holds it once around everything, the C-symbol watch's own hold nested.
    windows_.RefreshDebugWindows();
    auto log = Take();
    // Stops the test before front, back and the neighbours of the update entry are read from a log
    // that is too short.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), "hold");
    EXPECT_EQ(log.back(), "release");
    const auto update = std::find(log.begin(), log.end(), "25:UpdateValues");
    ASSERT_NE(update, log.end());
    // The neighbouring entries must be the watch's own hold and release. The outer pair has
    // already been matched at the two ends of the log.
    EXPECT_EQ(*(update - 1), "hold");
    EXPECT_EQ(*(update + 1), "release");
    // The edit refresh and the C-symbol watch alone hold it too; every hold is let go.
    windows_.RefreshAfterValueEdit();
    log = Take();
    EXPECT_EQ(log.front(), "hold");
    EXPECT_EQ(log.back(), "release");
    windows_.UpdateCSymbolWatchWindow();
    EXPECT_EQ(Take(), (std::vector<std::string>{"hold", "25:UpdateValues", "release"}));
    // A nonzero count would mean that one of the refreshes above took a hold without releasing it,
    // or the reverse.
    EXPECT_EQ(host_.holds, 0);
    // A hidden C-symbol watch reads nothing and holds nothing.
    Fake(25)->visible = false;
    windows_.UpdateCSymbolWatchWindow();
    EXPECT_TRUE(Take().empty());
}

// After an edit wrote the target (typed into a window, or a watch value), every memory window's
// cache is dropped, hidden ones included, and every open window but the writer reads again in
// the stop refresh's order: none keeps a copy older than the target's.
TEST_F(FrameWindows, AnEditThatWroteTheTargetRefreshesEveryOtherWindow) {
    CreateAllSlots();
    // Each window must be given the window set as its write listener when it is created; without
    // it an edit typed there could not reach the others.
    for (const auto& w : factory_.windows) EXPECT_EQ(w->writes, &windows_) << "slot " << w->spec.slot;
    ShowAll();
    Fake(5)->visible = false;
    Take();
    // Builds the log expected after an edit: the cache drops come first, for all memory windows,
    // then the reads in the usual order without the skipped slots. Window 26 has no skip test
    // because no case here hides it or writes from it.
    auto expected = [](std::initializer_list<int> skipped) {
        // Capturing the list copies only its view, not its elements. That holds because the lambda
        // is used within the call to expected, while the caller's list still exists.
        const auto skip = [skipped](int s) { return std::find(skipped.begin(), skipped.end(), s) != skipped.end(); };
        std::vector<std::string> out;
        for (int s = 0; s < nwb::kMemoryWindowCount; ++s) out.push_back(std::to_string(s) + ":Reload");
        for (int s : {13, 22, 19, 20, 21, 12, 15, 17, 18, 28, 29, 30, 31, 32, 40, 41, 33, 34, 35, 36, 37, 38, 39, 27, 24})
            if (!skip(s)) out.insert(out.end(), {std::to_string(s) + ":Refresh", std::to_string(s) + ":Valid"});
        if (!skip(25)) out.push_back("25:UpdateValues");
        out.push_back("26:SetText");
        if (!skip(14)) out.insert(out.end(), {"14:Refresh", "14:Valid"});
        for (int s = 0; s < nwb::kMemoryWindowCount; ++s)
            if (!skip(s)) out.insert(out.end(), {std::to_string(s) + ":RefreshView", std::to_string(s) + ":Valid"});
        if (!skip(16)) out.push_back("16:RefreshValues");
        if (!skip(42)) out.insert(out.end(), {"42:Refresh", "42:Valid"});
        return out;
    };
    // A watch value: no window wrote it, all read (the hidden memory window only drops its cache).
    windows_.RefreshAfterValueEdit();
    EXPECT_EQ(Take(), expected({5}));
    // A register window's edit, and a memory window's: the writer shows its own write already.
    Fake(22)->writes->RefreshAfterTargetWrite(Fake(22));
    EXPECT_EQ(Take(), expected({5, 22}));
    Fake(4)->writes->RefreshAfterTargetWrite(Fake(4));
    // Window 4 still appears with "4:Reload", as its cache is dropped like the others, but it gets
    // no RefreshView or Valid.
    EXPECT_EQ(Take(), expected({4, 5}));
    // Whatever the session flags say: the stop refresh waits for a session, a write has one.
    host_.debugging = false;
    windows_.RefreshAfterTargetWrite(Fake(14));
    EXPECT_EQ(Take(), expected({5, 14}));
}

TEST_F(FrameWindows, GroupOperationsReachEveryWindow) {
    CreateAllSlots();
    Fake(4)->visible = true;
    Take();
    windows_.ClearDebugWindowValues();
    // One entry per window is expected, including the hidden ones; only slot 4 is visible here.
    EXPECT_EQ(Take().size(), factory_.windows.size());
    windows_.SetDebugWindowsOffline(true);
    for (auto& w : factory_.windows) EXPECT_TRUE(w->offline);
    Take();
    // Values valid: only the visible ones.
    windows_.SetDebugWindowsValuesValid(true);
    EXPECT_EQ(Take(), std::vector<std::string>{"4:Valid"});
}

// The OTP menu's memory downloads run the Download command of the program-memory window (slot 0)
// and of the character-generator window (slot 6); without the window nothing runs.
TEST_F(FrameWindows, MemoryDownloadsRunTheirWindowsDownloadCommand) {
    windows_.DownloadIntoMemoryWindow(nwb::slot::kCodeMemory);
    EXPECT_TRUE(Take().empty());
    CreateAllSlots();
    Take();
    windows_.DownloadIntoMemoryWindow(nwb::slot::kCodeMemory);
    windows_.DownloadIntoMemoryWindow(nwb::slot::kCharGenerator);
    EXPECT_EQ(Take(), (std::vector<std::string>{"0:DownloadFile", "6:DownloadFile"}));
}

TEST_F(FrameWindows, TogglesShowHideAndGoOfflineAsTheTargetAllows) {
    CreateAllSlots();
    // The first three flags describe the target. The other three say whether a bar, a memory
    // window and a bar toggled with a false second argument must then go offline.
    struct Case {
        bool debugRun, halted, otp;
        bool barOffline, memoryOffline, xtensaOffline;
    };
    // In these rows a bar goes offline unless the run is a debug run, halted and without OTP. A
    // memory window ignores the debug-run flag: the third row keeps it online. The bar toggled
    // with false ignores OTP: the fourth row keeps it online.
    const Case cases[] = {
        {true, true, false, false, false, false},
        {true, false, false, true, true, true},
        {false, true, false, true, false, true},
        {true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        host_.debugRun = c.debugRun;
        host_.halted = c.halted;
        host_.otp = c.otp;
        windows_.ToggleDebugBar(12);
        EXPECT_EQ(Fake(12)->offline, c.barOffline);
        windows_.ToggleMemoryWindow(0);
        EXPECT_EQ(Fake(0)->offline, c.memoryOffline);
        windows_.ToggleDebugBar(30, false);
        EXPECT_EQ(Fake(30)->offline, c.xtensaOffline);
        windows_.ToggleWatchWindow();
        EXPECT_EQ(Fake(16)->offline, c.barOffline);
        // Toggling a second time hides the windows again, so each row starts from the same hidden
        // state.
        windows_.ToggleDebugBar(12);
        windows_.ToggleMemoryWindow(0);
        windows_.ToggleDebugBar(30, false);
        windows_.ToggleWatchWindow();
    }
    // A bar shown is refreshed at once; hidden it is not.
    host_.debugRun = host_.halted = true;
    host_.otp = false;
    Take();
    windows_.ToggleDebugBar(12);
    // The values are marked not valid before the refresh, so the window does not present old
    // numbers as current while it is being read.
    EXPECT_EQ(Take(), (std::vector<std::string>{"12:Online", "12:Show", "12:NotValid", "12:Refresh"}));
    windows_.ToggleDebugBar(12);
    // Hiding also updates the offline state and marks the values not valid, but it reads nothing
    // from the target.
    EXPECT_EQ(Take(), (std::vector<std::string>{"12:Online", "12:Hide", "12:NotValid"}));
    // The memory toggle reads the shown window, then every visible memory window.
    windows_.ToggleMemoryWindow(2);
    // RefreshView appears twice: once for the window just shown and once from the pass over the
    // visible memory windows, which then marks it valid. Slot 0 was hidden again by the loop, so
    // it does not appear.
    EXPECT_EQ(Take(), (std::vector<std::string>{"2:Online", "2:Show", "2:NotValid", "2:RefreshView", "2:RefreshView",
                                                "2:Valid"}));
    // The call stack is filled when stopped, then shown; the C watch is updated when shown.
    windows_.ToggleCallStackWindow();
    EXPECT_EQ(Take(), (std::vector<std::string>{"26:SetText", "26:Show"}));
    host_.halted = false;
    windows_.ToggleCallStackWindow();
    EXPECT_EQ(Take(), (std::vector<std::string>{"26:Hide"}));
    windows_.ToggleCSymbolWatchWindow();
    // The host is no longer halted at this point, and the update still runs after the show.
    EXPECT_EQ(Take(), (std::vector<std::string>{"25:Show", "25:UpdateValues"}));
}

TEST_F(FrameWindows, CommandsToggleTheirWindowAndAnswerTheirState) {
    windows_.RestoreDebugWindows(AllWindows(9));
    nwb::CommandState state;
    // Asserted, because state means something only when the command was recognised. Command 33031
    // belongs to slot 26.
    ASSERT_TRUE(windows_.QueryCommand(33031, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    EXPECT_TRUE(windows_.OnCommand(33031));
    EXPECT_TRUE(Fake(26)->visible);
    ASSERT_TRUE(windows_.QueryCommand(33031, state));
    EXPECT_TRUE(state.checked);
    EXPECT_TRUE(windows_.IsDebugWindowVisible(33031));
    host_.debugging = false;
    ASSERT_TRUE(windows_.QueryCommand(33032, state));
    // Enabled follows the debug session: the same window set answers false as soon as debugging is
    // off.
    EXPECT_FALSE(state.enabled);
    // A command whose window the device lacks does nothing; toggles work while the target runs.
    host_.halted = false;
    // The return value says that the command belongs to the table, not that a window was toggled.
    // For 33036 below, which is not in it, both calls answer false.
    EXPECT_TRUE(windows_.OnCommand(32927));
    EXPECT_FALSE(windows_.IsDebugWindowVisible(32927));
    EXPECT_TRUE(windows_.OnCommand(32809));
    EXPECT_TRUE(Fake(16)->visible);
    // The window opens even though the target is running, but it opens offline.
    EXPECT_TRUE(Fake(16)->offline);
    EXPECT_FALSE(windows_.OnCommand(33036));
    EXPECT_FALSE(windows_.QueryCommand(33036, state));
    // Every command of the table reaches its window.
    windows_.DestroyDebugWindows();
    CreateAllSlots();
    for (int s = 0; s < nwb::kDebugWindowCount; ++s) {
        // Some slots stay empty even after CreateAllSlots, and those are passed over.
        if (!windows_.Window(s)) continue;
        EXPECT_TRUE(windows_.OnCommand(nwb::CommandOfSlot(s)));
        EXPECT_TRUE(Fake(s)->visible) << s;
    }
}

TEST_F(FrameWindows, ConfigurePushesTheDeviceLayout) {
    CreateAllSlots();
    // The values below differ from one another, so a start or length pushed to the wrong window
    // shows up as a wrong number.
    host_.device.addressMode = 1;
    host_.device.programLength = 0x2000;
    host_.device.familyProgramLength = 0x1000;
    host_.device.cgRomSize = 0x800;
    host_.device.scratchStart = 0x20;
    host_.device.scratchLength = 0x60;
    host_.device.eepromStart = 0x4000;
    host_.device.eepromSize = 64;
    host_.device.emulatorXDataStart = 0x8000;
    host_.device.emulatorXDataLength = 0x400;
    host_.device.xDataStart = 0x9000;
    host_.device.xDataLength = 0x100;
    host_.device.registerFileLength = 0x80;
    struct Case {
        bool romless, fixed;
        uint32_t xDataLength, programLength;
        std::optional<uint32_t> base, length;
    };
    // Normally the base is the program length and the length is what remains up to 0x10000:
    // 0x10000 - 0x2000 = 0xE000. A romless device starts at 0 and a fixed start uses xDataStart,
    // both with xDataLength. With 0x20000 the plain unsigned subtraction would wrap to 0xFFFF0000,
    // so 0 is expected.
    const Case cases[] = {
        {false, false, 0x100, 0x2000, 0x2000, 0xE000},
        {true, false, 0x100, 0x2000, 0, 0x100},
        {false, true, 0x100, 0x2000, 0x9000, 0x100},
        {false, false, 0, 0x2000, 0x1000, 0},         // base from the family row, length 0
        {false, false, 0x100, 0x10000, 0x10000, 0},   // no 4 GB wrap
        {false, false, 0x100, 0x20000, 0x20000, 0},
    };
    for (const Case& c : cases) {
        host_.device.romless = c.romless;
        host_.device.fixedXStart = c.fixed;
        host_.device.xDataLength = c.xDataLength;
        host_.device.programLength = c.programLength;
        windows_.ConfigureDebugWindows();
        // Slots 5 and 11 are given the same range in each case.
        for (int s : {5, 11}) {
            EXPECT_EQ(Fake(s)->base, c.base) << s << " romless " << c.romless << " fixed " << c.fixed;
            EXPECT_EQ(Fake(s)->length, c.length) << s;
        }
        // The code views take the full program length, even above 0x10000, where the external data
        // range is already empty.
        EXPECT_EQ(Fake(0)->length, c.programLength);
        EXPECT_EQ(Fake(1)->length, c.programLength);
    }
    for (int s = 0; s < nwb::kMemoryWindowCount; ++s) {
        EXPECT_EQ(Fake(s)->addressMode, 1);
        EXPECT_EQ(Fake(s)->cellSize, 2);
    }
    EXPECT_EQ(Fake(6)->length, 0x800u);
    EXPECT_EQ(Fake(8)->base, 0x20u);
    EXPECT_EQ(Fake(8)->length, 0x60u);
    EXPECT_EQ(Fake(9)->base, 0x4000u);
    EXPECT_EQ(Fake(9)->length, 64u);
    EXPECT_EQ(Fake(7)->base, 0x8000u);
    EXPECT_EQ(Fake(7)->length, 0x400u);
    EXPECT_EQ(Fake(4)->length, 0x80u);
    host_.device.addressMode = 0;
    windows_.ConfigureDebugWindows();
    // The cell size depends on the address mode: 2 digits in mode 1 above, 4 digits in mode 0.
    EXPECT_EQ(Fake(3)->cellSize, 4);
}

}  // namespace

namespace {

// The debug commands' disassembly face reaches the view of slot 1: the binding (also for a view
// made after it came), its range and visibility, the PC after a stop, and the toggle that opens
// it on the PC once the memory windows were refreshed.
TEST_F(FrameWindows, TheDisassemblyFaceDrivesTheViewOfSlotOne) {
    // Starting values that differ from the later expectations (0, 0x2000 and false), so the test
    // sees that all three results are really written.
    uint32_t start = 1, size = 1;
    bool visible = true;
    EXPECT_FALSE(windows_.DisassemblyWindow(start, size, visible)) << "no view yet";
    windows_.ShowPcInDisassembly(5, 0);
    // Merely a distinct non-null address. It is passed along and compared, and must not be
    // dereferenced, because no such object exists behind it.
    auto* binding = reinterpret_cast<nwb::NrDisassembly*>(&start);
    windows_.SetDisassemblyBinding(binding);
    windows_.CreateWindowOfSlot(nwb::slot::kCodeMemory);
    windows_.CreateWindowOfSlot(nwb::slot::kDisassembly);
    EXPECT_EQ(Fake(nwb::slot::kDisassembly)->binding, binding);
    windows_.SetDisassemblyBinding(nullptr);
    EXPECT_EQ(Fake(nwb::slot::kDisassembly)->binding, nullptr);
    EXPECT_EQ(Fake(nwb::slot::kCodeMemory)->binding, nullptr) << "the dump of code memory lists nothing";
    // Only the length is set, so the start reported below is the 0 that the fake gives for a
    // missing base.
    Fake(nwb::slot::kDisassembly)->length = 0x2000;
    ASSERT_TRUE(windows_.DisassemblyWindow(start, size, visible));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(size, 0x2000u);
    EXPECT_FALSE(visible);
    Take();
    windows_.ShowDisassemblyWindow();
    EXPECT_TRUE(Fake(nwb::slot::kDisassembly)->visible);
    // The jump to the PC comes last. Earlier it would be followed by the refreshes of the memory
    // windows, which include this view.
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:Online", "1:Show", "1:NotValid", "1:RefreshView", "1:RefreshView",
                                                "1:Valid", "1:ShowCurrentPcAddress"}));
    // Unlike a toggle, a second call does not hide the view; it leaves an open one untouched and
    // does not even move it to the PC.
    windows_.ShowDisassemblyWindow();
    EXPECT_TRUE(Take().empty()) << "shown already";
    windows_.ShowPcInDisassembly(0x123, 1);
    windows_.ShowPcInDisassembly(0x124, 0);
    // 0x123 is 291 and 0x124 is 292. The second argument arrives as the only-if-visible flag: 1
    // gives the suffix and 0 does not.
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:ShowCodeAddress 291 visible", "1:ShowCodeAddress 292"}));
}

}  // namespace
