// The build commands in the Qt main window: F7 through its action builds the
// sample, the Build popup and toolbar read "Stop &Build" while a build runs,
// and the Build pane shows the build's lines afterwards.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <memory>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;

class BuildWindowTest : public ::testing::Test {
protected:
    BuildWindowTest() : scratch("nwb-buildwin-") {
        program = (scratch.path() / "program").string() + "/";
        folder = (scratch.path() / "proj").string() + "/";
        fs::create_directories(program);
        fs::create_directories(folder);
        for (const char* tool : {"qasm32.so", "qasm32orvob.so", "pagegen", "norvanemcu.nvd"})
            fs::create_symlink(fs::path(NV_BIN_DIR) / tool, program + tool);
        // The link runs until it is stopped, so the build can be looked at.
        fs::create_symlink(NV_FAKE_WAITS, program + "qlink32.so");
        profile = std::make_unique<platform::ProfileStore>((scratch.path() / "nwb.ini").string());
        window = std::make_unique<nwb::qt::MainWindow>(ui, *profile, program);
    }
    ~BuildWindowTest() override { window.reset(); }
    void SetUp() override {
        ASSERT_EQ(window->Create(), nwb::CMainFrame::kCreateOk);
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The project is opened as a user opens it, so the workspace pane shows what is built.
        const std::string path = shelltest::WriteTestWorkspace(
            ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
                fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", folder + "counter.s");
                std::string file = folder + "counter.s";
                p.AddFile(file);
            });
        ASSERT_TRUE(window->Frame().OpenProject(path));
        // The debug settings: quiet tools and a hex file from the link.
        nwb::NrBuildTools& tools = window->Frame().Build().Tools();
        ASSERT_NE(tools.GetAssembler(), nullptr);
        ASSERT_NE(tools.GetLinker(), nullptr);
        tools.GetAssembler()->SetDebugDefaults();
        tools.GetLinker()->SetDebugDefaults();
        window->InsertBuildMenu();
    }
    bool PumpUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return true;
    }
    std::string BuildText() {
        auto* pane = window->Output().Pane(nwb::PaneKind::Build);
        std::string text;
        for (int i = 0; i < pane->LineCount(); ++i) text += (i ? "\n" : "") + pane->Line(i).toStdString();
        return text;
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A shortcut reaches only an enabled action: the states first, as the idle update would.
        window->Commands().UpdateAll();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), key, mods);
    }

    ScratchFolder scratch;
    std::string program, folder;
    shelltest::ScriptedUi ui;
    std::unique_ptr<platform::ProfileStore> profile;
    std::unique_ptr<nwb::qt::MainWindow> window;
};

