// The frame's Find in Files, Options, Customize, help, New Window and READ
// commands, headless, with the real Find worker.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/scratch_folder.h"
#include "fakes.h"
#include "project_frame.h"
#include "ide/project/help.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/find_dialog_state.h"
#include "ide/shell/main_frame.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/tools_commands.h"
#include "ide/shell/tools_dialogs.h"

namespace {

namespace fs = std::filesystem;
using nwb::CMainFrame;
using nwb::FindParameters;
using nwb::NrFindInFileDlgState;
using nwb::PaneKind;
using nwb::Worker;

// Answers the frame's dialogs from a script and records the calls. Without a find script, Find in
// Files behaves as cancelled; Options is cancelled until optionsOk is set.
class ScriptedToolsDialogs : public nwb::ToolsDialogs {
public:
    bool RunFindInFiles(NrFindInFileDlgState& dialog) override {
        // Copied before the script runs, so shown holds the values the dialog opened with, not
        // what OnOK made of them.
        shown.push_back(dialog.values);
        return find ? find(dialog) : false;
    }
    bool RunOptions(nwb::NrFileTypeGroups&) override {
        ++options;
        return optionsOk;
    }
    void RunCustomize() override { ++customize; }
    std::function<bool(NrFindInFileDlgState&)> find;
    std::vector<FindParameters> shown;
    int options = 0;
    bool optionsOk = false;
    int customize = 0;
};

// Wires a frame to fakes, a scratch profile and a queue that the test pumps by hand. Members are
// built in declaration order: profile needs the scratch path, app needs profile, and frame takes
// ui, dispatcher and profile. As the last member, frame is destroyed first, while the fakes it
// points to still exist.
class ToolsCommandsTest : public ::testing::Test {
protected:
    ToolsCommandsTest()
        : scratch("nwb-tools-"),
          profile((scratch.path() / "profile.ini").string()),
          app(profile),
          frame(ui, dispatcher, profile, scratch.path().string() + "/") {
        frame.AttachWindow(&window);
        frame.SetDocuments(&docs);
        // The notification posts a Drain instead of draining on the spot, so text reaches the
        // panes when the test pumps the dispatcher, on the test's own thread.
        frame.GetOutputBar().Attach(&panes, [this] { dispatcher.Post([this] { frame.GetOutputBar().Drain(); }); });
        frame.GetOutputBar().Create();
        frame.ToolsCommands().SetDialogs(&dialogs);
        frame.ToolsCommands().SetApplication(&app);
    }
    // The destructor body runs before the members go, so the callback that captured this is
    // dropped while the dispatcher and panes are still alive.
    ~ToolsCommandsTest() override { frame.GetOutputBar().Detach(); }

    // The dialog answers OK with the given values.
    void AcceptWith(const FindParameters& p) {
        // The values are captured by copy because the script runs later, when the command opens
        // the dialog. OnOK returns a message when it refuses the input, so having no value means
        // accepted.
        dialogs.find = [p](NrFindInFileDlgState& d) {
            d.InitDialog();
            return !d.OnOK(p, nwb::IsExistingFolder).has_value();
        };
    }
    // Pumps first, since the drains posted by the output bar have not run until then. After a
    // search, call WaitForFind before this, or the text may be incomplete.
    std::string FindPane() {
        dispatcher.Pump(0);
        return panes.text[PaneKind::Find];
    }
    void WaitForFind() { frame.WaitForWorkers({Worker::Find}); }

