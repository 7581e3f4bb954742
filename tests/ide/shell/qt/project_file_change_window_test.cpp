// The project file is kept as another program left it unless the user says to
// write over it: Save Project, Save All, Exit answered Yes and a settings OK
// then Save over a project file changed since it was read or last written ask
// first (reload, write over, cancel), and the check at focus says the change.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../fakes.h"
#include "../project_frame.h"
#include "ide/build/assembler_driver.h"
#include "ide/build/linker_driver.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/shell/project_commands.h"
#include "ide/shell/project_own_files.h"
#include "ide/shell/qt/child_frame.h"
#include "ide/shell/qt/edit_view.h"
#include "ide/shell/qt/source_documents.h"
#include "ide/shell/source_document.h"
#include "ide/views/debug_window_set.h"
#include "main_window_fixture.h"
#include "modal_helper.h"
#include "outside_writer.h"

namespace projectchange {
namespace {

namespace fs = std::filesystem;
namespace res = nwb::res;
using nwb::MsgAnswer;
using windowtest::Settle;

using outside::Change;
using outside::SetMtime;
using outside::Slurp;
using outside::Spill;

class ProjectFileChangeTest : public windowtest::MainWindowTest {
protected:
    ProjectFileChangeTest() : MainWindowTest("nwb-projchange-", {"qasm32.so", "qlink32.so", "pagegen", "norvanemcu.nvd"}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShowWindow());
        for (const char* name : {"mine.s", "your.s", "their.s", "ours.s"}) Spill(folder + name, "\tnop\n");
        // The other program's files, written by the project writer itself: one
        // with a source added, one of the same size naming another source.
        workspace = Write({"mine.s", "their.s"});
        added = Slurp(workspace);
        Write({"your.s"});
        sameSize = Slurp(workspace);
        Write({"mine.s"});
        original = Slurp(workspace);
        ASSERT_EQ(sameSize.size(), original.size());
        ASSERT_NE(sameSize, original);
    }
    std::string Write(const std::vector<std::string>& sources) {
        return shelltest::WriteTestWorkspace(ui, program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                             "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                 for (const std::string& s : sources) {
                                                     std::string file = folder + s;
                                                     p.AddFile(file);
                                                 }
                                             });
    }
    nwb::CMainFrame& Frame() { return window->Frame(); }
    void Command(unsigned id) {
        window->Commands().UpdateAll();
        QAction* action = window->Commands().Action(id);
        ASSERT_TRUE(action->isEnabled()) << id;
        action->trigger();
        Settle();
    }
    std::vector<std::string> ProjectSources() {
        std::vector<std::string> names;
        for (const auto& f : Frame().GetProject().GetFileSettings()) names.push_back(fs::path(f.path).filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string workspace, original, added, sameSize;
};

TEST_F(ProjectFileChangeTest, ASaveOverAChangedProjectFileAsksAndKeepsTheirFileUnlessToldToWriteOver) {
    enum class Save { SaveProject, SaveAll, ExitYes, SettingsOkThenSave };
    const struct {
        const char* name;
        Change change;
    } changes[] = {{"a source added", Change::Later},
                   {"a source added, an older time", Change::Older},
                   {"same size and time, another file renamed over it", Change::SameSizeAndTimeNewFile}};
    const struct {
        const char* name;
        Save save;
    } saves[] = {{"Save Project", Save::SaveProject},
                 {"Save All", Save::SaveAll},
                 {"Exit answered Yes", Save::ExitYes},
                 {"settings OK then Save Project", Save::SettingsOkThenSave}};
    const timespec readTime{1700000000, 500};
    for (const auto& change : changes) {
        for (const auto& save : saves) {
            for (const MsgAnswer answer : {MsgAnswer::Reload, MsgAnswer::WriteOver, MsgAnswer::Cancel}) {
                SCOPED_TRACE(std::string(change.name) + ", " + save.name + ", answered " +
                             (answer == MsgAnswer::Reload ? "Reload" : answer == MsgAnswer::WriteOver ? "Write Over" : "Cancel"));
                Spill(workspace, original);
                SetMtime(workspace, readTime);
                ASSERT_TRUE(Frame().OpenProject(workspace));
                // Our change to the project, made in the window.
                std::string ours = "ours.s";
                if (save.save == Save::SettingsOkThenSave) {
                    ours = "OURS_DEFINED";
                    onSheet = [&](nwb::qt::SettingsSheetWindow& sheet) {
                        ASSERT_NO_FATAL_FAILURE(windowtest::AssemblerCategory(sheet, nwb::kAsmPreprocessor));
                        auto* symbols = sheet.findChild<QLineEdit*>("232");
                        ASSERT_NE(symbols, nullptr);
                        symbols->setFocus();
                        QTest::keyClicks(symbols, QString::fromStdString(ours));
                        sheet.OkButton()->click();
                    };
                    ASSERT_NO_FATAL_FAILURE(OpenSettings());
                    onSheet = nullptr;
                } else {
                    ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + ours, true));
                }
                ASSERT_TRUE(Frame().GetProject().IsModified());

                const std::string& theirs = change.change == Change::SameSizeAndTimeNewFile ? sameSize : added;
                ASSERT_NO_FATAL_FAILURE(outside::WriteAsAnotherProgram(workspace, theirs, change.change, readTime));
                ui.boxes.clear();
                bool exited = false;
                switch (save.save) {
                case Save::SaveProject:
                case Save::SettingsOkThenSave:
                    ui.answers = {answer};
                    Command(res::ID_FILE_SAVE_PROJECT);
                    break;
                case Save::SaveAll:
                    ui.answers = {answer};
                    Command(res::ID_FILE_SAVE_ALL);
                    break;
                case Save::ExitYes:
                    ui.answers = {MsgAnswer::Yes, answer};
                    exited = Frame().CanExit();
                    break;
                }
                const size_t asked = save.save == Save::ExitYes ? 1 : 0;
                ASSERT_EQ(ui.boxes.size(), asked + 1);
                const auto& box = ui.boxes[asked];
                EXPECT_EQ(box.buttons, nwb::MsgButtons::ReloadWriteOverCancel);
                EXPECT_EQ(box.text.rfind(workspace + nwb::kProjectChangedBeforeSave, 0), 0u) << box.text;
                // What Reload drops is said.
                const char* drops =
                    save.save == Save::ExitYes ? nwb::kProjectReloadWhileClosing : nwb::kProjectReloadDropsUnsaved;
                EXPECT_NE(box.text.find(drops), std::string::npos) << box.text;

                if (answer == MsgAnswer::WriteOver) {
                    EXPECT_NE(Slurp(workspace).find(ours), std::string::npos);
                    EXPECT_EQ(exited, save.save == Save::ExitYes);
                } else {
                    EXPECT_EQ(Slurp(workspace), theirs);
                }
                if (save.save == Save::ExitYes) {
                    // Cancel keeps the program and the project as they were; the others close it.
                    EXPECT_EQ(exited, answer != MsgAnswer::Cancel);
                    EXPECT_EQ(Frame().IsProjectOpen(), answer == MsgAnswer::Cancel);
                } else if (answer == MsgAnswer::Reload) {
                    // The project is theirs now, with nothing left to save.
                    ASSERT_TRUE(Frame().IsProjectOpen());
                    EXPECT_FALSE(Frame().GetProject().IsModified());
                    const std::vector<std::string> expected = change.change == Change::SameSizeAndTimeNewFile
                                                                  ? std::vector<std::string>{"your.s"}
                                                                  : std::vector<std::string>{"mine.s", "their.s"};
                    EXPECT_EQ(ProjectSources(), expected);
                } else if (answer == MsgAnswer::Cancel) {
                    EXPECT_TRUE(Frame().GetProject().IsModified());
                } else {
                    EXPECT_FALSE(Frame().GetProject().IsModified());
                }
                // The file as it now stands is known: neither the check at focus nor the next save asks.
                if (Frame().IsProjectOpen()) {
                    const size_t before = ui.boxes.size();
                    Frame().CheckDocumentsOnDisk();
                    if (answer != MsgAnswer::Cancel) {
                        ui.answers.clear();
                        Command(res::ID_FILE_SAVE_PROJECT);
                    }
                    EXPECT_EQ(ui.boxes.size(), before);
                    Frame().GetProject().SetModified(0);
                    Command(res::ID_FILE_CLOSE_PROJECT);
                }
                ASSERT_FALSE(Frame().IsProjectOpen());
                ui.answers.clear();
            }
        }
    }
}

