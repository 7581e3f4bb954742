// Project > Settings... in the real main window, end to end: the linker
// pages set an assignment, a range, a define, a locate, SPACE0's order, the
// map in decimal length form and both outputs; after OK the next build's
// command file (echoed in the Tool pane) holds them in order and the real
// qlink32.so links; saved and reopened, the sheet shows them again. Pasted
// line breaks stay out of the settings, so the project stays saveable.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/accessible_names.h"
#include "common/pasted_line_breaks.h"
#include "common/scratch_folder.h"
#include "common/screenshot.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/settings/assembler_pages.h"
#include "ide/settings/qt/settings_sheet_window.h"
#include "ide/settings/velk_memory_models.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "ide/shell/qt/settings_sheet_runner.h"
#include "main_window_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::qt::SettingsSheetWindow;

using windowtest::Settle;

class SettingsWindowTest : public windowtest::MainWindowTest {
protected:
    SettingsWindowTest()
        : MainWindowTest("nwb-settingswin-", {"qasm32.so", "qasm32orvob.so", "qlink32.so", "pagegen", "norvanemcu.nvd"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        workspace = shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                                  "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                      fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s",
                                                                    folder + "counter.s");
                                                      std::string file = folder + "counter.s";
                                                      p.AddFile(file);
                                                  });
        ASSERT_TRUE(window->Frame().OpenProject(workspace));
    }
    static void ToLinker(SettingsSheetWindow& sheet) { windowtest::ToLinker(sheet); }
    static void Category(SettingsSheetWindow& sheet, int category) { windowtest::LinkerCategory(sheet, category); }
    // New on the shown list page with the dialog's fields typed.
    void AddEntry(SettingsSheetWindow& sheet, const char* newButton, std::vector<std::pair<const char*, QString>> fields) {
        onDialog = [fields](QDialog& d) {
            for (const auto& [id, text] : fields) {
                auto* e = d.findChild<QLineEdit*>(id);
                ASSERT_NE(e, nullptr) << id;
                e->setText(text);
            }
            d.findChild<QPushButton*>("1")->click();
        };
        auto* button = sheet.findChild<QPushButton*>(newButton);
        ASSERT_NE(button, nullptr) << newButton;
        button->click();
        Settle();
        onDialog = nullptr;
    }
    // F7, to the end of the build's threads; the Build pane once it shows `last`.
    std::string BuildNow(const std::string& last) {
        window->Commands().UpdateAll();
        window->Commands().Action(res::ID_BUILD_BUILD)->trigger();
        EXPECT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
        PumpUntil([&] { return PaneText(nwb::PaneKind::Build).find(last) != std::string::npos; });
        return PaneText(nwb::PaneKind::Build);
    }
    // Assembler > Preprocessor > Symbols to Define, typed over what it held, then OK.
    void DefineSymbols(const QString& text) {
        onSheet = [&](SettingsSheetWindow& sheet) {
            ASSERT_EQ(sheet.Tabs()->tabText(1), "Assembler");
            ASSERT_NO_FATAL_FAILURE(windowtest::AssemblerCategory(sheet, nwb::kAsmPreprocessor));
            auto* symbols = sheet.findChild<QLineEdit*>("232");
            ASSERT_NE(symbols, nullptr);
            symbols->setFocus();
            symbols->selectAll();
            QTest::keyClicks(symbols, text);
            sheet.OkButton()->click();
        };
        OpenSettings();
        onSheet = nullptr;
    }
    // A project `name` in `where` whose one source is val.s: "ld a,VAL".
    std::string ValProject(const std::string& where, const std::string& name) {
        fs::create_directories(where);
        std::ofstream(where + "val.s") << "\tld\ta,VAL\n";
        return shelltest::WriteTestWorkspace(ui, program, where, name, {}, nwb::kProjectApp, "OrvoNB",
                                             "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                 std::string file = where + "val.s";
                                                 p.AddFile(file);
                                             });
    }
    // The load file holds the instruction "ld a,<value>" (3E, value).
    static bool LoadsA(const std::string& path, char value) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        return bytes.find(std::string{'\x3e', value}) != std::string::npos;
    }
    // F7 assembles val.s without a box and links a load file with "ld a,<value>".
    void BuildAssemblesVal(const std::string& where, const std::string& project, char value) {
        ui.boxes.clear();
        const std::string pane = BuildNow(project + ".ld - ");
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_NE(pane.find("Building...\nval.s\n"), std::string::npos) << pane;
        EXPECT_NE(pane.find(project + ".ld - 0 error(s), 0 warning(s)"), std::string::npos) << pane;
        EXPECT_TRUE(LoadsA(where + project + ".ld", value)) << pane;
    }
    std::string workspace;
};

