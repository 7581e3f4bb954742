// The debugger through the main frame, headless: a project opened from its
// workspace, built by the frame's build group with the real tool libraries,
// debugged on the OrvoN simulator through the frame's commands, with a
// scripted editor and documents recording where the frame is asked to show
// the stops.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <map>
#include <regex>
#include <set>

#include "../debug/commands/programs.h"
#include "build_rig.h"
#include "child_processes.h"
#include "coff/coff.h"
#include "coff/load_files.h"
#include "common/shell_words.h"
#include "ide/build/linker_driver.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/debug_ids.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/res/commands.h"
#include "ide/shell/debug_editor_access.h"
#include "ide/shell/edit_view_logic.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/settings_command.h"
#include "ide/shell/shell_dialogs.h"
#include "ide/shell/source_document.h"
#include "ide/shell/source_editor_marks.h"
#include "platform/named_event.h"
#include "project_frame.h"
#include "scripted_editor.h"

namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;

// The source editor's logic without a window: one document and its view,
// joined to the frame as the main window joins the Qt editor: the view edits
// the group's breakpoint list, the group's marks and the build's shown lines
// reach the editor through SourceEditorMarks.
class HeadlessEditor {
public:
    HeadlessEditor(nwb::CMainFrame& frame, platform::ProfileStore& profile, nwb::UiServices& ui,
                   const std::string& path)
        : access(frame.Debug().Group()), doc(profile, ui, dialogs, ""), view(doc, ui, &access) {
        EXPECT_TRUE(doc.OnOpenDocument(path));
        doc.SetPathName(path, false);
        view.caretLine0 = [this] { return caret0; };
        view.moveCaret = [this](int line0) { caret0 = line0; };
        view.OnInitialUpdate();
    }

    // What SourceEditorMarks asks of the editor.
    std::optional<std::string> ActiveDocumentPath() { return doc.GetPathName(); }
    int CaretLine() { return view.GetCaretLine(); }
    std::vector<std::string> OpenDocumentPaths() { return {doc.GetPathName()}; }
    std::vector<int> BreakpointMarks(const std::string& path) {
        return path == doc.GetPathName() ? view.BreakpointMarks() : std::vector<int>{};
    }
    void SetBreakpointMark(const std::string& path, int line0, bool on) {
        if (path == doc.GetPathName()) view.SetBreakpointMark(line0, on);
    }
    void ClearBreakpointMarks(const std::string& path) {
        if (path != doc.GetPathName()) return;
        for (uint8_t& s : doc.LineStates()) s &= static_cast<uint8_t>(~nwb::kLineBreakpoint);
    }
    void GoToLine(int line0) { caret0 = line0; }

    void ClearMarkers(bool positionToo) {
        view.ClearHighlightMarkers();
        if (positionToo) view.ClearPositionMarker();
    }
    void ShowLine(int line0, int marker) {
        view.SetMarkMode(marker);
        view.ShowLine(line0);
    }

    nwb::NoShellDialogs dialogs;
    nwb::DebugGroupEditorAccess access;
    nwb::CNwbDoc doc;
    nwb::CNrREditViewLogic view;
    int caret0 = 0;
};

using shelltest::ChildProcesses;
using shelltest::ScriptedEditor;

class FrameDebugTest : public ::testing::Test {
protected:
    explicit FrameDebugTest(const std::string& folderName = "proj") : rig(folderName, "", false) {
        // The simulators, disassemblers and settings files beside the program.
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const fs::path target = fs::path(rig.programFolder) / entry.path().filename();
            const std::string name = entry.path().filename().string();
            if (fs::exists(target) || name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), target);
        }
        rig.frame->SetEditor(&editor);
        rig.frame->ProjectCommands().SetProjectView(nullptr);
    }
    ~FrameDebugTest() override {
        if (rig.frame) {
            rig.frame->SetEditor(nullptr);
        }
    }

    // The C-style program of the debug command tests as a workspace, with the
    // project's pad settings; opened by the frame, built with debug information.
    void OpenAndBuild(uint16_t padValue = 0, int32_t padMode = 0) {
        std::ofstream(rig.projectFolder + "prog.c") << cmdtest::kCSource;
        std::ofstream(rig.projectFolder + "crt.s") << cmdtest::kStartup;
        std::ofstream(rig.projectFolder + "prog.s") << cmdtest::kCModule;
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.programFolder, rig.projectFolder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator",
            [&](nwb::NrProject& p) {
                for (const char* file : {"crt.s", "prog.s"}) {
                    std::string path = rig.projectFolder + file;
                    p.AddFile(path);
                }
                p.SetDebugSettings(padValue, padMode);
            });
        ASSERT_TRUE(rig.frame->OpenProject(workspace));
        // The program is assembled for the 16-bit mode: the session start must not switch to ADL.
        rig.frame->GetFrameServices().SetOrvoNMemorySettings(0, 0, 0);
        rig.docs.openable[Source()] = true;
        nwb::NrBuildTools& tools = rig.frame->Build().Tools();
        ASSERT_NE(tools.GetAssembler(), nullptr);
        ASSERT_NE(tools.GetLinker(), nullptr);
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        rig.Command(nwb::res::ID_BUILD_BUILD);
        rig.Pump();
        ASSERT_EQ(rig.frame->Build().GetAssemblerErrorCount(), 0) << rig.BuildPane();
        ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();
    }

    nwb::NrDebugCommands& Group() { return rig.frame->DebugCommands(); }
    std::string Source() const { return rig.projectFolder + "prog.c"; }
    std::string DebugPane() {
        rig.frame->GetOutputBar().Drain();
        return rig.panes.text[nwb::PaneKind::Debug];
    }
    bool Enabled(unsigned command) { return rig.frame->QueryCommand(command).enabled; }
    // Runs a frame command and pumps until `done` (or the time is up).
    // Command 0: only pumps.
    bool RunUntil(unsigned command, const std::function<bool()>& done, int ms = 30000) {
        if (command != 0) {
            EXPECT_TRUE(rig.frame->OnCommand(command)) << command;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rig.dispatcher.Pump(5);
        }
        return true;
    }
    // Waits for the next stop the watch thread reports.
    std::function<bool()> NextStop() {
        const unsigned seen = Group().Session().StopReportCount();
        return [this, seen] { return Group().Session().IsHalted() && Group().Session().StopReportCount() != seen; };
    }

    // The Debug menu's and toolbar's commands enabled now, as the frame answers them.
    std::vector<unsigned> EnabledDebugCommands() {
        static const unsigned kDebugCommands[] = {
            id::ID_CONNECT,       id::ID_DISCONNECT,  id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_GO_F5,       id::ID_DEBUG_GO,
            id::ID_DEBUG_STOP_RUNNING,   id::ID_DEBUG_STEP_INTO,    id::ID_DEBUG_STEP_OVER,         id::ID_DEBUG_STEP_OUT,    id::ID_DEBUG_RUN_TO_CURSOR,
            id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_RESET,       id::ID_DEBUG_JUMP_TO_CURSOR,     id::ID_DEBUG_UPDATE_VALUES, id::ID_REMOVE_ALL_BREAKPOINTS,
            id::ID_TOGGLE_BREAKPOINT, id::ID_EDIT_BREAKPOINTS, id::ID_DEBUG_DOWNLOAD_CODE,     id::ID_DEBUG_DOWNLOAD,   id::ID_DEBUG_RESET_GO,
            id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS};
        std::vector<unsigned> out;
        for (unsigned c : kDebugCommands)
            if (Enabled(c)) out.push_back(c);
        return out;
    }

    buildtest::Rig rig;
    ScriptedEditor editor;
};

