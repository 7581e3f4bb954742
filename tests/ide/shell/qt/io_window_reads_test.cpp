// The OrvoB's Internal IO Memory window reads the on-chip ports at every stop, the timers' among
// them, and timer 1's data after the timer control: the order in which a program acknowledges
// the timer's end of count. The window's reads change nothing the program reads: with the window
// open at every stop the program's own reads of the timer ports are those of the same steps with
// it closed and those of the console simulator's run.
// The Timers page shows and edits the store the program's own instructions for those registers
// reach: on OrvoN the internal registers of OUT0 and IN0 (not the I/O space of OUT (C) and
// IN (C)), on OrvoB every register of the timer plug-in; each row is what the program reads at the
// stop, and a value typed into a row is what the program reads next.
// OrvoBSim started under the window with its timer plug-in missing says so in the Debug pane, at
// Connect and again at the first stop of every session on that link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTest>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "console_sim.h"
#include "debug_window_fixture.h"
#include "ide/debug/commands/register_sets.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/debug/connection/sim_comm.h"
#include "ide/res/commands.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/register_access.h"
#include "ide/views/register_masks.h"
#include "register_typing.h"

namespace iowindow {
namespace {

namespace id = nwb::res;

constexpr const char* kProgram = R"(        .text
start:
        ld      a,1
        out0    (14h),a             ; timer 1 counts one period,
        xor     a
        out0    (15h),a
        out0    (16h),a             ; then reloads 1000h
        ld      a,10h
        out0    (17h),a
        ld      a,2
        out0    (10h),a             ; timer 1 on, without its interrupt
        ld      b,10
wait:
        djnz    wait                ; past the period's 20 cycles
        nop                         ; ended
        in0     b,(10h)             ; read:control
        in0     c,(14h)             ; read:data, which acknowledges the end
        in0     d,(10h)             ; read:control again
done:
        halt
        jr      done
)";

constexpr uint32_t kTimerControl = 0x10;
constexpr uint32_t kTimer1On = 0x02;
constexpr uint32_t kEndOfCount1 = 0x80;

// The program's three reads: B, C and D.
struct Reads {
    uint32_t control = 0, data = 0, controlAgain = 0;
    bool operator==(const Reads&) const = default;
};
void PrintTo(const Reads& r, std::ostream* out) {
    *out << std::hex << "control " << r.control << ", data " << r.data << ", control again " << r.controlAgain;
}

class IoWindowReadsTest : public windowtest::DebugWindowTest {
protected:
    IoWindowReadsTest() : DebugWindowTest("nwb-iowindow-") {}

    nwb::qt::RegisterDock* IoWindow() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>()) {
            auto* candidate = dynamic_cast<nwb::qt::RegisterDock*>(dock);
            if (candidate && candidate->Model().Kind() == nwb::RegisterWindowKind::InternalIo) return candidate;
        }
        return nullptr;
    }
    // The timer control as the open window shows it; "" where it shows no such cell.
    std::string ShownControl() {
        nwb::qt::RegisterDock* io = IoWindow();
        if (io == nullptr || !io->isVisible()) return "";
        const auto& bank = static_cast<const nwb::MemMapMask&>(io->Model().Mask(io->Model().GetCurrentBank()));
        for (int cell = 0; cell < bank.CellCount(); ++cell)
            if (bank.Rows()[static_cast<size_t>(bank.RowOfCell(cell))].address == kTimerControl)
                return bank.Values()[static_cast<size_t>(cell)];
        return "";
    }
    // From the start to `done`, stopping at the end of the wait and on every line after it, the
    // Internal IO Memory window open at every stop when `windowOpen`; the program's reads there,
    // and the timer control as the window showed it at each stop.
    Reads StepThrough(bool windowOpen, std::vector<std::string>& shown) {
        const int ended = LineOf("; ended");
        CaretTo(ended);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        EXPECT_TRUE(StoppedAt(ended)) << DebugPane();
        doneAddress = AddressOfLine(LineOf("halt"), source);
        if (windowOpen) {
            rig.Trigger(id::ID_VIEW_INTERNAL_IO);
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            EXPECT_NE(IoWindow(), nullptr);
        }
        shown.push_back(ShownControl());
        for (const char* line : {"read:control", "read:data", "read:control again", "halt"}) {
            rig.Trigger(id::ID_DEBUG_STEP_OVER);
            EXPECT_TRUE(StoppedAt(LineOf(line))) << line << "\n" << DebugPane();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            shown.push_back(ShownControl());
        }
        nwb::RegisterAccess& access = Window().Frame().Debug().Registers();
        std::vector<uint32_t> regs(nwb::kOrvoBRecordUnits);
        EXPECT_EQ(access.Read({nwb::RegisterSet::OrvoBRecord}, regs), nwb::kOrvoBRecordUnits);
        // The record's bytes: A, F, B, C, D, ...
        const Reads reads{regs[2], regs[3], regs[4]};
        if (windowOpen) rig.Trigger(id::ID_VIEW_INTERNAL_IO);
        EndSession();
        return reads;
    }

    uint32_t doneAddress = 0;  // read while the session knows the lines
};

