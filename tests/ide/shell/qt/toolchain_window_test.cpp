// The shipped device database's tool-chain rows in the real main window: the
// compiler pages of an OrvoN project, New Project's start-up files box and
// the project wizard with its templates, a C source without the installed
// compiler, and a library project built by qlib32.so with F7, its librarian
// page reaching the command line.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/accessible_names.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "common/shell_words.h"
#include "ide/build/archiver_driver.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/settings_sheet_runner.h"
#include "main_window_fixture.h"
#include "modal_helper.h"
#include "platform/child_process.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::qt::SettingsSheetWindow;

using windowtest::Settle;
using windowtest::WhenTitled;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToolChainWindowTest : public windowtest::MainWindowTest {
protected:
    // What the build puts beside nwb, the shipped database and templates included.
    ToolChainWindowTest()
        : MainWindowTest("nwb-toolchain-", {"norvanemcu.nvd", "qasm32.so", "qasm32orvob.so", "qlink32.so", "qlib32.so",
                                            "pagegen", "orvon.ini", "orvob.ini", "Lib", "Sample"}) {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowWindow()); }
    nwb::CMainFrame& Frame() { return window->Frame(); }
    // A library project of the sample's two routines in `where`, opened.
    void OpenLibraryProject(const std::string& where) {
        const std::string workspace = shelltest::WriteTestWorkspace(
            ui, program, where, "demo", {}, nwb::kProjectLib, "OrvoBTL", "OrvoB Simulator", [&](nwb::NrProject& p) {
                for (const char* routine : {"blink.s", "delay.s"}) {
                    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "library" / routine, where + routine);
                    std::string file = where + routine;
                    p.AddFile(file);
                }
            });
        ASSERT_TRUE(Frame().OpenProject(workspace));
    }
    static QStringList TabTexts(SettingsSheetWindow& sheet) {
        QStringList tabs;
        for (int i = 0; i < sheet.Tabs()->count(); ++i) tabs << sheet.Tabs()->tabText(i);
        return tabs;
    }
    static void ToTab(SettingsSheetWindow& sheet, const QString& text) {
        for (int i = 0; i < sheet.Tabs()->count(); ++i)
            if (sheet.Tabs()->tabText(i) == text) sheet.Tabs()->setCurrentIndex(i);
        Settle();
    }
    // F7 as the user presses it, then the build run to its end. F7 is the
    // Build popup's key, which a source window's activation puts in the menu bar.
    void BuildWithF7() {
        window->InsertBuildMenu();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Commands().UpdateAll();
        ASSERT_TRUE(window->Commands().Action(res::ID_BUILD_MENU_BUILD)->isEnabled());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F7);
        ASSERT_TRUE(PumpUntil([&] { return Frame().IsBuildRunning() ||
                                           PaneText(nwb::PaneKind::Build).find(" warning(s)") != std::string::npos; }));
        ASSERT_TRUE(PumpUntil([&] { return !Frame().IsBuildRunning(); }));
        PumpUntil([&] { return PaneText(nwb::PaneKind::Build).find(" warning(s)") != std::string::npos; });
    }
    // File > New Project for OrvoNB with its simulator, as a user fills the
    // dialog; `inDialog` looks at it (and may tick boxes) before OK.
    void NewOrvoNProject(const std::string& workspace, const std::function<void(QDialog*)>& inDialog) {
        WhenTitled("New Project", [&, workspace](QDialog* d) {
            ChooseInComboBox(d, "1056", "OrvoN");
            ChooseInComboBox(d, "1057", "OrvoNB");
            ChooseInComboBox(d, "1200", "OrvoN Simulator");
            d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
            Settle();
            inDialog(d);
            d->findChild<QAbstractButton*>("1")->click();
        });
        window->Commands().Action(res::ID_FILE_NEW_PROJECT)->trigger();
        Settle();
        ASSERT_TRUE(Frame().IsProjectOpen());
    }
    std::vector<std::string> SourceNames() {
        std::vector<std::string> names;
        for (const auto& node : Frame().GetProject().GetSourceFileNodes())
            names.push_back(fs::path(node.path).filename().string());
        return names;
    }
};