TEST_F(FrameDebugTest, ConnectGoStepStopAndDisconnectThroughTheFrame) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    EXPECT_TRUE(Enabled(nwb::res::ID_CONNECT));
    EXPECT_FALSE(Enabled(id::ID_DEBUG_STOP_DEBUGGING));

    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    EXPECT_NE(DebugPane().find("Emulator connected"), std::string::npos) << DebugPane();
    EXPECT_TRUE(rig.window.pictures.back());
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>{"OrvoNSim"});
    EXPECT_FALSE(Enabled(nwb::res::ID_CONNECT));
    EXPECT_TRUE(Enabled(nwb::res::ID_DISCONNECT));

    // A breakpoint on the first call in main, as the editor's gutter holds it.
    editor.marks[Source()].insert(cmdtest::kCallWorkLine);
    const bool stopped = RunUntil(id::ID_DEBUG_GO_F5, [&] {
        return Group().Session().IsHalted() && editor.CurrentLine() == cmdtest::kCallWorkLine;
    });
    ASSERT_TRUE(stopped) << DebugPane();
    EXPECT_TRUE(rig.frame->IsDebugSession());
    EXPECT_NE(DebugPane().find("Application downloaded"), std::string::npos) << DebugPane();
    EXPECT_NE(DebugPane().find("Running..."), std::string::npos) << DebugPane();
    // The frame was asked to show the stop's file: the documents opened it.
    ASSERT_FALSE(rig.docs.opened.empty());
    EXPECT_EQ(rig.docs.opened.back(), Source());
    EXPECT_TRUE(Enabled(id::ID_DEBUG_STEP_OVER));
    EXPECT_TRUE(Enabled(id::ID_DEBUG_STOP_DEBUGGING));
    // The session put its Debug menu in the Build menu's place.
    ASSERT_FALSE(rig.window.modeMenus.empty());
    EXPECT_EQ(rig.window.modeMenus.back(), "debug");

    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STEP_OVER, [&] { return editor.CurrentLine() == cmdtest::kHelperLine; }))
        << editor.CurrentLine();
    EXPECT_TRUE(Group().Session().IsHalted());

    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    EXPECT_NE(DebugPane().find("Program stopped."), std::string::npos) << DebugPane();
    // The program has code where the target starts it: nothing is said of the reset address.
    EXPECT_EQ(DebugPane().find("reset address"), std::string::npos) << DebugPane();
    EXPECT_TRUE(rig.frame->IsConnected());
    EXPECT_FALSE(Enabled(id::ID_DEBUG_STOP_DEBUGGING));
    EXPECT_EQ(rig.window.modeMenus.back(), "build");

    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_FALSE(rig.window.pictures.back());
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

// Go over a project whose link cannot run (a setting the command file cannot carry):
// the old load file is still there, but the build counts the link as an error, so
// nothing is downloaded and no session starts.
TEST_F(FrameDebugTest, GoAfterALinkThatDidNotRunDownloadsNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    ASSERT_TRUE(fs::exists(rig.projectFolder + "demo.ld"));
    rig.frame->Build().Tools().GetLinker()->SetOptionText("x\".lib");
    // A source changed since: Go builds first.
    const std::string source = rig.projectFolder + "crt.s";
    fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
    rig.ui.boxes.clear();
    EXPECT_TRUE(rig.frame->OnCommand(id::ID_DEBUG_GO_F5));
    // Go waits for its build and decides at once; what it posted is applied here.
    EXPECT_FALSE(rig.frame->IsBuildRunning());
    while (rig.dispatcher.Pump(0)) {
    }
    EXPECT_EQ(rig.frame->Build().GetLinkerErrorCount(), 1);
    EXPECT_NE(rig.BuildPane().find("demo.ld - 1 error(s)"), std::string::npos) << rig.BuildPane();
    const std::vector<std::string> boxes = rig.BoxTexts();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                        "Object/Library modules: the link command file cannot carry a double quote (\"); the linker "
                        "did not run."),
              boxes.end())
        << testing::PrintToString(boxes);
    EXPECT_FALSE(rig.frame->IsDebugSession());
    EXPECT_EQ(DebugPane().find("Application downloaded"), std::string::npos) << DebugPane();
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
}

TEST_F(FrameDebugTest, TheEditorsToggleEditsTheGroupsListAndTheStopMarksTheEditorsLine) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    HeadlessEditor source(*rig.frame, *rig.profile, rig.ui, Source());
    nwb::SourceEditorMarks<HeadlessEditor> marks(*rig.frame, source);
    rig.frame->SetEditor(&marks);
    // The group's own list, read from its entries.
    auto listed = [&] {
        std::vector<int> lines;
        for (const nwb::BREAKPOINTFILE* f = Group().Breakpoints().GetBreakpointFiles(); f; f = f->next)
            if (f->file == Source())
                for (const nwb::SBREAKPOINTLIST& b : f->breakpoints)
                    if (b.state != nwb::kBreakpointDeleted && b.line != 0) lines.push_back(b.line);
        return lines;
    };

    // F9 on the first call in main.
    source.caret0 = cmdtest::kCallWorkLine - 1;
    source.view.OnToggleKey();
    EXPECT_EQ(listed(), std::vector<int>{cmdtest::kCallWorkLine});
    EXPECT_EQ(source.view.BreakpointMarks(), std::vector<int>{cmdtest::kCallWorkLine});
    // The Debug menu's Set Breakpoint asks the editor for the file and caret
    // and marks its gutter; the next Go takes the mark into the list.
    source.caret0 = cmdtest::kHelperLine - 1;
    EXPECT_TRUE(Enabled(id::ID_TOGGLE_BREAKPOINT));
    EXPECT_TRUE(rig.frame->OnCommand(id::ID_TOGGLE_BREAKPOINT));
    EXPECT_EQ(source.view.BreakpointMarks(), (std::vector<int>{cmdtest::kCallWorkLine, cmdtest::kHelperLine}));

    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    source.caret0 = 0;
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] {
        return Group().Session().IsHalted() && source.view.HighlightMarkerLine() == cmdtest::kCallWorkLine - 1;
    })) << DebugPane() << source.view.HighlightMarkerLine();
    // The stop's line carries the current-statement marker and the caret.
    EXPECT_TRUE(*source.view.GetLineState(cmdtest::kCallWorkLine - 1) & nwb::kLineCurrentStatement);
    EXPECT_EQ(source.caret0, cmdtest::kCallWorkLine - 1);
    EXPECT_EQ(listed(), (std::vector<int>{cmdtest::kCallWorkLine, cmdtest::kHelperLine}));

    // The stop allows editing: F9 takes a breakpoint out of the list.
    source.caret0 = cmdtest::kCallWorkLine - 1;
    source.view.OnToggleKey();
    EXPECT_EQ(listed(), std::vector<int>{cmdtest::kHelperLine});
    EXPECT_EQ(source.view.BreakpointMarks(), std::vector<int>{cmdtest::kHelperLine});

    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
    rig.frame->SetEditor(nullptr);
}

