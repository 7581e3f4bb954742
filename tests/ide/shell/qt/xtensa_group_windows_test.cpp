// The Xtensa register group windows in the real main window, offscreen: an Xtensa project
// connected through NrXtensa.so to the stand-in debugger, in a debug session: View > Debug
// Windows holds the 14 group windows in its "&Standard Registers" and "&I/O Registers" popups
// (the command table's actions, with its keys); two windows opened from the menu show what the
// debugger lists, a digit typed into one is set by the debugger; the accessible names read back.
// Screenshots under build/<config>/screenshots.
#include <dirent.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../child_processes.h"
#include "../fakes.h"
#include "../project_frame.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/debug/connection/command_codes.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/frame_debug_side.h"
#include "ide/shell/qt/main_window.h"
#include "ide/views/qt/register_dock.h"
#include "xtbridge/standin_fixture.h"
#include "window_rig.h"

namespace xtensawin {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

using shelltest::ChildProcesses;

class XtensaGroupWindowsTest : public ::testing::Test {
protected:
    XtensaGroupWindowsTest() {
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(NV_BIN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("nwb", 0) == 0 || name.find("test") != std::string::npos) continue;
            fs::create_symlink(entry.path(), program + name);
        }
        // The debugger lists a few core and address registers.
        std::ofstream(folder + "gdb.scenario") << "> info all-registers\n"
                                                  "pc 40001000\nps 1f\nsar 5\nlcount 3\nar5 55\nar6 66\n"
                                                  ">* set $ps \n"
                                                  "!err Invalid register `ps'\n";
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
    }
    ~XtensaGroupWindowsTest() override { window.reset(); }

    bool PumpUntil(const std::function<bool()>& done, int seconds = 60) { return windowtest::PumpUntil(done, seconds); }
    // A command through its action, as a click on its menu item; false when it is disabled.
    bool Trigger(unsigned id) {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(id);
        if (!action || !action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    nwb::NrDebugCommands& Group() { return window->Frame().DebugCommands(); }
    nwb::qt::RegisterDock* Dock(int slot) {
        return dynamic_cast<nwb::qt::RegisterDock*>(window->findChild<QDockWidget*>(QString::number(slot)));
    }
    std::vector<std::string> GdbCommands() const {
        std::vector<std::string> out;
        const std::string log = xttest::readFile(folder + "gdb.log");
        const std::string head = "command: ", tail = "\n--\n";
        for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at)) {
            const size_t end = log.find(tail, at);
            if (end == std::string::npos) break;
            out.push_back(log.substr(at + head.size(), end - at - head.size()));
            at = end + tail.size();
        }
        return out;
    }

