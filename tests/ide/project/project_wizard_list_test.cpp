/*
 * Tests the way from the text of a settings file to the list of files a user picked from it.
 * ReadDefSettings parses the entries, LoadWizardTemplate reads them from disk and adds the folder
 * where each file was found, MarkSelected flags the checked names, and SelectedFiles turns the
 * flagged entries into paths. The same TWIZARDLIST entries pass through these steps, so the parser
 * tests also check that folder and selection are still empty after reading.
 */
#include <sstream>

#include "ide/project/project_wizard_list.h"
#include "ide/project/text_lines.h"
#include "project_fixture.h"

namespace {

using nwb::TFILELIST;
using nwb::TWIZARDLIST;

// Feeds the parser from memory, so these tests need neither a scratch folder nor a user interface.
std::vector<TWIZARDLIST> Read(const std::string& text) {
    std::istringstream in(text);
    return nwb::ReadDefSettings(in);
}

TEST(DefSettingsTest, EntriesOfEveryBlockInFileOrder) {
    // "USR=", the name, ".c;long": 259 characters, the longest line there may be.
    const std::string longName(248, 'n');
    const auto entries = Read(
        "[OTHER]\nDEF = outside.c;not in a block\n"
        "[DEF SETTINGS]\n"
        "DEF = startup.s ; Startup code \n"
        "; a comment line is ignored\n"
        "USR = main.c\n"
        "USR=" + longName + ".c;long\n"
        "#end\n"
        "DEF = after.c;between blocks\n"
        "  [DEF SETTINGS]  \n"
        "DEF = lib.lib;Library;with a semicolon\n"
        "USR = \n");  // the last block has no end line: read to the end of the file
    // The DEF lines before the first block and between the blocks yield nothing, and the comment
    // line is skipped, which leaves three entries from the first block and two from the second. It
    // must be an ASSERT, since the loop indexes expected by the entries' count.
    ASSERT_EQ(entries.size(), 5u);
    // Just the first semicolon separates name and description, so later ones stay in the text.
    // Without a semicolon the name doubles as description, as for main.c. Blanks around both parts
    // are cut off.
    struct Expected {
        std::string name, description;
        int32_t kind;
    } expected[] = {
        {"startup.s", "Startup code", TFILELIST::kDefault},
        {"main.c", "main.c", TFILELIST::kUser},
        {longName + ".c", "long", TFILELIST::kUser},
        {"lib.lib", "Library;with a semicolon", TFILELIST::kDefault},
        {"", "", TFILELIST::kUser},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].fileName, expected[i].name);
        EXPECT_EQ(entries[i].description, expected[i].description);
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        EXPECT_EQ(entries[i].selected, 0);
        EXPECT_EQ(entries[i].folder, "");
    }
}

// A line of more than 259 characters ends the reading: the entries before it are kept, none after.
TEST(DefSettingsTest, ALineLongerThan259CharactersEndsTheReading) {
    // 259 is the last accepted length and 260 the first refused one. The third value, 10,485,760
    // characters, shows that a line far beyond the limit ends the same way.
    for (const size_t length : {259u, 260u, 10u << 20}) {
        SCOPED_TRACE(length);
        // "USR = " takes 6 characters, so length - 6 letters make the whole line exactly the
        // wanted length, for example 253 letters for 259.
        const std::string line = "USR = " + std::string(length - 6, 'u');
        const auto entries = Read("[DEF SETTINGS]\nDEF = a.s\n" + line + "\nDEF = b.s\n#end\n");
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.fileName);
        if (length <= nwb::text::kMaxSettingsLine)
            EXPECT_EQ(names, (std::vector<std::string>{"a.s", std::string(length - 6, 'u'), "b.s"}));
        else
            EXPECT_EQ(names, std::vector<std::string>{"a.s"});
    }
}

class WizardTemplateTest : public ::testing::Test {
protected:
    WizardTemplateTest() : scratch_("nwbwiz") { install_ = scratch_.path().string() + "/install/"; }
    // Each call overwrites the same device.ini, so a returned path stands for the latest body and
    // has to be used before the next call.
    std::string Settings(const std::string& body) {
        const std::string path = scratch_.path().string() + "/device.ini";
        nwbtest::WriteFile(path, body);
        return path;
    }
    ScratchFolder scratch_;
    nwbtest::ScriptedUi ui_;
    std::string install_;
};

// A file is looked for in "Lib", then in "Sample"; neither leaves it without folder.
TEST_F(WizardTemplateTest, FoldersFromLibThenSample) {
    nwbtest::WriteFile(install_ + "Lib/x.c", "");
    nwbtest::WriteFile(install_ + "Sample/x.c", "");
    nwbtest::WriteFile(install_ + "Sample/y.c", "");
    const auto entries = nwb::LoadWizardTemplate(
        Settings("[DEF SETTINGS]\nDEF = x.c;both\nUSR = y.c;sample\nDEF = z.c;nowhere\n#end\n"), install_, ui_);
    // x.c lies in both folders and Lib wins, y.c is found in Sample alone, and z.c keeps an empty
    // folder without a message box.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].folder, install_ + "Lib/");
    EXPECT_EQ(entries[1].folder, install_ + "Sample/");
    EXPECT_EQ(entries[2].folder, "");
    EXPECT_TRUE(ui_.boxes.empty());
    // The install folder may come without its separator.
    const auto again = nwb::LoadWizardTemplate(Settings("[DEF SETTINGS]\nDEF = x.c\n#end\n"),
                                               install_.substr(0, install_.size() - 1), ui_);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].folder, install_ + "Lib/");
}

TEST_F(WizardTemplateTest, MissingSettingsFileIsReportedOnce) {
    const std::string missing = scratch_.path().string() + "/absent.ini";
    EXPECT_TRUE(nwb::LoadWizardTemplate(missing, install_, ui_).empty());
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text, "File " + missing + " not found!");
    EXPECT_EQ(ui_.boxes[0].icon, nwb::MsgIcon::Warning);
}

// OK: every entry named by a checked item is selected, twice-listed files
// both; the result keeps the entries' order with folder plus name and kind.
TEST(WizardSelectionTest, CheckedNamesToFileList) {
    std::vector<TWIZARDLIST> entries = {
        {"a.c", "", "/i/Lib/", 0, TFILELIST::kDefault},
        {"b.c", "", "/i/Sample/", 0, TFILELIST::kUser},
        {"a.c", "", "", 0, TFILELIST::kUser},
        {"c.lib", "", "/i/Lib/", 0, TFILELIST::kDefault},
    };
    // The empty selection is tried on a copy, so entries reaches the real selection below
    // unmarked.
    auto none = entries;
    nwb::MarkSelected(none, {});
    EXPECT_TRUE(nwb::SelectedFiles(none).empty());

    // The checked names are deliberately in another order than the entries, and one of them
    // matches nothing. The result follows the entries, and the unknown name is ignored.
    nwb::MarkSelected(entries, {"c.lib", "a.c", "unknown.c"});
    const auto files = nwb::SelectedFiles(entries);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, "/i/Lib/a.c");
    EXPECT_EQ(files[0].kind, TFILELIST::kDefault);
    // An entry without a folder gives its bare name, with no separator in front.
    EXPECT_EQ(files[1].path, "a.c");
    EXPECT_EQ(files[1].kind, TFILELIST::kUser);
    EXPECT_EQ(files[2].path, "/i/Lib/c.lib");
    EXPECT_EQ(entries[1].selected, 0);
}

}  // namespace