TEST_F(SettingsWindowTest, LinkerSettingsReachTheCommandFileAndComeBackAfterReopening) {
    const std::string space = window->Frame().GetProject().GetTarget().addressRanges->name;
    int runs = 0;
    onSheet = [&](SettingsSheetWindow& sheet) {
        ++runs;
        EXPECT_EQ(sheet.windowTitle(), "Settings Options");
        EXPECT_EQ(a11ytest::UnnamedControls(&sheet), std::vector<std::string>{});
        ToLinker(sheet);
        Category(sheet, nwb::kLnkMemoryMap);
        sheet.findChild<QRadioButton*>("1043")->click();
        sheet.findChild<QRadioButton*>("1046")->click();
        SaveScreenshot(&sheet, "settings_window_memory_map");
        Category(sheet, nwb::kLnkAssignments);
        AddEntry(sheet, "2064", {{"1048", ".data"}});
        Category(sheet, nwb::kLnkRanges);
        AddEntry(sheet, "2067", {{"1048", ".text"}, {"1066", "0"}, {"1060", "4096"}});
        Category(sheet, nwb::kLnkSymbols);
        AddEntry(sheet, "2020", {{"234", "counter_limit"}, {"235", "8"}});
        Category(sheet, nwb::kLnkLocating);
        AddEntry(sheet, "2020", {{"1383", ".data"}, {"1382", "2000"}});
        Category(sheet, nwb::kLnkOrdering);
        auto* order = sheet.findChild<QLineEdit*>("2052");
        ASSERT_NE(order, nullptr);
        QTest::keyClicks(order, ".text,.data");
        Category(sheet, nwb::kLnkOutput);
        sheet.findChild<QRadioButton*>("1135")->click();
        SaveScreenshot(&sheet, "settings_window_output");
        sheet.OkButton()->click();
    };
    window->Frame().GetProject().SetModified(0);
    OpenSettings();
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(window->Frame().GetProject().IsModified(), 1);

    // The Tool window tab, which the debug menu shows, takes the command file's echo.
    window->Frame().GetOutputBar().ShowToolPane();
    window->Frame().GetOutputBar().Drain();
    window->Commands().UpdateAll();
    window->Commands().Action(res::ID_BUILD_BUILD)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    PumpUntil([&] { return PaneText(nwb::PaneKind::Build).find("Linking...") != std::string::npos; });
    const std::string tool = PaneText(nwb::PaneKind::Tool);
    const std::string build = PaneText(nwb::PaneKind::Build);
    // The command file's directive lines, in the records' order.
    const std::vector<std::string> lines = {
        "Assign .data " + space, "Range .text 0,4096", "Define counter_limit = 8", "Locate .data %2000",
        "Order .text,.data",     "Range " + space + " 0,",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = tool.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " after " << at << " in\n" << tool;
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(build.find("0 error(s)", build.find("Linking...")), std::string::npos) << build;
    EXPECT_TRUE(fs::exists(folder + "demo.hex")) << build;

    // Saved and opened again: the sheet shows the same values.
    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    onSheet = [&](SettingsSheetWindow& sheet) {
        ++runs;
        ToLinker(sheet);
        EXPECT_NE(sheet.findChild<QComboBox*>("1246"), nullptr);
        EXPECT_EQ(sheet.findChild<QComboBox*>("1246")->currentText(), "General");  // a new driver starts there
        Category(sheet, nwb::kLnkOutput);
        EXPECT_TRUE(sheet.findChild<QRadioButton*>("1135")->isChecked());
        Category(sheet, nwb::kLnkMemoryMap);
        EXPECT_TRUE(sheet.findChild<QRadioButton*>("1043")->isChecked());
        EXPECT_TRUE(sheet.findChild<QRadioButton*>("1046")->isChecked());
        Category(sheet, nwb::kLnkOrdering);
        EXPECT_EQ(sheet.findChild<QLineEdit*>("2052")->text(), ".text,.data");
        Category(sheet, nwb::kLnkRanges);
        auto* ranges = sheet.findChild<QTreeWidget*>("2072");
        ASSERT_NE(ranges, nullptr);
        ASSERT_EQ(ranges->topLevelItemCount(), 1);
        EXPECT_EQ(ranges->topLevelItem(0)->text(0), ".text");
        EXPECT_EQ(ranges->topLevelItem(0)->text(2), "4096");
        Category(sheet, nwb::kLnkAssignments);
        auto* assignments = sheet.findChild<QTreeWidget*>("2070");
        ASSERT_NE(assignments, nullptr);
        ASSERT_EQ(assignments->topLevelItemCount(), 1);
        EXPECT_EQ(assignments->topLevelItem(0)->text(0), ".data");
        SaveScreenshot(&sheet, "settings_window_reopened");
        sheet.CancelButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(runs, 2);
}

// Line breaks pasted into the linker's modules and the assembler's symbols are kept
// out, so the project stays saveable with the user's other changes. A line break that
// reaches a setting by another way is named by its key when the save refuses it.
TEST_F(SettingsWindowTest, PastedLineBreaksKeepTheProjectSaveable) {
    nwb::CMainFrame& frame = window->Frame();
    std::vector<std::string> wrong;
    onSheet = [&](SettingsSheetWindow& sheet) {
        const auto pasteThenType = [&](const char* id, const char* typed) {
            auto* edit = sheet.findChild<QLineEdit*>(id);
            ASSERT_NE(edit, nullptr) << id;
            for (std::string& w : pastetest::TakenLineBreaks(edit, id)) wrong.push_back(std::move(w));
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        };
        ASSERT_NO_FATAL_FAILURE(windowtest::AssemblerCategory(sheet, nwb::kAsmPreprocessor));
        pasteThenType("232", "LIMIT=8");
        ToLinker(sheet);
        Category(sheet, nwb::kLnkGeneral);
        pasteThenType("1314", "extra.lib");
        sheet.OkButton()->click();
    };
    OpenSettings();
    EXPECT_EQ(wrong, std::vector<std::string>{});
    ASSERT_NE(frame.Build().Tools().GetLinker(), nullptr);
    EXPECT_EQ(frame.Build().Tools().GetLinker()->GetOptionText(), "extra.lib");

    // The project's other change: a file added.
    std::ofstream(folder + "util.s") << "        nop\n";
    std::string added = folder + "util.s";
    ASSERT_EQ(frame.GetProject().AddFile(added), 1);
    ui.boxes.clear();
    EXPECT_TRUE(frame.ProjectCommands().SaveProject());
    EXPECT_TRUE(ui.boxes.empty());
    std::ifstream in(workspace, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    for (const char* line : {"util.s\n", " -x extra.lib\n", " -d \"LIMIT=8\"\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;

    // A line break that came another way: the save names the key and keeps the old file.
    frame.Build().Tools().GetLinker()->SetOptionText("first.o\nsecond.o");
    frame.GetProject().SetModified(1);
    EXPECT_FALSE(frame.ProjectCommands().SaveProject());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              workspace +
                  ": not saved: the value of LNK in [LNK SETTINGS] holds a line feed, which a workspace line "
                  "cannot keep.");
    std::ifstream again(workspace, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), saved);
    EXPECT_EQ(frame.GetProject().IsModified(), 1);
}

TEST_F(SettingsWindowTest, TheAssemblersListingSwitchReachesTheNextBuild) {
    auto listing = [&](bool on) {
        onSheet = [on](SettingsSheetWindow& sheet) {
            // The assembler's tab follows the compiler's, which the OrvoN row names.
            ASSERT_EQ(sheet.Tabs()->tabText(1), "Assembler");
            ASSERT_NO_FATAL_FAILURE(windowtest::AssemblerCategory(sheet, nwb::kAsmListing));
            auto* box = sheet.findChild<QCheckBox*>("2008");
            ASSERT_NE(box, nullptr);
            if (box->isChecked() != on) box->click();
            sheet.OkButton()->click();
        };
        OpenSettings();
    };
    auto build = [&] {
        window->Commands().UpdateAll();
        window->Commands().Action(res::ID_BUILD_BUILD)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
        window->Frame().GetOutputBar().Drain();
    };
    const std::string lst = folder + "counter.lst";
    listing(false);
    build();
    fs::remove(lst);
    listing(false);
    build();
    EXPECT_FALSE(fs::exists(lst)) << PaneText(nwb::PaneKind::Build);
    listing(true);
    build();
    EXPECT_TRUE(fs::exists(lst)) << PaneText(nwb::PaneKind::Build);
}

// A typo in the assembler's "Symbols to Define": the assembler refuses its command
// line; the build counts it and links nothing over the earlier build's object.
TEST_F(SettingsWindowTest, ASymbolTypoStopsTheBuildBeforeTheLink) {
    ASSERT_NE(BuildNow("demo.ld - ").find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos);
    const std::string ld = folder + "demo.ld";
    std::ifstream oldLd(ld, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(oldLd)), {});
    const auto time = fs::last_write_time(ld);
    onSheet = [&](SettingsSheetWindow& sheet) {
        ASSERT_NO_FATAL_FAILURE(windowtest::AssemblerCategory(sheet, nwb::kAsmPreprocessor));
        auto* symbols = sheet.findChild<QLineEdit*>("232");
        ASSERT_NE(symbols, nullptr);
        symbols->setFocus();
        QTest::keyClicks(symbols, "DEBUG=");
        sheet.OkButton()->click();
    };
    OpenSettings();
    const std::string pane = BuildNow(" error(s), ");  // the question's answer is Yes: rebuild
    EXPECT_NE(pane.find("Option 'd' syntax error."), std::string::npos) << pane;
    EXPECT_NE(pane.find("\n1 error(s), 0 warning(s)"), std::string::npos) << pane;
    SaveScreenshot(window.get(), "build_symbol_typo");
    EXPECT_EQ(pane.find("Linking..."), std::string::npos) << pane;
    EXPECT_FALSE(fs::exists(folder + "counter.o"));
    std::ifstream newLd(ld, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(newLd)), {}), before);
    EXPECT_EQ(fs::last_write_time(ld), time);
}