    ScratchFolder scratch{"nwb-xtgroups-"};
    std::string program = (scratch.path() / "program").string() + "/";
    std::string folder = (scratch.path() / "proj").string() + "/";
    shelltest::ScriptedUi ui;
    xttest::ScopedEnv path_{"PATH", std::string(XT_STANDIN_DIR) + ":" + xttest::oldPath()};
    xttest::ScopedEnv gdbScenario_{"XT_GDB_SCENARIO", folder + "gdb.scenario"};
    xttest::ScopedEnv gdbLog_{"XT_GDB_LOG", folder + "gdb.log"};
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

struct MenuItem {
    unsigned id;
    const char* text;
};

TEST_F(XtensaGroupWindowsTest, TheGroupWindowsFromTheViewMenu) {
    ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
    window->resize(1280, 800);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::ofstream(folder + "main.c") << "int main(void) { return 0; }\n";
    const std::string workspace = shelltest::WriteTestWorkspace(
        ui, program, folder, "xdemo", {}, nwb::kProjectApp, "XT1040", "Xtensa Simulator", [&](nwb::NrProject& p) {
            std::string source = folder + "main.c";
            p.AddFile(source);
        });
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    // The project's 14 group windows exist, hidden, named by their slots.
    for (int slot = 28; slot <= 41; ++slot) {
        ASSERT_NE(Dock(slot), nullptr) << slot;
        EXPECT_FALSE(Dock(slot)->isVisible()) << slot;
    }

    ASSERT_TRUE(Trigger(res::ID_CONNECT));
    ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsConnected(); })) << testing::PrintToString(ui.boxes.size());
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>{"xt-gdb"});
    // A debug session at a stop, the program loaded into the debugger.
    Group().EnterDebugMode();
    ASSERT_NE(Group().SendCommand(targetconn::code::kDownloadHex), 0);
    window->Commands().UpdateAll();

    // View > Debug Windows: the groups in their two popups, the table's actions and keys.
    QMenu* debugWindows = window->Commands().Menu(res::kDebugWindowsMenuPath);
    ASSERT_NE(debugWindows, nullptr);
    ASSERT_TRUE(debugWindows->menuAction()->isVisible());
    const struct {
        const char* path;
        std::vector<MenuItem> items;
    } popups[] = {
        {"&View|&Debug Windows|&Standard Registers",
         {{res::ID_VIEW_XT_MAC16, "&MAC16 group"},
          {res::ID_VIEW_XT_CORE, "&Core Group"},
          {res::ID_VIEW_XT_DEBUG, "&Debug group"},
          {res::ID_VIEW_XT_INTERRUPT, "&Interrupt Group"},
          {res::ID_VIEW_XT_WINDOWED, "&Windowed Group"},
          {res::ID_VIEW_XT_AR0_AR31, "&AR0---AR31"},
          {res::ID_VIEW_XT_AR32_AR63, "AR&32---AR63 Registers"}}},
        {"&View|&Debug Windows|&I/O Registers",
         {{res::ID_VIEW_XT_GPIO, "&GPIO"},
          {res::ID_VIEW_XT_PWM_SSP, "&PWM/SSP"},
          {res::ID_VIEW_XT_MEMORY_CONTROL, "&Memory Control"},
          {res::ID_VIEW_XT_RTC, "&RTC"},
          {res::ID_VIEW_XT_UZI0001, "&UZI 00/01"},
          {res::ID_VIEW_XT_UZI1011, "UZI &10/11"},
          {res::ID_VIEW_XT_TIMER, "&Timer Group registers"}}},
    };
    // Set again, as every session change and stop does: nothing doubles.
    Group().UpdateViewMenu();
    Group().UpdateViewMenu();
    window->Commands().UpdateAll();
    for (const auto& p : popups) {
        SCOPED_TRACE(p.path);
        QMenu* popup = window->Commands().Menu(p.path);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(debugWindows->actions().count(popup->menuAction()), 1);
        const QList<QAction*> actions = popup->actions();
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(p.items.size()));
        for (size_t i = 0; i < p.items.size(); ++i) {
            QAction* a = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(a, window->Commands().Action(p.items[i].id));
            EXPECT_EQ(a->data().toUInt(), p.items[i].id);
            EXPECT_EQ(a->text().toStdString(), p.items[i].text);
            EXPECT_EQ(a->shortcut(), QKeySequence(QString(res::FindCommand(p.items[i].id)->accel)));
            EXPECT_TRUE(a->isEnabled()) << p.items[i].text;
            EXPECT_FALSE(a->isChecked()) << p.items[i].text;
        }
    }
    QMenu* viewMenu = window->Commands().Menu("&View");
    QMenu* standard = window->Commands().Menu(popups[0].path);
    viewMenu->popup(window->mapToGlobal(QPoint(80, 20)));
    debugWindows->popup(viewMenu->mapToGlobal(QPoint(viewMenu->width(), 0)));
    standard->popup(debugWindows->mapToGlobal(QPoint(debugWindows->width(), 0)));
    ASSERT_TRUE(PumpUntil([&] { return standard->isVisible(); }));
    SaveScreenshot(debugWindows, "xtensa_1_view_debug_windows");
    SaveScreenshot(standard, "xtensa_1b_standard_registers");
    standard->close();
    debugWindows->close();
    viewMenu->close();

    // Two windows opened from the menu: what the debugger lists, by name, each in its group.
    ASSERT_TRUE(Trigger(res::ID_VIEW_XT_CORE));
    ASSERT_TRUE(Trigger(res::ID_VIEW_XT_AR0_AR31));
    nwb::qt::RegisterDock* core = Dock(29);
    nwb::qt::RegisterDock* low = Dock(40);
    ASSERT_TRUE(PumpUntil([&] { return core->isVisible() && low->isVisible(); }));
    window->Commands().UpdateAll();
    EXPECT_TRUE(window->Commands().Action(res::ID_VIEW_XT_CORE)->isChecked());
    EXPECT_EQ(core->Model().CurrentMask()->Values(),
              (std::vector<std::string>{"40001000", "0000001f", "00000005", "00000000", "00000000", "00000003",
                                        "00000000", "00000000"}));
    EXPECT_EQ(low->Model().CurrentMask()->Values()[5], "00000055");
    EXPECT_EQ(low->Model().CurrentMask()->Values()[6], "00000066");

    // The accessible names read back: each window under its title alone.
    EXPECT_EQ(core->accessibleName(), "Core Group Register Viewer");
    EXPECT_EQ(core->Header().accessibleName(), "Core Group Register Viewer");
    EXPECT_EQ(core->CurrentEdit()->accessibleName(), "Core Group Register Viewer");
    EXPECT_TRUE(core->CurrentEdit()->accessibleDescription().startsWith("pc = 40001000; ps = 0000001f"))
        << core->CurrentEdit()->accessibleDescription().toStdString();
    EXPECT_EQ(low->accessibleName(), "AR0 to AR31 Register Viewer");
    EXPECT_EQ(low->Header().accessibleName(), "AR0 to AR31 Register Viewer");
    SaveScreenshot(window.get(), "xtensa_2_group_windows");

    // A digit typed into sar: the debugger is told to set that register, and the group is read
    // again, so that the window shows what the debugger holds (this one's listing keeps sar at 5);
    // the other open group window reads again after it.
    nwb::qt::MaskEdit& edit = *core->CurrentEdit();
    QTextCursor cursor(edit.document());
    cursor.setPosition(edit.ToDocument(core->Model().CurrentMask()->ValuePosFromRow(2) + 6));
    edit.setFocus();
    edit.setTextCursor(cursor);
    const size_t sentBefore = GdbCommands().size();
    QTest::keyClicks(&edit, "2");
    const std::vector<std::string> all = GdbCommands();
    const std::vector<std::string> afterSar(all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end());
    ASSERT_GE(afterSar.size(), 2u) << testing::PrintToString(afterSar);
    EXPECT_EQ(afterSar.front(), "set $sar = 37\n") << testing::PrintToString(afterSar);
    EXPECT_TRUE(std::all_of(afterSar.begin() + 1, afterSar.end(),
                            [](const std::string& c) { return c == "info all-registers\n"; }))
        << testing::PrintToString(afterSar);
    EXPECT_FALSE(edit.Model().Modified());
    EXPECT_EQ(core->Model().CurrentMask()->Values()[2], "00000005");

    EXPECT_TRUE(ui.boxes.empty()) << (ui.boxes.empty() ? "" : ui.boxes.front().text);

    // A digit the debugger refuses to set: the messages are shown from the window's key press,
    // nothing is thrown through the event loop; the lost link ends the session with no child left.
    cursor.setPosition(edit.ToDocument(core->Model().CurrentMask()->ValuePosFromRow(1)));
    edit.setTextCursor(cursor);
    QTest::keyClicks(&edit, "7");
    const std::vector<std::string> sent = GdbCommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "set $ps = 1879048223\n"), 1) << testing::PrintToString(sent);
    std::vector<std::string> boxes;
    for (const auto& b : ui.boxes) boxes.push_back(b.text);
    EXPECT_EQ(boxes, (std::vector<std::string>{res::LoadString(res::IDS_ERR_COMMUNICATION_COMMAND),
                                               res::LoadString(res::IDS_OUT_OF_SYNC),
                                               res::LoadString(res::IDS_ERR_SEND_COMMAND)}));
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsConnected(); }));
    EXPECT_FALSE(core->isVisible());
    EXPECT_TRUE(ChildProcesses().empty()) << testing::PrintToString(ChildProcesses());
    SaveScreenshot(window.get(), "xtensa_3_refused_write");
}

}  // namespace
}  // namespace xtensawin
