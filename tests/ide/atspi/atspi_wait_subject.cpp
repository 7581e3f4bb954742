// The program the screen-reader wait test reads from the outside: the program's main window over a
// project of a chip on its simulator (OrvoNB, or the chip its one argument names), built, its
// session stopped inside a routine that never returns (on a line that a step ends on again). It
// takes commands on standard input:
//   hold <command>   stops the simulator (SIGSTOP) and gives the command, which then waits for it:
//                    stepinto, stepover, stoprunning (after F5 ran the program), registerwrite (a
//                    digit typed into the register window); the link's deadlines stand still
//                    until the command is done, so only the test ends the hold
//   show <window>    opens a debug window (registers, memory, disassembly) with four lines or more
//   run              runs the program (F5) and says "running" once it runs
//   watch            opens the Watch Window and the C Symbol Watch, each with a row ("start")
//                    made its current row, then gives the keys back to the source window; says
//                    "watched" once the source window has them
//   step             a Step Into from the source window, as F11 gives it; "done" once the
//                    session stands again on the routine's line
//   go               a breakpoint on the routine's line (set once), then Go as F5 gives it; "done"
//                    once the session stands again at the breakpoint
//   breakpoints      opens the Breakpoints dialog as the Debug menu does, from the event loop: says
//                    "dialog" as it opens and "closed" once it has closed
//   quit             ends the program
// and says on standard output "ready" once the session stands, "taken <pid>" as the command starts
// with the simulator <pid> stopped (the test lets it go on by SIGCONT), "returned" once the command
// has returned, "done" once the session stands again on the routine's line, and "failed <what>"
// when something did not go as a user would see it; after show, "shown <offset> <name>": the cell
// edit's accessible name and the offset of the last digit of the first run of digits that take
// input on its fourth line (-1:
// none).
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include "forever_program.h"
#include "common/held_request.h"
#include "common/manual_clock.h"
#include "ide/debug/commands/debug_commands.h"
#include "ide/debug/commands/target_session.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "platform/named_event.h"
#include "platform/ui/combo_box_accessible.h"
#include "window_rig.h"

namespace {

namespace id = nwb::res;

// A chip with a debugger on its simulator, and its family's program whose routine jumps to itself.
struct ChipRow {
    const char* chip;
    const char* emulator;
    const char* program;
    int foreverLine0;  // the routine's line, where every step stops
};
// The programs of the other families: a jump into the routine, which jumps to itself on the same
// text as the OrvoN program's (the test reads that line at the caret).
constexpr const char* kOrvoBForever =
    "        .global start\n"
    "        .text\n"
    "start:\n"
    "        ld      b,10\n"
    "        jr      forever\n"
    "forever:\n"
    "        jr      forever\n";
// Velk and VelkPlus start at a reset vector past the memory's start.
constexpr const char* kVelkForever =
    "        .global start\n"
    "        .vector reset = start\n"
    "        .text\n"
    "start:\n"
    "        srp     #10h\n"
    "        jr      forever\n"
    "forever:\n"
    "        jr      forever\n";
constexpr ChipRow kChips[] = {
    {"OrvoNB", "OrvoN Simulator", windowtest::kForeverProgram, windowtest::kForeverLine0},
    {"OrvoNA", "OrvoN Simulator", windowtest::kForeverProgram, windowtest::kForeverLine0},
    {"OrvoBTL", "OrvoB Simulator", kOrvoBForever, 6},
    {"Velk", "Velk Simulator", kVelkForever, 7},
    {"VelkPlus", "VelkPlus Simulator", kVelkForever, 7},
};
// The window's size where the screen has room for it.
constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 720;

// The test's channel: the standard output the program was given. What else writes there (the
// toolkit's and the checks' messages) goes to standard error instead.
FILE* toTest = nullptr;

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), toTest);
    std::fflush(toTest);
}

class Subject : public ::testing::Test {
public:
    explicit Subject(const ChipRow& chip) : rig("nwb-atspi-wait-"), chip_(chip) {}
    void TestBody() override {}

