// Every chip of the shipped device database that has a simulator, debugged through the real main
// window as its user starts: File > New Project on the chip's simulator, with the start-up
// templates or with a small program of the family placed where the project's defaults put it,
// F7, F11 and F5 to a breakpoint on a later line. The registers at the breakpoint are those of the
// console simulator running the same load file from the same start to the same address. Also the
// debug commands and Rebuild All on a project with no files, and a relative jump out of an absolute
// section.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/screenshot.h"
#include "console_sim.h"
#include "ide/debug/connection/comm.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "main_window_fixture.h"
#include "modal_helper.h"
#include "platform/named_event.h"
#include "register_typing.h"
#include "sim/velk/program/interrupt_walk.h"
#include "window_rig.h"

namespace chipdebug {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using windowtest::NamedValues;
using windowtest::Registers;
using windowtest::RunConsole;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The 1-based line of the first line of `path` holding `text`; 0 when none does.
int LineOf(const std::string& path, const std::string& text) {
    std::istringstream in(ReadFile(path));
    int n = 1;
    for (std::string line; std::getline(in, line); ++n)
        if (line.find(text) != std::string::npos) return n;
    return 0;
}

struct Chip {
    std::string family;
    std::string chip;
    uint32_t reset = 0;
    int toolFamily = 0;
};

// The maker's tool chain's tool family; the other chips build through outside programs.
constexpr int kMakersTools = 1;

// The chips of the shipped database whose family names a simulator program.
std::vector<Chip> SimulatedChips() {
    std::vector<Chip> chips;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(NV_SHIPPED_DEVICEDB, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return chips;
    std::vector<std::pair<std::string, int>> families;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT FamilyName, GroupID FROM Families WHERE SimulatorEXE IS NOT NULL ORDER BY FamilyId",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        families.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    for (const auto& [family, group] : families) {
        const std::string sql = "SELECT \"Chip ID\", \"Reset Address\" FROM \"" + family + " family\" ORDER BY 1";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            chips.push_back({family, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                             static_cast<uint32_t>(sqlite3_column_int(st, 1)), group});
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return chips;
}

// How the IDE reads a family's registers and how its console simulator is run to an address.
struct Start {
    Registers atFirstStop;  // the IDE's registers where the first Step Into stopped
    uint32_t reset = 0;
    uint32_t breakpoint = 0;
    std::string chip;
};
using IdeRead = std::function<std::vector<uint32_t>(const nwb::RegisterTransfer&, size_t)>;

// OrvoN: the register record; the console runs from the start's ADL mode and stack pointers.
Registers OrvoNIde(const IdeRead& read) {
    const std::vector<uint32_t> r = read({nwb::RegisterSet::OrvoNRecord}, nwb::kOrvoNRecordUnits);
    namespace m = targetconn::orvon_mask;
    return {{"AF", r[0]},     {"BC", r[1]},           {"DE", r[2]},           {"HL", r[3]},  {"IX", r[8]},
            {"IY", r[9]},     {"SPS", r[m::kSps]},    {"SPL", r[m::kSpl]},    {"PC", r[m::kPc]},
            {"ADL", r[m::kMode] & 1u}};
}
Registers OrvoNConsole(const std::string& folder, const Start& s) {
    char script[256];
    std::snprintf(script, sizeof script, "w \"SR\" 0x%X\nw \"SP16\" 0x%X\nw \"SP24\" 0x%X\nb 0x%X\ng\nx\n",
                  s.atFirstStop.at("ADL") ? 0x20u : 0u, s.atFirstStop.at("SPS"), s.atFirstStop.at("SPL"), s.breakpoint);
    std::ofstream(folder + "run.sim") << script;
    const std::string out = RunConsole(folder, std::string(NV_BIN_DIR) + "/OrvoNSim -CLI demo.hex run.sim", "");
    const std::size_t at = out.rfind("Reached at Address");
    return at == std::string::npos ? Registers{} : NamedValues(out.substr(at));
}

// OrvoB: the register record; the console runs from the start's stack pointer.
Registers OrvoBIde(const IdeRead& read) {
    const std::vector<uint32_t> r = read({nwb::RegisterSet::OrvoBRecord}, nwb::kOrvoBRecordUnits);
    auto pair = [&](int high) { return (r[static_cast<size_t>(high)] << 8) | r[static_cast<size_t>(high) + 1]; };
    return {{"AF", pair(0)}, {"BC", pair(2)}, {"DE", pair(4)}, {"HL", pair(6)},
            {"IX", r[18]},   {"IY", r[19]},   {"SP", r[20]},   {"PC", r[21]}};
}
Registers OrvoBConsole(const std::string& folder, const Start& s) {
    char script[160];
    std::snprintf(script, sizeof script, "w \"SP\" 0x%X\nb 0x%X 0\ng\nx\n", s.atFirstStop.at("SP"), s.breakpoint);
    std::ofstream(folder + "run.sim") << script;
    const std::string out = RunConsole(folder, std::string(NV_BIN_DIR) + "/OrvoBSim -CLI demo.hex run.sim", "");
    const std::size_t at = out.rfind("Reached at Address");
    return at == std::string::npos ? Registers{} : NamedValues(out.substr(at));
}

// Velk and VelkPlus: PC, stack pointer, register pointer, flags, the group 1 interrupt mask and
// request, and the working registers.
Registers VelkIde(const IdeRead& read, bool velk) {
    const std::vector<uint32_t> s = read({nwb::RegisterSet::VelkStandard}, nwb::kVelkStandardUnits);
    const std::vector<uint32_t> w = read({nwb::RegisterSet::VelkWorking}, nwb::kVelkWorkingUnits);
    // The standard set: PC low and high, then the control registers from 255 down.
    Registers out{{"PC", (s[1] << 8) | s[0]},
                  {"SP", velk ? (s[3] << 8) | s[2] : s[2]},
                  {"RP", s[4]},
                  {"FLAG", s[5]},
                  {"IM1", s[6]},
                  {"IR1", s[7]}};
    for (size_t i = 0; i < w.size(); ++i) out["R" + std::to_string(i)] = w[i];
    return out;
}
// The console simulator run to the breakpoint: its registers there; none when it reached none.
Registers VelkConsole(const std::string& folder, const Start& s, bool velk) {
    char script[160];
    std::snprintf(script, sizeof script, "I\n%s\nL\ndemo\nB\n%X\n0\nG\n%X\nR\nQ\n", velk ? "A" : "B", s.breakpoint,
                  s.reset);
    const std::string out = RunConsole(folder, std::string(NV_BIN_DIR) + "/VelkSim -CLI", script);
    const std::vector<Registers> shown = velkirq::ConsoleRegisters(out);
    if (shown.empty() || out.find("Breakpoint Hit") == std::string::npos) return {};
    return shown.back();
}

// A family's row: its template and sample files, the line the first Step Into stops on in the
// start-up file, and its two register readers.
struct FamilyRow {
    const char* family;
    const char* startup;
    const char* sample;
    // The start-up file's second instruction; where the chip starts at a reset vector that the file
    // fills, the first one, to which the vector's jump goes.
    const char* firstStopLine;
    std::function<Registers(const IdeRead&)> ide;
    std::function<Registers(const std::string&, const Start&)> console;
};
const std::vector<FamilyRow>& Rows() {
    static const std::vector<FamilyRow> rows{
        {"OrvoN", "orvon_startup.s", "orvon_main.s", "call    main", OrvoNIde, OrvoNConsole},
        {"OrvoB", "orvob_startup.s", "orvob_main.s", "call    main", OrvoBIde, OrvoBConsole},
        {"Velk", "velk_startup.s", "velk_main.s", "srp     #10h", [](const IdeRead& r) { return VelkIde(r, true); },
         [](const std::string& f, const Start& s) { return VelkConsole(f, s, true); }},
        {"VelkPlus", "velkplus_startup.s", "velkplus_main.s", "srp     #10h",
         [](const IdeRead& r) { return VelkIde(r, false); },
         [](const std::string& f, const Start& s) { return VelkConsole(f, s, false); }},
    };
    return rows;
}
const FamilyRow* RowOf(const std::string& family) {
    for (const FamilyRow& row : Rows())
        if (family == row.family) return &row;
    return nullptr;
}

class ChipDebugTest : public ::testing::Test {
protected:
    ChipDebugTest() : rig("nwb-chipdebug-"), program(rig.program), folder(rig.folder), ui(rig.ui), window(rig.window) {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow(1200, 800));
    }

    nwb::NrDebugCommands& Group() { return window->Frame().DebugCommands(); }
    nwb::qt::SourceDocuments& Docs() { return window->Documents(); }
    nwb::qt::CNrREditView* View() { return Docs().ActiveView(); }
    std::string DebugPane() {
        auto* pane = window->Output().Pane(nwb::PaneKind::Debug);
        return pane ? pane->toPlainText().toStdString() : std::string();
    }
    std::string Pane(nwb::PaneKind kind) {
        window->Frame().GetOutputBar().Drain();
        auto* pane = window->Output().Pane(kind);
        return pane ? pane->toPlainText().toStdString() : std::string();
    }
    std::vector<uint32_t> Read(const nwb::RegisterTransfer& transfer, size_t units) {
        std::vector<uint32_t> out(units);
        EXPECT_EQ(window->Frame().Debug().Registers().Read(transfer, out), static_cast<int>(units));
        return out;
    }
    IdeRead Reader() {
        return [this](const nwb::RegisterTransfer& t, size_t n) { return Read(t, n); };
    }

    // A key as a user presses it, the editor in front when there is one.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (View()) View()->setFocus();
        window->Commands().UpdateAll();
        QTest::keyClick(View() ? static_cast<QWidget*>(View()) : window.get(), key, modifiers);
    }