// A linker change saved with the project is linked after the project is opened
// again, though the settings-changed mark did not survive the reopen.
TEST_F(SettingsWindowTest, ASavedLinkerChangeIsLinkedAfterReopening) {
    ASSERT_NE(BuildNow("demo.ld - ").find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos);
    onSheet = [&](SettingsSheetWindow& sheet) {
        ToLinker(sheet);
        Category(sheet, nwb::kLnkSymbols);
        AddEntry(sheet, "2020", {{"234", "counter_limit"}, {"235", "8"}});
        sheet.OkButton()->click();
    };
    OpenSettings();
    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().OpenProject(workspace));
    // The load file the earlier link wrote, told apart from the next one's.
    std::ofstream(folder + "demo.ld") << "the old load file\n";
    ui.boxes.clear();
    const std::string pane = BuildNow("demo.ld - ");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_NE(pane.find("Linking...\n"), std::string::npos) << pane;
    EXPECT_NE(pane.find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << pane;
    std::ifstream ld(folder + "demo.ld", std::ios::binary);
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(ld)), {}), "the old load file\n");
    std::ifstream cmd(folder + "demo.cmd");
    EXPECT_NE(std::string((std::istreambuf_iterator<char>(cmd)), {}).find("Define counter_limit = 8\n"), std::string::npos);
}

