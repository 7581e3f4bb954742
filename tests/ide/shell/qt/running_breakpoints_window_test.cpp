// Breakpoints changed in the Breakpoints dialog (Ctrl+B) while the program runs, through the real
// main window, offscreen, on the OrvoB, the OrvoN in both address modes and the Velk: the program
// spins on one line while the dialog removes, adds by line, removes all and adds by address; each
// change reaches the target at once (the run stopped for it and going on, no box), and the next
// runs stop at every breakpoint listed and at no other, the editor's gutter and the saved
// workspace showing the same list. A breakpoint added on the very line the program spins on stops
// it there. And every debugger window and its context menu while the program runs: what is
// enabled works then, what would need the stopped target is greyed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/held_request.h"
#include "common/manual_clock.h"
#include "common/screenshot.h"

#include "debug_window_fixture.h"
#include "held_simulator.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/views/qt/breakpoints_dialog_qt.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/mask_edit.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "modal_helper.h"

namespace runningbp {
namespace {

namespace id = nwb::res;
using windowtest::Filled;
using windowtest::HeldSimulator;
using windowtest::PumpUntil;

// The program spins on its first line until the PC is moved to the loop, which calls both routines
// for ever.
constexpr const char* kBody = R"(spin:
        jr      spin                ; bp:spin
loop:
        call    work                ; bp:loop
        call    other
        jr      loop                ; bp:back
work:
        nop                         ; bp:work
        ret
other:
        nop                         ; bp:other
        ret
)";

constexpr const char* kOrvoMain = R"(        {mode}
        .global start
        .text
start:
        ld      sp,stack_top
{body}        .data
        .space  1024
stack_top:
)";

constexpr const char* kVelkMain = R"(        .global start
        .vector reset = start
        .text
start:
        srp     #10h
        ld      sph,#0
        ld      spl,#0F0h
{body})";

struct Variant {
    const char* name;
    const char* chip;
    const char* emulator;
    int adl;  // the OrvoN project's address mode; -1 for the other families
    const char* main;
    const char* mode;
};