    // File > New Project for the chip on its simulator; with `templates` the start-up files box
    // ticked, the small model taken where asked and every template file ticked.
    void NewProject(const Chip& c, bool templates) {
        const std::string workspace = folder + "demo.nws";
        const std::string emulator = c.family + " Simulator";
        WhenShown<QDialog>([&, workspace, emulator](QDialog* d) {
            ChooseInComboBox(d, "1056", c.family.c_str());
            ChooseInComboBox(d, "1057", c.chip.c_str());
            ChooseInComboBox(d, "1200", emulator.c_str());
            d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
            windowtest::Settle();
            if (templates) d->findChild<QCheckBox*>("1323")->setChecked(true);
            d->findChild<QAbstractButton*>("1")->click();
        });
        if (templates && c.family == "Velk")
            windowtest::WhenTitled("Memory Model", [](QDialog* d) {
                d->findChild<QAbstractButton*>("1316")->click();
                d->findChild<QAbstractButton*>("1")->click();
            });
        if (templates)
            windowtest::WhenTitled("NWB New Project", [](QDialog* d) {
                auto* list = d->findChild<QTreeWidget*>("1010");
                for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                    list->topLevelItem(i)->setCheckState(0, Qt::Checked);
                windowtest::Settle();
                d->findChild<QAbstractButton*>("1")->click();
            });
        window->Commands().Action(id::ID_FILE_NEW_PROJECT)->trigger();
        ASSERT_TRUE(windowtest::PumpUntil([&] { return window->Frame().IsProjectOpen(); }, 60));
    }
    // The project's source files as the project holds them, in full.
    std::vector<std::string> Sources() {
        std::vector<std::string> paths;
        for (const auto& node : window->Frame().GetProject().GetSourceFileNodes()) {
            std::string full = node.GetPath();
            window->Frame().GetProject().ResolveSourcePath(full, node.GetPath());
            paths.push_back(full);
        }
        return paths;
    }
    void BuildWithF7() {
        Key(Qt::Key_F7);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return window->Frame().IsBuildRunning(); }, 10));
        ASSERT_TRUE(windowtest::PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
        ASSERT_EQ(window->Frame().Build().GetAssemblerErrorCount(), 0) << Pane(nwb::PaneKind::Build);
        ASSERT_EQ(window->Frame().Build().GetLinkerErrorCount(), 0) << Pane(nwb::PaneKind::Build);
    }

    // The watch thread's report of a stop over: the next command is heard.
    bool Reported() {
        return Group().Session().IsHalted() && !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet();
    }
    uint32_t AddressOfLine(const std::string& path, int line) {
        uint32_t address = 0;
        EXPECT_TRUE(Group().AddressFromLine(path, line, &address)) << path << ":" << line;
        return address;
    }
    // A stop shown: halted, the PC's line marked in the editor as the current statement of the file.
    bool StoppedAt(const std::string& path, int line) {
        const uint32_t address = AddressOfLine(path, line);
        return windowtest::PumpUntil(
            [&] {
                if (!Reported() || !View() || fs::path(Docs().ActiveFrame()->Doc().GetPathName()) != fs::path(path))
                    return false;
                const auto& states = Docs().ActiveFrame()->Doc().LineStates();
                return static_cast<size_t>(line) <= states.size() &&
                       (states[static_cast<size_t>(line - 1)] & nwb::kLineCurrentStatement) && Group().ReadPC() == address;
            },
            60);
    }
    // The breakpoint of a line toggled with F9, the caret on it.
    void F9(const std::string& path, int line) {
        ASSERT_TRUE(Docs().Open(path));
        View()->GoToLine0(line - 1);
        Key(Qt::Key_F9);
    }

    // The IDE's load file linked again by the console linker as a hex file, in a folder of its
    // own: the kept command file with its outputs moved there.
    std::string ConsoleHex() {
        const std::string console = folder + "console/";
        fs::create_directories(console);
        std::string commands = ReadFile(folder + "demo.cmd");
        const std::string base = folder + "demo";
        for (std::size_t at = commands.find(base); at != std::string::npos; at = commands.find(base, at))
            commands.replace(at, base.size(), console + "demo"), at += console.size();
        std::ofstream(console + "demo.cmd") << commands;
        const std::string line = "'" + std::string(NV_BIN_DIR) + "/qlink' -q -a '" + console + "demo.cmd' > '" + console +
                                 "qlink.out' 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << ReadFile(console + "qlink.out");
        EXPECT_TRUE(fs::exists(console + "demo.hex"));
        return console;
    }

    void StopDebuggingAndDisconnect() {
        rig.Trigger(id::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return !window->Frame().IsDebugSession(); })) << DebugPane();
        rig.Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return !window->Frame().IsConnected(); })) << DebugPane();
    }

    windowtest::WindowRig rig;
    std::string& program;
    std::string& folder;
    windowtest::WindowUi& ui;
    std::unique_ptr<nwb::qt::MainWindow>& window;
};

