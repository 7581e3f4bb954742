// The Options sheet's page states over a real profile file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/file_size_limit.h"
#include "common/ordinary_user.h"
#include "common/scratch_folder.h"
#include "fakes.h"
#include "ide/shell/editor_options.h"
#include "ide/shell/file_types_page.h"
#include "ide/shell/nwb_app.h"
#include "ide/shell/settings_write_failures.h"

namespace {

using nwb::NrEditorPageState;
using nwb::NrFileTypesPageState;

// Gives an empty string when the file cannot be opened, so a comparison with earlier text also
// fails if the file has gone.
std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own profile file, seeded as at start-up. scratch is declared before profile
// because the profile's path is built from scratch.path(), and members are constructed in
// declaration order.
class OptionsTest : public ::testing::Test {
protected:
    OptionsTest() : scratch("nwb-options-"), profile((scratch.path() / "nwb.ini").string()) {
        nwb::WriteEditorDefaults(profile);
    }
    ScratchFolder scratch;
    platform::ProfileStore profile;
};

TEST_F(OptionsTest, FreshProfileShowsAsmKindWithPageDefaults) {
    NrEditorPageState page;
    page.Init(profile);
    EXPECT_EQ(page.kind, 0);
    EXPECT_EQ(page.edit.tabSize, 4);
    EXPECT_EQ(page.edit.keepTabs, 1);  // "Insert &Tabs"
    EXPECT_EQ(page.edit.showTabs, 0);
    EXPECT_EQ(page.edit.colours.keyword, "0,0,192");
    EXPECT_EQ(page.headerKind, 0);  // start-up wrote 0: ".h" files are C
    // Without the start-up's values the page writes the kind and takes ".h" as assembly.
    platform::ProfileStore empty((scratch.path() / "empty.ini").string());
    NrEditorPageState fresh;
    fresh.Init(empty);
    EXPECT_EQ(fresh.headerKind, 1);
    // The fallback -1 tells a key that Init stored as 0 from a key that is missing.
    EXPECT_EQ(empty.GetInt("Editor", "CurrentTypeFileIndex", -1), 0);
}

// An OK whose values the profile cannot take keeps the old file whole and is
// said once, naming the file and the system's reason; the next OK of the
// session with the same cause says nothing more, a new cause is said again
// (a writable profile in a folder that takes no new file is written in place).
// The first row fails whoever runs it; the others only an ordinary user (the
// superuser ignores modes), run in a child that has become one.
TEST_F(OptionsTest, AnOkThatCannotBeWrittenIsSaidOnceWithItsCause) {
    namespace fs = std::filesystem;
    const fs::path folder = scratch.path();
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas in the table capture nothing, so the folder to
        // spoil is handed in.
        void (*spoil)(const fs::path& folder);
        const char* reason;  // "@" stands for the profile's folder; none: written
        bool ordinaryUser;
    };
    const Case cases[] = {
        {"no room for the text", [](const fs::path&) {}, "File too large", false},
        {"a read-only profile", [](const fs::path& f) { fs::permissions(f / "nwb.ini", fs::perms::owner_read); },
         "Permission denied", true},
        // The file itself is writable: it is written where it is, nothing to say but the new cause.
        {"an unwritable profile folder",
         [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec); }, nullptr, true},
    };
    // Taken once, before a row has touched the profile. Rows that expect a failure compare the
    // file with this text, so they stand before the folder row, whose saves succeed and change the
    // file.
    const std::string before = FileText(profile.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One row's whole session. Its outcome is folded into one string, the box texts each
        // followed by "|" and then the stored tab size, because the row may run in a child process
        // whose ui and failures this process cannot see.
        const auto attempt = [&] {
            shelltest::ScriptedUi ui;
            nwb::SettingsWriteFailures failures;
            // Optional, so that the size limit exists just in the row that runs as the present
            // user. It ends with the lambda, before the test restores modes and reads the file
            // back.
            std::optional<ScopedFileSizeLimit> noRoom;
            if (!c.ordinaryUser) noRoom.emplace(1);
            // Two OKs of the sheet: the editor page (Tab Size 4 -> 7) and the workspace page.
            for (int ok = 0; ok < 2; ++ok) {
                // The page states are built anew for each OK, as when the sheet is opened again,
                // while failures lives across both rounds. That shared object is what keeps the
                // second OK quiet.
                NrEditorPageState editor;
                editor.Init(profile);
                editor.TakeTabSize("7");
                nwb::NrWksPageState workspace;
                workspace.Init(profile);
                workspace.saveWorkspace = 1;
                // Both pages report under the same profile path. In a failing row that makes four
                // Add calls with one cause over the two rounds and two calls of Say, yet one box
                // is expected.
                if (std::string reason; !editor.Save(profile, &reason)) failures.Add(profile.Path(), reason);
                if (std::string reason; !workspace.Save(profile, &reason)) failures.Add(profile.Path(), reason);
                failures.Say(ui);
            }
            // Added in all rows, the writable one included, to show that a cause already said does
            // not silence a different one for the same file.
            failures.Add(profile.Path(), "another cause");
            failures.Say(ui);
            std::string seen;
            for (const auto& box : ui.boxes) seen += box.text + "|";
            return seen + std::to_string(profile.GetInt(nwb::kAsmFilesSection, "Tab Size", 4));
        };
        c.spoil(folder);
        const std::optional<std::string> seen = RunRow(c.ordinaryUser, folder, c.what, attempt);
        // The modes come back before the check for a missing outcome, so that a skipped row also
        // leaves a folder the next row can use and the scratch folder can be removed from.
        fs::permissions(folder, fs::perms::owner_all);
        fs::permissions(folder / "nwb.ini", fs::perms::owner_read | fs::perms::owner_write);
        // Without an outcome there is nothing to compare, and the row is passed over without
        // failing.
        if (!seen) continue;
        const std::string head = std::string(nwb::kSettingsNotSavedText) + "\n" + profile.Path() + ": ";
        if (c.reason == nullptr) {
            // Here both OKs were written, so the added cause is the one box and the tab size reads
            // 7.
            EXPECT_EQ(*seen, head + "another cause|7");
            continue;
        }
        std::string reason = c.reason;
        if (const size_t at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, folder.string());
        // Two boxes in order, the system's reason and then the added cause. The final 4 shows that
        // the refused 7 is not read back from the profile either.
        EXPECT_EQ(*seen, head + reason + "|" + head + "another cause|4");
        EXPECT_EQ(FileText(profile.Path()), before);
    }
}

