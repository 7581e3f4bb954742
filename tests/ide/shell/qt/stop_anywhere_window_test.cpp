// A stop wherever the PC lies, through the real main window offscreen on the simulators: code that
// an OrvoBTL program copied into a bank at 8000h (above its 32 KB ROM range) and an OrvoN routine
// linked at 120000h (above the ROM range 0-1FFFFh), called from code at 0. Go to a breakpoint, Step
// Into, Step Over, Step Out and Run to Cursor each end on a line there or back in the ROM range:
// every stop is told with its line and marked, and every open window is read at that stop (the
// registers' PC, the Code Memory window's rows and the Watch window's row, or the C Symbol Watch's
// row of a C program, equal the simulator's bytes; the Call Stack names the function stopped in);
// the Disassembly window, which lists the ROM range, says plainly that the PC lies outside it and
// marks no line, says nothing while a step from there runs, and nothing more once the PC is back
// inside. The same walk over an OrvoN program run in bank 12h outside ADL mode, its routine
// cleared where it was loaded: the Disassembly's lines and the Watch window's row are the bank's
// bytes, the Code Memory window's rows those of the memory itself at their addresses. Every
// expectation is the simulator's own bytes, read by physical address.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "common/physical_memory.h"
#include "common/simulator_ports.h"
#include "debug_window_fixture.h"
#include "held_simulator.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/res/commands.h"
#include "ide/views/qt/c_watch_dock.h"
#include "ide/views/qt/call_stack_dock.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "register_typing.h"