TEST_F(IoWindowReadsTest, TheWindowOpenAtEveryStopChangesNoReadOfTheProgram) {
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder, "timer.s", kProgram, "OrvoBTL", "OrvoB Simulator"));
    std::vector<std::string> closedShown, openShown;
    const Reads closed = StepThrough(false, closedShown);
    ASSERT_FALSE(HasFailure());
    const Reads open = StepThrough(true, openShown);
    ASSERT_FALSE(HasFailure());

    // The program sees the end of count, acknowledges it itself, and then sees it gone.
    EXPECT_EQ(closed.control, kTimer1On | kEndOfCount1);
    EXPECT_EQ(closed.controlAgain, kTimer1On);
    EXPECT_EQ(open, closed);
    // The window showed the flag at every stop until the program's acknowledge, and after it not.
    EXPECT_EQ(openShown, (std::vector<std::string>{"82", "82", "82", "02", "02"}));
    EXPECT_EQ(closedShown, std::vector<std::string>(5, ""));

    // The console simulator's run of the same load file to `done`.
    char script[64];
    ASSERT_NE(doneAddress, 0u);
    std::snprintf(script, sizeof script, "b 0x%X 0\ng\nx\n", doneAddress);
    std::ofstream(rig.folder + "run.sim") << script;
    const std::string out = windowtest::RunConsole(rig.folder, "timeout 60 " + std::string(NV_BIN_DIR) + "/OrvoBSim -CLI demo.hex run.sim", "");
    const size_t at = out.rfind("Reached at Address");
    ASSERT_NE(at, std::string::npos) << out;
    const windowtest::Registers console = windowtest::NamedValues(out.substr(at));
    ASSERT_TRUE(console.count("BC") && console.count("DE")) << out;
    EXPECT_EQ(closed, (Reads{console.at("BC") >> 8, console.at("BC") & 0xFF, console.at("DE") >> 8}));
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
}

// A chip's Timers page: the program sets every register with the on-chip register output (OUT0)
// and reads each back with IN0 into data memory, twice, stopping between; on OrvoN it also writes
// the I/O space's port of one register with OUT (C) and reads it with IN (C).
struct TimersChip {
    const char* chip;
    const char* emulator;
    int adl;  // the OrvoN address mode, -1 elsewhere
    unsigned view;
    nwb::RegisterWindowKind kind;
    std::vector<uint32_t> ports;  // every register of the page
    uint32_t controlPort;         // set to kControl, typed kTypedControl: its timers never run
    uint32_t firstReads, secondReads;
    const char* addressForm;      // how the program writes a data address
    uint32_t ioPort;              // OrvoN: the port also written with OUT (C); 0 elsewhere
};

constexpr unsigned kControl = 0x0C, kTypedControl = 0x08;
constexpr unsigned kIoValue = 0x66;

std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
    std::vector<uint32_t> ports;
    for (uint32_t p = first; p < first + count; ++p) ports.push_back(p);
    return ports;
}

