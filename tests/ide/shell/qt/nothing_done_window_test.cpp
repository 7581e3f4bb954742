// Commands that do nothing, through the real main window, offscreen, on the OrvoN simulator: Run
// to Cursor on a data line says why in the Debug pane; Run to Cursor as the first command, with
// the caret in a source other than the one the program starts in, stops at the caret's line; an
// Alt+letter that no menu or command takes types nothing into the source, inside a wait for the
// held simulator and outside it; a fill the simulator refuses part way is said.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fill_answer.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "common/held_request.h"
#include "common/screenshot.h"
#include "debug_window_fixture.h"
#include "ide/debug/commands/memory_transfer.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/mem_mask.h"
#include "ide/views/memory_dialogs.h"
#include "ide/views/qt/memory_dock.h"
#include "platform/named_event.h"
#include "user_input.h"

// Named, not anonymous: the test sources are compiled in batches.
namespace nothingdone {

namespace fs = std::filesystem;
namespace id = nwb::res;
using windowtest::KeyByUser;
using windowtest::PumpUntil;

// The program's start (lines 1-based): it calls a routine of the other source, over and over.
constexpr const char* kMainSource =
    "        .assume adl=1\n"
    "        .global start, work\n"
    "        .text\n"
    "start:\n"
    "        ld      sp,stack_top\n"  // line 5
    "again:\n"
    "        call    work\n"          // line 7
    "        jr      again\n"
    "        .data\n"
    "        .global _g\n"
    "_g:     .word   1234h\n"         // line 11: data, no code
    "        .space  2048\n"
    "stack_top:\n";
constexpr int kDataLine = 11;
constexpr int kCallLine0 = 6;
// The routine, in a source of its own.
constexpr const char* kWorkSource =
    "        .assume adl=1\n"
    "        .global work\n"
    "        .text\n"
    "work:\n"
    "        ld      bc,0\n"  // line 5
    "        inc     bc\n"    // line 6
    "        ret\n";
constexpr int kIncLine = 6;

using windowtest::FillAnswer;

// Counts the key presses and releases a widget is given, before it takes them.
class KeysSeen : public QObject {
public:
    explicit KeysSeen(QObject* on) { on->installEventFilter(this); }
    int presses = 0, releases = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++presses;
        if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) ++releases;
        return false;
    }
};

class NothingDoneTest : public windowtest::DebugWindowTest {
protected:
    NothingDoneTest() : DebugWindowTest("nwb-nothing-") {}
    void SetUp() override {
        WindowTest::SetUp();
        // The input devices are the application's, made on its thread before another thread
        // hands over the first key.
        (void)QInputDevice::primaryKeyboard();
        (void)QPointingDevice::primaryPointingDevice();
    }
    targetconn::NrPandexComm* Sim() { return dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm()); }
    // The two sources as one OrvoNB project on its simulator, built for debugging.
    void OpenAndBuild() {
        mainSource = rig.folder + "main.s";
        workSource = rig.folder + "work.s";
        std::ofstream(mainSource) << kMainSource;
        std::ofstream(workSource) << kWorkSource;
        const std::string workspace = shelltest::WriteTestWorkspace(
            rig.ui, rig.program, rig.folder, "nothing", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator",
            [&](nwb::NrProject& p) {
                for (std::string file : {mainSource, workSource}) p.AddFile(file);
            });
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        ASSERT_NO_FATAL_FAILURE(rig.BuildForDebugging());
        ASSERT_EQ(Window().Frame().Build().GetAssemblerErrorCount(), 0);
        ASSERT_EQ(Window().Frame().Build().GetLinkerErrorCount(), 0);
    }
    // `file` open in front, the caret on its 1-based `line`, the editor focused.
    void CaretIn(const std::string& file, int line) {
        ASSERT_TRUE(Docs().Open(file));
        ASSERT_NE(View(), nullptr);
        ASSERT_EQ(fs::path(Docs().ActiveFrame()->Doc().GetPathName()), fs::path(file));
        View()->setFocus();
        View()->GoToLine0(line - 1);
        Window().Commands().UpdateAll();
    }
    // A breakpoint on the call, F5: the session stands at the call.
    void StopAtTheCall() {
        ASSERT_NO_FATAL_FAILURE(CaretIn(mainSource, kCallLine0 + 1));
        QTest::keyClick(View(), Qt::Key_F9);
        ASSERT_TRUE(LineState(kCallLine0 + 1) & nwb::kLineBreakpoint);
        rig.Trigger(id::ID_DEBUG_GO_F5);
        ASSERT_TRUE(PumpUntil([&] { return Halted() && (LineState(kCallLine0 + 1) & nwb::kLineCurrentStatement); }))
            << DebugPane();
    }
    // Stop Debugging, then Disconnect, each waited for.
    void EndSessionAndDisconnect() {
        rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsDebugSession(); })) << DebugPane();
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();
    }

    std::string mainSource, workSource;
};