namespace stopanywhere {
namespace {

namespace id = nwb::res;
using windowtest::HeldSimulator;
using windowtest::PumpUntil;

// The routine both programs call, after its label: it counts in count and calls deeper.
#define NV_STOP_ANYWHERE_ROUTINE                  \
    "        ld      a,(count)       ; @entry\n"   \
    "        inc     a               ; @inc\n"     \
    "        ld      (count),a\n"                  \
    "        call    deeper          ; @over\n"    \
    "        ret                     ; @back\n"    \
    "deeper:\n"                                    \
    "        ld      c,a             ; @inner\n"   \
    "        ret\n"

// The OrvoB program: the MMU's common area 1 from C000h and bank area from 8000h (CBAR C8h); the
// routine linked at 8000h, downloaded there, is copied to physical 18000h (through common area 1,
// CBR 0Ch for the copy), and the bank area then maps there (BBR 10h) while the common areas stay
// where they are (CBR 0). The code at 0 calls the routine in the bank again and again; each call
// counts in `count`, a byte of the code at 0.
constexpr const char* kOrvoBProgram =
    "        .global start, count\n"
    "        .text\n"
    "start:\n"
    "        ld      a,0C8h\n"
    "        out0    (3Ah),a\n"
    "        ld      a,0Ch\n"
    "        out0    (38h),a\n"
    "        ld      hl,8000h\n"
    "        ld      de,0C000h\n"
    "        ld      bc,40h\n"
    "        ldir\n"
    "        xor     a\n"
    "        out0    (38h),a\n"
    "        ld      a,10h\n"
    "        out0    (39h),a\n"
    "        ld      sp,0F800h\n"
    "again:\n"
    "        call    inbank          ; @call\n"
    "        jr      again           ; @loop\n"
    "count:  .byte   0, 0, 0, 0\n"
    "        .define bank, org = 8000h\n"
    "        .section bank\n"
    "inbank:\n"
    NV_STOP_ANYWHERE_ROUTINE;

// The OrvoN program in ADL mode: the routine linked at 120000h, called from the code at 0.
constexpr const char* kOrvoNProgram =
    "        .assume adl=1\n"
    "        .global start, count\n"
    "        .text\n"
    "start:\n"
    "        ld      sp,stack_top\n"
    "again:\n"
    "        call    far             ; @call\n"
    "        jr      again           ; @loop\n"
    "        .define farcode, org = 120000h\n"
    "        .section farcode\n"
    "far:\n"
    NV_STOP_ANYWHERE_ROUTINE
    "        .data\n"
    "count:  .byte   0, 0, 0, 0\n"
    "        .space  100h\n"
    "stack_top:\n";

// The OrvoN program run outside ADL mode in bank 12h (MB): started in ADL mode, bank 0 is copied
// whole to the bank and the routine cleared where it was loaded; the code at 0 then runs in the
// bank with ADL mode off. Every line lies in the listed range, at addresses the bank places: the
// Disassembly lists and the Watch window reads the bank's bytes, the Code Memory window bank 0's.
constexpr const char* kOrvoNBankProgram =
    "        .assume adl=1\n"
    "        .global start, count\n"
    "        .text\n"
    "start:\n"
    "        ld      a,(inbank)\n"
    "        or      a\n"
    "        jr      z,placed\n"
    "        ld      hl,0\n"
    "        ld      de,120000h\n"
    "        ld      bc,10000h\n"
    "        ldir\n"
    "        ld      hl,inbank\n"
    "        ld      de,inbank+1\n"
    "        ld      bc,routine_end-inbank-1\n"
    "        ld      (hl),0\n"
    "        ldir\n"
    "placed:\n"
    "        ld      a,12h\n"
    "        ld      mb,a\n"
    "        jp.sis  inmb\n"
    "        .assume adl=0\n"
    "inmb:\n"
    "        ld      sp,0F800h\n"
    "again:\n"
    "        call    inbank          ; @call\n"
    "        jr      again           ; @loop\n"
    "count:  .byte   0, 0, 0, 0\n"
    "inbank:\n"
    NV_STOP_ANYWHERE_ROUTINE
    "routine_end:\n";

// A C program of the OrvoN in ADL mode, as the compiler writes it: main at 0 calls far, linked at
// 120000h; far counts in g. The start-up calls main again and again.
constexpr const char* kCSource =
    "/* prog.c */\n"           // 1
    "int g;\n"                 // 2
    "void far(void) {\n"       // 3
    "    g = g + 1;\n"         // 4
    "    g = g + 2;\n"         // 5
    "}\n"                      // 6
    "int main(void) {\n"       // 7
    "    far();\n"             // 8
    "}\n";                     // 9
constexpr int kFarFirstLine = 3, kFarAddOne = 4, kFarAddTwo = 5, kMainCallLine = 8, kMainEndLine = 9;

constexpr const char* kCStartup =
    "\t.assume\tADL=1\n"
    "\t.global _start, _main\n"
    "\t.text\n"
    "_start:\n"
    "\tld\tsp,stack_top\n"
    "again:\n"
    "\tcall\t_main\n"
    "\tjr\tagain\n"
    "\t.data\n"
    "\t.space\t400h\n"
    "stack_top:\n";

constexpr const char* kCModule =
    "\t.assume\tADL=1\n"
    "\t.file\t\"prog.c\"\n"
    "\t.text\n"
    "\t.sym\t_main, _main, 36, 2, 0\n"
    "\t.global\t_main\n"
    "\t.func\t7\n"
    "_main:\n"
    "\t.line\t7\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t8\n"
    "\tcall\t_far\n"
    "\t.line\t9\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t9\n"
    "\t.define\tfarcode, org = 120000h\n"
    "\t.section\tfarcode\n"
    "\t.sym\t_far, _far, 36, 2, 0\n"
    "\t.global\t_far\n"
    "\t.func\t3\n"
    "_far:\n"
    "\t.line\t3\n"
    "\tpush\tix\n"
    "\tld\tix,0\n"
    "\tadd\tix,sp\n"
    "\t.line\t4\n"
    "\tld\thl,(_g)\n"
    "\tinc\thl\n"
    "\tld\t(_g),hl\n"
    "\t.line\t5\n"
    "\tld\thl,(_g)\n"
    "\tinc\thl\n"
    "\tinc\thl\n"
    "\tld\t(_g),hl\n"
    "\t.line\t6\n"
    "\tpop\tix\n"
    "\tret\n"
    "\t.endfunc\t6\n"
    "\t.data\n"
    "\t.sym\t_g, _g, 4, 2, 16\n"
    "\t.global\t_g\n"
    "_g:\t.word\t0\n"
    "\t.byte\t0\n";

struct Chip {
    const char* chip;
    const char* emulator;
    const char* program;
    unsigned registersView;
    nwb::RegisterWindowKind registersKind;
    int adl;  // the OrvoN's address mode for the session; -1 leaves it
    uint8_t mb = 0;  // the bank MB selects for the program's 16-bit addresses; 0 none
    // Where the processor finds the program's address.
    uint32_t Placed(uint32_t address) const { return mb != 0 && address <= 0xFFFF ? uint32_t{mb} << 16 | address : address; }
};

const Chip kChips[] = {
    {"OrvoBTL", "OrvoB Simulator", kOrvoBProgram, id::ID_VIEW_ORVOB_STANDARD_REGISTERS,
     nwb::RegisterWindowKind::OrvoBStandard, -1},
    {"OrvoNB", "OrvoN Simulator", kOrvoNProgram, id::ID_VIEW_ORVON_STANDARD_REGISTERS,
     nwb::RegisterWindowKind::OrvoNStandard, 1},
    {"OrvoNA", "OrvoN Simulator", kOrvoNProgram, id::ID_VIEW_ORVON_STANDARD_REGISTERS,
     nwb::RegisterWindowKind::OrvoNStandard, 1},
    {"OrvoNB", "OrvoN Simulator", kOrvoNBankProgram, id::ID_VIEW_ORVON_STANDARD_REGISTERS,
     nwb::RegisterWindowKind::OrvoNStandard, 1, 0x12},
};

// One command of the walk and the marked line where it must stop.
struct Row {
    const char* name;
    const char* caret;  // Run to Cursor's line; a breakpoint's line for Go
    unsigned command;
    const char* stop;
};

// From the call in the code at 0: into the routine, over an instruction, to a breakpoint, over a
// call, to the caret in the routine it calls, out of that, and back to the code at 0.
const Row kRows[] = {
    {"Step Into the call", nullptr, id::ID_DEBUG_STEP_INTO, "@entry"},
    {"Step Over an instruction", nullptr, id::ID_DEBUG_STEP_OVER, "@inc"},
    {"Go to a breakpoint", "@over", id::ID_DEBUG_GO_F5, "@over"},
    {"Step Over a call", nullptr, id::ID_DEBUG_STEP_OVER, "@back"},
    {"Run to Cursor", "@inner", id::ID_DEBUG_RUN_TO_CURSOR, "@inner"},
    {"Step Out", nullptr, id::ID_DEBUG_STEP_OUT, "@back"},
    {"Step Into the return", nullptr, id::ID_DEBUG_STEP_INTO, "@loop"},
};

class StopAnywhereTest : public windowtest::DebugWindowTest {
protected:
    StopAnywhereTest() : DebugWindowTest("nwb-stopanywhere-") {}