const Variant kVariants[] = {
    {"OrvoB", "OrvoBTL", "OrvoB Simulator", -1, kOrvoMain, ""},
    {"OrvoN_ADL", "OrvoNB", "OrvoN Simulator", 1, kOrvoMain, ".assume adl=1"},
    {"OrvoN_AdlOff", "OrvoNB", "OrvoN Simulator", 0, kOrvoMain, ".assume adl=0"},
    {"Velk", "Velk", "Velk Simulator", -1, kVelkMain, ""},
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RunningBreakpointsTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<Variant> {
protected:
    RunningBreakpointsTest() : DebugWindowTest("nwb-runningbp-", LineMatch::Ending) {}

    // Built, connected, F9 on the first routine before the session, and Go: the program runs.
    void RunWithABreakpointAtWork() {
        ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
        CaretTo(work);
        rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
        rig.Trigger(id::ID_DEBUG_GO_F5);
        ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane();
    }

    void OpenAndBuild() {
        const Variant& v = GetParam();
        const std::string text = Filled(Filled(v.main, "{body}", kBody), "{mode}", v.mode);
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder + "p/", "main.s", text, v.chip, v.emulator, v.adl));
        spin = LineOf("bp:spin");
        loop = LineOf("bp:loop");
        back = LineOf("bp:back");
        work = LineOf("bp:work");
        other = LineOf("bp:other");
    }
    // Ctrl+B: `change` made in the dialog, then OK.
    void InTheDialog(const std::function<void(nwb::qt::BreakpointsDialog&)>& change) {
        bool shown = false;
        WhenShown<QDialog>([&](QDialog* d) {
            auto* dialog = dynamic_cast<nwb::qt::BreakpointsDialog*>(d);
            shown = dialog != nullptr;
            if (dialog) change(*dialog);
            d->accept();
        });
        rig.Trigger(id::ID_EDIT_BREAKPOINTS);
        ASSERT_TRUE(shown);
    }
    static void RemoveRowOfLine(nwb::qt::BreakpointsDialog& dialog, int line) {
        QTreeWidget* list = dialog.List();
        list->clearSelection();
        bool found = false;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(1) == QString::number(line)) {
                list->topLevelItem(i)->setSelected(true);
                found = true;
            }
        ASSERT_TRUE(found) << line;
        dialog.OnRemove();
    }
    static void Type(QWidget* sheet, unsigned control, const QString& text) {
        auto* edit = sheet->findChild<QLineEdit*>(QString::number(control));
        ASSERT_NE(edit, nullptr) << control;
        edit->setText(text);
    }
    void AddByLine(nwb::qt::BreakpointsDialog& dialog, int line) {
        dialog.List()->clearSelection();
        dialog.SetSheetRunner([&](nwb::qt::AddBreakpointSheet& sheet) {
            sheet.show();
            Type(&sheet, nwb::bpdlg::kLineFile, QString::fromStdString(source));
            Type(&sheet, nwb::bpdlg::kLineNumber, QString::number(line));
            sheet.OkButton()->click();
            return sheet.result();
        });
        dialog.OnAdd();
    }
    void AddByAddress(nwb::qt::BreakpointsDialog& dialog, uint32_t address) {
        dialog.List()->clearSelection();
        dialog.SetSheetRunner([&](nwb::qt::AddBreakpointSheet& sheet) {
            sheet.show();
            EXPECT_TRUE(sheet.SetActivePage(1));
            Type(&sheet, nwb::bpdlg::kAddress, QString::number(address, 16));
            sheet.OkButton()->click();
            return sheet.result();
        });
        dialog.OnAdd();
    }
    // The change given while the program runs reached the target, said so, no box, and the run
    // goes on.
    void ExpectSentAndRunningOn(size_t paneFrom) {
        ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane().substr(paneFrom);
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        EXPECT_NE(DebugPane().find(nwb::res::LoadString(id::IDS_BREAKPOINTS_SENT_RUNNING), paneFrom), std::string::npos)
            << DebugPane().substr(paneFrom);
    }
    // Stop Running where the program spins.
    void StopTheSpin() {
        rig.Trigger(id::ID_DEBUG_STOP_RUNNING);
        ASSERT_TRUE(StoppedAt(spin)) << DebugPane();
    }
    // The PC moved to `line` (Jump to Cursor), then Go.
    void GoFrom(int line) {
        CaretTo(line);
        rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && Group().ReadPC() == AddressOfLine(line, source); }));
        rig.Trigger(id::ID_DEBUG_GO);
    }
    // The addresses the target holds, sorted, and the ones the list's lines give.
    std::vector<uint32_t> Held() {
        std::vector<uint32_t> held;
        Group().SendCommand(targetconn::code::kReadBreakpoints, 20000);
        Group().GetComm()->ReceiveBreakPoint(held);
        std::sort(held.begin(), held.end());
        return held;
    }
    std::vector<uint32_t> AddressesOf(std::vector<int> lines) {
        std::vector<uint32_t> out;
        for (int line : lines) out.push_back(AddressOfLine(line, source));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The 1-based lines the front source's gutter marks.
    std::vector<int> Gutter() {
        std::vector<int> lines;
        const auto& states = Docs().ActiveFrame()->Doc().LineStates();
        for (size_t i = 0; i < states.size(); ++i)
            if (states[i] & nwb::kLineBreakpoint) lines.push_back(static_cast<int>(i) + 1);
        return lines;
    }
    // The lines the group's list holds (not removed).
    std::vector<int> Listed() {
        std::vector<int> lines;
        for (const nwb::BREAKPOINTFILE& f : std::as_const(Group().Breakpoints()))
            for (const nwb::SBREAKPOINTLIST& b : f.breakpoints)
                if (b.state != nwb::kBreakpointDeleted) lines.push_back(b.line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    void ExpectListEverywhere(const std::vector<int>& lines) {
        EXPECT_EQ(Listed(), lines);
        EXPECT_EQ(Gutter(), lines);
        EXPECT_EQ(Held(), AddressesOf(lines));
    }

    // The link goes on with the simulator it held, none lost and none started in its place.
    void ExpectTheSameSimulator(const HeldSimulator& held) {
        auto* sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        ASSERT_NE(sim, nullptr);
        EXPECT_EQ(sim->SimulatorPid(), held.Pid()) << "a second simulator";
        EXPECT_EQ(sim->GetLinkLoss(), targetconn::LinkLoss::kNone);
    }

    int spin = 0, loop = 0, back = 0, work = 0, other = 0;
};

TEST_P(RunningBreakpointsTest, ChangesMadeWhileTheProgramRunsReachTheTargetAtOnce) {
    ASSERT_NO_FATAL_FAILURE(RunWithABreakpointAtWork());

    // While it spins: the first routine's breakpoint removed, the second's added by its line.
    size_t from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) {
        RemoveRowOfLine(d, work);
        AddByLine(d, other);
    }));
    ASSERT_NO_FATAL_FAILURE(ExpectSentAndRunningOn(from));
    ASSERT_NO_FATAL_FAILURE(StopTheSpin());
    ExpectListEverywhere({other});
    // The loop calls the first routine first: the run passes it and stops at the second.
    from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(GoFrom(loop));
    ASSERT_TRUE(StoppedAt(other)) << DebugPane().substr(from);
    // And again at the next Go.
    rig.Trigger(id::ID_DEBUG_GO);
    ASSERT_TRUE(StoppedAt(other)) << DebugPane().substr(from);

    // Spinning again: Remove All, and a breakpoint by the address of the loop's last line.
    ASSERT_NO_FATAL_FAILURE(GoFrom(spin));
    ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane();
    from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) {
        d.OnRemoveAll();
        AddByAddress(d, AddressOfLine(back, source));
    }));
    ASSERT_NO_FATAL_FAILURE(ExpectSentAndRunningOn(from));
    ASSERT_NO_FATAL_FAILURE(StopTheSpin());
    ExpectListEverywhere({back});
    from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(GoFrom(loop));
    ASSERT_TRUE(StoppedAt(back)) << DebugPane().substr(from);

    // Spinning once more: a breakpoint on the line it spins on stops it there, told as a stop.
    ASSERT_NO_FATAL_FAILURE(GoFrom(spin));
    ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane();
    from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) { AddByLine(d, spin); }));
    ASSERT_TRUE(StoppedAt(spin)) << DebugPane().substr(from);
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_NE(DebugPane().find("Stopped at main.s, line " + std::to_string(spin) + ".", from), std::string::npos)
        << DebugPane().substr(from);
    ExpectListEverywhere({spin, back});

    // The saved workspace holds the same list.
    const std::string workspace = Window().Frame().GetProject().GetWorkspacePath();
    ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    const std::string saved = FileText(workspace);
    for (int line : {spin, back})
        EXPECT_NE(saved.find("LINE = " + std::to_string(line) + "\n"), std::string::npos) << saved;
    for (int line : {loop, work, other})
        EXPECT_EQ(saved.find("LINE = " + std::to_string(line) + "\n"), std::string::npos) << saved;
}

