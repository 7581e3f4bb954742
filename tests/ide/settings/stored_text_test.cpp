// Every text field of every C compiler page with awkward texts: the page's own
// check keeps exactly the texts that come back from the workspace's stored form
// ("C = " lines, joined with "," and parsed again) as the page showed them
// (list entries joined with ","), and refuses the others naming the field. A file's deltas, one line
// each, bound its texts too. The assembler's two texts are bounded by their line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/project/common_compiler.h"
#include "ide/project/text_lines.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/assembler_page_rules.h"
#include "ide/settings/compiler_pages.h"
#include "ide/settings/compiler_switches.h"
#include "ide/settings/stored_text.h"
#include "ide/settings/xtensa_pages.h"

namespace nwb {
namespace {

OptionList everyTextSwitch() {
    return {"-g", "-V", "-D", "-I", "-Nbss", "-Ndata", "-Ntext", "-Ndatae", "-Nbsse", "-Nxbss", "-Nxdata", "-O0"};
}

std::string sixteenSymbols() {
    std::string text;
    for (int i = 0; i < 16; ++i) text += (i ? "," : "") + std::string("COUNTER_LIMIT_") + std::to_string(100 + i);
    return text;
}

// Quotes, separators, '=', '#', a macro, a blank, a 300-character text, many entries,
// a name the reader would take for a longer section's, and the line's bound.
std::vector<std::string> awkwardTexts() {
    return {"q\"a'b;c=d@e, f#g",
            "VER=\"1.0\",DEBUG=1",
            "inc \"a\" b",
            "a'b",
            "a;b",
            "a,b",
            "A=1",
            "a#b",
            "$(ROOT)/inc",
            "a b",
            std::string(300, 'x'),
            sixteenSymbols(),
            "e1",
            "E1",
            std::string(250, 'n'),
            std::string(253, 'n'),
            std::string(254, 'n')};
}

// The project's switches as the workspace keeps them and its reader gives them back:
// each a "C = " line (none longer than the reader takes), joined with ",", parsed again.
template <class Record>
bool storedAndRead(const OptionList& written, Record& read) {
    std::string joined;
    for (const std::string& s : written) {
        if (!wsf::FitsLine(wsf::kC, s)) return false;
        joined += std::string(text::Trim(s)) + ",";
    }
    Record scratch{};
    OptionList back;
    ParseOptionText(std::string(text::TrimRight(joined)), NrCommonCompiler::kDefaultSeparator, back, scratch);
    SetPlainDefaults(read);
    ReadSwitches(back, read);
    return true;
}

template <class Record>
void checkFamily(const char* family, std::vector<std::string>& wrong) {
    using Page = CompilerPageState<Record>;
    for (const CompilerControl<Record>& c : Page::Family().controls) {
        if (c.kind != CompilerControlKind::Edit) continue;
        for (const std::string& typed : awkwardTexts()) {
            const std::string where = std::string(family) + " " + std::to_string(c.id) + " with " + typed.substr(0, 24);
            OptionList supported = everyTextSwitch(), project;
            Record r{};
            SetPlainDefaults(r);
            Page page;
            page.SetProjectOptions(r, &supported, &project, 1);
            page.SetCategory(c.category);
            const std::optional<std::string> refusal = page.RefuseEdit(c.id, "", typed);
            page.EditText(c.id, typed, true);
            OptionList written;
            page.BuildSwitchList(written);
            // The field's own switches give its text as the page shows it again: the entries
            // joined with ",", a name without the blanks at its ends...
            std::string shown;
            for (const std::string& s : written)
                if (s.starts_with(c.item))
                    shown += (shown.empty() ? "" : ",") + std::string(text::Trim(s.substr(std::string(c.item).size())));
            // ... which must be what comes back through the workspace.
            Record read{};
            if (shown.empty()) wrong.push_back(where + ": not written");  // every text is one
            const bool comesBack = storedAndRead(written, read) && read.*c.text == shown;
            if (comesBack == refusal.has_value())
                wrong.push_back(where + (refusal ? ": refused though it comes back (" + *refusal + ")"
                                                 : ": kept though it comes back as " + read.*c.text));
            if (refusal && refusal->find(" cannot ") == std::string::npos)
                wrong.push_back(where + ": said " + *refusal);
        }
    }
}

TEST(StoredText, CompilerTextsAreKeptExactlyWhenTheyComeBackAndRefusedOtherwise) {
    std::vector<std::string> wrong;
    checkFamily<OrvoNCompilerOptions>("OrvoN", wrong);
    checkFamily<OrvoBCompilerOptions>("OrvoB", wrong);
    checkFamily<OrvoDCompilerOptions>("OrvoD", wrong);
    checkFamily<DalenACompilerOptions>("DalenA", wrong);
    checkFamily<VelkCompilerOptions>("Velk", wrong);
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

TEST(StoredText, RefusalsNameTheFieldAndTheReason) {
    OptionList supported = everyTextSwitch(), project;
    CompilerPageState<VelkCompilerOptions> velk;
    velk.SetProjectOptions(VelkCompilerOptions{}, &supported, &project, 1);
    velk.SetCategory(3);  // Preprocessor
    EXPECT_EQ(velk.RefuseEdit(1234, "", "VER=\"1.0\""),
              "Preprocessor definitions cannot hold a double quote (\"): the project could not keep it.");
    EXPECT_EQ(velk.RefuseEdit(1003, "", std::string(300, 'x')),
              "Additional include directories cannot hold an entry of more than 253 characters: a workspace line "
              "could not keep it.");
    EXPECT_TRUE(velk.RefuseEdit(1003, std::string(300, 'x'), std::string(301, 'x')));
    EXPECT_FALSE(velk.RefuseEdit(1003, std::string(300, 'x'), std::string(299, 'x')));
    velk.SetCategory(5);  // Section Name Generation
    EXPECT_EQ(velk.RefuseEdit(1357, "", "a,b"),
              "Changed Section name .ndata cannot hold the character ',': the project could not keep it.");
    EXPECT_EQ(velk.RefuseEdit(1357, "", "e1"),
              "Changed Section name .ndata cannot begin with the character 'e': the project would read it back as "
              "Changed Section name .ndatae.");
    EXPECT_EQ(velk.RefuseEdit(1356, "", std::string(300, 'x')),
              "Changed Section name .ptext cannot hold more than 249 characters: a workspace line could not keep it.");
    // An older project's value that cannot be kept stays editable: shortened, or changed elsewhere.
    EXPECT_FALSE(velk.RefuseEdit(1357, "a,b,c", "a,b"));
    EXPECT_FALSE(velk.RefuseEdit(1357, "a,b", "a,bc"));
    EXPECT_TRUE(velk.RefuseEdit(1357, "a,b", "a,,b"));
    EXPECT_FALSE(velk.RefuseEdit(1357, "e1", "e12"));
}

// In file mode the file's additions and its removals are one line each: a text whose
// switches would not fit there is refused; one that shortens them is kept.
TEST(StoredText, AFilesDeltasBoundItsTexts) {
    OptionList supported = everyTextSwitch(), project = {"-g"}, additions, removals;
    CompilerPageState<OrvoNCompilerOptions> page;
    OrvoNCompilerOptions r{};
    r.debugInfo = 1;
    page.SetProjectOptions(r, &supported, &project, 1);
    page.SetFileSwitchLists(&additions, &removals);
    page.SetOptions(r, &supported, 0);
    page.SetCategory(3);  // Preprocessor
    // 16 switches of 19 characters, joined by ", "
    const std::string many = sixteenSymbols();
    EXPECT_FALSE(page.RefuseEdit(1234, "", many.substr(0, 200)));
    EXPECT_EQ(page.RefuseEdit(1234, "", many),
              "Preprocessor definitions cannot hold this in one file: the switches the file adds would not fit on a "
              "workspace line.");
    // The same text stands in the project's own settings, a line per switch.
    page.SetOptions(r, &supported, 1);
    EXPECT_FALSE(page.RefuseEdit(1234, "", many));
}

TEST(StoredText, TheAssemblersTextsAreBoundedByTheirLine) {
    // "ASM = " and ' -d "' before the text, '"' after it.
    const std::size_t room = text::kMaxSettingsLine - 6 - 5 - 1;
    for (const AsmText which : {AsmText::Symbols, AsmText::IncludePath}) {
        EXPECT_FALSE(RefuseAsmText(which, "", std::string(room, 'x')));
        EXPECT_FALSE(RefuseAsmText(which, "", "q\"a'b;c=d@e, f#g $(X)"));
        EXPECT_TRUE(RefuseAsmText(which, "", std::string(room + 1, 'x')));
    }
    EXPECT_EQ(RefuseAsmText(AsmText::Symbols, "", sixteenSymbols()),
              "Symbols to Define cannot hold more than 247 characters: a workspace line could not keep it.");
    EXPECT_EQ(AsmSettingOfItem(" -I \"/inc\""), "Assembler > Preprocessor > Include Path");
    EXPECT_EQ(AsmSettingOfItem(" -l -g"), std::nullopt);
}

// The Xtensa compiler keeps each text between quotes, a quote in it doubled, on a "C = " line.
TEST(StoredText, TheXtensaCompilersTextsAreBoundedByTheirLineWithQuotesCountedTwice) {
    const std::size_t room = text::kMaxSettingsLine - 4 - 3 - 1;  // "C = ", '-D"', '"'
    for (const int edit : {kXtDefinesEdit, kXtIncludeDirsEdit, kXtExtraSwitchesEdit}) {
        EXPECT_FALSE(RefuseXtCompilerText(edit, "", std::string(room, 'x'))) << edit;
        EXPECT_FALSE(RefuseXtCompilerText(edit, "", "q\"a'b;c=d@e, f#g $(X)")) << edit;
        EXPECT_TRUE(RefuseXtCompilerText(edit, "", std::string(room - 1, 'x') + "\"")) << edit;
        EXPECT_FALSE(RefuseXtCompilerText(edit, std::string(300, 'x'), std::string(299, 'x'))) << edit;
    }
    EXPECT_EQ(RefuseXtCompilerText(kXtExtraSwitchesEdit, "", std::string(300, 'x')),
              "Extra switches cannot hold more than 251 characters: a workspace line could not keep it.");
    NrXTPropCompiler page;
    XtensaCompilerOptions options;
    options.includeDirs = std::string(240, 'i');
    page.SetOptions(&options);
    EXPECT_TRUE(page.OnIncludeFolderChosen("/opt/xtensa/include"));
    EXPECT_EQ(page.Options().includeDirs, options.includeDirs);
    EXPECT_EQ(XtSettingOfItem("-I\"/inc\""), "C Compile > Preprocessor > Additional include directories");
    EXPECT_EQ(XtSettingOfItem("-O2"), std::nullopt);
}

TEST(StoredText, ASwitchNamesItsPageCategoryAndField) {
    OptionList supported = everyTextSwitch(), project;
    CompilerPageState<VelkCompilerOptions> velk;
    EXPECT_EQ(velk.SettingOfSwitch("-DA=1"), "C Compiler > Preprocessor > Preprocessor definitions");
    EXPECT_EQ(velk.SettingOfSwitch("-Ndataex"), "C Compiler > Section Name Generation > Changed Section name .ndatae");
    EXPECT_EQ(velk.SettingOfSwitch("-Ndatax"), "C Compiler > Section Name Generation > Changed Section name .ndata");
    EXPECT_EQ(velk.SettingOfSwitch("-g"), std::nullopt);
    CompilerPageState<OrvoNCompilerOptions> orvoN;
    EXPECT_EQ(orvoN.SettingOfSwitch("-Nbssx"), "Compiler > Code Generation > Section name .BSS");
}

}  // namespace
}  // namespace nwb