struct Case {
    Chip chip;
    bool templates;
};
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Chip& chip : SimulatedChips())
        for (bool templates : {true, false}) cases.push_back({chip, templates});
    return cases;
}

class EveryChipDebugs : public ChipDebugTest, public ::testing::WithParamInterface<Case> {};

// New Project, F7, F11: the first Step Into stops on the program's second instruction, a line of
// the start-up template or of the program placed by the defaults (the chip starts at its reset
// address); F5 to a breakpoint on a later line stops there with the console simulator's registers.
TEST_P(EveryChipDebugs, StepsFromWhereTheChipStartsAndRunsAsTheConsoleSimulator) {
    const Case& c = GetParam();
    if (c.chip.toolFamily != kMakersTools)
        GTEST_SKIP() << c.chip.chip << " builds through outside programs this machine lacks";
    const FamilyRow* row = RowOf(c.chip.family);
    ASSERT_NE(row, nullptr) << "a simulated family without a row here: " << c.chip.family;
    ASSERT_NO_FATAL_FAILURE(NewProject(c.chip, c.templates));
    const bool resetVector = c.chip.reset != 0;
    std::string startup, main = folder + row->sample;
    if (c.templates) {
        const std::vector<std::string> sources = Sources();
        ASSERT_EQ(sources.size(), 2u);
        startup = sources[0];
        main = sources[1];
        ASSERT_EQ(fs::path(startup).filename(), row->startup);
        ASSERT_EQ(fs::path(main).filename(), row->sample);
    } else {
        // A chip that starts past its memory's start runs the program through its reset vector.
        std::string program = ReadFile(std::string(NV_BIN_DIR) + "/Sample/" + row->sample);
        if (resetVector) program.insert(program.find("\n") + 1, "        .vector reset = main\n");
        std::ofstream(main) << program;
        ASSERT_TRUE(window->Frame().ProjectCommands().AddFileToProject(main, true));
    }
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());

    // F11 starts the session at the reset address and steps its first instruction.
    const std::string firstFile = c.templates ? startup : main;
    const int firstLine = c.templates ? LineOf(startup, row->firstStopLine)
                                      : LineOf(main, resetVector ? "ld      r2,#10" : "djnz");
    ASSERT_GT(firstLine, 0);
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(firstFile, firstLine))
        << DebugPane() << " PC " << Group().ReadPC() << (ui.boxes.empty() ? "" : ui.boxes.front().text);
    Start start;
    start.atFirstStop = row->ide(Reader());
    start.reset = c.chip.reset;
    start.chip = c.chip.chip;

    // F5 to a later line of the program: the main loop's counter at work.
    const int laterLine = c.templates ? LineOf(main, "djnz") : LineOf(main, "jr      main");
    ASSERT_GT(laterLine, 0);
    ASSERT_NO_FATAL_FAILURE(F9(main, laterLine));
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(main, laterLine)) << DebugPane() << " PC " << Group().ReadPC();
    EXPECT_EQ(DebugPane().find("rror"), std::string::npos) << DebugPane();
    start.breakpoint = AddressOfLine(main, laterLine);
    const Registers ide = row->ide(Reader());
    const Registers console = row->console(ConsoleHex(), start);
    ASSERT_FALSE(console.empty()) << ReadFile(folder + "console/console.out");
    for (const auto& [name, value] : ide) {
        const auto it = console.find(name);
        ASSERT_NE(it, console.end()) << name << " is not in the console's display";
        EXPECT_EQ(value, it->second) << name;
    }
    EXPECT_EQ(ide.at("PC"), start.breakpoint);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.chip.chip + (info.param.templates ? "_Templates" : "_Program");
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ShippedDatabase, EveryChipDebugs, ::testing::ValuesIn(Cases()), CaseName);