// The start-up files box is on offer for a chip with a C compiler and starts
// unchecked: New Project's defaults make an empty project, and the README's
// assembly program in it builds clean.
TEST_F(ToolChainWindowTest, NewProjectsDefaultsLeaveTheStartupFilesOutAndBuildClean) {
    bool offered = false, checked = true;
    NewOrvoNProject(folder + "demo.nws", [&](QDialog* d) {
        auto* box = d->findChild<QCheckBox*>("1323");
        ASSERT_NE(box, nullptr);
        offered = box->isEnabled();
        checked = box->isChecked();
        SaveScreenshot(d, "toolchain_new_project_startup_box");
    });
    EXPECT_TRUE(offered);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(SourceNames().empty());
    fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", folder + "counter.s");
    ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + "counter.s", true));
    BuildWithF7();
    const std::string build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(build.find("Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << build;
    EXPECT_TRUE(fs::exists(folder + "demo.hex")) << build;
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
}

// Checked, the box runs the project wizard over the device's templates
// beside the program: the chosen files join the project, the device's linker
// defaults are set, and the project builds clean.
TEST_F(ToolChainWindowTest, TheStartupFilesBoxRunsTheWizardWithTheDevicesTemplates) {
    QStringList listed;
    QString description;
    WhenTitled("NWB New Project", [&](QDialog* d) {
        auto* list = d->findChild<QTreeWidget*>("1010");
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); ++i) listed << list->topLevelItem(i)->text(0);
        // With the keyboard: the list has the focus and a current item; Space
        // ticks it, Down and Space the other; Enter is OK.
        (void)QTest::qWaitForWindowActive(d);
        ASSERT_EQ(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        Settle();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Checked) << i;
        if (auto* label = d->findChild<QWidget*>("1307")) description = label->property("text").toString();
        EXPECT_TRUE(d->findChild<QCheckBox*>("1315")->isChecked());
        EXPECT_EQ(a11ytest::UnnamedControls(d), std::vector<std::string>{});
        SaveScreenshot(d, "toolchain_project_wizard");
        QTest::keyClick(list, Qt::Key_Return);
        Settle();
        if (d->isVisible()) {
            ADD_FAILURE() << "Enter did not close the wizard";
            d->findChild<QAbstractButton*>("1")->click();
        }
    });
    NewOrvoNProject(folder + "demo.nws", [](QDialog* d) { d->findChild<QCheckBox*>("1323")->setChecked(true); });
    EXPECT_EQ(listed, (QStringList{"orvon_main.s", "orvon_startup.s"}));
    EXPECT_EQ(description, "OrvoN start-up code");
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    // Copied into the project folder and added, in the settings file's order.
    EXPECT_EQ(SourceNames(), (std::vector<std::string>{"orvon_startup.s", "orvon_main.s"}));
    EXPECT_EQ(ReadFile(folder + "orvon_main.s"), ReadFile(std::string(NV_BIN_DIR) + "/Sample/orvon_main.s"));
    // The linker's defaults from orvon.ini's "[LNK SETTINGS]": debug information and a map.
    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    const std::string workspace = ReadFile(folder + "demo.nws");
    const std::size_t block = workspace.find("[LNK SETTINGS]");
    ASSERT_NE(block, std::string::npos) << workspace;
    const std::string lnk = workspace.substr(block, workspace.find("#end", block) - block);
    EXPECT_NE(lnk.find("-g"), std::string::npos) << lnk;
    EXPECT_NE(lnk.find("-m"), std::string::npos) << lnk;

    BuildWithF7();
    const std::string build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(build.find("orvon_startup.s\norvon_main.s\n0 error(s), 0 warning(s)\nLinking...\n\n"
                         "demo.ld - 0 error(s), 0 warning(s)"),
              std::string::npos)
        << build;
    EXPECT_TRUE(fs::exists(folder + "demo.map")) << build;
}

