/*
 * Runs the editor view's breakpoint and line marker logic without a window, along with some of its
 * text helpers and the main frame's question about documents changed on disk. The view tests move
 * a plain caret variable, toggle, and then compare places that must agree: the line states, the
 * breakpoint list behind the debug access and its count. Carets are 0-based while the list and the
 * marks hold 1-based lines, so caret 5 appears as 6 in the expected values. The last test swaps
 * the fake list for the debug command group's own and expects the same limit and the same survival
 * of entries after a view is destroyed.
 */
#include "ide/shell/edit_view_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/shell_dialogs.h"
#include "ide/shell/source_document.h"
#include "platform/profile_store.h"

namespace {

using nwb::CNrREditViewLogic;

// The frame's breakpoint list as the view sees it: entries by path, a limit.
class FakeDebug : public nwb::EditorDebugAccess {
public:
    bool CanEditBreakpoints() override { return canEdit; }
    int GetMaxBreakpoints() override { return limit; }
    int GetBreakpointCount() override { return count; }
    // The count is stored apart from the list and changes only here, so a test can see whether the
    // view keeps it in step with the entries.
    void SetBreakpointCount(int c) override { count = c; }
    // An unknown path gets an empty entry from operator[], so a file without breakpoints yields an
    // empty vector.
    std::vector<int> BreakpointLines(const std::string& path) override { return list[path]; }
    uint32_t AddressFromLine(const std::string&, int line) override { return static_cast<uint32_t>(line * 4); }
    bool AddBreakpoint(const std::string& path, int line, uint32_t address) override {
        // Refuses before anything is recorded, so list and addresses stay as they were.
        if (refuse) return false;
        list[path].push_back(line);
        addresses.push_back(address);
        return true;
    }
    void RemoveBreakpoint(const std::string& path, int line, uint32_t) override {
        auto& v = list[path];
        // Takes out every entry equal to line and keeps the order of the rest: {2, 6, 10} without
        // 6 is {2, 10}. A line that is not there changes nothing.
        v.erase(std::remove(v.begin(), v.end(), line), v.end());
    }
    bool HasMmuManager() override { return false; }
    bool IsDebugging() override { return false; }
    bool IsTraceIntoMmuManager() override { return false; }
    void ToggleTraceIntoMmuManager() override {}

    bool canEdit = true;
    bool refuse = false;  // the list refuses every line (no line information of the file)
    int limit = 3;
    int count = 0;
    std::map<std::string, std::vector<int>> list;
    // Grows with each accepted breakpoint and keeps its entries when one is removed.
    std::vector<uint32_t> addresses;
};

class EditViewLogicTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration below, not of this list, so ui, dialogs,
    // debug and doc must stay declared before the view that receives them. Destruction runs in
    // reverse, so the view goes first.
    EditViewLogicTest()
        : scratch("nwb-view-"), profile((scratch.path() / "p.ini").string()),
          doc(profile, ui, dialogs, ""), view(doc, ui, &debug) {
        // Fifty lines make 0 to 49 the valid 0-based lines; 50 is the first one outside.
        std::vector<nwb::SourceLine> lines(50, {"nop", "\n"});
        doc.GetEdit().SetLines(lines);
        // The path is the key of the breakpoint list, so it is set before the view's initial
        // update.
        doc.SetPathName((scratch.path() / "a.s").string(), false);
        view.caretLine0 = [this] { return caret; };
        view.moveCaret = [this](int l) { caret = l; };
        view.repaintViews = [this] { ++repaints; };
        view.OnInitialUpdate();
    }
    // The result is dereferenced without a test, so line0 must be a line of the text.
    uint8_t State(int line0) { return *view.GetLineState(line0); }
    ScratchFolder scratch;
    platform::ProfileStore profile;
    shelltest::ScriptedUi ui;
    nwb::NoShellDialogs dialogs;
    FakeDebug debug;
    nwb::CNwbDoc doc;
    CNrREditViewLogic view;
    int caret = 0;
    int repaints = 0;
};

