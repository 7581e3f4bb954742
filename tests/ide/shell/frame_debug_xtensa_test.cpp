// An Xtensa project debugged through the main frame, headless, with the stand-in compiler and
// debugger first on PATH: Connect starts the debugger through NrXtensa.so beside the program; Go
// builds, downloads, sets the breakpoint at main.c:12 and shows the break's line; a group read, the
// call-stack lines' source, the listing rows; Stop Debugging and Disconnect leave nothing running;
// without a debugger on PATH Connect fails with its failure text.
#include <filesystem>
#include <fstream>

#include "build_rig.h"
#include "child_processes.h"
#include <cstring>

#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/connection/xtensa_comm.h"
#include "ide/debug/xtensa_debugger.h"
#include "ide/project/families.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "project_frame.h"
#include "scripted_editor.h"
#include "xtensa_run_scenario.h"
#include "xtbridge/standin_fixture.h"

namespace {

namespace fs = std::filesystem;

class FrameXtensaTest : public ::testing::Test {
protected:
    FrameXtensaTest() : rig("proj", "", false) {
        // NrXtensa.so and the settings files beside the program.
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const fs::path target = fs::path(rig.programFolder) / entry.path().filename();
            const std::string name = entry.path().filename().string();
            if (fs::exists(target) || name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), target);
        }
        std::ofstream(rig.projectFolder + "gcc.scenario") << "!touch " << rig.projectFolder << "xdemo.ld\n";
        std::ofstream(scenario_) << "> info stack\n#0  main () at main.c:12\n#1  0x40000100 in start ()\n";
        rig.frame->SetEditor(&editor);
    }
    ~FrameXtensaTest() override {
        if (rig.frame) {
            rig.frame->SetEditor(nullptr);
        }
    }

    void Open() {
        std::ofstream(rig.projectFolder + "main.c") << shelltest::kXtensaMainSource;
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.programFolder, rig.projectFolder, "xdemo", {}, nwb::kProjectApp, "XT1040", "Xtensa Simulator",
            [&](nwb::NrProject& p) {
                std::string path = rig.projectFolder + "main.c";
                p.AddFile(path);
            });
        ASSERT_TRUE(rig.frame->OpenProject(workspace));
        rig.docs.openable[Source()] = true;
    }
    bool RunUntil(unsigned command, const std::function<bool()>& done, int ms = 30000) {
        EXPECT_TRUE(rig.frame->OnCommand(command)) << command;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            rig.dispatcher.Pump(5);
        }
        return true;
    }
    std::string DebugPane() {
        rig.frame->GetOutputBar().Drain();
        return rig.panes.text[nwb::PaneKind::Debug];
    }
    std::string GdbLog() const { return xttest::readFile(log_); }

    nwb::NrDebugCommands& Group() { return rig.frame->DebugCommands(); }
    std::string Source() const { return rig.projectFolder + "main.c"; }

    buildtest::Rig rig;
    shelltest::ScriptedEditor editor;
    std::string scenario_ = rig.projectFolder + "gdb.scenario";
    std::string log_ = rig.projectFolder + "gdb.log";
    xttest::ScopedEnv path_{"PATH", std::string(XT_STANDIN_DIR) + ":" + xttest::oldPath()};
    xttest::ScopedEnv gdbScenario_{"XT_GDB_SCENARIO", scenario_};
    xttest::ScopedEnv gdbLog_{"XT_GDB_LOG", log_};
    xttest::ScopedEnv install_{"GNU_INSTALL_DIR", rig.projectFolder};
    xttest::ScopedEnv gccLog_{"XT_GCC_LOG", rig.projectFolder + "gcc.log"};
    // The stand-in compiler's link run leaves the program, so that the project is then up to date.
    xttest::ScopedEnv gccScenario_{"XT_GCC_SCENARIO", rig.projectFolder + "gcc.scenario"};
};