// The pad the settings sheet's Pad Memory page chose fills the next download.
TEST_F(FrameDebugTest, ThePadChosenInTheSettingsSheetFillsTheNextDownload) {
    OpenAndBuild();
    struct Choose7F : nwb::SettingsSheetRunner {
        int Run(nwb::CSettingsSheet& sheet, const std::string&) override {
            for (const auto& page : sheet.Pages())
                if (page.kind == nwb::SheetPageKind::PadMemory) page.debugger->pad.ChooseMode(nwb::kPad7F);
            return kOk;
        }
    } runner;
    rig.frame->SettingsCommand().SetRunner(&runner);
    rig.Command(nwb::res::ID_PROJECT_SETTINGS);
    rig.frame->SettingsCommand().SetRunner(nullptr);
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    EXPECT_TRUE(RunUntil(nwb::res::ID_DEBUG_DOWNLOAD_CODE,
                         [&] { return DebugPane().find("Memory padding: 0x7F\n") != std::string::npos; }))
        << DebugPane();
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
}

TEST_F(FrameDebugTest, TheRawCommandPaneTalksToTheTargetOnlyWhileConnected) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    EXPECT_THROW(rig.frame->SendRawCommand({0x00, 0x00}), nwb::NrErrorHandling);
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    // Any frame reaches the simulator and comes back with its answer.
    EXPECT_NO_THROW(rig.frame->SendRawCommand({0x00, 0x00}));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_THROW(rig.frame->SendRawCommand({0x00, 0x00}), nwb::NrErrorHandling);
}

TEST_F(FrameDebugTest, ClosingTheFrameWhileDebuggingLeavesNoChild) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    editor.marks[Source()].insert(cmdtest::kCallWorkLine);
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, NextStop()));
    rig.ui.answers = {nwb::MsgAnswer::Ok};  // the debug-in-progress question
    EXPECT_TRUE(rig.frame->CanExit());
    EXPECT_FALSE(rig.frame->IsDebugSession());
    EXPECT_FALSE(rig.frame->IsConnected());
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
}

}  // namespace

namespace {

// The update rules through the frame, over every Debug command, in each state
// of a session: no project, built, connected, running, stopped.
TEST_F(FrameDebugTest, DebugCommandsFollowTheSessionState) {
    using V = std::vector<unsigned>;
    EXPECT_EQ(EnabledDebugCommands(), V{}) << "no project";
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    editor.active = Source();
    const V idle = {id::ID_CONNECT,      id::ID_TOGGLE_CONNECTION,     id::ID_DEBUG_GO_F5,          id::ID_DEBUG_STEP_INTO,
                    id::ID_DEBUG_STEP_OVER,     id::ID_DEBUG_STEP_OUT,              id::ID_DEBUG_RUN_TO_CURSOR,   id::ID_DEBUG_RESET,
                    id::ID_DEBUG_JUMP_TO_CURSOR, id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT, id::ID_EDIT_BREAKPOINTS,
                    id::ID_DEBUG_DOWNLOAD_CODE, id::ID_DEBUG_DOWNLOAD,             id::ID_DEBUG_RESET_GO};
    EXPECT_EQ(EnabledDebugCommands(), idle) << "built";

    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    V connected = idle;
    connected.erase(connected.begin());  // Connect
    connected.insert(connected.begin(), id::ID_DISCONNECT);
    // The target stands still once connected: Go (continue) answers the halted state.
    connected.insert(connected.begin() + 3, id::ID_DEBUG_GO);
    EXPECT_EQ(EnabledDebugCommands(), connected) << "connected";

    // Each state is read where nothing but the user's next command can end it: stopped at a
    // breakpoint, then running in the start-up's end loop, which only Stop Running leaves.
    editor.marks[Source()].insert(cmdtest::kAfterAssignLine);
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return Group().Session().IsHalted() && editor.CurrentLine() == cmdtest::kAfterAssignLine; }));
    const V stopped = {id::ID_DISCONNECT,    id::ID_TOGGLE_CONNECTION,     id::ID_DEBUG_GO_F5,          id::ID_DEBUG_GO,
                       id::ID_DEBUG_STEP_INTO,      id::ID_DEBUG_STEP_OVER,             id::ID_DEBUG_STEP_OUT,       id::ID_DEBUG_RUN_TO_CURSOR,
                       id::ID_DEBUG_STOP_DEBUGGING, id::ID_DEBUG_RESET,                id::ID_DEBUG_JUMP_TO_CURSOR,  id::ID_DEBUG_UPDATE_VALUES,
                       id::ID_REMOVE_ALL_BREAKPOINTS, id::ID_TOGGLE_BREAKPOINT, id::ID_EDIT_BREAKPOINTS,   id::ID_DEBUG_DOWNLOAD_CODE,
                       id::ID_DEBUG_DOWNLOAD,      id::ID_DEBUG_RESET_GO,              id::ID_DEBUG_SHOW_NEXT_STATEMENT, id::ID_VIEW_WATCH,
                       id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS};
    EXPECT_EQ(EnabledDebugCommands(), stopped) << "stopped";

    // On past the breakpoint's line, which the program does not pass again.
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO, [&] { return !Group().Session().IsHalted(); }));
    const V running = {id::ID_DISCONNECT, id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING,
                       id::ID_EDIT_BREAKPOINTS, id::ID_VIEW_WATCH, id::ID_VIEW_CODE_MEMORY, id::ID_VIEW_REGISTERS};
    EXPECT_EQ(EnabledDebugCommands(), running) << "running";
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_RUNNING, [&] { return Group().Session().IsHalted(); }));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
}

}  // namespace