const TimersChip kTimersChips[] = {
    {"OrvoNB", "OrvoN Simulator", 1, id::ID_VIEW_ORVON_INTERNAL_IO, nwb::RegisterWindowKind::OrvoNInternalIo,
     Range(0x80, 18), 0x80, 0xFFE100, 0xFFE200, "0%06Xh", 0x81},
    {"OrvoBTL", "OrvoB Simulator", -1, id::ID_VIEW_INTERNAL_IO, nwb::RegisterWindowKind::InternalIo,
     {0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x14, 0x15, 0x16, 0x17}, 0x10, 0x8100, 0x8200, "0%04Xh", 0},
};

void PrintTo(const TimersChip& c, std::ostream* out) { *out << c.chip; }

unsigned SetValue(const TimersChip& c, size_t i) { return c.ports[i] == c.controlPort ? kControl : 0x10 + unsigned(i); }
unsigned TypedValue(const TimersChip& c, size_t i) {
    return c.ports[i] == c.controlPort ? kTypedControl : 0x41 + unsigned(i);
}

std::string TimersProgram(const TimersChip& c) {
    std::string s = c.adl == 1 ? "        .assume adl=1\n        .text\nstart:\n" : "        .text\nstart:\n";
    char line[160], address[16];
    for (size_t i = 0; i < c.ports.size(); ++i) {
        std::snprintf(line, sizeof line, "        ld      a,%02Xh\n        out0    (%02Xh),a\n", SetValue(c, i),
                      c.ports[i]);
        s += line;
    }
    const auto reads = [&](uint32_t at, const char* mark) {
        for (size_t i = 0; i < c.ports.size(); ++i) {
            std::snprintf(address, sizeof address, c.addressForm, at + unsigned(i));
            std::snprintf(line, sizeof line, "        in0     a,(%02Xh)\n        ld      (%s),a\n", c.ports[i],
                          address);
            s += line;
        }
        if (c.ioPort != 0) {
            std::snprintf(address, sizeof address, c.addressForm, at + 0x80);
            std::snprintf(line, sizeof line,
                          "        ld      bc,%06Xh\n        in      a,(c)\n        ld      (%s),a\n", c.ioPort,
                          address);
            s += line;
        }
        s += std::string("        nop                     ; ") + mark + "\n";
    };
    if (c.ioPort != 0) {
        std::snprintf(line, sizeof line, "        ld      bc,%06Xh\n        ld      a,%02Xh\n        out     (c),a\n",
                      c.ioPort, kIoValue);
        s += line;
    }
    reads(c.firstReads, "read:first");
    reads(c.secondReads, "read:second");
    return s + "done:\n        halt\n        jr      done\n";
}

class TimersPageTest : public windowtest::DebugWindowTest, public ::testing::WithParamInterface<TimersChip> {
protected:
    TimersPageTest() : DebugWindowTest("nwb-timerspage-") {}