TEST_F(FrameXtensaTest, ConnectStartsTheDebuggerAndDisconnectLeavesNoChild) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(rig.frame->QueryCommand(nwb::res::ID_CONNECT).enabled);
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }))
        << testing::PrintToString(rig.BoxTexts());
    EXPECT_NE(DebugPane().find("Emulator connected"), std::string::npos) << DebugPane();
    EXPECT_EQ(shelltest::ChildProcesses(), std::vector<std::string>{"xt-gdb"});
    // The session object the debug target reaches answers through the same debugger.
    nwb::NrCommonDebugger* target = rig.frame->DebugCommands().GetDebugger();
    ASSERT_NE(target, nullptr);
    std::vector<std::string> stack;
    EXPECT_TRUE(target->GetCallStack(stack, {}));
    EXPECT_EQ(stack, (std::vector<std::string>{"#0  main () at main.c:12", "#1  0x40000100 in start ()"}));
    std::string file;
    int line = 0;
    EXPECT_TRUE(target->FindSourceLine(0, file, line));
    EXPECT_EQ(file, "main.c");
    EXPECT_EQ(line, 12);

    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());
    EXPECT_NE(GdbLog().find("start: -q"), std::string::npos);
    EXPECT_NE(GdbLog().find("quit"), std::string::npos);
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