TEST_F(EditViewLogicTest, TogglesStopAtTheLimitWithString125AndClearingIsAlwaysAllowed) {
    for (int line : {1, 5, 9}) {
        caret = line;
        view.ToggleBreakpointAtCaret();
    }
    EXPECT_EQ(debug.count, 3);
    EXPECT_EQ(debug.list[doc.GetPathName()], (std::vector<int>{2, 6, 10}));
    EXPECT_EQ(debug.addresses, (std::vector<uint32_t>{8, 24, 40}));
    caret = 20;
    view.ToggleBreakpointAtCaret();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Only 3 breakpoints allowed for Vexi!");
    EXPECT_FALSE(State(20) & nwb::kLineBreakpoint);
    // Caret 5 already has a mark, so this toggle clears it while the count still stands at the
    // limit; only additions are held back.
    caret = 5;
    view.ToggleBreakpointAtCaret();
    EXPECT_EQ(debug.count, 2);
    EXPECT_EQ(debug.list[doc.GetPathName()], (std::vector<int>{2, 10}));
}

TEST_F(EditViewLogicTest, ALineTheListRefusesKeepsNoMarkAndNoCount) {
    caret = 4;
    // One accepted breakpoint comes first, so that the refusal can be checked against a mark and a
    // count that must survive it.
    view.ToggleBreakpointAtCaret();
    debug.refuse = true;
    // Counted from here to leave out the repaints of the first toggle; the check below needs at
    // least two more.
    const int before = repaints;
    caret = 6;
    view.ToggleBreakpointAtCaret();
    EXPECT_FALSE(State(6) & nwb::kLineBreakpoint);
    EXPECT_TRUE(State(4) & nwb::kLineBreakpoint);
    EXPECT_EQ(view.BreakpointMarks(), std::vector<int>{5});
    EXPECT_EQ(debug.count, 1);
    EXPECT_GT(repaints, before + 1) << "the mark shown, then taken away";
}

TEST_F(EditViewLogicTest, F9DoesNothingWhileTheListMayNotBeEdited) {
    debug.canEdit = false;
    caret = 3;
    view.OnToggleKey();
    EXPECT_FALSE(State(3) & nwb::kLineBreakpoint);
    debug.canEdit = true;
    // Same caret as before: only the permission has changed, so it was the permission that held
    // the first key press back.
    view.OnToggleKey();
    EXPECT_TRUE(State(3) & nwb::kLineBreakpoint);
}

TEST_F(EditViewLogicTest, MarksStayOnLineNumbersAndComeBackFromTheList) {
    caret = 10;
    view.ToggleBreakpointAtCaret();
    // Lines inserted above: the state array grows at the end, the mark keeps its number.
    std::vector<nwb::SourceLine> lines(55, {"nop", "\n"});
    doc.GetEdit().SetLines(lines);
    view.SyncLineStateCount();
    EXPECT_TRUE(State(10) & nwb::kLineBreakpoint);
    // Closing keeps the list; a new view of the file takes its marks from it.
    view.OnDestroy();
    // A second document has line states of its own, so the mark found in it can only come from the
    // breakpoint list.
    nwb::CNwbDoc again(profile, ui, dialogs, "");
    again.GetEdit().SetLines(lines);
    again.SetPathName(doc.GetPathName(), false);
    CNrREditViewLogic reopened(again, ui, &debug);
    reopened.OnInitialUpdate();
    EXPECT_EQ(reopened.BreakpointMarks(), std::vector<int>{11});
    // SetBreakpointMark leaves the list alone; lines past the end are ignored.
    reopened.SetBreakpointMark(2, true);
    reopened.SetBreakpointMark(500, true);
    EXPECT_EQ(reopened.BreakpointMarks(), (std::vector<int>{3, 11}));
    EXPECT_EQ(debug.list[doc.GetPathName()], std::vector<int>{11});
    reopened.SyncBreakpoints();
    // The order shows that 11 kept its place and the missing 3 was appended; rebuilding the list
    // in the order of the marks would put 3 first.
    EXPECT_EQ(debug.list[doc.GetPathName()], (std::vector<int>{11, 3}));
    reopened.RemoveAllBreakpoints();
    EXPECT_TRUE(reopened.BreakpointMarks().empty());
    EXPECT_TRUE(debug.list[doc.GetPathName()].empty());
    EXPECT_EQ(debug.count, 0);
}