// The check at focus says a change of the project file once, naming what
// Reload drops; a change declined there is still asked about by the next save.
TEST_F(ProjectFileChangeTest, TheCheckAtFocusSaysAChangedProjectFileOnce) {
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "with unsaved changes" : "without changes");
        Spill(workspace, original);
        SetMtime(workspace, {1700000000, 0});
        ASSERT_TRUE(Frame().OpenProject(workspace));
        if (edited) {
            ASSERT_TRUE(Frame().ProjectCommands().AddFileToProject(folder + "ours.s", true));
        }
        Spill(workspace, added);
        SetMtime(workspace, {1700000000 - 60, 0});
        ui.boxes.clear();
        ui.answers = {MsgAnswer::No};
        Frame().CheckDocumentsOnDisk();
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text,
                  workspace + nwb::kProjectChangedOutside + (edited ? nwb::kProjectReloadLosesUnsaved : ""));
        EXPECT_EQ(ui.boxes[0].buttons, nwb::MsgButtons::YesNo);
        Frame().CheckDocumentsOnDisk();
        EXPECT_EQ(ui.boxes.size(), 1u);
        // Declined at focus, the change still stands between the save and their file.
        ui.answers = {MsgAnswer::Cancel};
        Command(res::ID_FILE_SAVE_PROJECT);
        ASSERT_EQ(ui.boxes.size(), 2u);
        EXPECT_EQ(ui.boxes[1].buttons, nwb::MsgButtons::ReloadWriteOverCancel);
        EXPECT_EQ(Slurp(workspace), added);
        // Changed again, Yes at focus opens the project from their file.
        Spill(workspace, sameSize);
        ui.answers = {MsgAnswer::Yes};
        Frame().CheckDocumentsOnDisk();
        ASSERT_EQ(ui.boxes.size(), 3u);
        ASSERT_TRUE(Frame().IsProjectOpen());
        EXPECT_EQ(ProjectSources(), std::vector<std::string>{"your.s"});
        EXPECT_FALSE(Frame().GetProject().IsModified());
        EXPECT_EQ(Slurp(workspace), sameSize);
        Command(res::ID_FILE_CLOSE_PROJECT);
        ASSERT_FALSE(Frame().IsProjectOpen());
    }
}


