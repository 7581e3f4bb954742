// The linker directive dialogs' checks, their switches and their limits.
#include <gtest/gtest.h>

#include <string>

#include "ide/settings/linker_dialog_rules.h"

namespace nwb {
namespace {

using K = LnkDialogKind;
using E = LnkDialogEnd;

TEST(LinkerDialogs, OkChecksByKind) {
    const struct Case {
        const char* what;
        K kind;
        std::string name, space, text;
        int location;
        E end;
        unsigned message;
        int focus;
        std::string nameAfter, textAfter;
    } cases[] = {
        {"trimmed name", K::Assign, "  CODE  ", "ROM", "", 0, E::Ok, 0, 0, "CODE", ""},
        {"underscore and dot names", K::Assign, "_a.b_9", "ROM", "", 0, E::Ok, 0, 0, "_a.b_9", ""},
        {"digit first", K::Assign, "9A", "ROM", "", 0, E::Stay, kLnkMsgInvalidName, 1048, "9A", ""},
        {"space inside", K::Assign, "A B", "ROM", "", 0, E::Stay, kLnkMsgInvalidName, 1048, "A B", ""},
        {"hyphen", K::Assign, "A-B", "ROM", "", 0, E::Stay, kLnkMsgInvalidName, 1048, "A-B", ""},
        {"code 128 or more", K::Assign, "A\xC3\xA9", "ROM", "", 0, E::Stay, kLnkMsgInvalidName, 1048, "A\xC3\xA9", ""},
        {"only spaces: Cancel", K::Assign, "   ", "ROM", "", 0, E::Cancel, 0, 0, "", ""},
        {"copy to the linker's place drops the address", K::Copy, "CODE", "RAM", "1234", 0, E::Ok, 0, 0, "CODE", ""},
        {"copy at a place keeps it trimmed", K::Copy, "CODE", "RAM", " 1234 ", 1, E::Ok, 0, 0, "CODE", "1234"},
        {"group without a name", K::Group, "", "", "A,B", 0, E::Stay, kLnkMsgValueWithoutName, 1368, "", "A,B"},
        {"group without a list", K::Group, "G", "", "  ", 0, E::Stay, kLnkMsgNameWithoutValue, 1369, "G", ""},
        {"group name with a digit first: focus on the list", K::Group, "1G", "", "A", 0, E::Stay, kLnkMsgInvalidName,
         1369, "1G", "A"},
        {"group both empty: Cancel", K::Group, " ", "", " ", 0, E::Cancel, 0, 0, "", ""},
        {"symbol value keeps inner spaces", K::Symbol, "S", "", "  a b  c ", 0, E::Ok, 0, 0, "S", "a b  c"},
        {"locate without a value", K::Locate, "CODE", "", "", 0, E::Stay, kLnkMsgNameWithoutValue, 1382, "CODE", ""},
        {"noload of spaces only", K::Noload, "", "", "   ", 0, E::Stay, kLnkMsgNoSections, 1370, "", ""},
        {"noload list", K::Noload, "", "", " A,B ", 0, E::Ok, 0, 0, "", "A,B"},
        {"bank address with % and h", K::Bank, "OV", "B1", "%1000h", 0, E::Ok, 0, 0, "OV", "1000"},
        {"bank address with 0x stays", K::Bank, "OV", "B1", "0x1000", 0, E::Ok, 0, 0, "OV", "0x1000"},
        {"bank without an area: Cancel", K::Bank, "OV", "", "1000", 0, E::Cancel, 0, 0, "OV", "1000"},
        {"bank area name checked second", K::Bank, "OV", "1B", "", 0, E::Stay, kLnkMsgInvalidName, 1084, "OV", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LnkDialogState s;
        s.name = c.name;
        s.space = c.space;
        s.text = c.text;
        s.location = c.location;
        const LnkDialogAnswer answer = LnkDialogOk(c.kind, s);
        EXPECT_EQ(answer.end, c.end);
        EXPECT_EQ(answer.check.message, c.message);
        EXPECT_EQ(answer.check.focus, c.focus);
        EXPECT_EQ(s.name, c.nameAfter);
        EXPECT_EQ(s.text, c.textAfter);
    }
}

TEST(LinkerDialogs, BoundsDialogsCheckTheNameThenTheNumbers) {
    const struct Case {
        const char* what;
        K kind;
        std::string name, start, second;
        LnkBounds bounds;
        E end;
        unsigned message;
        int focus;
        uint32_t start32, length32;
    } cases[] = {
        {"100 to 1FF", K::Range, "CODE", "100", "1FF", {0, 0}, E::Ok, 0, 0, 0x100, 0x100},
        {"100 to 100 is length 0", K::Range, "CODE", "100", "100", {0, 0}, E::Ok, 0, 0, 0x100, 0},
        {"0 to 80000000", K::Range, "CODE", "0", "80000000", {0, 0}, E::Ok, 0, 0, 0, 0x80000001},
        {"0 to FFFFFFFF refused", K::Range, "CODE", "0", "FFFFFFFF", {0, 0}, E::Stay, kLnkMsgBoundRange, kLnkIdSecond, 0,
         0},
        {"end below the start refused", K::Range, "CODE", "200", "1FF", {0, 0}, E::Stay, kLnkMsgBoundRange,
         kLnkIdSecond, 0, 0},
        {"9 hex digits", K::Range, "CODE", "123456789", "1", {0, 1}, E::Stay, kLnkMsgBoundBegin, kLnkIdStart, 0, 0},
        {"bad name first", K::Range, "1CODE", "", "", {0, 0}, E::Stay, kLnkMsgInvalidName, 1048, 0, 0},
        {"area without a name and valid numbers: Cancel", K::BankArea, "", "0", "0", {0, 0}, E::Cancel, 0, 0, 0, 0},
        {"area without a name and an empty start", K::BankArea, "", "", "0", {0, 0}, E::Stay, kLnkMsgBoundBegin,
         kLnkIdStart, 0, 0},
        {"area name rule focus", K::BankArea, "1B", "0", "0", {0, 0}, E::Stay, kLnkMsgInvalidName, 1084, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LnkDialogState s;
        s.name = c.name;
        s.startText = c.start;
        s.secondText = c.second;
        s.bounds = c.bounds;
        const LnkDialogAnswer answer = LnkDialogOk(c.kind, s);
        EXPECT_EQ(answer.end, c.end);
        EXPECT_EQ(answer.check.message, c.message);
        EXPECT_EQ(answer.check.focus, c.focus);
        if (answer.end == E::Ok) {
            EXPECT_EQ(s.start, c.start32);
            EXPECT_EQ(s.length, c.length32);
        }
    }
}

TEST(LinkerDialogs, SwitchesNeverLoseAValue) {
    LnkDialogState s;
    s.name = "CODE";
    s.bounds = {0, 0};
    LnkFormatDialogBounds(s);
    EXPECT_EQ(s.startText, "0000");  // New shows 0000 twice
    EXPECT_EQ(s.secondText, "0000");

    s.startText = "100";
    s.secondText = "100";
    ASSERT_TRUE(LnkDialogSwitch(K::Range, s, {0, 1}).Ok());
    EXPECT_EQ(s.startText, "0100");
    EXPECT_EQ(s.secondText, "0000");

    s.bounds = {0, 0};
    s.startText = "100";
    s.secondText = "1FF";
    ASSERT_TRUE(LnkDialogSwitch(K::Range, s, {1, 0}).Ok());
    EXPECT_EQ(s.startText, "256");
    EXPECT_EQ(s.secondText, "511");

    // A bad name refuses the switch and leaves the texts and the choice.
    s.name = "9X";
    const LnkCheck refused = LnkDialogSwitch(K::Range, s, {0, 0});
    EXPECT_EQ(refused.message, kLnkMsgInvalidName);
    EXPECT_EQ(s.bounds.radix, 1);
    EXPECT_EQ(s.startText, "256");
}

TEST(LinkerDialogs, FieldsTakeOnlyWhatTheirRecordHolds) {
    EXPECT_EQ(LnkDialog(K::Group).textLimit, 256u);
    EXPECT_EQ(LnkDialog(K::Noload).textLimit, 257u);
    EXPECT_EQ(LnkDialog(K::Bank).nameLimit, 64u);
    EXPECT_EQ(LnkDialog(K::Bank).spaceLimit, 64u);
    EXPECT_EQ(LnkDialog(K::Bank).textLimit, 257u);
    EXPECT_EQ(LnkDialog(K::Symbol).textLimit, 128u);
    EXPECT_EQ(LnkDialog(K::Assign).nameLimit, 32u);
}

}  // namespace
}  // namespace nwb
