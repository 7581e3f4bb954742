// The project's files in the real main window: the project wizard with something other than a
// file at a template's name, a source that cannot be read (said once per opening, never at each
// activation, and Exit still closes), a project folder whose name is not valid UTF-8, and a source
// that would build the object of another source of the project.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "../project_frame.h"
#include "common/file_text.h"
#include "common/gui_events.h"
#include "common/screenshot.h"
#include "ide/res/commands.h"
#include "ide/shell/qt/file_dialog.h"
#include "ide/shell/qt/output_panes.h"
#include "modal_helper.h"
#include "window_rig.h"

namespace {

namespace fs = std::filesystem;
using windowtest::PumpUntil;
using windowtest::WindowRig;

constexpr const char* kUnreadable = "NWB can not find or open the following files:";

// The rig's boxes stay scripted; the list of unreadable files is the program's own dialog,
// counted, and closed as a user closes it.
struct ReadErrorCount {
    explicit ReadErrorCount(WindowRig& rig) {
        rig.ui.onBox = [this, &rig](const std::string& text) {
            if (text.rfind(kUnreadable, 0) != 0) return;
            ++shown;
            WhenShown<QDialog>([](QDialog* d) { d->reject(); });
            rig.ui.qt.ShowFileReadError(text);
        };
    }
    int shown = 0;
};

std::vector<std::string> Sources(WindowRig& rig) {
    std::vector<std::string> out;
    for (const auto& f : rig.window->Frame().GetProject().GetFileSettings()) out.push_back(f.path);
    return out;
}

// Project > Add to Project > Files..., then "Add All": the note under the dialog's buttons, as
// shown (empty when hidden).
QString AddAllNoting(WindowRig& rig, const char* screenshot) {
    QString unlisted;
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        auto* label = d->findChild<QLabel*>("unlisted");
        ASSERT_NE(label, nullptr);
        unlisted = label->isVisibleTo(d) ? label->text() : QString();
        SaveScreenshot(d, screenshot);
        d->findChild<QAbstractButton*>(QString::number(nwb::qt::CFileDlgEx::kAddAllId))->click();
    });
    rig.Trigger(nwb::res::ID_PROJECT_ADD_FILES);
    Settle();
    return unlisted;
}

// A source that is a folder, from a workspace written before the wizard refused one: its open
// says it once; the window coming back to the front, the focus moving and a build say nothing
// more than once each; File > Exit closes the window.
TEST(ProjectFilesWindow, AnUnreadableSourceIsSaidOnceAndExitCloses) {
    WindowRig rig("nwb-unreadable-source-");
    rig.ShowWindow();
    ReadErrorCount errors(rig);
    const std::string path =
        shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {"main.s", "orvon_startup.s"});
    fs::remove(rig.folder + "orvon_startup.s");
    fs::create_directory(rig.folder + "orvon_startup.s");
    std::ofstream(rig.folder + "orvon_startup.s/user.s") << "mine\n";
    rig.ui.boxes.clear();

    ASSERT_TRUE(rig.window->Frame().OpenProject(path));
    Settle();
    EXPECT_EQ(errors.shown, 1);
    // The window deactivated and activated again, and the focus moved about in it.
    for (int round = 0; round < 3; ++round) {
        rig.window->Output().setFocus();
        QApplication::setActiveWindow(nullptr);
        Settle();
        rig.window->activateWindow();
        QApplication::setActiveWindow(rig.window.get());
        Settle();
    }
    EXPECT_EQ(errors.shown, 1);
    rig.Trigger(nwb::res::ID_BUILD_BUILD);
    ASSERT_TRUE(PumpUntil([&] { return !rig.window->Frame().IsBuildRunning(); }));
    Settle();
    EXPECT_LE(errors.shown, 2);
    // The build says it in its pane.
    EXPECT_TRUE(rig.window->Output().Pane(nwb::PaneKind::Build)->toPlainText().contains(
        QString::fromStdString(rig.folder + "orvon_startup.s")));
    EXPECT_EQ(ReadAll(rig.folder + "orvon_startup.s/user.s"), "mine\n");

    rig.ui.answers = {nwb::MsgAnswer::No};  // the save question, if any
    rig.Trigger(nwb::res::ID_FILE_EXIT);
    ASSERT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); }));
    EXPECT_LE(errors.shown, 2);
}