    template <class Dock>
    Dock* DockOf() {
        for (QDockWidget* dock : Window().findChildren<QDockWidget*>())
            if (auto* d = dynamic_cast<Dock*>(dock)) return d;
        return nullptr;
    }
    // `count` bytes of the target's code memory from the physical `address`, as the simulator
    // holds them now.
    std::vector<uint16_t> TargetBytes(uint32_t address, uint32_t count) {
        std::vector<uint16_t> units = simtest::PhysicalCode(Group(), address, count);
        EXPECT_EQ(units.size(), count) << address;
        units.resize(count);
        return units;
    }
    uint32_t SymbolAddress(const char* name) {
        char type = 0, cls = 0;
        int value = 0, section = 0, flags = 0;
        std::string sectionName;
        EXPECT_TRUE(Group().GetDebugger()->GetSymbolInfo(name, &type, &cls, &value, &section, &sectionName, &flags))
            << name;
        return static_cast<uint32_t>(value);
    }

    // The target stands at the line's address, its stop's report finished (shown or not).
    bool StandsAt(int line) {
        return PumpUntil([&] { return Reported() && Group().ReadPC() == AddressOfLine(line, source); });
    }
    // The stop at `line` told once (`told`, seen `before` times until now), and then, as the same
    // report marks the line and reads every window, the line marked and every window current.
    void ExpectStopShown(int line, const std::string& told, int before) {
        EXPECT_TRUE(PumpUntil([&] { return Count(told) > before; }, 30)) << "not told: " << DebugPane();
        EXPECT_EQ(Count(told), before + 1) << DebugPane();
        EXPECT_TRUE(LineState(line) & nwb::kLineCurrentStatement) << "the line is not marked";
        EXPECT_EQ(WindowsAgainstTarget(), "");
    }
    // What the open windows show against the simulator at this stop; "" when all is current.
    std::string WindowsAgainstTarget() {
        const uint32_t pc = Group().ReadPC();
        // The registers' PC row.
        nwb::RegisterMask& registers = *registers_->Model().CurrentMask();
        if (registers.IsOffline()) return "the registers are offline";
        const std::vector<std::string> rows = registers.RowTexts();
        std::string pcValue;
        for (size_t i = 0; i < rows.size(); ++i)
            if ((rows[i].rfind("pc = ", 0) == 0 || rows[i].rfind("PC = ", 0) == 0) && i < registers.Values().size())
                pcValue = registers.Values()[i];
        if (pcValue.empty() || pcValue.find('?') != std::string::npos ||
            std::stoul(pcValue, nullptr, 16) != pc)
            return "the registers' PC reads \"" + pcValue + "\"";
        // The Code Memory window's loaded rows.
        nwb::NrMemMask& code = code_->Mask();
        if (code.IsOffline()) return "the Code Memory window is offline";
        const std::string& shown = code.CurrentValues();
        const auto digits = static_cast<size_t>(code.DisplayWidth());
        if (shown.empty() || digits == 0) return "the Code Memory window shows nothing";
        const std::vector<uint16_t> bytes =
            TargetBytes(code.GetRangeStart() + code.WindowStart(), static_cast<uint32_t>(shown.size() / digits));
        for (size_t i = 0; i < bytes.size(); ++i) {
            char cell[8];
            std::snprintf(cell, sizeof cell, "%0*X", static_cast<int>(digits), bytes[i]);
            std::string seen = shown.substr(i * digits, digits);
            for (char& c : seen) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (seen != cell) return "the Code Memory window's unit " + std::to_string(i) + " reads " + seen;
        }
        // The Watch window's row of count (its bytes after the first stay 0).
        if (watch_) {
            const std::string watched = watch_->List().topLevelItem(0)->text(1).toStdString();
            const std::vector<uint16_t> count = TargetBytes(chip_->Placed(SymbolAddress("count")), 1);
            if (watched != std::to_string(count[0])) return "the Watch window's count reads " + watched;
        }
        // The C Symbol Watch window's row of g (three bytes, the last 0), and the Call Stack's line of
        // the function the program stands in, listed last.
        if (cwatch_) {
            const std::string watched = cwatch_->List(0).topLevelItem(0)->text(1).toStdString();
            const std::vector<uint16_t> g = TargetBytes(chip_->Placed(SymbolAddress("_g")), 3);
            if (watched != std::to_string(g[0] | g[1] << 8 | g[2] << 16)) return "the C Symbol Watch's g reads " + watched;
            const QStringList lines = stack_->Pane().toPlainText().split('\n', Qt::SkipEmptyParts);
            if (lines.isEmpty() || !lines.back().startsWith(QString::fromStdString(function_)))
                return "the Call Stack lists " + stack_->Pane().toPlainText().toStdString();
        }
        // The Disassembly window: online, the PC's line marked where it lists the PC, else a word.
        if (listing_->Mask().IsOffline()) return "the Disassembly window is offline";
        // Its lines' units: the bytes the processor runs there.
        const std::vector<nwb::DisassemblyLine>& lines = listing_->Mask().Lines();
        if (lines.empty()) return "the Disassembly window lists nothing";
        const uint32_t first = lines.front().address;
        const uint32_t span = lines.back().address + static_cast<uint32_t>(lines.back().code.size()) - first;
        const std::vector<uint16_t> runs = TargetBytes(chip_->Placed(first), span);
        for (const nwb::DisassemblyLine& line : lines)
            for (size_t i = 0; i < line.code.size(); ++i)
                if (line.code[i] != runs[line.address - first + i]) {
                    char at[16];
                    std::snprintf(at, sizeof at, "0x%X", line.address);
                    return std::string("the Disassembly window's line at ") + at + " lists other bytes";
                }
        const uint32_t start = listing_->GetStartAddress();
        const bool listed = pc >= start && pc - start < listing_->GetRangeSize();
        const QLabel& outside = listing_->PcOutside();
        if (listed && !outside.isHidden()) return "the Disassembly window says the PC is outside";
        if (!listed) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", pc);
            if (outside.isHidden() || !outside.text().contains(hex))
                return "the Disassembly window does not say the PC " + std::string(hex) + " lies outside: " +
                       outside.text().toStdString();
            if (listing_->Mask().PcMarkerRow() != -1) return "the Disassembly window marks a line";
        }
        return "";
    }