// An interrupt-driven program's start: a vector table beside the start-up templates of a new Velk
// or VelkPlus project, made by the VECTOR directive or by an absolute section at 0. F7 builds it
// without a warning, F11 stops in the start-up file where its reset vector jumps, and the load
// file holds the handler's address at every interrupt vector.
struct TableCase {
    Chip chip;
    bool directive;  // else an absolute section at 0
    uint32_t firstVector;  // the address of the first interrupt vector (irq0)
};

class VectorTables : public ChipDebugTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(VectorTables, BuildWithoutAWarningAndStartInTheStartupFile) {
    const TableCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(NewProject(c.chip, true));
    const std::vector<std::string> sources = Sources();
    ASSERT_EQ(sources.size(), 2u);
    const std::string startup = sources[0];
    const std::string table = folder + "vectors.s";
    std::string text = "        .global isr\n";
    if (c.directive) {
        for (int i = 0; i < 6; ++i) text += "        .vector irq" + std::to_string(i) + " = isr\n";
    } else {
        // From 0: what lies below the first interrupt vector is a word of its own.
        text += "        .define vectors, org = 0\n        .section vectors\n";
        for (uint32_t at = 0; at < c.firstVector; at += 2) text += "        .word 0\n";
        text += "        .word isr, isr, isr, isr, isr, isr\n";
    }
    text += "        .text\nisr:    iret\n";
    std::ofstream(table) << text;
    ASSERT_TRUE(window->Frame().ProjectCommands().AddFileToProject(table, true));
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    const std::string built = Pane(nwb::PaneKind::Build);
    EXPECT_NE(built.find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << built;
    EXPECT_EQ(built.find("Warning"), std::string::npos) << built;

    Key(Qt::Key_F11);
    const int firstLine = LineOf(startup, "srp     #10h");
    ASSERT_GT(firstLine, 0);
    ASSERT_TRUE(StoppedAt(startup, firstLine)) << DebugPane() << " PC " << Group().ReadPC();
    const uint32_t isr = AddressOfLine(table, LineOf(table, "iret"));

    // The load file's bytes at the interrupt vectors: the handler's address, high byte first.
    std::map<uint32_t, uint32_t> bytes;
    const std::string hex = ReadFile(folder + "demo.hex");
    for (std::size_t at = hex.find(':'); at != std::string::npos; at = hex.find(':', at + 1)) {
        auto byteAt = [&](std::size_t i) { return static_cast<uint32_t>(std::stoul(hex.substr(at + 1 + 2 * i, 2), nullptr, 16)); };
        if (byteAt(3) != 0) continue;
        for (uint32_t i = 0; i < byteAt(0); ++i) bytes[(byteAt(1) << 8 | byteAt(2)) + i] = byteAt(4 + i);
    }
    for (uint32_t v = 0; v < 6; ++v) {
        const uint32_t at = c.firstVector + 2 * v;
        EXPECT_EQ(bytes[at] << 8 | bytes[at + 1], isr) << "irq" << v << " at " << at;
    }
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

INSTANTIATE_TEST_SUITE_P(
    VelkFamilies, VectorTables,
    ::testing::Values(TableCase{{"Velk", "Velk", 0x0C, kMakersTools}, true, 0},
                      TableCase{{"Velk", "Velk", 0x0C, kMakersTools}, false, 0},
                      TableCase{{"VelkPlus", "VelkPlus", 0x20, kMakersTools}, true, 2},
                      TableCase{{"VelkPlus", "VelkPlus", 0x20, kMakersTools}, false, 2}),
    [](const ::testing::TestParamInfo<TableCase>& info) {
        return info.param.chip.chip + (info.param.directive ? "_Directive" : "_AbsoluteSection");
    });

// A relative jump out of an absolute section into the program's code, in a new Velk project: main
// jumps to a JR placed at 10h, whose target is a routine in .text. Go to a breakpoint on the
// routine stops there: the jump's displacement counts from its own end, not twice from 10h.
TEST_F(ChipDebugTest, ARelativeJumpOutOfAnAbsoluteSectionReachesItsTarget) {
    ASSERT_NO_FATAL_FAILURE(NewProject({"Velk", "Velk", 0x0C, kMakersTools}, false));
    const std::string source = folder + "hop.s";
    std::ofstream(source) << "        .vector reset = main\n"
                             "        .text\n"
                             "main:   jp      hop\n"
                             "        nop\n"
                             "        nop\n"
                             "routine:\n"
                             "        nop\n"
                             "        jr      routine\n"
                             "        .define hopsec, org = 10h, space = rom\n"
                             "        .sect   hopsec\n"
                             "hop:    jr      routine\n";
    ASSERT_TRUE(window->Frame().ProjectCommands().AddFileToProject(source, true));
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());

    // The reset vector's jump stepped: the program stands at main; the jump it makes stands at 10h.
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(source, LineOf(source, "main:"))) << DebugPane() << " PC " << Group().ReadPC();
    EXPECT_EQ(AddressOfLine(source, LineOf(source, "hop:")), 0x10u);
    const int routineLine = LineOf(source, "routine:") + 1;
    ASSERT_NO_FATAL_FAILURE(F9(source, routineLine));
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(source, routineLine)) << DebugPane() << " PC " << Group().ReadPC();
    EXPECT_EQ(DebugPane().find("rror"), std::string::npos) << DebugPane();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}


