// Breakpoints and the workspace through the real main window, offscreen: a
// breakpoint set with F9 is written with the workspace when the project
// closes and comes back into the editor's gutter and the Breakpoints dialog
// when it opens again; breakpoints a workspace names reach the debug group's
// list, an editor open on their file at once and one opened later.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../child_processes.h"
#include "../project_frame.h"
#include "common/screenshot.h"
#include "ide/debug/breakpoints.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/project/project.h"
#include "ide/project/project_paths.h"
#include "ide/project/tool_drivers.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/breakpoints_dialog_qt.h"
#include "modal_helper.h"
#include "window_rig.h"

namespace bpworkspace {

using windowtest::WindowRig;

constexpr int kSourceLines = 12;

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The workspace's breakpoint section, from its name to its "#end".
std::string BreakpointSection(const std::string& workspace) {
    const std::string text = FileText(workspace);
    const size_t at = text.find("[BREAKPOINT SETTINGS]");
    if (at == std::string::npos) return {};
    const size_t end = text.find("#end\n", at);
    return end == std::string::npos ? text.substr(at) : text.substr(at, end + 5 - at);
}

class BreakpointWorkspaceTest : public ::testing::Test {
protected:
    BreakpointWorkspaceTest() : rig("nwb-bpworkspace-") {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        // Two sources of a few lines each, in an OrvoN simulator project.
        workspace = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {"a.s", "b.s"});
        for (const char* name : {"a.s", "b.s"}) {
            std::ofstream out(rig.folder + name);
            for (int i = 1; i <= kSourceLines; ++i) out << "\tnop\t; " << name << " line " << i << "\n";
        }
    }
    nwb::qt::MainWindow& Window() { return *rig.window; }
    nwb::qt::SourceDocuments& Docs() { return Window().Documents(); }
    nwb::NrDebugCommands& Group() { return Window().Frame().DebugCommands(); }
    std::string Source(const char* name) { return rig.folder + name; }

    void Trigger(unsigned command) {
        rig.Trigger(command);
        windowtest::PumpUntil([] { return true; });
    }
    // The 1-based lines of the open document's gutter marks.
    std::vector<int> GutterMarks(const std::string& path) {
        std::vector<int> lines;
        for (int d = 0; d < Docs().Count(); ++d) {
            if (Docs().PathAt(d) != path) continue;
            const auto& states = Docs().FrameAt(d)->Doc().LineStates();
            for (size_t i = 0; i < states.size(); ++i)
                if (states[i] & nwb::kLineBreakpoint) lines.push_back(static_cast<int>(i) + 1);
        }
        return lines;
    }
    // The rows of the Breakpoints dialog (Edit > Breakpoints), read while it is shown, then cancelled.
    std::vector<std::vector<std::string>> DialogRows(const char* picture) {
        std::vector<std::vector<std::string>> rows;
        bool shown = false;
        WhenShown<QDialog>([&](QDialog* d) {
            auto* dialog = dynamic_cast<nwb::qt::BreakpointsDialog*>(d);
            shown = dialog != nullptr;
            if (dialog) {
                QTreeWidget* list = dialog->List();
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    std::vector<std::string> row;
                    for (int c = 0; c < list->columnCount(); ++c)
                        row.push_back(list->topLevelItem(i)->text(c).toStdString());
                    rows.push_back(row);
                }
                SaveScreenshot(dialog, picture);
            }
            d->reject();
        });
        Trigger(nwb::res::ID_EDIT_BREAKPOINTS);
        EXPECT_TRUE(shown);
        return rows;
    }
    // The group's breakpoints as "file:line" with their states.
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (const nwb::BREAKPOINTFILE& f : std::as_const(Group().Breakpoints()))
            for (const nwb::SBREAKPOINTLIST& b : f.breakpoints)
                out.push_back(f.file + ":" + std::to_string(b.line) + (b.state == nwb::kBreakpointNew ? " new" : " other"));
        return out;
    }

    // The workspace's breakpoint section filled with these lines.
    void NameBreakpoints(const std::string& lines) {
        std::string text = FileText(workspace);
        const std::string empty = "[BREAKPOINT SETTINGS]\n#begin\n";
        const size_t at = text.find(empty);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + empty.size(), lines);
        std::ofstream(workspace) << text;
    }
    static std::string Entry(const std::string& file, int line) {
        return "FILENAME = " + nwb::ppath::ToStored(file) + "\nLINE = " + std::to_string(line) +
               "\nADDRESS = 0x00000000\n";
    }

    WindowRig rig;
    std::string workspace;
};

