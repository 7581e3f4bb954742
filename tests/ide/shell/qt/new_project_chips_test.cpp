// Every chip of the shipped device database through File > New Project in the real main window,
// as a user makes a project: without the templates and a small source of the family added, and
// with the start-up files box ticked and every template file taken (the small memory model where
// asked). F7 then links with no error and writes the chip's load file, and the objects and load
// files equal those of the console tools run on the command lines the Tool pane echoed. Also a
// stored DalenA workspace of the former PROG/DATA layout, a layout naming a space the linker
// lacks, and projects with nothing to link.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../fakes.h"
#include "../project_frame.h"
#include "common/screenshot.h"
#include "common/shell_words.h"
#include "ide/build/tool_factories.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/build_commands.h"
#include "ide/shell/qt/main_window.h"
#include "ide/shell/qt/output_panes.h"
#include "main_window_fixture.h"
#include "modal_helper.h"

namespace chipstest {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using windowtest::Settle;
using windowtest::WhenTitled;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Chip {
    std::string family;
    std::string chip;
    int toolFamily;
};

// The chips of the shipped database: every family's chip table, read as the database holds it.
std::vector<Chip> ShippedChips() {
    std::vector<Chip> chips;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(NV_SHIPPED_DEVICEDB, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return chips;
    std::vector<std::pair<std::string, int>> families;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT FamilyName, GroupID FROM Families ORDER BY FamilyId", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        families.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    for (const auto& [family, group] : families) {
        const std::string sql = "SELECT \"Chip ID\" FROM \"" + family + " family\" ORDER BY 1";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            chips.push_back({family, reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), group});
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return chips;
}

// Per family: a small source of its own (the template folder's main program).
struct FamilyRow {
    const char* family;
    const char* source;
};
constexpr FamilyRow kFamilies[] = {
    {"Velk", "velk_main.s"},   {"VelkPlus", "velkplus_main.s"}, {"DalenA", "dalena_main.s"},
    {"OrvoB", "orvob_main.s"}, {"OrvoD", "orvod_main.s"},       {"OrvoN", "orvon_main.s"},
};
const FamilyRow* RowOf(const std::string& family) {
    for (const FamilyRow& row : kFamilies)
        if (family == row.family) return &row;
    return nullptr;
}

// The maker's tool chain's tool family; the other chips link through outside programs.
constexpr int kMakersTools = 1;

// Runs a console tool; its exit code.
int RunConsoleTool(const std::vector<std::string>& args) {
    std::string command;
    for (const std::string& a : args) command += ShellWord(a) + " ";
    command += ">/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An object or absolute file with its header's time stamp (bytes 4 to 7) blanked.
std::string WithoutTimeStamp(std::string bytes) {
    for (std::size_t i = 4; i < 8 && i < bytes.size(); ++i) bytes[i] = 0;
    return bytes;
}

class NewProjectChipsTest : public windowtest::MainWindowTest {
protected:
    NewProjectChipsTest()
        : MainWindowTest("nwb-chips-", {"norvanemcu.nvd", "qasm32.so", "qasm32orvob.so", "qasm32orvod.so",
                                        "qasm32velk.so", "qasm32dalena.so", "qlink32.so", "qlib32.so", "pagegen",
                                        "dalena.ini", "orvob.ini", "orvod.ini", "orvon.ini", "velkplus.ini", "velks.ini",
                                        "velkl.ini", "Lib", "Sample"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        // The Tool window open, as a user opens it to see the tools' command lines.
        Frame().GetOutputBar().ShowToolPane();
        Frame().GetOutputBar().Drain();
    }
    nwb::CMainFrame& Frame() { return window->Frame(); }

    // A new DalenA project of the sample source, saved and closed: its workspace as the program writes it.
    void SavedDalenAProject() {
        ASSERT_NO_FATAL_FAILURE(NewProject({"DalenA", "DalenA", kMakersTools}, false, folder + "demo.nws"));
        fs::copy_file(std::string(NV_BIN_DIR) + "/Sample/dalena_main.s", folder + "dalena_main.s");
        ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + "dalena_main.s", true));
        ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
        Frame().OnCommand(res::ID_FILE_CLOSE_PROJECT);
        ASSERT_FALSE(Frame().IsProjectOpen());
    }
    // File > New Project for the chip, its family's first emulator left as the dialog offers it.
    // With `templates` the start-up files box is ticked, the small model (or the large one) taken
    // where asked and every template file ticked in the wizard.
    void NewProject(const Chip& c, bool templates, const std::string& workspace, bool smallModel = true) {
        bool offered = false;
        WhenTitled("New Project", [&, workspace](QDialog* d) {
            ChooseInComboBox(d, "1056", c.family.c_str());
            ChooseInComboBox(d, "1057", c.chip.c_str());
            d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
            Settle();
            auto* box = d->findChild<QCheckBox*>("1323");
            offered = box && box->isEnabled();
            if (templates && box) box->setChecked(true);
            d->findChild<QAbstractButton*>("1")->click();
        });
        if (templates && c.family == "Velk")
            WhenTitled("Memory Model", [smallModel](QDialog* d) {
                d->findChild<QAbstractButton*>(smallModel ? "1316" : "1317")->click();
                d->findChild<QAbstractButton*>("1")->click();
            });
        if (templates)
            WhenTitled("NWB New Project", [](QDialog* d) {
                auto* list = d->findChild<QTreeWidget*>("1010");
                for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                    list->topLevelItem(i)->setCheckState(0, Qt::Checked);
                Settle();
                d->findChild<QAbstractButton*>("1")->click();
            });
        window->Commands().Action(res::ID_FILE_NEW_PROJECT)->trigger();
        Settle();
        ASSERT_TRUE(Frame().IsProjectOpen());
        if (templates) {
            ASSERT_TRUE(offered) << c.chip << ": the start-up files box is not offered";
        }
    }
    // F7 as the user presses it, then the build run to its end.
    void BuildWithF7() {
        toolBefore_ = ToolText().size();
        window->InsertBuildMenu();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->Commands().UpdateAll();
        ASSERT_TRUE(window->Commands().Action(res::ID_BUILD_MENU_BUILD)->isEnabled());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_F7);
        Settle();
        ASSERT_TRUE(PumpUntil([&] { return !Frame().IsBuildRunning(); }));
        Settle();
    }
    // What the Tool pane echoed during the last build.
    std::string ToolSinceBuild() { return ToolText().substr(toolBefore_); }
    // The Tool pane's text; empty before a tool run has made the pane.
    std::string ToolText() {
        window->Frame().GetOutputBar().Drain();
        return window->Output().Pane(nwb::PaneKind::Tool) ? PaneText(nwb::PaneKind::Tool) : std::string();
    }
    std::vector<std::string> LoadFiles() {
        nwb::NrCommonLinker* linker = Frame().Build().Tools().GetLinker();
        return Frame().GetProject().LoadFiles(linker->IsHexOutput(), linker->IsBothOutputs());
    }
    std::string ProjectFolder() { return Frame().GetProject().GetProjectFolder(); }