    // The windows the rows read, opened at the first stop: the Watch window over an assembly
    // program, the C Symbol Watch and the Call Stack over a C one.
    void OpenWindows(const Chip& chip, bool c) {
        rig.Trigger(chip.registersView);
        rig.Trigger(id::ID_VIEW_CODE_MEMORY);
        rig.Trigger(id::ID_VIEW_DISASSEMBLY);
        rig.Trigger(c ? id::ID_VIEW_C_SYMBOL_WATCH : id::ID_VIEW_WATCH);
        if (c) rig.Trigger(id::ID_VIEW_CALL_STACK);
        registers_ = windowtest::RegisterDockOf(Window(), chip.registersKind);
        code_ = Window().findChild<nwb::qt::MemoryDock*>("0");
        listing_ = DockOf<nwb::qt::DisassemblyDock>();
        ASSERT_TRUE(registers_ && code_ && listing_);
        if (c) {
            cwatch_ = DockOf<nwb::qt::CSymbolWatchDock>();
            stack_ = DockOf<nwb::qt::CallStackDock>();
            ASSERT_TRUE(cwatch_ && stack_);
        } else {
            watch_ = DockOf<nwb::qt::WatchVariablesDock>();
            ASSERT_TRUE(watch_);
        }
        QDockWidget* last = c ? static_cast<QDockWidget*>(stack_) : watch_;
        ASSERT_TRUE(PumpUntil([&] {
            return registers_->isVisible() && code_->isVisible() && listing_->isVisible() && last->isVisible() &&
                   (!cwatch_ || cwatch_->isVisible());
        }));
        if (c) {
            cwatch_->SetExpressions({std::vector<std::string>{"g"}, {}, {}, {}});
            cwatch_->UpdateValues();
            ASSERT_EQ(cwatch_->List(0).topLevelItemCount(), 1);
        } else {
            watch_->SetSymbolNames({"count"});
            ASSERT_EQ(watch_->List().topLevelItemCount(), 1);
        }
    }