// An assembler setting saved with the project is built after the project is
// opened again, though the settings-changed mark did not survive the reopen:
// the object's record names the command that made it, and that is no longer
// the command the build would run.
TEST_F(SettingsWindowTest, ASavedAssemblerSymbolIsBuiltAfterReopening) {
    const std::string where = folder + "val/";
    const std::string val = ValProject(where, "demo");
    ASSERT_TRUE(window->Frame().OpenProject(val));
    DefineSymbols("VAL=1");
    ASSERT_NE(BuildNow("demo.ld - ").find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos);
    ASSERT_TRUE(LoadsA(where + "demo.ld", 1));
    DefineSymbols("VAL=2");
    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().OpenProject(val));
    BuildAssemblesVal(where, "demo", 2);
    EXPECT_FALSE(LoadsA(where + "demo.ld", 1));
    // Built once, current after that.
    EXPECT_EQ(BuildNow("demo.ld - "), "demo.ld - 0 error(s), 0 warning(s)\n");
}

// Two projects in one folder share val.o's path, not its settings: the second
// project's first build assembles with its own symbols instead of linking the
// object the first one made.
TEST_F(SettingsWindowTest, ASecondProjectInTheFolderAssemblesItsOwnObject) {
    const std::string where = folder + "val/";
    const std::string other = ValProject(where, "Other");
    const std::string demo = ValProject(where, "demo");
    ASSERT_TRUE(window->Frame().OpenProject(other));
    DefineSymbols("VAL=2");
    ASSERT_TRUE(window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(window->Frame().OpenProject(demo));
    DefineSymbols("VAL=1");
    ASSERT_NE(BuildNow("demo.ld - ").find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos);
    ASSERT_TRUE(LoadsA(where + "demo.ld", 1));

    ASSERT_TRUE(window->Frame().OpenProject(other));
    BuildAssemblesVal(where, "Other", 2);
    // And back: the first project's object is its own again.
    ASSERT_TRUE(window->Frame().OpenProject(demo));
    BuildAssemblesVal(where, "demo", 1);
}

// The C compiler page in the real main window: a target whose row names the
// stand-in compiler library, a settings file with "[SWITCHES]"; the project's
// and one file's choices reach the compile's command line at the next build.
class CompilerSettingsWindowTest : public SettingsWindowTest {
protected:
    std::string ReadWorkspace() const {
        std::ifstream in(workspace, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The stand-in compiler's argument vector of the last compile in `where`.
    static std::vector<std::string> CompilerArgs(const std::string& where) {
        std::ifstream args(where + "compiler-args.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(args, line);) lines.push_back(line);
        return lines;
    }
    void Build() {
        window->Commands().UpdateAll();
        window->Commands().Action(res::ID_BUILD_BUILD)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !window->Frame().IsBuildRunning(); }));
    }
    CompilerSettingsWindowTest() {
        // A database of the test's own whose OrvoN and DalenA rows name the stand-in compiler.
        const std::string db = program + "norvanemcu.nvd";
        fs::remove(db);
        fs::copy_file(fs::path(NV_BIN_DIR) / "norvanemcu.nvd", db);
        shelltest::ExecSql(db, "UPDATE Families SET CompilerDLL = 'nccfake.so' "
                               "WHERE FamilyName IN ('OrvoN', 'DalenA', 'Velk', 'VelkPlus');");
        fs::create_symlink(NV_FAKE_COMPILER, program + "nccfake.so");
    }
};

TEST_F(CompilerSettingsWindowTest, ProjectAndFileChoicesReachTheCompilersCommandLine) {
    nwb::CMainFrame& frame = window->Frame();
    // The switches the stand-in compiler accepts, in the target's settings file beside the program.
    const std::string ini = fs::path(frame.GetProject().GetTarget().iniFile).filename().string();
    ASSERT_FALSE(ini.empty());
    std::ofstream(program + ini) << "[SWITCHES]\nSW1 = -g-V-O0-O1-O2-D-I\n#end\n";
    std::ofstream(folder + "main.c") << "int main(void) { return 0; }\n";
    ASSERT_TRUE(frame.ProjectCommands().AddFileToProject(folder + "main.c", true));
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    ASSERT_TRUE(frame.OpenProject(workspace));  // the driver reads the settings file again

    onSheet = [&](SettingsSheetWindow& sheet) {
        ASSERT_EQ(sheet.Tabs()->tabText(0), "Compiler");
        EXPECT_TRUE(sheet.Pane()->isVisible());
        auto* debug = sheet.findChild<QCheckBox*>("1221");
        ASSERT_NE(debug, nullptr);
        debug->click();  // the project: debug information
        // main.c in the tree: level 1 for it alone.
        QTreeWidgetItem* root = sheet.Tree()->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 1);
        sheet.Tree()->setCurrentItem(root->child(0));
        Settle();
        auto* combo = sheet.findChild<QComboBox*>("1248");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        Settle();
        auto* level1 = sheet.findChild<QRadioButton*>("1240");
        ASSERT_NE(level1, nullptr);
        level1->click();
        auto* text = sheet.findChild<QPlainTextEdit*>("1235");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), "Project Settings,and -O1,and not -O0");
        SaveScreenshot(&sheet, "settings_compiler_file_mode");
        EXPECT_EQ(a11ytest::UnnamedControls(&sheet), std::vector<std::string>{});
        sheet.OkButton()->click();
    };
    OpenSettings();
    window->Commands().UpdateAll();
    window->Commands().Action(res::ID_BUILD_BUILD)->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !frame.IsBuildRunning(); }));
    std::ifstream args(folder + "compiler-args.txt");
    ASSERT_TRUE(args.is_open()) << PaneText(nwb::PaneKind::Build);
    std::vector<std::string> lines;
    for (std::string line; std::getline(args, line);) lines.push_back(line);
    auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
    EXPECT_TRUE(has("-g"));
    EXPECT_TRUE(has("-O1"));
    EXPECT_FALSE(has("-O0"));
}