// Run to Cursor with the caret on a data line, as the session's first command and again inside
// it: nothing runs, and the Debug pane says why, naming the line.
TEST_F(NothingDoneTest, RunToCursorOnADataLineSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(CaretIn(mainSource, kDataLine));
    const std::string said =
        "Run to Cursor: main.s, line " + std::to_string(kDataLine) + " holds no code; the program stays where it stands.";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "starting the session" : "inside the session");
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(PumpUntil([&] { return Window().Frame().IsDebugSession() && Halted() && Count(said) > 0; }))
            << DebugPane();
        // Only the start of the session ran: the program stands where the reset put it.
        EXPECT_EQ(Group().ReadPC(), AddressOfLine(5, mainSource));
        EXPECT_EQ(DebugPane().find("Running..."), std::string::npos) << DebugPane();
        ASSERT_NO_FATAL_FAILURE(CaretIn(mainSource, kDataLine));
    }
    // The second time said again, in a pane the session start no longer clears.
    EXPECT_EQ(Count(said), 2) << DebugPane();
    SaveScreenshot(&Window(), "run_to_cursor_no_code");
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Run to Cursor as the first command of the session, given with the caret in the routine's source
// while the program starts in the other: the run stops at the caret's line, shown there. The
// start's source comes to the front, its caret on a line of code, while the session starts (as
// the download begins): the caret that counts is the one of the window in front when the command
// was given.
TEST_F(NothingDoneTest, RunToCursorAsTheFirstCommandStopsAtTheCaretInAnotherSource) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_TRUE(Docs().Open(mainSource));
    ASSERT_NO_FATAL_FAILURE(CaretIn(workSource, kIncLine));
    ASSERT_FALSE(Window().Frame().IsDebugSession());
    bool broughtToFront = false;
    rig.ui.onStatusText = [&](const std::string& text) {
        if (text.empty() || broughtToFront) return;
        broughtToFront = Docs().Open(mainSource) && View();
        if (broughtToFront) View()->GoToLine0(kCallLine0);
    };
    rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
    ASSERT_TRUE(PumpUntil([&] {
        return Window().Frame().IsDebugSession() && Halted() && View() &&
               fs::path(Docs().ActiveFrame()->Doc().GetPathName()) == fs::path(workSource) &&
               (LineState(kIncLine) & nwb::kLineCurrentStatement);
    })) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    rig.ui.onStatusText = nullptr;
    EXPECT_TRUE(broughtToFront);
    EXPECT_EQ(Group().ReadPC(), AddressOfLine(kIncLine, workSource));
    EXPECT_NE(DebugPane().find("Stopped at work.s, line " + std::to_string(kIncLine) + "."), std::string::npos)
        << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// Alt+letters that no menu or command takes (and Alt+3, the Watch window's, refused inside a wait),
