#include <gtest/gtest.h>

#include <fstream>

#include "common/scratch_folder.h"
#include "ide/shell/file_type_groups.h"
#include "platform/ini_file.h"

namespace {

using nwb::FileTypeEntry;
using nwb::FileTypeGroup;

TEST(FileTypeGroups, ParseStoredValues) {
    struct Case {
        const char* value;
        FileTypeGroup want;
    } cases[] = {
        {"Web Pages(*.htm;*.html), Images(*.gif;*.jpg)", {{"Web Pages", "*.htm;*.html"}, {"Images", "*.gif;*.jpg"}}},
        {"", {}},
        {"no parentheses", {}},
        // A name without its closing ")" keeps the entries before it.
        {"A(*.a), B(*.b", {{"A", "*.a"}}},
        // Names are trimmed of tabs, commas and blanks; patterns are kept as they are.
        {" \t,Pages( *.htm ; *.x ),", {{"Pages", " *.htm ; *.x "}}},
        // Without a comma after ")" the list ends there.
        {"A(*.a) B(*.b)", {{"A", "*.a"}}},
        {"(*.a), Named(*.n)", {{"", "*.a"}, {"Named", "*.n"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(nwb::ParseFileTypeGroup(c.value), c.want) << c.value;
}

TEST(FileTypeGroups, SaveAndLoadThroughTheIniFile) {
    ScratchFolder scratch("types-");
    const std::string ini = (scratch.path() / "nwb.ini").string();
    std::ofstream(ini) << "[FILE TYPES]\nWEB=Web Pages(*.htm;*.html)\nOTHER=Docs(*.txt)\n";
    nwb::NrFileTypeGroups groups;
    groups.LoadFileTypeGroups(ini);
    EXPECT_EQ(groups.Group(nwb::kWebGroup), (FileTypeGroup{{"Web Pages", "*.htm;*.html"}}));
    EXPECT_EQ(groups.Group(nwb::kOtherGroup), (FileTypeGroup{{"Docs", "*.txt"}}));

    groups.Group(nwb::kWebGroup).push_back({"Images", "*.gif;*.jpg"});
    groups.Group(nwb::kOtherGroup).clear();  // the user deleted every group of the folder
    ASSERT_TRUE(groups.SaveFileTypeGroups(ini));
    std::string value;
    platform::NrIniFile file(ini);
    file.GetString("FILE TYPES", "WEB", "", value);
    EXPECT_EQ(value, "Web Pages(*.htm;*.html), Images(*.gif;*.jpg)");

    nwb::NrFileTypeGroups again;
    again.Group(nwb::kOtherGroup).push_back({"stale", "*.s"});
    again.LoadFileTypeGroups(ini);
    EXPECT_EQ(again.Group(nwb::kWebGroup), groups.Group(nwb::kWebGroup));
    EXPECT_TRUE(again.Group(nwb::kOtherGroup).empty());  // the emptied group does not come back
}

TEST(FileTypeGroups, KnownFileTypeLooksOnlyAtTheWebGroup) {
    nwb::NrFileTypeGroups groups;
    groups.Group(nwb::kWebGroup) = {{"Web Pages", "*.htm;*.html"}, {"Images", " *.GIF ; *.jpg;"}};
    groups.Group(nwb::kOtherGroup) = {{"Docs", "*.txt"}};
    struct Case {
        const char* path;
        bool want;
    } cases[] = {
        {"/p/index.html", true}, {"/p/index.htm", true}, {"/p/INDEX.HTM", true},
        {"/p/defs.h", false},     // .h is inside .htm but is not the whole extension
        {"/p/logo.gif", true},    // items trimmed, compared without case
        {"/p/a.jpg", true},
        {"/p/notes.txt", false},  // the other group does not count
        {"/p/Makefile", false},   // no extension, even with an empty last item
        {"/p.d/readme", false},   // a dot in the folder is no extension
        {"/p/a.ht", false},
    };
    for (const auto& c : cases) EXPECT_EQ(groups.IsKnownFileType(c.path), c.want) << c.path;
}

}  // namespace