// DalenA builds its compile's switches from a record of its own in its
// compiler's order; a file's level set on the sheet still reaches that
// file's compile, also after the project is saved and opened again.
TEST_F(CompilerSettingsWindowTest, ADalenAFilesOwnLevelReachesItsCompile) {
    nwb::CMainFrame& frame = window->Frame();
    const std::string dsp = (scratch.path() / "dsp").string() + "/";
    fs::create_directories(dsp);
    const std::string path =
        shelltest::WriteTestWorkspace(ui, program, dsp, "dsp", {}, nwb::kProjectApp, "DalenA", "", [&](nwb::NrProject& p) {
            std::ofstream(dsp + "main.c") << "int main(void) { return 0; }\n";
            std::string file = dsp + "main.c";
            p.AddFile(file);
        });
    ASSERT_TRUE(frame.OpenProject(path));
    const std::string ini = fs::path(frame.GetProject().GetTarget().iniFile).filename().string();
    ASSERT_EQ(ini, "dalena.ini");
    std::ofstream(program + ini) << "[SWITCHES]\nSW1 = -g-V-O0-O1-O2-HWStack-nomac-D-I\n#end\n";
    ASSERT_TRUE(frame.OpenProject(path));  // the driver reads the settings file again

    // Before any edit: the plain defaults' level.
    Build();
    std::vector<std::string> args = CompilerArgs(dsp);
    ASSERT_GE(args.size(), 2u) << PaneText(nwb::PaneKind::Build);
    EXPECT_EQ(args[1], "-O0");

    onSheet = [&](SettingsSheetWindow& sheet) {
        ASSERT_EQ(sheet.Tabs()->tabText(0), "C Compiler");
        // The project: the hardware stack for every file.
        auto* stack = sheet.findChild<QCheckBox*>("1273");
        ASSERT_NE(stack, nullptr);
        stack->click();
        // main.c in the tree: level 2 for it alone.
        QTreeWidgetItem* root = sheet.Tree()->topLevelItem(0);
        ASSERT_EQ(root->childCount(), 1);
        sheet.Tree()->setCurrentItem(root->child(0));
        Settle();
        auto* combo = sheet.findChild<QComboBox*>("1248");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(2);
        emit combo->activated(2);
        Settle();
        auto* level2 = sheet.findChild<QRadioButton*>("1237");
        ASSERT_NE(level2, nullptr);
        level2->click();
        auto* text = sheet.findChild<QPlainTextEdit*>("1235");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->toPlainText(), "Project Settings,and -O2,and not -O0");
        SaveScreenshot(&sheet, "settings_compiler_dalena_file_mode");
        sheet.OkButton()->click();
    };
    OpenSettings();
    // The project's switch, then the file's level, in the DalenA compiler's order.
    const std::vector<std::string> expected = {"-HWStack", "-O2"};
    Build();
    args = CompilerArgs(dsp);
    ASSERT_GE(args.size(), 3u) << PaneText(nwb::PaneKind::Build);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 3), expected);
    EXPECT_EQ(std::count(args.begin(), args.end(), "-O0"), 0);

    // Saved and opened again: a new driver reads the workspace's lines.
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    ASSERT_TRUE(frame.OpenProject(path));
    fs::remove(dsp + "compiler-args.txt");
    Build();
    args = CompilerArgs(dsp);
    ASSERT_GE(args.size(), 3u) << PaneText(nwb::PaneKind::Build);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.begin() + 3), expected);
}