// The OrvoN row names its compiler library: the sheet shows the compiler
// page first; OK writes its choices into the workspace. A build then says
// the compiler is not installed, in a box and in the Build pane, and links nothing.
TEST_F(ToolChainWindowTest, TheCompilerPagesShowAndACompileSaysTheCompilerIsNotInstalled) {
    const std::string workspace =
        shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB", "OrvoN Simulator",
                                      [&](nwb::NrProject& p) {
                                          std::ofstream(folder + "main.c") << "int main(void) { return 0; }\n";
                                          std::string file = folder + "main.c";
                                          p.AddFile(file);
                                      });
    ASSERT_TRUE(Frame().OpenProject(workspace));
    QStringList tabs;
    onSheet = [&](SettingsSheetWindow& sheet) {
        tabs = TabTexts(sheet);
        ToTab(sheet, "Compiler");
        auto* version = sheet.findChild<QCheckBox*>("1222");
        ASSERT_NE(version, nullptr);
        EXPECT_TRUE(version->isEnabled());  // orvon.ini lists "-V"
        version->click();
        SaveScreenshot(&sheet, "toolchain_compiler_page");
        EXPECT_EQ(a11ytest::UnnamedControls(&sheet), std::vector<std::string>{});
        sheet.OkButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(tabs, (QStringList{"Compiler", "Assembler", "Linker", "Debugger"}));
    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    const nwb::OptionList& switches = *Frame().GetProject().GetCOptionList();
    EXPECT_NE(std::find(switches.begin(), switches.end(), "-V"), switches.end());
    const std::string saved = ReadFile(workspace);
    EXPECT_NE(saved.find("-V"), std::string::npos) << saved;

    BuildWithF7();
    const std::string box = program + "nccorvon.so: Error loading C Compiler DLL.\n";
    std::vector<std::string> boxes;
    for (const auto& b : ui.boxes) boxes.push_back(b.text);
    // The changed settings are asked about (Yes), then the compile reports the missing library.
    EXPECT_EQ(boxes, (std::vector<std::string>{"The project settings have changed since the last build. Would you "
                                               "like to rebuild the affected files?",
                                               box}));
    const std::string build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(build.find(program + "nccorvon.so: Error loading C Compiler DLL."), std::string::npos) << build;
    EXPECT_NE(build.find("1 error(s), 0 warning(s)"), std::string::npos) << build;
    EXPECT_EQ(build.find("Linking..."), std::string::npos) << build;
    EXPECT_FALSE(fs::exists(folder + "demo.hex"));
}

// A library project in a folder whose name a shell would split and unquote: the librarian line
// the Tool pane echoes, pasted into a shell as shown, writes the library F7 wrote.
TEST_F(ToolChainWindowTest, TheEchoedLibrarianLineRunsInAShellInAFolderWithBlanksAndQuotes) {
    const std::string sub = folder + "My Lib's \"v2\"/";
    fs::create_directories(sub);
    ASSERT_NO_FATAL_FAILURE(OpenLibraryProject(sub));
    Frame().GetOutputBar().ShowToolPane();
    BuildWithF7();
    const std::string library = sub + "demo.lib";
    ASSERT_TRUE(fs::exists(library)) << PaneText(nwb::PaneKind::Build);
    const std::string built = ReadFile(library);

    const std::string tool = PaneText(nwb::PaneKind::Tool);
    std::string line;
    std::istringstream lines(tool);
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(ShellWord(program + "qlib") + " ", 0) == 0) line = l;
    ASSERT_FALSE(line.empty()) << tool;
    // This rig's program folder holds the tool libraries only: the console librarian is the build's.
    line.replace(0, ShellWord(program + "qlib").size(), ShellWord(std::string(NV_BIN_DIR) + "/qlib"));
    fs::remove(library);
    FILE* shell = ::popen((line + " 2>&1").c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string said;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) said.append(buffer, n);
    EXPECT_EQ(::pclose(shell), 0) << line << "\n" << said;
    ASSERT_TRUE(fs::exists(library)) << line << "\n" << said;
    EXPECT_EQ(ReadFile(library), built) << line;
}

