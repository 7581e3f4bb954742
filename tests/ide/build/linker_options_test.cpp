/*
 * Checks that the linker driver's settings survive each form they take: option items, dialog pages
 * and the live records. ParseItem puts switches and records into the linker's settings but the
 * ranges of address spaces into the target, and BuildOptionList needs both to write the items
 * again. The round-trip tests therefore copy the settings, reset the linker with SetDefaults and
 * parse the built list back before they compare. The page tests go through SettingsToPages and
 * PagesToSettings instead, where a list is taken back from a page marked as modified. The last
 * tests cover space names: former names that stand for newer spaces, and names the linker lacks
 * for a family.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "build_fixture.h"
#include "ide/build/linker_driver.h"
#include "ide/build/linker_spaces.h"
#include "ide/project/families.h"
#include "ide/project/workspace_format.h"
#include "ide/settings/linker_dialog_rules.h"
#include "linker_fixture.h"

namespace nwb {
namespace {

using test::setSpaces;

// The two spaces adjoin: ROM is 0 to 0x7FFF and RAM 0x8000 to 0x87FF. Expected texts and the
// indexes into orders depend on ROM being first and RAM second, so a change here reaches many
// cases.
struct LinkerRig : test::BuildRig {
    LinkerRig() : BuildRig("/opt/nwb") { setSpaces(target, {{"ROM", 0, 0x8000}, {"RAM", 0x8000, 0x800}}); }
    NrLinker linker{context};
    TARGETINFO target;
};

// Each row gives an item, the answer expected of ParseItem and a check of the state left behind.
// The check also runs for refused items, because a refusal need not leave everything untouched: "
// -g -k -m" stops at -k with -g already set and -m not yet read.
TEST(LinkerOptions, ItemsParsedOneByOne) {
    using namespace std::string_literals;
    using Check = std::function<bool(const LinkerSettings&, const TARGETINFO&)>;
    // A library text far longer than the names a record takes: 66 characters are refused as a
    // range name below, while these 700 are kept whole.
    const std::string longLibrary(700, 'l');
    // In the range rows a comma is followed by a length and a colon by the last address, so "%100
    // : %10F" gives 0x10F - 0x100 + 1 = 16. Equal bounds give 0, not 1. Both numbers must be of
    // one radix. "%FFFFFFFF , %1" still fits, as its last address is the start itself, but a
    // length of 2 would pass 32 bits.
    const struct {
        std::string item;
        bool ok;
        Check check;
    } cases[] = {
        {" -g -m -q", true, [](auto& s, auto&) { return s.debugInfo && s.mapFile && s.quiet && !s.hex; }},
        {" -Z", true, [](auto& s, auto&) { return s.both && s.hex; }},
        {" -a -v -w -W", true, [](auto& s, auto&) { return !s.both && s.hex && s.bankVectors && s.suppressWarnings && s.warningsAsErrors; }},
        {" -g -k -m", false, [](auto& s, auto&) { return s.debugInfo && !s.mapFile; }},
        // An assignment takes the rest of the item as its space, switches included.
        {" -A vectors ROM -g", true,
         [](auto& s, auto&) { return !s.debugInfo && std::string(s.assignments.Head()->space) == "ROM -g"; }},
        {" -R CODE 256 , 16", true, [](auto& s, auto&) { return s.ranges.Head()->start == 256 && s.ranges.Head()->length == 16; }},
        {" -R CODE %100 : %10F", true, [](auto& s, auto&) { return s.ranges.Head()->start == 256 && s.ranges.Head()->length == 16; }},
        {" -R CODE %100 : %100", true, [](auto& s, auto&) { return s.ranges.Head()->length == 0; }},
        {" -R CODE %100 , %0", true, [](auto& s, auto&) { return s.ranges.Head()->length == 0; }},
        {" -R CODE %100 : 16", false, [](auto& s, auto&) { return s.ranges.Empty(); }},
        {" -R CODE 16 : %100", false, [](auto& s, auto&) { return s.ranges.Empty(); }},
        {" -R CODE %100 ; %10F", false, [](auto& s, auto&) { return s.ranges.Empty(); }},
        {" -R CODE %200 : %100", false, [](auto& s, auto&) { return s.ranges.Empty(); }},     // end below start
        {" -R CODE %100000000 , %1", false, [](auto& s, auto&) { return s.ranges.Empty(); }},  // over 32 bits
        {" -R CODE %FFFFFFFF , %1", true, [](auto& s, auto&) { return s.ranges.Head()->length == 1; }},
        {" -R CODE %FFFFFFFF , %2", false, [](auto& s, auto&) { return s.ranges.Empty(); }},  // ends past 32 bits
        {" -R CODE 0 : 4294967295", false, [](auto& s, auto&) { return s.ranges.Empty(); }},   // the length needs 33 bits
        {" -R CODE %1G , %1", false, [](auto& s, auto&) { return s.ranges.Empty(); }},
        {" -R " + std::string(66, 'n') + " 1 , 1", false, [](auto& s, auto&) { return s.ranges.Empty(); }},
        {" -R " + std::string(65, 'n') + " 1 , 1", true, [](auto& s, auto&) { return s.ranges.Size() == 1; }},
        {" -B window ROM %4000 , %4000", true,
         [](auto& s, auto&) {
             // After the comma stands a length, so the area runs from 0x4000 to 0x7FFF. Had it
             // been read as an end, the length would not be 0x4000.
             const LnkBankAreaNode* b = s.bankAreas.Head();
             return b && std::string(b->space) == "ROM" && b->start == 0x4000 && b->length == 0x4000;
         }},
        {" -V '%1Fh'", true, [](auto& s, auto&) { return s.bankVector == 0x1F; }},
        {" -d STACK = '$FFF0'", true, [](auto& s, auto&) { return std::string(s.symbols.Head()->value) == "$FFF0"; }},
        {" -d STACK = '$FFF0", true, [](auto& s, auto&) { return s.symbols.Empty(); }},  // open quote: nothing changes
        {" -G all = 'code,data'", true, [](auto& s, auto&) { return std::string(s.groups.Head()->sections) == "code,data"; }},
        {" -N 'scratch'", true, [](auto& s, auto&) { return std::string(s.noloads.Head()->section) == "scratch"; }},
        {" -l boot '%1000'", true, [](auto& s, auto&) { return std::string(s.locates.Head()->address) == "1000"; }},
        {" -b bank2 window @ ''", true, [](auto& s, auto&) { return std::string(s.banks.Head()->address).empty(); }},
        {" -c table RAM @ '%E000'", true, [](auto& s, auto&) { return std::string(s.copies.Head()->at) == "%E000"; }},
        {" -c table RAM @ '" + std::string(258, 'a') + "'", false, [](auto& s, auto&) { return s.copies.Empty(); }},
        {" -o RAM a, b,,  c", true,
         [](auto& s, auto&) {
             // The doubled comma and the blanks make no empty record: exactly a, b and c remain,
             // in that order. They land in orders[1] because RAM is the second space of the rig.
             const LnkOrderNode* n = s.orders[1].Head();
             return n && std::string(n->section) == "a" && std::string(n->next->section) == "b" &&
                    std::string(n->next->next->section) == "c" && !n->next->next->next;
         }},
        {" -o ram x", true, [](auto& s, auto&) { return s.orders[1].Size() == 1; }},
        {" -o XDATA a", false, [](auto& s, auto&) { return s.orders[0].Empty() && s.orders[1].Empty(); }},
        {" -o ROM a " + std::string(64, 'n') + " c", false, [](auto& s, auto&) { return s.orders[0].Size() == 1; }},
        {" -r RAM 32768 , 4096", true,
         [](auto& s, auto& t) {
             // The form of the item decides the modes: no '%' means decimal, and the comma means a
             // length. The range itself goes to the target, where RAM's 0x800 becomes 4096.
             return s.radix == kRadixDecimal && s.boundsMode == kBoundsLength && t.addressRanges->next->length == 4096;
         }},
        {" -r XDATA %10 : %1F", true,
         [](auto& s, auto& t) {
             // The target has no XDATA, yet the item is accepted and its form still sets radix and
             // bounds. The spaces stay as they were, which ROM's unchanged length shows.
             return s.radix == kRadixHex && s.boundsMode == kBoundsEnd && t.addressRanges->length == 0x8000;
         }},
        {" -r XDATA 16 , 16", true,
         [](auto& s, auto& t) { return s.radix == kRadixDecimal && s.boundsMode == kBoundsLength && t.addressRanges->start == 0; }},
        {" -x " + longLibrary, true, [longLibrary](auto& s, auto&) { return s.libraries == longLibrary; }},
        {" -x", false, [](auto& s, auto&) { return s.libraries.empty(); }},
        // What a record cannot hold, or an item built from it would lose, fails the item.
        {" -b \0\x10 W @ ''"s, false, [](auto& s, auto&) { return s.banks.Empty(); }},
        {" -d X = 'a\0b'"s, false, [](auto& s, auto&) { return s.symbols.Empty(); }},
        {" -A \t ROM", false, [](auto& s, auto&) { return s.assignments.Empty(); }},
        {" -A sec =", false, [](auto& s, auto&) { return s.assignments.Empty(); }},
        {" -x \t,", false, [](auto& s, auto&) { return s.libraries.empty(); }},
    };
    // A new rig for each row keeps the records and the changed target of one item from reaching
    // the next.
    for (const auto& c : cases) {
        LinkerRig rig;
        rig.linker.SetDefaults();
        EXPECT_EQ(rig.linker.ParseItem(c.item, rig.target), c.ok) << c.item;
        EXPECT_TRUE(c.check(rig.linker.Settings(), rig.target)) << c.item;
    }
}

// A second -x adds to the library text instead of replacing it. The blanks around " lib/b.lib "
// are dropped, and the separator is written anew as a comma and one blank.
TEST(LinkerOptions, LibraryItemsJoinWithACommaAndABlank) {
    LinkerRig rig;
    rig.linker.SetDefaults();
    rig.linker.ParseItem(" -x a.lib", rig.target);
    rig.linker.ParseItem(" -x  lib/b.lib ", rig.target);
    EXPECT_EQ(rig.linker.GetOptionText(), "a.lib, lib/b.lib");
}

// One stored range is written in each mix of radix and bounds. Start 256 with length 16 ends at
// 256 + 16 - 1 = 271, which is %10F; ROM of 0x8000 bytes from 0 ends at 32767, which is %7FFF. In
// the end form a length of 0 has no last address, so the start is written twice, and the reader
// turns that back into 0.
TEST(LinkerOptions, RangeItemsFollowRadixAndBounds) {
    const struct {
        int radix, bounds;
        uint32_t length;
        const char* range;
        const char* space;
    } cases[] = {
        {kRadixDecimal, kBoundsLength, 16, " -R CODE 256 , 16", " -r ROM 0 , 32768"},
        {kRadixHex, kBoundsEnd, 16, " -R CODE %100 : %10F", " -r ROM %0 : %7FFF"},
        {kRadixHex, kBoundsLength, 16, " -R CODE %100 , %10", " -r ROM %0 , %8000"},
        {kRadixDecimal, kBoundsEnd, 16, " -R CODE 256 : 271", " -r ROM 0 : 32767"},
        {kRadixHex, kBoundsEnd, 0, " -R CODE %100 : %100", " -r ROM %0 : %7FFF"},  // length 0: the start twice
    };
    for (const auto& c : cases) {
        LinkerRig rig;
        // Replaces the rig's two spaces with ROM alone, since RAM would add a -r item of its own
        // to the expected list.
        test::setSpaces(rig.target, {{"ROM", 0, 0x8000}});
        rig.linker.SetDefaults();
        rig.linker.SetRadix(c.radix);
        rig.linker.SetBoundsMode(c.bounds);
        LnkRangeNode* r = rig.linker.Settings().ranges.Append();
        SetField(r->name, "CODE");
        r->start = 256;
        r->length = c.length;
        // The whole list is compared, so this also shows that switches at their defaults produce
        // no item.
        EXPECT_EQ(rig.linker.BuildOptionList(rig.target), (OptionList{c.range, c.space})) << c.range;
    }
}

// Writes full settings as items, reads them into a reset linker and another target, and expects
// equality. Radix and bounds travel only in the form of the -r items, one for each space. Without
// spaces nothing carries them, and the reader is left with its defaults, although the -R items
// were written in the chosen form.
TEST(LinkerOptions, TheListReadsBackToTheSameSettingsAndSpaces) {
    const struct {
        const char* name;
        int radix, bounds;
        bool spaces;
    } cases[] = {
        {"hex, end", kRadixHex, kBoundsEnd, true},
        {"decimal, length", kRadixDecimal, kBoundsLength, true},
        {"decimal, end", kRadixDecimal, kBoundsEnd, true},
        {"no spaces: radix and bounds revert", kRadixDecimal, kBoundsLength, false},
    };
    for (const auto& c : cases) {
        LinkerRig rig;
        if (!c.spaces) test::setSpaces(rig.target, {});
        LinkerSettings& s = rig.linker.Settings();
        // both and hex are set together because that is the state " -Z" reads back to; both
        // without hex would not compare equal after the trip.
        s.both = s.hex = s.debugInfo = s.mapFile = s.quiet = s.suppressWarnings = s.bankVectors = s.warningsAsErrors = 1;
        s.bankVector = 0x1FC;
        s.libraries = "a.lib, /usr/lib/b.lib";
        s.radix = c.radix;
        s.boundsMode = c.bounds;
        test::fillEveryList(s);
        // An order item names its space, so a target without spaces gives it nothing to be written
        // under.
        if (!c.spaces) {  // order lists need spaces
            s.orders[0].Clear();
            s.orders[1].Clear();
        }
        // A range of length 1 reads back as 0 in the end form: keep lengths the form can carry.
        LinkerSettings expected = s;
        // Hex and end bounds are what SetDefaults leaves when no -r item follows.
        if (!c.spaces) {
            expected.radix = kRadixHex;
            expected.boundsMode = kBoundsEnd;
        }
        // Locates written from an older "1000h" and "%2000" read back as "1000" and "2000": the reader
        // takes off the writer's '%'.
        SetField(expected.locates.Head()->address, "1000");
        SetField(expected.locates.Head()->next->address, "2000");
        const OptionList list = rig.linker.BuildOptionList(rig.target);
        TARGETINFO readTarget;
        // The spaces have the right names but deliberately different numbers, so the lengths and
        // starts checked below can only have come from the parsed items.
        test::setSpaces(readTarget, {{"ROM", 1, 1}, {"RAM", 2, 2}});
        if (!c.spaces) test::setSpaces(readTarget, {});
        // s refers to the linker's live settings and is emptied by this call too. That is why
        // expected and list must be taken before it.
        rig.linker.SetDefaults();
        for (const std::string& item : list) EXPECT_TRUE(rig.linker.ParseItem(item, readTarget)) << c.name << ": " << item;
        EXPECT_TRUE(SameSettings(rig.linker.Settings(), expected)) << c.name;
        if (c.spaces) {
            EXPECT_EQ(readTarget.addressRanges->length, 0x8000u) << c.name;
            EXPECT_EQ(readTarget.addressRanges->next->start, 0x8000u) << c.name;
            EXPECT_EQ(readTarget.addressRanges->next->length, 0x800u) << c.name;
        }
        // Without spaces the second list would differ in text: the reader fell back to hex and end
        // bounds, while the first list was written in decimal with lengths.
        if (c.spaces) {
            EXPECT_EQ(rig.linker.BuildOptionList(readTarget), list) << c.name;
        }
    }
}

// Starts from filled records so that the resets have something to clear. Both calls must drop the
// lists and the library text, not merely set switches.
TEST(LinkerOptions, DefaultsAndDebugDefaults) {
    LinkerRig rig;
    LinkerSettings& s = rig.linker.Settings();
    test::fillEveryList(s);
    s.libraries = "x";
    rig.linker.SetDebugDefaults();
    // The switches share a single item, and no record item is left. The -r items remain because
    // the ranges belong to the target, which a reset of the settings does not touch; RAM ends at
    // 0x8000 + 0x800 - 1 = 0x87FF.
    EXPECT_EQ(rig.linker.BuildOptionList(rig.target), (OptionList{" -Z -g -m -q", " -r ROM %0 : %7FFF", " -r RAM %8000 : %87FF"}));
    EXPECT_TRUE(rig.linker.IsBothOutputs());
    rig.linker.SetDefaults();
    EXPECT_TRUE(SameSettings(rig.linker.Settings(), LinkerSettings{}));
    EXPECT_FALSE(rig.linker.IsHexOutput());
}

// Follows records from the settings to the pages and back. Both directions copy, so an edit on a
// page cannot reach the settings before PagesToSettings, and neither side holds pointers into the
// other's lists.
TEST(LinkerPagesExchange, ListsComeBackOnlyFromModifiedPagesAsDistinctEqualRecords) {
    LinkerRig rig;
    LinkerSettings& s = rig.linker.Settings();
    test::fillEveryList(s);
    s.warningsAsErrors = s.suppressWarnings = 1;
    EXPECT_EQ(rig.linker.SettingsToPages(rig.target), 1);
    LinkerPages& p = rig.linker.Pages();
    // The page field is no plain copy: the setting is 1 and the page holds 2 here. On the way back
    // 2 becomes 1 again, as checked further down.
    EXPECT_EQ(p.general.warningsAsErrors, 2);
    EXPECT_EQ(p.ordering.orders[0], "code,strings");
    EXPECT_EQ(p.memory.captions[1], "RAM:");
    // Stops the test unless there are two records, because the lines after it follow Head()->next
    // without a null check.
    ASSERT_EQ(p.ranges.list.Size(), 2u);
    EXPECT_NE(p.ranges.list.Head(), s.ranges.Head());
    EXPECT_EQ(p.ranges.list.Head()->next->length, 0u);

    // The pages change their copies; only the marked ones are taken back.
    SetField(p.ranges.list.Head()->name, "CHANGED");
    SetField(p.assign.list.Head()->space, "RAM");
    p.assign.modified = true;
    // An order is plain text on its page and is split on the way back. The stray blanks, the empty
    // entry and the closing comma must leave just three names.
    p.ordering.orders[1] = " one ,, two  three,";
    p.ordering.modified = true;
    p.general.warningsAsErrors = 2;
    rig.linker.PagesToSettings(rig.target);
    EXPECT_STREQ(s.ranges.Head()->name, "CODE");  // page not marked
    EXPECT_STREQ(s.assignments.Head()->space, "RAM");
    EXPECT_NE(s.assignments.Head(), p.assign.list.Head());
    // Taking a page back clears its mark, so the same edit is not taken a second time by a later
    // exchange.
    EXPECT_FALSE(p.assign.modified);
    EXPECT_EQ(s.orders[1].Size(), 3u);
    EXPECT_STREQ(s.orders[1].Head()->next->next->section, "three");
    EXPECT_EQ(s.warningsAsErrors, 1);
    EXPECT_EQ(rig.linker.IsSettingsModified(), 1);

    // The ranges page marked: its three-record copy comes back field for field, length 0 kept.
    LnkRangeNode* extra = p.ranges.list.Append();
    // The page's copy was not refreshed by the first exchange and still holds the name "CHANGED".
    // Marking the page now brings that earlier edit over together with the new record.
    SetField(extra->name, "THIRD");
    p.ranges.modified = true;
    rig.linker.PagesToSettings(rig.target);
    ASSERT_EQ(s.ranges.Size(), 3u);
    EXPECT_STREQ(s.ranges.Head()->name, "CHANGED");
    EXPECT_EQ(s.ranges.Head()->next->length, 0u);
    // The loop tests only a. It may step b alongside because both lists have three records: the
    // settings' size was asserted above, and the page had two plus the one appended.
    for (const LnkRangeNode *a = s.ranges.Head(), *b = p.ranges.list.Head(); a; a = a->next, b = b->next) EXPECT_NE(a, b);
}

// Page edits end in two places: the row's length goes to the target's address range, while radix
// and output format go to the settings.
TEST(LinkerPagesExchange, MemoryMapAndOutputFormat) {
    LinkerRig rig;
    rig.linker.SettingsToPages(rig.target);
    LinkerPages& p = rig.linker.Pages();
    EXPECT_EQ(p.output.format, LnkOutputFormat::CoffOnly);
    // No mark is set for this page, yet its format is taken back: the exchange does not wait for a
    // modified flag here as it does for the lists.
    p.output.format = LnkOutputFormat::HexOnly;
    p.memory.rows[1].length = 0x1000;
    p.memory.radix = kRadixDecimal;
    p.memory.modified = true;
    rig.linker.PagesToSettings(rig.target);
    EXPECT_TRUE(rig.linker.IsHexOutput());
    EXPECT_FALSE(rig.linker.IsBothOutputs());
    EXPECT_EQ(rig.target.addressRanges->next->length, 0x1000u);
    EXPECT_EQ(rig.linker.Settings().radix, kRadixDecimal);
    EXPECT_FALSE(p.memory.modified);
}

// Every field filled to the most its edit takes gives option items that a
// workspace line keeps, and they read back to the same settings: the edits'
// bounds and the items' forms agree.
TEST(LinkerOptions, FieldsAtTheirEditsBoundsFitAWorkspaceLineAndReadBack) {
    using K = LnkDialogKind;
    // Gives a text of the greatest length that the dialog's rule allows for the field. If there is
    // no rule, the expectation fails and an empty text is returned, so the empty optional is never
    // dereferenced. Callers pass a different character for each field, so two fields swapped in
    // writing or reading would show in the final comparison.
    const auto full = [](K kind, int id, char c) {
        const auto rule = LnkDialogFieldRule(kind, id);
        EXPECT_TRUE(rule.has_value()) << id;
        return std::string(rule ? rule->most : 0, c);
    };
    LinkerRig rig;
    LinkerSettings& s = rig.linker.Settings();
    s.bankVectors = 1;
    auto* a = s.assignments.Append();
    SetField(a->section, full(K::Assign, 1048, 'a'));
    SetField(a->space, "RAM");
    auto* b = s.banks.Append();
    SetField(b->section, full(K::Bank, 236, 'b'));
    SetField(b->bankArea, full(K::Bank, 1084, 'c'));
    SetField(b->address, full(K::Bank, 241, 'F'));
    auto* area = s.bankAreas.Append();
    SetField(area->name, full(K::BankArea, 1084, 'd'));
    SetField(area->space, "ROM");
    // Start and length are chosen for long numbers that still fit: the last address is 0xFFFFFF00
    // + 0xFF - 1 = 0xFFFFFFFE, so no sum passes 32 bits.
    area->start = 0xFFFFFF00u;
    area->length = 0xFF;
    auto* c = s.copies.Append();
    SetField(c->section, full(K::Copy, 236, 'e'));
    SetField(c->space, "RAM");
    SetField(c->at, full(K::Copy, 241, '9'));
    auto* d = s.symbols.Append();
    SetField(d->name, full(K::Symbol, 234, 'f'));
    SetField(d->value, full(K::Symbol, 235, '7'));
    auto* g = s.groups.Append();
    SetField(g->name, full(K::Group, 1368, 'g'));
    SetField(g->sections, full(K::Group, 1369, 'h'));
    SetField(s.noloads.Append()->section, full(K::Noload, 1370, 'i'));
    auto* l = s.locates.Append();
    SetField(l->section, full(K::Locate, 1383, 'j'));
    SetField(l->address, full(K::Locate, 1382, 'E'));
    auto* r = s.ranges.Append();
    SetField(r->name, full(K::Range, 1048, 'k'));
    r->start = 0xFFFFFF00u;
    r->length = 0xFF;
    // The order text of the longer space's edit, in names of the most the item's reader takes.
    const TextFieldRule order = LnkOrderRule("ROM");
    std::string orderText;
    // Room for a comma is counted even before the first name, so the text cannot exceed the edit's
    // limit. If the limit were 200 and a name 63, the text would grow to 63, 127 and 191
    // characters and stop, since 255 is too many.
    while (orderText.size() + 1 + order.entryMost <= order.most)
        orderText += (orderText.empty() ? "" : ",") + std::string(order.entryMost, 'm');
    // Here at is the start of a name, and the step moves just past the next comma. The break
    // inside is essential: after the last name find gives npos, and npos + 1 wraps to 0, which
    // would start the walk over without end.
    for (std::size_t at = 0; at <= orderText.size(); at = orderText.find(',', at) + 1) {
        SetField(s.orders[0].Append()->section, orderText.substr(at, order.entryMost));
        if (orderText.find(',', at) == std::string::npos) break;
    }
    // The library text is a single name of the longest entry, not the longest whole text.
    s.libraries = std::string(LnkModulesRule().entryMost, 'n');
    const OptionList list = rig.linker.BuildOptionList(rig.target);
    // A copy is needed because SetDefaults below clears the settings that s refers to.
    const LinkerSettings kept = s;
    for (const std::string& item : list) EXPECT_TRUE(wsf::FitsLine(wsf::kLnk, item)) << item.size() << ": " << item;
    rig.linker.SetDefaults();
    for (const std::string& item : list) EXPECT_TRUE(rig.linker.ParseItem(item, rig.target)) << item;
    EXPECT_TRUE(SameSettings(rig.linker.Settings(), kept));
}

}  // namespace
}  // namespace nwb

namespace nwb {
namespace {

// A DalenA target of the linker's spaces: a stored range of the family's former PROG or DATA
// sets the space it stood for; a target that still has the name keeps it; another family maps nothing.
TEST(LinkerOptions, FormerDalenASpacesSetTheLinkersSpaces) {
    struct Case {
        int processor;
        // The list only refers to its elements. They last as long as cases because the braces
        // initialise the array directly; a Case copied out of this scope would be left with a
        // dangling list.
        std::initializer_list<test::Space> spaces;
        const char* item;
        const char* set;  // the space whose range the item gave, none when it changed none
        bool missing;     // a range of a space the target lacks, which the workspace keeps as it stands
    } cases[] = {
        {kProcessorDalenA, {{"ROM", 0, 4096}, {"RAM0", 0, 256}, {"RAM1", 256, 256}}, " -r PROG %0 : %7FF", "ROM", false},
        {kProcessorDalenA, {{"ROM", 0, 4096}, {"RAM0", 0, 256}, {"RAM1", 256, 256}}, " -r data %0 : %7FF", "RAM0", false},
        {kProcessorDalenA, {{"PROG", 0, 4096}, {"DATA", 0, 256}}, " -r PROG %0 : %7FF", "PROG", false},
        {kProcessorVelk, {{"ROM", 0, 4096}, {"RFILE", 0, 256}}, " -r PROG %0 : %7FF", nullptr, true},
        {kProcessorDalenA, {{"ROM", 0, 4096}, {"RAM0", 0, 256}, {"RAM1", 256, 256}}, "-r XRAM %180 : %1FF", nullptr, true},
        {kProcessorDalenA, {{"ROM", 0, 4096}, {"RAM0", 0, 256}, {"RAM1", 256, 256}}, " -x XRAM", nullptr, false},
    };
    // In the rows, " -r data" shows that letter case does not matter, and " -x XRAM" that the name
    // counts only in a range item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        LinkerRig rig;
        rig.target.familyId = c.processor;
        setSpaces(rig.target, c.spaces);
        rig.linker.SetDefaults();
        EXPECT_EQ(rig.linker.NamesMissingSpace(c.item, rig.target), c.missing);
        // Even an item whose space is missing is accepted, so success alone does not tell that a
        // range was set. NamesMissingSpace is what tells the two apart.
        EXPECT_TRUE(rig.linker.ParseItem(c.item, rig.target));
        // The item's %0 : %7FF has length 0x7FF + 1 = 0x800, which none of the starting ranges
        // has, so the length marks the space that was set. Each other space must still differ, and
        // when set is null no space may have it.
        for (const ADDRRANGE* r = rig.target.addressRanges.get(); r; r = r->next.get())
            EXPECT_EQ(r->length == 0x800, c.set && r->name == c.set) << r->name;
    }
    // An order of a former space orders the space it stood for.
    LinkerRig rig;
    rig.target.familyId = kProcessorDalenA;
    setSpaces(rig.target, {{"ROM", 0, 4096}, {"RAM0", 0, 256}, {"RAM1", 256, 256}});
    rig.linker.SetDefaults();
    EXPECT_TRUE(rig.linker.ParseItem(" -o DATA vars,stack", rig.target));
    // DATA stands for RAM0, the second space of this target, hence index 1.
    EXPECT_EQ(rig.linker.Settings().orders[1].Size(), 2u);
    // Unlike a range item, an order for a space that the target lacks and no former name covers is
    // refused.
    EXPECT_FALSE(rig.linker.ParseItem(" -o XDATA vars", rig.target));
    // A range item that does not read is no kept range: the reader says it as any unread item.
    EXPECT_FALSE(rig.linker.NamesMissingSpace(" -r XRAM %180", rig.target));
}

// Before a link: every space the link names where the linker takes only its own (the target's,
// an assignment's, an overlay area's) must be one it has for the family's objects.
TEST(LinkerSpaces, ASpaceTheLinkerLacksIsNamedWithTheLinkersSpaces) {
    // A row without lists uses default settings, so only the target's own spaces are examined; a
    // row without said expects no complaint. Names match in either letter case, as "ram0" and
    // "intio" show. With both PROG and DATA unknown, the text names only the first.
    struct Case {
        int processor;
        const char* family;
        std::initializer_list<test::Space> spaces;
        std::function<void(LinkerSettings&)> lists;
        std::optional<std::string> said;
    } cases[] = {
        {kProcessorDalenA, "DalenA", {{"ROM", 0, 1}, {"ram0", 0, 1}, {"RAM1", 0, 1}}, nullptr, std::nullopt},
        {kProcessorDalenA, "DalenA", {{"PROG", 0, 1}, {"DATA", 0, 1}}, nullptr,
         "Linker > Memory Map: 'PROG' is no address space of the linker for DalenA objects; its spaces are ROM, RAM0 "
         "and RAM1."},
        {kProcessorOrvoN, "OrvoN", {{"ROM", 0, 1}}, nullptr, std::nullopt},
        {kProcessorOrvoB, "OrvoB", {{"RAM", 0, 1}}, nullptr,
         "Linker > Memory Map: 'RAM' is no address space of the linker for OrvoB objects; its spaces are ROM, INTIO "
         "and EXTIO."},
        {kProcessorVelkPlus, "VelkPlus", {{"ROM", 0, 1}, {"RFILE", 0, 1}, {"XDATA", 0, 1}}, nullptr, std::nullopt},
        {kProcessorOrvoD, "OrvoD", {{"ROM", 0, 1}},
         [](LinkerSettings& s) {
             // The target has only ROM, yet this passes: an assignment is measured against the
             // linker's spaces for the family, not against those of the target.
             LnkAssignNode* a = s.assignments.Append();
             SetField(a->section, "vectors");
             SetField(a->space, "intio");
         },
         std::nullopt},
        {kProcessorOrvoD, "OrvoD", {{"ROM", 0, 1}},
         [](LinkerSettings& s) {
             LnkAssignNode* a = s.assignments.Append();
             SetField(a->section, "vectors");
             SetField(a->space, "CODE");
         },
         "Linker > Assignments: 'CODE' is no address space of the linker for OrvoD objects; its spaces are ROM, "
         "INTIO and EXTIO."},
        {kProcessorVelk, "Velk", {{"ROM", 0, 1}, {"RFILE", 0, 1}},
         [](LinkerSettings& s) {
             // The area's space is what gets refused, and the text points to the page where it is
             // entered, as it does for the memory map and assignments.
             LnkBankAreaNode* b = s.bankAreas.Append();
             SetField(b->name, "W");
             SetField(b->space, "BANK");
         },
         "Linker > Overlay Areas: 'BANK' is no address space of the linker for Velk objects; its spaces are ROM, "
         "XDATA and RFILE."},
        {0, "Xtensa", {{"ROM", 0, 1}, {"RAM", 0, 1}}, nullptr, std::nullopt},  // linked by outside programs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        TARGETINFO target;
        target.familyId = c.processor;
        target.familyName = c.family;
        setSpaces(target, c.spaces);
        LinkerSettings settings;
        // An empty std::function throws when called, so rows that give nullptr must skip this
        // step.
        if (c.lists) c.lists(settings);
        // Compares optionals: two empty ones are equal, otherwise the full text must match,
        // including the order of the listed spaces.
        EXPECT_EQ(UnknownSpaceText(target, settings), c.said);
    }
}

}  // namespace
}  // namespace nwb