    // The window shown, the project built, the session stopped on the routine's line.
    void Start() {
        ASSERT_TRUE(rig.portSet);
        // Inside the screen at any scale: the test clicks at places on the screen, and a place
        // beyond its edge reaches no window.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_NO_FATAL_FAILURE(
            rig.ShowWindow(std::min(kWindowWidth, room.width()), std::min(kWindowHeight, room.height())));
        Window().move(room.topLeft());
        source = rig.folder + "forever.s";
        std::ofstream(source) << chip_.program;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuild("spin", source, chip_.chip, chip_.emulator, rig.folder));
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
        // Step Into from offline starts the session at the program's start; further steps into
        // the routine.
        for (int step = 0; step < 8 && !(Halted() && At(chip_.foreverLine0)); ++step) {
            rig.Trigger(id::ID_DEBUG_STEP_INTO);
            ASSERT_TRUE(windowtest::PumpUntil([&] { return Halted() && !Group().Session().IsCommandUnderWay(); }));
        }
        ASSERT_TRUE(Halted() && At(chip_.foreverLine0));
    }

    // The simulator stopped, then the command given from the event loop, as a key is. Said:
    // "taken <pid>" just before the command starts (it cannot end while the simulator stands),
    // "returned" once it has.
    void Hold(const std::string& command) {
        auto* sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        if (!sim) return Say("failed no simulator");
        if (command == "stoprunning") {
            rig.Trigger(id::ID_DEBUG_GO_F5);
            if (!windowtest::PumpUntil([sim] { return sim->IsRunning(); })) return Say("failed the program did not run");
        }
        if (command == "registerwrite" && !Registers()) return Say("failed no register window");
        const pid_t pid = sim->SimulatorPid();
        // The link's deadlines on a clock that stands while the simulator is held: however long the
        // test's read takes, the command's wait does not run out before the test lets the simulator
        // go on. The link's own clock again once the command is done.
        sim->SetClock(clock_);
        if (pid <= 0 || !simtest::StopProcess(pid)) return Say("failed the simulator did not stop");
        QTimer::singleShot(0, &Window(), [this, command, pid] {
            Say("taken " + std::to_string(pid));
            if (command == "stepinto") rig.Trigger(id::ID_DEBUG_STEP_INTO);
            if (command == "stepover") rig.Trigger(id::ID_DEBUG_STEP_OVER);
            if (command == "stoprunning") rig.Trigger(id::ID_DEBUG_STOP_RUNNING);
            if (command == "registerwrite") QTest::keyClicks(Registers()->CurrentEdit(), "5");
            Say("returned");
            WhenDone([this] {
                if (auto* link = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm()))
                    link->SetClock(simlink::SteadyClock());
                Say("done");
            });
        });
    }
    // A debug window opened as View opens it, its cells' edit four lines tall or more.
    void Show(const std::string& window) {
        nwb::qt::MaskEdit* edit = nullptr;
        if (window == "registers") {
            if (Registers()) edit = Registers()->CurrentEdit();
        } else if (window == "memory" || window == "disassembly") {
            const bool memory = window == "memory";
            rig.Trigger(memory ? id::ID_VIEW_CODE_MEMORY : id::ID_VIEW_DISASSEMBLY);
            if (memory) {
                if (auto* dock = Window().findChild<nwb::qt::MemoryDock*>("0")) edit = &dock->Dump();
            } else if (auto* dock = Window().findChild<nwb::qt::DisassemblyDock*>("1")) {
                edit = &dock->Listing();
            }
        }
        constexpr int kLines = 4;
        if (!edit || !windowtest::PumpUntil([edit] {
                return edit->isVisible() && edit->document()->blockCount() >= kLines &&
                       !edit->document()->findBlockByNumber(kLines - 1).text().trimmed().isEmpty();
            }))
            return Say("failed " + window + " not shown");
        // The last digit of the first run of digits that take input on the fourth line (a
        // register's leading digits may be wider than the register, and read back as 0 whatever is
        // typed; a dump's text column follows its digits).
        const nwb::MaskModel& model = edit->Model();
        const QTextBlock line = edit->document()->findBlockByNumber(kLines - 1);
        int cell = -1;
        for (int at = edit->ToModel(line.position());
             at < model.Size() && edit->ToDocument(at) < line.position() + line.length() - 1; ++at) {
            bool digit = false;
            QString(edit->document()->characterAt(edit->ToDocument(at))).toUInt(&digit, 16);
            if (model.IsInput(at) && digit)
                cell = edit->ToDocument(at);
            else if (cell >= 0)
                break;
        }
        if (cell >= 0) {
            QTextCursor at(edit->document());
            at.setPosition(cell);
            const QRect drawn(edit->viewport()->mapToGlobal(edit->cursorRect(at).topLeft()), edit->cursorRect(at).size());
            if (!edit->screen()->geometry().contains(drawn)) return Say("failed " + window + " cell off the screen");
        }
        Say("shown " + std::to_string(cell) + " " + edit->accessibleName().toStdString());
    }

    // The program run as F5 runs it, until it runs with no command under way.
    void Run() {
        auto* sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        if (!sim) return Say("failed no simulator");
        rig.Trigger(id::ID_DEBUG_GO_F5);
        if (!windowtest::PumpUntil([&] {
                return sim->IsRunning() && Group().Session().State() == nwb::TargetState::kRunning &&
                       !Group().Session().IsCommandUnderWay();
            }))
            return Say("failed the program did not run");
        Say("running");
    }
    // Both watch windows shown, each with a current row, the keys in the source window.
    void Watch() {
        rig.Trigger(id::ID_VIEW_WATCH);
        rig.Trigger(id::ID_VIEW_C_SYMBOL_WATCH);
        nwb::qt::WatchVariablesDock* variables = nullptr;
        nwb::qt::CSymbolWatchDock* symbols = nullptr;
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
            if (auto* d = dynamic_cast<nwb::qt::WatchVariablesDock*>(dock)) variables = d;
            if (auto* d = dynamic_cast<nwb::qt::CSymbolWatchDock*>(dock)) symbols = d;
        }
        if (!variables || !symbols || !windowtest::PumpUntil([&] { return variables->isVisible() && symbols->isVisible(); }))
            return Say("failed the watch windows are not shown");
        variables->SetSymbolNames({kWatched});
        symbols->SetExpressions({std::vector<std::string>{kWatched}, {}, {}, {}});
        auto* list = variables->findChild<QTreeWidget*>(QString::number(kWatchListId));
        QTreeWidget& expressions = symbols->List(0);
        if (!list || list->topLevelItemCount() == 0 || expressions.topLevelItemCount() == 0)
            return Say("failed no watch row");
        list->setCurrentItem(list->topLevelItem(0));
        expressions.setCurrentItem(expressions.topLevelItem(0));
        // The keys visit both lists and come back to the source window, as a user's F6 would take
        // them: the source window is then told as the focus.
        for (QWidget* keys : {static_cast<QWidget*>(list), static_cast<QWidget*>(&expressions), static_cast<QWidget*>(View())}) {
            // A window may have taken the activation meanwhile (a dock shown floating): the keys go
            // to the active window only.
            keys->window()->activateWindow();
            keys->setFocus();
            if (!windowtest::PumpUntil([keys] { return keys->hasFocus(); }))
                return Say("failed " + keys->accessibleName().toStdString() + " takes no keys (shown " +
                           std::to_string(keys->isVisible()) + ", active " + std::to_string(keys->isActiveWindow()) +
                           ", keys with " +
                           (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") +
                           ")");
        }
        Say("watched");
    }
    // A Step Into as the key gives it, from the event loop.
    void Step() {
        QTimer::singleShot(0, &Window(), [this] {
            rig.Trigger(id::ID_DEBUG_STEP_INTO);
            WhenDone([] { Say("done"); });
        });
    }
    // Go to a breakpoint on the routine's line, set the first time from the source window's caret.
    void Go() {
        QTimer::singleShot(0, &Window(), [this] {
            if (!breakpointSet_) {
                View()->GoToLine0(chip_.foreverLine0);
                rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
                breakpointSet_ = true;
            }
            rig.Trigger(id::ID_DEBUG_GO_F5);
            WhenDone([] { Say("done"); });
        });
    }

    // The Breakpoints dialog, its own loop running until it closes.
    void Breakpoints() {
        QTimer::singleShot(0, &Window(), [this] {
            Say("dialog");
            rig.Trigger(id::ID_EDIT_BREAKPOINTS);
            Say("closed");
        });
    }

    // The symbol both watch windows show, and the Watch Window's list.
    static constexpr const char* kWatched = "start";
    static constexpr int kWatchListId = 145;

    // Once the command has ended and the target stands again on the routine's line.
    void WhenDone(std::function<void()> done) {
        watch_ = [this, done = std::move(done)] {
            if (Halted() && !Group().Session().IsCommandUnderWay() && At(chip_.foreverLine0)) {
                watch_ = nullptr;
                done();
            }
        };
    }
    void Poll() {
        // A copy runs: the watch may put itself away.
        if (const std::function<void()> watch = watch_) watch();
    }
    // A wait for the target under way (a typed digit's write, a command): the window refuses
    // commands there as it does a user's, so the test's next line waits until it is over.
    bool InAWait() { return Group().Session().IsLinkWaiting() || Group().Session().IsCommandUnderWay(); }

    windowtest::WindowRig rig;