TEST_F(OptionsTest, KindSwitchKeepsEditsAndOkWritesEveryKind) {
    NrEditorPageState page;
    page.Init(profile);
    // Kind 1 is the C files: the 8 typed while it is shown is read back below from kCFilesSection,
    // while the assembly section stays at 4.
    page.OnFileTypeChanged(1);
    // TakeTabSize answers with a message when it refuses the text, so an empty result means the
    // value was taken.
    ASSERT_FALSE(page.TakeTabSize("8"));
    page.OnFileTypeChanged(0);
    EXPECT_EQ(page.edit.tabSize, 4);
    page.OnFileTypeChanged(1);
    EXPECT_EQ(page.edit.tabSize, 8);
    page.headerKind = 1;
    page.Save(profile);

    const std::string text = FileText(profile.Path());
    // Kinds that were never shown or edited must be written too. The page was saved once, with
    // kind 1 selected, and all three sections are expected to hold the full set of keys.
    for (const char* section : {"Editor\\ASM Files", "Editor\\C Files", "Editor\\Default Files"})
        for (const char* key : {"Tab Size", "Keep Tabs", "Show Tabs", "Font Name", "Font Size", "Font Weight",
                                "Font Italic", "Font Bold", "Keyword", "Quote", "Comment", "Default Text",
                                "Background", "Chroma"})
            EXPECT_TRUE(profile.GetString(section, key).has_value()) << section << " " << key;
    EXPECT_NE(text.find("[Editor\\Default Files]"), std::string::npos);
    // The page stores the kind that was selected at OK, which is why the next Init opens on kind 1
    // with its tab size 8.
    EXPECT_EQ(profile.GetInt("Editor", "CurrentTypeFileIndex", -1), 1);
    EXPECT_EQ(profile.GetInt("Editor", "TreatHFileAsASM", -1), 1);
    // The buffer reads "Tab size", which finds the page's "Tab Size".
    EXPECT_EQ(nwb::ReadEditorSettings(profile, nwb::kCFilesSection).tabSize, 8);
    EXPECT_EQ(nwb::ReadEditorSettings(profile, nwb::kAsmFilesSection).tabSize, 4);
    // The next opening shows what was stored.
    NrEditorPageState again;
    again.Init(profile);
    EXPECT_EQ(again.kind, 1);
    EXPECT_EQ(again.edit.tabSize, 8);
}