namespace {

// The pad settings the workspace holds reach the download: the program is
// padded to the chip's ROM with the project's value, which a unit of the gap
// past the program reads back, and the Debug pane names it.
TEST_F(FrameDebugTest, TheProjectsPadSettingsReachTheDownload) {
    constexpr uint16_t kPad = 0xA5;
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild(kPad, 1));
    EXPECT_EQ(rig.frame->ProjectCommands().GetPadSettings().value, kPad);
    editor.marks[Source()].insert(cmdtest::kCallWorkLine);
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }));
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return Group().Session().IsHalted() && editor.CurrentLine() == cmdtest::kCallWorkLine; }))
        << DebugPane();
    EXPECT_NE(DebugPane().find("Memory padding: 0xA5"), std::string::npos) << DebugPane();
    nwb::NrCommonDebugger* target = Group().GetDebugger();
    ASSERT_NE(target, nullptr);
    const uint32_t lastRom = Group().ChipInfo().RomSize - 1;
    ASSERT_GT(lastRom, 0x1000u);
    for (uint32_t address : {lastRom, lastRom / 2}) {
        uint16_t unit = 0;
        ASSERT_TRUE(target->ReadMemory(&unit, address, 1, targetconn::code::kReadCode)) << address;
        EXPECT_EQ(unit, kPad) << std::hex << address;
    }
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
}

// One session per simulator family through the frame, from a sample built by
// the frame's build group: Connect, a breakpoint on a source line, Go to it,
// one step to the next line, Stop Debugging, Disconnect with no child left.
struct FamilyRow {
    const char* name;
    const char* chip;
    const char* emulator;
    const char* simulator;  // the child process
    const char* sample;     // under the samples folder
    // The sample's lines holding one of the "|"-separated texts of `replaced`
    // become `replacement` (lines the family's assembler does not know, the
    // program's origin).
    const char* replaced;
    const char* replacement;
    int breakLine;          // 1-based
    unsigned step;
    int stepLine;
};

class FrameSampleTest : public FrameDebugTest {
protected:
    using FrameDebugTest::FrameDebugTest;
    std::string source;
    std::string workspace;
    void OpenAndBuildSample(const FamilyRow& row) {
        std::istringstream in(buildtest::ReadFile(std::string(NV_SAMPLES_DIR) + "/" + row.sample));
        std::string text, line;
        std::vector<std::string> replaced;
        for (std::istringstream names(row.replaced); std::getline(names, line, '|');) replaced.push_back(line);
        while (std::getline(in, line)) {
            const bool hit = std::any_of(replaced.begin(), replaced.end(),
                                         [&](const std::string& r) { return !r.empty() && line.find(r) != std::string::npos; });
            text += (hit ? row.replacement : line) + "\n";
        }
        source = rig.projectFolder + fs::path(row.sample).filename().string();
        std::ofstream(source) << text;
        workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.programFolder, rig.projectFolder, "demo", {}, nwb::kProjectApp, row.chip, row.emulator,
            [&](nwb::NrProject& p) {
                std::string path = source;
                p.AddFile(path);
            });
        ASSERT_TRUE(rig.frame->OpenProject(workspace));
        // The OrvoN sample is ADL code: the new project's own start-up settings run it.
        rig.docs.openable[source] = true;
        nwb::NrBuildTools& tools = rig.frame->Build().Tools();
        ASSERT_NE(tools.GetAssembler(), nullptr);
        ASSERT_NE(tools.GetLinker(), nullptr);
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        rig.Command(nwb::res::ID_BUILD_BUILD);
        rig.Pump();
        ASSERT_EQ(rig.frame->Build().GetAssemblerErrorCount(), 0) << rig.BuildPane();
        ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();
    }
    void ConnectBreakGoStepAndDisconnect(const FamilyRow& row);
};

class FrameFamilyTest : public FrameSampleTest, public ::testing::WithParamInterface<FamilyRow> {};

void FrameSampleTest::ConnectBreakGoStepAndDisconnect(const FamilyRow& row) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildSample(row));
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); })) << DebugPane();
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>{row.simulator});
    editor.marks[source].insert(row.breakLine);
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return Group().Session().IsHalted() && editor.CurrentLine() == row.breakLine; }))
        << DebugPane() << " at " << editor.CurrentLine();
    ASSERT_FALSE(rig.docs.opened.empty());
    EXPECT_EQ(rig.docs.opened.back(), source);
    ASSERT_TRUE(RunUntil(row.step, [&] { return Group().Session().IsHalted() && editor.CurrentLine() == row.stepLine; }))
        << DebugPane() << " at " << editor.CurrentLine();
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    EXPECT_NE(DebugPane().find("Program stopped."), std::string::npos) << DebugPane();
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

TEST_P(FrameFamilyTest, ConnectBreakGoStepAndDisconnect) { ConnectBreakGoStepAndDisconnect(GetParam()); }

// The same in a folder whose name holds letters beyond ASCII: the build writes
// the folder into the linker's command file, the debug information carries
// it back to the breakpoint's and the stop's source.
class FrameUtf8FolderTest : public FrameSampleTest {
protected:
    FrameUtf8FolderTest() : FrameSampleTest("Projekt caf\xC3\xA9 \xC3\xBC") {}
};

TEST_F(FrameUtf8FolderTest, F7LinksAndF5StopsAtTheBreakpointOnItsSourceLine) {
    ConnectBreakGoStepAndDisconnect(
        FamilyRow{"OrvoN", "OrvoNB", "OrvoN Simulator", "OrvoNSim", "counter.s", "", "", 20, id::ID_DEBUG_STEP_OVER, 21});
    EXPECT_NE(rig.BuildPane().find("demo.ld - 0 error(s)"), std::string::npos) << rig.BuildPane();
}

// A run to the program's end, Stop Running and Reset; then a breakpoint set after the reset stops
// the next Go; and so again after a run on past it, a stop and a reset.
TEST_P(FrameFamilyTest, ABreakpointSetAfterAStopAndAResetStopsTheRun) {
    const FamilyRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildSample(row));
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return Group().Session().IsSessionOpen() && !Group().Session().IsHalted(); }))
        << DebugPane();
    // The session's reset report, which Go's first-stop rule swallows, leaves "DebugInBreak" clear
    // (F5 is heard again), whether or not the run stops by itself.
    EXPECT_TRUE(RunUntil(0, [] { return !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet(); }))
        << DebugPane();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_RUNNING, NextStop())) << DebugPane();
        ASSERT_TRUE(RunUntil(id::ID_DEBUG_RESET, NextStop())) << DebugPane();
        editor.marks[source].insert(row.breakLine);
        const auto stop = NextStop();
        ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return stop() && editor.CurrentLine() == row.breakLine; }))
            << DebugPane() << " at " << editor.CurrentLine() << " PC " << Group().ReadPC();
        // On past the breakpoint (taken off, as it may stand in a loop): the program runs, or
        // waits at its end, until it is stopped; the next round sets it again.
        editor.marks[source].erase(row.breakLine);
        ASSERT_TRUE(RunUntil(id::ID_DEBUG_GO_F5, [&] { return !Group().Session().IsHalted(); })) << DebugPane();
    }
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_RUNNING, NextStop())) << DebugPane();
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