// A compiler switch saved with the project is compiled after the project is
// opened again: the compiler output's record names the compile that made it.
TEST_F(CompilerSettingsWindowTest, ASavedCompilerSwitchIsCompiledAfterReopening) {
    nwb::CMainFrame& frame = window->Frame();
    const std::string where = folder + "cc/";
    fs::create_directories(where);
    // The stand-in compiles emit.c to "CC_DEBUG .equ 1" with -g (else 0) and the file's own text.
    std::ofstream(where + "emit.c") << "\tld\ta,CC_DEBUG\n";
    const std::string path = shelltest::WriteTestWorkspace(ui, program, where, "cc", {}, nwb::kProjectApp, "OrvoNB",
                                                           "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                               std::string file = where + "emit.c";
                                                               p.AddFile(file);
                                                           });
    const std::string ini = fs::path(frame.GetProject().GetTarget().iniFile).filename().string();
    ASSERT_FALSE(ini.empty());
    std::ofstream(program + ini) << "[SWITCHES]\nSW1 = -g-V-O0-O1-O2-D-I\n#end\n";
    ASSERT_TRUE(frame.OpenProject(path));
    ASSERT_NE(BuildNow("cc.ld - ").find("cc.ld - 0 error(s), "), std::string::npos) << PaneText(nwb::PaneKind::Build);
    ASSERT_TRUE(LoadsA(where + "cc.ld", 0));

    onSheet = [&](SettingsSheetWindow& sheet) {
        ASSERT_EQ(sheet.Tabs()->tabText(0), "Compiler");
        auto* debug = sheet.findChild<QCheckBox*>("1221");
        ASSERT_NE(debug, nullptr);
        debug->click();
        sheet.OkButton()->click();
    };
    OpenSettings();
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    ASSERT_TRUE(frame.OpenProject(path));
    ui.boxes.clear();
    const std::string pane = BuildNow("cc.ld - ");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_NE(pane.find("Building...\nemit.c\n"), std::string::npos) << pane;
    EXPECT_NE(pane.find("cc.ld - 0 error(s), "), std::string::npos) << pane;
    EXPECT_TRUE(LoadsA(where + "cc.ld", 1)) << pane;
    const std::vector<std::string> args = CompilerArgs(where);
    EXPECT_NE(std::find(args.begin(), args.end(), "-g"), args.end());
}

// The Velk C page's Memory category as shown: the model of the ticked radio, and " -static"
// when "Static Frame" is ticked.
std::string VelkMemoryShown(SettingsSheetWindow& sheet) {
    auto* combo = sheet.findChild<QComboBox*>("1248");
    EXPECT_NE(combo, nullptr);
    if (!combo) return "";
    constexpr int kMemoryCategory = 4;
    combo->setCurrentIndex(kMemoryCategory);
    emit combo->activated(kMemoryCategory);
    Settle();
    std::string shown;
    for (const auto& [id, model] : std::vector<std::pair<const char*, const char*>>{
             {"1268", "-Ml"}, {"1269", "-ML"}, {"1270", "-Ms"}, {"1152", "-MS"}}) {
        auto* radio = sheet.findChild<QRadioButton*>(id);
        EXPECT_NE(radio, nullptr) << id;
        if (radio && radio->isChecked()) shown += model;
    }
    auto* frame = sheet.findChild<QRadioButton*>("1347");
    EXPECT_NE(frame, nullptr);
    if (frame && frame->isChecked()) shown += " -static";
    return shown;
}

