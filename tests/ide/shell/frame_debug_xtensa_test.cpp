// An Xtensa project debugged through the main frame, headless: Connect starts the stand-in
// debugger through NrXtensa.so beside the program, Disconnect ends it with nothing left running;
// without a debugger on PATH Connect fails with its failure text.
#include <filesystem>
#include <fstream>

#include "build_rig.h"
#include "child_processes.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug.h"
#include "project_frame.h"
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
        std::ofstream(scenario_) << "> info stack\n#0  main () at main.c:12\n#1  0x40000100 in start ()\n";
    }

    void Open() {
        std::ofstream(rig.projectFolder + "main.c") << "int main(void) { return 0; }\n";
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.programFolder, rig.projectFolder, "xdemo", {}, nwb::kProjectApp, "XT1040", "Xtensa Simulator",
            [&](nwb::NrProject& p) {
                std::string path = rig.projectFolder + "main.c";
                p.AddFile(path);
            });
        ASSERT_TRUE(rig.frame->OpenProject(workspace));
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

    buildtest::Rig rig;
    std::string scenario_ = rig.projectFolder + "gdb.scenario";
    std::string log_ = rig.projectFolder + "gdb.log";
    xttest::ScopedEnv path_{"PATH", std::string(XT_STANDIN_DIR) + ":" + xttest::oldPath()};
    xttest::ScopedEnv gdbScenario_{"XT_GDB_SCENARIO", scenario_};
    xttest::ScopedEnv gdbLog_{"XT_GDB_LOG", log_};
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