    nwb::qt::RegisterDock* registers_ = nullptr;
    nwb::qt::MemoryDock* code_ = nullptr;
    nwb::qt::WatchVariablesDock* watch_ = nullptr;
    nwb::qt::DisassemblyDock* listing_ = nullptr;
    nwb::qt::CSymbolWatchDock* cwatch_ = nullptr;
    nwb::qt::CallStackDock* stack_ = nullptr;
    const Chip* chip_ = nullptr;
    // The function the program stands in at the stop awaited.
    std::string function_;
};

TEST_F(StopAnywhereTest, EveryStopOutsideTheRomRangeIsToldAndEveryWindowReadThere) {
    for (const Chip& chip : kChips) {
        SCOPED_TRACE(std::string(chip.chip) + (chip.mb != 0 ? " in a bank" : ""));
        chip_ = &chip;
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildProgram(rig.folder + chip.chip + (chip.mb != 0 ? "-bank/" : "/"), "far.s",
                                                    chip.program, chip.chip, chip.emulator, chip.adl));
        CaretTo(LineOf("@call"));
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(LineOf("@call"))) << DebugPane();
        ASSERT_NO_FATAL_FAILURE(OpenWindows(chip, false));
        // The bank's program: the Code Memory window on count and the routine, whose bytes the
        // bank holds otherwise than the memory at their addresses.
        if (chip.mb != 0) {
            ASSERT_TRUE(code_->GoToAddress(SymbolAddress("count")));
        }
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.name);
            const int line = LineOf(row.stop);
            if (row.command == id::ID_DEBUG_GO_F5) {
                CaretTo(LineOf(row.caret));
                rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
                ASSERT_TRUE(LineState(LineOf(row.caret)) & nwb::kLineBreakpoint);
            } else if (row.caret) {
                CaretTo(LineOf(row.caret));
            }
            const std::string told = "Stopped at far.s, line " + std::to_string(line) + ".";
            const int toldBefore = Count(told);
            // A step from a stop said to lie outside the listing: the word goes while the step
            // runs, seen where the step first waits for the simulator once its windows are
            // offline, the simulator held there.
            std::optional<HeldSimulator> held;
            bool saidWhileRunning = false;
            if (row.command != id::ID_DEBUG_GO_F5 && row.command != id::ID_DEBUG_RUN_TO_CURSOR &&
                !listing_->PcOutside().isHidden()) {
                held.emplace(Group());
                const uint16_t port = simtest::ProgramSimulatorPorts().at(std::string(chip.emulator).substr(0, 5));
                ASSERT_TRUE(held->HoldUntil([&] { return listing_->Mask().IsOffline(); }, port,
                                            [&] { saidWhileRunning = !listing_->PcOutside().isHidden(); }));
            }
            rig.Trigger(row.command);
            ASSERT_TRUE(StandsAt(line)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
            if (held) {
                EXPECT_TRUE(held->Waited());
                EXPECT_FALSE(saidWhileRunning) << "the PC's word outside the listing stays while the step runs";
                held.reset();
            }
            ASSERT_NO_FATAL_FAILURE(ExpectStopShown(line, told, toldBefore));
            if (row.command == id::ID_DEBUG_GO_F5) {
                CaretTo(LineOf(row.caret));
                rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
            }
        }
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
    }
}