// Blanks around the number are accepted, but the rest has to be digits as a whole: " 7 " passes
// and "4x" does not. Both limits, 1 and 64, belong to the range.
TEST_F(OptionsTest, TabSizeMustBeAWholeNumberFromOneTo64) {
    NrEditorPageState page;
    page.Init(profile);
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"1", true}, {"64", true}, {" 7 ", true}, {"0", false}, {"65", false}, {"", false}, {"4x", false}, {"-3", false}};
    for (const Case& c : cases) {
        // Set back for each row, so that a value accepted by the row before cannot pass for one
        // kept after a refusal.
        page.edit.tabSize = 4;
        auto message = page.TakeTabSize(c.text);
        EXPECT_EQ(!message.has_value(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(page.edit.tabSize, 4) << c.text;
        }
    }
}

TEST_F(OptionsTest, FontWeightsAndCancelledDialog) {
    NrEditorPageState page;
    page.Init(profile);
    // What the font dialog is opened with: face, size, weight and italic. Bold is no part of it
    // and is derived from the weight in ApplyFont.
    EXPECT_EQ(page.FontRequest(), (nwb::FontChoice{"Courier New", 9, 400, false}));
    // Weight 700 sets the bold flag, and the italic choice arrives as 1. The weight itself is kept
    // beside the flag, so 600 further down survives although it does not count as bold.
    page.ApplyFont({"Mono", 11, 700, true});
    EXPECT_EQ(page.edit.fontWeight, 700);
    EXPECT_EQ(page.edit.fontBold, 1);
    EXPECT_EQ(page.edit.fontItalic, 1);
    EXPECT_EQ(page.edit.fontSize, 11);
    page.ApplyFont({"Mono", 11, 600, false});
    EXPECT_EQ(page.edit.fontBold, 0);  // semibold is not bold
    page.Save(profile);
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Font Weight", 0), 600);
    EXPECT_EQ(profile.GetInt(nwb::kAsmFilesSection, "Font Bold", -1), 0);
    EXPECT_EQ(profile.GetString(nwb::kAsmFilesSection, "Font Name", ""), "Mono");
}

// A colour part above 255 wraps instead of being refused or held at 255: 300 - 256 = 44. The
// wrapped value is what StoreColours writes, so "300,0,0" comes back as "44,0,0".
TEST(ChromaState, ColoursLoadModulo256AndStoreAsText) {
    nwb::ColourRecord record;
    record.keyword = "300,0,0";
    record.background = "1,2,3";
    record.defaultText = "9,8,7";
    record.chroma = 0;
    nwb::CChromaState chroma;
    chroma.LoadColours(record);
    EXPECT_EQ(chroma.colours[nwb::CChromaState::Keywords], nwb::Rgb(44, 0, 0));
    // Asked for the background item, TextColour answers the default text colour 9,8,7, not the
    // background's own 1,2,3.
    EXPECT_EQ(chroma.TextColour(nwb::CChromaState::Background), nwb::Rgb(9, 8, 7));
    EXPECT_EQ(chroma.TextColour(nwb::CChromaState::Quotes), nwb::Rgb(255, 0, 0));
    nwb::ColourRecord out;
    // Starts at the opposite value, so that the 0 found at the end must have been written by
    // StoreColours.
    out.chroma = 1;
    chroma.StoreColours(out);
    EXPECT_EQ(out.keyword, "44,0,0");
    EXPECT_EQ(out.background, "1,2,3");
    EXPECT_EQ(out.chroma, 0);
}

