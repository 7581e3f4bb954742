// From the key to the stop shown, through the real main window (offscreen) on each simulated
// family: Go (F5) to a breakpoint about 10^6 instructions away, Step Over (Shift+F11) of a call of a
// routine of about 10^6 instructions and Step Out (F12) of that routine from its first
// instruction; beside them the console simulator running the same program to the same place (a
// fresh process: load, breakpoint, run, quit), and the console's bare start-up and quit (the
// floor of a console figure). Prints the medians of the rounds in milliseconds and the window's
// figure over the console's.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "platform/named_event.h"
#include "window_rig.h"

namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Three nested counted loops: 15 x 255 x (256 + 3) instructions, about 10^6.
#define NV_SPIN(p)                 \
    "        ld      d,15\n"       \
    p "3:     ld      c,255\n"     \
    p "2:     ld      b,0\n"       \
    p "1:     djnz    " p "1\n"    \
    "        dec     c\n"          \
    "        jr      nz," p "2\n"  \
    "        dec     d\n"          \
    "        jr      nz," p "3\n"

// The call whose routine runs 10^6 instructions (Step Over from "call spin" to "nop ; after"),
// then as many inline (Go from "nop ; after" to "nop ; end").
const std::string kOrvoBody =
    "        .text\n"
    "start:  ld      sp,stack_top\n"
    "        call    spin\n"
    "        nop                     ; after\n" NV_SPIN("o")
    "        nop                     ; end\n"
    "done:   halt\n"
    "        jr      done\n"
    "spin:\n" NV_SPIN("s")
    "        ret\n"
    "        .data\n"
    "        .space  64\n"
    "stack_top:\n";

// Velk: the console simulator refuses this program's stack set-up, so only Go is timed (its Step
// Out is shown by the window tests).
const std::string kVelkBody =
    "        .org    20h\n"
    "start:  srp     #10h\n"
    "        nop                     ; after\n"
    "        ld      r3,#15\n"
    "o3:     ld      r4,#255\n"
    "o2:     ld      r5,#0\n"
    "o1:     djnz    r5,o1\n"
    "        djnz    r4,o2\n"
    "        djnz    r3,o3\n"
    "        nop                     ; end\n"
    "done:   jr      done\n";

struct Family {
    const char* name;
    const char* chip;
    const char* emulator;
    const char* processor;  // qasm -p
    const char* simulator;
    std::string text;
    bool timesCall;
    // The console's scripts: start-up and quit; to the line after the call; to the end line.
    std::string bare, toAfter, toEnd;
    bool scriptOnInput;  // the script is the console's input (else a command file)
};

std::vector<Family> Families() {
    return {
        {"OrvoN", "OrvoNB", "OrvoN Simulator", "OrvoN", "OrvoNSim", "        .assume adl=1\n" + kOrvoBody, true, "x\n",
         "b 0x6\ng\nx\n", "b 0x15\nj 0x6\nx\n", false},
        {"OrvoB", "OrvoBTL", "OrvoB Simulator", "OrvoB", "OrvoBSim", kOrvoBody, true, "x\n", "b 0x6\ng\nx\n",
         "b 0x15\nj 0x6\nx\n", false},
        {"Velk", "Velk", "Velk Simulator", "Velk", "VelkSim", kVelkBody, false, "Q\n", "", "L\nprog\nB\n2F\n0\nG\n20\nQ\n",
         true},
    };
}

class RunStopWindowBench : public windowtest::WindowTest {
protected:
    RunStopWindowBench() : WindowTest("nwb-runstop-bench-") {}
    int LineOf(const std::string& text) {
        std::istringstream in(source);
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (line.find(text) != std::string::npos) return n;
        return 0;
    }
    bool Shown(int line) {
        const auto& states = Docs().ActiveFrame()->Doc().LineStates();
        return Group().Session().IsHalted() && !Group().Session().IsCommandUnderWay() &&
               !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet() &&
               (states[static_cast<size_t>(line - 1)] & nwb::kLineCurrentStatement);
    }
    void CaretTo(int line) {
        View()->setFocus();
        View()->GoToLine0(line - 1);
        Window().Commands().UpdateAll();
    }
    // The key pressed with the editor in front; the milliseconds until the stop at `line` is shown.
    double KeyToStop(Qt::Key key, Qt::KeyboardModifiers mods, int line) {
        Window().Commands().UpdateAll();
        const auto start = Clock::now();
        QTest::keyClick(View(), key, mods);
        if (!windowtest::PumpUntil([&] { return Shown(line); }, 120)) return -1;
        return Ms(start);
    }
    bool JumpTo(int line) {
        CaretTo(line);
        rig.Trigger(id::ID_DEBUG_JUMP_TO_CURSOR);
        return windowtest::PumpUntil([&] { return Shown(line); });
    }
    // A fresh console simulator over the program's hex file running `script`.
    double Console(const Family& f, const std::string& folder, const std::string& script) {
        const std::string file = folder + "script.txt";
        std::ofstream(file) << script;
        const std::string command = "cd " + folder + " && " + rig.program + f.simulator +
                                    (f.scriptOnInput ? " -CLI < script.txt" : " -CLI prog.hex script.txt < /dev/null") +
                                    " > console.out 2>&1";
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        return Ms(start);
    }