    ScratchFolder scratch;
    shelltest::ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile;
    nwb::CNwbApp app;
    shelltest::FakeWindow window;
    shelltest::FakeDocuments docs;
    shelltest::TextPanes panes;
    ScriptedToolsDialogs dialogs;
    // Declared last on purpose: see the order of construction and destruction above.
    CMainFrame frame;
};

// With no project open the folder falls back to the current directory, and the search text comes
// from the application object.
TEST_F(ToolsCommandsTest, DefaultsSelectionAndSharedSearchText) {
    app.SetSearchText("shared");
    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);  // cancelled
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].folder, fs::current_path().string());
    EXPECT_EQ(dialogs.shown[0].fileTypes, "*.s;*.asm;*.c;*.h;*.inc");
    EXPECT_EQ(dialogs.shown[0].findWhat, "shared");
    EXPECT_FALSE(frame.IsWorkerRunning(Worker::Find));

    // A selection in the active view becomes the shared text, also when cancelled.
    ScratchFolder other("nwb-tools-sel-");
    shelltest::FakeDocuments selected;
    selected.selection = "picked";
    // A separate profile and application start without the text "shared" set above, so "picked"
    // can come from nowhere but the selection.
    platform::ProfileStore p2((other.path() / "p.ini").string());
    nwb::CNwbApp app2(p2);
    CMainFrame f2(ui, dispatcher, p2, other.path().string() + "/");
    f2.SetDocuments(&selected);
    f2.ToolsCommands().SetDialogs(&dialogs);
    f2.ToolsCommands().SetApplication(&app2);
    f2.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    // The dialogs object is shared by both frames and already holds the first frame's entry, hence
    // back().
    EXPECT_EQ(dialogs.shown.back().findWhat, "picked");
    EXPECT_EQ(app2.GetSearchText(), "picked");
}

TEST_F(ToolsCommandsTest, DefaultFolderIsTheOpenProjectsFolder) {
    const std::string program = scratch.path().string() + "/";
    // Goes into the folder that the fixture gave the frame as its program folder, before OnCreate
    // runs.
    fs::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
    fs::create_directories(program + "proj");
    const std::string path = shelltest::WriteTestWorkspace(ui, program, program + "proj/", "demo", {"main.s"});
    ASSERT_EQ(frame.OnCreate(), CMainFrame::kCreateOk);
    ASSERT_TRUE(frame.OpenProject(path));
    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].folder, frame.GetProjectFolder());
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_NE(frame.GetProjectFolder(), "");
}

TEST_F(ToolsCommandsTest, SearchRunsOnTheWorkerIntoTheFindPane) {
    std::ofstream(scratch.path() / "a.s") << "  ld init\n";
    // Must be gone afterwards: a new search replaces the pane's text instead of adding to it.
    panes.text[PaneKind::Find] = "old text";
    const std::string folder = scratch.path().string();
    AcceptWith({0, 0, 0, "*.s", folder, "init"});
    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    WaitForFind();
    EXPECT_EQ(FindPane(), "Searching for 'init'...\n" + folder + "/a.s(1):\t  ld init\n\n1 occurrence(s) have been found.\n");
    EXPECT_EQ(frame.ToolsCommands().History(), std::vector<std::string>{"init"});
    EXPECT_EQ(app.GetSearchText(), "init");
    // The next use shows the values of the last OK, and its history newest first.
    dialogs.find = [](NrFindInFileDlgState& d) {
        // The text "init" is both the current search text and a history entry, yet it is listed
        // once.
        auto list = d.InitDialog();
        EXPECT_EQ(list.items, (std::vector<std::string>{"init"}));
        return false;
    };
    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    EXPECT_EQ(dialogs.shown.back().fileTypes, "*.s");
}

