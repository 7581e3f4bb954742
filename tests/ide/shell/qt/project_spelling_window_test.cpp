// One project whatever the spelling of its path, through the real main window:
// a built project in a folder with a non-ASCII name, reached by "./demo",
// "../<folder>/demo.nws", a doubled separator or a linked folder from the
// command line, File > Open Project and the recent list, is the project it
// is: no moved-project question (the linked folder asks as it always has),
// its file byte for byte as it was and Build builds nothing. A move the user
// says Yes to that cannot be written is said, and the project stays open,
// unsaved.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../project_frame.h"
#include "ide/project/project.h"
#include "ide/res/commands.h"
#include "ide/res/strings.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/qt/main_window.h"
#include "modal_helper.h"
#include "window_rig.h"

namespace spelling {

namespace fs = std::filesystem;
using windowtest::PumpUntil;
using windowtest::WindowRig;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file of the folder but the workspace, with its modification time: what a build would touch.
std::map<std::string, fs::file_time_type> Outputs(const std::string& folder) {
    std::map<std::string, fs::file_time_type> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() != ".nws")
            out[entry.path().filename().string()] = entry.last_write_time();
    return out;
}

enum class WayIn { kCommandLine, kOpenProjectDialog, kRecentList };

const char* Named(WayIn way) {
    switch (way) {
        case WayIn::kCommandLine: return "command line";
        case WayIn::kOpenProjectDialog: return "File > Open Project";
        case WayIn::kRecentList: return "recent list";
    }
    return "";
}

class ProjectSpellingTest : public ::testing::Test {
protected:
    ProjectSpellingTest() : rig("nwb-spelling-") {}
    void SetUp() override {
        ASSERT_TRUE(rig.portSet);
        ASSERT_NO_FATAL_FAILURE(rig.ShowWindow());
        root = rig.scratch.path().string();
        folder = root + "/" + kFolderName + "/";
        fs::create_directories(folder);
        fs::create_directories(root + "/other");
        fs::create_directory_symlink(kFolderName, root + "/linked");
        fs::copy_file(fs::path(NV_SAMPLES_DIR) / "counter.s", folder + "counter.s");
        workspace = shelltest::WriteTestWorkspace(rig.ui, rig.program, folder, "demo", {}, nwb::kProjectApp, "OrvoNB",
                                                  "OrvoN Simulator", [&](nwb::NrProject& p) {
                                                      std::string source = folder + "counter.s";
                                                      p.AddFile(source);
                                                  });
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        ASSERT_NO_FATAL_FAILURE(Build());
        ASSERT_EQ(Window().Frame().Build().GetAssemblerErrorCount(), 0);
        ASSERT_NO_FATAL_FAILURE(Close());
        // A second build finds nothing to do: what the rows' builds are held to.
        ASSERT_TRUE(Window().Frame().OpenProject(workspace));
        const auto built = Outputs(folder);
        ASSERT_NO_FATAL_FAILURE(Build());
        ASSERT_EQ(Outputs(folder), built);
        ASSERT_NO_FATAL_FAILURE(Close());
    }
    void TearDown() override {
        if (app) Window().SetApplication(nullptr);
    }
    nwb::qt::MainWindow& Window() { return *rig.window; }

    void Build() {
        rig.Trigger(nwb::res::ID_BUILD_BUILD);
        ASSERT_TRUE(PumpUntil([&] { return !Window().Frame().IsBuildRunning(); }));
    }
    void Close() {
        rig.Trigger(nwb::res::ID_FILE_CLOSE_PROJECT);
        PumpUntil([] { return true; });
        ASSERT_FALSE(Window().Frame().IsProjectOpen());
    }
    // The project opened by `spelled` (relative to the folder `start`) the way the row names.
    void OpenBy(WayIn way, const std::string& start, const std::string& spelled) {
        const std::string absolute = spelled.front() == '/' ? spelled : start + "/" + spelled;
        switch (way) {
            case WayIn::kCommandLine: {
                // As the program takes its arguments, from the folder it was started in.
                const auto request = nwb::InterpretCommandLine({"nwb", spelled}, start);
                ASSERT_TRUE(request && request->project);
                Window().Frame().OpenProject(request->path);
                break;
            }
            case WayIn::kOpenProjectDialog:
                WhenShown<QFileDialog>([&](QFileDialog* dialog) {
                    dialog->setDirectory(QString::fromStdString(start));
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    ASSERT_NE(name, nullptr);
                    name->setText(QString::fromStdString(spelled));
                    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                    if (dialog->isVisible()) {
                        ADD_FAILURE() << "the file dialog did not take " << spelled;
                        dialog->reject();
                    }
                });
                rig.Trigger(nwb::res::ID_FILE_OPEN_PROJECT);
                break;
            case WayIn::kRecentList: {
                // An entry as a list written by hand or by an older build holds it: a workspace's name.
                const bool named = absolute.size() > 4 && absolute.compare(absolute.size() - 4, 4, ".nws") == 0;
                if (!app) {
                    app = std::make_unique<nwb::CNwbApp>(*rig.profile);
                    app->InitProfile();
                    Window().SetApplication(app.get());
                }
                app->GetRecentProjects()->Add(named ? absolute : absolute + ".nws");
                Window().UpdateRecentMenus();
                QMenu* file = Window().Commands().Menu("&File");
                ASSERT_NE(file, nullptr);
                QAction* first = file->findChild<QAction*>(QString("recent%1").arg(nwb::res::ID_RECENT_PROJECT_FIRST));
                ASSERT_NE(first, nullptr);
                first->trigger();
                break;
            }
        }
        PumpUntil([] { return true; });
    }