    // The echoed assembler lines and the kept link command file run by the console tools in
    // `console`; their objects and load files against the IDE's.
    void CompareWithConsoleTools(const std::string& tool) {
        const std::string project = ProjectFolder();
        const std::string console = (scratch.path() / "console").string() + "/";
        fs::create_directories(console);
        auto inConsole = [&](std::string text) {
            for (std::size_t at = text.find(project); at != std::string::npos; at = text.find(project, at))
                text.replace(at, project.size(), console), at += console.size();
            return text;
        };
        int assembled = 0;
        std::istringstream lines(tool);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> args = ShellWords(line);
            if (args.empty() || args[0] != program + "qasm") continue;
            args[0] = std::string(NV_BIN_DIR) + "/qasm";
            std::string object;
            for (std::string& a : args) {
                if (a.rfind("-o", 0) == 0 || a.rfind("-l", 0) == 0) a = inConsole(a);
                if (a.rfind("-o", 0) == 0) object = a.substr(2);
            }
            // The echoed line as shown: the console finds the chip's name in the derivative file.
            ASSERT_EQ(RunConsoleTool(args), 0) << line;
            const std::string ide = project + fs::path(object).filename().string();
            EXPECT_EQ(WithoutTimeStamp(ReadFile(object)), WithoutTimeStamp(ReadFile(ide))) << object;
            ++assembled;
        }
        ASSERT_GT(assembled, 0) << tool;
        const std::string commandFile = project + "demo.cmd";
        ASSERT_TRUE(fs::exists(commandFile)) << "the good link's command file stays";
        std::ofstream(console + "demo.cmd") << inConsole(ReadFile(commandFile));
        ASSERT_EQ(RunConsoleTool({std::string(NV_BIN_DIR) + "/qlink", "-q", console + "demo.cmd"}), 0);
        for (const std::string& load : LoadFiles()) {
            const std::string name = fs::path(load).filename().string();
            EXPECT_EQ(WithoutTimeStamp(ReadFile(console + name)), WithoutTimeStamp(ReadFile(load))) << name;
        }
    }

    std::size_t toolBefore_ = 0;
};