TEST_F(OptionsTest, WorkspacePageReadsAndWritesItsValue) {
    nwb::NrWksPageState page;
    page.Init(profile);
    EXPECT_EQ(page.saveWorkspace, 0);
    page.saveWorkspace = 1;
    page.Save(profile);
    EXPECT_EQ(profile.GetInt("Workspace", "Save Workspace", 0), 1);
}

// ---- File Types ----

class FileTypesPageTest : public ::testing::Test {
protected:
    // The selected folder and group are static and outlive a page, so a test that ran earlier in
    // the process could leave another selection behind. They are cleared before RefreshGroups,
    // which shows the selected group's patterns.
    FileTypesPageTest() {
        NrFileTypesPageState::s_folder = 0;
        NrFileTypesPageState::s_group = 0;
        groups.Group(nwb::kWebGroup) = {{"Web Pages", "*.htm;*.html"}, {"Images", "*.gif;*.jpg"}};
        groups.Group(nwb::kOtherGroup) = {{"Docs", "*.txt"}};
        page.SetGroups(groups);
        page.RefreshGroups();
    }
    nwb::NrFileTypeGroups groups;
    NrFileTypesPageState page;
};

TEST(FileTypeChecks, PatternsAndNames) {
    struct Case {
        const char* patterns;
        const char* message;  // null: accepted
    } cases[] = {
        {"*.htm;*.html", nullptr},
        {"*.htm;", nullptr},  // an empty last item
        {"*.a; \t*.b", nullptr},
        {"", "Included file types can not be empty!"},
        {"*.a,*.b", "Types should be seperated by a semicolon, ';'"},
        {"*.(a)", "Types contain invalid characters"},
        {"*.a;[b]", "Types contain invalid characters"},
        {"*.htm;.html", ".html type should be prefixed by '*'"},
        {"*.htm;  x.y", "x.y type should be prefixed by '*'"},
    };
    for (const Case& c : cases) {
        // An empty result means accepted. Items are split at semicolons with blanks and tabs
        // before them ignored, so "*.htm;  x.y" is refused with a message that names just "x.y".
        auto failure = nwb::CheckPatterns(c.patterns);
        if (c.message) {
            EXPECT_EQ(failure.value_or("accepted"), c.message) << c.patterns;
        } else {
            EXPECT_FALSE(failure) << c.patterns << ": " << failure.value_or("");
        }
    }
    EXPECT_TRUE(nwb::IsValidGroupName("Sources 2"));
    for (const char* bad : {"", "a,b", "a;b", "a(b", "a)b", "a[b", "a]b"}) EXPECT_FALSE(nwb::IsValidGroupName(bad)) << bad;
    // The longest name accepted has 512 characters; one more is refused.
    EXPECT_TRUE(nwb::IsValidGroupName(std::string(512, 'n')));
    EXPECT_FALSE(nwb::IsValidGroupName(std::string(513, 'n')));
}