    // The Internal IO Memory window, opened from its View menu entry.
    nwb::qt::RegisterDock* Page() {
        nwb::qt::RegisterDock* dock = windowtest::RegisterDockOf(Window(), GetParam().kind);
        if (dock == nullptr || !dock->isVisible()) {
            rig.Trigger(GetParam().view);
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            dock = windowtest::RegisterDockOf(Window(), GetParam().kind);
        }
        EXPECT_NE(dock, nullptr);
        if (dock != nullptr) {
            EXPECT_TRUE(windowtest::PumpUntil([&] { return dock->isVisible(); }));
        }
        return dock;
    }
    // The page's rows read again: each register's address and the value shown (-1 for digits
    // that are not a number, "?" not read).
    std::map<uint32_t, int> Shown(nwb::qt::RegisterDock& dock) {
        dock.Refresh();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const auto& bank = static_cast<const nwb::MemMapMask&>(dock.Model().Mask(dock.Model().GetCurrentBank()));
        std::map<uint32_t, int> rows;
        for (int cell = 0; cell < bank.CellCount(); ++cell) {
            const std::string& text = bank.Values()[static_cast<size_t>(cell)];
            char* end = nullptr;
            const long value = std::strtol(text.c_str(), &end, 16);
            rows[bank.Rows()[static_cast<size_t>(bank.RowOfCell(cell))].address] =
                text.empty() || *end != '\0' ? -1 : static_cast<int>(value);
        }
        return rows;
    }
    // Two hex digits typed over the row of the register at `address`.
    void Type(nwb::qt::RegisterDock& dock, uint32_t address, unsigned value) {
        const auto& bank = static_cast<const nwb::MemMapMask&>(dock.Model().Mask(dock.Model().GetCurrentBank()));
        int row = -1;
        for (int cell = 0; cell < bank.CellCount(); ++cell)
            if (bank.Rows()[static_cast<size_t>(bank.RowOfCell(cell))].address == address) row = bank.RowOfCell(cell);
        ASSERT_GE(row, 0) << std::hex << address;
        // Focus first, as a click gives it before it places the caret: the window reads its bank
        // again when its edit takes the focus.
        dock.CurrentEdit()->setFocus();
        ASSERT_TRUE(windowtest::PumpUntil([&] { return QApplication::focusWidget() == dock.CurrentEdit(); }, 10));
        nwb::qt::MaskEdit& edit = windowtest::CaretOnRegisterDigit(dock, row, 0);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", value);
        QTest::keyClicks(&edit, digits);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // The bytes the program stored from `address` on, read from the target's data memory.
    std::vector<int> Stored(uint32_t address, uint32_t count) {
        std::vector<uint16_t> units(count);
        EXPECT_TRUE(Group().ReadTargetMemory(units.data(), address, count, targetconn::code::kReadData));
        return std::vector<int>(units.begin(), units.end());
    }
    void RunTo(const std::string& mark) {
        CaretTo(LineOf(mark));
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(LineOf(mark))) << mark << "\n" << DebugPane();
    }
};

// Every register of the page is a row; at each stop each row is what the program's IN0 read of it;
// a value typed into each row is what the program's next IN0 reads. On OrvoN the I/O space's port
// of the same number keeps what OUT (C) wrote: the page neither shows nor writes it.
TEST_P(TimersPageTest, EveryRowIsWhatTheProgramReadsAndAnEditReachesIt) {
    const TimersChip& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder, "timers.s", TimersProgram(c), c.chip, c.emulator, c.adl));
    // At the stop after the program's reads into `at`: each row shown is what it read there, and
    // that is `expected` of the row; the I/O space's port keeps what OUT (C) wrote.
    using Expected = unsigned (*)(const TimersChip&, size_t);
    const auto rowsAreTheReads = [&](nwb::qt::RegisterDock& dock, uint32_t at, Expected expected) {
        const std::vector<int> read = Stored(at, static_cast<uint32_t>(c.ports.size()));
        const std::map<uint32_t, int> shown = Shown(dock);
        EXPECT_EQ(shown.size(), c.ports.size());
        for (size_t i = 0; i < c.ports.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "register " << std::hex << c.ports[i]);
            EXPECT_EQ(read[i], static_cast<int>(expected(c, i)));
            EXPECT_EQ(shown.count(c.ports[i]) ? shown.at(c.ports[i]) : -2, read[i]);
        }
        if (c.ioPort != 0) {
            EXPECT_EQ(Stored(at + 0x80, 1), std::vector<int>{kIoValue});
            EXPECT_NE(shown.at(c.ioPort), static_cast<int>(kIoValue));
        }
    };
    ASSERT_NO_FATAL_FAILURE(RunTo("read:first"));
    nwb::qt::RegisterDock* dock = Page();
    ASSERT_NE(dock, nullptr);
    rowsAreTheReads(*dock, c.firstReads, SetValue);
    for (size_t i = 0; i < c.ports.size(); ++i) ASSERT_NO_FATAL_FAILURE(Type(*dock, c.ports[i], TypedValue(c, i)));
    ASSERT_NO_FATAL_FAILURE(RunTo("halt"));
    rowsAreTheReads(*dock, c.secondReads, TypedValue);
    EXPECT_EQ(DebugPane().find("said at its start"), std::string::npos) << DebugPane();
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EndSession();
}

