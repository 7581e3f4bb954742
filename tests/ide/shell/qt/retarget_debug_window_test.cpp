// A project moved by Project > Target... from any chip the New Project dialog offers to any other
// debugs as the same project does once reopened: the debug commands' states after the move equal
// those after a save, close and open; on a simulated chip a session starts after the build and
// stops where the reopened project's first stop is; a chip without a debugger stays without one.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "debug_window_fixture.h"
#include "ide/res/commands.h"
#include "main_window_fixture.h"
#include "modal_helper.h"

namespace retargettest {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;

// A chip as New Project offers it: its family, the emulator its dialog offers first, and the
// family's own small program (none where the chip builds through outside programs).
struct Chip {
    const char* chip;
    const char* family;
    const char* emulator;
    const char* source;  // in the build's Sample folder; null: not built here
    bool simulated;
};

const Chip kChips[] = {
    {"Velk", "Velk", "Velk Simulator", "velk_main.s", true},
    {"VelkPlus", "VelkPlus", "VelkPlus Simulator", "velkplus_main.s", true},
    {"DalenA", "DalenA", "Not Available", "dalena_main.s", false},
    {"OrvoBTL", "OrvoB", "OrvoB Simulator", "orvob_main.s", true},
    {"OrvoD", "OrvoD", "Not Available", "orvod_main.s", false},
    {"OrvoNB", "OrvoN", "OrvoN Simulator", "orvon_main.s", true},
    {"OrvoNA", "OrvoN", "OrvoN Simulator", "orvon_main.s", true},
    // Its debugger is an outside program's bridge: the states are compared, nothing is built.
    {"XT1040", "Xtensa", "Xtensa Simulator", nullptr, false},
};

void PrintTo(const Chip& c, std::ostream* out) { *out << c.chip; }

// The commands that start, reach or end a session.
constexpr unsigned kDebugCommands[] = {
    id::ID_TOGGLE_CONNECTION, id::ID_DEBUG_GO_F5,       id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_STEP_OVER,
    id::ID_DEBUG_RUN_TO_CURSOR, id::ID_DEBUG_RESET,      id::ID_DEBUG_DOWNLOAD,  id::ID_DEBUG_STOP_DEBUGGING,
};

// What a project debugs as: the commands' states before a build, the project's simulator flag, and
// where a session started by Step Into first stops (with Stop Debugging's state there).
struct Debugs {
    std::map<unsigned, bool> enabled;
    bool simulator = false;
    bool sessionStarted = false;
    uint32_t firstStop = 0;
    bool stopDebuggingInSession = false;
    bool operator==(const Debugs&) const = default;
};

void PrintTo(const Debugs& d, std::ostream* out) {
    *out << "enabled:";
    for (const auto& [command, on] : d.enabled) *out << " " << command << "=" << on;
    *out << ", simulator " << d.simulator << ", session " << d.sessionStarted << " at " << std::hex << d.firstStop
         << ", Stop Debugging in it " << d.stopDebuggingInSession;
}

class RetargetDebugTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<Chip> {
protected:
    RetargetDebugTest() : DebugWindowTest("nwb-retarget-") {}

    nwb::CMainFrame& Frame() { return Window().Frame(); }

    // Project > Target..., the chip chosen in the dialog as a user chooses it, its emulator as offered.
    void MoveTo(const Chip& to) {
        windowtest::WhenTitled("Change Target", [&](QDialog* d) {
            ChooseInComboBox(d, "1056", to.family);
            ChooseInComboBox(d, "1057", to.chip);
            windowtest::Settle();
            d->findChild<QPushButton*>("1")->click();
        });
        rig.Trigger(id::ID_PROJECT_TARGET);
        windowtest::Settle();
        ASSERT_EQ(Frame().GetProject().GetTarget().chipId, to.chip);
        ASSERT_EQ(Frame().GetProject().GetEmulatorName(), to.emulator);
    }

    // The commands' states, then the build and a session started by Step Into where `to` is
    // simulated; the session ended and the link closed.
    Debugs DebugsAs(const Chip& to) {
        Debugs d;
        Window().Commands().UpdateAll();
        for (unsigned command : kDebugCommands) d.enabled[command] = Window().Commands().Action(command)->isEnabled();
        d.simulator = Frame().ProjectCommands().IsSimulator();
        if (to.source == nullptr) return d;
        rig.BuildForDebugging();
        EXPECT_EQ(Frame().Build().GetAssemblerErrorCount(), 0) << to.chip;
        EXPECT_EQ(Frame().Build().GetLinkerErrorCount(), 0) << to.chip;
        Window().Commands().UpdateAll();
        if (!Window().Commands().Action(id::ID_DEBUG_STEP_INTO)->isEnabled()) return d;
        rig.Trigger(id::ID_DEBUG_STEP_INTO);
        d.sessionStarted = windowtest::PumpUntil([&] { return Halted() && Frame().IsDebugSession(); });
        if (!d.sessionStarted) return d;
        d.firstStop = Group().ReadPC();
        Window().Commands().UpdateAll();
        d.stopDebuggingInSession = Window().Commands().Action(id::ID_DEBUG_STOP_DEBUGGING)->isEnabled();
        EndSession();
        return d;
    }
};

TEST_P(RetargetDebugTest, AMovedProjectDebugsAsAfterItsReopening) {
    const Chip& from = GetParam();
    for (const Chip& to : kChips) {
        if (to.chip == std::string(from.chip)) continue;
        SCOPED_TRACE(std::string(from.chip) + " to " + to.chip);
        const std::string where = rig.folder + from.chip + "_to_" + to.chip + "/";
        fs::create_directories(where);
        std::vector<std::string> files;
        if (to.source != nullptr) {
            fs::copy_file(std::string(NV_BIN_DIR) + "/Sample/" + to.source, where + to.source);
            files.push_back(where + to.source);
        }
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.program, where, "demo", {}, nwb::kProjectApp, from.chip, from.emulator,
            [&](nwb::NrProject& p) {
                for (std::string file : files) p.AddFile(file);
            });
        ASSERT_TRUE(Frame().OpenProject(workspace));
        ASSERT_NO_FATAL_FAILURE(MoveTo(to));
        const Debugs moved = DebugsAs(to);
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;

        ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
        // Its question on the session's open source answered as scripted.
        ASSERT_TRUE(Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
        ASSERT_TRUE(Frame().OpenProject(workspace));
        const Debugs reopened = DebugsAs(to);
        EXPECT_EQ(moved, reopened);

        // The reopened project itself: a simulated chip connects and starts a session, a chip
        // without a debugger offers none of it.
        const bool debugs = to.simulated || to.source == nullptr;
        EXPECT_EQ(reopened.enabled.at(id::ID_TOGGLE_CONNECTION), debugs);
        EXPECT_EQ(reopened.enabled.at(id::ID_DEBUG_STEP_INTO), debugs);
        EXPECT_EQ(reopened.sessionStarted, to.simulated);
        EXPECT_EQ(reopened.stopDebuggingInSession, to.simulated);
        EXPECT_EQ(reopened.simulator, to.simulated || to.source == nullptr);
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_TRUE(Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(From, RetargetDebugTest, ::testing::ValuesIn(kChips),
                         [](const testing::TestParamInfo<Chip>& info) { return std::string(info.param.chip); });

}  // namespace
}  // namespace retargettest
