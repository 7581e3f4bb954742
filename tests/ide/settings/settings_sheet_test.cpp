// The settings sheet's model: its tree items, its tree selections, its
// remembered tab and page swap, and its own copies of the project's lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ide/settings/compiler_pages.h"
#include "ide/settings/linker_pages.h"
#include "ide/settings/settings_sheet.h"

namespace nwb {
namespace {

// A compiler driver that records the sheet's selections.
class SelectionCompiler final : public NrCommonCompiler {
public:
    void SelectSettingsItem(int position, int projectFlag) override { selections.emplace_back(position, projectFlag); }
    std::vector<std::pair<int, int>> selections;

    void AddPropertyPages(CompilerSettingsSheet&) override {}
    int CompileFile(const TARGETINFO&, const std::string&, const std::string&, const std::string&, const SourceOptions&,
                    const std::vector<APPSINFO>&, const std::vector<std::string>&) override {
        return 0;
    }
    OutputRecord OutputRecordOf(const TARGETINFO&, const std::string&, const NrSourceFileNode&) override {
        return OutputRecord::NotKept;
    }
    void AddBuiltFiles(const NrProject&, BuiltFiles&) override {}
    void BuildSwitchList(OptionList*) override {}
    void SetDefaults() override {}
    void PagesToSettings() override {}
    int SettingsToPages() override { return 1; }
    void SetDebugDefaults() override {}
    std::string* GetIncludeDirs() override { return &dirs; }
    void SetIncludeDirs(std::string text) override { dirs = std::move(text); }
    void ParseOptionString(const std::string&, OptionList&) override {}
    void ParseSwitchList(const OptionList&) override {}
    std::string dirs;
};

// A compiler page state the sheet only points at.
using StandInPage = CompilerPageState<OrvoNCompilerOptions>;

SRCFILEINFO Entry(const std::string& path) {
    SRCFILEINFO e;
    e.path = path;
    return e;
}

TEST(SettingsSheet, TreeListsCSourcesAndSelectsTheFirstEqualEntry) {
    CSettingsSheet sheet;
    StandInPage page;
    SelectionCompiler compiler;
    sheet.AddPage(page);
    sheet.SetCompiler(&compiler);
    sheet.SetSourceFiles({Entry("a.C"), Entry("b.Cpp"), Entry("c.c.bak"), Entry("d.asm"), Entry("sub/e.cxx"),
                          Entry("a.C"), Entry("noext")},
                         nullptr, nullptr);
    EXPECT_EQ(sheet.TreeItems("/p/demo.nws"),
              (std::vector<std::string>{"/p/demo.nws", "a.C", "b.Cpp", "sub/e.cxx", "a.C"}));

    sheet.SelectTreeItem(0, "/p/demo.nws");
    sheet.SelectTreeItem(4, "a.C");      // the second a.C selects the first entry
    sheet.SelectTreeItem(2, "B.cpp");    // compared with regard to case: nothing
    EXPECT_EQ(compiler.selections, (std::vector<std::pair<int, int>>{{-1, 1}, {0, 0}}));

    // Off tab 0, or without a compiler driver, selections are ignored.
    sheet.OnTabChanged(1);
    sheet.SelectTreeItem(1, "a.C");
    sheet.OnTabChanged(0);
    sheet.SetCompiler(nullptr);
    sheet.SelectTreeItem(1, "a.C");
    EXPECT_EQ(compiler.selections.size(), 2u);

    // Only assembly sources: the root alone.
    sheet.SetSourceFiles({Entry("x.s"), Entry("y.h")}, nullptr, nullptr);
    EXPECT_EQ(sheet.TreeItems("w"), std::vector<std::string>{"w"});
}

TEST(SettingsSheet, RememberedTabPaneAndPageSwap) {
    CSettingsSheet sheet;
    StandInPage compilerPage;
    LinkerPages linker;
    sheet.AddPage(compilerPage);
    SheetPage assembler;
    assembler.kind = SheetPageKind::Assembler;
    sheet.AddPage(assembler);
    SheetPage lnk;
    lnk.kind = SheetPageKind::Linker;
    lnk.linker = &linker;
    sheet.AddPage(lnk);

    EXPECT_TRUE(sheet.PaneShown(0));
    EXPECT_FALSE(sheet.PaneShown(1));
    sheet.OnTabChanged(2);
    EXPECT_EQ(sheet.RememberedIndex(), 2);

    // The swap replaces the active entry and asks for a rebuild; the tab stays.
    SheetPage copies = lnk;
    copies.category = kLnkCopies;
    sheet.ReplaceActivePage(copies);
    sheet.PostRebuild();
    EXPECT_TRUE(sheet.TakeRebuildRequest());
    EXPECT_FALSE(sheet.TakeRebuildRequest());
    EXPECT_EQ(sheet.Pages()[2].category, kLnkCopies);
    EXPECT_EQ(sheet.ActiveIndex(), 2);

    // An active index past the list changes nothing.
    sheet.SetActiveIndex(5);
    sheet.ReplaceActivePage(assembler);
    EXPECT_EQ(sheet.Pages()[2].category, kLnkCopies);

    // Fewer pages next time: the last tab opens.
    sheet.RemoveAllPages();
    sheet.AddPage(assembler);
    EXPECT_EQ(sheet.OpeningIndex(), 0);
    sheet.AddPage(lnk);
    EXPECT_EQ(sheet.OpeningIndex(), 1);
    // Without the compiler's page on tab 0 the pane never shows.
    EXPECT_FALSE(sheet.PaneShown(0));
}

TEST(SettingsSheet, CopiesAreTheSheetsOwn) {
    OptionList cOptions{"-g"}, second{"x"};
    std::vector<SRCFILEINFO> files{Entry("a.c")};
    files[0].options.ccAdd = std::make_shared<OptionList>(OptionList{"-O2"});
    CSettingsSheet sheet;
    sheet.SetSourceFiles(files, &cOptions, &second);
    sheet.FileSettings()[0].options.ccAdd->push_back("-W");
    sheet.CSwitchList().push_back("-V");
    EXPECT_EQ(*files[0].options.ccAdd, OptionList{"-O2"});
    EXPECT_EQ(cOptions, OptionList{"-g"});
    EXPECT_EQ(sheet.FileSettings()[0].options.ccSub, nullptr);
    EXPECT_EQ(*sheet.OptionLists()[1], OptionList{"x"});
}

}  // namespace
}  // namespace nwb