// A change given while the simulator is held: the stop for it waits, the window alive and nothing
// but Stop Running and Stop Debugging offered meanwhile (no second change, no Go); once the
// simulator goes on, the change reaches the target, the run goes on, said, no box.
TEST_P(RunningBreakpointsTest, AChangeWhileTheSimulatorIsHeldReachesItOnceItGoesOn) {
    ASSERT_NO_FATAL_FAILURE(RunWithABreakpointAtWork());
    const auto enabled = [&](unsigned command) {
        Window().Commands().UpdateAll();
        QAction* a = Window().Commands().Action(command);
        return a && a->isEnabled();
    };
    std::set<unsigned> offered;
    HeldSimulator held(Group());
    ASSERT_TRUE(held.Hold([&] {
        for (unsigned c : {id::ID_EDIT_BREAKPOINTS, id::ID_DEBUG_GO, id::ID_DEBUG_GO_F5, id::ID_DEBUG_STEP_INTO,
                           id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING})
            if (enabled(c)) offered.insert(c);
    }));

    const size_t from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) {
        RemoveRowOfLine(d, work);
        AddByLine(d, other);
    }));
    EXPECT_TRUE(held.Waited());
    EXPECT_EQ(offered, (std::set<unsigned>{id::ID_DEBUG_STOP_RUNNING, id::ID_DEBUG_STOP_DEBUGGING}));
    ASSERT_NO_FATAL_FAILURE(ExpectSentAndRunningOn(from));
    ASSERT_NO_FATAL_FAILURE(ExpectTheSameSimulator(held));
    ASSERT_NO_FATAL_FAILURE(StopTheSpin());
    ExpectListEverywhere({other});
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