// File > New Project for OrvoNB with the start-up files, both templates checked, in a folder
// that holds a folder named as the first template: no overwrite question, one box that says it
// is a folder, the folder and the user's file in it kept, the other template copied and the only
// template source; the project opens again without a file-reading box.
TEST(ProjectFilesWindow, NewProjectWithAFolderAtATemplatesName) {
    WindowRig rig("nwb-wizard-folder-");
    rig.ShowWindow();
    ReadErrorCount errors(rig);
    const std::string workspace = rig.folder + "demo.nws";
    const std::string startup = rig.folder + "orvon_startup.s";
    fs::create_directory(startup);
    std::ofstream(startup + "/user.s") << "mine\n";

    WhenShown<QDialog>([&](QDialog* d) {
        ChooseInComboBox(d, "1056", "OrvoN");
        ChooseInComboBox(d, "1057", "OrvoNB");
        ChooseInComboBox(d, "1200", "OrvoN Simulator");
        d->findChild<QLineEdit*>("1058")->setText(QString::fromStdString(workspace));
        auto* startupFiles = d->findChild<QCheckBox*>("1323");
        ASSERT_NE(startupFiles, nullptr);
        ASSERT_TRUE(startupFiles->isEnabled());
        startupFiles->setChecked(true);
        // Then the project wizard: both templates checked, OK.
        WhenShown<QDialog>([](QDialog* wizard) {
            ASSERT_EQ(wizard->windowTitle(), "NWB New Project");
            auto* list = wizard->findChild<QTreeWidget*>("1010");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->topLevelItemCount(), 2);
            for (int i = 0; i < list->topLevelItemCount(); ++i) list->topLevelItem(i)->setCheckState(0, Qt::Checked);
            wizard->findChild<QAbstractButton*>("1")->click();
        });
        d->findChild<QAbstractButton*>("1")->click();
    });
    rig.Trigger(nwb::res::ID_FILE_NEW_PROJECT);
    Settle();
    ASSERT_TRUE(rig.window->Frame().IsProjectOpen());
    std::vector<std::string> boxes;
    for (const auto& b : rig.ui.boxes) boxes.push_back(b.text);
    EXPECT_EQ(boxes, std::vector<std::string>{startup + " is a folder; the template was not copied"});
    EXPECT_EQ(Sources(rig), std::vector<std::string>{"orvon_main.s"});
    EXPECT_TRUE(fs::is_directory(startup));
    EXPECT_EQ(ReadAll(startup + "/user.s"), "mine\n");
    EXPECT_TRUE(fs::is_regular_file(rig.folder + "orvon_main.s"));

    ASSERT_TRUE(rig.window->Frame().ProjectCommands().CloseProject());
    ASSERT_TRUE(rig.window->Frame().OpenProject(workspace));
    Settle();
    EXPECT_EQ(errors.shown, 0);
    EXPECT_EQ(Sources(rig), std::vector<std::string>{"orvon_main.s"});
}

