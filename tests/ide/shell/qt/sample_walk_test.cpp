// The README's debugging walk, replayed offscreen through the real main window with the shipped
// samples on a new project's defaults: Build, Connect from the Build popup of the source window in
// front, a breakpoint, Go, Step Into a routine and Step Out of it, Go to the program's end; the
// register, watch, memory and disassembly windows read against what the simulator and qdislist
// report. On Velk also the stop, Reset and a breakpoint set after it, on a project made through
// New Project as a user makes it, with a user's pauses. Screenshots of each window
// under build/<config>/screenshots.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/debug/connection/comm.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/qt/disassembly_dock.h"
#include "ide/views/qt/memory_dock.h"
#include "ide/views/qt/register_dock.h"
#include "ide/views/qt/watch_variables_dock.h"
#include "platform/named_event.h"
#include "modal_helper.h"
#include "window_rig.h"
#include "disassembly_as_listed.h"

namespace samplewalk {
namespace {

namespace fs = std::filesystem;
namespace id = nwb::res;
using nwb::qt::MainWindow;

// One family's walk: the sample, its project's chip and simulator, the lines the walk visits.
struct Walk {
    const char* family;
    const char* chip;
    const char* emulator;
    const char* sample;  // under the samples folder
};

class SampleWalkTest : public ::testing::Test {
protected:
    SampleWalkTest()
        : rig("nwb-samplewalk-"), program(rig.program), folder(rig.folder), ui(rig.ui),
          window(rig.window) {}

    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow(1200, 800));
    }

    nwb::NrDebugCommands& Group() { return window->Frame().DebugCommands(); }
    // A set's units as the register windows read them, through the face they use; all of them or
    // the test fails.
    std::vector<uint32_t> ReadRegisters(const nwb::RegisterTransfer& transfer, size_t units) {
        std::vector<uint32_t> out(units);
        EXPECT_EQ(window->Frame().Debug().Registers().Read(transfer, out), static_cast<int>(units));
        return out;
    }
    std::vector<uint32_t> OrvoNRegisters() { return ReadRegisters({nwb::RegisterSet::OrvoNRecord}, nwb::kOrvoNRecordUnits); }
    nwb::qt::SourceDocuments& Docs() { return window->Documents(); }
    nwb::qt::CNrREditView* View() { return Docs().ActiveView(); }
    std::string DebugPane() { return window->Output().Pane(nwb::PaneKind::Debug)->toPlainText().toStdString(); }
    uint8_t LineState(int line) { return Docs().ActiveFrame()->Doc().LineStates()[static_cast<size_t>(line - 1)]; }