// Interrupt-driven programs as a user writes them: a new Velk or VelkPlus project with the start-up
// templates whose main is the interrupt walk's program (its routines installed by `.vector`),
// built with F7 and debugged through the main window.
class VelkInterrupts : public ChipDebugTest, public ::testing::WithParamInterface<Chip> {
protected:
    bool IsVelk() const { return GetParam().family == "Velk"; }
    // The new project with its main replaced by the program, built; the start-up file and main.
    void OpenProgram() {
        ASSERT_NO_FATAL_FAILURE(NewProject(GetParam(), true));
        const std::vector<std::string> sources = Sources();
        ASSERT_EQ(sources.size(), 2u);
        startup = sources[0];
        main = sources[1];
        std::ofstream(main) << velkirq::kMain;
        ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    }
    int MainLine(const std::string& mark) {
        const int line = LineOf(main, "; " + mark);
        EXPECT_GT(line, 0) << mark;
        return line;
    }
    int LineOfStop(int at) { return MainLine(at == velkirq::kIdle ? "idle" : "in:" + std::to_string(at)); }
    // The chip's standard register window, opened from its View menu entry.
    nwb::qt::RegisterDock* StandardWindow() {
        const unsigned view = IsVelk() ? id::ID_VIEW_VELK_STANDARD_REGISTERS : id::ID_VIEW_VELKPLUS_STANDARD_REGISTERS;
        const nwb::RegisterWindowKind kind =
            IsVelk() ? nwb::RegisterWindowKind::VelkStandard : nwb::RegisterWindowKind::VelkPlusStandard;
        nwb::qt::RegisterDock* dock = windowtest::RegisterDockOf(*window, kind);
        if (!dock || !dock->isVisible()) {
            rig.Trigger(view);
            dock = windowtest::RegisterDockOf(*window, kind);
        }
        EXPECT_NE(dock, nullptr);
        if (dock) {
            EXPECT_TRUE(windowtest::PumpUntil([&] { return dock->isVisible(); }));
        }
        return dock;
    }
    // Two hex digits typed over the register the window names `name`; the target then holds them.
    void TypeRegister(const std::string& name, unsigned value) {
        nwb::qt::RegisterDock* dock = StandardWindow();
        ASSERT_NE(dock, nullptr);
        dock->Refresh();
        const int row = windowtest::RegisterRowNamed(*dock, name);
        ASSERT_GE(row, 0) << name;
        nwb::qt::MaskEdit& edit = windowtest::CaretOnRegisterDigit(*dock, row, 0);
        ASSERT_TRUE(windowtest::PumpUntil([&] { return QApplication::focusWidget() == &edit; }, 10));
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", value);
        QTest::keyClicks(&edit, digits);
        const unsigned number = name == "imr" ? velkirq::kImr : velkirq::kIrq;
        ASSERT_EQ(VelkIde(Reader(), IsVelk()).at(number == velkirq::kImr ? "IM1" : "IR1"), value) << name;
    }

