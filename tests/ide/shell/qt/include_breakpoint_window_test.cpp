// Breakpoints in include files through the real main window, offscreen, as a user sets them: the
// program built in the IDE (the assembler and linker libraries in the process), F9 pressed in the
// include file's own tab, Go: the program stops on that line of the include, shown in its tab and
// told; F9 in a file of macros says at once why it takes no breakpoint and leaves no mark.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>

#include "common/screenshot.h"
#include "debug_window_fixture.h"
#include "ide/res/commands.h"

namespace includebreakpoint {
namespace {

namespace id = nwb::res;
using windowtest::PumpUntil;

class IncludeBreakpointWindowTest : public windowtest::DebugWindowTest {
protected:
    IncludeBreakpointWindowTest() : DebugWindowTest("nwb-includebp-") {}
    // F9 on 1-based `line` of the open file `path`, brought to the front.
    void PressF9On(const std::string& path, int line) {
        ASSERT_TRUE(Docs().Open(path));
        ASSERT_NE(View(), nullptr);
        CaretTo(line);
        QTest::keyClick(View(), Qt::Key_F9);
        PumpUntil([] { return true; });
    }
};

TEST_F(IncludeBreakpointWindowTest, F9InTheIncludesTabStopsThereAndAFileOfMacrosSaysWhyNot) {
    const std::string folder = rig.folder + "inc/";
    std::filesystem::create_directories(folder);
    // The routine's lines share their numbers with the main file's lines of code.
    std::ofstream(folder + "util.inc") << "; helpers\nutil1:  nop\n        nop\n        nop\n        nop\n        ret\n";
    std::ofstream(folder + "mac.inc") << "; macros\ntwice   .macro\n        nop\n        nop\n        .endm\n";
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(folder, "main.s",
                                                "        .include \"mac.inc\"\n"
                                                "        .text\n"
                                                "start:  jp main\n"
                                                "        .include \"util.inc\"\n"
                                                "main:   call util1\n"
                                                "        twice\n"
                                                "loop:   jr loop\n",
                                                "OrvoBTL", "OrvoB Simulator"));
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    ASSERT_NO_FATAL_FAILURE(PressF9On(folder + "util.inc", 4));
    EXPECT_NE(DebugPane().find("Breakpoint set: util.inc, line 4."), std::string::npos) << DebugPane();
    rig.Trigger(id::ID_DEBUG_GO_F5);
    ASSERT_TRUE(StoppedAt(4, folder + "util.inc")) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    EXPECT_NE(DebugPane().find("Stopped at util.inc, line 4."), std::string::npos) << DebugPane();
    EXPECT_EQ(DebugPane().find("Stopped at main.s, line 4."), std::string::npos) << DebugPane();
    SaveScreenshot(&Window(), "include_breakpoint_stop");

    // The program loaded: F9 in the file of macros is refused at once.
    ASSERT_NO_FATAL_FAILURE(PressF9On(folder + "mac.inc", 3));
    EXPECT_NE(DebugPane().find("Breakpoint not set: mac.inc, line 3: the program's debug information holds no line "
                               "of this file"),
              std::string::npos)
        << DebugPane();
    EXPECT_FALSE(LineState(3) & nwb::kLineBreakpoint);
    EXPECT_EQ(Group().Breakpoints().FindBreakpointFile(folder + "mac.inc"), nullptr);
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

}  // namespace
}  // namespace includebreakpoint