void ClickRadio(SettingsSheetWindow& sheet, const char* id) {
    auto* radio = sheet.findChild<QRadioButton*>(id);
    ASSERT_NE(radio, nullptr) << id;
    ASSERT_TRUE(radio->isEnabled()) << id;
    radio->click();
    Settle();
}

// The model and frame choice of the Velk and VelkPlus C page is one fact: on every chip, for
// every choice the page offers, from a project that named no model or another one, the page
// shows the choice at its first and later showings, an OK after another change keeps it, the
// saved project holds it and shows it again when reopened, the compile's command line carries
// it, and the debugger reads the project's options as the same model.
TEST_F(CompilerSettingsWindowTest, VelkModelAndFrameChoiceIsShownSavedCompiledAndReadAlike) {
    nwb::CMainFrame& frame = window->Frame();
    const char* const kSwitches = "[SWITCHES]\nSW1 = -g-V-static-Ml-ML-Ms-MS\n#end\n";
    std::ofstream(program + "velks.ini") << kSwitches;
    std::ofstream(program + "velkplus.ini") << kSwitches;
    struct Row {
        const char* chip;
        std::vector<std::string> stored;  // the project's C options before the page is opened
        const char* storedShown;          // what the page shows of them
        const char* model;                // the radio chosen
        bool staticFrame;
        const char* chosen;               // what the page then shows
    };
    const Row rows[] = {
        {"Velk", {}, "-Ms", "1268", false, "-Ml"},
        {"Velk", {"-static"}, "-Ms -static", "1269", false, "-ML"},
        {"Velk", {"-Ml"}, "-Ml", "1270", false, "-Ms"},
        {"Velk", {"-Ml"}, "-Ml", "1270", true, "-Ms -static"},
        {"Velk", {"-Ms"}, "-Ms", "1152", false, "-MS"},
        {"Velk", {"-MS", "-static"}, "-MS -static", "1152", true, "-MS -static"},
        {"Velk", {"-static"}, "-Ms -static", "1270", true, "-Ms -static"},
        {"VelkPlus", {}, "-Ms", "1270", false, "-Ms"},
        {"VelkPlus", {"-Ml"}, "-Ms", "1270", true, "-Ms -static"},
        {"VelkPlus", {"-static"}, "-Ms -static", "1152", false, "-MS"},
        {"VelkPlus", {"-ML", "-static"}, "-MS -static", "1152", true, "-MS -static"},
    };
    int n = 0;
    for (const Row& row : rows) {
        const std::string where = folder + "velk" + std::to_string(++n) + "/";
        SCOPED_TRACE(std::string(row.chip) + " " + where + " choosing " + row.chosen);
        fs::create_directories(where);
        std::ofstream(where + "main.c") << "int main(void) { return 0; }\n";
        const std::string emulator = std::string(row.chip) + " Simulator";
        const std::string path = shelltest::WriteTestWorkspace(ui, program, where, "v", {}, nwb::kProjectApp, row.chip,
                                                               emulator, [&](nwb::NrProject& p) {
                                                                   std::string file = where + "main.c";
                                                                   p.AddFile(file);
                                                               });
        {  // The stored options as an older program wrote them, one "C = " line each.
            std::ifstream in(path, std::ios::binary);
            std::string text(std::istreambuf_iterator<char>(in), {});
            ASSERT_EQ(text.find("[C SETTINGS]"), std::string::npos) << text;
            text += "\n[C SETTINGS]\n#begin\n";
            for (const std::string& item : row.stored) text += "C = " + item + "\n";
            text += "#end\n";
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        }
        ASSERT_TRUE(frame.OpenProject(path));
        const std::string expected = row.chosen;
        const std::string model = expected.substr(0, 3);

        // The first showing, the choice, OK.
        onSheet = [&](SettingsSheetWindow& sheet) {
            EXPECT_EQ(VelkMemoryShown(sheet), row.storedShown);
            // As a user must: a large model only with the dynamic frame, the static frame only
            // with a small model.
            if (row.staticFrame) {
                ASSERT_NO_FATAL_FAILURE(ClickRadio(sheet, row.model));
                ASSERT_NO_FATAL_FAILURE(ClickRadio(sheet, "1347"));
            } else {
                ASSERT_NO_FATAL_FAILURE(ClickRadio(sheet, "1348"));
                ASSERT_NO_FATAL_FAILURE(ClickRadio(sheet, row.model));
            }
            EXPECT_EQ(VelkMemoryShown(sheet), expected);
            if (n == 4) SaveScreenshot(&sheet, "settings_velk_memory");
            sheet.OkButton()->click();
        };
        OpenSettings();
        // A later showing; another change elsewhere, OK.
        onSheet = [&](SettingsSheetWindow& sheet) {
            EXPECT_EQ(VelkMemoryShown(sheet), expected);
            auto* combo = sheet.findChild<QComboBox*>("1248");
            ASSERT_NE(combo, nullptr);
            combo->setCurrentIndex(0);
            emit combo->activated(0);
            Settle();
            auto* version = sheet.findChild<QCheckBox*>("1222");
            ASSERT_NE(version, nullptr);
            version->click();
            sheet.OkButton()->click();
        };
        OpenSettings();
        onSheet = nullptr;
        const std::vector<std::string>& options = *frame.GetProject().GetCOptionList();
        const auto holds = [](const std::vector<std::string>& list, const std::string& s) {
            return std::find(list.begin(), list.end(), s) != list.end();
        };
        EXPECT_TRUE(holds(options, "-V")) << testing::PrintToString(options);
        EXPECT_TRUE(holds(options, model)) << testing::PrintToString(options);
        EXPECT_EQ(holds(options, "-static"), row.staticFrame) << testing::PrintToString(options);

        // Saved, reopened: the workspace holds the choice and the page shows it at once.
        ASSERT_TRUE(frame.ProjectCommands().SaveProject());
        std::ifstream in(path, std::ios::binary);
        const std::string saved(std::istreambuf_iterator<char>(in), {});
        const auto savedLine = [&saved](const std::string& item) {
            for (const char* end : {"\n", "\r\n"})
                if (saved.find("C = " + item + end) != std::string::npos) return true;
            return false;
        };
        EXPECT_TRUE(savedLine(model)) << saved;
        EXPECT_EQ(savedLine("-static"), row.staticFrame) << saved;
        ASSERT_TRUE(frame.OpenProject(path));
        onSheet = [&](SettingsSheetWindow& sheet) { EXPECT_EQ(VelkMemoryShown(sheet), expected); };
        OpenSettings();
        onSheet = nullptr;

        // The compile is told it.
        Build();
        const std::vector<std::string> args = CompilerArgs(where);
        ASSERT_FALSE(args.empty()) << PaneText(nwb::PaneKind::Build);
        EXPECT_TRUE(holds(args, model)) << testing::PrintToString(args);
        for (const char* other : {"-Ml", "-ML", "-Ms", "-MS"})
            EXPECT_TRUE(other == model || !holds(args, other)) << other << testing::PrintToString(args);
        EXPECT_EQ(holds(args, "-static"), row.staticFrame) << testing::PrintToString(args);

        // The debugger reads the reopened project's options as the same model and frames.
        const auto has = [&](const std::string& s) { return holds(*frame.GetProject().GetCOptionList(), s); };
        const nwb::VelkFrames frames = nwb::VelkFramesOf(has, std::string(row.chip) == "VelkPlus");
        EXPECT_EQ(frames.registerFile, nwb::VelkModelOf(model) == nwb::VelkModel::Small);
        EXPECT_EQ(frames.staticFrames, row.staticFrame);
    }
}