TEST_F(EditViewLogicTest, ShowLineMarkerRules) {
    view.SetMarkMode(nwb::kMarkCurrentStatement);
    view.ShowLine(10);
    view.ShowLine(20);
    EXPECT_FALSE(State(10) & nwb::kLineCurrentStatement);
    EXPECT_TRUE(State(20) & nwb::kLineCurrentStatement);
    EXPECT_EQ(caret, 20);
    // A Build line's position marker adds to the current statement.
    view.SetMarkMode(nwb::kMarkPosition);
    // The two markers are separate bits, so each mode replaces its own marker and leaves the other
    // where it is.
    view.ShowLine(5);
    EXPECT_TRUE(State(5) & nwb::kLinePositionMarker);
    EXPECT_TRUE(State(20) & nwb::kLineCurrentStatement);
    view.ShowLine(7);
    EXPECT_FALSE(State(5) & nwb::kLinePositionMarker);
    // Outside the text: ignored.
    view.ShowLine(-1);
    view.ShowLine(50);
    EXPECT_EQ(caret, 7);
    // A renamed document's marker is not this view's to clear.
    doc.SetPathName((scratch.path() / "b.s").string(), false);
    view.ClearPositionMarker();
    EXPECT_TRUE(State(7) & nwb::kLinePositionMarker);
}

TEST(GutterTest, BitmapsByBitsAndCaretPaneForms) {
    struct Case {
        uint8_t state;
        int bitmap;
    } cases[] = {{0, 0}, {0x08, 194}, {0x10, 195}, {0x18, 196}, {0x20, 197}, {0x28, 198}, {0x30, 199}, {0x38, 200}};
    // From 0x08 on, the bitmap is 193 plus the state divided by 8: 0x28 gives 193 + 5 = 198. State
    // 0 gives 0. The cast to int makes a failure print a number and not a character.
    for (const Case& c : cases) EXPECT_EQ(nwb::GutterBitmap(c.state), c.bitmap) << int(c.state);
    EXPECT_EQ(nwb::GutterMarkText(0x28), "breakpoint, current statement");
    EXPECT_EQ(nwb::LineColText(9999, 0), "Line 9999 Col 1");
    EXPECT_EQ(nwb::LineColText(10000, 0), "Ln 10000 Col 1");
}

// Spaces that Tab inserts when tabs are not kept: to the next multiple of
// the tab size, counting a tab before the caret to its stop and a surrogate
// pair as one column.
TEST(TabStopTest, SpacesReachTheNextTabStop) {
    // In "a\tb" with size 3, a ends at column 1, the tab reaches 3, b ends at 4, and the stop at 6
    // needs 2 spaces. A caret already on a stop gets a full tab, as "abcd" shows, and size 0
    // behaves like size 1.
    struct Case {
        std::u16string before;
        int tabSize;
        int spaces;
    } cases[] = {{u"", 4, 4}, {u"ab", 4, 2}, {u"abcd", 4, 4}, {u"\tx", 4, 3}, {u"a\tb", 3, 2},
                 {u"\U0001F600", 4, 3}, {u"abc", 1, 1}, {u"abc", 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(nwb::SpacesToNextTabStop(c.before, c.tabSize), c.spaces) << c.before.size() << " " << c.tabSize;
}

TEST(DocumentCheckTest, ChangedDocumentsAreAskedAboutAndReopenedOnYes) {
    ScratchFolder scratch("nwb-check-");
    platform::ProfileStore profile((scratch.path() / "p.ini").string());
    shelltest::ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    nwb::CMainFrame frame(ui, dispatcher, profile, scratch.path().string() + "/");
    shelltest::FakeDocuments docs;
    // The third document has no path and must not lead to a question.
    docs.docs = {{"/a.s"}, {"/b.s"}, {""}};
    docs.openable = {{"/a.s", true}, {"/b.s", true}};
    docs.changed = {"/a.s", "/b.s"};
    frame.SetDocuments(&docs);
    std::vector<std::string> reopened;
    // Notes the path, then lets the fake add the document to its list again.
    frame.SetDocumentOpener([&](const std::string& p) {
        reopened.push_back(p);
        return docs.Open(p);
    });
    // Taken in the order of the questions: Yes for /a.s, No for /b.s, so only /a.s may be
    // reopened.
    ui.answers = {nwb::MsgAnswer::Yes, nwb::MsgAnswer::No};
    frame.CheckDocumentsOnDisk();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text,
              "/a.s\n\nThis file has been modified outside of NWB.\nDo you want to reload it?\n");
    EXPECT_EQ(ui.boxes[0].buttons, nwb::MsgButtons::YesNo);
    EXPECT_EQ(reopened, std::vector<std::string>{"/a.s"});
    // Nothing changed since: nothing asked; a suppressed focus check runs nothing.
    frame.CheckDocumentsOnDisk();
    docs.changed = {"/b.s"};
    frame.SetFocusCheckSuppressed(true);
    frame.OnSetFocus();
    EXPECT_EQ(ui.boxes.size(), 2u);
    frame.SetFocusCheckSuppressed(false);
    // The suppressed check did not use up the change of /b.s, so the same focus event now finds it
    // and brings the third box.
    frame.OnSetFocus();
    EXPECT_EQ(ui.boxes.size(), 3u);
    // docs is declared after frame and so destroyed before it; the frame must let go of the
    // pointer first.
    frame.SetDocuments(nullptr);
}

// Under a dialog's loop (a Go To of the view the reload would close) the check asks nothing; it
// is asked once the loops have returned, once however often it came meanwhile.
TEST(DocumentCheckTest, UnderADialogsLoopTheCheckWaitsForItsEnd) {
    ScratchFolder scratch("nwb-checkloop-");
    platform::ProfileStore profile((scratch.path() / "p.ini").string());
    shelltest::ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    shelltest::FakeWindow window;
    nwb::CMainFrame frame(ui, dispatcher, profile, scratch.path().string() + "/");
    frame.AttachWindow(&window);
    shelltest::FakeDocuments docs;
    docs.docs = {{"/a.s"}};
    docs.openable = {{"/a.s", true}};
    docs.changed = {"/a.s"};
    frame.SetDocuments(&docs);
    window.modal = true;
    frame.CheckDocumentsOnDisk();
    // A second trigger inside the same loop; together the two may lead to only one box later.
    frame.OnSetFocus();
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(docs.docs.size(), 1u);
    // Cleared before the held tasks run, as the window would otherwise still report a modal loop
    // to them.
    window.modal = false;
    window.LoopsReturned();
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind from position 0 can only match at the very start, so this tests the beginning of the
    // text.
    EXPECT_EQ(ui.boxes[0].text.rfind("/a.s\n", 0), 0u);
    frame.SetDocuments(nullptr);
}

}  // namespace