struct Case {
    Chip chip;
    bool templates;
    bool smallModel = true;  // the Memory Model box's answer, where it is asked
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Chip& chip : ShippedChips())
        for (bool templates : {false, true}) {
            cases.push_back({chip, templates});
            if (templates && chip.family == "Velk") cases.push_back({chip, templates, false});
        }
    return cases;
}

class NewProjectOfEveryChip : public NewProjectChipsTest, public ::testing::WithParamInterface<Case> {};

// New Project, a small source of the family (or the templates as they are), F7: no error, the
// chip's load file, and the console tools' outputs from the echoed lines.
TEST_P(NewProjectOfEveryChip, BuildsWithF7AsTheConsoleToolsDo) {
    const Case& c = GetParam();
    if (c.chip.toolFamily != kMakersTools)
        GTEST_SKIP() << c.chip.chip << " builds through outside programs this machine lacks";
    const FamilyRow* row = RowOf(c.chip.family);
    ASSERT_NE(row, nullptr) << "a family without a row here: " << c.chip.family;
    ASSERT_NO_FATAL_FAILURE(NewProject(c.chip, c.templates, folder + "demo.nws", c.smallModel));
    if (c.chip.family == "Velk" || c.chip.family == "VelkPlus") {
        // The model the project holds is the box's answer, the small one where none is asked.
        const std::vector<std::string>& options = *Frame().GetProject().GetCOptionList();
        EXPECT_NE(std::find(options.begin(), options.end(), c.smallModel ? "-Ms" : "-Ml"), options.end())
            << testing::PrintToString(options);
    }
    if (!c.templates) {
        fs::copy_file(std::string(NV_BIN_DIR) + "/Sample/" + row->source, folder + row->source);
        ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + row->source, true));
    } else {
        ASSERT_EQ(Frame().GetProject().GetSourceFileNodes().size(), 2u);
    }
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    const std::string build = PaneText(nwb::PaneKind::Build);
    const std::string tool = ToolSinceBuild();
    EXPECT_NE(build.find("Linking...\n\ndemo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << build << tool;
    for (const std::string& load : LoadFiles()) EXPECT_TRUE(fs::is_regular_file(load)) << load << "\n" << build;
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(CompareWithConsoleTools(tool));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.chip.chip + (info.param.templates ? "_Templates" : "_Plain") +
                       (info.param.smallModel ? "" : "_LargeModel");
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(ShippedDatabase, NewProjectOfEveryChip, ::testing::ValuesIn(Cases()), CaseName);

// A DalenA workspace stored with the database's former PROG and DATA spaces: opened, its ranges
// set the linker's ROM and RAM0, and F7 links.
TEST_F(NewProjectChipsTest, AStoredDalenAWorkspaceOfTheFormerSpacesLinks) {
    ASSERT_NO_FATAL_FAILURE(SavedDalenAProject());
    // The workspace as the former layout wrote it.
    std::string text = ReadFile(folder + "demo.nws");
    const std::regex spaces(R"(LNK = +-r (ROM|RAM0|RAM1) %[0-9A-F]+ : %[0-9A-F]+(\r?\n))");
    std::smatch line;
    ASSERT_TRUE(std::regex_search(text, line, spaces)) << text;
    const std::string end = line[2];
    const std::size_t at = static_cast<std::size_t>(line.position(0));
    text = std::regex_replace(text, spaces, "");
    text.insert(at, "LNK =  -r PROG %0 : %7FF" + end + "LNK =  -r DATA %0 : %7F" + end);
    std::ofstream(folder + "demo.nws", std::ios::binary) << text;

    ASSERT_TRUE(Frame().OpenProject(folder + "demo.nws"));
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    const std::string build = PaneText(nwb::PaneKind::Build);
    const std::string tool = ToolSinceBuild();
    EXPECT_NE(tool.find("Range ROM %0,%800\n"), std::string::npos) << tool;
    EXPECT_NE(tool.find("Range RAM0 %0,%80\n"), std::string::npos) << tool;
    EXPECT_EQ(tool.find("PROG"), std::string::npos) << tool;
    EXPECT_NE(build.find("demo.ld - 0 error(s), 0 warning(s)"), std::string::npos) << build << tool;
    for (const std::string& load : LoadFiles()) EXPECT_TRUE(fs::is_regular_file(load)) << load;
    // Saved, the workspace names the linker's spaces.
    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    const std::string saved = ReadFile(folder + "demo.nws");
    EXPECT_NE(saved.find("-r ROM %0 : %7FF"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("PROG"), std::string::npos) << saved;
}

// A DalenA workspace with a range of a space the target lacks beside its own ranges: said at
// open with the target's spaces, and Save Project writes the workspace back byte for byte.
TEST_F(NewProjectChipsTest, ARangeOfASpaceTheTargetLacksIsSaidAndKeptByteForByte) {
    ASSERT_NO_FATAL_FAILURE(SavedDalenAProject());
    std::string text = ReadFile(folder + "demo.nws");
    const std::regex spaces(R"(LNK = +-r (ROM|RAM0|RAM1) %[0-9A-F]+ : %[0-9A-F]+(\r?\n))");
    std::size_t after = std::string::npos;
    std::string end;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), spaces); it != std::sregex_iterator(); ++it) {
        after = static_cast<std::size_t>(it->position(0) + it->length(0));
        end = (*it)[2];
    }
    ASSERT_NE(after, std::string::npos) << text;
    const std::string line = "LNK =  -r XRAM %180 : %1FF";
    text.insert(after, line + end);
    std::ofstream(folder + "demo.nws", std::ios::binary) << text;

    ui.boxes.clear();
    ASSERT_TRUE(Frame().OpenProject(folder + "demo.nws"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& said = ui.boxes.front().text;
    EXPECT_EQ(said.rfind(folder + "demo.nws", 0), 0u) << said;
    EXPECT_NE(said.find("\n" + line + "\n"), std::string::npos) << said;
    // The target's spaces, after the lines.
    const std::size_t spacesAt = said.find("\n", said.find(line));
    for (const char* space : {"ROM", "RAM0", "RAM1"})
        EXPECT_NE(said.find(space, spacesAt), std::string::npos) << space << "\n" << said;
    ASSERT_TRUE(Frame().ProjectCommands().SaveProject());
    EXPECT_EQ(ReadFile(folder + "demo.nws"), text);
}

// A database whose DalenA layout still names PROG and DATA, as the program opens it.
class FormerLayoutTest : public NewProjectChipsTest {
protected:
    void SetUp() override {
        fs::remove(program + "norvanemcu.nvd");
        fs::copy_file(NV_SHIPPED_DEVICEDB, program + "norvanemcu.nvd");
        shelltest::ExecSql(program + "norvanemcu.nvd",
                           "UPDATE \"Address Space Table\" SET \"N Addr Space\" = 2, ARName1 = 'PROG', "
                           "ARName2 = 'DATA', ARName3 = NULL WHERE \"Table Format\" = 3;"
                           "ALTER TABLE \"DalenA family\" ADD COLUMN \"PROG Start\" INTEGER DEFAULT 0;"
                           "ALTER TABLE \"DalenA family\" ADD COLUMN \"DATA Start\" INTEGER DEFAULT 0;"
                           "ALTER TABLE \"DalenA family\" ADD COLUMN \"DATA Length\" INTEGER DEFAULT 256;");
        NewProjectChipsTest::SetUp();
    }
};

// F7 refuses the link before the linker runs, saying where the spaces are set and which names
// the linker has.
TEST_F(FormerLayoutTest, ASpaceTheLinkerLacksIsRefusedWithTheNamesToUse) {
    ASSERT_NO_FATAL_FAILURE(NewProject({"DalenA", "DalenA", kMakersTools}, false, folder + "demo.nws"));
    fs::copy_file(std::string(NV_BIN_DIR) + "/Sample/dalena_main.s", folder + "dalena_main.s");
    ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + "dalena_main.s", true));
    ASSERT_NO_FATAL_FAILURE(BuildWithF7());
    const std::string said =
        "Linker > Memory Map: 'DATA' is no address space of the linker for DalenA objects; its spaces are ROM, RAM0 "
        "and RAM1.";
    const std::string build = PaneText(nwb::PaneKind::Build);
    EXPECT_NE(build.find(said), std::string::npos) << build;
    EXPECT_EQ(build.find("QLINK"), std::string::npos) << build;
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes.front().text, said);
    SaveScreenshot(window.get(), "new_project_space_the_linker_lacks");
    for (const std::string& load : LoadFiles()) EXPECT_FALSE(fs::exists(load)) << load;
}

