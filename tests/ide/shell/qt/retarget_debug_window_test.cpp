// A project moved by Project > Target... from any chip the New Project dialog offers to any other
// debugs as the same project does once reopened: the debug commands' states after the move equal
// those after a save, close and open; on a simulated chip a session starts after the build and
// stops where the reopened project's first stop is; a chip without a debugger stays without one.
// The move keeps the project's watch lists (the Watch window's and the C Symbol Watch's four tabs,
// a tab's expression added before the move included), as the rows the new chip's watch windows
// show, through the save and the reopening, and the start-up program counter and stacks in force are a new project's of the new chip.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "debug_window_fixture.h"
#include "ide/project/frame_services.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/views/debug_window_set.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "main_window_fixture.h"
#include "modal_helper.h"

namespace retargettest {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;

// A chip as New Project offers it: its family, the emulator its dialog offers first, the
// family's own small program (none where the chip builds through outside programs), and which of
// the watch windows its project has.
struct Chip {
    const char* chip;
    const char* family;
    const char* emulator;
    const char* source;  // in the build's Sample folder; null: not built here
    bool simulated;
    bool watch;   // the Watch window
    bool cwatch;  // the C Symbol Watch window
};

const Chip kChips[] = {
    {"Velk", "Velk", "Velk Simulator", "velk_main.s", true, true, true},
    {"VelkPlus", "VelkPlus", "VelkPlus Simulator", "velkplus_main.s", true, true, true},
    {"DalenA", "DalenA", "Not Available", "dalena_main.s", false, true, false},
    {"OrvoBTL", "OrvoB", "OrvoB Simulator", "orvob_main.s", true, true, true},
    {"OrvoD", "OrvoD", "Not Available", "orvod_main.s", false, true, true},
    {"OrvoNB", "OrvoN", "OrvoN Simulator", "orvon_main.s", true, true, true},
    {"OrvoNA", "OrvoN", "OrvoN Simulator", "orvon_main.s", true, true, true},
    // Its debugger is an outside program's bridge: the states are compared, nothing is built.
    {"XT1040", "Xtensa", "Xtensa Simulator", nullptr, false, false, true},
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

// The start-up program counter and stacks a project's session starts with.
struct StartUp {
    uint32_t pc = 0;
    uint32_t stack = 0;
    uint32_t spl = 0;
    bool operator==(const StartUp&) const = default;
};

void PrintTo(const StartUp& s, std::ostream* out) {
    *out << std::hex << "pc " << s.pc << ", stack " << s.stack << ", spl " << s.spl;
}

using Tabs = std::array<std::vector<std::string>, nwb::kWatchTabs>;

// The lists the project is written with, and the expression a user adds to the last C tab before
// the move where the chip has that window.
const std::vector<std::string> kWatchList = {"count", "total", "buf[2]"};
const Tabs kWatchTabs = {{{"a", "b.x"}, {"c"}, {}, {"*p"}}};
constexpr const char* kAddedExpression = "late + 1";

// Start-up values no chip's new project has: a move that keeps them is seen.
nwb::StartupValues Typed() {
    nwb::StartupValues v;
    v.pc = 0x1234;
    v.stack = 0x2345;
    v.spl = 0x3456;
    return v;
}

class RetargetDebugTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<Chip> {
protected:
    RetargetDebugTest() : DebugWindowTest("nwb-retarget-") {}

    nwb::CMainFrame& Frame() { return Window().Frame(); }
    nwb::DebugWindowSet& Windows() { return Frame().Debug().Windows(); }

    StartUp InForce() {
        const nwb::StartupValues v = nwb::GetStartupValues(Frame().GetFrameServices());
        return {v.pc, v.stack, v.spl};
    }

    // File > New Project for the chip with its first emulator, as a user makes one: its start-up
    // values; the project closed again.
    StartUp NewProjectsStartUp(const Chip& c) {
        const std::string workspace = rig.folder + "new_" + c.chip + "/new.nws";
        fs::create_directories(rig.folder + "new_" + c.chip);
        windowtest::WhenTitled("New Project", [&, workspace](QDialog* d) {
            ChooseInComboBox(d, "1056", c.family);
            ChooseInComboBox(d, "1057", c.chip);
            d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
            windowtest::Settle();
            d->findChild<QPushButton*>("1")->click();
        });
        rig.Trigger(id::ID_FILE_NEW_PROJECT);
        windowtest::Settle();
        EXPECT_EQ(Frame().GetProject().GetTarget().chipId, c.chip);
        const StartUp made = InForce();
        EXPECT_TRUE(Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
        return made;
    }

    // The project's watch lists, in the frame (what a save writes) and as the rows the chip's
    // watch windows show.
    void ExpectWatchLists(const Chip& c, const Tabs& tabs, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Frame().ProjectCommands().GetWatchList(), kWatchList);
        EXPECT_EQ(Frame().ProjectCommands().GetWatchTabs(), tabs);
        auto* watch = DockOf<nwb::qt::WatchVariablesDock>();
        auto* cwatch = DockOf<nwb::qt::CSymbolWatchDock>();
        EXPECT_EQ(watch != nullptr, c.watch) << "the Watch window";
        EXPECT_EQ(cwatch != nullptr, c.cwatch) << "the C Symbol Watch window";
        if (watch) {
            EXPECT_EQ(ShownRows(watch->List()), kWatchList) << "the Watch window";
        }
        if (cwatch) {
            Tabs shown;
            for (int t = 0; t < nwb::kWatchTabs; ++t) shown[static_cast<size_t>(t)] = ShownRows(cwatch->List(t));
            EXPECT_EQ(shown, tabs) << "the C Symbol Watch window";
        }
    }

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
    // What a new project of each chip starts with, made before any project of the test is opened.
    std::map<std::string, StartUp> newProjects;
    for (const Chip& to : kChips) {
        if (to.chip == std::string(from.chip)) continue;
        newProjects[to.chip] = NewProjectsStartUp(to);
        ASSERT_FALSE(Frame().IsProjectOpen()) << to.chip;
    }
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
                p.SetWatchList(kWatchList);
                p.SetWatchTabs(kWatchTabs);
            },
            Typed());
        ASSERT_TRUE(Frame().OpenProject(workspace));
        Tabs tabs = kWatchTabs;
        if (nwb::CSymbolWatchWindow* cwatch = Windows().CSymbolWatch()) {
            Tabs added;
            added.back().push_back(kAddedExpression);
            cwatch->SetExpressions(added);
            tabs.back().push_back(kAddedExpression);
        }
        ASSERT_NO_FATAL_FAILURE(MoveTo(to));
        ExpectWatchLists(to, tabs, "moved");
        EXPECT_EQ(InForce(), newProjects.at(to.chip)) << "moved";
        const Debugs moved = DebugsAs(to);
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;

        ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
        std::vector<std::string> saved;
        Frame().GetProject().GetWatchList(saved);
        EXPECT_EQ(saved, kWatchList);
        Tabs savedTabs;
        Frame().GetProject().GetWatchTabs(savedTabs);
        EXPECT_EQ(savedTabs, tabs);
        // Its question on the session's open source answered as scripted.
        ASSERT_TRUE(Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
        ASSERT_TRUE(Frame().OpenProject(workspace));
        ExpectWatchLists(to, tabs, "reopened");
        EXPECT_EQ(InForce(), newProjects.at(to.chip)) << "reopened";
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
