// Project > Target... while the program of a debug session runs on its simulator, through the real
// main window, offscreen: the Change Target dialog comes, but its OK is greyed while the link is
// open, so neither a click nor Return moves the target, whatever chip is chosen; closed, it leaves
// the program running with the same debugger windows and watch lists, no box. Once the session is
// ended and the link closed, the same move is taken: the new chip's watch windows show the watch
// lists as their rows, and the new chip's simulator is reached.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <array>
#include <string>
#include <vector>

#include "debug_window_fixture.h"
#include "forever_program.h"
#include "ide/res/commands.h"
#include "ide/views/debug_window_set.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "main_window_fixture.h"
#include "modal_helper.h"

namespace retargetrunning {
namespace {

namespace id = nwb::res;
using windowtest::PumpUntil;

// A program that runs for ever, of the Velk and of the OrvoB.
constexpr const char* kVelkSpin = R"(        .global start
        .vector reset = start
        .text
start:
        srp     #10h
        ld      sph,#0
        ld      spl,#0F0h
spin:
        jr      spin
)";
constexpr const char* kOrvoBSpin = R"(        .global start
        .text
start:
        ld      sp,stack_top
spin:
        jr      spin
        .data
        .space  1024
stack_top:
)";

struct Move {
    const char* name;
    const char* chip;
    const char* emulator;
    const char* program;
    const char* toFamily;
    const char* toChip;
    const char* toEmulator;
};

const Move kMoves[] = {
    {"OrvoN_to_Velk", "OrvoNB", "OrvoN Simulator", windowtest::kForeverProgram, "Velk", "Velk", "Velk Simulator"},
    {"Velk_to_OrvoB", "Velk", "Velk Simulator", kVelkSpin, "OrvoB", "OrvoBTL", "OrvoB Simulator"},
    {"OrvoB_to_OrvoN", "OrvoBTL", "OrvoB Simulator", kOrvoBSpin, "OrvoN", "OrvoNA", "OrvoN Simulator"},
};

void PrintTo(const Move& m, std::ostream* out) { *out << m.name; }

const std::vector<std::string> kWatchList = {"count", "total"};
const std::array<std::vector<std::string>, nwb::kWatchTabs> kTabs = {{{"a"}, {}, {"b.x"}, {}}};

class RetargetRunningTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<Move> {
protected:
    RetargetRunningTest() : DebugWindowTest("nwb-retarget-running-") {}

    nwb::CMainFrame& Frame() { return Window().Frame(); }
    nwb::DebugWindowSet& Windows() { return Frame().Debug().Windows(); }

    // The rows the watch windows show (every chip moved here has both).
    void ExpectWatchLists(const char* when) {
        SCOPED_TRACE(when);
        auto* watch = DockOf<nwb::qt::WatchVariablesDock>();
        auto* cwatch = DockOf<nwb::qt::CSymbolWatchDock>();
        ASSERT_NE(watch, nullptr);
        ASSERT_NE(cwatch, nullptr);
        EXPECT_EQ(ShownRows(watch->List()), kWatchList) << "the Watch window";
        std::array<std::vector<std::string>, nwb::kWatchTabs> shown;
        for (int t = 0; t < nwb::kWatchTabs; ++t) shown[static_cast<size_t>(t)] = ShownRows(cwatch->List(t));
        EXPECT_EQ(shown, kTabs) << "the C Symbol Watch window";
    }
    // Project > Target..., the new chip chosen as a user chooses it; then OK clicked and Return
    // pressed. Whether that closed the dialog; a dialog still open is closed with Cancel.
    bool ChooseTarget() {
        const Move& m = GetParam();
        bool accepted = false;
        windowtest::WhenTitled("Change Target", [&](QDialog* d) {
            ChooseInComboBox(d, "1056", m.toFamily);
            ChooseInComboBox(d, "1057", m.toChip);
            windowtest::Settle();
            d->findChild<QPushButton*>("1")->click();
            if (d->isVisible()) QTest::keyClick(d, Qt::Key_Return);
            accepted = !d->isVisible();
            if (d->isVisible()) d->reject();
        });
        rig.Trigger(id::ID_PROJECT_TARGET);
        windowtest::Settle();
        return accepted;
    }
};

TEST_P(RetargetRunningTest, TheTargetStaysWhileTheProgramRunsAndMovesOnceTheLinkIsClosed) {
    const Move& m = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder + "p/", "main.s", m.program, m.chip, m.emulator));
    // The Watch window puts each name it is handed at the top, as a user's Add does.
    if (nwb::WatchVariableWindow* watch = Windows().Watch()) watch->SetSymbolNames({kWatchList.rbegin(), kWatchList.rend()});
    if (nwb::CSymbolWatchWindow* cwatch = Windows().CSymbolWatch()) cwatch->SetExpressions(kTabs);
    rig.Trigger(id::ID_DEBUG_GO_F5);
    ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane();
    nwb::WatchVariableWindow* watch = Windows().Watch();
    nwb::CSymbolWatchWindow* cwatch = Windows().CSymbolWatch();
    rig.ui.boxes.clear();

    EXPECT_FALSE(ChooseTarget());
    EXPECT_EQ(Frame().GetProject().GetTarget().chipId, m.chip);
    EXPECT_EQ(Frame().GetProject().GetEmulatorName(), m.emulator);
    EXPECT_TRUE(Running()) << DebugPane();
    EXPECT_TRUE(Frame().IsDebugSession());
    // The windows the session shows are the ones it had.
    EXPECT_EQ(Windows().Watch(), watch);
    EXPECT_EQ(Windows().CSymbolWatch(), cwatch);
    ASSERT_NO_FATAL_FAILURE(ExpectWatchLists("running"));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;

    // With the session ended and the link closed, the same choice moves the project.
    ASSERT_NO_FATAL_FAILURE(EndSession());
    EXPECT_TRUE(ChooseTarget());
    ASSERT_EQ(Frame().GetProject().GetTarget().chipId, m.toChip);
    ASSERT_EQ(Frame().GetProject().GetEmulatorName(), m.toEmulator);
    EXPECT_EQ(Frame().ProjectCommands().GetWatchList(), kWatchList);
    EXPECT_EQ(Frame().ProjectCommands().GetWatchTabs(), kTabs);
    ASSERT_NO_FATAL_FAILURE(ExpectWatchLists("moved"));
    Window().Commands().UpdateAll();
    ASSERT_TRUE(Window().Commands().Action(id::ID_TOGGLE_CONNECTION)->isEnabled());
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return Frame().IsConnected(); })) << DebugPane();
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsConnected(); })) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

INSTANTIATE_TEST_SUITE_P(Moves, RetargetRunningTest, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<Move>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace retargetrunning
