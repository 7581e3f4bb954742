// The OrvoB's Internal IO Memory window reads the on-chip ports at every stop, the timers' among
// them, and timer 1's data after the timer control: the order in which a program acknowledges
// the timer's end of count. The window's reads change nothing the program reads: with the window
// open at every stop the program's own reads of the timer ports are those of the same steps with
// it closed and those of the console simulator's run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "console_sim.h"
#include "debug_window_fixture.h"
#include "ide/debug/commands/register_sets.h"
#include "ide/res/commands.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/register_access.h"
#include "ide/views/register_masks.h"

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

}  // namespace
}  // namespace iowindow