// A project with no source, for two chips: F7 says there is nothing to link and makes no load
// file; F7 again runs nothing.
TEST_F(NewProjectChipsTest, AnEmptyProjectSaysThereIsNothingToLink) {
    for (const Chip& chip : {Chip{"OrvoD", "OrvoD", kMakersTools}, Chip{"OrvoB", "OrvoBTL", kMakersTools}}) {
        SCOPED_TRACE(chip.chip);
        const std::string workspace = folder + chip.chip + "/demo.nws";
        fs::create_directories(folder + chip.chip);
        if (Frame().IsProjectOpen()) Frame().OnCommand(res::ID_FILE_CLOSE_PROJECT);
        ASSERT_NO_FATAL_FAILURE(NewProject(chip, false, workspace));
        for (int press = 0; press < 2; ++press) {
            ASSERT_NO_FATAL_FAILURE(BuildWithF7());
            const std::string build = PaneText(nwb::PaneKind::Build);
            EXPECT_EQ(build, "Nothing to link: the project has no source, object or library file.\n") << press;
            EXPECT_EQ(ToolSinceBuild(), "") << press;
            std::vector<std::string> made;
            for (const auto& entry : fs::directory_iterator(folder + chip.chip))
                if (entry.path().filename() != "demo.nws" && entry.path().extension() != ".wsp")
                    made.push_back(entry.path().filename().string());
            EXPECT_EQ(made, std::vector<std::string>{}) << press;
        }
        if (chip.chip == "OrvoD") SaveScreenshot(window.get(), "new_project_nothing_to_link");
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    }
}

}  // namespace
}  // namespace chipstest