// pressed as the window system delivers them with the caret in the source: the source stays as it
// was, inside a Step Into's wait for the held simulator and outside any wait.
TEST_F(NothingDoneTest, AnAltLetterNoCommandTakesTypesNothingIntoTheSource) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    // The source the keys go to (Step Into then shows the routine's in front).
    nwb::qt::CNrREditView* view = View();
    const QString before = view->toPlainText();
    KeysSeen seen(view);
    const auto press = [&](Qt::Key key, const char* text, Qt::KeyboardModifiers mods = Qt::AltModifier) {
        KeyByUser(Window().windowHandle(), key, mods, QString::fromLatin1(text));
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } outside[] = {
        {Qt::Key_R, Qt::AltModifier, "r"},
        {Qt::Key_Q, Qt::AltModifier, "q"},
        // Shift with Alt is still Alt: its capital is no more typed than the letter.
        {Qt::Key_R, Qt::AltModifier | Qt::ShiftModifier, "R"},
    };
    for (const auto& key : outside) {
        const int released = seen.releases;
        press(key.key, key.text, key.mods);
        ASSERT_TRUE(PumpUntil([&] { return seen.releases > released; }, 10)) << key.text;
    }
    EXPECT_EQ(view->toPlainText().toStdString(), before.toStdString());
    EXPECT_TRUE(Halted());
    // Ctrl with Alt is how some keyboards give their third level (AltGr): its character is typed.
    {
        const int released = seen.releases;
        view->setFocus();
        KeyByUser(Window().windowHandle(), Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
        ASSERT_TRUE(PumpUntil([&] { return seen.releases > released; }, 10));
        EXPECT_EQ(view->toPlainText().count(QLatin1Char('@')), before.count(QLatin1Char('@')) + 1);
        view->undo();
        ASSERT_EQ(view->toPlainText().toStdString(), before.toStdString());
    }

    // Inside the wait: the simulator stopped, Step Into given; once its request stands unread in
    // the simulator's socket the keys go, and once the source has taken them the simulator goes on.
    ASSERT_NE(Sim(), nullptr);
    const pid_t simulator = Sim()->SimulatorPid();
    const auto port = static_cast<uint16_t>(Sim()->Config().GetSimulatorPort());
    ASSERT_GT(simulator, 0);
    view->setFocus();
    ASSERT_TRUE(simtest::StopProcess(simulator));
    const size_t unreadBefore = simtest::UnreadBytesAtPort(port);
    const int releasedBefore = seen.releases;
    bool pressed = false, waiting = false, goneOn = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pressed && simtest::UnreadBytesAtPort(port) > unreadBefore) {
            pressed = true;
            waiting = Window().Frame().Loops().targetWait;
            press(Qt::Key_R, "r");
            press(Qt::Key_3, "3");
        } else if (pressed && !goneOn && seen.releases >= releasedBefore + 2) {
            goneOn = true;
            watch.stop();
            simtest::ContinueProcess(simulator);
        }
    });
    watch.start(5);
    QTimer::singleShot(0, &Window(), [&] { Window().Commands().Action(id::ID_DEBUG_STEP_INTO)->trigger(); });
    const bool over = PumpUntil([&] { return goneOn && !Window().Frame().Loops().targetWait && Halted(); });
    if (!goneOn) simtest::ContinueProcess(simulator);
    ASSERT_TRUE(over) << DebugPane();
    EXPECT_TRUE(waiting);
    EXPECT_EQ(view->toPlainText().toStdString(), before.toStdString());
    EXPECT_FALSE(view->Frame().Doc().IsModified());
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

// The chip's code space said to reach past the simulator's 16 MB memory: a fill of the code memory
// window across the simulator's top is taken up to the top and refused there. The refusal is
// said, the bytes below the top hold the fill, and the session goes on.
TEST_F(NothingDoneTest, AFillTheSimulatorRefusesPartWayIsSaid) {
    constexpr uint32_t kSimulatorTop = 0xFFFFFF;
    constexpr uint32_t kCodeSpace = 0x1010000;
    shelltest::ExecSql(rig.program + "norvanemcu.nvd", "UPDATE \"OrvoN family\" SET \"PROG Length\" = " +
                                                           std::to_string(kCodeSpace) + " WHERE \"Chip ID\" = 'OrvoNB'");
    ASSERT_NO_FATAL_FAILURE(OpenAndBuild());
    ASSERT_NO_FATAL_FAILURE(StopAtTheCall());
    rig.Trigger(id::ID_VIEW_CODE_MEMORY);
    auto* dock = Window().findChild<nwb::qt::MemoryDock*>("0");
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    FillAnswer answer({"5A", "FFF000", "1000FFF", false, nwb::kFillValueOther});
    dock->Mask().SetDialogs(&answer);
    ASSERT_TRUE(dock->Mask().IsCommandEnabled(nwb::memcmd::kFillMemory));
    rig.ui.boxes.clear();
    ASSERT_TRUE(dock->Mask().OnCommand(nwb::memcmd::kFillMemory));
    dock->Mask().SetDialogs(nullptr);
    ASSERT_EQ(rig.ui.boxes.size(), 1u) << DebugPane();
    EXPECT_EQ(rig.ui.boxes[0].text, nwb::kFillNotDoneText);
    EXPECT_EQ(rig.ui.boxes[0].icon, nwb::MsgIcon::Error);
    // Part way: what lies below the simulator's top was written.
    uint16_t units[16] = {};
    ASSERT_TRUE(Group().ReadTargetMemory(units, kSimulatorTop - 15, 16u, targetconn::code::kReadCode));
    for (uint16_t u : units) EXPECT_EQ(u & 0xFF, 0x5A);
    EXPECT_TRUE(Window().Frame().IsDebugSession());
    EXPECT_EQ(Sim()->GetLinkLoss(), targetconn::LinkLoss::kNone);
    ASSERT_NO_FATAL_FAILURE(EndSessionAndDisconnect());
}

}  // namespace nothingdone