private:
    nwb::qt::MainWindow& Window() { return *rig.window; }
    nwb::qt::SourceDocuments& Docs() { return Window().Documents(); }
    nwb::qt::CNrREditView* View() { return Docs().ActiveView(); }
    nwb::NrDebugCommands& Group() { return Window().Frame().DebugCommands(); }
    bool At(int line0) { return (Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line0)] & nwb::kLineCurrentStatement) != 0; }
    bool Halted() {
        return Group().Session().IsHalted() && !Group().Session().IsStepInProgress() &&
               !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet();
    }
    // The register window, opened once, the caret on a digit of BC.
    nwb::qt::RegisterDock* Registers() {
        if (!registers_) {
            rig.Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
            for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
                if (auto* d = dynamic_cast<nwb::qt::RegisterDock*>(dock); d && d->Model().Kind() == nwb::RegisterWindowKind::OrvoNStandard)
                    registers_ = d;
            if (!registers_ || !windowtest::PumpUntil([&] { return registers_->isVisible(); })) return registers_ = nullptr;
            constexpr int kBcRow = 2;
            nwb::RegisterMask& mask = *registers_->Model().CurrentMask();
            nwb::qt::MaskEdit& edit = *registers_->CurrentEdit();
            QTextCursor at(edit.document());
            at.setPosition(edit.ToDocument(mask.ValuePosFromRow(kBcRow) + 2));
            edit.setFocus();
            edit.setTextCursor(at);
        }
        return registers_;
    }

    std::string source;
    const ChipRow& chip_;
    bool breakpointSet_ = false;
    simtest::ManualClock clock_;
    nwb::qt::RegisterDock* registers_ = nullptr;
    std::function<void()> watch_;
};

}  // namespace