TEST_F(FileTypesPageTest, AddKeepsTypedPatternsAndRefusesCaseDuplicates) {
    page.patterns = "*.htm;*.html;*.shtml";
    page.StorePatterns();
    // The name is compared without regard to letter case, and the message repeats it as typed, not
    // as the list holds it.
    EXPECT_EQ(page.AddGroup("web pages").value_or(""), "File type 'web pages' is already in the list");
    ASSERT_FALSE(page.AddGroup("Scripts"));
    // The folder began with groups 0 and 1, so the new one is appended as 2 and selected, with an
    // empty pattern edit.
    EXPECT_EQ(page.Group(), 2);
    EXPECT_EQ(page.patterns, "");
    page.patterns = "*.js";
    // Changing the group first stores the edit for the group being left. "*.js" reaches "Scripts"
    // this way, without a call of StorePatterns.
    page.OnGroupChanged(0);
    EXPECT_EQ(page.patterns, "*.htm;*.html;*.shtml");
    nwb::NrFileTypeGroups back;
    page.GetGroups(back);
    EXPECT_EQ(back.Group(0)[2], (nwb::FileTypeEntry{"Scripts", "*.js"}));
    EXPECT_EQ(back.Group(1), groups.Group(1));
}

TEST_F(FileTypesPageTest, DeleteSelectsNextOrFirstAndEmptiesTheEdit) {
    page.OnGroupChanged(1);
    page.OnDelete();  // the last one: the first is selected
    EXPECT_EQ(page.Group(), 0);
    EXPECT_EQ(page.patterns, "*.htm;*.html");
    // With the last group gone the selection is -1, which is no valid index, and the pattern edit
    // is emptied and disabled.
    page.OnDelete();
    EXPECT_EQ(page.Group(), -1);
    EXPECT_FALSE(page.PatternsEnabled());
    EXPECT_EQ(page.patterns, "");
    page.OnDelete();  // nothing left: nothing happens
    EXPECT_TRUE(page.Groups().empty());
}

TEST_F(FileTypesPageTest, LeavingJumpsToTheFailingGroupOfTheOtherFolder) {
    page.OnFolderChanged(1);
    page.patterns = "txt";
    // Changing the folder stores the faulty "txt" without checking it; the check waits for
    // OnKillActive.
    page.OnFolderChanged(0);
    EXPECT_EQ(page.Folder(), 0);
    // The check covers both folders, not just the one shown, and on failure moves folder, group
    // and edit to the faulty entry so that it can be corrected there.
    EXPECT_EQ(page.OnKillActive().value_or(""), "txt type should be prefixed by '*'");
    EXPECT_EQ(page.Folder(), 1);
    EXPECT_EQ(page.Group(), 0);
    EXPECT_EQ(page.patterns, "txt");
    page.patterns = "*.txt";
    EXPECT_FALSE(page.OnKillActive());
    // A change of letter case alone is not stored.
    page.patterns = "*.TXT";
    EXPECT_FALSE(page.OnKillActive());
    nwb::NrFileTypeGroups back;
    page.GetGroups(back);
    EXPECT_EQ(back.Group(1)[0].patterns, "*.txt");
}

TEST_F(FileTypesPageTest, SelectionOutlivesThePageAndGroupsReadBack) {
    page.OnFolderChanged(0);
    page.OnGroupChanged(1);
    ScratchFolder scratch("nwb-filetypes-");
    const std::string ini = (scratch.path() / "nwb.ini").string();
    page.GetGroups(groups);
    ASSERT_TRUE(groups.SaveFileTypeGroups(ini));

    nwb::NrFileTypeGroups loaded;
    loaded.LoadFileTypeGroups(ini);
    // A second page that is told nothing of the first one's selection. It opens on group 1 because
    // the static members still hold it, not because the profile file does.
    NrFileTypesPageState next;
    next.SetGroups(loaded);
    next.RefreshGroups();
    EXPECT_EQ(next.Folder(), 0);
    EXPECT_EQ(next.Group(), 1);
    EXPECT_EQ(next.patterns, "*.gif;*.jpg");
    EXPECT_EQ(loaded.Group(1), (nwb::FileTypeGroup{{"Docs", "*.txt"}}));
}

}  // namespace