TEST_F(BreakpointWorkspaceTest, F9BreakpointIsSavedWithTheWorkspaceAndComesBackWhenItOpens) {
    ASSERT_TRUE(Window().Frame().OpenProject(workspace));
    const std::string a = Source("a.s");
    ASSERT_TRUE(Docs().Open(a));
    nwb::qt::CNrREditView* view = Docs().ActiveView();
    ASSERT_NE(view, nullptr);
    view->GoToLine0(4);
    view->setFocus();
    Window().Commands().UpdateAll();
    QTest::keyClick(view, Qt::Key_F9);
    ASSERT_EQ(GutterMarks(a), std::vector<int>{5});
    EXPECT_TRUE(Window().Frame().GetProject().IsModified());

    // Closing asks to close the documents and to save the project: both yes.
    Trigger(nwb::res::ID_FILE_CLOSE_PROJECT);
    ASSERT_FALSE(Window().Frame().IsProjectOpen());
    EXPECT_EQ(Docs().Count(), 0);
    EXPECT_TRUE(Group().Breakpoints().Empty());
    EXPECT_EQ(BreakpointSection(workspace), "[BREAKPOINT SETTINGS]\n#begin\nFILENAME = " + nwb::ppath::ToStored(a) +
                                                "\nLINE = 5\nADDRESS = 0x00000000\n#end\n");

    ASSERT_TRUE(Window().Frame().OpenProject(workspace));
    EXPECT_EQ(Listed(), std::vector<std::string>{a + ":5 new"});
    EXPECT_FALSE(Window().Frame().GetProject().IsModified());
    ASSERT_TRUE(Docs().Open(a));
    EXPECT_EQ(GutterMarks(a), std::vector<int>{5});
    SaveScreenshot(&Window(), "breakpoint_workspace_reopened");
    EXPECT_EQ(DialogRows("breakpoint_workspace_dialog"),
              (std::vector<std::vector<std::string>>{{a, "5", "0x000000"}}));
}

// A workspace that names breakpoints: the group's list holds them, to be set
// in the target at the next synchronisation, and each file's editor shows
// them, whether it was open when the workspace was read or opened later.
TEST_F(BreakpointWorkspaceTest, BreakpointsAWorkspaceNamesReachTheListAndTheEditors) {
    const std::string a = Source("a.s"), b = Source("b.s");
    ASSERT_NO_FATAL_FAILURE(NameBreakpoints(Entry(b, 3) + Entry(a, 7) + Entry(b, 9)));

    struct Case {
        const char* name;
        bool openBefore;  // b.s open in an editor while the workspace is read
    };
    for (const Case& c : {Case{"opened later", false}, Case{"open before", true}}) {
        SCOPED_TRACE(c.name);
        if (c.openBefore) {
            ASSERT_TRUE(Docs().Open(b));
            EXPECT_TRUE(GutterMarks(b).empty());
        }
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        EXPECT_EQ(Listed(), (std::vector<std::string>{b + ":3 new", b + ":9 new", a + ":7 new"}));
        EXPECT_EQ(Group().Breakpoints().GetBreakpointCount(), 3);
        EXPECT_FALSE(Window().Frame().GetProject().IsModified());
        EXPECT_EQ(GutterMarks(b), (c.openBefore ? std::vector<int>{3, 9} : std::vector<int>{}));
        EXPECT_EQ(DialogRows("breakpoint_workspace_read_dialog"),
                  (std::vector<std::vector<std::string>>{
                      {a, "7", "0x000000"}, {b, "9", "0x000000"}, {b, "3", "0x000000"}}));
        ASSERT_TRUE(Docs().Open(b));
        EXPECT_EQ(GutterMarks(b), (std::vector<int>{3, 9}));
        EXPECT_TRUE(GutterMarks(a).empty());
        ASSERT_TRUE(Docs().Open(a));
        EXPECT_EQ(GutterMarks(a), std::vector<int>{7});

        // Closed unchanged: nothing asks to save, and the workspace keeps the three.
        Trigger(nwb::res::ID_FILE_CLOSE_PROJECT);
        ASSERT_FALSE(Window().Frame().IsProjectOpen());
        EXPECT_TRUE(Group().Breakpoints().Empty());
    }
}