    // The status bar's message as a screen reader hears it.
    std::string StatusBarHeard() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window->statusBar());
        return iface ? iface->text(QAccessible::Name).toStdString() : std::string("(no accessible status bar)");
    }
    bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return windowtest::PumpUntil(done, seconds); }
    // A key as a user presses it with the editor in front (F-keys reach the actions' shortcuts).
    void Key(Qt::Key key) {
        // The main window active again, as the desktop makes it when a dialog (the download's
        // progress) has closed; the offscreen platform leaves no window active.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (View()) View()->setFocus();
        window->Commands().UpdateAll();
        QTest::keyClick(View() ? static_cast<QWidget*>(View()) : window.get(), key);
    }
    void Trigger(unsigned command) { rig.Trigger(command); }
    // The 1-based line of the first line holding `text` (after the first holding `after`).
    int LineOf(const std::string& text, const std::string& after = "") {
        std::istringstream in(sourceText);
        std::string line;
        bool seen = after.empty();
        for (int n = 1; std::getline(in, line); ++n) {
            if (!seen) seen = line.find(after) != std::string::npos;
            else if (line.find(text) != std::string::npos) return n;
        }
        return 0;
    }
    uint32_t AddressOfLine(int line) {
        uint32_t address = 0;
        EXPECT_TRUE(Group().AddressFromLine(source, line, &address)) << line;
        return address;
    }
    // The watch thread's report of a stop over: the next command is heard (F5 is not while the
    // stop's event is signalled).
    bool Reported() { return Group().Session().IsHalted() && !platform::NamedEvent::Open(nwb::kDebugInBreakEvent)->IsSet(); }
    // Reset, and its stop reported (the PC moved to where the reset puts it).
    bool ResetAndWait() {
        const unsigned seen = Group().Session().StopReportCount();
        Trigger(id::ID_DEBUG_RESET);
        return PumpUntil([&] { return Reported() && Group().Session().StopReportCount() != seen; });
    }
    // A stop shown: halted, the PC's line marked in the editor as the current statement.
    bool StoppedAt(int line) {
        return PumpUntil([&] {
            return Reported() && View() && fs::path(Docs().ActiveFrame()->Doc().GetPathName()) == fs::path(source) &&
                   (LineState(line) & nwb::kLineCurrentStatement) && Group().ReadPC() == AddressOfLine(line);
        });
    }

    // The sample as a new project of its family's chip on its simulator (the project's defaults
    // kept), built by Build > Build's F7 while the main menu's Build menu stands.
    void NewProjectAndBuild(const Walk& walk) {
        CopySample(walk);
        const std::string workspace = shelltest::WriteTestWorkspace(
            ui, program, folder, "demo", {}, nwb::kProjectApp, walk.chip, walk.emulator, [&](nwb::NrProject& p) {
                std::string file = source;
                p.AddFile(file);
            });
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
        BuildWithF7();
    }
    void CopySample(const Walk& walk) {
        source = folder + fs::path(walk.sample).filename().string();
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / walk.sample, source);
        std::ifstream in(source);
        std::stringstream text;
        text << in.rdbuf();
        sourceText = text.str();
    }
    void BuildWithF7() {
        QAction* build = window->Commands().Action(id::ID_BUILD_BUILD);
        EXPECT_EQ(build->shortcut(), QKeySequence(Qt::Key_F7));
        Key(Qt::Key_F7);
        ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsBuildRunning(); }, 10));
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
        ASSERT_EQ(window->Frame().Build().GetAssemblerErrorCount(), 0);
        ASSERT_EQ(window->Frame().Build().GetLinkerErrorCount(), 0);
    }

    // The sample as a user makes the project: File > New Project with the family, chip and
    // simulator chosen and everything else as the dialog offers it, the source added, F7.
    void NewProjectThroughTheDialogAndBuild(const Walk& walk) {
        CopySample(walk);
        const std::string workspace = folder + "demo.nws";
        WhenShown<QDialog>([&, workspace](QDialog* d) {
            ChooseInComboBox(d, "1056", walk.family);
            ChooseInComboBox(d, "1057", walk.chip);
            ChooseInComboBox(d, "1200", walk.emulator);
            d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
            d->findChild<QAbstractButton*>("1")->click();
        });
        window->Commands().Action(id::ID_FILE_NEW_PROJECT)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsProjectOpen(); }, 60));
        ASSERT_TRUE(window->Frame().ProjectCommands().AddFileToProject(source, true));
        BuildWithF7();
    }
    // A user's pause between two commands: the watch thread polls many times meanwhile.
    static void Pause() { QTest::qWait(400); }

    // The source opened: its window's Build popup stands in the bar with Connect and Start Debug
    // as the main menu's Build menu orders them; Connect there starts the simulator.
    void OpenSourceAndConnectFromTheBuildPopup(const char* shot) {
        ASSERT_TRUE(Docs().Open(source));
        ASSERT_NE(View(), nullptr);
        const QList<QAction*> bar = window->menuBar()->actions();
        ASSERT_GT(bar.size(), 4);
        QMenu* popup = bar[4]->menu();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->objectName(), "137");
        window->Commands().UpdateAll();
        QStringList items;
        QAction* connect = nullptr;
        for (QAction* a : popup->actions()) {
            if (a->isSeparator()) continue;
            items << (a->menu() ? a->menu()->title() : a->text());
            if (a->objectName() == QString::number(id::ID_TOGGLE_CONNECTION)) connect = a;
        }
        EXPECT_EQ(items, (QStringList{"Assemble/&Compile", "&Build", "&Rebuild All", "Update &All Dependencies",
                                      "Co&nnect", "Start &Debug"}));
        // One mnemonic letter per item, for a keyboard user.
        QSet<QChar> letters;
        for (const QString& item : items) letters.insert(item[item.indexOf('&') + 1].toLower());
        EXPECT_EQ(letters.size(), items.size());
        // The keys beside the items: F7 is this popup's Build now, no longer the main menu's.
        EXPECT_EQ(window->Commands().Action(id::ID_BUILD_MENU_BUILD)->shortcut(), QKeySequence(Qt::Key_F7));
        EXPECT_TRUE(window->Commands().Action(id::ID_BUILD_BUILD)->shortcut().isEmpty());
        ASSERT_NE(connect, nullptr);
        ASSERT_TRUE(connect->isEnabled());
        popup->popup(window->mapToGlobal(QPoint(260, 30)));
        PumpUntil([&] { return popup->isVisible(); }, 5);
        SaveScreenshot(popup, shot);
        popup->hide();
        connect->trigger();
        ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsConnected(); }))
            << DebugPane() << (ui.boxes.empty() ? "" : ui.boxes.front().text);
        window->Commands().UpdateAll();
        EXPECT_EQ(connect->text(), "Disco&nnect");
    }

    // A toggle of the breakpoint on a line, as F9 with the caret there.
    void F9(int line) {
        View()->GoToLine0(line - 1);
        Key(Qt::Key_F9);
    }

    // The window of a View > Debug Windows command, shown (the command toggles it: only when
    // it is hidden, as a stop may have shown it already).
    template <typename Dock>
    Dock* Show(unsigned command) {
        const auto visible = [&]() -> Dock* {
            for (QDockWidget* d : window->findChildren<QDockWidget*>())
                if (auto* candidate = dynamic_cast<Dock*>(d); candidate && candidate->isVisible()) return candidate;
            return nullptr;
        };
        if (!visible()) Trigger(command);
        PumpUntil([&] { return visible() != nullptr; }, 10);
        return visible();
    }

    // The disassembly window's lines from `address` against qdislist's listing of the same bytes.
    void ExpectDisassemblyAsQdislist(nwb::qt::DisassemblyDock& dock, const std::string& processor, const char* module,
                                     uint32_t address, int lines, const char* options) {
        windowtest::ExpectDisassemblyAsQdislist(rig, dock, source, processor, module, address, lines, options);
    }

    void StopDebuggingAndDisconnect() {
        Trigger(id::ID_DEBUG_STOP_DEBUGGING);
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsDebugSession(); })) << DebugPane();
        Trigger(id::ID_TOGGLE_CONNECTION);
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); })) << DebugPane();
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    }

    windowtest::WindowRig rig;
    std::string& program;
    std::string& folder;
    windowtest::WindowUi& ui;
    std::unique_ptr<MainWindow>& window;
    std::string source, sourceText;
};