// A Velk or VelkPlus program that the chip does not start at its reset address (0Ch, 20h) is said
// at the first stop, with what to change, and the workspace is left as it was stored.
struct ResetRow {
    const char* name;
    const char* chip;
    const char* emulator;
    const char* replacement;  // in place of the sample's origin
    const char* codeRange;    // the ROM range's start the stored workspace is given, or null
    const char* said;
};

class ResetAddressTest : public FrameSampleTest, public ::testing::WithParamInterface<ResetRow> {};

TEST_P(ResetAddressTest, TheFirstStopSaysWhereTheChipStarts) {
    const ResetRow& reset = GetParam();
    const FamilyRow row{reset.chip, reset.chip, reset.emulator, "VelkSim", "velk/bcdsum.s", ".org", reset.replacement, 3,
                        id::ID_DEBUG_STEP_INTO, 4};
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildSample(row));
    ASSERT_TRUE(rig.frame->ProjectCommands().SaveProject());
    std::string text = buildtest::ReadFile(workspace);
    if (reset.codeRange) {
        // The code range as a user or an older round stored it, away from the reset address.
        const std::regex rom(R"(LNK = +-r ROM %[0-9A-F]+ : )");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(text, found, rom)) << text;
        std::string stored = found[0];
        stored.replace(stored.find('%') + 1, stored.find(' ', stored.find('%')) - stored.find('%') - 1,
                       reset.codeRange);
        text.replace(static_cast<size_t>(found.position(0)), static_cast<size_t>(found.length(0)), stored);
        std::ofstream(workspace, std::ios::binary) << text;
        ASSERT_TRUE(rig.frame->OpenProject(workspace));
        rig.Command(nwb::res::ID_BUILD_BUILD);
        rig.Pump();
        ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << rig.BuildPane();
    }

    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); })) << DebugPane();
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STEP_INTO, [&] { return Group().Session().IsHalted(); })) << DebugPane();
    const std::string said = reset.said;
    const std::string pane = DebugPane();
    const size_t at = pane.find(said);
    EXPECT_NE(at, std::string::npos) << pane;
    // Said once, before the first stop is told.
    EXPECT_EQ(pane.find(said, at + 1), std::string::npos) << pane;
    EXPECT_LT(at, pane.find("Stopped at ")) << pane;
    ASSERT_TRUE(RunUntil(id::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_EQ(buildtest::ReadFile(workspace), text);
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

INSTANTIATE_TEST_SUITE_P(
    Velk, ResetAddressTest,
    ::testing::Values(
        // The stored code range starts above the reset address: nothing is written there.
        ResetRow{"CodeRangeAboveTheReset", "Velk", "Velk Simulator", "", "100",
                 "Nothing of the program is at the reset address 0Ch, where the chip starts: its code begins at 100h. "
                 "Give the start-up code a reset vector (.vector reset = its first label) or start the code range "
                 "at 0Ch (Project > Settings, Linker, Ranges), and build again.\n"},
        // The same on the chip that starts at 20h.
        ResetRow{"VelkPlusCodeRangeAboveTheReset", "VelkPlus", "VelkPlus Simulator", "", "100",
                 "Nothing of the program is at the reset address 20h, where the chip starts: its code begins at 100h. "
                 "Give the start-up code a reset vector (.vector reset = its first label) or start the code range "
                 "at 20h (Project > Settings, Linker, Ranges), and build again.\n"},
        // Code from 0 that ends on the byte before the reset address, the rest far above: nothing
        // is written at 0Ch.
        ResetRow{"CodeEndsJustBeforeTheReset", "Velk", "Velk Simulator",
                 "        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n"
                 "        ld r5,#1\n        .org    100h",
                 nullptr,
                 "Nothing of the program is at the reset address 0Ch, where the chip starts: its code begins at 00h. "
                 "Give the start-up code a reset vector (.vector reset = its first label) or start the code range "
                 "at 0Ch (Project > Settings, Linker, Ranges), and build again.\n"},
        // Two runs of code, both above the reset address: the lower one is where the code begins.
        ResetRow{"TwoRunsAboveTheReset", "Velk", "Velk Simulator",
                 "        .org    100h\n        nop\n        .org    200h", nullptr,
                 "Nothing of the program is at the reset address 0Ch, where the chip starts: its code begins at 100h. "
                 "Give the start-up code a reset vector (.vector reset = its first label) or start the code range "
                 "at 0Ch (Project > Settings, Linker, Ranges), and build again.\n"},
        // No reset vector and code from 0 that runs over the reset address: its middle is written
        // there (0Ch is the second byte of the seventh instruction).
        ResetRow{"CodeOverTheReset", "Velk", "Velk Simulator",
                 "        nop\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n"
                 "        ld r5,#1\n        ld r5,#1",
                 nullptr,
                 "The chip starts at the reset address 0Ch, in the middle of the program's code, which begins at "
                 "00h. Give the start-up code a reset vector (.vector reset = its first label) or start the code "
                 "range at 0Ch (Project > Settings, Linker, Ranges), and build again.\n"},
        // The same with an instruction of the program's third line beginning at 0Ch: a source line
        // starts there, but nothing of the program does.
        ResetRow{"CodeOverTheResetOnALine", "Velk", "Velk Simulator",
                 "        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1\n        ld r5,#1", nullptr,
                 "The chip starts at the reset address 0Ch, in the middle of the program's code, which begins at "
                 "00h. Give the start-up code a reset vector (.vector reset = its first label) or start the code "
                 "range at 0Ch (Project > Settings, Linker, Ranges), and build again.\n"}),
    [](const ::testing::TestParamInfo<ResetRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Simulators, FrameFamilyTest,
    ::testing::Values(
        // The counter loop's call, then over it to the next line.
        FamilyRow{"OrvoN", "OrvoNB", "OrvoN Simulator", "OrvoNSim", "counter.s", "", "", 20, id::ID_DEBUG_STEP_OVER, 21},
        FamilyRow{"OrvoB", "OrvoBTL", "OrvoB Simulator", "OrvoBSim", "counter.s", "ld.lil|.assume", "", 20, id::ID_DEBUG_STEP_OVER, 21},
        // The BCD sum from the chip's reset address; its add, then into the next line.
        FamilyRow{"Velk", "Velk", "Velk Simulator", "VelkSim", "velk/bcdsum.s", ".org", "        .org    0Ch", 5,
                  id::ID_DEBUG_STEP_INTO, 6}),
    [](const ::testing::TestParamInfo<FamilyRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace loadtable {

// What a session loads, on every chip New Project offers a simulator for, in every output form
// of Linker > Output: a program with code and initialised data in each space its chip has
// memory in (the Orvo chips' I/O spaces hold none), built by F7 in a project of the chip's
// device row; after Download every label's bytes, read back from the simulator over the link,
// are the program's and the `.ld`'s. A form whose load file cannot hold the program as built
// is said at the link instead (QLINK-W0015).
enum class Output { Both, Coff, Hex };

struct Label {
    const char* name;
    int readCode;
    std::vector<uint8_t> bytes;
};

const char* const kVelkProgram =
    "        .vector reset = start\n        .global start\n        .global ctab\n        .global dtab\n"
    "        .global rtab\n        .text\nstart:  ld r0,#15h\nloop:   jr loop\nctab:   .byte 0C1h,0C2h,0C3h\n"
    "        .data\ndtab:   .byte 0A1h,0A2h,0A3h,0A4h\n        .sect \"data\"\n"
    "rpad:   .byte 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\nrtab:   .byte 0B1h,0B2h\n";
const char* const kOrvoProgram =
    "        .global start\n        .global ctab\n        .global dtab\n        .text\nstart:  ld a,15h\n"
    "        jr start\nctab:   .byte 0C1h,0C2h,0C3h\n        .data\ndtab:   .byte 0A1h,0A2h,0A3h,0A4h\n";

const std::vector<Label> kVelkLabels = {{"start", targetconn::code::kReadCode, {0x0C, 0x15, 0x8B, 0xFE}},
                                        {"ctab", targetconn::code::kReadCode, {0xC1, 0xC2, 0xC3}},
                                        {"dtab", targetconn::code::kReadData, {0xA1, 0xA2, 0xA3, 0xA4}},
                                        {"rtab", targetconn::code::kReadRegisterFile, {0xB1, 0xB2}}};
const std::vector<Label> kOrvoLabels = {{"start", targetconn::code::kReadCode, {0x3E, 0x15, 0x18, 0xFC}},
                                        {"ctab", targetconn::code::kReadCode, {0xC1, 0xC2, 0xC3}},
                                        {"dtab", targetconn::code::kReadCode, {0xA1, 0xA2, 0xA3, 0xA4}}};

struct Row {
    const char* chip;
    const char* emulator;
    const char* program;
    const std::vector<Label>* labels;
    // The VelkPlus's one .hex holds its register-file data on its code's addresses.
    bool hexSharesAddresses;
};

const Row kRows[] = {
    {"Velk", "Velk Simulator", kVelkProgram, &kVelkLabels, false},
    {"VelkPlus", "VelkPlus Simulator", kVelkProgram, &kVelkLabels, true},
    {"OrvoBTL", "OrvoB Simulator", kOrvoProgram, &kOrvoLabels, false},
    {"OrvoNB", "OrvoN Simulator", kOrvoProgram, &kOrvoLabels, false},
    {"OrvoNA", "OrvoN Simulator", kOrvoProgram, &kOrvoLabels, false},
};

struct Case {
    Row row;
    Output output;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Row& row : kRows)
        for (Output o : {Output::Both, Output::Coff, Output::Hex}) cases.push_back({row, o});
    return cases;
}

// The linker's symbol file: "name X 0000ADDR" lines.
std::map<std::string, uint32_t> SymbolFile(const std::string& text) {
    std::map<std::string, uint32_t> out;
    std::istringstream in(text);
    for (std::string name, x, value; in >> name >> x >> value;) out[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    return out;
}

// The bytes the absolute file loads at an address of a space class (byte-unit spaces).
std::vector<uint8_t> AbsoluteBytes(const std::string& file, uint8_t spaceClass, uint32_t address, size_t count) {
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    const coff::ByteSpan all(bytes);
    coff::CoffFileHeader h;
    if (!coff::decode(all, h)) return {};
    const size_t first = coff::CoffFileHeader::kSize + h.optionalHeaderSize;
    for (size_t i = 0; i < h.sectionCount; ++i) {
        coff::CoffSectionHeader s;
        if (!coff::decode(all.subspan(first + i * coff::CoffSectionHeader::kSize), s)) return {};
        if (((s.flags >> 8) & 0xFF) != spaceClass || (s.flags & 0x12) || address < s.virtualAddress ||
            address + count > s.virtualAddress + s.size || s.dataOffset + s.size > bytes.size())
            continue;
        const size_t at = s.dataOffset + (address - s.virtualAddress);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + count)};
    }
    return {};
}

uint8_t ClassOfReadCode(int code) {
    if (code == targetconn::code::kReadData) return 16;
    if (code == targetconn::code::kReadRegisterFile) return 32;
    return 8;
}

void PrintTo(const Case& c, std::ostream* out) {
    static const char* const kForms[] = {"Both", "COFF", "Intel Hex"};
    *out << c.row.chip << ", " << kForms[static_cast<int>(c.output)];
}

// A project of the chip's device row holding `program`, built anew with the output form; the
// Build pane's text.
class LoadTableTest : public FrameSampleTest {
protected:
    void BuildProgram(const char* chip, const char* emulator, const char* program, Output output, std::string& build) {
        const std::string source = rig.projectFolder + "prog.s";
        std::ofstream(source) << program;
        const std::string ws = shelltest::WriteTestWorkspace(rig.ui, rig.programFolder, rig.projectFolder, "demo", {},
                                                             nwb::kProjectApp, chip, emulator, [&](nwb::NrProject& p) {
                                                                 std::string path = source;
                                                                 p.AddFile(path);
                                                             });
        ASSERT_TRUE(rig.frame->OpenProject(ws));
        nwb::NrBuildTools& tools = rig.frame->Build().Tools();
        ASSERT_NE(tools.GetAssembler(), nullptr);
        tools.GetAssembler()->SetDebugDefaults();
        auto* linker = dynamic_cast<nwb::NrLinker*>(tools.GetLinker());
        ASSERT_NE(linker, nullptr);
        linker->SetDebugDefaults();
        linker->Settings().both = output == Output::Both ? 1 : 0;
        linker->Settings().hex = output == Output::Coff ? 0 : 1;
        rig.Command(nwb::res::ID_BUILD_REBUILD_ALL);
        rig.Pump();
        build = rig.BuildPane();
        ASSERT_EQ(rig.frame->Build().GetAssemblerErrorCount(), 0) << build;
        ASSERT_EQ(rig.frame->Build().GetLinkerErrorCount(), 0) << build;
    }
};

class SessionLoadTable : public LoadTableTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SessionLoadTable, EveryLabelHoldsWhatTheLinkPutThere) {
    const Case& c = GetParam();
    std::string build;
    ASSERT_NO_FATAL_FAILURE(BuildProgram(c.row.chip, c.row.emulator, c.row.program, c.output, build));
    const bool shared = c.row.hexSharesAddresses && c.output != Output::Coff;
    EXPECT_EQ(build.find("QLINK-W0015") != std::string::npos, shared) << build;

    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); })) << DebugPane();
    ASSERT_TRUE(RunUntil(nwb::res::ID_DEBUG_DOWNLOAD_CODE,
                         [&] { return DebugPane().find("Application downloaded.") != std::string::npos; }))
        << DebugPane();
    // The hex program file told at the link that it holds two spaces on one address: what was
    // downloaded is that file, not the program.
    if (!(shared && c.output == Output::Hex)) {
        nwb::NrCommonDebugger* target = Group().GetDebugger();
        ASSERT_NE(target, nullptr);
        const std::string ld = c.output == Output::Hex ? std::string() : buildtest::ReadFile(rig.projectFolder + "demo.ld");
        const std::map<std::string, uint32_t> symbols =
            c.output == Output::Coff ? std::map<std::string, uint32_t>()
                                     : SymbolFile(buildtest::ReadFile(rig.projectFolder + "demo.sym"));
        for (const Label& label : *c.row.labels) {
            uint32_t address = 0;
            if (c.output == Output::Coff) {
                int value = 0;
                ASSERT_TRUE(target->GetSymbolInfo(label.name, nullptr, nullptr, &value, nullptr, nullptr, nullptr))
                    << label.name;
                address = static_cast<uint32_t>(value);
            } else {
                ASSERT_TRUE(symbols.count(label.name)) << label.name;
                address = symbols.at(label.name);
            }
            if (!ld.empty()) {
                EXPECT_EQ(AbsoluteBytes(ld, ClassOfReadCode(label.readCode), address, label.bytes.size()), label.bytes)
                    << label.name << " in the .ld";
            }
            std::vector<uint8_t> read;
            for (size_t i = 0; i < label.bytes.size(); ++i) {
                uint16_t unit = 0;
                ASSERT_TRUE(target->ReadMemory(&unit, address + static_cast<uint32_t>(i), 1, label.readCode)) << label.name;
                read.push_back(static_cast<uint8_t>(unit));
            }
            EXPECT_EQ(read, label.bytes) << label.name << " at " << std::hex << address << "\n" << DebugPane();
        }
    }
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const kForms[] = {"Both", "Coff", "Hex"};
    return std::string(info.param.row.chip) + "_" + kForms[static_cast<int>(info.param.output)];
}