// Stop Running given while the change waits for the held simulator is the user's stop, not lost in
// the change's own: once the simulator goes on, the change reaches the target and the program
// stands where it spins, told stopped and shown there, no box, and it does not run on.
TEST_P(RunningBreakpointsTest, AStopRunningGivenWhileTheChangeWaitsStopsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(RunWithABreakpointAtWork());
    HeldSimulator held(Group());
    ASSERT_TRUE(held.Hold([&] { Window().Commands().Action(id::ID_DEBUG_STOP_RUNNING)->trigger(); }));

    const size_t from = DebugPane().size();
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) {
        RemoveRowOfLine(d, work);
        AddByLine(d, other);
    }));
    EXPECT_TRUE(held.Waited());
    ASSERT_TRUE(PumpUntil([&] { return Running() || Halted(); })) << DebugPane().substr(from);
    ASSERT_FALSE(Running()) << "the program runs on\n" << DebugPane().substr(from);
    ASSERT_TRUE(StoppedAt(spin)) << DebugPane().substr(from);
    const std::string pane = DebugPane().substr(from);
    EXPECT_NE(pane.find(nwb::res::LoadString(id::IDS_PROGRAM_STOPPED)), std::string::npos) << pane;
    EXPECT_NE(pane.find("Stopped at main.s, line " + std::to_string(spin) + "."), std::string::npos) << pane;
    EXPECT_EQ(pane.find(nwb::res::LoadString(id::IDS_BREAKPOINTS_SENT_RUNNING)), std::string::npos) << pane;
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(ExpectTheSameSimulator(held));
    ExpectListEverywhere({other});
    // It stands until the user's Go: the loop runs to the added breakpoint.
    ASSERT_NO_FATAL_FAILURE(GoFrom(loop));
    ASSERT_TRUE(StoppedAt(other)) << DebugPane().substr(from);
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

// A change given while a Run to Cursor runs keeps the run's own breakpoint, even where the user's
// breakpoint on the cursor's line goes in the change: the run still ends at the cursor, not at the
// breakpoint added past it. The simulator stops itself once it has started the run, and the user's
// breakpoint at the first routine stops the loop before it reaches the cursor, so the change comes
// while the run is under way however fast or slow the machine; the link's clock stands still
// meanwhile.
class RunToCursorWhileChangedTest : public RunningBreakpointsTest {};

