// The driver and the project-settings sheet: the page loaded from the
// sheet's lists, the project's edits kept when a file is selected, a file's
// edits kept in its own lists; and the driver base's merge and state words.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler_fixture.h"
#include "ide/settings/compiler_switches.h"

namespace nwb::test {
namespace {

using L = OptionList;

// A page that records what the driver hands it and edits like the real
// one: in file mode every edit rewrites the file's lists with the
// differences against the project's switches.
class FakePage : public CompilerPageState<OrvoDCompilerOptions> {
public:
    void GetOptions(OrvoDCompilerOptions& out) const override { out = record; }
    void SetOptions(const OrvoDCompilerOptions& r, const OptionList* s, int level) override {
        record = r, supported = s, projectLevel = level;
        calls.push_back("SetOptions " + std::to_string(level));
    }
    void SetProjectOptions(const OrvoDCompilerOptions& r, const OptionList* s, const OptionList* project,
                           int level) override {
        record = r, supported = s, projectSwitches = project, projectLevel = level;
        calls.push_back("SetProjectOptions " + std::to_string(level));
    }
    void SetFileSwitchLists(OptionList* add, OptionList* sub) override {
        additions = add, removals = sub;
        calls.push_back("SetFileSwitchLists");
    }
    void ShowCategory() override { calls.push_back("ShowCategory"); }

    template <class Change>
    void Edit(Change edit) {
        edit(record);
        if (projectLevel) return;
        L shown;
        BuildSwitches(record, *supported, shown);
        additions->clear();
        removals->clear();
        for (const auto& s : shown)
            if (std::find(projectSwitches->begin(), projectSwitches->end(), s) == projectSwitches->end())
                additions->push_back(s);
        for (const auto& s : *projectSwitches)
            if (std::find(shown.begin(), shown.end(), s) == shown.end()) removals->push_back(s);
    }

    OrvoDCompilerOptions record;
    const OptionList* supported = nullptr;
    const OptionList* projectSwitches = nullptr;
    OptionList* additions = nullptr;
    OptionList* removals = nullptr;
    int projectLevel = -1;
    std::vector<std::string> calls;
};

// The Settings command's copies: the project's switches and two files without lists.
struct Sheet {
    CompilerRig rig;
    FakePage page;
    L switches{"-g", "-O2"};
    std::vector<SRCFILEINFO> files{{"a.c", {}}, {"b.c", {}}};
    NrNorvaneCompilerOrvoD& driver = rig.orvoD;

    Sheet() {
        driver.SetSupportedSwitches(AllSwitches());
        driver.UsePage(page);
        driver.SetFileSettingsList(&files, &switches);
        EXPECT_EQ(driver.SettingsToPages(), 1);
    }
};

TEST(CompilerSheet, OpenCancelAndOkWithoutEdits) {
    Sheet s;
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"SetProjectOptions 1"}));
    EXPECT_EQ(s.page.record.debugInfo, 1);
    EXPECT_EQ(s.page.record.optimisationLevel, 2);
    EXPECT_EQ(s.page.projectSwitches, &s.switches);
    EXPECT_EQ(s.page.supported, &s.driver.GetSupportedSwitches());
    // Cancel: nothing reached the sheet's lists, let alone the project's.
    EXPECT_EQ(s.switches, (L{"-g", "-O2"}));
    s.driver.PagesToSettings();
    EXPECT_EQ(s.switches, (L{"-g", "-O2"}));

    // The list is rebuilt in the driver's order.
    s.switches = {"-O2", "-W", "-g"};
    s.driver.SettingsToPages();
    s.driver.PagesToSettings();
    EXPECT_EQ(s.switches, (L{"-g", "-O2", "-W"}));
}