    std::string startup, main;
};

// With F9 on every routine's line and on idle, F5 after F5 walks the program: main's requests, and
// then requests typed into IRQ in the register window at idle, each stop in the routine their
// vector names, with the registers the console simulator shows at the same stop; idle comes
// after each. At idle, a request of a source the chip has no vector for (typed into IMR and IRQ)
// is said in the Debug pane with its address, and the program stops there, nothing taken.
TEST_P(VelkInterrupts, EachRequestStopsInTheRoutineItsVectorNames) {
    ASSERT_NO_FATAL_FAILURE(OpenProgram());
    for (int at = velkirq::kIdle; at < velkirq::kVectoredSources; ++at) ASSERT_NO_FATAL_FAILURE(F9(main, LineOfStop(at)));
    std::vector<Registers> ide;
    for (const velkirq::Stop& stop : velkirq::Walk()) {
        SCOPED_TRACE("stop " + std::to_string(ide.size()));
        if (stop.written >= 0) {
            ASSERT_NO_FATAL_FAILURE(TypeRegister("irq", 1u << stop.written));
        }
        Key(Qt::Key_F5);
        ASSERT_TRUE(StoppedAt(main, LineOfStop(stop.at))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
        ide.push_back(VelkIde(Reader(), IsVelk()));
        if (stop.written == 0) SaveScreenshot(window.get(), ("velk_interrupt_typed_request_" + GetParam().chip).c_str());
    }
    // The first source without a vector, enabled and requested.
    const unsigned bit = 1u << velkirq::kSourceWithoutVector;
    ASSERT_NO_FATAL_FAILURE(TypeRegister("imr", 0x80u | bit));
    ASSERT_NO_FATAL_FAILURE(TypeRegister("irq", bit));
    const size_t before = DebugPane().size();
    Key(Qt::Key_F5);
    const int jr = LineOf(main, "jr      idle");
    ASSERT_TRUE(StoppedAt(main, jr)) << DebugPane().substr(before);
    char said[96];
    std::snprintf(said, sizeof said, "The simulator took no interrupt at 0x%X: ", AddressOfLine(main, jr));
    const std::string pane = DebugPane().substr(before);
    EXPECT_NE(pane.find(said), std::string::npos) << pane;
    EXPECT_NE(pane.find("no interrupt vector on this chip"), std::string::npos) << pane;
    ide.push_back(VelkIde(Reader(), IsVelk()));
    SaveScreenshot(window.get(), ("velk_interrupt_without_vector_" + GetParam().chip).c_str());

    // The console simulator's walk over the same load file, stop by stop, its breakpoints where the
    // session's lines are.
    std::map<std::string, uint32_t> symbols;
    for (int at = velkirq::kIdle; at < velkirq::kVectoredSources; ++at)
        symbols[at == velkirq::kIdle ? "idle" : "isr" + std::to_string(at)] = AddressOfLine(main, LineOfStop(at));
    const std::string console = ConsoleHex();
    const std::string out = RunConsole(console, std::string(NV_BIN_DIR) + "/VelkSim -CLI",
                                       velkirq::ConsoleScript(IsVelk(), symbols, GetParam().reset));
    const std::vector<Registers> shown = velkirq::ConsoleRegisters(out);
    ASSERT_EQ(shown.size(), ide.size()) << out;
    for (size_t i = 0; i < ide.size(); ++i) {
        for (const auto& [name, value] : ide[i]) {
            const auto it = shown[i].find(name);
            ASSERT_NE(it, shown[i].end()) << name << " is not in the console's display";
            EXPECT_EQ(value, it->second) << "stop " << i << " " << name;
        }
    }
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

// Debug > Reset with an interrupt under way leaves none half served. Inside a routine: Go runs the
// program from its start, whose request enters the routine again. Right after the instruction
// that raised a request (its frame stacked, the routine not yet entered): Step Into stops where
// the reset vector's jump goes, the start-up file's first line.
TEST_P(VelkInterrupts, ResetLeavesNoInterruptHalfServed) {
    ASSERT_NO_FATAL_FAILURE(OpenProgram());
    const int routine = LineOfStop(0);
    ASSERT_NO_FATAL_FAILURE(F9(main, routine));
    ASSERT_NO_FATAL_FAILURE(F9(main, LineOfStop(velkirq::kIdle)));
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(main, routine)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    rig.Trigger(id::ID_DEBUG_RESET);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Reported() && Group().ReadPC() == GetParam().reset; })) << DebugPane();
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(main, routine)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    EXPECT_EQ(VelkIde(Reader(), IsVelk()).at("R0"), 0u) << "the routine's count began again";

    // At the line that raises source 0's request; Step Into over it.
    ASSERT_NO_FATAL_FAILURE(F9(main, routine));
    const int raise = MainLine("raise:0");
    ASSERT_NO_FATAL_FAILURE(F9(main, raise));
    rig.Trigger(id::ID_DEBUG_RESET);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Reported() && Group().ReadPC() == GetParam().reset; })) << DebugPane();
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(main, raise)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(main, MainLine("raise:1"))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    rig.Trigger(id::ID_DEBUG_RESET);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Reported() && Group().ReadPC() == GetParam().reset; })) << DebugPane();
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(startup, LineOf(startup, "srp     #10h"))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    const Registers after = VelkIde(Reader(), IsVelk());
    EXPECT_EQ(after.at("IM1"), 0u);
    EXPECT_EQ(after.at("IR1"), 0u);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

