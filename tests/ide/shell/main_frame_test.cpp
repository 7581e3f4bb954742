/*
 * Drives the main frame with fakes standing in for the user, the window, the documents and the
 * connection, and checks creation, commands, paths, status panes, saved settings and exit. A test
 * first scripts the answers or states the fakes will give, then calls the frame, then reads what
 * the fakes recorded. Build and find workers are real threads that poll a flag, so the exit and
 * destruction tests depend on who raises that flag and when. Tests that need an open project share
 * one helper, which creates the frame before it opens the project.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
#include "common/scratch_folder.h"
#include "fakes.h"
#include "project_frame.h"
#include "ide/debug/connection/comm.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/main_frame.h"
#include "scripted_editor.h"

namespace {

using nwb::CMainFrame;
using nwb::MsgAnswer;
using nwb::Worker;
using shelltest::FakeConnection;
using shelltest::FakeDocuments;
using shelltest::FakeWindow;
using shelltest::ScriptedUi;


// Gives a test a frame wired to a fake window and fake documents, but not yet created: a test
// calls OnCreate itself or goes through OpenDemoProject. No connection is set, so a test that
// needs one passes its own FakeConnection.
class MainFrameTest : public ::testing::Test {
protected:
    // The frame takes its program folder with the closing slash, because file names are appended
    // straight to it. The profile lies in the same scratch folder, so settings written by a test
    // stay inside it.
    MainFrameTest()
        : scratch("nwb-frame-"),
          profile((scratch.path() / "profile.ini").string()),
          frame(ui, dispatcher, profile, scratch.path().string() + "/") {
        frame.AttachWindow(&window);
        frame.SetDocuments(&docs);
    }
    std::string Text(unsigned id) { return nwb::res::LoadString(id); }
    // Opens a small project of the shipped database in `f`, whose program folder is the scratch folder.
    void OpenDemoProject(CMainFrame& f, ScriptedUi& u, const std::string& folder = "p") {
        // The same folder the fixture gives its own frame. A test that passes another frame must
        // build it with this folder too, or the database copied here is not the one that frame
        // looks for.
        const std::string program = scratch.path().string() + "/";
        // copy_file throws when the target exists, and the exit table calls this helper once per
        // row with one scratch folder, so only the first call copies.
        if (!std::filesystem::exists(program + "norvanemcu.nvd"))
            std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        const std::string projects = program + folder + "/";
        std::filesystem::create_directories(projects);
        const std::string path = shelltest::WriteTestWorkspace(u, program, projects, "demo", {"main.s"});
        // A failed ASSERT here leaves only this helper; the calling test goes on. OnCreate comes
        // first because the project is opened against the database it loads, so callers must not
        // have created the frame already.
        ASSERT_EQ(f.OnCreate(), CMainFrame::kCreateOk);
        ASSERT_TRUE(f.OpenProject(path));
    }

    // Declaration order matters: the profile and the frame are built from the members above them.
    // The frame stands last, so it is destroyed first, while the user interface, dispatcher,
    // window and documents it refers to still exist.
    ScratchFolder scratch;
    ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile;
    FakeWindow window;
    FakeDocuments docs;
    CMainFrame frame;
};

// Uses no fixture: the folder does not exist and no window or documents are attached, so
// construction and destruction have to cope with neither.
TEST(MainFrameLife, BuiltAndDestroyedWithoutProject) {
    ScriptedUi ui;
    nwb::QueueDispatcher dispatcher;
    platform::ProfileStore profile("/nonexistent-folder/profile.ini");
    {
        CMainFrame frame(ui, dispatcher, profile, "/nonexistent-folder/");
        EXPECT_FALSE(frame.IsProjectOpen());
        EXPECT_EQ(frame.GetProjectFolder(), "");
        EXPECT_FALSE(frame.IsBuildRunning());
        EXPECT_EQ(frame.GetWatchColumnWidth(0), 80);
    }
    // Checked after the inner block, so a box shown by the destructor counts as well.
    EXPECT_TRUE(ui.boxes.empty());
}

// What the window plugs into the debug group reaches the group at once, and unplugging puts back
// the documents' editor face and silence: the group never keeps a face its window took away.
TEST_F(MainFrameTest, TheFacesPluggedIntoTheDebugGroupComeAndGo) {
    // One object plays both faces and counts the calls in one number, so a single check tells
    // whether anything reached it.
    class Plugged final : public nwb::FunctionView, public nwb::DebugDialogs {
    public:
        void ShowFunctionViewTab() override { ++calls; }
        void FillFunctionTree() override { ++calls; }
        void HideFunctionViewTab() override { ++calls; }
        void CloseOtpSheet() override { ++calls; }
        void OnOtpOptions() override { ++calls; }
        // The raised count is never zero here, so it converts to true: the plugged dialog answers
        // OK, which sets it apart from the silent face's false.
        bool RunBreakpointsDialog(nwb::NrDebugCommands&, uint32_t, std::string&, int&) override { return ++calls; }
        bool RunEmulatorConfigDialog(targetconn::NrEmulConfig&) override { return ++calls; }
        int calls = 0;
    };
    // The reference is taken once and kept through the plugging and unplugging below, so the frame
    // has to change this same object in place.
    nwb::DebugFaces& faces = frame.DebugCommands().Faces();
    // Makes one call through the function view and two through the dialogs, and returns the
    // emulator dialog's answer. Both pointers are used without a check, so they must be valid even
    // with nothing plugged in.
    auto askAll = [&] {
        faces.functions->ShowFunctionViewTab();
        faces.dialogs->OnOtpOptions();
        targetconn::NrEmulConfig record;
        return faces.dialogs->RunEmulatorConfigDialog(record);
    };
    docs.docs = {{"/p/a.s"}, {"/p/b.s"}};
    const std::vector<std::string> documents{"/p/a.s", "/p/b.s"};
    EXPECT_EQ(faces.editor->OpenDocumentPaths(), documents);

    shelltest::ScriptedEditor editor;
    // This path is not among the documents above, so the list of open paths shows which editor
    // face answered.
    editor.marks["/p/c.s"] = {3};
    Plugged plugged;
    frame.SetEditor(&editor);
    frame.Debug().SetFunctionView(&plugged);
    frame.Debug().SetDialogs(&plugged);
    EXPECT_EQ(faces.editor->OpenDocumentPaths(), std::vector<std::string>{"/p/c.s"});
    EXPECT_EQ(&frame.Debug().Editor(), &editor);
    EXPECT_TRUE(askAll());
    // ShowFunctionViewTab, OnOtpOptions and RunEmulatorConfigDialog each add one: 0 becomes 3.
    EXPECT_EQ(plugged.calls, 3);

    frame.SetEditor(nullptr);
    frame.Debug().SetFunctionView(nullptr);
    frame.Debug().SetDialogs(nullptr);
    EXPECT_EQ(faces.editor->OpenDocumentPaths(), documents);
    // After unplugging, the same three calls go to silent faces: the dialog answers false and the
    // count below stays at 3. A null pointer left in the faces would crash here.
    EXPECT_FALSE(askAll());
    EXPECT_EQ(plugged.calls, 3);
}

TEST_F(MainFrameTest, DatabaseEngineMissingEndsCreation) {
    frame.SetEngineCheck([] { return false; });
    EXPECT_EQ(frame.OnCreate(), CMainFrame::kCreateFailed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Microsoft Jet Engine not found. Terminating NWB.");
    EXPECT_EQ(ui.boxes[0].icon, nwb::MsgIcon::Warning);
}

// The scratch folder starts without a database. The missing file costs one box and leaves both
// format versions at 0, yet creation still returns kCreateOk.
TEST_F(MainFrameTest, DatabaseMissingIsShownAndStartGoesOn) {
    EXPECT_EQ(frame.OnCreate(), CMainFrame::kCreateOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("norvanemcu.nvd"), std::string::npos) << ui.boxes[0].text;
    EXPECT_EQ(frame.GetProjectFormatVersions()[0], 0);
    EXPECT_EQ(frame.GetProjectFormatVersions()[1], 0);
    EXPECT_EQ(frame.GetMcuDatabase().GetPath(), scratch.path().string() + "/norvanemcu.nvd");
    // The connection pane starts with the disconnected picture.
    EXPECT_EQ(window.pictures, std::vector<bool>{false});
}

TEST_F(MainFrameTest, ShippedDatabaseGivesTheFormatVersions) {
    std::filesystem::copy_file(NV_SHIPPED_DEVICEDB, scratch.path() / "norvanemcu.nvd");
    EXPECT_EQ(frame.OnCreate(), CMainFrame::kCreateOk);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_GT(frame.GetProjectFormatVersions()[0], 0);
}

TEST_F(MainFrameTest, ExceptionInCreationShowsFatalText) {
    // The lambda has no return statement, so its bool result must be spelled out. The exception
    // has to be caught inside OnCreate and turned into kCreateFatal and one box.
    frame.SetEngineCheck([]() -> bool { throw std::runtime_error("boom"); });
    EXPECT_EQ(frame.OnCreate(), CMainFrame::kCreateFatal);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, Text(nwb::res::IDS_FATAL_RUNTIME));
}

// CanExit over the states that hold it up.
TEST_F(MainFrameTest, CanExitTable) {
    // One row sets up what is running, the answers the user will give, and the result of CanExit
    // with the boxes it should show on the way.
    struct Case {
        const char* name;
        bool build, debugSession, find, connected;
        std::vector<MsgAnswer> answers;
        bool expect;
        std::vector<unsigned> texts;  // boxes shown, by string id
    };
    const Case cases[] = {
        {"idle", false, false, false, false, {}, true, {}},
        {"build, OK", true, false, false, false, {MsgAnswer::Ok}, true, {nwb::res::IDS_BUILD_IN_PROGRESS}},
        {"build, Cancel", true, false, false, false, {MsgAnswer::Cancel}, false,
         {nwb::res::IDS_BUILD_IN_PROGRESS}},
        {"debug, OK", false, true, false, false, {MsgAnswer::Ok}, true, {nwb::res::IDS_DEBUG_IN_PROGRESS}},
        {"debug, Cancel", false, true, false, false, {MsgAnswer::Cancel}, false,
         {nwb::res::IDS_DEBUG_IN_PROGRESS}},
        {"find worker", false, false, true, false, {}, false, {nwb::res::IDS_TOOL_RUNNING_NO_EXIT}},
        {"connected", false, false, false, true, {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own user interface, dispatcher, window and frame, so boxes and pictures
        // from one row can't leak into the next. Only the profile and the scratch folder are
        // shared.
        ScriptedUi caseUi;
        nwb::QueueDispatcher caseDispatcher;
        FakeWindow caseWindow;
        FakeConnection link;
        // Declared before the frame because the find worker reads it and the frame's destructor
        // joins its workers: the flag must outlive them.
        std::atomic<bool> release{false};
        CMainFrame f(caseUi, caseDispatcher, profile, scratch.path().string() + "/");
        f.AttachWindow(&caseWindow);
        f.SetConnection(&link);
        OpenDemoProject(f, caseUi);
        // Scripted after the project is open, so the answers are left for the questions CanExit
        // asks.
        caseUi.answers.assign(c.answers.begin(), c.answers.end());
        // A build worker ends when the stop flag is set, as the tools' cancel poll makes it.
        if (c.build)
            f.StartWorker(Worker::CompileProject, [&f] {
                while (f.StopBuildFlag() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        // This worker ignores the stop flag and ends only on release, so CanExit can't get past it
        // by asking a build to stop.
        if (c.find)
            f.StartWorker(Worker::Find, [&release] {
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        // The link's states are set last, so the project is opened offline and only CanExit meets
        // a session or a connection.
        link.session = c.debugSession;
        link.connected = c.connected;

        EXPECT_EQ(f.CanExit(), c.expect);
        std::vector<std::string> shown, want;
        for (const auto& b : caseUi.boxes) shown.push_back(b.text);
        for (unsigned id : c.texts) want.push_back(nwb::res::LoadString(id));
        EXPECT_EQ(shown, want);
        // An allowed exit has already closed the project, while a refused one leaves it open.
        // CanExit is therefore more than a question.
        EXPECT_EQ(f.IsProjectOpen(), !c.expect);
        if (c.build && c.expect) {
            EXPECT_FALSE(f.IsBuildRunning());
        }
        if (c.debugSession && c.expect) {
            EXPECT_EQ(link.commands, std::vector<int>{12});
            EXPECT_FALSE(f.IsDebugSession());
        }
        if (c.connected) {
            EXPECT_EQ(link.stops, 1);
            EXPECT_FALSE(f.IsConnected());
            // OnCreate's picture, then the disconnect's.
            EXPECT_EQ(caseWindow.pictures, (std::vector<bool>{false, false}));
        }
        // Must come before the frame goes out of scope: its destructor joins the find worker,
        // which would otherwise loop for good.
        release = true;
    }
}

// A second Exit arriving while the first waits for a build to stop is refused,
// and the first one finishes.
TEST_F(MainFrameTest, ExitAskedAgainWhileWaitingIsRefused) {
    std::atomic<bool> release{false};
    // Deaf to the stop flag on purpose. The first CanExit has to keep waiting until the posted
    // call sets release.
    frame.StartWorker(Worker::Link, [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // Starts as true so that only a real refusal from the nested call turns it false.
    bool nested = true;
    // Runs when the waiting CanExit pumps the dispatcher. The nested request comes before release
    // is set, so the build is certainly still running when it is made.
    dispatcher.Post([&] {
        nested = frame.CanExit();
        release = true;
    });
    EXPECT_TRUE(frame.CanExit());
    EXPECT_FALSE(nested);
    EXPECT_EQ(frame.StopBuildFlag(), 1);
}

TEST_F(MainFrameTest, ProjectThatRefusesToCloseKeepsTheFrame) {
    OpenDemoProject(frame, ui);
    // A modified project makes closing ask the save question: Cancel stops the exit with the
    // project still open, No closes it without saving.
    frame.GetProject().SetModified(1);
    ui.answers = {MsgAnswer::Cancel};  // the save question
    EXPECT_FALSE(frame.CanExit());
    EXPECT_TRUE(frame.IsProjectOpen());
    ui.answers = {MsgAnswer::No};
    EXPECT_TRUE(frame.CanExit());
    EXPECT_FALSE(frame.IsProjectOpen());
}

TEST_F(MainFrameTest, ExitClosesTheWindowOnlyWhenAllowed) {
    frame.OnCommand(nwb::res::ID_FILE_EXIT);
    EXPECT_EQ(window.closes, 1);
    ui.answers = {MsgAnswer::Cancel};
    FakeConnection link;
    // The session makes the exit ask first, and the scripted Cancel refuses it, so the close count
    // stays at the 1 from the first command.
    link.session = true;
    frame.SetConnection(&link);
    frame.OnCommand(nwb::res::ID_FILE_EXIT);
    EXPECT_EQ(window.closes, 1);
}

TEST_F(MainFrameTest, OnCloseStopsAtARefusedDocumentAndSavesWatchWidths) {
    // The fields are path, modified and refuses to close. Closing runs in order: a.c goes, b.c
    // refuses, and c.c is not reached, which leaves two documents with b.c in front.
    docs.docs = {{"/p/a.c"}, {"/p/b.c", true, true}, {"/p/c.c"}};
    EXPECT_FALSE(frame.OnClose());
    ASSERT_EQ(docs.docs.size(), 2u);
    EXPECT_EQ(docs.docs[0].path, "/p/b.c");
    docs.docs[0].refuse = false;
    frame.SetWatchColumnWidth(1, 120);
    EXPECT_TRUE(frame.OnClose());
    EXPECT_TRUE(docs.docs.empty());
    // The profile key is the section name followed by the column index, so column 1 is stored
    // under CWatchWnd1. The default of 0 can't pass for the stored 120.
    EXPECT_EQ(profile.GetInt("CWatchWnd", "CWatchWnd1", 0), 120);
}

// The exit's settings files that cannot be written (the watch widths in the
// profile, the file types in "nwb.ini" beside the program) wait to be said in
// one message with their causes; files that already hold the values are no
// failure. The first rows fail whoever runs them; the read-only "nwb.ini"
// only an ordinary user (the superuser ignores modes), run in a child that
// has become one.
TEST_F(MainFrameTest, AnExitThatCannotWriteItsSettingsSaysWhichAndWhy) {
    namespace fs = std::filesystem;
    const std::string ini = scratch.path().string() + "/nwb.ini";
    std::ofstream(ini) << "[FILE TYPES]\nWEB=Web Pages(*.htm)\nOTHER=\n";
    struct Case {
        const char* what;
        // Prepares the file on disk before the exit is tried. These lambdas capture nothing, which
        // lets them convert to plain function pointers.
        void (*spoil)(const std::string& ini);
        bool changed;  // the file types and the watch widths were changed
        bool noRoom;
        std::vector<std::string> lines;  // "<path>: <reason>" after the heading; "#" the program's nwb.ini, "%" the profile
        bool ordinaryUser;
    };
    // The order of the rows matters, since a row may build on the file left by an earlier one. The
    // second row keeps the folder made by the first, the third removes it, and the last keeps the
    // read-only file written by the fourth.
    const Case cases[] = {
        {"nothing changed, a folder at nwb.ini's path",
         [](const std::string& i) {
             // The folder is left empty, so the plain remove in the third row can delete it.
             fs::remove(i);
             fs::create_directory(i);
         },
         false, false, {}, false},
        {"changed, a folder at nwb.ini's path", [](const std::string&) {}, true, false, {"#: Is a directory"}, false},
        {"changed, no room for either", [](const std::string& i) { fs::remove(i); }, true, true,
         {"%: File too large", "#: File too large"}, false},
        {"nothing changed, a read-only nwb.ini",
         [](const std::string& i) {
             // Both groups are written empty and then loaded by the attempt, so memory and file
             // agree and the read-only mode does not matter.
             std::ofstream(i) << "[FILE TYPES]\nWEB=\nOTHER=\n";
             fs::permissions(i, fs::perms::owner_read);
         },
         false, false, {}, true},
        {"changed, a read-only nwb.ini", [](const std::string&) {}, true, false, {"#: Permission denied"}, true},
    };
    // Gives each changed row fresh values, so there is something to write. The second row stores
    // "90" as a pattern and 91 as the width, the third "91" and 92. With a repeated width the
    // profile would already hold the value and no failure would be reported for it.
    int width = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called outside the attempt, so the test's own user prepares the file even when the
        // attempt runs as another one.
        c.spoil(ini);
        const auto attempt = [&] {
            if (c.changed) {
                frame.GetFileTypeGroups().Group(nwb::kWebGroup) = {{"Pages", "*.htm"}, {"Row", std::to_string(width)}};
                frame.SetWatchColumnWidth(0, ++width);
            } else {
                frame.GetFileTypeGroups().LoadFileTypeGroups(ini);  // as the start read them
            }
            // Engaged only for the row without room. The limit lasts until the lambda returns, so
            // it covers the writes to the profile and to nwb.ini alike.
            std::optional<ScopedFileSizeLimit> full;
            if (c.noRoom) full.emplace(1);
            ui.boxes.clear();
            // This word matches no expected text, so a refused exit fails the row.
            if (!frame.OnClose()) return std::string("refused");
            // OnClose only gathers the failures; the box appears when Say is called. Each box's
            // text then gets a closing bar, so two boxes can't pass for one.
            frame.SettingsFailures().Say(ui);
            std::string seen;
            for (const auto& box : ui.boxes) seen += box.text + "|";
            return seen;
        };
        const std::optional<std::string> seen = RunRow(c.ordinaryUser, scratch.path(), c.what, attempt);
        // No result means the row could not be run here, and it is passed over.
        if (!seen) continue;
        std::string want;
        if (!c.lines.empty()) {
            want = nwb::kSettingsNotSavedText;
            for (std::string line : c.lines) {
                // The loop copies the line, so the table keeps its mark while the first character
                // is swapped for the real path: "#: Is a directory" becomes the full path of
                // nwb.ini followed by ": Is a directory".
                line.replace(0, 1, line[0] == '#' ? ini : profile.Path());
                want += "\n" + line;
            }
            want += "|";
        }
        EXPECT_EQ(*seen, want);
    }
}

TEST_F(MainFrameTest, WatchWidthBelowOneComesBackAsEighty) {
    // Written before the second frame is built. The fixture's own frame existed before these
    // values, so it can't serve here.
    profile.WriteInt("CWatchWnd", "CWatchWnd0", 0);
    profile.WriteInt("CWatchWnd", "CWatchWnd1", 55);
    CMainFrame f(ui, dispatcher, profile, "/x/");
    EXPECT_EQ(f.GetWatchColumnWidth(0), 80);
    EXPECT_EQ(f.GetWatchColumnWidth(1), 55);
}

TEST_F(MainFrameTest, PathsAgainstTheProjectFolder) {
    OpenDemoProject(frame, ui, "proj");
    const std::string folder = scratch.path().string() + "/proj/";
    std::string p = "main.c";
    // Changes the string in place. A relative name gets the project folder in front, while one
    // that starts at the root is left as it is.
    frame.MakeAbsolutePath(p);
    EXPECT_EQ(p, folder + "main.c");
    p = "/other/main.c";
    frame.MakeAbsolutePath(p);
    EXPECT_EQ(p, "/other/main.c");

    // Starts with a wrong value, so a call that forgets to clear its output is noticed.
    std::string current = "stale";
    window.focus = nwb::FocusOwner::None;
    frame.GetCurrentFilePath(current);
    EXPECT_EQ(current, "");  // inactive application
    window.focus = nwb::FocusOwner::FileView;
    window.fileViewSelection = "src/a.s";
    frame.GetCurrentFilePath(current);
    EXPECT_EQ(current, folder + "src/a.s");
    // With the focus neither absent nor in the file view, the active document decides. Here active
    // is an index into the list, and -1 means there is none, which gives an empty path.
    window.focus = nwb::FocusOwner::Other;
    docs.docs = {{"/abs/b.c"}};
    docs.active = 0;
    frame.GetCurrentFilePath(current);
    EXPECT_EQ(current, "/abs/b.c");
    docs.active = -1;
    frame.GetCurrentFilePath(current);
    EXPECT_EQ(current, "");

    docs.openable[folder + "x.c"] = true;
    // Both input and output: the short name goes in, and the full path that was opened comes back.
    std::string open = "x.c";
    EXPECT_TRUE(frame.OpenSourceFile(open));
    EXPECT_EQ(open, folder + "x.c");
}

TEST_F(MainFrameTest, SaveModifiedDocumentsSavesOnlyModifiedOnes) {
    docs.docs = {{"/a.c", true}, {"/b.c", false}, {"/c.c", true}};
    EXPECT_TRUE(frame.SaveModifiedDocuments().empty());
    EXPECT_EQ(docs.saved, (std::vector<std::string>{"/a.c", "/c.c"}));
}

TEST_F(MainFrameTest, StatusPanes) {
    // The arguments are column, then line, the reverse of the text: 5 and 12 give "Ln 12, Col 5".
    // A false last argument blanks the pane.
    frame.SetCaretPositionPane(5, 12, true);
    EXPECT_EQ(window.panes[nwb::res::ID_INDICATOR_CARET], "Ln 12, Col 5");
    frame.SetCaretPositionPane(5, 12, false);
    EXPECT_EQ(window.panes[nwb::res::ID_INDICATOR_CARET], "");
    FakeConnection link;
    frame.SetConnection(&link);
    link.connected = true;
    frame.UpdateConnectionIndicator();
    link.connected = false;
    frame.UpdateConnectionIndicator();
    // OnCreate is not called in this test, so the list lacks its starting false and holds just the
    // two updates.
    EXPECT_EQ(window.pictures, (std::vector<bool>{true, false}));
    frame.BeginProgress("Downloading", 0, 40);
    frame.SetProgress(10);
    EXPECT_TRUE(window.progress.active);
    EXPECT_EQ(window.progress.pos, 10);
    frame.EndProgress();
    EXPECT_FALSE(window.progress.active);
}

TEST_F(MainFrameTest, CommandStatesAndViewToggles) {
    using namespace nwb::res;
    // Walks the whole command table with no project, document or connection. A new command that is
    // enabled in this state has to be added to the list below, or the row fails.
    for (const auto& row : CommandTable()) {
        bool enabled = frame.QueryCommand(row.id).enabled;
        bool expect = row.id == ID_VIEW_PROJECT || row.id == ID_VIEW_OUTPUT || row.id == ID_FILE_EXIT ||
                      row.id == ID_WINDOW_CLOSE_ALL || row.id == ID_VIEW_REFRESH || row.id == ID_SHOW_RAW_COMMAND ||
                      row.id == ID_SHOW_TOOL_PANE || row.id == ID_TOGGLE_COMM_LOG || row.id == ID_INACTIVE_ENABLED ||
                      row.id == ID_FILE_OPEN_PROJECT ||
                      row.id == ID_FILE_NEW_PROJECT || row.id == ID_FILE_OPEN || row.id == ID_EDIT_FIND_IN_FILES ||
                      row.id == ID_TOOLS_OPTIONS || row.id == ID_TOOLS_CUSTOMIZE || row.id == ID_HELP_CONTENTS ||
                      row.id == ID_HELP_USING || row.id == ID_CONTEXT_HELP || row.id == ID_HELP ||
                      row.id == ID_HELP_TECHNICAL_SUPPORT;
        EXPECT_EQ(enabled, expect) << row.id;
    }
    EXPECT_TRUE(frame.QueryCommand(ID_VIEW_OUTPUT).checked);
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_OUTPUT));
    EXPECT_FALSE(window.IsBarVisible(IDW_OUTPUT_BAR));
    EXPECT_FALSE(frame.QueryCommand(ID_VIEW_OUTPUT).checked);
    EXPECT_TRUE(frame.QueryCommand(ID_VIEW_PROJECT).checked);
    frame.OnCommand(ID_VIEW_REFRESH);
    EXPECT_EQ(window.repainted, std::vector<unsigned>{IDW_PROJECT_BAR});
    // Inactive commands are handled and do nothing.
    for (unsigned id : InactiveCommands()) {
        EXPECT_TRUE(frame.OnCommand(id)) << id;
    }
}

// One owner per command, and the owner runs it. Every id of the command table is answered by at
// most one group (a second owner's rule would be hidden behind the first), with or without a
// project. Without a project, where each handler meets the state it checks first, every id a
// group answers runs in that group (an enabled menu item that falls through to nothing is the
// fault this catches), and every id the frame enables that no group answers is the frame's own
// and runs there.
TEST_F(MainFrameTest, EveryCommandAUserCanEnableHasExactlyOneOwnerThatRunsIt) {
    // Asks the groups without running anything and returns the one that answers, or null when none
    // does. A group may answer for a command and still report it disabled, so this is about
    // ownership, not about being enabled.
    auto ownerOf = [](CMainFrame& f, unsigned id, const char* when) -> nwb::CommandGroup* {
        nwb::CommandGroup* owner = nullptr;
        int owners = 0;
        for (nwb::CommandGroup* group : f.CommandGroups()) {
            nwb::CommandState state;
            if (group->Query(id, state)) {
                owner = group;
                ++owners;
            }
        }
        EXPECT_LE(owners, 1) << id << " " << when;
        // The debug group answers for the debug commands, the transfers and the debugger windows
        // (and the emulator dialog itself): one of them owns each id it answers.
        if (owner == static_cast<nwb::CommandGroup*>(&f.Debug())) {
            nwb::CommandState state;
            // Adds the four answers as 0 or 1, so a sum of 1 means one owner. A 2 is an overlap,
            // and a 0 means the debug group answers for a command none of its parts knows.
            const int inner = int(f.Debug().Group().Query(id, state)) + int(f.Debug().Transfers().Query(id, state)) +
                              int(f.Debug().Windows().QueryCommand(id, state)) +
                              int(id == nwb::res::ID_PROJECT_EMULATOR_CONFIGURATION);
            EXPECT_EQ(inner, 1) << id << " " << when;
        }
        return owner;
    };
    ASSERT_EQ(frame.CommandGroups().size(), 6u);  // build, project, kernel, settings, debug, tools
    ASSERT_EQ(frame.OnCreate(), CMainFrame::kCreateOk);
    int ownRuns = 0;
    for (const auto& row : nwb::res::CommandTable()) {
        // Read before the command runs, since running it may change the state.
        const bool enabled = frame.QueryCommand(row.id).enabled;
        if (nwb::CommandGroup* owner = ownerOf(frame, row.id, "without a project")) {
            // Runs on the group directly, even for a command that is disabled, so each handler
            // must cope with having no project.
            EXPECT_TRUE(owner->Run(row.id)) << row.id << " " << row.text;
        } else if (enabled) {
            // Reached only for enabled commands without a group; a disabled one that nobody owns
            // is skipped.
            EXPECT_TRUE(frame.OnCommand(row.id)) << row.id << " " << row.text;
            ++ownRuns;
        }
        // Handles whatever the command posted before the next one starts, so their effects don't
        // mix.
        dispatcher.Pump(0);
    }
    // Without this the branch for the frame's own commands could go untested unnoticed.
    EXPECT_GT(ownRuns, 0);  // the frame's own view and window commands

    // A second frame, because the first has by now been through the commands of the whole table.
    // Here only the ownership is asked and nothing is run.
    ScriptedUi projectUi;
    nwb::QueueDispatcher projectDispatcher;
    FakeWindow projectWindow;
    CMainFrame withProject(projectUi, projectDispatcher, profile, scratch.path().string() + "/");
    withProject.AttachWindow(&projectWindow);
    OpenDemoProject(withProject, projectUi);
    for (const auto& row : nwb::res::CommandTable()) ownerOf(withProject, row.id, "with a project");
}

TEST_F(MainFrameTest, RawCommandWithoutConnectionThrowsSendError) {
    try {
        frame.SendRawCommand({1, 2});
        // Reached only when nothing was thrown. The try block is used so that the exception's code
        // can be read as well as its type.
        FAIL() << "no exception";
    } catch (const nwb::NrErrorHandling& e) {
        EXPECT_EQ(e.GetCode(), nwb::res::IDS_ERR_SEND_COMMAND);
    }
    FakeConnection link;
    link.reply = {6, 10};
    frame.SetConnection(&link);
    EXPECT_EQ(frame.SendRawCommand({1, 0x20}), (std::vector<uint8_t>{6, 10}));
}

TEST_F(MainFrameTest, WebSupportFollowsTheChip) {
    EXPECT_EQ(frame.HasWebSupport(), 0);
    frame.GetChipInfo().WebSupport = 1;
    EXPECT_NE(frame.HasWebSupport(), 0);
}

TEST_F(MainFrameTest, DestructionJoinsAWorkerLeftRunning) {
    // Lives outside the block, so the worker can still write it while the frame is being destroyed
    // and the test can read it afterwards.
    std::atomic<bool> ended{false};
    {
        ScriptedUi u;
        nwb::QueueDispatcher d;
        CMainFrame f(u, d, profile, "/x/");
        // Nobody here sets the stop flag, so the destructor has to do it and then wait. Without
        // the flag the join would hang, and without the join the thread could read a frame that is
        // gone.
        f.StartWorker(Worker::Link, [&f, &ended] {
            while (f.StopBuildFlag() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
        });
    }
    EXPECT_TRUE(ended);
}

}  // namespace