// The check at focus run while the project opens (from inside a box the open
// shows, as the focus coming back runs it) finds the file the project was read
// from: it asks nothing and opens nothing again.
TEST_F(ProjectFileChangeTest, TheCheckAtFocusDuringTheOpenAsksNothing) {
    Spill(folder + "gone.s", "\tnop\n");
    Write({"mine.s", "gone.s"});
    fs::remove(folder + "gone.s");
    ui.boxes.clear();
    int checks = 0;
    ui.onBox = [&](const std::string&) {
        ++checks;
        Frame().CheckDocumentsOnDisk();
    };
    ASSERT_TRUE(Frame().OpenProject(workspace));
    ui.onBox = nullptr;
    ASSERT_GE(checks, 1);
    for (const auto& box : ui.boxes) EXPECT_EQ(box.text.find(nwb::kProjectChangedOutside), std::string::npos) << box.text;
    EXPECT_EQ(ui.boxes.size(), static_cast<size_t>(checks));
}

// File > Save As of a source onto a file the open project keeps as its own,
// past the file dialog's own "replace it?": refused with what the file is,
// the file untouched, and the project opens again afterwards.
TEST_F(ProjectFileChangeTest, SaveAsOfASourceOntoTheProjectsOwnFilesIsRefusedNamingThem) {
    // A library project of the same folder: its build writes a library, not a load file.
    const std::string library = shelltest::WriteTestWorkspace(
        ui, program, folder, "util", {}, nwb::kProjectLib, "OrvoNB", "OrvoN Simulator", [&](nwb::NrProject& p) {
            std::string file = folder + "mine.s";
            p.AddFile(file);
        });
    const struct {
        const std::string& project;
        std::string path;
        const char* role;
    } targets[] = {
        {workspace, workspace, nwb::kOwnWorkspaceRole},
        {workspace, folder + "demo.ld", nwb::kOwnLoadFileRole},
        {workspace, nwb::LayoutFilePath(workspace), nwb::kOwnLayoutRole},
        {workspace, folder + "mine.o", nwb::kOwnObjectRole},
        {library, folder + "util.lib", nwb::kOwnLibraryRole},
        {library, library, nwb::kOwnWorkspaceRole},
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target.path);
        if (Frame().GetProject().GetWorkspacePath() != target.project) {
            ASSERT_TRUE(Frame().OpenProject(target.project));
        }
        if (!fs::exists(target.path)) Spill(target.path, "kept as it was\n");
        const std::string before = Slurp(target.path);
        ASSERT_TRUE(window->Documents().Open(folder + "mine.s"));
        auto* view = window->Documents().ActiveView();
        view->setFocus();
        QTest::keyClicks(view, "; ours");
        ui.boxes.clear();
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            // The dialog's own question about a file that is there: answered Yes.
            WhenShown<QMessageBox>([](QMessageBox* replace) { replace->button(QMessageBox::Yes)->click(); });
            ChooseInFileDialog(dialog, QString::fromStdString(target.path));
        });
        Command(res::ID_FILE_SAVE_AS);
        ASSERT_EQ(ui.boxes.size(), 1u);
        std::string said = nwb::kSaveOverProjectFileFormat;
        said.replace(said.find("%s"), 2, target.role);
        EXPECT_EQ(ui.boxes[0].text, target.path + said);
        EXPECT_EQ(Slurp(target.path), before);
        EXPECT_TRUE(window->Documents().IsModified(0));
        EXPECT_EQ(window->Documents().PathAt(0), folder + "mine.s");
        window->Documents().ActiveFrame()->Doc().SetModifiedFlag(false);
        window->Documents().Close(0);
        Settle();
    }
    // Each project's file is still its own: closed and opened again, it holds its source.
    for (const std::string& project : {workspace, library}) {
        SCOPED_TRACE(project);
        Command(res::ID_FILE_CLOSE_PROJECT);
        ui.boxes.clear();
        ASSERT_TRUE(Frame().OpenProject(project));
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_EQ(ProjectSources(), std::vector<std::string>{"mine.s"});
    }
}