// "Set Default" on the compiler page: the linker's settings from the target's
// settings file at once; without the file the frame says so and nothing changes.
TEST_F(CompilerSettingsWindowTest, SetDefaultReplacesTheLinkerSettingsOrReportsTheMissingFile) {
    nwb::CMainFrame& frame = window->Frame();
    const std::string ini = program + fs::path(frame.GetProject().GetTarget().iniFile).filename().string();
    ASSERT_FALSE(fs::exists(ini));
    ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    const std::string before = ReadWorkspace();
    auto setDefault = [&] {
        onSheet = [&](SettingsSheetWindow& sheet) {
            auto* button = sheet.findChild<QPushButton*>("1291");
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), "Set Default");
            button->click();
            Settle();
            sheet.OkButton()->click();
        };
        OpenSettings();
        ASSERT_TRUE(frame.ProjectCommands().SaveProject());
    };
    setDefault();
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "File " + ini + " not found!");
    EXPECT_EQ(ReadWorkspace(), before);

    std::ofstream(ini) << "[INI VERSION]\nINI = 1.0\n[LNK SETTINGS]\n#begin\nLNK = -g -m\n#end\n";
    setDefault();
    EXPECT_EQ(ui.boxes.size(), 1u);
    // The file's linker line joined the linker's switches.
    EXPECT_EQ(before.find("-g -m"), std::string::npos);
    EXPECT_NE(ReadWorkspace().find("-g -m"), std::string::npos) << ReadWorkspace();
}

}  // namespace
