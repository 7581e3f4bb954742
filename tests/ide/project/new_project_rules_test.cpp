/*
 * Checks the decisions behind creating a project: which workspace path is accepted, whether
 * startup files can be offered, how errors raised during an action reach the user, and which
 * option the memory model gives. The path tests work on real files in a scratch folder and answer
 * message boxes through a scripted user interface that records them. AcceptWorkspacePath is given
 * the typed path and rewrites it in place, so both its outcome and the resulting path are
 * compared.
 */
#include <filesystem>

#include "dialog_fixture.h"
#include "ide/project/new_project_rules.h"
#include "ide/project/project_dialogs.h"
#include "ide/res/strings.h"

namespace {

using nwb::MsgAnswer;
using nwb::MsgIcon;
using nwb::WorkspacePathCheck;
using nwbtest::DialogTest;
namespace fs = std::filesystem;

class NewProjectRulesTest : public DialogTest {};

TEST_F(NewProjectRulesTest, DefaultPathIsNonameInTheCurrentFolder) {
    EXPECT_EQ(nwb::DefaultWorkspacePath(), fs::current_path().string() + "/noname.nws");
}

// OK's path steps, each from a fresh folder: what the user typed (relative to
// the scratch folder, "\" allowed), the answer to an overwrite question, the
// outcome, the box shown (empty: none) and the path that results.
TEST_F(NewProjectRulesTest, WorkspacePathTable) {
    // The string contains a % where the project name goes. The my-proj row builds its expected box
    // by cutting the text at that character and putting the name in its place.
    const std::string invalidName = nwb::res::LoadString(nwb::res::IDS_INVALID_PROJECT_NAME);
    const std::string overwrite = nwb::res::LoadString(nwb::res::IDS_WORKSPACE_EXISTS_OVERWRITE);
    struct Case {
        std::string typed;
        MsgAnswer answer;
        WorkspacePathCheck outcome;
        std::string box;
        MsgIcon icon;
        std::string result;  // relative to the scratch folder
    } cases[] = {
        {"", MsgAnswer::Yes, WorkspacePathCheck::NoFileName, nwb::res::LoadString(nwb::res::IDS_PROJECT_FILE_NAME_INVALID),
         MsgIcon::Error, ""},
        {"sub/", MsgAnswer::Yes, WorkspacePathCheck::NoFileName,
         nwb::res::LoadString(nwb::res::IDS_PROJECT_FILE_NAME_INVALID), MsgIcon::Error, ""},
        {"my-proj", MsgAnswer::Yes, WorkspacePathCheck::InvalidName,
         invalidName.substr(0, invalidName.find('%')) + "my-proj" + invalidName.substr(invalidName.find('%') + 1),
         MsgIcon::Error, ""},
        {"my proj", MsgAnswer::Yes, WorkspacePathCheck::Accepted, "", MsgIcon::None, "my proj.nws"},
        {"work\\deep\\demo", MsgAnswer::Yes, WorkspacePathCheck::Accepted, "", MsgIcon::None, "work/deep/demo.nws"},
        {"demo.prj", MsgAnswer::Yes, WorkspacePathCheck::Accepted, "", MsgIcon::None, "demo.prj"},
        {"old", MsgAnswer::Yes, WorkspacePathCheck::Accepted, overwrite, MsgIcon::Question, "old.nws"},
        {"old.nws", MsgAnswer::No, WorkspacePathCheck::NotOverwritten, overwrite, MsgIcon::Question, "old.nws"},
        {"plain.txt/demo", MsgAnswer::Yes, WorkspacePathCheck::FolderFailed,
         nwb::res::LoadString(nwb::res::IDS_INVALID_PATH), MsgIcon::Error, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The distance of the row from the start of the array is its index, giving case0/, case1/
        // and so on. This needs the loop variable to be a reference into the array, not a copy.
        const std::string base = dir_ + "case" + std::to_string(&c - cases) + "/";
        nwbtest::WriteFile(base + "old.nws", "x");
        // A plain file stands where the row plain.txt/demo needs a folder, so creating that folder
        // must fail.
        nwbtest::WriteFile(base + "plain.txt", "x");
        ui_.boxes.clear();
        ui_.answers = {c.answer};
        std::string path = c.typed.empty() ? base : base + c.typed;
        EXPECT_EQ(nwb::AcceptWorkspacePath(path, ui_), c.outcome);
        if (c.box.empty()) {
            EXPECT_TRUE(ui_.boxes.empty());
        } else {
            ASSERT_EQ(ui_.boxes.size(), 1u);
            EXPECT_EQ(ui_.boxes[0].text, c.box);
            EXPECT_EQ(ui_.boxes[0].icon, c.icon);
        }
        // A path is also expected when the user declines to overwrite. Rows with an empty result
        // leave the path unchecked.
        if (!c.result.empty()) {
            EXPECT_EQ(path, base + c.result);
            EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
        }
    }
    // A refused name creates no folder.
    std::string refused = dir_ + "never/made-here";
    // The hyphen makes the name invalid. The name has to be checked before folders are made, or a
    // refused path would leave the folder behind.
    EXPECT_EQ(nwb::AcceptWorkspacePath(refused, ui_), WorkspacePathCheck::InvalidName);
    EXPECT_FALSE(fs::exists(dir_ + "never"));
}

// The startup-files box: only outside target mode, not for OTP only, and only
// for a family with a C compiler library.
TEST_F(NewProjectRulesTest, StartupFilesRule) {
    // The first row meets every condition, and later rows break one: the OTP-only type, target
    // mode, or a chip without a library. An empty or unknown chip name must give false as well.
    struct Case {
        bool targetMode;
        int32_t type;
        const char* chip;
        bool available;
    } cases[] = {
        {false, nwb::kProjectApp, "OrvoNB", true},  {false, nwb::kProjectLib, "OrvoNA", true},
        {false, nwb::kProjectOtpOnly, "OrvoNB", false}, {true, nwb::kProjectApp, "OrvoNB", false},
        {false, nwb::kProjectApp, "OrvoBTL", false}, {false, nwb::kProjectApp, "", false},
        {false, nwb::kProjectApp, "NoSuchChip", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.chip) + " type " + std::to_string(c.type));
        EXPECT_EQ(nwb::StartupFilesAvailable(db_, c.targetMode, c.type, c.chip), c.available);
    }
}

TEST(RunReportedTest, StoreErrorsShowTheirTextAndProjectErrorsAreDropped) {
    nwbtest::ScriptedUi ui;
    EXPECT_TRUE(nwb::RunReported(ui, [] {}));
    EXPECT_FALSE(nwb::RunReported(ui, [] { throw nwb::DbError("no such table: Families"); }));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "no such table: Families");
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Warning);
    // Code 45 is the fatal database error, and even that adds no box: the count stays at 1 from
    // the store error before it. The false result is the caller's sign that the action did not
    // finish.
    EXPECT_FALSE(nwb::RunReported(ui, [] { throw nwb::NrErrorHandling(45u); }));
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST(MemoryModelStateTest, SmallGivesMsLargeGivesMl) {
    nwb::MemoryModelState state;
    // A new state starts with the small model, so -Ms is the default option.
    EXPECT_STREQ(state.Option(), "-Ms");
    state.smallModel = false;
    EXPECT_STREQ(state.Option(), "-Ml");
}

}  // namespace