// Save As onto any file the project's next build writes is refused, naming what
// the file is, whether it was built yet or not and however its folder is
// spelled (as given, through a link to the folder, with "..", through a link
// and ".."): objects, the C compiler's text, listings, the link's command file,
// the records, the map and symbol files, both load files of a link that writes
// two, a library project's library, and with absolute output both load files
// and the symbol file of an assembly that writes them. The project lies in a folder named with
// letters beyond ASCII.
TEST_F(ProjectFileChangeTest, SaveAsOntoAnyFileTheNextBuildWritesIsRefusedHoweverItIsSpelled) {
    const std::string home = folder + "Werkstück Ω/";
    fs::create_directories(home + "sub");
    Spill(home + "mine.s", "\tnop\n");
    Spill(home + "calc.c", "int calc;\n");
    const auto project = [&](const char* name, int32_t type, const char* chip = "OrvoNB",
                             const char* emulator = "OrvoN Simulator") {
        return shelltest::WriteTestWorkspace(ui, program, home, name, {}, type, chip, emulator,
                                             [&](nwb::NrProject& p) {
                                                 for (const char* source : {"mine.s", "calc.c"}) {
                                                     std::string file = home + source;
                                                     p.AddFile(file);
                                                 }
                                             });
    };
    fs::create_directory_symlink(home, folder + "to-home");
    fs::create_directory_symlink(home + "sub", folder + "to-sub");
    const struct {
        const char* name;
        std::string folder;
    } spellings[] = {{"as given", home},
                     {"through a link to its folder", folder + "to-home/"},
                     {"with ..", home + "sub/../"},
                     {"through a link and ..", folder + "to-sub/../"}};
    struct Built {
        const char* name;
        const char* role;
    };
    const Built sources[] = {
        {"mine.o", nwb::kOwnObjectRole},         {"mine.o.made", nwb::kOwnBuildRecordRole},
        {"mine.lst", nwb::kOwnListingRole},      {"calc.s", nwb::kOwnCompilerOutputRole},
        {"calc.s.made", nwb::kOwnBuildRecordRole}, {"calc.o", nwb::kOwnObjectRole},
        {"calc.lst", nwb::kOwnListingRole},
    };
    const Built link[] = {
        {"demo.cmd", nwb::kOwnCommandFileRole}, {"demo.ld", nwb::kOwnLoadFileRole},
        {"demo.hex", nwb::kOwnLoadFileRole},    {"demo.ld.made", nwb::kOwnBuildRecordRole},
        {"demo.map", nwb::kOwnMapFileRole},     {"demo.sym", nwb::kOwnSymbolFileRole},
    };
    const Built library[] = {{"util.lib", nwb::kOwnLibraryRole}, {"util.lib.made", nwb::kOwnBuildRecordRole}};
    // Velk's absolute assembly writes two load files and the symbol file, named from the source.
    const Built absolute[] = {
        {"mine.hex", nwb::kOwnLoadFileRole}, {"mine.dat", nwb::kOwnLoadFileRole}, {"mine.sym", nwb::kOwnSymbolFileRole},
        {"calc.dat", nwb::kOwnLoadFileRole}, {"calc.sym", nwb::kOwnSymbolFileRole},
    };
    const struct {
        std::string workspace;
        std::vector<Built> files;
        bool absoluteOutput = false;
    } projects[] = {
        {project("demo", nwb::kProjectApp), [&] {
             std::vector<Built> all(std::begin(sources), std::end(sources));
             all.insert(all.end(), std::begin(link), std::end(link));
             return all;
         }()},
        {project("util", nwb::kProjectLib), [&] {
             std::vector<Built> all(std::begin(sources), std::end(sources));
             all.insert(all.end(), std::begin(library), std::end(library));
             return all;
         }()},
        {project("velk", nwb::kProjectApp, "Velk", "Velk Simulator"), {std::begin(absolute), std::end(absolute)}, true},
    };
    for (const auto& p : projects) {
        SCOPED_TRACE(p.workspace);
        ASSERT_TRUE(Frame().OpenProject(p.workspace));
        // A link that writes both load files, its map and its symbol file; assemblies with listings.
        auto* linker = dynamic_cast<nwb::NrLinker*>(Frame().GetToolDrivers().GetLinker());
        auto* assembler = dynamic_cast<nwb::NrAssembler*>(Frame().GetToolDrivers().GetAssembler());
        ASSERT_NE(linker, nullptr);
        ASSERT_NE(assembler, nullptr);
        ASSERT_NE(Frame().GetToolDrivers().GetCompiler(), nullptr);
        linker->Settings().both = 1;
        linker->Settings().mapFile = 1;
        linker->Settings().debugInfo = 1;
        assembler->Settings().listingFile = 1;
        assembler->Settings().absoluteOutput = p.absoluteOutput;
        assembler->Settings().debugInfo = 1;
        ASSERT_TRUE(window->Documents().Open(home + "mine.s"));
        nwb::CNwbDoc& doc = window->Documents().ActiveFrame()->Doc();
        for (const bool built : {false, true}) {
            for (const Built& file : p.files) {
                const std::string real = home + file.name;
                for (const auto& spelling : spellings) {
                    SCOPED_TRACE(std::string(file.name) + ", " + spelling.name + (built ? ", built" : ", not built yet"));
                    if (built)
                        Spill(real, "built before\n");
                    else
                        fs::remove(real);
                    const std::string path = spelling.folder + file.name;
                    ui.boxes.clear();
                    EXPECT_FALSE(doc.DoSave(path, true));
                    ASSERT_EQ(ui.boxes.size(), 1u);
                    std::string said = nwb::kSaveOverProjectFileFormat;
                    said.replace(said.find("%s"), 2, file.role);
                    EXPECT_EQ(ui.boxes[0].text, path + said);
                    if (built)
                        EXPECT_EQ(Slurp(real), "built before\n");
                    else
                        EXPECT_FALSE(fs::exists(real));
                    EXPECT_EQ(doc.GetPathName(), home + "mine.s");
                }
            }
        }
        window->Documents().Close(0);
        Settle();
        Command(res::ID_FILE_CLOSE_PROJECT);
        ASSERT_FALSE(Frame().IsProjectOpen());
    }
}

}  // namespace
}  // namespace projectchange