int main(int argc, char** argv) {
    toTest = ::fdopen(::dup(STDOUT_FILENO), "w");
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Settings and pictures of this run's own, as the window tests keep them.
    const std::string home = (std::filesystem::temp_directory_path() / ("nv-atspi-wait-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(home);
    struct Remove {
        std::string folder;
        ~Remove() { std::filesystem::remove_all(folder); }
    } remove{home};
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        platform::ui::InstallComboBoxAccessibility();
        ::testing::InitGoogleTest(&argc, argv);
        const std::string chip = argc > 1 ? argv[1] : kChips[0].chip;
        const auto row = std::find_if(std::begin(kChips), std::end(kChips), [&](const ChipRow& c) { return chip == c.chip; });
        if (row == std::end(kChips)) {
            Say("failed no program for " + chip);
            return 1;
        }
        Subject subject(*row);
        subject.Start();
        if (::testing::Test::HasFailure()) {
            Say("failed to start the session");
            return 1;
        }
        Say("ready");
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { subject.Poll(); });
        watch.start(5);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        std::string pending;
        // The lines come from the event loop, at any depth: one that comes inside a wait for the
        // target is kept until that wait is over (the watch's timer takes it then).
        const auto take = [&] {
            if (subject.InAWait()) return;
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (command == "quit") return QApplication::exit(0);
                if (command.rfind("show ", 0) == 0) {
                    subject.Show(command.substr(5));
                    continue;
                }
                const std::map<std::string, void (Subject::*)()> plain{
                    {"breakpoints", &Subject::Breakpoints}, {"run", &Subject::Run},
                    {"watch", &Subject::Watch},             {"step", &Subject::Step},
                    {"go", &Subject::Go}};
                if (const auto found = plain.find(command); found != plain.end()) {
                    (subject.*found->second)();
                    continue;
                }
                if (command.rfind("hold ", 0) != 0) {
                    Say("failed unknown " + command);
                    continue;
                }
                subject.Hold(command.substr(5));
            }
        };
        QObject::connect(&watch, &QTimer::timeout, take);
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) return QApplication::exit(0);  // the test has gone
            pending.append(buffer, static_cast<size_t>(n));
            take();
        });
        status = app.exec();
    }
    return status;
}