    std::string source;
};

TEST_F(RunStopWindowBench, KeyToStopShownBesideTheConsole) {
    std::printf("%-6s %-22s %10s %10s %10s %6s\n", "family", "run", "window ms", "console ms", "bare ms", "ratio");
    for (const Family& f : Families()) {
        const std::string folder = rig.folder + f.name + "/";
        fs::create_directories(folder);
        source = f.text;
        const std::string path = folder + "prog.s";
        std::ofstream(path) << source;
        ASSERT_NO_FATAL_FAILURE(rig.OpenAndBuild("bench", path, f.chip, f.emulator, folder));
        ASSERT_TRUE(Docs().Open(path));
        // The console's program: the same source (OrvoN's in the console's own address mode).
        std::string consoleText = f.text;
        if (const size_t at = consoleText.find(".assume adl=1\n"); at != std::string::npos)
            consoleText.erase(consoleText.rfind('\n', at) + 1, consoleText.find('\n', at) + 1 - (consoleText.rfind('\n', at) + 1));
        std::ofstream(folder + "console.s") << consoleText;
        ASSERT_EQ(std::system(("cd " + folder + " && " + rig.program + "qasm -p" + f.processor +
                               " -a -oprog.hex console.s > /dev/null").c_str()),
                  0);

        const int call = LineOf("call    spin"), after = LineOf("; after"), end = LineOf("; end");
        CaretTo(f.timesCall ? call : after);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return Shown(f.timesCall ? call : after); }));
        CaretTo(end);
        QTest::keyClick(View(), Qt::Key_F9);
        const int inside = LineOf("spin:") + 1;
        std::vector<double> over, out, go, consoleOver, consoleGo, bare;
        // Window and console rounds interleaved, so that a busy moment of the machine falls on both.
        for (int round = 0; round < kRounds; ++round) {
            if (f.timesCall) {
                ASSERT_TRUE(JumpTo(call));
                over.push_back(KeyToStop(Qt::Key_F11, Qt::ShiftModifier, after));
                consoleOver.push_back(Console(f, folder, f.toAfter));
                // Into the routine by its call (its return on the stack), then out of it.
                ASSERT_TRUE(JumpTo(call));
                QTest::keyClick(View(), Qt::Key_F11);
                ASSERT_TRUE(windowtest::PumpUntil([&] { return Shown(inside); }));
                out.push_back(KeyToStop(Qt::Key_F12, Qt::NoModifier, after));
            }
            ASSERT_TRUE(JumpTo(after));
            go.push_back(KeyToStop(Qt::Key_F5, Qt::NoModifier, end));
            consoleGo.push_back(Console(f, folder, f.toEnd));
            bare.push_back(Console(f, folder, f.bare));
        }
        const auto row = [&](const char* run, double window, double console) {
            std::printf("%-6s %-22s %10.1f %10.1f %10.1f %6.2f\n", f.name, run, window, console, Median(bare),
                        console > 0 ? window / console : -1.0);
        };
        if (f.timesCall) {
            row("Step Over 10^6 call", Median(over), Median(consoleOver));
            // The console runs the same routine to the same place: from the start through the call.
            row("Step Out 10^6 routine", Median(out), Median(consoleOver));
        }
        row("Go 10^6 to breakpoint", Median(go), Median(consoleGo));
        std::fflush(stdout);
        rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsDebugSession(); }));
        if (Window().Frame().IsConnected()) {
            rig.Trigger(id::ID_TOGGLE_CONNECTION);
            ASSERT_TRUE(windowtest::PumpUntil([&] { return !Window().Frame().IsConnected(); }));
        }
        ASSERT_TRUE(Window().Frame().ProjectCommands().CloseProject());
        rig.ui.boxes.clear();
    }
}

}  // namespace
