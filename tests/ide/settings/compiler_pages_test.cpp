// The C compiler page core, family by family: a record and a supported-switch
// list give each control's state, the switch list and the project-mode option
// text; clicks and texts change the record; in file mode the option text
// names the file's deltas and writes them into its lists.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "ide/settings/compiler_pages.h"
#include "ide/settings/compiler_switches.h"

namespace nwb {
namespace {

using L = OptionList;

// Turns a list of positions into a warning set. The positions are those of WarningChecks: 0 is -W,
// 1 -Wstrict, 2 -Wansi, 5 -Wa and 10 -Wx. Nothing here checks the range, so a position must fit
// the array.
WarningChecks checks(std::initializer_list<int> on) {
    WarningChecks c{};
    for (int i : on) c[static_cast<std::size_t>(i)] = 1;
    return c;
}

// Every switch any page enables a control for.
L allSwitches() {
    L all = {"-g", "-V", "-Norvane", "-Zp1", "-Zp2", "-D", "-I", "-Nbss", "-Ndata", "-Ntext", "-HWStack", "-nomac",
             "-speed", "-c", "-f", "-static", "-src", "-O", "-P", "-Od", "-Ndatae", "-Nbsse", "-Nxbss", "-Nxdata",
             "-Ml", "-ML", "-Ms", "-MS"};
    for (const char* w : kWarningSwitches) all.push_back(w);
    // The numbered levels are switches of their own beside the bare "-O", so a test can take away
    // "-O2" and leave the rest.
    for (int i = 0; i <= 4; ++i) all.push_back("-O" + std::to_string(i));
    return all;
}

// Works on its own copy of the list and removes whole matches: dropping "-Od" leaves "-O0" in
// place, and dropping "-Ndata" leaves "-Ndatae". A misspelt name removes nothing and raises no
// error.
L without(L list, std::initializer_list<const char*> drop) {
    for (const char* d : drop) std::erase(list, d);
    return list;
}

// A control's state in short: "~" disabled, "!" hidden, "*" set, "=text" an edit's text.
std::string shortState(const CompilerControlState& s) {
    // The marks come in a fixed order, hidden, disabled, set, text, and expected strings must
    // follow it. An edit adds "=" even when empty, so "~=" is a disabled empty edit, while "" is a
    // visible, enabled control that is not set.
    std::string out;
    if (!s.visible) out += "!";
    if (!s.enabled) out += "~";
    if (s.checked) out += "*";
    if (s.kind == CompilerControlKind::Edit) out += "=" + s.text;
    return out;
}

// Keyed by control id, so tests can name a few controls without depending on the order in which
// the page lists them.
template <class Record>
std::map<int, std::string> states(const CompilerPageState<Record>& page) {
    std::map<int, std::string> out;
    for (const CompilerControlState& s : page.Controls()) out[s.id] = shortState(s);
    return out;
}

// The page on `category` with the record shown, as the driver leaves it.
template <class Record>
struct Page {
    explicit Page(const Record& r, L supportedList = allSwitches(), int category = 0) : supported(std::move(supportedList)) {
        // The page receives the addresses of both lists, which is why they are members, declared
        // before the page so that they are destroyed after it. The closing 1 selects project mode;
        // 0 in SetOptions selects file mode. The project list stays empty here.
        page.SetProjectOptions(r, &supported, &project, 1);
        page.SetCategory(category);
        page.ShowCategory();
    }
    // Choosing a category and showing it are two steps. Showing may also adjust the record, so
    // read R() after this call, not before.
    void Show(int category) {
        page.SetCategory(category);
        page.ShowCategory();
    }
    L Switches() const {
        L out;
        page.BuildSwitchList(out);
        return out;
    }
    const Record& R() const { return page.GetRecord(); }
    L supported;
    L project;
    CompilerPageState<Record> page;
};

// Expected states of the named controls; controls not named are not compared.
template <class Record>
void expectStates(const CompilerPageState<Record>& page, const std::map<int, std::string>& expected) {
    const std::map<int, std::string> shown = states(page);
    for (const auto& [id, state] : expected) {
        // The assertion keeps at() from throwing on a missing id. It returns from this helper
        // only, so the calling test carries on with its later checks.
        ASSERT_TRUE(shown.count(id)) << "no control " << id;
        EXPECT_EQ(shown.at(id), state) << "control " << id;
    }
}

// Index 4 has two names because the families differ: it is Code Generation on the Orvo pages and
// Memory on the Velk page, where Sections follows as 5.
enum Cat { kGeneral, kWarnings, kOptimizations, kPreprocessor, kCodeGeneration, kMemory = 4, kSections = 5 };

TEST(CompilerPageCore, WarningBoxesFromTheWarningsText) {
    const std::pair<const char*, WarningChecks> cases[] = {
        {"", {}},
        {"-W", checks({0})},
        {" -W", checks({0})},
        {"-W -Wstrict", checks({0, 1})},
        {"-Wstrict -W", checks({1})},  // the plain box wants "-W " or the text alone
        {" -Wansi", checks({2})},      // "-Wa" wants "-Wa " or the text's end
        {" -W -Wa", checks({0, 5})},
        {"-Wansi -Wb -Wd -Wa -Wh -Wf -Wp -Wv -Wx", checks({2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"-Wab -Wxx", checks({10})},  // a substring search for the others
    };
    // The rows show that -W and -Wa are matched as whole words. In "-Wab -Wxx" the "-Wa" inside
    // "-Wab" does not count, but the "-Wx" inside "-Wxx" does, which leaves just position 10.
    for (const auto& [text, expected] : cases) EXPECT_EQ(WarningChecksOf(text), expected) << text;
    // The text the boxes give reads back as the same boxes.
    for (const WarningChecks& c : {checks({0}), checks({5}), checks({0, 5}), checks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})})
        EXPECT_EQ(WarningChecksOf(WarningsText(c)), c) << WarningsText(c);
    // The text does not follow the positions: 2 is written before 1, and -Wa (5) comes after -Wx
    // (10). Changing this order changes the stored text and the option text.
    EXPECT_EQ(WarningsText(checks({0, 1, 2, 5, 10})), " -W -Wansi -Wstrict -Wx -Wa");
}

TEST(CompilerPageCore, OrvoNControlsSwitchesAndProjectText) {
    using R = OrvoNCompilerOptions;
    // One row is a change to a default record plus what the page must then show. An unsupported
    // box or level stays in the option text but drops out of the switch list: without "-O2", level
    // 2 gives " -O2" and an empty list. An unsupported edit is emptied and leaves both.
    struct Case {
        const char* what;
        // A function rather than a whole record, so a row names just the fields it is about. The
        // others keep their defaults, which is where the recurring "-O0" comes from.
        std::function<void(R&)> set;
        L supported;
        int category;
        std::map<int, std::string> controls;
        L switches;
        const char* text;
    };
    const Case cases[] = {
        {"level 2 without -O2", [](R& r) { r.optimisationLevel = 2; }, without(allSwitches(), {"-O2"}), kOptimizations,
         {{1239, ""}, {1240, ""}, {1237, "~"}, {1138, ""}, {1153, ""}}, {}, " -O2"},
        {"a level outside 0 to 4", [](R& r) { r.optimisationLevel = 7; }, allSwitches(), kOptimizations,
         {{1239, "*"}, {1237, ""}}, {}, " -O7"},
        {"-Norvane missing", [](R& r) { r.languageExtensions = 1, r.debugInfo = 1; }, without(allSwitches(), {"-Norvane"}),
         kGeneral, {{1221, "*"}, {1222, ""}, {1223, "~"}, {1291, ""}, {1392, ""}}, {"-g", "-O0"}, " -O0 -g -Norvane"},
        {"-Wansi ticks no -W and no -Wa", [](R& r) { r.warnings = " -Wansi"; }, allSwitches(), kWarnings,
         {{1227, ""}, {1312, ""}, {1230, "*"}}, {"-O0", "-Wansi"}, " -O0 -Wansi"},
        {"-W and -Wa", [](R& r) { r.warnings = " -W -Wa"; }, without(allSwitches(), {"-Wstrict"}), kWarnings,
         {{1227, "*"}, {1312, "*"}, {1229, "~"}}, {"-O0", "-W", "-Wa"}, " -O0 -W -Wa"},
        {"defines and includes", [](R& r) { r.definitions = "A=1;B  C", r.includeDirs = "inc/sub/;c:\\lib\\, ."; },
         allSwitches(), kPreprocessor, {{1234, "=A=1;B  C"}, {1003, "=inc/sub/;c:\\lib\\, ."}, {1241, ""}},
         {"-O0", "-DA=1", "-DB", "-DC", "-Iinc/sub", "-Ic:/lib", "-I."},
         " -O0 -DA=1;B  C -Iinc/sub/;c:\\lib\\, ."},
        {"unsupported -D and -I empty their texts", [](R& r) { r.definitions = "A", r.includeDirs = "inc"; },
         without(allSwitches(), {"-D", "-I"}), kPreprocessor, {{1234, "~="}, {1003, "~="}, {1241, "~"}}, {"-O0"},
         " -O0"},
        {"section names", [](R& r) { r.bssSection = "mybss", r.textSection = "t"; }, without(allSwitches(), {"-Ntext"}),
         kCodeGeneration, {{1313, "=mybss"}, {1005, "="}, {1004, "~="}}, {"-O0", "-Nbssmybss"}, " -O0 -Nbss mybss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R r;
        c.set(r);
        Page<R> p(r, c.supported, c.category);
        expectStates(p.page, c.controls);
        // The list splits what the text keeps whole: "A=1;B  C" becomes three -D switches, and
        // "c:\\lib\\" becomes "-Ic:/lib", with its slashes turned and the last one cut. A section
        // name is joined to its switch here, "-Nbssmybss", but set apart by a space in the text.
        EXPECT_EQ(p.Switches(), c.switches);
        EXPECT_EQ(p.page.OptionText(), c.text);
        EXPECT_EQ(std::string(p.page.Heading()), "Project Options:");
        // The page's list is the driver's conversion of the same record.
        L driver;
        // Uses the page's record and not r, so whatever showing the page did to the record enters
        // both sides of the comparison.
        BuildSwitches(p.R(), c.supported, driver);
        EXPECT_EQ(p.Switches(), driver);
    }
}

TEST(CompilerPageCore, ClicksAndTextsChangeTheRecordAndTheText) {
    using R = OrvoNCompilerOptions;
    Page<R> p(R{}, allSwitches(), kWarnings);
    // The plain -W is ticked second yet is written first, because the warnings text is built again
    // from the boxes in a fixed order instead of growing at its end.
    p.page.Click(1306, true);  // "Unused variable"
    p.page.Click(1227, true);
    EXPECT_EQ(p.R().warnings, " -W -Wd");
    EXPECT_EQ(p.page.OptionText(), " -O0 -W -Wd");
    p.page.Click(1227, false);
    EXPECT_EQ(p.R().warnings, " -Wd");

    p.Show(kOptimizations);
    // Level buttons exclude one another. 1239, the button that an out-of-range level such as 7
    // falls back to, must stay clear once level 3 is chosen.
    p.page.Click(1138, true);
    EXPECT_EQ(p.R().optimisationLevel, 3);
    expectStates(p.page, {{1138, "*"}, {1239, ""}});

    // Section names: trimmed while typing, kept as typed when left.
    p.Show(kCodeGeneration);
    // The last argument separates the two events: false is a change while typing, true is leaving
    // the field. The same text " b " is therefore stored first as "b" and then as " b ".
    p.page.EditText(1313, " b ", false);
    EXPECT_EQ(p.R().bssSection, "b");
    p.page.EditText(1313, " b ", true);
    EXPECT_EQ(p.R().bssSection, " b ");
    // A control of another category is not on the page.
    p.page.EditText(1234, "X", false);
    EXPECT_EQ(p.R().definitions, "");

    // The include browser appends after " ,".
    p.page.AppendIncludeFolder("/a");
    // Code Generation is still the category shown, so appending a folder does not depend on the
    // Preprocessor category being on screen, unlike EditText.
    p.page.AppendIncludeFolder("/b");
    EXPECT_EQ(p.R().includeDirs, "/a ,/b");
    EXPECT_EQ(p.page.LastIncludeFolder(), "/b");
}

TEST(CompilerPageCore, IncludeEditRulesPerFamily) {
    // Typing " a ", then leaving the field with it.
    struct Result {
        std::string typing, left;
    };
    // A generic lambda: the record passed in picks the family, and so the page type, so one
    // sequence of edits serves the five of them.
    auto run = [](auto record) {
        using R = decltype(record);
        Page<R> p(record, allSwitches(), kPreprocessor);
        p.page.EditText(kIdIncludeEdit, " a ", false);
        // Must be read before the next edit, which writes to the same field.
        Result out{p.R().includeDirs, ""};
        p.page.EditText(kIdIncludeEdit, " a ", true);
        out.left = p.R().includeDirs;
        return out;
    };
    // Three behaviours: OrvoN stores the text as typed in both events, DalenA trims in both, and
    // the other three trim while typing but keep the spaces once the field is left.
    const std::pair<const char*, Result> expected[] = {
        {"OrvoN", {" a ", " a "}}, {"OrvoB", {"a", " a "}}, {"OrvoD", {"a", " a "}}, {"DalenA", {"a", "a"}},
        {"Velk", {"a", " a "}}};
    const Result got[] = {run(OrvoNCompilerOptions{}), run(OrvoBCompilerOptions{}), run(OrvoDCompilerOptions{}),
                          run(DalenACompilerOptions{}), run(VelkCompilerOptions{})};
    // Results and expectations are paired by index, so a family added to one array needs the same
    // place in the other.
    for (std::size_t i = 0; i < std::size(got); ++i) {
        EXPECT_EQ(got[i].typing, expected[i].second.typing) << expected[i].first;
        EXPECT_EQ(got[i].left, expected[i].second.left) << expected[i].first;
    }
}

TEST(CompilerPageCore, OrvoDAlignment) {
    using R = OrvoDCompilerOptions;
    // kAlign8 stands for -Zp1 and kAlign16 for -Zp2, while kAlign32 writes no switch. With -Zp1
    // unsupported, kAlign8 lights 1305 as a fallback, yet the option text still says -Zp1: the
    // display falls back and the record's choice is kept. The alignment comes before the level in
    // the switch list and after it in the text.
    const struct Case {
        int32_t alignment;
        L supported;
        std::map<int, std::string> controls;
        L switches;
        const char* text;
    } cases[] = {
        {kAlign16, allSwitches(), {{1364, ""}, {1304, "*"}, {1305, ""}}, {"-Zp2", "-O0"}, " -O0 -Zp2"},
        {kAlign8, without(allSwitches(), {"-Zp1"}), {{1364, "~"}, {1304, ""}, {1305, "*"}}, {"-O0"}, " -O0 -Zp1"},
        {kAlign32, allSwitches(), {{1364, ""}, {1304, ""}, {1305, "*"}}, {"-O0"}, " -O0"},
        {kAlign8, allSwitches(), {{1364, "*"}, {1304, ""}, {1305, ""}}, {"-Zp1", "-O0"}, " -O0 -Zp1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        R r;
        r.alignment = c.alignment;
        Page<R> p(r, c.supported, kCodeGeneration);
        expectStates(p.page, c.controls);
        EXPECT_EQ(p.Switches(), c.switches);
        EXPECT_EQ(p.page.OptionText(), c.text);
    }
    // A click on "8-bit" chooses -Zp1.
    R r;
    // Starts from another alignment, so the click has to change the record as well as clear the
    // button 1304.
    r.alignment = kAlign16;
    Page<R> p(r, allSwitches(), kCodeGeneration);
    p.page.Click(1364, true);
    EXPECT_EQ(p.R().alignment, kAlign8);
    expectStates(p.page, {{1364, "*"}, {1304, ""}});
}

TEST(CompilerPageCore, DalenAPage) {
    using R = DalenACompilerOptions;
    R r;
    r.noMac = 1;
    r.hardwareStack = 1;
    r.warnings = "-W";
    Page<R> p(r, without(allSwitches(), {"-nomac"}));
    // 1319 is disabled and shown clear although noMac is 1. The record keeps the flag, so the
    // option text still names -nomac while the switch list leaves it out.
    expectStates(p.page, {{1221, ""}, {1273, "*"}, {1319, "~"}, {1291, ""}});
    EXPECT_EQ(p.Switches(), (L{"-HWStack", "-O0", "-W"}));
    EXPECT_EQ(p.page.OptionText(), " -O0 -HWStack -nomac-W");
    EXPECT_EQ(p.page.Categories().size(), 4u);
    p.Show(9);  // outside the four: the first
    EXPECT_EQ(p.page.Category(), 0);
    p.Show(kWarnings);
    expectStates(p.page, {{1287, "*"}, {1277, ""}});
    // "Set Default" stays in file mode.
    L add, sub;
    p.page.SetFileSwitchLists(&add, &sub);
    // The closing 0 puts the page in file mode. The same two controls, 1291 and 1392, are hidden
    // in that mode on the OrvoN page, so the rule belongs to the family.
    p.page.SetOptions(r, &p.supported, 0);
    p.Show(kGeneral);
    expectStates(p.page, {{1291, ""}, {1392, ""}});
}

// The deltas compare the file's switches with the project's list: {-g, -O0} against {-O2} adds -g
// and -O0 and removes -O2.
TEST(CompilerPageCore, FileModeNamesTheDeltasAndWritesTheFilesLists) {
    using R = OrvoNCompilerOptions;
    const L supported = {"-g", "-O0", "-O2", "-W"};
    const L project = {"-O2"};
    // The stale entries prove that the page replaces the contents of both lists instead of adding
    // to them.
    L add = {"stale"}, sub = {"stale"};
    CompilerPageState<R> page;
    R r;
    r.debugInfo = 1;
    r.optimisationLevel = 0;
    // The project record passed here is a default one at level 0, while the list says -O2. The
    // expected "and not -O2" shows that the deltas are taken from the list, not from that record.
    page.SetProjectOptions(R{}, &supported, &project, 1);
    page.SetFileSwitchLists(&add, &sub);
    page.SetOptions(r, &supported, 0);
    page.ShowCategory();
    EXPECT_EQ(std::string(page.Heading()), "Source Options:");
    EXPECT_EQ(page.OptionText(), "Project Settings,and -g,and -O0,and not -O2");
    EXPECT_EQ(add, (L{"-g", "-O0"}));
    EXPECT_EQ(sub, (L{"-O2"}));
    // Every click rewrites the lists: the level back to the project's.
    page.SetCategory(kOptimizations);
    page.ShowCategory();
    // Level 2 makes the file's switches {-g, -O2}. As -O2 is already in the project's list, -g is
    // the one delta left and the removal list must become empty.
    page.Click(1237, true);
    EXPECT_EQ(page.OptionText(), "Project Settings,and -g");
    EXPECT_EQ(add, L{"-g"});
    EXPECT_TRUE(sub.empty());
    page.SetCategory(kGeneral);
    page.ShowCategory();
    // The General category hides "Set Default" for a file.
    expectStates(page, {{1291, "!"}, {1392, "!"}, {1221, "*"}});
    // With -g gone the file matches the project, so the text shrinks to its fixed opening and both
    // lists are emptied.
    page.Click(1221, false);
    EXPECT_EQ(page.OptionText(), "Project Settings");
    EXPECT_TRUE(add.empty() && sub.empty());
}

// The project's -Ov is a switch the file's supported list does not hold, and -g is common to both,
// so -Ov is the sole possible difference. OrvoB passes over it in silence and Velk reports it as
// removed.
TEST(CompilerPageCore, OverlaySwitchIsRemovedOnlyOnVelk) {
    const L project = {"-Ov", "-g"};
    const L supported = {"-g"};
    L add, sub;
    CompilerPageState<OrvoBCompilerOptions> orvoB;
    OrvoBCompilerOptions b;
    b.debugInfo = 1;
    orvoB.SetProjectOptions(b, &supported, &project, 1);
    orvoB.SetFileSwitchLists(&add, &sub);
    orvoB.SetOptions(b, &supported, 0);
    orvoB.ShowCategory();
    EXPECT_EQ(orvoB.OptionText(), "Project Settings");
    EXPECT_TRUE(sub.empty());

    CompilerPageState<VelkCompilerOptions> velk;
    VelkCompilerOptions v;
    v.debugInfo = 1;
    velk.SetProjectOptions(v, &supported, &project, 1);
    // The lists are shared with the OrvoB page above, which left the removal list empty, so the
    // -Ov found below can come from the Velk page alone.
    velk.SetFileSwitchLists(&add, &sub);
    velk.SetOptions(v, &supported, 0);
    velk.ShowCategory();
    EXPECT_EQ(velk.OptionText(), "Project Settings,and not -Ov");
    EXPECT_EQ(sub, L{"-Ov"});
}

TEST(CompilerPageCore, SetDefaultRequestsPerFamily) {
    // No record has been loaded yet: the request can be read from a fresh page.
    CompilerPageState<OrvoNCompilerOptions> orvoN;
    EXPECT_FALSE(orvoN.SetDefaultRequest().asksOverlay);
    EXPECT_FALSE(orvoN.SetDefaultRequest().option);

    CompilerPageState<OrvoBCompilerOptions> orvoB;
    EXPECT_TRUE(orvoB.SetDefaultRequest().asksOverlay);
    EXPECT_FALSE(orvoB.SetDefaultRequest().overlay);
    // The choice lives in the page, not in the options record, and lasts until the next
    // SetOptions.
    orvoB.SetOverlayChoice(1);
    EXPECT_TRUE(orvoB.SetDefaultRequest().overlay);
    // Every load starts again from non-overlay use, as the driver's record holds.
    orvoB.SetOptions(OrvoBCompilerOptions{}, nullptr, 1);
    EXPECT_FALSE(orvoB.SetDefaultRequest().overlay);

    CompilerPageState<VelkCompilerOptions> velk;
    VelkCompilerOptions v;
    v.memoryModel = "-ML";
    // Without a supported list the request still carries the model named in the record. No
    // category is shown first, so the display rules for models play no part.
    velk.SetOptions(v, nullptr, 1);
    EXPECT_EQ(velk.SetDefaultRequest().option, std::optional<std::string>("-ML"));
    EXPECT_FALSE(velk.SetDefaultRequest().overlay);
}

TEST(CompilerPageCore, VelkMemoryCategory) {
    using R = VelkCompilerOptions;
    // The two "after" fields are compared with the record once the page is shown, because showing
    // the Memory category settles combinations that cannot stand together: "-Ml" with a static
    // frame of 1 comes back with 0.
    struct Case {
        const char* what;
        const char* model;
        int32_t staticFrame;
        int velkPlus;
        L supported;
        std::map<int, std::string> controls;
        const char* modelAfter;
        int32_t staticAfter;
    };
    // 1268 is ticked for -Ml, 1270 for -Ms and 1152 for -MS; 1347 and 1348 turn the static frame
    // on and off. With VelkPlus the large models are disabled and replaced, -Ml by -Ms and -ML by
    // -MS. Otherwise the rule works both ways: a large model disables 1347, and a static frame in
    // use disables 1268 and 1269.
    const Case cases[] = {
        {"VelkPlus reads a large model as its small twin", "-Ml", 0, 1, allSwitches(),
         {{1268, "~"}, {1269, "~"}, {1270, "*"}, {1152, ""}, {1348, "*"}, {1347, ""}}, "-Ms", 0},
        {"the twin keeps where constant strings go, and the static frame", "-ML", 1, 1, allSwitches(),
         {{1268, "~"}, {1269, "~"}, {1270, ""}, {1152, "*"}, {1348, ""}, {1347, "*"}}, "-MS", 1},
        {"an empty model shows the small one", "", 0, 0, allSwitches(), {{1270, "*"}, {1268, ""}}, "-Ms", 0},
        {"an unknown model too", "-Mq", 0, 0, allSwitches(), {{1270, "*"}}, "-Ms", 0},
        {"a large model turns the static frame off", "-Ml", 1, 0, allSwitches(),
         {{1268, "*"}, {1347, "~"}, {1348, "*"}}, "-Ml", 0},
        {"small with static frame", "-MS", 1, 0, allSwitches(),
         {{1152, "*"}, {1347, "*"}, {1348, ""}, {1268, "~"}, {1269, "~"}}, "-MS", 1},
        {"small without -static", "-Ms", 1, 0, without(allSwitches(), {"-static"}), {{1270, "*"}, {1347, "~"}},
         "-Ms", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R r;
        r.memoryModel = c.model;
        r.staticFrame = c.staticFrame;
        CompilerPageState<R> page;
        page.SetVelkPlus(c.velkPlus);
        page.SetProjectOptions(r, &c.supported, nullptr, 1);
        page.SetCategory(kMemory);
        page.ShowCategory();
        expectStates(page, c.controls);
        EXPECT_EQ(page.GetRecord().memoryModel, c.modelAfter);
        EXPECT_EQ(page.GetRecord().staticFrame, c.staticAfter);
    }
    // "Static Frame" without a model switch (what the page writes for the small model) is kept
    // when another category shows first: the model is read before any frame rule.
    {
        // General comes first on purpose. If a frame rule ran while the empty model had not yet
        // been read as the small one, staticFrame could be lost before Memory is ever shown.
        const int first = kGeneral;
        R r;
        r.staticFrame = 1;
        const L all = allSwitches();
        CompilerPageState<R> page;
        page.SetProjectOptions(r, &all, nullptr, 1);
        page.SetCategory(first);
        page.ShowCategory();
        page.SetCategory(kMemory);
        page.ShowCategory();
        expectStates(page, {{1270, "*"}, {1347, "*"}, {1348, ""}});
        L list;
        page.BuildSwitchList(list);
        // The record named no model, but the list writes "-Ms" for the one shown.
        EXPECT_EQ(list, (L{"-static", "-Ms"}));
    }
    // Clicks: a small model with code-memory strings enables the static frame; a large one clears it.
    R r;
    r.memoryModel = "-Ml";
    const L all = allSwitches();
    CompilerPageState<R> page;
    page.SetProjectOptions(r, &all, nullptr, 1);
    page.SetCategory(kMemory);
    page.ShowCategory();
    // Leaving the large model makes 1347 available without choosing it: the frame stays off until
    // it is clicked.
    page.Click(1152, true);
    expectStates(page, {{1152, "*"}, {1347, ""}, {1348, "*"}});
    page.Click(1347, true);
    EXPECT_EQ(page.GetRecord().staticFrame, 1);
    expectStates(page, {{1268, "~"}, {1269, "~"}, {1347, "*"}});
    EXPECT_EQ(page.OptionText(), " -static -MS");
    // Turning the frame off is what gives the large models back.
    page.Click(1348, true);
    expectStates(page, {{1268, ""}, {1269, ""}});
    page.Click(1347, true);
    // Moves from -MS to -Ms. Both are small, so nothing calls for clearing the frame.
    page.Click(1270, true);  // still small: the frame stays
    EXPECT_EQ(page.GetRecord().staticFrame, 1);
    // In file mode every radio of the category is disabled.
    page.SetOptions(page.GetRecord(), &all, 0);
    page.ShowCategory();
    // Looks at the first mark alone, since a chosen radio reads "~*". The hidden mark would come
    // before "~", so this also requires the controls to be visible.
    for (const auto& [id, state] : states(page)) EXPECT_EQ(state.substr(0, 1), "~") << id;
}

TEST(CompilerPageCore, VelkOptimizationsGeneralAndSections) {
    using R = VelkCompilerOptions;
    const std::pair<const char*, int> single[] = {{" -Odblockmerge", 1336}, {" -Odloopstrength", 1329}};
    for (const auto& [text, id] : single) {
        R r;
        r.optimisation = text;
        Page<R> p(r, allSwitches(), kOptimizations);
        for (const auto& [control, state] : states(p.page)) {
            // Leaves the ids from 1329 up, where just the box named by the text may be ticked.
            // 1327 and 1328 are the speed choice, set on their own, and 1244 lies below the range
            // and is not compared.
            if (control >= 1326 && control != 1327 && control != 1328 && control != 1320 && control != 1326) {
                EXPECT_EQ(state, control == id ? "*" : "") << text << " " << control;
            }
        }
    }
    // Without -Od: the boxes disabled and clear, the words still in the list.
    R r;
    r.optimisation = " -Odcse";
    r.speed = 1;
    Page<R> p(r, without(allSwitches(), {"-Od"}), kOptimizations);
    expectStates(p.page, {{1341, "~"}, {1244, "~"}, {1327, "*"}, {1328, ""}});
    const L list = p.Switches();
    // Missing support for -Od affects the boxes only: the words in the record pass into the switch
    // list unfiltered.
    EXPECT_NE(std::find(list.begin(), list.end(), "-Odcse"), list.end());
    // Ticking a box rebuilds the text in the record's order.
    Page<R> q(R{}, allSwitches(), kOptimizations);
    q.page.Click(1340, true);
    q.page.Click(1244, true);
    EXPECT_EQ(q.R().optimisation, " -Odloopinvariant -Odstrength");
    // All fifteen, ticked bottom up: the text still in the record's order,
    // "-Odinliner" after "-Odtailrec".
    Page<R> all(R{}, allSwitches(), kOptimizations);
    for (int id : {1340, 1341, 1339, 1338, 1337, 1336, 1335, 1334, 1333, 1332, 1331, 1330, 1329, 1343, 1244})
        all.page.Click(id, true);
    const char* const everyOne =
        " -Odloopinvariant -Odloopunroll -Odloopstrength -Odloopfuse -Odtailrec -Odinliner -Oddeadobj -Oddeadblock"
        " -Oddeadcode -Odblockmerge -Odchainflow -Odconstprop -Odcopyprop -Odcse -Odstrength";
    EXPECT_EQ(all.R().optimisation, everyOne);
    // Compares the end, since the option text may open with other switches, such as the memory
    // model.
    EXPECT_TRUE(all.page.OptionText().ends_with(everyOne)) << all.page.OptionText();
    // Read back, every box ticked; the switch list keeps the order too.
    Page<R> back(all.R(), allSwitches(), kOptimizations);
    for (int id : {1244, 1343, 1329, 1330, 1331, 1332, 1333, 1334, 1335, 1336, 1337, 1338, 1339, 1341, 1340})
        expectStates(back.page, {{id, "*"}});
    const L words = back.Switches();
    const auto tail = std::find(words.begin(), words.end(), "-Odtailrec");
    // Both assertions must hold before tail + 1 is read; without them a missing word would mean
    // reading past the end.
    ASSERT_NE(tail, words.end());
    ASSERT_NE(tail + 1, words.end());
    EXPECT_EQ(*(tail + 1), "-Odinliner");

    // General: clearing the debug information clears the C source in the assembly.
    R g;
    g.debugInfo = 1;
    g.sourceInAssembly = 1;
    Page<R> gp(g, allSwitches(), kGeneral);
    expectStates(gp.page, {{1221, "*"}, {1325, "*"}});
    gp.page.Click(1221, false);
    EXPECT_EQ(gp.R().sourceInAssembly, 0);
    expectStates(gp.page, {{1325, "~"}});
    // Ticking the debug information again makes 1325 available but does not bring its tick back,
    // as the record's flag was cleared and not merely hidden.
    gp.page.Click(1221, true);
    expectStates(gp.page, {{1325, ""}});

    // Section names: kept when unsupported, trimmed only when left.
    R s;
    // The unsupported edit is shown empty and disabled, but the name must survive in the record,
    // or opening the page would erase a stored setting.
    s.xbssSection = "keep";
    Page<R> sp(s, without(allSwitches(), {"-Nxbss"}), kSections);
    expectStates(sp.page, {{1362, "~="}, {1356, "="}});
    EXPECT_EQ(sp.R().xbssSection, "keep");
    // On this page typing does not reach the record, so textSection is still empty. Leaving the
    // field stores the trimmed "t".
    sp.page.EditText(1356, " t ", false);
    EXPECT_EQ(sp.R().textSection, "");
    sp.page.EditText(1356, " t ", true);
    EXPECT_EQ(sp.R().textSection, "t");

    // Preprocessor: "." is one folder; the browser trims and joins with ", ".
    R i;
    i.includeDirs = ". ";
    Page<R> ip(i, allSwitches(), kPreprocessor);
    EXPECT_EQ(ip.Switches(), (L{"-Ms", "-I."}));  // the model shown: none named is the small one
    // The trailing space of ". " is dropped before the separator is added, giving "., /x". The
    // OrvoN page joins with " ," instead.
    ip.page.AppendIncludeFolder("/x");
    EXPECT_EQ(ip.R().includeDirs, "., /x");
}

TEST(CompilerPageCore, VelkWarningsAndProjectText) {
    using R = VelkCompilerOptions;
    const std::pair<const char*, std::map<int, std::string>> cases[] = {
        {" -W -Wa", {{1292, "*"}, {1293, "*"}}},
        {" -Wansi", {{1292, ""}, {1293, ""}, {1300, "*"}}},
    };
    // -W and -Wa are matched as whole words here too: " -Wansi" must leave 1292 and 1293 clear.
    for (const auto& [text, controls] : cases) {
        R r;
        r.warnings = text;
        Page<R> p(r, allSwitches(), kWarnings);
        expectStates(p.page, controls);
    }
    // The Velk page only ever sets a flag from the text.
    R r;
    r.warnings = " -Wd";
    // The flag for -W is set although the text holds just -Wd. Both boxes come up ticked, so
    // loading adds the text's flags to those already there and clears none.
    r.warningChecks = checks({0});
    Page<R> p(r, allSwitches(), kWarnings);
    expectStates(p.page, {{1292, "*"}, {1295, "*"}});

    R t;
    t.debugInfo = 1;
    t.preprocessOnly = 1;
    t.memoryModel = "-Ml";
    t.definitions = "A";
    // Two leading spaces: the page trims the stored text to "-W" and puts a single space before it
    // in the option text.
    t.warnings = "  -W";
    t.optimisation = " -Odcse";
    t.bssSection = "b";
    t.xbssSection = "x";
    Page<R> tp(t);
    // Pins the order of the parts: debug, preprocess, model, defines, warnings, optimisations and
    // then section names, whatever order the fields were set in.
    EXPECT_EQ(tp.page.OptionText(), " -g -P -Ml -DA -W -Odcse -Nbss b -Nxbss x");
    EXPECT_EQ(tp.R().warnings, "-W");
}

}  // namespace
}  // namespace nwb