// The register window's PC, SPL and DE as the simulator reports them.
void ExpectOrvoNRegisters(nwb::qt::RegisterDock& dock, const std::vector<uint32_t>& regs) {
    const nwb::RegisterMask& mask = *dock.Model().CurrentMask();
    const std::pair<int, int> rows[] = {{3, 2}, {13, targetconn::orvon_mask::kSpl}, {14, targetconn::orvon_mask::kPc}};
    for (auto [row, reg] : rows) {
        char value[16];
        std::snprintf(value, sizeof value, "%08x", regs[static_cast<size_t>(reg)]);
        EXPECT_EQ(mask.Values()[static_cast<size_t>(row)], value) << row;
    }
}

TEST_F(SampleWalkTest, OrvoNCounterToItsTotalWithStepIntoAndOut) {
    ASSERT_NO_FATAL_FAILURE(NewProjectAndBuild({"OrvoN", "OrvoNB", "OrvoN Simulator", "counter.s"}));
    // A new project starts the chip in ADL mode, the mode the sample is written for.
    uint8_t ramCtrl1 = 0, pageMap = 0, adl = 0;
    window->Frame().GetFrameServices().GetOrvoNMemorySettings(ramCtrl1, pageMap, adl);
    EXPECT_EQ(adl, 1);
    ASSERT_NO_FATAL_FAILURE(OpenSourceAndConnectFromTheBuildPopup("sample_walk_orvon_build_popup"));

    const int callLine = LineOf("call    accumulate");
    const int nextLine = callLine + 1;
    const int routineLine = LineOf("push    hl", "accumulate:");
    const int haltLine = LineOf("halt");
    F9(callLine);
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(callLine)) << DebugPane();
    // At the stop the download is over: the Debug pane says so and the status bar no longer
    // says one runs.
    EXPECT_NE(DebugPane().find("Application downloaded."), std::string::npos) << DebugPane();
    EXPECT_EQ(StatusBarHeard().find("Downloading"), std::string::npos) << StatusBarHeard();
    auto* registers = Show<nwb::qt::RegisterDock>(id::ID_VIEW_ORVON_STANDARD_REGISTERS);
    ASSERT_NE(registers, nullptr);
    const std::vector<uint32_t> atCall = OrvoNRegisters();
    EXPECT_EQ(atCall[2], 0u) << "DE after ld de,0";
    EXPECT_EQ(atCall[targetconn::orvon_mask::kMode] & 1, 1u) << "ADL";
    ExpectOrvoNRegisters(*registers, atCall);
    SaveScreenshot(window.get(), "sample_walk_orvon_at_call");

    // Step Into: the routine's first instruction, the return address pushed (three bytes).
    Key(Qt::Key_F11);
    ASSERT_TRUE(StoppedAt(routineLine)) << DebugPane();
    const std::vector<uint32_t> inRoutine = OrvoNRegisters();
    EXPECT_EQ(inRoutine[targetconn::orvon_mask::kSpl], atCall[targetconn::orvon_mask::kSpl] - 3);
    ExpectOrvoNRegisters(*registers, inRoutine);
    EXPECT_EQ(StatusBarHeard().find("Downloading"), std::string::npos) << StatusBarHeard();
    SaveScreenshot(window.get(), "sample_walk_orvon_step_into");

    // Step Out: back in the caller, on the line after the call, the stack as before it.
    Key(Qt::Key_F12);
    ASSERT_TRUE(StoppedAt(nextLine)) << DebugPane();
    const std::vector<uint32_t> back = OrvoNRegisters();
    EXPECT_EQ(back[targetconn::orvon_mask::kSpl], atCall[targetconn::orvon_mask::kSpl]);
    ExpectOrvoNRegisters(*registers, back);

    // Go to the halt: the call's breakpoint off, one on the halt.
    F9(callLine);
    F9(haltLine);
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(haltLine)) << DebugPane();
    const std::vector<uint32_t> end = OrvoNRegisters();
    constexpr uint32_t kTotal = 0x7EAA;  // what tools/run-sample.sh prints as DE
    EXPECT_EQ(end[2], kTotal);
    ExpectOrvoNRegisters(*registers, end);
    Trigger(id::ID_VIEW_ORVON_STANDARD_REGISTERS);

    // The Watch window: total's value; the memory window at its address: its bytes.
    auto* watch = Show<nwb::qt::WatchVariablesDock>(id::ID_VIEW_WATCH);
    ASSERT_NE(watch, nullptr);
    watch->SetSymbolNames({"total"});
    watch->RefreshValues();
    ASSERT_EQ(watch->List().topLevelItemCount(), 1);
    QTreeWidgetItem* row = watch->List().topLevelItem(0);
    EXPECT_EQ(row->text(0), "total");
    EXPECT_EQ(row->text(1), QString::number(kTotal)) << row->text(1).toStdString() << " " << row->text(2).toStdString();
    const uint32_t totalAddress = row->text(3).toUInt(nullptr, 16);
    EXPECT_GT(totalAddress, 0u) << row->text(3).toStdString();
    SaveScreenshot(window.get(), "sample_walk_orvon_watch");
    auto* memory = Show<nwb::qt::MemoryDock>(id::ID_VIEW_CODE_MEMORY);
    ASSERT_NE(memory, nullptr);
    window->resizeDocks({memory}, {560}, Qt::Horizontal);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(memory->GoToAddress(totalAddress));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The dump's cell of an address: its row found by the row's address, its column counted.
    const auto cell = [&](uint32_t address) {
        const int perRow = memory->Mask().UnitsPerRow(), digits = memory->Mask().DisplayWidth();
        for (QTextBlock b = memory->Dump().document()->begin(); b.isValid() && perRow > 0; b = b.next()) {
            const uint32_t row = b.text().section(' ', 0, 0).toUInt(nullptr, 16);
            if (address >= row && address < row + static_cast<uint32_t>(perRow))
                return b.text().mid(memory->Mask().AddressWidth() + 1 + static_cast<int>(address - row) * (digits + 1), digits);
        }
        return QString();
    };
    const uint8_t bytes[] = {kTotal & 0xFF, kTotal >> 8, 0};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(cell(totalAddress + i).trimmed().toUInt(nullptr, 16), bytes[i]) << i << " " << cell(totalAddress + i).toStdString();
    SaveScreenshot(window.get(), "sample_walk_orvon_memory");

    // The disassembly view lists the program as qdislist does in ADL mode.
    auto* disassembly = Show<nwb::qt::DisassemblyDock>(id::ID_VIEW_DISASSEMBLY);
    ASSERT_NE(disassembly, nullptr);
    ExpectDisassemblyAsQdislist(*disassembly, "OrvoN", "qdisorvon", 0, 10, "-adl ");
    SaveScreenshot(window.get(), "sample_walk_orvon_disassembly");
    StopDebuggingAndDisconnect();
}