// Stopped right after the line that raised a request (its frame stacked, the routine not yet
// entered), the user clears the request in the register window: Step Into still enters the routine
// and the next leave it, back on the line after the raise; the program never stands still.
TEST_P(VelkInterrupts, ARequestClearedWithItsFrameStackedIsStillServed) {
    ASSERT_NO_FATAL_FAILURE(OpenProgram());
    const int raise = MainLine("raise:0");
    ASSERT_NO_FATAL_FAILURE(F9(main, raise));
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(main, raise)) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(main, MainLine("raise:1"))) << DebugPane() << " PC " << std::hex << Group().ReadPC();
    ASSERT_NO_FATAL_FAILURE(TypeRegister("irq", 0));
    const int routine = MainLine("in:0");
    for (int line : {routine, routine + 1, MainLine("raise:1")}) {  // its INC, its IRET, back
        Key(Qt::Key_F11);
        ASSERT_TRUE(StoppedAt(main, line)) << line << DebugPane() << " PC " << std::hex << Group().ReadPC();
    }
    EXPECT_EQ(VelkIde(Reader(), IsVelk()).at("R0"), 1u) << "the routine ran once";
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

INSTANTIATE_TEST_SUITE_P(VelkFamilies, VelkInterrupts,
                         ::testing::Values(Chip{"Velk", "Velk", 0x0C, kMakersTools},
                                           Chip{"VelkPlus", "VelkPlus", 0x20, kMakersTools}),
                         [](const ::testing::TestParamInfo<Chip>& info) { return info.param.chip; });