TEST_P(RunToCursorWhileChangedTest, TheRunStillEndsAtTheCursor) {
    constexpr int kRunToCursorsRun = 2;  // after F5's
    simtest::HoldAfterRun holdAfterRun(kRunToCursorsRun);
    ASSERT_NO_FATAL_FAILURE(RunWithABreakpointAtWork());
    holdAfterRun.End();
    ASSERT_NO_FATAL_FAILURE(StopTheSpin());
    CaretTo(other);
    rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
    CaretTo(loop);
    rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
    ASSERT_TRUE(PumpUntil([&] { return Halted() && Group().ReadPC() == AddressOfLine(loop, source); }));

    HeldSimulator held(Group());
    CaretTo(other);
    const size_t from = DebugPane().size();
    rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
    // The simulator itself says whether its hold point came: it stands, or it answered the run's
    // end (a held one answers nothing), which the stop told says; a lost hold point fails here.
    const auto standing = [&] { return simtest::WaitUntilStopped(held.Pid(), 0); };
    ASSERT_TRUE(PumpUntil([&] { return standing() || DebugPane().find("Stopped at", from) != std::string::npos; }))
        << DebugPane().substr(from);
    ASSERT_TRUE(standing()) << "the run ended without its hold point\n" << DebugPane().substr(from);
    ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane().substr(from);
    // The breakpoint set while the target stood went to it with the run's start: no box, nothing
    // told but the run.
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EXPECT_EQ(DebugPane().substr(from), nwb::res::LoadString(id::IDS_RUNNING));
    ASSERT_TRUE(held.Hold([] {}));
    ASSERT_NO_FATAL_FAILURE(InTheDialog([&](nwb::qt::BreakpointsDialog& d) {
        RemoveRowOfLine(d, work);
        RemoveRowOfLine(d, other);
        AddByLine(d, back);
    }));
    EXPECT_TRUE(held.Waited());
    ASSERT_TRUE(PumpUntil([&] { return Halted(); })) << DebugPane().substr(from);
    ASSERT_EQ(Group().ReadPC(), AddressOfLine(other, source)) << "not at the cursor\n" << DebugPane().substr(from);
    ASSERT_TRUE(StoppedAt(other)) << DebugPane().substr(from);
    const std::string pane = DebugPane().substr(from);
    EXPECT_NE(pane.find(nwb::res::LoadString(id::IDS_BREAKPOINTS_SENT_RUNNING)), std::string::npos) << pane;
    EXPECT_NE(pane.find("Stopped at main.s, line " + std::to_string(other) + "."), std::string::npos) << pane;
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(ExpectTheSameSimulator(held));
    // The run's own breakpoint went with its end; the user's list stands everywhere.
    ExpectListEverywhere({back});
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

// While the program runs: every debugger window the View menu opens comes (offline, nothing read,
// no box) and the program runs on; in each window's context menu what reads or writes the target
// is greyed (Show Current PC Address, the transfers, the C watch's Add and edits, a register's
// Cut, Paste and Delete), and what is left enabled works then: no box, the program running.
TEST_P(RunningBreakpointsTest, EveryWindowCommandWhileTheProgramRunsWorksOrIsGreyed) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    rig.Trigger(id::ID_DEBUG_GO_F5);
    ASSERT_TRUE(PumpUntil([&] { return Running(); })) << DebugPane();
    int opened = 0;
    for (const nwb::res::CommandRow& row : nwb::res::CommandTable()) {
        if (std::string(row.menu).rfind("&View|&Debug Windows", 0) != 0) continue;
        Window().Commands().UpdateAll();
        QAction* action = Window().Commands().Action(row.id);
        if (!action || !action->isEnabled()) continue;
        SCOPED_TRACE(row.text);
        action->trigger();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        ++opened;
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        rig.ui.boxes.clear();
        ASSERT_TRUE(Running());
    }
    EXPECT_GT(opened, 4);
    // The entries each window leaves enabled while the target runs (no row chosen, no selection).
    struct MenuOn {
        std::string window;
        QWidget* on;
        std::set<std::string> enabled;
    };
    std::vector<MenuOn> menus;
    for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
        if (!dock->isVisible()) continue;
        if (auto* listing = dynamic_cast<nwb::qt::DisassemblyDock*>(dock))
            menus.push_back({"disassembly", &listing->Listing(), {}});
        else if (auto* memory = dynamic_cast<nwb::qt::MemoryDock*>(dock))
            menus.push_back({dock->windowTitle().toStdString(), &memory->Dump(), {}});
        else if (auto* watch = dynamic_cast<nwb::qt::WatchVariablesDock*>(dock))
            menus.push_back({"watch", &watch->List(), {"&Add", "Remove A&ll", "&Symbol List", "He&xadecimal"}});
        else if (auto* symbols = dynamic_cast<nwb::qt::CSymbolWatchDock*>(dock))
            menus.push_back({"C symbol watch", symbols->findChild<QTreeWidget*>(),
                             {"&Remove", "Remove A&ll", "&Hexadecimal Display"}});
        else if (auto* registers = dynamic_cast<nwb::qt::RegisterDock*>(dock))
            menus.push_back({dock->windowTitle().toStdString(), registers->CurrentEdit(), {}});
    }
    EXPECT_GE(menus.size(), 4u);
    // Entries that open a dialog of their own are not run here.
    const std::set<std::string> dialogs = {"&Symbol List"};
    for (const MenuOn& m : menus) {
        SCOPED_TRACE(m.window);
        ASSERT_NE(m.on, nullptr);
        std::set<std::string> enabled;
        std::vector<QString> toRun;
        WhenShown<QMenu>(
            [&](QMenu* menu) {
                for (QAction* a : menu->actions()) {
                    if (a->isSeparator() || !a->isEnabled() || a->text().isEmpty()) continue;
                    enabled.insert(a->text().toStdString());
                    if (!dialogs.count(a->text().toStdString())) toRun.push_back(a->text());
                }
                menu->close();
            },
            true);
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(2, 2), m.on->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(m.on, &e);
        // The standard editing entries of a register's cells (Copy, Select All) need no target.
        enabled.erase("&Copy");
        enabled.erase("Select All");
        EXPECT_EQ(enabled, m.enabled);
        for (const QString& text : toRun) {
            SCOPED_TRACE(text.toStdString());
            WhenShown<QMenu>(
                [&](QMenu* menu) {
                    for (QAction* a : menu->actions())
                        if (a->text() == text && a->isEnabled()) {
                            menu->close();
                            a->trigger();
                            return;
                        }
                    menu->close();
                },
                true);
            QApplication::sendEvent(m.on, &e);
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            // An entry that began an edit of a row's name ends it without one.
            if (QWidget* editor = QApplication::focusWidget(); editor && dynamic_cast<QLineEdit*>(editor))
                QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
            rig.ui.boxes.clear();
            ASSERT_TRUE(Running()) << DebugPane();
        }
    }
    SaveScreenshot(&Window(), (std::string("running_windows_") + GetParam().name).c_str());
    ASSERT_NO_FATAL_FAILURE(EndSession());
}

INSTANTIATE_TEST_SUITE_P(Chips, RunningBreakpointsTest, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });
// The chips whose simulators hold themselves after a run's start (the Velk's link has no hold points).
INSTANTIATE_TEST_SUITE_P(Chips, RunToCursorWhileChangedTest, ::testing::Values(kVariants[0], kVariants[1], kVariants[2]),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace runningbp