// A project folder whose name is not valid UTF-8 opens by its bytes, and "Add Files" names the
// file the toolkit cannot list; "Add All" adds it byte for byte.
TEST(ProjectFilesWindow, AFolderNameThatIsNotUtf8) {
    WindowRig rig("nwb-not-utf8-");
    rig.ShowWindow();
    const std::string folder = rig.folder + "proj\xff/";
    fs::create_directories(folder);
    const std::string path = shelltest::WriteTestWorkspace(rig.ui, rig.program, folder, "Demo", {"main.s"});
    std::ofstream(folder + "odd\xfe.s") << "; odd\n";
    rig.ui.boxes.clear();

    ASSERT_TRUE(rig.window->Frame().OpenProject(path));
    Settle();
    for (const auto& b : rig.ui.boxes) ADD_FAILURE() << b.text;
    EXPECT_EQ(rig.window->Frame().GetProject().GetWorkspacePath(), path);
    EXPECT_EQ(Sources(rig), std::vector<std::string>{"main.s"});

    // Add Files starts in the project folder: the name it cannot list is said under its buttons,
    // and Add All takes it.
    const QString unlisted = AddAllNoting(rig, "add_files_unlisted_names");
    // The folder itself cannot be shown by the toolkit: the note says so and names its files.
    EXPECT_TRUE(unlisted.contains("the folder name is not valid UTF-8")) << unlisted.toStdString();
    EXPECT_TRUE(unlisted.contains(QString::fromUtf8("odd\xef\xbf\xbd.s"))) << unlisted.toStdString();
    EXPECT_TRUE(unlisted.contains("main.s")) << unlisted.toStdString();
    EXPECT_EQ(Sources(rig), (std::vector<std::string>{"main.s", "odd\xfe.s"}));
    for (const auto& b : rig.ui.boxes) ADD_FAILURE() << b.text;

    // Saved and opened again, byte for byte.
    ASSERT_TRUE(rig.window->Frame().ProjectCommands().SaveProject());
    ASSERT_TRUE(rig.window->Frame().ProjectCommands().CloseProject());
    ASSERT_TRUE(rig.window->Frame().OpenProject(path));
    Settle();
    EXPECT_EQ(Sources(rig), (std::vector<std::string>{"main.s", "odd\xfe.s"}));
    for (const auto& b : rig.ui.boxes) ADD_FAILURE() << b.text;
}

// In a folder the toolkit can show, a file whose name is not valid UTF-8 is not in its list: the
// note under the buttons names it, and Add All adds it with the listed ones.
TEST(ProjectFilesWindow, AFileNameThatIsNotUtf8IsNamedAndAddAllAddsIt) {
    WindowRig rig("nwb-file-not-utf8-");
    rig.ShowWindow();
    const std::string path = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {"main.s"});
    std::ofstream(rig.folder + "odd\xfe.s") << "; odd\n";
    std::ofstream(rig.folder + "util.s") << "; util\n";
    ASSERT_TRUE(rig.window->Frame().OpenProject(path));
    Settle();
    rig.ui.boxes.clear();
    const QString unlisted = AddAllNoting(rig, "add_files_unlisted_file");
    EXPECT_EQ(unlisted, QString::fromUtf8("Not listed, as their names are not valid UTF-8 (\"Add All\" adds the files "
                                          "among them):\nodd\xef\xbf\xbd.s"));
    EXPECT_EQ(Sources(rig), (std::vector<std::string>{"main.s", "odd\xfe.s", "util.s"}));
    for (const auto& b : rig.ui.boxes) ADD_FAILURE() << b.text;
}

// Add Files, "Add All" beside a project that holds sub1/util.s: the util.s there would build the
// same util.o, and is refused with one box naming both files and the object; the other file is added.
TEST(ProjectFilesWindow, ASourceOfAnObjectTheProjectBuildsIsRefusedNamingBoth) {
    WindowRig rig("nwb-same-object-");
    rig.ShowWindow();
    fs::create_directories(rig.folder + "sub1");
    const std::string path = shelltest::WriteTestWorkspace(rig.ui, rig.program, rig.folder, "demo", {"sub1/util.s"});
    std::ofstream(rig.folder + "util.s") << "; util\n";
    std::ofstream(rig.folder + "main.s") << "; main\n";
    ASSERT_TRUE(rig.window->Frame().OpenProject(path));
    Settle();
    rig.ui.boxes.clear();
    AddAllNoting(rig, "add_files_same_object");
    EXPECT_EQ(Sources(rig), (std::vector<std::string>{"sub1/util.s", "main.s"}));
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    const std::string& said = rig.ui.boxes[0].text;
    EXPECT_EQ(said.rfind("This file cannot be added to the project", 0), 0u) << said;
    EXPECT_NE(said.find(rig.folder + "util.s\n" + rig.folder + "sub1/util.s\n" + rig.folder + "util.o"),
              std::string::npos)
        << said;
}

}  // namespace