    static constexpr const char* kFolderName = "prøjekt-é";
    WindowRig rig;
    std::unique_ptr<nwb::CNwbApp> app;
    std::string root, folder, workspace;
};

TEST_F(ProjectSpellingTest, EverySpellingOpensTheProjectUnmovedAndUnbuilt) {
    struct Spelling {
        const char* name;
        std::string start;    // the folder the path is given from
        std::string spelled;  // as the user gives it
        bool linked;          // through a linked folder: taken for moved, as it always was
    };
    const Spelling spellings[] = {
        {"./demo", folder, "./demo", false},
        {"../folder/demo.nws", root + "/other", std::string("../") + kFolderName + "/demo.nws", false},
        {"doubled separator", root, folder + "/demo.nws", false},
        {"dot step and doubled separators", root, root + "//./" + kFolderName + "//demo.nws", false},
        {"linked folder", root, root + "/linked/demo.nws", true},
    };
    const std::string before = FileText(workspace);
    const auto built = Outputs(folder);
    for (WayIn way : {WayIn::kCommandLine, WayIn::kOpenProjectDialog, WayIn::kRecentList}) {
        for (const Spelling& s : spellings) {
            SCOPED_TRACE(std::string(Named(way)) + ", " + s.name);
            rig.ui.boxes.clear();
            // The linked folder's question is answered No: the project stays where its file says.
            rig.ui.answers.clear();
            if (s.linked) rig.ui.answers = {nwb::MsgAnswer::No};
            ASSERT_NO_FATAL_FAILURE(OpenBy(way, s.start, s.spelled));
            ASSERT_TRUE(Window().Frame().IsProjectOpen());
            const nwb::NrProject& project = Window().Frame().GetProject();
            if (s.linked) {
                ASSERT_EQ(rig.ui.boxes.size(), 1u);
                EXPECT_EQ(rig.ui.boxes[0].text, nwb::res::LoadString(nwb::res::IDS_PROJECT_MOVED));
                EXPECT_EQ(project.GetProjectFolder(), folder);
            } else {
                EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
                EXPECT_EQ(project.GetWorkspacePath(), workspace);
                EXPECT_EQ(project.GetProjectFolder(), folder);
                EXPECT_EQ(project.GetSourceFileNodes().front().path, folder + "counter.s");
            }
            EXPECT_FALSE(project.IsModified());
            EXPECT_EQ(FileText(workspace), before);
            ASSERT_NO_FATAL_FAILURE(Build());
            EXPECT_EQ(Outputs(folder), built);
            rig.ui.boxes.clear();
            ASSERT_NO_FATAL_FAILURE(Close());
            // Nothing to save: the close asks nothing and the file stays.
            EXPECT_TRUE(rig.ui.boxes.empty()) << rig.ui.boxes.front().text;
            EXPECT_EQ(FileText(workspace), before);
        }
    }
}

// Yes to the moved question in a folder so deep that the project file's path
// line cannot hold it: the reason is said once, the project is open in its new
// folder, and, the move unsaved, closing it asks.
TEST_F(ProjectSpellingTest, AMoveThatCannotBeWrittenIsSaidAndLeftUnsaved) {
    // The stored folder past the 259 characters of a workspace line ("PATH = " and the folder).
    std::string deep = root + "/" + std::string(120, 'd') + "/";
    deep += std::string(260 - deep.size(), 'e') + "/";
    fs::create_directories(deep);
    fs::copy(folder, deep);
    const std::string moved = deep + "demo.nws";
    const std::string before = FileText(moved);
    rig.ui.boxes.clear();
    rig.ui.answers = {nwb::MsgAnswer::Yes};
    ASSERT_TRUE(Window().Frame().OpenProject(moved));
    ASSERT_EQ(rig.ui.boxes.size(), 2u);
    EXPECT_EQ(rig.ui.boxes[0].text, nwb::res::LoadString(nwb::res::IDS_PROJECT_MOVED));
    EXPECT_EQ(rig.ui.boxes[1].text, moved +
                                        ": not saved: the value of PATH in [PRJ PATH] is too long for a workspace line." +
                                        nwb::NrProject::kMoveNotSavedText);
    const nwb::NrProject& project = Window().Frame().GetProject();
    EXPECT_EQ(project.GetProjectFolder(), deep);
    EXPECT_EQ(project.GetSourceFileNodes().front().path, deep + "counter.s");
    EXPECT_TRUE(project.IsModified());
    EXPECT_EQ(FileText(moved), before);

    rig.ui.boxes.clear();
    rig.ui.answers = {nwb::MsgAnswer::No};
    ASSERT_NO_FATAL_FAILURE(Close());
    ASSERT_EQ(rig.ui.boxes.size(), 1u);
    EXPECT_NE(rig.ui.boxes[0].text.find(nwb::res::LoadString(nwb::res::IDS_SAVE_CHANGES_PREFIX)), std::string::npos);
    EXPECT_EQ(FileText(moved), before);
}

}  // namespace spelling