// A VelkPlus program whose first instruction calls with the stack pointer left at 0: the simulator
// refuses the CALL (no room for its return). Step Into, again, Step Over and Go each say so in
// the Debug pane with the simulator's reason, and the program stays at the call.
TEST_F(ChipDebugTest, AnInstructionTheSimulatorRefusesIsSaidWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(NewProject({"VelkPlus", "VelkPlus", 0x20, kMakersTools}, false));
    const std::string source = folder + "call.s";
    // At the chip's reset address, where it starts.
    std::ofstream(source) << "        .text\n        .org    20h\nmain:\n        call    sub\n        jr      main\nsub:\n        ret\n";
    ASSERT_TRUE(window->Frame().ProjectCommands().AddFileToProject(source, true));
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    const int callLine = LineOf(source, "call");
    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* reason;  // the refusal's words, by the stack pointer the earlier refusals left
    };
    const Press presses[] = {
        {"Step Into", Qt::Key_F11, Qt::NoModifier, "a stack or data address out of range: no room for what it stores"},
        {"Step Into again", Qt::Key_F11, Qt::NoModifier, "(error "},
        {"Step Over", Qt::Key_F11, Qt::ShiftModifier, "(error "},
        {"Go", Qt::Key_F5, Qt::NoModifier, "(error "},
    };
    std::size_t seen = 0;
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        Key(press.key, press.modifiers);
        ASSERT_TRUE(windowtest::PumpUntil(
            [&] { return DebugPane().find("refused the instruction at 0x20", seen) != std::string::npos; }, 30))
            << DebugPane().substr(seen);
        const std::string said = DebugPane().substr(seen);
        EXPECT_NE(said.find(press.reason), std::string::npos) << said;
        ASSERT_TRUE(StoppedAt(source, callLine)) << said << " PC " << Group().ReadPC();
        seen = DebugPane().size();
    }
    EXPECT_NE(DebugPane().find("(error 8)"), std::string::npos) << DebugPane();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    StopDebuggingAndDisconnect();
}

// The files of the project folder but the workspace's own.
std::vector<std::string> Made(const std::string& folder) {
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "demo.nws" && entry.path().extension() != ".wsp")
            made.push_back(entry.path().filename().string());
    return made;
}

// Go, Step Into and Reset on a project with no files: the Debug pane says there is nothing to
// link, nothing is connected or linked, Stop Debugging stays off and the commands stay on; the
// same command again says it again. Rebuild All says it in the Build pane and runs no linker.
TEST_F(ChipDebugTest, CommandsOnAProjectWithNoFilesSayWhy) {
    ASSERT_NO_FATAL_FAILURE(NewProject({"OrvoN", "OrvoNB", 0, kMakersTools}, false));
    // The run and session commands as the project left them, and the connection's.
    const unsigned watched[] = {id::ID_DEBUG_GO, id::ID_DEBUG_STEP_INTO, id::ID_DEBUG_RESET, id::ID_DEBUG_STOP_DEBUGGING,
                                id::ID_TOGGLE_CONNECTION};
    const auto states = [&] {
        window->Commands().UpdateAll();
        std::vector<std::string> out;
        for (unsigned command : watched) {
            QAction* a = window->Commands().Action(command);
            out.push_back(a->text().toStdString() + (a->isEnabled() ? " on" : " off"));
        }
        return out;
    };
    const std::vector<std::string> before = states();
    const std::string said = "Nothing to link: the project has no source, object or library file.";
    struct Command {
        const char* name;
        std::function<void()> press;
    };
    const Command commands[] = {
        {"Go", [&] { Key(Qt::Key_F5); }},
        {"Step Into", [&] { Key(Qt::Key_F11); }},
        {"Reset", [&] { rig.Trigger(id::ID_DEBUG_RESET); }},
    };
    for (const Command& command : commands) {
        for (int press = 0; press < 2; ++press) {
            SCOPED_TRACE(std::string(command.name) + " press " + std::to_string(press));
            command.press();
            ASSERT_TRUE(windowtest::PumpUntil([&] { return DebugPane().find(said) != std::string::npos; }, 30))
                << DebugPane();
            EXPECT_FALSE(window->Frame().IsConnected()) << DebugPane();
            EXPECT_FALSE(window->Frame().IsDebugSession());
            EXPECT_EQ(states(), before);
            EXPECT_EQ(Made(folder), std::vector<std::string>{});
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
        }
    }
    // Rebuild All: the Build pane says it; the Tool pane shows no linker run.
    const std::string toolBefore = Pane(nwb::PaneKind::Tool);
    rig.Trigger(id::ID_BUILD_REBUILD_ALL);
    ASSERT_TRUE(windowtest::PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    ASSERT_TRUE(windowtest::PumpUntil([&] { return Pane(nwb::PaneKind::Build).find(said) != std::string::npos; }, 30))
        << Pane(nwb::PaneKind::Build);
    const std::string build = Pane(nwb::PaneKind::Build);
    EXPECT_EQ(build.find("Linking"), std::string::npos) << build;
    EXPECT_EQ(Pane(nwb::PaneKind::Tool), toolBefore) << "no tool ran";
    EXPECT_EQ(Made(folder), std::vector<std::string>{});
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
}

}  // namespace
}  // namespace chipdebug