// The same over the C program on the OrvoN chips: each stop in far, at 120000h, and back in main
// told with its line of prog.c; the C Symbol Watch and the Call Stack read at that stop.
TEST_F(StopAnywhereTest, EveryStopOfACProgramOutsideTheRomRangeIsToldAndEveryWindowReadThere) {
    struct CRow {
        const char* name;
        int caret;  // Run to Cursor's line; a breakpoint's line for Go; 0 none
        unsigned command;
        int stop;
        const char* function;
    };
    const CRow rows[] = {
        {"Step Into the call", 0, id::ID_DEBUG_STEP_INTO, kFarFirstLine, "far"},
        {"Step Over the prologue", 0, id::ID_DEBUG_STEP_OVER, kFarAddOne, "far"},
        {"Go to a breakpoint", kFarAddTwo, id::ID_DEBUG_GO_F5, kFarAddTwo, "far"},
        {"Step Out", 0, id::ID_DEBUG_STEP_OUT, kMainEndLine, "main"},
        {"Run to Cursor", kFarAddOne, id::ID_DEBUG_RUN_TO_CURSOR, kFarAddOne, "far"},
        {"Step Over a line", 0, id::ID_DEBUG_STEP_OVER, kFarAddTwo, "far"},
    };
    for (const Chip& chip : kChips) {
        if (chip.adl < 0 || chip.mb != 0) continue;
        SCOPED_TRACE(chip.chip);
        chip_ = &chip;
        const std::string folder = rig.folder + chip.chip + "-c/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "prog.c") << kCSource;
        std::ofstream(folder + "crt.s") << kCStartup;
        std::ofstream(folder + "prog.s") << kCModule;
        ASSERT_NO_FATAL_FAILURE(OpenAndBuildFiles(folder, {folder + "crt.s", folder + "prog.s"}, chip.chip, chip.emulator));
        Window().Frame().GetFrameServices().SetOrvoNMemorySettings(0, 0, static_cast<uint8_t>(chip.adl));
        source = folder + "prog.c";
        sourceText = kCSource;
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
        CaretTo(kMainCallLine);
        rig.Trigger(id::ID_DEBUG_RUN_TO_CURSOR);
        ASSERT_TRUE(StoppedAt(kMainCallLine)) << DebugPane();
        ASSERT_NO_FATAL_FAILURE(OpenWindows(chip, true));
        for (const CRow& row : rows) {
            SCOPED_TRACE(row.name);
            if (row.caret) CaretTo(row.caret);
            if (row.command == id::ID_DEBUG_GO_F5) rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
            const std::string told = "Stopped at prog.c, line " + std::to_string(row.stop) + ".";
            const int toldBefore = Count(told);
            function_ = row.function;
            rig.Trigger(row.command);
            ASSERT_TRUE(StandsAt(row.stop)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
            ASSERT_NO_FATAL_FAILURE(ExpectStopShown(row.stop, told, toldBefore));
            if (row.command == id::ID_DEBUG_GO_F5) {
                CaretTo(row.caret);
                rig.Trigger(id::ID_TOGGLE_BREAKPOINT);
            }
        }
        EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
        ASSERT_NO_FATAL_FAILURE(EndSession(AfterSession::CloseProject));
        cwatch_ = nullptr;
        stack_ = nullptr;
    }
}

}  // namespace
}  // namespace stopanywhere