TEST(CompilerSheet, AFilesEditStaysInItsListsWhenAnotherFileAndTheProjectAreShown) {
    Sheet s;
    s.page.calls.clear();
    s.driver.SelectSettingsItem(0, 0);
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"SetFileSwitchLists", "SetOptions 0", "ShowCategory"}));
    // A file without lists gets two empty ones, kept in the sheet's entry.
    ASSERT_TRUE(s.files[0].options.ccAdd && s.files[0].options.ccSub);
    EXPECT_TRUE(s.files[0].options.ccAdd->empty() && s.files[0].options.ccSub->empty());
    EXPECT_EQ(s.page.additions, s.files[0].options.ccAdd.get());
    EXPECT_EQ(s.page.removals, s.files[0].options.ccSub.get());

    s.page.Edit([](OrvoDCompilerOptions& r) { r.optimisationLevel = 3; });
    EXPECT_EQ(*s.files[0].options.ccAdd, L{"-O3"});
    EXPECT_EQ(*s.files[0].options.ccSub, L{"-O2"});
    // OK while the first file is shown: the project's switches stay.
    s.driver.PagesToSettings();
    EXPECT_EQ(s.switches, (L{"-g", "-O2"}));

    s.driver.SelectSettingsItem(1, 0);
    EXPECT_EQ(s.page.record.optimisationLevel, 2);
    EXPECT_EQ(s.page.additions, s.files[1].options.ccAdd.get());
    EXPECT_EQ(*s.files[0].options.ccAdd, L{"-O3"});

    s.driver.SelectSettingsItem(0, 1);
    EXPECT_EQ(s.page.projectLevel, 1);
    EXPECT_EQ(s.page.record.optimisationLevel, 2);
    EXPECT_EQ(s.driver.GetSheetSelection(), 0);
    s.driver.PagesToSettings();
    EXPECT_EQ(s.switches, (L{"-g", "-O2"}));

    // Back on A: its effective options are the project's with its change.
    s.driver.SelectSettingsItem(0, 0);
    EXPECT_EQ(s.page.record.optimisationLevel, 3);
    EXPECT_EQ(s.page.record.debugInfo, 1);
}

TEST(CompilerSheet, AProjectEditIsKeptBeforeAFileIsShown) {
    Sheet s;
    s.page.Edit([](OrvoDCompilerOptions& r) { r.versionNumber = 1; });
    s.files[1].options.ccSub = std::make_shared<L>(L{"-g"});
    s.driver.SelectSettingsItem(1, 0);
    EXPECT_EQ(s.switches, (L{"-g", "-V", "-O2"}));
    EXPECT_EQ(s.page.record.versionNumber, 1);
    EXPECT_EQ(s.page.record.debugInfo, 0);
    EXPECT_EQ(s.driver.GetSheetSelection(), 2);
    // The file's existing list is the one handed over.
    EXPECT_EQ(*s.page.removals, L{"-g"});
    EXPECT_TRUE(s.files[1].options.ccAdd && s.files[1].options.ccAdd->empty());
}

TEST(CompilerSheet, AFilePositionOutsideTheListChangesNothing) {
    Sheet s;
    s.page.calls.clear();
    s.driver.SelectSettingsItem(2, 0);
    s.driver.SelectSettingsItem(-1, 0);
    EXPECT_TRUE(s.page.calls.empty());
    EXPECT_EQ(s.driver.GetSheetSelection(), 0);
}

TEST(CompilerSheet, VelkPlusPageOffersNoLargeModel) {
    CompilerRig rig;
    NrNorvaneCompilerVelk plus(rig.context, NrNorvaneCompilerVelk::kVelkPlus);
    EXPECT_FALSE(plus.GetPageState().LargeModelsEnabled());
    EXPECT_TRUE(rig.velk.GetPageState().LargeModelsEnabled());
    EXPECT_EQ(plus.GetVariant(), 1);

    // Without a model in the list the Memory category selects the small one.
    L switches{"-g"};
    std::vector<SRCFILEINFO> files;
    plus.SetFileSettingsList(&files, &switches);
    plus.SettingsToPages();
    plus.GetPageState().SetCategory(4);
    plus.GetPageState().ShowCategory();
    EXPECT_EQ(plus.GetPageState().GetRecord().memoryModel, "-Ms");
    EXPECT_EQ(std::string(plus.GetPageState().Heading()), kProjectOptionsHeading);
}

// Velk: a click on a file, then another file selected: the click is in the
// first file's lists (every handler rebuilds the option text, which writes them).
TEST(CompilerSheet, VelkClickThenSelectKeepsTheClickInTheFilesLists) {
    CompilerRig rig;
    rig.velk.SetSupportedSwitches({"-g", "-V", "-c", "-src"});
    L switches{"-g"};
    std::vector<SRCFILEINFO> files(2);
    files[0].path = "a.c";
    files[1].path = "b.c";
    rig.velk.SetFileSettingsList(&files, &switches);
    rig.velk.SettingsToPages();
    CompilerPageState<VelkCompilerOptions>& page = rig.velk.GetPageState();
    rig.velk.SelectSettingsItem(0, 0);
    for (const int id : {1222, 1224}) page.Click(id, true);  // version number, stack check
    rig.velk.SelectSettingsItem(1, 0);
    ASSERT_TRUE(files[0].options.ccAdd);
    EXPECT_EQ(*files[0].options.ccAdd, (L{"-V", "-c"}));
    EXPECT_TRUE(files[0].options.ccSub->empty());
    EXPECT_TRUE(files[1].options.ccAdd->empty());
    // The page's list and the driver's list of one record never differ.
    rig.velk.SelectSettingsItem(-1, 1);
    page.Click(1221, false);
    L pageList, driverList;
    page.BuildSwitchList(pageList);
    page.GetOptions(rig.velk.GetOptions());
    rig.velk.BuildSwitchList(&driverList);
    EXPECT_EQ(pageList, driverList);
    EXPECT_EQ(pageList, L{"-Ms"});  // no model named: the small one
}