// Stop mid-search and exit during a search, through the real worker: the
// worker waits in its read-failure box while the UI thread acts.
TEST_F(ToolsCommandsTest, StopMidSearchAndExitRefusedWhileItRuns) {
    const std::string folder = scratch.path().string();
    // Opening this file works, but reading from offset 0 hits an unmapped address and fails. The
    // link gives it a name that matches *.c.
    fs::create_symlink("/proc/self/mem", scratch.path() / "a.c");  // a read error: the worker's box
    std::ofstream(scratch.path() / "b.c") << "init\n";
    // Handshake between the two threads: the worker sets inBox and then spins until the test sets
    // release.
    std::atomic<bool> inBox{false}, release{false};
    std::atomic<int> workerNice{0};
    ui.onBox = [&](const std::string& text) {
        // Other boxes must return at once. The exit refusal is raised on the test's thread, the
        // one that sets release, so blocking there would hang the test.
        if (text.rfind("Failed reading file", 0) != 0) return;
        // The box is asked on the worker: it runs at the lowest priority.
        workerNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        // Set after workerNice is stored, so the test reads a finished value once it sees the
        // flag.
        inBox = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    AcceptWith({0, 0, 0, "*.c", folder, "init"});
    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    while (!inBox) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // On Linux the nice value belongs to the thread, which is why it is read by thread id; 19 is
    // the lowest priority.
    EXPECT_EQ(workerNice, 19);

    // The same command id turns into the stop command while the worker runs.
    auto state = frame.QueryCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "Stop F&ind in Files");
    EXPECT_FALSE(frame.CanExit());
    // The first box is the worker's read failure, the second the refusal to exit.
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, nwb::res::LoadString(nwb::res::IDS_TOOL_RUNNING_NO_EXIT));

    frame.OnCommand(nwb::res::ID_EDIT_FIND_IN_FILES);  // stops
    // Still one: the second use stopped the search and did not open the dialog.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    state = frame.QueryCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    EXPECT_FALSE(state.enabled);  // disabled while stopping
    // Has to come before the wait, as the worker cannot end while it spins in the box.
    release = true;
    WaitForFind();
    // No line for b.c although it contains a match: the stop takes effect before that file is
    // reported.
    EXPECT_EQ(FindPane(), "Searching for 'init'...\nCanceling current operation...\n\nTool execution cancel by user.\n");
    state = frame.QueryCommand(nwb::res::ID_EDIT_FIND_IN_FILES);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "F&ind in Files...");
    EXPECT_TRUE(frame.CanExit());
}