INSTANTIATE_TEST_SUITE_P(NewProjectChips, SessionLoadTable, ::testing::ValuesIn(Cases()), CaseName);

// The chips New Project offers without a simulator: the hex load files hold at every label what
// the program and the `.ld` hold there, in the space's units (DalenA's words most significant
// byte first in the file), or the link says the one file cannot (DalenA's register banks share
// the `.ihx` with its code from 0).
struct UnitLabel {
    const char* name;
    uint8_t spaceClass;
    unsigned unit;
    std::vector<uint32_t> values;
};

struct PlainRow {
    const char* chip;
    const char* program;
    std::vector<UnitLabel> labels;
    const char* loadFile;
    bool hexSharesAddresses;
};

const PlainRow kPlainRows[] = {
    {"DalenA",
     "        .global start\n        .global ctab\n        .global btab\n        .sect   code\nstart:  NOP\n"
     "        JP      start\nctab:   .word 0C1C2h,0C3C4h\n        .sect   bank0_data\nbtab:   .word 0B1B2h\n",
     {{"ctab", 1, 2, {0xC1C2, 0xC3C4}}, {"btab", 2, 2, {0xB1B2}}},
     "demo.ihx",
     true},
    {"OrvoD", kOrvoProgram, {{"ctab", 8, 1, {0xC1, 0xC2, 0xC3}}, {"dtab", 8, 1, {0xA1, 0xA2, 0xA3, 0xA4}}}, "demo.hex",
     false},
};