TEST_F(BuildWindowTest, F7BuildsStopsAndTheBuildMenuFollows) {
    // Menu 137 sits at position 4 as the one "&Build" popup.
    const QList<QAction*> items = window->menuBar()->actions();
    ASSERT_GT(items.size(), 4);
    ASSERT_NE(items[4]->menu(), nullptr);
    EXPECT_EQ(items[4]->menu()->objectName(), "137");
    EXPECT_EQ(items[4]->text(), "&Build");
    int builds = 0;
    for (QAction* a : items) builds += a->text() == "&Build";
    EXPECT_EQ(builds, 1);
    auto* toolbar = window->findChild<QToolBar*>("59397");
    ASSERT_NE(toolbar, nullptr);
    QStringList ids;
    for (QAction* a : toolbar->actions()) ids << a->objectName();
    EXPECT_EQ(ids, (QStringList{"33055", "32792", "32793", "32794", "32894", "32840"}));

    Key(Qt::Key_F7);
    ASSERT_TRUE(PumpUntil([&] { return BuildText().find("Linking...") != std::string::npos; })) << BuildText();
    window->Commands().UpdateAll();
    QAction* f7 = window->Commands().Action(res::ID_BUILD_MENU_BUILD);
    EXPECT_EQ(f7->text(), "Stop &Build");
    EXPECT_TRUE(f7->isEnabled());
    EXPECT_TRUE(window->Commands().Action(res::ID_BUILD_STOP)->isEnabled());
    EXPECT_FALSE(window->Commands().Action(res::ID_BUILD_BUILD)->isEnabled());
    SaveScreenshot(toolbar, "build_toolbar_during_build");
    QMenu* menu = items[4]->menu();
    menu->popup(window->mapToGlobal(QPoint(200, 30)));
    PumpUntil([&] { return menu->isVisible(); });
    SaveScreenshot(menu, "build_menu_during_build");
    menu->hide();

    Key(Qt::Key_F7);  // again: stop
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    PumpUntil([&] { return BuildText().find("cancel") != std::string::npos; });
    EXPECT_EQ(BuildText(), "Building...\ncounter.s\n0 error(s), 0 warning(s)\nLinking...\n"
                           "Tool execution cancel by user.\n");
    window->Commands().UpdateAll();
    EXPECT_EQ(f7->text(), "&Build");

    // Ctrl+Break (Stop Build) stops a build as well.
    Key(Qt::Key_F7);
    ASSERT_TRUE(PumpUntil([&] { return window->Frame().IsBuildRunning() &&
                                       BuildText().find("Linking...") != std::string::npos; }));
    Key(Qt::Key_Pause, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    PumpUntil([&] { return BuildText().find("cancel") != std::string::npos; });
    // The source is up to date: only the link ran.
    EXPECT_EQ(BuildText(), "Linking...\nTool execution cancel by user.\n");

    // With the real linker, Alt+F7 rebuilds all and the pane ends with the summary.
    fs::remove(program + "qlink32.so");
    fs::create_symlink(fs::path(NV_BIN_DIR) / "qlink32.so", program + "qlink32.so");
    Key(Qt::Key_F7, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning() &&
                                       BuildText().find("demo.ld -") != std::string::npos; }))
        << BuildText();
    EXPECT_EQ(BuildText(), "Deleting output files for project\nBuilding...\ncounter.s\n0 error(s), 0 warning(s)\n"
                           "Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)\n");
    EXPECT_TRUE(fs::exists(folder + "demo.hex"));
    window->Commands().UpdateAll();
    EXPECT_FALSE(window->Commands().Action(res::ID_BUILD_STOP)->isEnabled());
    EXPECT_TRUE(window->Commands().Action(res::ID_BUILD_BUILD)->isEnabled());
    QCoreApplication::processEvents();
    SaveScreenshot(window.get(), "build_pane_after_build");

    // A screen reader reads the same lines through the pane's accessible text.
    auto* pane = window->Output().Pane(nwb::PaneKind::Build);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->text(QAccessible::Name), "Build");
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), BuildText());
    const int summary = static_cast<int>(BuildText().find("demo.ld -"));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(summary + 3, QAccessible::LineBoundary, &start, &end),
              "demo.ld - 0 error(s), 0 warning(s)\n");
    EXPECT_EQ(start, summary);
}

TEST_F(BuildWindowTest, AGoBuildOffersStopBuildOnTheToolbarAtOnce) {
    // No idle refresh during the test: only the build's own refresh may change the buttons.
    window->Commands().SetIdleInterval(3600 * 1000);
    window->Commands().UpdateAll();
    QAction* stop = window->Commands().Action(res::ID_BUILD_STOP);
    QAction* build = window->Commands().Action(res::ID_BUILD_BUILD);
    ASSERT_FALSE(stop->isEnabled());
    ASSERT_TRUE(build->isEnabled());
    nwb::BuildService& service = window->Frame().Build();
    service.BuildProject(nwb::kPriorityNormal);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(build->isEnabled());
    service.BuildProject(nwb::kPriorityNormal);  // while it runs: stop
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
}

}  // namespace