TEST(FindDialogState, FindButtonEnablingTable) {
    struct Case {
        const char *what, *folder, *types;
        // The combo whose selection is changing; its own text is ignored and the other two must be
        // filled. So an empty find text passes with FindWhat, but an empty folder still fails with
        // FileTypes.
        nwb::FindCombo changed;
        bool enabled;
    } cases[] = {
        {"x", "/f", "*.c", nwb::FindCombo::None, true},
        {"", "/f", "*.c", nwb::FindCombo::None, false},
        {"x", "", "*.c", nwb::FindCombo::None, false},
        {"x", "/f", "", nwb::FindCombo::None, false},
        // A combo's own text is not yet updated when its selection changes.
        {"", "/f", "*.c", nwb::FindCombo::FindWhat, true},
        {"x", "/f", "", nwb::FindCombo::FileTypes, true},
        {"", "/f", "", nwb::FindCombo::FileTypes, false},
        {"x", "", "", nwb::FindCombo::FileTypes, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NrFindInFileDlgState::FindEnabled(c.what, c.folder, c.types, c.changed), c.enabled)
            << "'" << c.what << "' '" << c.folder << "' '" << c.types << "'";
}

TEST(FindDialogState, HistoryOrderSelectionAndMissingFolder) {
    std::vector<std::string> history{"alpha", "Beta", "gamma"};
    FindParameters p{0, 0, 0, "*.c", "/", "be"};
    // The dialog keeps a pointer to this vector, so the new history assigned further down shows up
    // at the next InitDialog. The vector is stored oldest first, the reverse of the list.
    NrFindInFileDlgState dlg(p, &history);
    auto list = dlg.InitDialog();
    // Newest first, the dialog's own text on top; the first entry that begins
    // with it, ignoring case, is selected.
    EXPECT_EQ(list.items, (std::vector<std::string>{"be", "gamma", "Beta", "alpha"}));
    // "be" matches itself at the top, ahead of "Beta" at index 2.
    EXPECT_EQ(list.selected, 0);
    dlg.values.findWhat = "BE";
    list = dlg.InitDialog();
    EXPECT_EQ(list.items.front(), "BE");

    dlg.values.findWhat = "gam";
    history = {"gamma", "Gambit"};
    list = dlg.InitDialog();
    EXPECT_EQ(list.items, (std::vector<std::string>{"gam", "Gambit", "gamma"}));
    // Text that is already in the history moves to the top and is not listed twice.
    dlg.values.findWhat = "Gambit";
    list = dlg.InitDialog();
    EXPECT_EQ(list.items, (std::vector<std::string>{"Gambit", "gamma"}));
    EXPECT_EQ(list.selected, 0);

    FindParameters missing{0, 0, 0, "*.c", "/no/such/folder", "gamma"};
    EXPECT_EQ(dlg.OnOK(missing, nwb::IsExistingFolder).value_or(""),
              "The folder  '/no/such/folder' does not exist. ");
    // The flags differ from those the dialog was built with, so the Result check shows that the
    // accepted values replaced the old ones.
    FindParameters ok{1, 1, 1, "*.c", "/", "gamma"};
    EXPECT_FALSE(dlg.OnOK(ok, nwb::IsExistingFolder));
    EXPECT_EQ(dlg.Result(), ok);
    // Searching for "gamma" moves it from oldest to newest, the end of the vector. CommitHistory
    // then leaves this order in the caller's vector.
    EXPECT_EQ(dlg.HistoryCopy(), (std::vector<std::string>{"Gambit", "gamma"}));
    dlg.CommitHistory();
    EXPECT_EQ(history, (std::vector<std::string>{"Gambit", "gamma"}));
}

TEST_F(ToolsCommandsTest, OptionsOkReloadsOnlyHeaderDocuments) {
    // C.H must be reloaded too: the extension is compared without regard to case.
    docs.docs = {{"/p/a.h"}, {"/p/b.c"}, {"/p/C.H"}};
    frame.OnCommand(nwb::res::ID_TOOLS_OPTIONS);
    EXPECT_EQ(dialogs.options, 1);
    EXPECT_TRUE(docs.reloaded.empty());  // cancelled
    dialogs.optionsOk = true;
    frame.OnCommand(nwb::res::ID_TOOLS_OPTIONS);
    EXPECT_EQ(docs.reloaded, (std::vector<std::string>{"/p/a.h", "/p/C.H"}));
}

TEST_F(ToolsCommandsTest, FrameCommandsHelpNewWindowReadAndCustomize) {
    for (unsigned id : {57666u, 57668u, 57669u, 57670u, 32845u}) {
        EXPECT_TRUE(frame.QueryCommand(id).enabled) << id;
        // Cleared for each id so that the count below covers this command alone.
        ui.boxes.clear();
        // The command counts as handled even when the help file is not found.
        EXPECT_TRUE(frame.OnCommand(id));
        ASSERT_EQ(ui.boxes.size(), 1u) << id;
        EXPECT_EQ(ui.boxes[0].text, nwb::kHelpFileNotFound);
    }
    EXPECT_FALSE(frame.QueryCommand(nwb::res::ID_WINDOW_NEW).enabled);
    EXPECT_TRUE(frame.QueryCommand(nwb::res::ID_TOOLS_OPTIONS).enabled);
    EXPECT_TRUE(frame.QueryCommand(nwb::res::ID_TOOLS_CUSTOMIZE).enabled);
    frame.OnCommand(nwb::res::ID_TOOLS_CUSTOMIZE);
    EXPECT_EQ(dialogs.customize, 1);

    EXPECT_FALSE(frame.QueryCommand(nwb::res::ID_INDICATOR_READ).enabled);  // no document
    // Both documents stay open while active moves from the first to the second, whose last flag is
    // set; READ follows the active document.
    docs.docs = {{"/p/a.s"}, {"/p/ro.s", false, false, true}};
    docs.active = 0;
    EXPECT_FALSE(frame.QueryCommand(nwb::res::ID_INDICATOR_READ).enabled);
    docs.active = 1;
    EXPECT_TRUE(frame.QueryCommand(nwb::res::ID_INDICATOR_READ).enabled);
}

}  // namespace
