// Connect, the debug session and Disconnect against the OrvoN simulator that
// the connection starts, with the texts of the Debug pane.
#include <filesystem>

#include "commands_fixture.h"

namespace cmdtest {
namespace {

using Session = CommandsTest;

TEST_F(Session, ConnectPicksTheSimulatorAndHandsOverTheChip) {
    OpenProject();
    BuildProgram();
    ASSERT_TRUE(group_.OnConnect()) << testing::PrintToString(ui_.Texts());
    EXPECT_TRUE(group_.Session().IsConnected());
    EXPECT_TRUE(group_.IsMenusConnected());
    EXPECT_TRUE(group_.Session().IsHalted());
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    targetconn::NrCommonComm* comm = group_.GetComm();
    EXPECT_EQ(comm->Config().GetSimulatorExe(), "OrvoNSim");
    EXPECT_EQ(comm->Config().GetSimulatorMachine(), "localhost");
    EXPECT_EQ(comm->Config().GetEmulatorType(), nwb::emu::kOrvoN);
    EXPECT_EQ(comm->Config().GetActualRomSize(), project_.GetRomEnd());
    EXPECT_TRUE(group_.Disassembler().IsBound());
    EXPECT_EQ(views_.pane, "Emulator connected (OrvoN Simulator).\n");
    EXPECT_TRUE(views_.indicator);
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(ui_.cursor, 0);

    group_.OnDisconnect();
    EXPECT_FALSE(group_.Session().IsConnected());
    EXPECT_FALSE(group_.IsMenusConnected());
    EXPECT_FALSE(group_.Disassembler().IsBound());
    EXPECT_EQ(views_.log, "Emulator connected (OrvoN Simulator).\nEmulator disconnected.\n");
    EXPECT_FALSE(views_.indicator);
}

TEST_F(Session, GoStopsAtABreakpointOnASourceLine) {
    OpenProject();
    BuildProgram();
    MarkLine(kAfterAssignLine);
    group_.Run(nwb::res::ID_DEBUG_GO);
    ForgetStops();
    EXPECT_TRUE(group_.Session().IsSessionOpen());
    ASSERT_TRUE(WaitHalted()) << views_.log;
    EXPECT_EQ(LineOfPc(), kAfterAssignLine);
    EXPECT_EQ(build_.CurrentLine(), kAfterAssignLine);
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
    EXPECT_EQ(views_.log, "Emulator connected (OrvoN Simulator).\n" + kProgramDownloaded + kOrvoNReset +
                              "Breakpoint set: prog.c, line " + std::to_string(kAfterAssignLine) + ".\nRunning...\n" +
                              "Stopped at prog.c, line " + std::to_string(kAfterAssignLine) + ".\n");
}

// A session that cannot start says why in the Debug pane: a project with nothing to link before
// anything is connected; a load file that is not there (never linked, the build check declined)
// by its name. No box, no session.
TEST_F(Session, AStartWithNoProgramToDownloadSaysWhy) {
    OpenProject();
    BuildProgram();
    build_.nothingToLink = true;
    group_.Run(nwb::res::ID_DEBUG_STEP_INTO);
    EXPECT_EQ(views_.log, "Nothing to link: the project has no source, object or library file.\n");
    EXPECT_FALSE(group_.Session().IsConnected());
    EXPECT_FALSE(group_.Session().IsSessionOpen());

    build_.nothingToLink = false;
    const std::string load = dir_ + "prog.ld";
    ASSERT_TRUE(std::filesystem::remove(load));
    group_.Run(nwb::res::ID_DEBUG_GO);
    EXPECT_NE(views_.pane.find("Cannot start debugging: there is no load file " + load +
                               " to download. Build the project first.\n"),
              std::string::npos)
        << views_.pane;
    EXPECT_FALSE(group_.Session().IsSessionOpen());
    EXPECT_TRUE(ui_.boxes.empty()) << testing::PrintToString(ui_.Texts());
}

}  // namespace
}  // namespace cmdtest