// A library of the sample's two routines: F7 writes demo.lib through
// qlib32.so, qlib -t lists both members, the librarian page's boxes reach the
// next build's command line, and a second build gives the same bytes.
TEST_F(ToolChainWindowTest, ALibraryProjectBuildsWithF7ThroughTheLibrarianLibrary) {
    ASSERT_NO_FATAL_FAILURE(OpenLibraryProject(folder));
    Frame().GetOutputBar().ShowToolPane();
    const std::string library = folder + "demo.lib";

    BuildWithF7();
    std::string build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(build.find("Building library..."), std::string::npos) << build;
    EXPECT_NE(build.find("demo.lib - 0 error(s), 0 warning(s)"), std::string::npos) << build;
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    const std::string objects = ShellCommand({folder + "blink.o", folder + "delay.o"}) + " ";
    EXPECT_NE(PaneText(nwb::PaneKind::Tool).find(ShellCommand({program + "qlib", "-a", "-q", library}) + " " + objects),
              std::string::npos)
        << PaneText(nwb::PaneKind::Tool);
    ASSERT_TRUE(fs::exists(library)) << build;
    const std::string first = ReadFile(library);
    SaveScreenshot(window.get(), "toolchain_library_built");

    // The console librarian lists what the IDE wrote.
    const std::string listing = (scratch.path() / "listing.txt").string();
    platform::ChildProcess qlib;
    platform::ChildOptions streams;
    streams.output = platform::ChildStream::File(listing);
    ASSERT_TRUE(qlib.Start(std::string(NV_BIN_DIR) + "/qlib", {"-t", "-q", library}, streams));
    ASSERT_TRUE(qlib.WaitFor(60000));
    EXPECT_EQ(qlib.ExitCode(), 0);
    const std::string listed = ReadFile(listing);
    EXPECT_NE(listed.find("\nblink.o "), std::string::npos) << listed;
    EXPECT_NE(listed.find("\ndelay.o "), std::string::npos) << listed;

    // A second build in the same process, the objects unchanged: the same library.
    fs::remove(library);
    BuildWithF7();
    EXPECT_EQ(ReadFile(library), first) << PaneText(nwb::PaneKind::Build);

    // The librarian page: the version shown (no "-q"), the symbol list and the table of contents.
    QStringList tabs;
    onSheet = [&](SettingsSheetWindow& sheet) {
        tabs = TabTexts(sheet);
        ToTab(sheet, "Library");
        for (const char* id : {"1252", "1253", "1254"}) {
            auto* box = sheet.findChild<QCheckBox*>(id);
            ASSERT_NE(box, nullptr) << id;
            EXPECT_FALSE(box->isChecked()) << id;
            box->click();
        }
        SaveScreenshot(&sheet, "toolchain_librarian_page");
        EXPECT_EQ(a11ytest::UnnamedControls(&sheet), std::vector<std::string>{});
        sheet.OkButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(tabs, (QStringList{"Compiler", "Assembler", "Library", "Debugger"}));
    auto* archiver = dynamic_cast<nwb::NrNorvaneArchiver*>(Frame().GetToolDrivers().GetArchiver());
    ASSERT_NE(archiver, nullptr);
    EXPECT_EQ(archiver->Options(), (nwb::ArchiverOptions{1, 1, 1}));
    BuildWithF7();
    build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(PaneText(nwb::PaneKind::Tool).find(ShellCommand({program + "qlib", "-a", "-s", library}) + " " + objects),
              std::string::npos)
        << PaneText(nwb::PaneKind::Tool);
    // The banner and the symbols of the build, then the table of contents.
    for (const char* line : {"Norvane Archiver Version D1.00.", "Symbol defined: 'blink'", "Symbol defined: 'delay'",
                             "Member name        Size Symbols Date"})
        EXPECT_NE(build.find(line), std::string::npos) << line << " in\n" << build;
    EXPECT_NE(build.find("\nblink.o "), std::string::npos) << build;
    EXPECT_NE(build.find("demo.lib - 0 error(s), 0 warning(s)"), std::string::npos) << build;
    SaveScreenshot(window.get(), "toolchain_library_listed");
}

// Each box of the librarian page ticked alone, OK, saved and the project opened again: the page
// shows that box ticked and no other, and the next build's librarian line is the one it asks for
// ("Display archiver version number" leaves "-q" out, also after reopening).
TEST_F(ToolChainWindowTest, ASavedLibrarianSettingIsShownAndBuiltAfterReopening) {
    const struct {
        const char* box;
        nwb::ArchiverOptions options;
        std::vector<std::string> switches;  // between "-a" and the library
    } rows[] = {
        {"1252", {0, 0, 1}, {}},            // Display archiver version number
        {"1253", {1, 0, 0}, {"-s", "-q"}},  // Generate symbol list
        {"1254", {0, 1, 0}, {"-q"}},        // Generate TOC list: a second run lists it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        const std::string where = folder + row.box + "/";
        fs::create_directories(where);
        const std::string workspace = shelltest::WriteTestWorkspace(
            ui, program, where, "demo", {}, nwb::kProjectLib, "OrvoBTL", "OrvoB Simulator", [&](nwb::NrProject& p) {
                fs::copy_file(fs::path(NV_SAMPLES_DIR) / "library" / "blink.s", where + "blink.s");
                std::string file = where + "blink.s";
                p.AddFile(file);
            });
        ASSERT_TRUE(Frame().OpenProject(workspace));
        Frame().GetOutputBar().ShowToolPane();
        const std::string library = where + "demo.lib";
        BuildWithF7();
        ASSERT_NE(PaneText(nwb::PaneKind::Build).find("demo.lib - 0 error(s), 0 warning(s)"), std::string::npos)
            << PaneText(nwb::PaneKind::Build);
        ASSERT_TRUE(fs::exists(library));

        onSheet = [&](SettingsSheetWindow& sheet) {
            ToTab(sheet, "Library");
            auto* box = sheet.findChild<QCheckBox*>(row.box);
            ASSERT_NE(box, nullptr);
            box->click();
            sheet.OkButton()->click();
        };
        OpenSettings();
        auto* archiver = dynamic_cast<nwb::NrNorvaneArchiver*>(Frame().GetToolDrivers().GetArchiver());
        ASSERT_NE(archiver, nullptr);
        ASSERT_EQ(archiver->Options(), row.options);
        ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
        ASSERT_TRUE(Frame().OpenProject(workspace));
        archiver = dynamic_cast<nwb::NrNorvaneArchiver*>(Frame().GetToolDrivers().GetArchiver());
        ASSERT_NE(archiver, nullptr);
        EXPECT_EQ(archiver->Options(), row.options);
        // The page at its first showing after the reopening.
        std::vector<std::string> ticked;
        onSheet = [&](SettingsSheetWindow& sheet) {
            ToTab(sheet, "Library");
            for (const char* id : {"1252", "1253", "1254"}) {
                auto* box = sheet.findChild<QCheckBox*>(id);
                ASSERT_NE(box, nullptr) << id;
                if (box->isChecked()) ticked.push_back(id);
            }
            if (std::string(row.box) == "1252") SaveScreenshot(&sheet, "toolchain_librarian_page_reopened");
            sheet.CancelButton()->click();
        };
        OpenSettings();
        EXPECT_EQ(ticked, std::vector<std::string>{row.box});
        Frame().GetOutputBar().ShowToolPane();
        ui.boxes.clear();
        // The table of contents is listed after a build, not part of the library's command: the
        // library is made again so that the run shows.
        fs::remove(library);
        BuildWithF7();
        const std::string build = PaneText(nwb::PaneKind::Build);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_NE(build.find("Building library..."), std::string::npos) << build;
        EXPECT_NE(build.find("demo.lib - 0 error(s), 0 warning(s)"), std::string::npos) << build;
        const std::string tool = PaneText(nwb::PaneKind::Tool);
        // The last run's line.
        const std::size_t last = tool.rfind(ShellCommand({program + "qlib", "-a"}));
        ASSERT_NE(last, std::string::npos) << tool;
        std::vector<std::string> line{program + "qlib", "-a"};
        line.insert(line.end(), row.switches.begin(), row.switches.end());
        line.insert(line.end(), {library, where + "blink.o"});
        std::string expected;
        for (const std::string& word : line) expected += ShellWord(word) + " ";
        EXPECT_EQ(tool.substr(last, tool.find('\n', last) - last), expected) << tool;
    }
}

}  // namespace