INSTANTIATE_TEST_SUITE_P(Chips, TimersPageTest, ::testing::ValuesIn(kTimersChips),
                         [](const testing::TestParamInfo<TimersChip>& info) { return std::string(info.param.chip); });

constexpr const char* kStartWordsHead = "The simulator said at its start:\n";

class MissingPlugInTest : public windowtest::DebugWindowTest {
protected:
    MissingPlugInTest() : DebugWindowTest("nwb-missingplugin-") {}

    // OrvoBSim in the program folder with no timer plug-in beside it, or with a file of its name
    // holding `plugIn` (not a library); then the timer program built as an OrvoBTL project.
    void WithoutPlugIn(const char* plugIn) {
        namespace fs = std::filesystem;
        const fs::path program(rig.program);
        fs::remove(program / "OrvoBTTimers.so");
        if (plugIn != nullptr) std::ofstream(program / "OrvoBTTimers.so") << plugIn;
        // A copy: the simulator looks for its plug-in beside its own file, not beside a link to it.
        const fs::path simulator = fs::read_symlink(program / "OrvoBSim");
        fs::remove(program / "OrvoBSim");
        fs::copy_file(simulator, program / "OrvoBSim");
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder, "timer.s", kProgram, "OrvoBTL", "OrvoB Simulator"));
    }
    void Connect() {
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return Window().Frame().IsConnected(); })) << DebugPane();
    }
};

// OrvoBSim in the program folder without its timer plug-in: Build > Connect says what the
// simulator said of it in the Debug pane, and so does a session Step Into starts unconnected.
TEST_F(MissingPlugInTest, ConnectSaysItInTheDebugPane) {
    ASSERT_NO_FATAL_FAILURE(WithoutPlugIn(nullptr));
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string pane = DebugPane();
    const size_t said = pane.find(kStartWordsHead);
    ASSERT_NE(said, std::string::npos) << pane;
    EXPECT_NE(pane.find("Check whether the file OrvoBTTimers.so exists", said), std::string::npos) << pane;
    rig.Trigger(id::ID_TOGGLE_CONNECTION);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsConnected(); })) << DebugPane();

    // A session started at once by Step Into connects, and says it there too.
    rig.Trigger(id::ID_DEBUG_STEP_INTO);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Halted(); })) << DebugPane();
    EXPECT_NE(DebugPane().find("Check whether the file OrvoBTTimers.so exists"), std::string::npos) << DebugPane();
    EndSession();
}

// How the session of a row starts: the command alone (it connects), after Build > Connect, after
// an earlier session's link was closed by Disconnect and opened again by Connect, or after the
// earlier session's simulator ended under it (the command starts a new one).
enum class Before { Nothing, Connect, DisconnectAndConnect, LostLink };

struct PlugInStart {
    const char* name;
    unsigned command;
    Before before;
    const char* plugIn;  // the plug-in file's text; null: no file
};

constexpr const char* kNotALibrary = "not a library\n";

const PlugInStart kPlugInStarts[] = {
    {"Go", id::ID_DEBUG_GO_F5, Before::Nothing, nullptr},
    {"GoAfterConnect", id::ID_DEBUG_GO_F5, Before::Connect, kNotALibrary},
    {"StepInto", id::ID_DEBUG_STEP_INTO, Before::Nothing, kNotALibrary},
    {"StepIntoAfterConnect", id::ID_DEBUG_STEP_INTO, Before::Connect, nullptr},
    {"StepOver", id::ID_DEBUG_STEP_OVER, Before::Nothing, nullptr},
    {"StepOverAfterConnect", id::ID_DEBUG_STEP_OVER, Before::Connect, kNotALibrary},
    {"RunToCursor", id::ID_DEBUG_RUN_TO_CURSOR, Before::Nothing, kNotALibrary},
    {"RunToCursorAfterConnect", id::ID_DEBUG_RUN_TO_CURSOR, Before::Connect, nullptr},
    {"Reset", id::ID_DEBUG_RESET, Before::Nothing, nullptr},
    {"ResetAfterConnect", id::ID_DEBUG_RESET, Before::Connect, kNotALibrary},
    {"Download", id::ID_DEBUG_DOWNLOAD, Before::Nothing, kNotALibrary},
    {"DownloadAfterConnect", id::ID_DEBUG_DOWNLOAD, Before::Connect, nullptr},
    {"GoAfterDisconnectAndConnect", id::ID_DEBUG_GO_F5, Before::DisconnectAndConnect, nullptr},
    {"StepIntoAfterTheLinkWasLost", id::ID_DEBUG_STEP_INTO, Before::LostLink, kNotALibrary},
};