TEST(CompilerBase, MergeFileSwitches) {
    struct Case {
        const char* name;
        std::optional<L> project, additions, removals;
        L expected;
    };
    const Case cases[] = {
        {"remove and add", L{"-g", "-O"}, L{"-v"}, L{"-g"}, {"-O", "-v"}},
        {"no duplicate", L{"-g", "-O"}, L{"-O", "-v", "-v"}, std::nullopt, {"-g", "-O", "-v", "-v"}},
        {"absent removal", L{"-g"}, std::nullopt, L{"-W"}, {"-g"}},
        {"first equal only", L{"-W", "-g", "-W"}, std::nullopt, L{"-W"}, {"-g", "-W"}},
        {"no project", std::nullopt, L{"-g", "-O"}, L{"-O"}, {"-g", "-O"}},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, {}},
        {"exact text", L{"-DA"}, L{"-DA "}, L{"-Da"}, {"-DA", "-DA "}},
    };
    CompilerRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ptr = [](const std::optional<L>& l) { return l ? &*l : nullptr; };
        L result{"kept"};
        rig.orvoD.MergeFileSwitches(ptr(c.project), ptr(c.additions), ptr(c.removals), result);
        L expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(result, expected);
    }
}

// The state words made settable.
class StateDriver : public NrNorvaneCompilerORVON {
public:
    using NrNorvaneCompilerORVON::NrNorvaneCompilerORVON;
    void Set(std::array<int32_t, kStateWords> w) {
        runErrors_ = w[0], runWarnings_ = w[1], runThird_ = w[2], runFourth_ = w[3];
        errorTotal_ = w[4], warningTotal_ = w[5], thirdTotal_ = w[6], settingsChanged_ = w[7];
    }
};

TEST(CompilerBase, StateWords) {
    CompilerRig rig;
    StateDriver a(rig.context), b(rig.context);
    const std::array<int32_t, 8> base{1, 2, 3, 4, 5, 6, 7, 1};
    a.Set(base);
    b.Set(base);
    EXPECT_TRUE(a.IsSameState(b));
    EXPECT_FALSE(a.IsDifferentState(b));
    for (int word = 0; word < 8; ++word) {
        SCOPED_TRACE(word);
        auto one = base;
        ++one[word];
        b.Set(one);
        EXPECT_FALSE(a.IsSameState(b));
        EXPECT_FALSE(a.IsDifferentState(b));  // seven words still equal
        auto allButOne = base;
        for (auto& w : allButOne) w += 10;
        allButOne[word] = base[word];
        b.Set(allButOne);
        EXPECT_FALSE(a.IsDifferentState(b));
    }
    auto all = base;
    for (auto& w : all) w += 10;
    b.Set(all);
    EXPECT_TRUE(a.IsDifferentState(b));
    a.CopyState(b);
    EXPECT_TRUE(a.IsSameState(b));
    EXPECT_EQ(a.StateWords(), all);
    EXPECT_EQ(a.GetErrorCount(), 15);
    a.ResetTotals();
    EXPECT_EQ(a.GetErrorCount(), 0);
    EXPECT_EQ(a.GetWarningCount(), 0);
    EXPECT_EQ(a.GetRunErrors(), 11);
    a.SetSettingsChanged(0);
    EXPECT_EQ(a.IsSettingsChanged(), 0);
}

TEST(CompilerBase, SeparatorStartsAsCommaAndStaysAsSet) {
    CompilerRig rig;
    EXPECT_EQ(rig.orvoD.GetSeparator(), ',');
    rig.orvoD.SetSeparator('-');
    L list;
    rig.orvoD.ParseOptionString("-g -O2", list);
    EXPECT_EQ(rig.orvoD.GetSeparator(), '-');
}

}  // namespace
}  // namespace nwb::test