#include "ide/debug/commands/null_debug_views.h"
#include "ide/shell/debug_editor_access.h"

namespace {

// The view's toggles against the debug command group's own list.
TEST(DebugGroupEditorAccessTest, TogglesReachTheGroupsListWithItsLimit) {
    ScratchFolder scratch("nwb-viewgroup-");
    platform::ProfileStore profile((scratch.path() / "p.ini").string());
    shelltest::ScriptedUi ui;
    nwb::NoShellDialogs dialogs;
    nwb::NullDebugViews views;
    nwb::QueueDispatcher dispatcher;
    nwb::NrDebugCommands group(ui, views, dispatcher);
    group.ProjectState().projectOpen = true;
    group.ProjectState().familyDebugger = true;
    group.ProjectState().maxBreakpoints = 3;
    nwb::DebugGroupEditorAccess access(group);
    // Stops the test here if the project state above does not permit editing, since the toggle key
    // would then do nothing.
    ASSERT_TRUE(access.CanEditBreakpoints());

    nwb::CNwbDoc doc(profile, ui, dialogs, "");
    doc.GetEdit().SetLines(std::vector<nwb::SourceLine>(20, {"nop", "\n"}));
    doc.SetPathName((scratch.path() / "a.s").string(), false);
    int caret = 0;
    CNrREditViewLogic view(doc, ui, &access);
    view.caretLine0 = [&] { return caret; };
    view.OnInitialUpdate();
    for (int line : {2, 4, 6, 8}) {
        caret = line;
        view.OnToggleKey();
    }
    EXPECT_EQ(group.Breakpoints().GetBreakpointCount(), 3);
    EXPECT_EQ(access.BreakpointLines(doc.GetPathName()), (std::vector<int>{3, 5, 7}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Only 3 breakpoints allowed for Vexi!");
    // Closing keeps them in the group's list; another view of the file shows them.
    view.OnDestroy();
    CNrREditViewLogic again(doc, ui, &access);
    // Both views share this document, whose line states still hold the first view's marks. Zeroing
    // all 20 lines makes sure that the marks found next come from the group's list.
    doc.LineStates().assign(20, 0);
    again.OnInitialUpdate();
    EXPECT_EQ(again.BreakpointMarks(), (std::vector<int>{3, 5, 7}));
    // Remove All clears the marks and the file's entries, and the count.
    again.RemoveAllBreakpoints();
    EXPECT_TRUE(access.BreakpointLines(doc.GetPathName()).empty());
    EXPECT_EQ(group.Breakpoints().GetBreakpointCount(), 0);
    group.Breakpoints().DeleteBreakpointFiles();
}

}  // namespace