struct PlainCase {
    PlainRow row;
    Output output;
};

void PrintTo(const PlainCase& c, std::ostream* out) { *out << c.row.chip << (c.output == Output::Both ? ", Both" : ", Intel Hex"); }

std::vector<PlainCase> PlainCases() {
    std::vector<PlainCase> cases;
    for (const PlainRow& row : kPlainRows)
        for (Output o : {Output::Both, Output::Hex}) cases.push_back({row, o});
    return cases;
}

// The units of an Intel hex text by address (a unit's bytes most significant first).
std::map<uint32_t, uint32_t> HexUnits(const std::string& text, unsigned unit) {
    std::map<uint32_t, uint32_t> units;
    uint32_t upper = 0;
    for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
        auto byteAt = [&](size_t i) { return static_cast<uint32_t>(std::stoul(text.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        const uint32_t count = byteAt(0), address = byteAt(1) << 8 | byteAt(2), type = byteAt(3);
        if (type == 4) upper = byteAt(4) << 8 | byteAt(5);
        if (type != 0) continue;
        for (uint32_t i = 0; i < count / unit; ++i) {
            uint32_t value = 0;
            for (unsigned b = 0; b < unit; ++b) value = value << 8 | byteAt(4 + i * unit + b);
            units[(upper << 16) + address + i] = value;
        }
    }
    return units;
}

class PlainLoadTable : public LoadTableTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainLoadTable, TheLoadFilesHoldWhatTheLinkPutAtEveryLabel) {
    const PlainCase& c = GetParam();
    std::string build;
    ASSERT_NO_FATAL_FAILURE(BuildProgram(c.row.chip, "", c.row.program, c.output, build));
    EXPECT_EQ(build.find("QLINK-W0015") != std::string::npos, c.row.hexSharesAddresses) << build;
    if (c.row.hexSharesAddresses) return;
    const std::map<std::string, uint32_t> symbols = SymbolFile(buildtest::ReadFile(rig.projectFolder + "demo.sym"));
    const std::string ld = c.output == Output::Both ? buildtest::ReadFile(rig.projectFolder + "demo.ld") : std::string();
    for (const UnitLabel& label : c.row.labels) {
        ASSERT_TRUE(symbols.count(label.name)) << label.name;
        const uint32_t address = symbols.at(label.name);
        const std::map<uint32_t, uint32_t> units = HexUnits(buildtest::ReadFile(rig.projectFolder + c.row.loadFile), label.unit);
        for (size_t i = 0; i < label.values.size(); ++i) {
            const auto at = units.find(address + static_cast<uint32_t>(i));
            ASSERT_NE(at, units.end()) << label.name << " + " << i;
            EXPECT_EQ(at->second, label.values[i]) << label.name << " + " << i;
        }
        if (!ld.empty() && label.unit == 1) {
            const std::vector<uint8_t> held = AbsoluteBytes(ld, label.spaceClass, address, label.values.size());
            EXPECT_EQ(std::vector<uint32_t>(held.begin(), held.end()), label.values) << label.name << " in the .ld";
        }
    }
}

std::string PlainCaseName(const ::testing::TestParamInfo<PlainCase>& info) {
    return std::string(info.param.row.chip) + (info.param.output == Output::Both ? "_Both" : "_Hex");
}

INSTANTIATE_TEST_SUITE_P(NewProjectChips, PlainLoadTable, ::testing::ValuesIn(PlainCases()), PlainCaseName);

// In the console: every `-p` name of each chip's processor, the program assembled by `qasm` with
// it and linked by `qlink` with the command file the IDE wrote for the chip (Both): the link says
// a shared address as the IDE's did, else every label's units in its space's load file are the
// program's and the `.ld`'s.
struct ConsoleRow {
    const char* chip;
    const char* emulator;
    const char* program;
    std::vector<UnitLabel> labels;
    bool hexSharesAddresses;
    std::vector<const char*> names;  // the -p names
};

const ConsoleRow kConsoleRows[] = {
    {"Velk", "Velk Simulator", kVelkProgram,
     {{"start", 8, 1, {0x0C, 0x15, 0x8B, 0xFE}}, {"dtab", 16, 1, {0xA1, 0xA2, 0xA3, 0xA4}}, {"rtab", 32, 1, {0xB1, 0xB2}}},
     false, {"Velk", "VelkRa"}},
    {"VelkPlus", "VelkPlus Simulator", kVelkProgram, {}, true, {"Velk+", "VelkMini"}},
    {"OrvoBTL", "OrvoB Simulator", kOrvoProgram, {{"start", 8, 1, {0x3E, 0x15, 0x18, 0xFC}}, {"dtab", 8, 1, {0xA1, 0xA2, 0xA3, 0xA4}}},
     false, {"OrvoB", "OrvoBL"}},
    {"OrvoNB", "OrvoN Simulator", kOrvoProgram, {{"start", 8, 1, {0x3E, 0x15, 0x18, 0xFC}}, {"dtab", 8, 1, {0xA1, 0xA2, 0xA3, 0xA4}}},
     false, {"OrvoN", "OrvoI"}},
    {"OrvoD", "", kOrvoProgram, {{"dtab", 8, 1, {0xA1, 0xA2, 0xA3, 0xA4}}}, false, {"OrvoD", "OrvoDL"}},
    {"DalenA", "", kPlainRows[0].program, {}, true, {"DalenA", "Mirrix"}},
};

void PrintTo(const ConsoleRow& r, std::ostream* out) { *out << r.chip; }

class ConsoleLoadTable : public LoadTableTest, public ::testing::WithParamInterface<ConsoleRow> {};

TEST_P(ConsoleLoadTable, EveryProcessorNameLinksWithTheChipsCommandFile) {
    const ConsoleRow& row = GetParam();
    std::string build;
    ASSERT_NO_FATAL_FAILURE(BuildProgram(row.chip, row.emulator, row.program, Output::Both, build));
    const std::string commands = buildtest::ReadFile(rig.projectFolder + "demo.cmd");
    ASSERT_FALSE(commands.empty());
    for (const char* name : row.names) {
        SCOPED_TRACE(name);
        const std::string console = rig.projectFolder + "console_" + std::string(name) + "/";
        fs::create_directories(console);
        std::ofstream(console + "prog.s") << row.program;
        std::string cmd = commands;
        for (size_t at = cmd.find(rig.projectFolder); at != std::string::npos; at = cmd.find(rig.projectFolder, at + console.size()))
            cmd.replace(at, rig.projectFolder.size(), console);
        std::ofstream(console + "demo.cmd") << cmd;
        const std::string quiet = " > " + ShellWord(console + "out.txt") + " 2>&1";
        ASSERT_EQ(std::system((ShellCommand({"cd", console}) + " && " +
                               ShellCommand({std::string(NV_BIN_DIR) + "/qasm", std::string("-p") + name, "-g", "-o",
                                             "prog.s"}) +
                               quiet)
                                  .c_str()),
                  0)
            << buildtest::ReadFile(console + "out.txt");
        ASSERT_EQ(
            std::system((ShellCommand({std::string(NV_BIN_DIR) + "/qlink", console + "demo.cmd"}) + quiet).c_str()), 0)
            << buildtest::ReadFile(console + "out.txt");
        const std::string said = buildtest::ReadFile(console + "out.txt");
        EXPECT_EQ(said.find("QLINK-W0015") != std::string::npos, row.hexSharesAddresses) << said;
        const std::string ld = buildtest::ReadFile(console + "demo.ld");
        const std::map<std::string, uint32_t> symbols = SymbolFile(buildtest::ReadFile(console + "demo.sym"));
        coff::CoffFileHeader h;
        const std::vector<uint8_t> head(ld.begin(), ld.end());
        ASSERT_TRUE(coff::decode(coff::ByteSpan(head), h));
        const std::vector<std::string> files = coff::hexLoadFileNames(h.magic, console + "demo");
        for (const UnitLabel& label : row.labels) {
            ASSERT_TRUE(symbols.count(label.name)) << label.name;
            const uint32_t address = symbols.at(label.name);
            const coff::HexLoadFiles& fileRow = coff::hexLoadFilesOf(h.magic);
            const size_t file = static_cast<size_t>(coff::hexLoadFileOfClass(fileRow, label.spaceClass)) -
                                (fileRow.primary ? 0 : 1);
            ASSERT_LT(file, files.size());
            const std::map<uint32_t, uint32_t> units = HexUnits(buildtest::ReadFile(files[file]), label.unit);
            std::vector<uint32_t> loaded;
            for (size_t i = 0; i < label.values.size(); ++i) {
                const auto at = units.find(address + static_cast<uint32_t>(i));
                loaded.push_back(at == units.end() ? 0xEEEE : at->second);
            }
            EXPECT_EQ(loaded, label.values) << label.name << " in " << files[file];
            const std::vector<uint8_t> held = AbsoluteBytes(ld, label.spaceClass, address, label.values.size());
            EXPECT_EQ(std::vector<uint32_t>(held.begin(), held.end()), label.values) << label.name << " in the .ld";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NewProjectChips, ConsoleLoadTable, ::testing::ValuesIn(kConsoleRows),
                         [](const ::testing::TestParamInfo<ConsoleRow>& info) { return std::string(info.param.chip); });

}  // namespace loadtable
