// The C compiler drivers' conversions: defaults, record to switch list,
// option text to switch list, switch list to record, and one compile's
// switches, family by family.
#include <gtest/gtest.h>

#include <functional>

#include "compiler_fixture.h"
#include "ide/settings/compiler_switches.h"

namespace nwb::test {
namespace {

using L = OptionList;

// The five drivers behind the shared interface, by name.
struct Family {
    const char* name;
    // Refers to a driver inside a CompilerRig, so the rig has to outlive the entry.
    NrNorvaneCompiler& driver;
};

// Velk appears twice, once for each variant. The defaults test pairs its table with this list by
// position, so a change of order or a new entry has to be made in both places.
std::vector<Family> families(CompilerRig& rig) {
    return {{"OrvoD", rig.orvoD}, {"OrvoB", rig.orvoB}, {"ORVON", rig.orvoN}, {"DalenA", rig.dalenA}, {"Velk", rig.velk},
            {"VelkPlus", rig.velkPlus}};
}

// The list starts with "stale" to show that BuildSwitchList replaces what it is given, unlike
// ParseOptionString, which appends. The supported switches set here stay on the driver after the
// call.
L built(NrNorvaneCompiler& driver, const L& supported) {
    driver.SetSupportedSwitches(supported);
    L list{"stale"};
    driver.BuildSwitchList(&list);
    return list;
}

TEST(CompilerDefaults, PlainAndDebugDefaultsGiveTheFamiliesSwitches) {
    CompilerRig rig;
    struct Case {
        const char* family;
        L plain, debug;
    };
    const Case cases[] = {
        {"OrvoD", {"-O0"}, {"-g", "-O0", "-W"}}, {"OrvoB", {"-O0"}, {"-g", "-O0", "-W"}},
        {"ORVON", {"-O0"}, {"-g", "-O0", "-W"}}, {"DalenA", {"-O0"}, {"-g", "-O0", "-W"}},
        // Velk has no level switch; its debug defaults turn the extensions on. The model is a
        // switch of the list: none named is the small one, and the VelkPlus has no large one.
        {"Velk", {"-Ms"}, {"-g", "-Norvane", "-Ms", "-W"}},
        {"VelkPlus", {"-Ms"}, {"-g", "-Norvane", "-Ms", "-W"}},
    };
    // Pairs the drivers with the cases by index; the family names in the table serve the trace and
    // are not compared.
    const auto all = families(rig);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(cases[i].family);
        // A new driver holds the plain defaults.
        EXPECT_EQ(built(all[i].driver, AllSwitches()), cases[i].plain);
        all[i].driver.SetDebugDefaults();
        EXPECT_EQ(built(all[i].driver, AllSwitches()), cases[i].debug);
        // Going back from the debug defaults has to clear what they turned on, so the plain list
        // must come out exactly as it did for the new driver.
        all[i].driver.SetDefaults();
        EXPECT_EQ(built(all[i].driver, AllSwitches()), cases[i].plain);
    }
}

TEST(CompilerDefaults, RecordFieldsTheSwitchListDoesNotShow) {
    CompilerRig rig;
    // This alignment writes no -Zp switch, which is why the lists of the previous test cannot show
    // it and the record is read directly.
    EXPECT_EQ(rig.orvoD.GetOptions().alignment, kAlign32);
    rig.orvoD.SetDebugDefaults();
    EXPECT_EQ(rig.orvoD.GetOptions().alignment, kAlign32);
    EXPECT_EQ(rig.orvoD.GetOptions().warningChecks[kWarningMessagesCheck], 1);
    rig.orvoB.SetDebugDefaults();
    EXPECT_EQ(rig.orvoB.GetOptions().overlayUsage, 0);
    EXPECT_EQ(rig.orvoB.GetOptions().warningChecks[kWarningMessagesCheck], 1);

    // Velk: the small model in the debug defaults (the shipped start-up keeps the stack in the
    // register file), no model in the plain ones, and the "Warning messages" box off in both.
    std::string model = "x";
    rig.velk.GetExtraOptions(model);
    // The record itself names no model. The "-Ms" seen in the plain switch list is added when the
    // list is built.
    EXPECT_EQ(model, "");
    rig.velk.SetDebugDefaults();
    rig.velk.GetExtraOptions(model);
    EXPECT_EQ(model, "-Ms");
    EXPECT_EQ(rig.velk.GetOptions().warnings, "-W");
    EXPECT_EQ(rig.velk.GetOptions().warningChecks, WarningChecks{});
    // The other families have no extra options.
    rig.orvoD.GetExtraOptions(model);
    // The string still held Velk's "-Ms", so an empty result proves that the call clears it and
    // does not just leave it alone.
    EXPECT_EQ(model, "");
}

TEST(CompilerDefaults, PresetTurnsOrvoDToLevelFourWithExtensionsAndLeavesTheOthers) {
    CompilerRig rig;
    // Starts from a level other than 4 and with debug information on, so that the test shows both
    // what the preset changes and what it leaves as it was.
    rig.orvoD.GetOptions().optimisationLevel = 2;
    rig.orvoD.GetOptions().debugInfo = 1;
    rig.orvoD.SetPresetOptions();
    EXPECT_EQ(rig.orvoD.GetOptions().optimisationLevel, 4);
    EXPECT_EQ(rig.orvoD.GetOptions().languageExtensions, 1);
    EXPECT_EQ(rig.orvoD.GetOptions().debugInfo, 1);

    for (const Family& f : families(rig)) {
        if (&f.driver == &rig.orvoD) continue;
        SCOPED_TRACE(f.name);
        // The debug defaults fill several fields first, so a preset that reset a record would be
        // noticed in the comparison.
        f.driver.SetDebugDefaults();
        const L before = built(f.driver, AllSwitches());
        f.driver.SetPresetOptions();
        EXPECT_EQ(built(f.driver, AllSwitches()), before);
    }
}

TEST(CompilerDefaults, EmptyIncludeTextDropsTheRecordsIncludeSwitches) {
    CompilerRig rig;
    for (const Family& f : families(rig)) {
        SCOPED_TRACE(f.name);
        f.driver.SetIncludeDirs("inc");
        EXPECT_EQ(*f.driver.GetIncludeDirs(), "inc");
        L list = built(f.driver, AllSwitches());
        // The switch has to be present at this point, otherwise its absence after the empty text
        // would prove nothing.
        EXPECT_NE(std::find(list.begin(), list.end(), "-Iinc"), list.end());
        f.driver.SetIncludeDirs("");
        list = built(f.driver, AllSwitches());
        EXPECT_TRUE(std::none_of(list.begin(), list.end(), [](const std::string& s) { return s.starts_with("-I"); }));
    }
}

// A record of every family with everything set.
template <class Record>
void fillCommon(Record& r) {
    // Semicolon, space and comma all separate definitions, and the empty item between the two
    // commas is dropped, which leaves A, B, C and D=1.
    r.definitions = "A;B C,,D=1";
    // A trailing slash is cut and a backslash becomes a slash. The lone "/" stays whole, and "x//"
    // loses one slash only and becomes "x/".
    r.includeDirs = "/usr/inc/;src\\h, /;x//";
    r.warnings = "-W  -Wstrict";
    r.debugInfo = 1;
    r.versionNumber = 1;
}

// Holds the definitions as well as the include folders that fillCommon() leads to, in the order in
// which the drivers write them.
const L kFullIncludes = {"-DA", "-DB", "-DC", "-DD=1", "-I/usr/inc", "-Isrc/h", "-I/", "-Ix/"};

L concat(std::initializer_list<L> parts) {
    L all;
    for (const L& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(CompilerSwitchLists, RecordToListUnderFullEmptyAndPartialSupport) {
    CompilerRig rig;
    // The records are filled once, through references into the drivers. Building a list does not
    // use them up, so several cases below can share one record with different supported switches.
    auto& d = rig.orvoD.GetOptions();
    fillCommon(d);
    d.languageExtensions = 1;
    d.alignment = kAlign16;
    d.optimisationLevel = 3;
    d.bssSection = "b";
    d.dataSection = "d";
    d.textSection = "t";
    auto& b = rig.orvoB.GetOptions();
    fillCommon(b);
    b.overlayUsage = 1;
    b.optimisationLevel = 3;
    auto& n = rig.orvoN.GetOptions();
    fillCommon(n);
    n.languageExtensions = 1;
    n.optimisationLevel = 3;
    n.bssSection = "b";
    auto& a = rig.dalenA.GetOptions();
    fillCommon(a);
    a.hardwareStack = 1;
    a.noMac = 1;
    a.optimisationLevel = 3;
    auto& v = rig.velk.GetOptions();
    fillCommon(v);
    v.memoryModel = "-MS";
    v.languageExtensions = v.speed = v.stackCheck = v.interruptRegisters = v.staticFrame = 1;
    v.sourceInAssembly = v.enableOptimisation = v.preprocessOnly = 1;
    // These texts are separate from the enableOptimisation flag: the flag gives the bare "-O",
    // while each word here becomes a switch of its own.
    v.optimisation = "-Odcse -Odtailrec";
    v.bssSection = "b", v.dataSection = "d", v.textSection = "t";
    v.dataExtSection = "de", v.bssExtSection = "be", v.xbssSection = "xb", v.xdataSection = "xd";

    // Warning switches are written whether or not they are supported, so they turn up even in the
    // cases with an empty supported list.
    const L warnings = {"-W", "-Wstrict"};
    // Without "-O3" the level is left out altogether; the drivers do not fall back to a lower
    // level that is supported.
    const L partial = Without(AllSwitches(), {"-O3"});
    struct Case {
        const char* name;
        NrNorvaneCompiler& driver;
        L supported;
        L expected;
    };
    // An empty supported list shows what is written without a check: the warnings for these
    // families, OrvoB's "-Ov", and Velk's model and "-Od" texts. A switch with a value is checked
    // by its stem, so dropping "-D" removes all the definitions at once.
    const Case cases[] = {
        {"OrvoD all", rig.orvoD, AllSwitches(),
         concat({{"-g", "-V", "-Norvane", "-Zp2", "-O3"}, warnings, kFullIncludes, {"-Nbssb", "-Ndatad", "-Ntextt"}})},
        {"OrvoD none", rig.orvoD, {}, warnings},
        {"OrvoD no -O3", rig.orvoD, partial,
         concat({{"-g", "-V", "-Norvane", "-Zp2"}, warnings, kFullIncludes, {"-Nbssb", "-Ndatad", "-Ntextt"}})},
        {"OrvoD no -D, -I, -Nbss", rig.orvoD, Without(AllSwitches(), {"-D", "-I", "-Nbss"}),
         concat({{"-g", "-V", "-Norvane", "-Zp2", "-O3"}, warnings, {"-Ndatad", "-Ntextt"}})},
        {"OrvoB all", rig.orvoB, AllSwitches(), concat({{"-g", "-V", "-Ov", "-O3"}, warnings, kFullIncludes})},
        {"OrvoB none", rig.orvoB, {}, concat({{"-Ov"}, warnings})},
        {"ORVON all", rig.orvoN, AllSwitches(), concat({{"-g", "-V", "-Norvane", "-O3"}, warnings, kFullIncludes, {"-Nbssb"}})},
        {"DalenA all", rig.dalenA, AllSwitches(),
         concat({{"-g", "-V", "-HWStack", "-nomac", "-O3"}, warnings, kFullIncludes})},
        {"DalenA no -O3", rig.dalenA, partial, concat({{"-g", "-V", "-HWStack", "-nomac"}, warnings, kFullIncludes})},
        {"Velk all", rig.velk, AllSwitches(),
         concat({{"-g", "-V", "-Norvane", "-speed", "-c", "-f", "-static", "-src", "-O", "-P", "-MS", "-Odcse", "-Odtailrec"},
                 warnings, kFullIncludes,
                 {"-Nbssb", "-Ndatad", "-Ntextt", "-Ndataede", "-Nbssebe", "-Nxbssxb", "-Nxdataxd"}})},
        {"Velk none", rig.velk, {}, concat({{"-MS", "-Odcse", "-Odtailrec"}, warnings})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(built(c.driver, c.supported), c.expected);
    }
}

TEST(CompilerSwitchLists, OrvoDAlignmentSwitches) {
    CompilerRig rig;
    // Two alignments have a switch. The 32-bit one and a value outside the known ones, here 7,
    // write nothing.
    const std::pair<int32_t, L> cases[] = {{kAlign8, {"-Zp1"}}, {kAlign16, {"-Zp2"}}, {kAlign32, {}}, {7, {}}};
    for (const auto& [alignment, expected] : cases) {
        // The defaults also set level 0, but "-O0" does not appear because just the two alignment
        // switches are supported here.
        rig.orvoD.SetDefaults();
        rig.orvoD.GetOptions().alignment = alignment;
        EXPECT_EQ(built(rig.orvoD, {"-Zp1", "-Zp2"}), expected) << alignment;
    }
}

// Option texts.
struct TextCase {
    const char* family;
    // With ',' the text is cut at commas. With '-' the dash that begins a switch is itself the
    // cut.
    char separator;
    const char* text;
    L expected;
};

NrNorvaneCompiler& byName(CompilerRig& rig, const std::string& name) {
    // The vector is a temporary, yet the returned reference stays valid because its entries refer
    // to drivers owned by the rig.
    for (const Family& f : families(rig))
        if (name == f.name) return f.driver;
    // A misspelt family name in a table ends the test with an exception instead of running the
    // case on a wrong driver.
    throw std::invalid_argument(name);
}

TEST(CompilerOptionText, ItemsOfTheTextBecomeSwitches) {
    // Switches are recognised by how they begin and written in their own form: "-speedy" gives
    // "-speed", "-H" gives "-HWStack" and "-O24" gives "-O2". Unknown items vanish without a
    // message. With '-' as separator, "-DX=-1 -g" is cut into "DX=", "1 " and "g", and the middle
    // piece matches nothing.
    const TextCase cases[] = {
        {"OrvoD", ',', "-g,-O2,-DA,-DB,-W,-Wstrict", {"-g", "-O2", "-DA", "-DB", "-W", "-Wstrict"}},
        {"OrvoD", '-', "-g -O2 -DA", {"-g", "-O2", "-DA"}},
        {"OrvoD", ',', "-g, -O3", {"-g", "-O3"}},  // the per-file ", " form
        {"OrvoD", ',', "-g,-O2,", {"-g", "-O2"}},  // the reader's joiner at the end
        {"OrvoD", ',', "no switch at all", {}},
        {"OrvoD", ',', "x,-g,-unknown,-Zp3,-Zp1,-Zp2", {"-g", "-Zp1", "-Zp2"}},
        // A value holding the separator is cut there.
        {"OrvoD", ',', "-DF(a,b),-g", {"-DF(a", "-g"}},
        {"OrvoD", '-', "-DX=-1 -g", {"-DX=", "-g"}},
        // The older quoted lists.
        {"OrvoD", ',', "-D \"A;B C\",-g", {"-DA", "-DB", "-DC", "-g"}},
        {"OrvoD", '-', "-D \"A;B C\" -g", {"-DA", "-DB", "-DC", "-g"}},
        {"OrvoD", ',', "-D \"AB\",-g", {"-g"}},
        {"OrvoD", ',', "-D \"AB,-g", {"-g"}},
        {"OrvoD", '-', "-I \"inc, /usr/x/\" -g", {"-Iinc", "-I/usr/x", "-g"}},
        {"DalenA", '-', "-I \"ic /,x\"", {"-Iic", "-Ix"}},
        {"OrvoD", ',', "-I \"inc, /usr/x/\",-g", {"-I\"inc", "-g"}},
        {"OrvoD", ',', "-I \"inc,-g", {"-I\"inc", "-g"}},
        {"OrvoD", ',', "-I src\\h ", {"-Isrc/h"}},
        {"OrvoD", ',', "-Nbss,-Nbss  b ,-Ndata d,-Ntextt,-Norvane", {"-Nbss", "-Nbssb", "-Ndatad", "-Ntextt", "-Norvane"}},
        {"OrvoD", ',', "-Ob,-O 2,-O,-O24", {"-Ob", "-O", "-O", "-O2"}},
        {"OrvoD", ',', "-W ,-Wstrict x", {"-W", "-Wstrict x"}},
        {"OrvoB", ',', "-V,-Zp1,-Ov,-Norvane", {"-V", "-Ov", "-Norvane"}},
        {"ORVON", ',', "-Zp2,-Nbssb", {"-Nbssb"}},
        {"DalenA", ',', "-H,-nomac,-Norvane,-Nbssb,-Zp1,-V", {"-HWStack", "-nomac", "-Norvane", "-V"}},
        {"Velk", ',', "-Ml,-MSx,-Odcse,-O,-P,-c,-f,-src,-speedy,-static,-V",
         {"-Ml", "-MS", "-Odcse", "-O", "-P", "-c", "-f", "-src", "-speed", "-static", "-V"}},
        // Section names: the extended ones are not read as the plain ones they begin with.
        {"Velk", ',', "-Ntextt,-Nxbssxb,-Ndataede,-Nxdataxd,-Nbssebe,-Nbssb,-Ndatad,-Nbss,-Ndata ,-Zp1",
         {"-Ntextt", "-Nxbssxb", "-Ndataede", "-Nxdataxd", "-Nbssebe", "-Nbssb", "-Ndatad"}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " [" + c.separator + "] " + c.text);
        // A new rig for each case, because parsing can set the record's version flag and the
        // separator is kept by the driver.
        CompilerRig rig;
        NrNorvaneCompiler& driver = byName(rig, c.family);
        driver.SetSeparator(c.separator);
        // Parsing appends, so the entry already in the list has to come out first and unchanged.
        L list{"kept"};
        driver.ParseOptionString(c.text, list);
        L expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected);
        EXPECT_EQ(driver.GetSeparator(), c.separator);
    }
}

TEST(CompilerOptionText, VersionItemSetsTheRecordExceptOnOrvoD) {
    CompilerRig rig;
    L list;
    // All the drivers add to the same list, which is not looked at; the records are what this test
    // compares.
    for (const Family& f : families(rig)) f.driver.ParseOptionString("-g,-V", list);
    EXPECT_EQ(rig.orvoD.GetOptions().versionNumber, 0);
    EXPECT_EQ(rig.orvoB.GetOptions().versionNumber, 1);
    EXPECT_EQ(rig.orvoN.GetOptions().versionNumber, 1);
    EXPECT_EQ(rig.dalenA.GetOptions().versionNumber, 1);
    EXPECT_EQ(rig.velk.GetOptions().versionNumber, 1);
    // Nothing else of a record changes.
    EXPECT_EQ(rig.orvoB.GetOptions().debugInfo, 0);
}

// Switch lists into records.
TEST(CompilerSwitchParse, OrvoFamilies) {
    struct Case {
        const char* name;
        L switches;
        // Each function edits a record that starts from the defaults, so the case states just the
        // fields its switches should change.
        std::function<void(OrvoDCompilerOptions&)> orvoD;
        std::function<void(OrvoBCompilerOptions&)> orvoB;
        std::function<void(OrvoNCompilerOptions&)> orvoN;
    };
    // Repeated switches are joined into one text, each kind in its own way: definitions as "A,B",
    // warnings as "-W -Wstrict" and include folders as "inc, /usr/x". For a single-valued field
    // the later switch wins, so "-Zp1" followed by "-Zp9" ends at kAlign32.
    const Case cases[] = {
        {"common", {"-g", "-O2", "-DA", "-DB", "-W", "-Wstrict", "-V", "-Iinc", "-I /usr/x "},
         [](auto& r) { r.debugInfo = 1, r.optimisationLevel = 2, r.definitions = "A,B", r.warnings = "-W -Wstrict",
                       r.versionNumber = 1, r.includeDirs = "inc, /usr/x"; },
         [](auto& r) { r.debugInfo = 1, r.optimisationLevel = 2, r.definitions = "A,B", r.warnings = "-W -Wstrict",
                       r.versionNumber = 1, r.includeDirs = "inc, /usr/x"; },
         [](auto& r) { r.debugInfo = 1, r.optimisationLevel = 2, r.definitions = "A,B", r.warnings = "-W -Wstrict",
                       r.versionNumber = 1, r.includeDirs = "inc, /usr/x"; }},
        {"sections", {"-Nbss b ", "-Ndatad", "-Ntextt", "-Norvane"},
         [](auto& r) { r.bssSection = "b", r.dataSection = "d", r.textSection = "t", r.languageExtensions = 1; },
         [](auto& r) { r.bssSection = "b", r.dataSection = "d", r.textSection = "t", r.languageExtensions = 1; },
         [](auto& r) { r.bssSection = "b", r.dataSection = "d", r.textSection = "t", r.languageExtensions = 1; }},
        // A letter after "-O" is level 4, except OrvoB's overlay "v".
        {"levels", {"-O1", "-Ov"},
         [](auto& r) { r.optimisationLevel = 4; },
         [](auto& r) { r.optimisationLevel = 1, r.overlayUsage = 1; },
         [](auto& r) { r.optimisationLevel = 4; }},
        {"level letter", {"-Ob"}, [](auto& r) { r.optimisationLevel = 4; }, [](auto& r) { r.optimisationLevel = 4; },
         [](auto& r) { r.optimisationLevel = 4; }},
        {"alignment", {"-Zp1"}, [](auto& r) { r.alignment = kAlign8; }, [](auto&) {}, [](auto&) {}},
        {"alignment 2", {"-Zp1", "-Zp2"}, [](auto& r) { r.alignment = kAlign16; }, [](auto&) {}, [](auto&) {}},
        {"alignment other", {"-Zp1", "-Zp9"}, [](auto& r) { r.alignment = kAlign32; }, [](auto&) {}, [](auto&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompilerRig rig;
        OrvoDCompilerOptions d;
        SetPlainDefaults(d);
        c.orvoD(d);
        rig.orvoD.ParseSwitchList(c.switches);
        // The whole record is compared, so a switch that touched an unrelated field would fail the
        // case too.
        EXPECT_EQ(rig.orvoD.GetOptions(), d);
        OrvoBCompilerOptions b;
        c.orvoB(b);
        rig.orvoB.ParseSwitchList(c.switches);
        EXPECT_EQ(rig.orvoB.GetOptions(), b);
        OrvoNCompilerOptions n;
        c.orvoN(n);
        rig.orvoN.ParseSwitchList(c.switches);
        EXPECT_EQ(rig.orvoN.GetOptions(), n);
    }
}

TEST(CompilerSwitchParse, DalenAAndVelk) {
    CompilerRig rig;
    // The section, extension and alignment switches leave this record as it was, although the
    // option text parser of the same family does accept "-Norvane".
    rig.dalenA.ParseSwitchList({"-HWStack", "-nomac", "-V", "-O3", "-Nbssb", "-Norvane", "-Zp1", "-W"});
    DalenACompilerOptions a;
    a.hardwareStack = a.noMac = a.versionNumber = 1;
    a.optimisationLevel = 3;
    a.warnings = "-W";
    EXPECT_EQ(rig.dalenA.GetOptions(), a);

    // The extended section names share a beginning with the plain ones and have to be matched
    // first: "-Ndataext" is "-Ndatae" with the name "xt", not "-Ndata" with "ext". Shortened flags
    // such as "-spe" and "-sta" are enough to set their fields.
    rig.velk.ParseSwitchList({"-Ndataext", "-Nbsseg", "-Ndatad", "-Nbssb", "-Ntextt", "-Nxdataxd", "-Nxbssxb",
                              "-Odcse", "-O", "-Odtail", "-MS", "-spe", "-sta", "-src", "-P", "-c", "-f",
                              "-Norvanex", "-g", "-V", "-DA", "-W "});
    VelkCompilerOptions v;
    v.dataExtSection = "xt", v.bssExtSection = "g", v.dataSection = "d", v.bssSection = "b", v.textSection = "t";
    v.xdataSection = "xd", v.xbssSection = "xb";
    // The bare "-O" that stands between these two in the list sets the flag below and stays out of
    // the text.
    v.optimisation = "-Odcse -Odtail";
    v.enableOptimisation = 1;
    v.memoryModel = "-MS";
    v.speed = v.staticFrame = v.sourceInAssembly = v.preprocessOnly = v.stackCheck = v.interruptRegisters = 1;
    v.languageExtensions = v.debugInfo = v.versionNumber = 1;
    v.definitions = "A";
    v.warnings = "-W";
    EXPECT_EQ(rig.velk.GetOptions(), v);

    // The page reads a list of both models as the small one, and the static frame stays with it.
    for (const L& both : {L{"-Ml", "-Ms", "-static"}, L{"-static", "-Ms", "-ML"}}) {
        SCOPED_TRACE(testing::PrintToString(both));
        // The driver is shared by both passes, so the model and the static frame of the first have
        // to be cleared before the second.
        rig.velk.SetDefaults();
        rig.velk.ParseSwitchList(both);
        EXPECT_EQ(rig.velk.GetOptions().memoryModel, "-Ms");
        EXPECT_EQ(rig.velk.GetOptions().staticFrame, 1);
    }
}

// One compile's switches.
TEST(CompilerFinalSwitches, MergeAndTheFamiliesOwnSteps) {
    struct Case {
        const char* name;
        const char* family;
        L project, additions, removals;
        const char* source;
        L expected;
    };
    // Velk takes "-P" out of its place and puts it last with the output path joined on, so "-P -g
    // -Ml" for main.c in /p/src.code ends in "-P/p/src.code/main.i". When a large model has to
    // become small the letter's case is kept: "-ML" turns into "-MS".
    const Case cases[] = {
        {"merge", "OrvoD", {"-g", "-O"}, {"-v"}, {"-g"}, "a.c", {"-O", "-v"}},
        {"no duplicate", "OrvoD", {"-g", "-O2"}, {"-O2", "-V"}, {"-W"}, "a.c", {"-g", "-O2", "-V"}},
        {"first removed only", "ORVON", {"-W", "-g", "-W"}, {}, {"-W"}, "a.c", {"-g", "-W"}},
        {"overlay never passed", "OrvoB", {"-Ov", "-g"}, {}, {}, "a.c", {"-g"}},
        {"overlay kept by Velk", "Velk", {"-Ov", "-g", "-Ms"}, {}, {}, "a.c", {"-Ov", "-g", "-Ms"}},
        {"preprocess", "Velk", {"-P", "-g", "-Ml"}, {}, {}, "/p/src.code/main.c", {"-g", "-Ml", "-P/p/src.code/main.i"}},
        {"preprocess c++", "Velk", {"-g", "-Ms"}, {"-P"}, {}, "main.cpp", {"-g", "-Ms", "-Pmain.i"}},
        {"preprocess removed", "Velk", {"-P", "-g", "-Ms"}, {}, {"-P"}, "main.c", {"-g", "-Ms"}},
        // The project's model reaches every compile, the small one when the list names none; a
        // file neither adds nor leaves one out; a large model has no static frame; the VelkPlus
        // has small models only.
        {"no model is the small one", "Velk", {"-g", "-static"}, {}, {}, "a.c", {"-g", "-static", "-Ms"}},
        {"each model as named", "Velk", {"-MS", "-g"}, {}, {}, "a.c", {"-MS", "-g"}},
        {"large", "Velk", {"-ML", "-g"}, {}, {}, "a.c", {"-ML", "-g"}},
        {"large without static frame", "Velk", {"-static", "-Ml", "-g"}, {}, {}, "a.c", {"-Ml", "-g"}},
        {"a file's model is the project's", "Velk", {"-g", "-Ml"}, {"-Ms"}, {"-Ml"}, "a.c", {"-g", "-Ml"}},
        // A list holding a small and a large model is the small one, wherever each stands.
        {"small and large: the small one", "Velk", {"-Ml", "-g", "-Ms"}, {}, {}, "a.c", {"-Ms", "-g"}},
        {"large and small: the small one", "Velk", {"-MS", "-ML"}, {}, {}, "a.c", {"-MS"}},
        {"VelkPlus small", "VelkPlus", {"-g", "-static"}, {}, {}, "a.c", {"-g", "-static", "-Ms"}},
        {"VelkPlus large read small", "VelkPlus", {"-ML", "-static"}, {}, {}, "a.c", {"-MS", "-static"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompilerRig rig;
        NrNorvaneCompiler& driver = byName(rig, c.family);
        L project = c.project;
        driver.SetProjectSwitchList(&project);
        // The program name is already in the vector when the switches are added, so it has to stay
        // in front.
        L args{"prog"};
        // The deltas are pointers to the case's lists. An empty list and an absent one are
        // different inputs; the next test covers the absent ones.
        driver.GetFinalSwitchList(args, FileSwitchDeltas{&c.additions, &c.removals}, c.source);
        L expected{"prog"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(args, expected);
        // Removals and model changes must work on a copy. The driver was given the address of this
        // list, so a change in place would alter the project's settings for the files compiled
        // after it.
        EXPECT_EQ(project, c.project);  // the project's list stays as stored
    }
}

TEST(CompilerFinalSwitches, AbsentListsAndNoProjectList) {
    CompilerRig rig;
    L args{"prog"};
    // No project list has been set and both delta pointers are null, so there is nothing to add.
    rig.orvoD.GetFinalSwitchList(args, FileSwitchDeltas{}, "a.c");
    EXPECT_EQ(args, L{"prog"});
    L project{"-g"};
    rig.orvoD.SetProjectSwitchList(&project);
    const L additions{"-V"};
    rig.orvoD.GetFinalSwitchList(args, FileSwitchDeltas{&additions, nullptr}, "a.c");
    EXPECT_EQ(args, (L{"prog", "-g", "-V"}));
}

TEST(CompilerFinalSwitches, DalenABuildsFromTheProjectListAndTheFilesDeltasWhateverThePageHolds) {
    CompilerRig rig;
    // In this path the warnings are checked against the supported switches as well, which is why
    // "-Wstrict" is missing from the result below.
    rig.dalenA.SetSupportedSwitches(Without(AllSwitches(), {"-Wstrict"}));
    L project{"-W", "-Wstrict", "-V", "-O2", "-HWStack", "-g", "-DA", "-Iinc", "-nomac"};
    rig.dalenA.SetProjectSwitchList(&project);
    L args{"prog"};
    // Never shown on the sheet: the page's record still holds the defaults.
    rig.dalenA.GetFinalSwitchList(args, FileSwitchDeltas{}, "a.c");
    // The result does not follow the project's order but the alphabet, without regard to case:
    // "-g" stands between "-DA" and "-HWStack".
    EXPECT_EQ(args, (L{"prog", "-DA", "-g", "-HWStack", "-Iinc", "-nomac", "-O2", "-V", "-W"}));
    // The switches are worked out without writing to the page's record, so a compile cannot
    // disturb what the settings sheet shows.
    EXPECT_EQ(rig.dalenA.GetOptions(), [] {
        DalenACompilerOptions r;
        SetPlainDefaults(r);
        return r;
    }());

    // A file's own deltas, as its page writes them: another level, no debug
    // information, one more definition and no hardware stack.
    struct Case {
        const char* name;
        L additions, removals, expected;
    };
    // The list is built anew from the merged switches, so an added level replaces the project's
    // even when the file removes nothing: "-O1" on top of "-O2" leaves "-O1" alone. An added
    // definition joins the existing one instead.
    const Case cases[] = {
        {"level and debug", {"-O4"}, {"-O2", "-g"}, {"-DA", "-HWStack", "-Iinc", "-nomac", "-O4", "-V", "-W"}},
        {"definition added, flag removed", {"-DB"}, {"-HWStack"}, {"-DA", "-DB", "-g", "-Iinc", "-nomac", "-O2", "-V", "-W"}},
        {"warning removed", {}, {"-W"}, {"-DA", "-g", "-HWStack", "-Iinc", "-nomac", "-O2", "-V"}},
        {"only additions", {"-O1"}, {}, {"-DA", "-g", "-HWStack", "-Iinc", "-nomac", "-O1", "-V", "-W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L file{"prog"};
        rig.dalenA.GetFinalSwitchList(file, FileSwitchDeltas{&c.additions, &c.removals}, "a.c");
        L expected{"prog"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(file, expected);
    }
    // Four merges later the project's list still has its own order and still holds the unsupported
    // "-Wstrict".
    EXPECT_EQ(project, (L{"-W", "-Wstrict", "-V", "-O2", "-HWStack", "-g", "-DA", "-Iinc", "-nomac"}));

    // Without a project list: the defaults' level alone.
    rig.dalenA.SetProjectSwitchList(nullptr);
    L bare{"prog"};
    rig.dalenA.GetFinalSwitchList(bare, FileSwitchDeltas{}, "a.c");
    // This differs from OrvoD, which adds nothing without a project list. Here the switches come
    // from a record that starts with the defaults, and their level 0 is written.
    EXPECT_EQ(bare, (L{"prog", "-O0"}));
}

TEST(CompilerFinalSwitches, PreprocessedPathChangesOnlyTheFilesExtension) {
    // The dot is looked for after the last slash or backslash, so "/p/src.code/a.c" keeps its
    // folder name and "x.d/noext", which has no extension of its own, gets ".i" added at the end.
    const std::pair<const char*, const char*> cases[] = {
        {"main.c", "main.i"},           {"/p/src.code/a.c", "/p/src.code/a.i"}, {"x/b.cxx", "x/b.i"},
        {"x.d/noext", "x.d/noext.i"},   {"c:\\p.c\\m.cpp", "c:\\p.c\\m.i"},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(PreprocessedPath(source), expected) << source;
}

}  // namespace
}  // namespace nwb::test
