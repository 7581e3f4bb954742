/*
 * Checks how the assembler driver turns its switches into a command line, into the option list,
 * and into the values of the settings pages, and how the last two are read back. The switches in
 * Settings() are the shared state: one group of tests sets them and compares the vector from
 * BuildArguments, another passes them through BuildOptionList and ParseItem, and the last moves
 * them through SettingsToPages and PagesToSettings. No test here starts an assembly, so the paths
 * are plain text to compare. A new driver does not start with everything off, which is why many
 * cases call SetDefaults first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "ide/build/assembler_driver.h"

namespace nwb {
namespace {

using Args = std::vector<std::string>;

// The base is constructed before the members, so context is ready when the assembler takes it; a
// rig that held BuildRig as a later member would break this.
struct AssemblerRig : test::BuildRig {
    AssemblerRig() : BuildRig("/opt/nwb") {}
    NrAssembler assembler{context};
    TARGETINFO target;
};

// The vector is the program, the output, the chip, the switches in a fixed order and the source
// last. The output is named from the folder and the base, not from the source's path: "/p" and
// "main" give /p/main.o although the source is src/main.s.
TEST(AssemblerArguments, SettingsMakeTheVector) {
    const struct {
        const char* name;
        std::function<void(NrAssembler&, TARGETINFO&)> set;
        Args args;
    } cases[] = {
        {"a new driver", [](NrAssembler&, TARGETINFO&) {},
         {"/opt/nwb/qasm", "-o/p/main.o", "-pOrvoNB", "-g", "-J", "-l/p/main.lst", "-q", "src/main.s"}},
        {"compiler output passes -J even with the switch off",
         [](NrAssembler& a, TARGETINFO&) {
             a.SetDefaults();
             a.SetCompilerOutput(1);
         },
         {"/opt/nwb/qasm", "-o/p/main.o", "-pOrvoNB", "-J", "src/main.s"}},
        {"nothing on, a user's source",
         [](NrAssembler& a, TARGETINFO&) {
             a.SetDefaults();
             a.SetCompilerOutput(0);
         },
         {"/opt/nwb/qasm", "-o/p/main.o", "-pOrvoNB", "src/main.s"}},
        {"include folders split at commas, empty entries skipped; symbols whole",
         [](NrAssembler& a, TARGETINFO&) {
             a.SetDefaults();
             a.SetCompilerOutput(0);
             // Six pieces come from the commas, three of them empty; the blanks round /usr/inc are
             // trimmed, which leaves three -I pairs.
             a.Settings().includePath = ",inc, /usr/inc ,,lib,";
             // Neither the comma nor the blanks split this value: it stays one argument after a
             // single -d.
             a.Settings().symbols = "DEBUG=1, MODE = 2";
         },
         {"/opt/nwb/qasm", "-o/p/main.o", "-pOrvoNB", "-d", "DEBUG=1, MODE = 2", "-I", "inc", "-I", "/usr/inc", "-I", "lib",
          "src/main.s"}},
        {"every switch, in the vector's order",
         [](NrAssembler& a, TARGETINFO&) {
             AssemblerSwitches& s = a.Settings();
             // Compiler output is still on from the new driver, so -J is asked for twice, yet the
             // vector must hold it once.
             s.absoluteOutput = s.crossReference = s.debugInfo = s.transformJumps = s.listingFile = s.quiet = 1;
             s.suppressWarnings = s.symbolTable = s.warningsAsErrors = s.compatibility = 1;
         },
         {"/opt/nwb/qasm", "-o/p/main.hex", "-pOrvoNB", "-a", "-g", "-J", "-P", "-l/p/main.lst", "-q", "-t", "-w", "-W", "-x",
          "src/main.s"}},
        {"absolute output of format 4",
         [](NrAssembler& a, TARGETINFO& t) {
             a.SetDefaults();
             a.SetCompilerOutput(0);
             a.Settings().absoluteOutput = 1;
             // The format picks the extension of an absolute output: .ihx for 4, where the case
             // above, which leaves the format alone, gets .hex.
             t.outputFormat = 4;
         },
         {"/opt/nwb/qasm", "-o/p/main.ihx", "-pOrvoNB", "-a", "src/main.s"}},
        {"absolute output of format 6",
         [](NrAssembler& a, TARGETINFO& t) {
             a.SetDefaults();
             a.SetCompilerOutput(0);
             a.Settings().absoluteOutput = 1;
             t.outputFormat = 6;
         },
         {"/opt/nwb/qasm", "-o/p/main.pgm", "-pOrvoNB", "-a", "src/main.s"}},
    };
    for (const auto& c : cases) {
        // A rig for each case, since settings and compiler output stay in the driver and would
        // leak into the next case.
        AssemblerRig rig;
        rig.target.chipId = "OrvoNB";
        c.set(rig.assembler, rig.target);
        EXPECT_EQ(rig.assembler.BuildArguments(rig.target, "/p", "src/main.s", "main"), c.args) << c.name;
    }
}

// absoluteOutput is in none of these settings: the item for it is accepted but leaves the switch
// at 0, so it would not survive the round trip.
TEST(AssemblerOptions, TheListReadsBackToTheSameSettings) {
    AssemblerRig rig;
    const std::vector<std::function<void(AssemblerSwitches&)>> settings = {
        [](AssemblerSwitches&) {},
        [](AssemblerSwitches& s) { s.debugInfo = s.transformJumps = s.listingFile = s.quiet = 1; },
        [](AssemblerSwitches& s) {
            s.crossReference = s.debugInfo = s.transformJumps = s.listingFile = s.quiet = s.suppressWarnings = 1;
            s.symbolTable = s.warningsAsErrors = s.compatibility = 1;
            // The hyphens, commas and blanks here and in the include path are part of the values;
            // the parse must not take the one in "B-2" for the start of a switch.
            s.symbols = "A=1,B-2 C";
            s.includePath = "inc - x, /a/b-c";
        },
        [](AssemblerSwitches& s) { s.includePath = std::string(700, 'i'); },  // no length limit
    };
    for (std::size_t i = 0; i < settings.size(); ++i) {
        rig.assembler.SetDefaults();
        settings[i](rig.assembler.Settings());
        const AssemblerSwitches before = rig.assembler.Settings();
        const OptionList list = rig.assembler.BuildOptionList();
        rig.assembler.Settings().debugInfo = 1 - rig.assembler.Settings().debugInfo;  // disturbed, then read back
        // With everything cleared, whatever equals the earlier copy at the end must have come from
        // the parsed items.
        rig.assembler.SetDefaults();
        for (const std::string& item : list) EXPECT_TRUE(rig.assembler.ParseItem(item)) << item;
        EXPECT_EQ(rig.assembler.Settings(), before) << "settings " << i;
    }
}

TEST(AssemblerOptions, ItemsParsedOneByOne) {
    AssemblerRig rig;
    const struct {
        const char* item;
        // What ParseItem returns. The check runs for failures too, because switches read before
        // the bad one stay set: " -g -k -q" returns false with debugInfo on and quiet off. A value
        // without proper quotes is no failure; it just leaves the field empty.
        bool ok;
        std::function<bool(const AssemblerSwitches&)> check;
    } cases[] = {
        {" -a", true, [](const AssemblerSwitches& s) { return s.absoluteOutput == 0; }},
        {" -l -g -j -q", true, [](const AssemblerSwitches& s) { return s.listingFile && s.debugInfo && s.transformJumps && s.quiet; }},
        {" -d \"X=1\"", true, [](const AssemblerSwitches& s) { return s.symbols == "X=1"; }},
        {" -I \"inc", true, [](const AssemblerSwitches& s) { return s.includePath.empty(); }},  // no closing quote
        {" -I inc", true, [](const AssemblerSwitches& s) { return s.includePath.empty(); }},
        {" -I", true, [](const AssemblerSwitches& s) { return s.includePath.empty(); }},
        {" -g -k -q", false, [](const AssemblerSwitches& s) { return s.debugInfo && !s.quiet; }},  // stops at the failure
        {" -J", false, [](const AssemblerSwitches& s) { return !s.transformJumps; }},
        {" -x\n", true, [](const AssemblerSwitches& s) { return s.crossReference == 1; }},
    };
    for (const auto& c : cases) {
        // The rig is shared by all cases and parsing adds to what is set, so each starts from
        // cleared switches.
        rig.assembler.SetDefaults();
        EXPECT_EQ(rig.assembler.ParseItem(c.item), c.ok) << c.item;
        EXPECT_TRUE(c.check(rig.assembler.Settings())) << c.item;
    }
}

TEST(AssemblerOptions, DefaultsOfANewDriverAndTheTwoResets) {
    AssemblerRig rig;
    const AssemblerSwitches fresh = rig.assembler.Settings();
    EXPECT_EQ(rig.assembler.IsCompilerOutput(), 1);
    // Shows that the debug reset also clears text fields, besides setting its four switches.
    rig.assembler.Settings().symbols = "x";
    rig.assembler.SetDebugDefaults();
    EXPECT_EQ(rig.assembler.Settings(), fresh);
    EXPECT_EQ(rig.assembler.BuildOptionList(), (OptionList{" -l -g -j -q"}));
    rig.assembler.SetDefaults();
    EXPECT_EQ(rig.assembler.Settings(), AssemblerSwitches{});
    EXPECT_TRUE(rig.assembler.BuildOptionList().empty());
}

// All five parameters are int, so swapped arguments compile silently; keep the order in step with
// the calls below.
AssemblerSwitches switches(int listingFile, int symbolTable, int crossReference, int suppressWarnings, int warningsAsErrors) {
    AssemblerSwitches s;
    s.listingFile = listingFile;
    s.symbolTable = symbolTable;
    s.crossReference = crossReference;
    s.suppressWarnings = suppressWarnings;
    s.warningsAsErrors = warningsAsErrors;
    return s;
}

// A page value is 0 for off, 1 for on and 2 for on but greyed. The two listing values grey when
// listingFile is 0, warningsAsErrors when suppressWarnings is 1. So switches(0, 1, 1, 0, 0) shows
// 2, 2, 0, while a switch that is off shows 0 in either case. Reading back turns 2 into 1, so a
// greyed choice is not lost.
TEST(AssemblerPagesExchange, ThreeStatesGreyWhenTheirOptionIsOffAndReadBackAsOn) {
    const struct {
        AssemblerSwitches settings;
        int listSymbols, crossReference, warningsAsErrors;
    } cases[] = {
        {switches(1, 1, 1, 0, 0), 1, 1, 0},
        {switches(0, 1, 1, 0, 0), 2, 2, 0},
        {switches(0, 0, 1, 0, 0), 0, 2, 0},
        {switches(0, 0, 0, 1, 1), 0, 0, 2},
        {switches(0, 0, 0, 0, 1), 0, 0, 1},
    };
    for (const auto& c : cases) {
        AssemblerRig rig;
        rig.assembler.Settings() = c.settings;
        rig.assembler.Settings().absoluteOutput = 1;
        EXPECT_EQ(rig.assembler.SettingsToPages(), 1);
        const AssemblerPages& p = rig.assembler.Pages();
        EXPECT_EQ(p.listing.listSymbols, c.listSymbols);
        EXPECT_EQ(p.listing.crossReference, c.crossReference);
        EXPECT_EQ(p.messages.warningsAsErrors, c.warningsAsErrors);
        EXPECT_EQ(p.object.absoluteOutput, 1);
        rig.assembler.PagesToSettings();
        AssemblerSwitches expected = c.settings;
        expected.absoluteOutput = 0;  // never from the pages
        EXPECT_EQ(rig.assembler.Settings(), expected);
        // Set although the test changed no page value between the two exchanges.
        EXPECT_EQ(rig.assembler.IsSettingsModified(), 1);
    }
}

TEST(AssemblerPagesExchange, PageValuesBecomeSettings) {
    AssemblerRig rig;
    rig.assembler.SetDefaults();
    AssemblerPages& p = rig.assembler.Pages();
    // The page structs are filled by position, so reordering their fields would change what this
    // test feeds in without a compile error. The 2 here and in the listing line must arrive as
    // plain 1.
    p.messages = {1, 2, 1};
    p.listing = {0, 2, 0};
    p.object = {1, 1, 0};
    p.preprocessor = {"inc", "A=1", 1};
    rig.assembler.SetPageTransformJumps(0);
    rig.assembler.PagesToSettings();
    const AssemblerSwitches& s = rig.assembler.Settings();
    EXPECT_EQ(s.quiet, 1);
    EXPECT_EQ(s.warningsAsErrors, 1);
    EXPECT_EQ(s.suppressWarnings, 1);
    EXPECT_EQ(s.symbolTable, 1);
    EXPECT_EQ(s.listingFile, 0);
    EXPECT_EQ(s.transformJumps, 0);
    EXPECT_EQ(s.absoluteOutput, 0);
    EXPECT_EQ(s.includePath, "inc");
    EXPECT_EQ(s.symbols, "A=1");
    EXPECT_EQ(s.compatibility, 1);
}

}  // namespace
}  // namespace nwb