void PrintTo(const PlugInStart& s, std::ostream* out) { *out << s.name; }

class PlugInWordsAtFirstStopTest : public MissingPlugInTest, public ::testing::WithParamInterface<PlugInStart> {};

// Whichever command starts the session and however its link came to be, what the simulator said
// of its plug-in stands in the Debug pane at the session's first stop, once.
TEST_P(PlugInWordsAtFirstStopTest, TheSimulatorsWordsStandAtTheFirstStop) {
    const PlugInStart& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(WithoutPlugIn(row.plugIn));
    const auto earlierSession = [&] {
        ASSERT_NO_FATAL_FAILURE(Connect());
        rig.Trigger(id::ID_DEBUG_STEP_INTO);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return Halted(); })) << DebugPane();
    };
    switch (row.before) {
    case Before::Nothing: break;
    case Before::Connect: ASSERT_NO_FATAL_FAILURE(Connect()); break;
    case Before::DisconnectAndConnect:
        ASSERT_NO_FATAL_FAILURE(earlierSession());
        ASSERT_NO_FATAL_FAILURE(EndSession());
        ASSERT_NO_FATAL_FAILURE(Connect());
        break;
    case Before::LostLink: {
        // Found while the program runs (it ends in a loop): the link's watch sees the end.
        ASSERT_NO_FATAL_FAILURE(Connect());
        rig.Trigger(id::ID_DEBUG_GO_F5);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return Window().Frame().IsDebugSession() && !Group().Session().IsHalted(); }))
            << DebugPane();
        auto* sim = dynamic_cast<targetconn::NrPandexComm*>(Group().GetComm());
        ASSERT_NE(sim, nullptr);
        ASSERT_EQ(kill(sim->SimulatorPid(), SIGKILL), 0);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsConnected() && !rig.ui.boxes.empty(); }))
            << DebugPane();
        // The lost link's own box, said and answered.
        rig.ui.boxes.clear();
        break;
    }
    }
    // Go stops on a breakpoint there, Run to Cursor at the caret; the rest at the start.
    const int ended = LineOf("; ended");
    CaretTo(ended);
    if (row.command == id::ID_DEBUG_GO_F5) rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
    rig.Trigger(row.command);
    if (row.command == id::ID_DEBUG_GO_F5 || row.command == id::ID_DEBUG_RUN_TO_CURSOR) {
        ASSERT_TRUE(StoppedAt(ended)) << DebugPane();
    } else {
        ASSERT_TRUE(windowtest::PumpUntil([&] { return Halted() && Window().Frame().IsDebugSession(); }))
            << DebugPane();
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const std::string pane = DebugPane();
    const size_t said = pane.find(kStartWordsHead);
    ASSERT_NE(said, std::string::npos) << pane;
    EXPECT_EQ(Count(kStartWordsHead), 1) << pane;
    EXPECT_NE(pane.find("Component does not exist.", said), std::string::npos) << pane;
    EXPECT_NE(pane.find("OrvoBTTimers.so", said), std::string::npos) << pane;
    EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
    EndSession();
}

INSTANTIATE_TEST_SUITE_P(Starts, PlugInWordsAtFirstStopTest, ::testing::ValuesIn(kPlugInStarts),
                         [](const testing::TestParamInfo<PlugInStart>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace iowindow