TEST_F(SampleWalkTest, VelkBcdSumStopResetAndABreakpointSetAfterTheReset) {
    ASSERT_NO_FATAL_FAILURE(NewProjectThroughTheDialogAndBuild({"Velk", "Velk", "Velk Simulator", "velk/bcdsum.s"}));
    ASSERT_TRUE(Docs().Open(source));
    // F5 with no breakpoint connects, and the program runs to its halt, where the simulator waits.
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return Group().Session().IsSessionOpen() && !Group().Session().IsHalted(); })) << DebugPane();
    Pause();
    Trigger(id::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(PumpUntil([&] { return Reported(); })) << DebugPane();
    const int haltLine = LineOf("halt");
    EXPECT_EQ(Group().ReadPC(), AddressOfLine(haltLine) + 1);
    const nwb::RegisterTransfer r0{nwb::RegisterSet::RegisterFile, 0};
    EXPECT_EQ(ReadRegisters(r0, 1)[0], 0x42u);

    // Reset: the PC at the chip's reset address, which has no source line, so the stop shows in
    // the disassembly window (its instructions, not bare code units).
    Pause();
    ASSERT_TRUE(ResetAndWait()) << DebugPane();
    nwb::qt::DisassemblyDock* disassembly = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        disassembly = window->findChild<nwb::qt::DisassemblyDock*>("1");
        return Reported() && disassembly && disassembly->isVisible() && disassembly->Mask().PcMarkerRow() >= 0;
    })) << DebugPane();
    SaveScreenshot(window.get(), "sample_walk_velk_reset");
    {
        ASSERT_LT(static_cast<size_t>(disassembly->Mask().FirstVisible() + disassembly->Mask().PcMarkerRow()),
                  disassembly->Mask().Lines().size());
        const nwb::DisassemblyLine& atPc =
            disassembly->Mask().Lines()[static_cast<size_t>(disassembly->Mask().FirstVisible() + disassembly->Mask().PcMarkerRow())];
        EXPECT_EQ(atPc.address, Group().ReadPC());
        EXPECT_NE(atPc.text, "") << atPc.address;
        // The texts stand right after the family's longest instruction's units, in view at the
        // window's own width.
        nwb::NrCodeMemMask& listing = disassembly->Mask();
        EXPECT_EQ(listing.TextColumn(), listing.UnitColumn(3));
        const int textEnd = disassembly->Listing().fontMetrics().horizontalAdvance(QString(listing.TextColumn() + 12, '0'));
        EXPECT_LT(textEnd, disassembly->Listing().viewport()->width());
    }
    // Then a breakpoint on line 4 and Go: the run stops there.
    const int line4 = 4;
    Pause();
    F9(line4);
    Pause();
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(line4)) << DebugPane() << " PC " << Group().ReadPC();
    auto* registers = Show<nwb::qt::RegisterDock>(id::ID_VIEW_VELK_STANDARD_REGISTERS);
    ASSERT_NE(registers, nullptr);
    const std::vector<uint32_t> units = ReadRegisters({nwb::RegisterSet::VelkStandard}, nwb::kVelkStandardUnits);
    char pc[16];
    std::snprintf(pc, sizeof pc, "%02x%02x", units[1] & 0xFFu, units[0] & 0xFFu);
    EXPECT_EQ(registers->Model().CurrentMask()->Values()[0], pc);
    SaveScreenshot(window.get(), "sample_walk_velk_after_reset");

    // Go on to the halt, Stop Running and Reset again: the same breakpoint stops the next run.
    Key(Qt::Key_F5);
    ASSERT_TRUE(PumpUntil([&] { return !Group().Session().IsHalted(); })) << DebugPane();
    Trigger(id::ID_DEBUG_STOP_RUNNING);
    ASSERT_TRUE(PumpUntil([&] { return Reported() && Group().ReadPC() == AddressOfLine(haltLine) + 1; }))
        << DebugPane() << " PC " << Group().ReadPC();
    ASSERT_TRUE(ResetAndWait()) << DebugPane();
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(line4)) << DebugPane() << " PC " << Group().ReadPC();

    // The disassembly view lists the instructions, as qdislist does.
    disassembly = Show<nwb::qt::DisassemblyDock>(id::ID_VIEW_DISASSEMBLY);
    ASSERT_NE(disassembly, nullptr);
    ExpectDisassemblyAsQdislist(*disassembly, "Velk", "qdisvelk", AddressOfLine(LineOf("ld")), 5, "");
    SaveScreenshot(window.get(), "sample_walk_velk_disassembly");

    // Go to the halt; the sum in r0, register 0 of the file, which the standard register window
    // shows as the port P0 (its last cell).
    F9(line4);
    F9(haltLine);
    Key(Qt::Key_F5);
    ASSERT_TRUE(StoppedAt(haltLine)) << DebugPane();
    EXPECT_EQ(ReadRegisters(r0, 1)[0], 0x42u);
    const nwb::RegisterMask& standard = *registers->Model().CurrentMask();
    ASSERT_EQ(standard.CellCount(), 20);
    EXPECT_EQ(standard.Values()[19], "42");
    SaveScreenshot(window.get(), "sample_walk_velk_at_halt");
    StopDebuggingAndDisconnect();
}

}  // namespace
}  // namespace samplewalk