TEST_F(FrameXtensaTest, ARunStopsAtTheBreakpointAndShowsItsLineStackAndListing) {
    std::ofstream(scenario_) << shelltest::kXtensaRunScenario;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(RunUntil(nwb::res::ID_CONNECT, [&] { return rig.frame->IsConnected(); }))
        << testing::PrintToString(rig.BoxTexts());

    // The disassembler binding the code view gets knows the family, though no module is loaded.
    EXPECT_EQ(Group().Disassembler().GetEmulatorType(), static_cast<uint32_t>(nwb::emu::kXtensa));
    EXPECT_EQ(Group().Disassembler().GetMaxInstructionSize(), 3u);
    EXPECT_FALSE(Group().Disassembler().IsBound());

    // A breakpoint at main.c:12 as the editor's gutter holds it; Go downloads (50), sets it by its
    // address and runs; the break shows its line.
    editor.marks[Source()].insert(12);
    const unsigned seen = Group().Session().StopReportCount();
    const bool stopped = RunUntil(nwb::res::ID_DEBUG_GO_F5, [&] {
        return Group().Session().IsHalted() && Group().Session().StopReportCount() != seen && editor.CurrentLine() == 12;
    });
    ASSERT_TRUE(stopped) << DebugPane() << "\n" << GdbLog() << testing::PrintToString(rig.BoxTexts());
    EXPECT_EQ(rig.docs.opened.back(), Source());
    // Go built the project first, through the stand-in compiler.
    EXPECT_NE(rig.BuildPane().find("xdemo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << rig.BuildPane();
    EXPECT_NE(xttest::readFile(rig.projectFolder + "gcc.log").find("run\n"), std::string::npos);
    const std::string pane = DebugPane();
    for (const char* text : {"Application downloaded", "Breakpoint set: main.c, line 12.", "Running..."})
        EXPECT_NE(pane.find(text), std::string::npos) << text << "\n" << pane;
    const std::string log = GdbLog();
    for (const char* sent : {"command: file " /* the load, 50 */, "command: info line main.c:12\n",
                             "command: break *1073742864\n", "command: continue\n", "command: output $pc\n",
                             "command: info line *1073742864\n"})
        EXPECT_NE(log.find(sent), std::string::npos) << sent << "\n" << log;
    EXPECT_LT(log.find("command: break *1073742864"), log.find("command: continue"));
    EXPECT_EQ(log.find("signal"), std::string::npos) << log;

    // Step Over: the debugger's source-level step ("next"), then the stop's line again.
    const unsigned before = Group().Session().StopReportCount();
    ASSERT_TRUE(RunUntil(nwb::res::ID_DEBUG_STEP_OVER, [&] {
        return Group().Session().IsHalted() && !Group().Session().IsStepInProgress() && Group().Session().StopReportCount() != before;
    })) << GdbLog();
    EXPECT_NE(GdbLog().find("command: next\n"), std::string::npos) << GdbLog();
    EXPECT_EQ(editor.CurrentLine(), 12);

    // A group read: the core group's rows by name, two units each, the high half first; a name the
    // debugger does not list reads 0.
    auto* xtensa = dynamic_cast<targetconn::NrXtensaComm*>(Group().GetComm());
    ASSERT_NE(xtensa, nullptr);
    xtensa->SetRegisterGroupIndex(1);
    std::vector<uint8_t> block(sizeof(toolhost::XT_REGISTERS));
    ASSERT_EQ(xtensa->SendCommand(40, block.data(), static_cast<int>(block.size()), 40000), 1);
    std::vector<uint16_t> units(6);
    std::memcpy(units.data(), block.data(), units.size() * sizeof(uint16_t));
    EXPECT_EQ(units, (std::vector<uint16_t>{0x4000, 0x0410, 0x0000, 0x0010, 0, 0}));  // pc, ps, sar

    // The call stack as the window gets it; its first line leads to main.c's line 12 (the project's
    // file), which the frame opens; the last line has no position.
    std::vector<std::string> stack;
    ASSERT_TRUE(Group().GetDebugger()->GetCallStack(stack, {}));
    ASSERT_EQ(stack, (std::vector<std::string>{"#0  main () at main.c:12", "#1  0x40000100 in start ()"}));
    nwb::WatchWindowServices& services = rig.frame->Debug().WindowServices();
    const std::optional<nwb::StackLinePosition> at = services.CallStackLinePosition(0, stack[0]);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->file, Source());
    EXPECT_EQ(at->line, 12);
    EXPECT_FALSE(services.CallStackLinePosition(1, stack[1]));
    editor.opened.clear();
    ASSERT_TRUE(services.OpenSourceAt(at->file, at->line));
    EXPECT_EQ(editor.opened, std::vector<std::string>{Source()});
    EXPECT_EQ(editor.goneTo, 11);

    // The disassembly lines the code view takes: address, text, length to the next line, its units.
    nwb::DisassemblyServices& listing = rig.frame->Debug().DisassemblyWindowServices();
    EXPECT_EQ(listing.GetEmulatorType(), nwb::emu::kXtensa);
    std::vector<nwb::DisassemblyLine> rows;
    std::vector<uint16_t> code(40);
    for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint16_t>(0xA0 + i);
    const int filled = listing.DisassembleXtensa(rows, 0x40000410, code.data(), static_cast<uint32_t>(code.size()));
    ASSERT_EQ(filled, 5) << GdbLog();  // 8 instructions and the closing line: 9 records, 2 and 2 dropped
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].address, 0x40000410u);
    EXPECT_EQ(rows[0].text, "movi.n    a2, 1");
    EXPECT_EQ(rows[0].length, 2u);
    EXPECT_EQ(rows[0].code, (std::vector<uint16_t>{0xA0, 0xA1}));
    EXPECT_EQ(rows[3].address, 0x40000416u);
    EXPECT_EQ(rows[3].length, 3u);
    EXPECT_EQ(rows[3].code.front(), 0xA6u);
    EXPECT_EQ(rows[3].text, "addi      a3, a3, 1");
    EXPECT_NE(GdbLog().find("command: disassemble 0x40000410 0x400004a1\n"), std::string::npos) << GdbLog();

    // Stop Debugging ends the session, the connection stays; Disconnect leaves no child.
    ASSERT_TRUE(RunUntil(nwb::res::ID_DEBUG_STOP_DEBUGGING, [&] { return !rig.frame->IsDebugSession(); }));
    EXPECT_NE(DebugPane().find("Program stopped."), std::string::npos) << DebugPane();
    EXPECT_TRUE(rig.frame->IsConnected());
    ASSERT_TRUE(RunUntil(nwb::res::ID_DISCONNECT, [&] { return !rig.frame->IsConnected(); }));
    EXPECT_TRUE(shelltest::ChildProcesses().empty()) << testing::PrintToString(shelltest::ChildProcesses());
    EXPECT_NE(GdbLog().find("quit"), std::string::npos);
    // Once disconnected the frame lists nothing.
    EXPECT_EQ(listing.DisassembleXtensa(rows, 0x40000410, code.data(), 40), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(rig.ui.boxes.empty()) << testing::PrintToString(rig.BoxTexts());
}

TEST_F(FrameXtensaTest, WithoutTheDebuggerOnPathConnectFails) {
    ASSERT_NO_FATAL_FAILURE(Open());
    fs::create_directory(rig.projectFolder + "empty");
    xttest::ScopedEnv path("PATH", rig.projectFolder + "empty");
    EXPECT_TRUE(rig.frame->OnCommand(nwb::res::ID_CONNECT));
    rig.dispatcher.Pump(50);
    EXPECT_FALSE(rig.frame->IsConnected());
    EXPECT_EQ(rig.BoxTexts(), std::vector<std::string>{nwb::res::LoadString(nwb::res::IDS_ERR_OPEN_SERIAL_PORT)});
    EXPECT_TRUE(shelltest::ChildProcesses().empty());
}

}  // namespace