// A project opened from another folder than the one it names: moved there,
// its breakpoints follow into the new folder and the workspace written at
// once holds them so; cancelled, no project opens and no breakpoint stays.
TEST_F(BreakpointWorkspaceTest, AMovedProjectsBreakpointsFollowItOrLeaveWithIt) {
    ASSERT_NO_FATAL_FAILURE(NameBreakpoints(Entry(Source("a.s"), 7)));
    namespace fs = std::filesystem;
    const fs::path moved = rig.scratch.path() / "moved";
    fs::copy(rig.folder, moved);
    const std::string movedWorkspace = (moved / "demo.nws").string();

    struct Case {
        const char* name;
        nwb::MsgAnswer answer;
        bool opens;
    };
    for (const Case& c : {Case{"cancelled", nwb::MsgAnswer::Cancel, false}, Case{"moved", nwb::MsgAnswer::Yes, true}}) {
        SCOPED_TRACE(c.name);
        rig.ui.boxes.clear();
        rig.ui.answers = {c.answer};
        EXPECT_EQ(Window().Frame().OpenProject(movedWorkspace), c.opens);
        ASSERT_EQ(rig.ui.boxes.size(), 1u);
        EXPECT_EQ(rig.ui.boxes[0].text, nwb::res::LoadString(nwb::res::IDS_PROJECT_MOVED));
        if (!c.opens) {
            EXPECT_TRUE(Group().Breakpoints().Empty());
            continue;
        }
        const std::string a = Window().Frame().GetProject().GetProjectFolder() + "a.s";
        ASSERT_TRUE(nwb::ppath::LiesUnder(a, nwb::ppath::WithTrailingSeparator(moved.string()))) << a;
        EXPECT_EQ(Listed(), std::vector<std::string>{a + ":7 new"});
        EXPECT_EQ(BreakpointSection(movedWorkspace), "[BREAKPOINT SETTINGS]\n#begin\n" + Entry(a, 7) + "#end\n");
        Trigger(nwb::res::ID_FILE_CLOSE_PROJECT);
    }
}

// The target gets a breakpoint the workspace names at the session's first
// synchronisation: the sample, which without it runs until it is stopped,
// stops on that line, and the editor the stop opens shows the mark there.
TEST_F(BreakpointWorkspaceTest, ABreakpointTheWorkspaceNamesStopsTheProgramOnTheSimulator) {
    namespace fs = std::filesystem;
    const std::string source = Source("counter.s");
    {
        std::ifstream in(fs::path(NV_SAMPLES_DIR) / "counter.s");
        std::ofstream out(source);
        for (std::string line; std::getline(in, line);) out << (line.find("halt") != std::string::npos ? "" : line) << "\n";
    }
    const int callLine = 20;  // "call accumulate"
    {
        std::ifstream in(source);
        std::string line;
        for (int n = 0; n < callLine; ++n) std::getline(in, line);
        ASSERT_NE(line.find("call"), std::string::npos) << line;
    }
    workspace = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "run", {}, nwb::kProjectApp, "OrvoNB",
                                              "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                  std::string file = source;
                                                  p.AddFile(file);
                                              });
    ASSERT_NO_FATAL_FAILURE(NameBreakpoints(Entry(source, callLine)));
    ASSERT_TRUE(Window().Frame().OpenProject(workspace));
    ASSERT_NO_FATAL_FAILURE(rig.BuildForDebugging());
    ASSERT_EQ(Window().Frame().Build().GetLinkerErrorCount(), 0);
    EXPECT_EQ(Docs().Count(), 0);

    Trigger(nwb::res::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Window().Frame().IsConnected(); }));
    Trigger(nwb::res::ID_DEBUG_GO_F5);
    ASSERT_TRUE(windowtest::PumpUntil([&] {
        return Group().Session().IsHalted() && Docs().ActiveFrame() &&
               (Docs().ActiveFrame()->Doc().LineStates()[callLine - 1] & nwb::kLineCurrentStatement);
    }));
    EXPECT_EQ(GutterMarks(source), std::vector<int>{callLine});
    SaveScreenshot(&Window(), "breakpoint_workspace_stop");

    Trigger(nwb::res::ID_DEBUG_STOP_DEBUGGING);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsDebugSession(); }));
    Trigger(nwb::res::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsConnected(); }));
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

}  // namespace bpworkspace
