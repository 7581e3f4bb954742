// The linker directive dialogs' checks, their switches and their limits.
#include <gtest/gtest.h>

#include <string>

#include "ide/settings/linker_dialog_rules.h"
#include "ide/settings/linker_value_rule.h"

namespace nwb {
namespace {

using K = LnkDialogKind;
using E = LnkDialogEnd;

// Each row loads one dialog state, presses OK through LnkDialogOk and compares how the dialog
// ends, the message, the field that gets the focus and the rewritten texts. OK edits the state it
// is given, so a row also pins the trimming: "  CODE  " must come back as "CODE".
TEST(LinkerDialogs, OkChecksByKind) {
    const struct Case {
        const char* what;
        K kind;
        std::string name, space, text;
        // 0 leaves the place to the linker and 1 takes it from the text. The Copy rows turn on it:
        // with 0 the text "1234" is dropped, with 1 an empty text is refused.
        int location;
        E end;
        unsigned message;
        // A control id, meaningful when the dialog stays open; the Ok and Cancel rows expect 0
        // here and 0 as the message.
        int focus;
        // The texts are rewritten on refusal too: "group without a list" stays open, yet its two
        // blanks have become an empty text.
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
        {"copy at a place without one is said", K::Copy, "CODE", "RAM", "  ", 1, E::Stay, kLnkMsgNoLocation, 241, "CODE",
         ""},
        {"group without a name", K::Group, "", "", "A,B", 0, E::Stay, kLnkMsgValueWithoutName, 1368, "", "A,B"},
        {"group without a list", K::Group, "G", "", "  ", 0, E::Stay, kLnkMsgNameWithoutValue, 1369, "G", ""},
        {"group name with a digit first: focus on the list", K::Group, "1G", "", "A", 0, E::Stay, kLnkMsgInvalidName,
         1369, "1G", "A"},
        {"group both empty: Cancel", K::Group, " ", "", " ", 0, E::Cancel, 0, 0, "", ""},
        {"symbol value keeps inner spaces", K::Symbol, "S", "", "  a + b  *  c ", 0, E::Ok, 0, 0, "S", "a + b  *  c"},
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
        // A fresh state per row, because LnkDialogOk writes into it and a trimmed text or a
        // dropped address would leak into the next case.
        LnkDialogState s;
        s.name = c.name;
        s.space = c.space;
        s.text = c.text;
        s.location = c.location;
        const LnkDialogAnswer answer = LnkDialogOk(c.kind, s);
        EXPECT_EQ(answer.end, c.end);
        EXPECT_EQ(answer.check.message, c.message);
        EXPECT_EQ(answer.check.focus, c.focus);
        // For Bank the text comparison also covers the address form: "%1000h" loses its "%" and
        // "h" and becomes "1000", while "0x1000" is left as typed. The space is an input that is
        // not compared afterwards.
        EXPECT_EQ(s.name, c.nameAfter);
        EXPECT_EQ(s.text, c.textAfter);
    }
}

// Pins the order of the checks as well as the arithmetic. A malformed name is reported before
// empty numbers ("1CODE"), but an empty area name cancels only once the numbers are valid: with
// "0" and "0" the dialog cancels, with an empty start it stays open on the start field.
TEST(LinkerDialogs, BoundsDialogsCheckTheNameThenTheNumbers) {
    const struct Case {
        const char* what;
        K kind;
        std::string name, start, second;
        // The first number is the radix, 0 for hexadecimal and 1 for decimal. The second tells
        // what the second text means, 0 for an end address and 1 for a length.
        LnkBounds bounds;
        E end;
        unsigned message;
        int focus;
        // An end address is inclusive, so 100 to 1FF gives 1FF - 100 + 1 = 100 hexadecimal. Equal
        // start and end are the exception and mean length 0, not 1. From 0 to FFFFFFFF the length
        // would be 100000000, which 32 bits cannot hold, hence the refusal.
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
        // The top of the space: a length that ends at FFFFFFFF fits, one more does not.
        {"FFFFFF00 + 100", K::Range, "TOP", "FFFFFF00", "100", {0, 1}, E::Ok, 0, 0, 0xFFFFFF00, 0x100},
        {"FFFFFF00 + 101", K::Range, "TOP", "FFFFFF00", "101", {0, 1}, E::Stay, kLnkMsgPastAddressEnd, kLnkIdSecond, 0,
         0},
        {"area FFFFF000 + 2000", K::BankArea, "BA1", "FFFFF000", "2000", {0, 1}, E::Stay, kLnkMsgPastAddressEnd,
         kLnkIdSecond, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LnkDialogState s;
        s.name = c.name;
        s.startText = c.start;
        s.secondText = c.second;
        // The bounds must be set along with the texts, since they decide how the texts are read:
        // "100" as a second text is an end address under {0, 0} and a length under {0, 1}.
        s.bounds = c.bounds;
        const LnkDialogAnswer answer = LnkDialogOk(c.kind, s);
        EXPECT_EQ(answer.end, c.end);
        EXPECT_EQ(answer.check.message, c.message);
        EXPECT_EQ(answer.check.focus, c.focus);
        // Start and length are compared for accepted rows alone; the zeros in the refused and
        // cancelled rows say nothing about what the state holds then.
        if (answer.end == E::Ok) {
            EXPECT_EQ(s.start, c.start32);
            EXPECT_EQ(s.length, c.length32);
        }
    }
}

// A switch has to read both texts under the old choice and write them back under the new one. The
// steps share one state, so the order matters: the refused switch at the end relies on the decimal
// texts left by the one before it.
TEST(LinkerDialogs, SwitchesNeverLoseAValue) {
    LnkDialogState s;
    s.name = "CODE";
    s.bounds = {0, 0};
    // Turns the state's start and length into the two texts. Neither was set above, so this also
    // pins that a new state begins at zero, and that hexadecimal is padded to four digits.
    LnkFormatDialogBounds(s);
    EXPECT_EQ(s.startText, "0000");  // New shows 0000 twice
    EXPECT_EQ(s.secondText, "0000");

    // Equal start and end make an empty range, so switching the second field to a length must give
    // "0000". The start keeps its value and gains the padding, "0100".
    s.startText = "100";
    s.secondText = "100";
    // Asserted rather than expected, because the texts compared next mean nothing if the switch
    // was refused.
    ASSERT_TRUE(LnkDialogSwitch(K::Range, s, {0, 1}).Ok());
    EXPECT_EQ(s.startText, "0100");
    EXPECT_EQ(s.secondText, "0000");

    // Set directly, without LnkDialogSwitch, so nothing is converted; both texts are therefore
    // typed anew for the hexadecimal end address choice.
    s.bounds = {0, 0};
    s.startText = "100";
    s.secondText = "1FF";
    ASSERT_TRUE(LnkDialogSwitch(K::Range, s, {1, 0}).Ok());
    // 100 hexadecimal is 256 and 1FF is 511. Decimal texts get no padding to four digits.
    EXPECT_EQ(s.startText, "256");
    EXPECT_EQ(s.secondText, "511");

    // A bad name refuses the switch and leaves the texts and the choice.
    s.name = "9X";
    // The texts and the choice have to stay together. Had the radix gone back to 0 with the text
    // still "256", the start would be read as 256 hexadecimal, which is 598.
    const LnkCheck refused = LnkDialogSwitch(K::Range, s, {0, 0});
    EXPECT_EQ(refused.message, kLnkMsgInvalidName);
    EXPECT_EQ(s.bounds.radix, 1);
    EXPECT_EQ(s.startText, "256");
}

TEST(LinkerDialogs, FieldsTakeOnlyWhatTheirRecordHolds) {
    // These are the limits LnkDialog gives per kind. The rule of a single field can be tighter:
    // Group has 256 here, but the rule for field 1369 stops at 212, and Noload has 257 against 247
    // for field 1370.
    EXPECT_EQ(LnkDialog(K::Group).textLimit, 256u);
    EXPECT_EQ(LnkDialog(K::Noload).textLimit, 257u);
    EXPECT_EQ(LnkDialog(K::Bank).nameLimit, 64u);
    EXPECT_EQ(LnkDialog(K::Bank).spaceLimit, 64u);
    EXPECT_EQ(LnkDialog(K::Bank).textLimit, 257u);
    EXPECT_EQ(LnkDialog(K::Symbol).textLimit, 128u);
    EXPECT_EQ(LnkDialog(K::Assign).nameLimit, 32u);
}

// Every text field of the nine dialogs against pasted hostile texts: taken whole,
// or refused naming the field and the reason. The hexadecimal addresses take
// 1 to 8 digits; values take what the linker reads; names the linker's rule.
TEST(LinkerDialogs, EveryFieldRefusesWhatItsItemOrTheLinkerCannotTake) {
    // Made of 'A', which is a letter and also a hexadecimal digit, so no character rule can object
    // and the refusal has to come from the length.
    const std::string long300(300, 'A');
    const struct Case {
        K kind;
        // An id names a field only together with the kind: 241 is the address in Bank and the
        // location in Copy, and 1084 is the bank area in Bank and the name in BankArea.
        int id;
        std::string pasted;
        // The exact wording is compared, which also pins which reason wins. In an address field
        // ';' is reported as something the project could not keep, while '-' gets the reason about
        // hexadecimal digits.
        const char* said;  // nullptr: taken
    } cases[] = {
        {K::Locate, 1382, "100", nullptr},
        {K::Locate, 1382, "DeadBeef", nullptr},
        {K::Locate, 1382, "zz", "Locating address cannot hold the character 'z': it takes hexadecimal digits only."},
        {K::Locate, 1382, "-1", "Locating address cannot hold the character '-': it takes hexadecimal digits only."},
        {K::Locate, 1382, "%100", "Locating address cannot hold the character '%': it takes hexadecimal digits only."},
        {K::Locate, 1382, "10h", "Locating address cannot hold the character 'h': it takes hexadecimal digits only."},
        {K::Locate, 1382, "0x10", "Locating address cannot hold the character 'x': it takes hexadecimal digits only."},
        {K::Locate, 1382, "1 2", "Locating address cannot hold the character ' ': it takes hexadecimal digits only."},
        {K::Locate, 1382, "123456789", "Locating address takes at most 8 characters: the project could not keep more."},
        {K::Locate, 1382, "1;2", "Locating address cannot hold the character ';': the project could not keep it."},
        {K::Locate, 1383, "a\"b",
         "Locating section cannot hold a double quote (\"): a linker name holds only letters, digits, '_' and '.'."},
        {K::Locate, 1383, long300, "Locating section takes at most 32 characters: the project could not keep more."},
        {K::Bank, 241, "2000", nullptr},
        {K::Bank, 241, "%2000h", "Overlays address cannot hold the character '%': it takes hexadecimal digits only."},
        {K::Bank, 241, "1;2", "Overlays address cannot hold the character ';': the project could not keep it."},
        {K::Symbol, 235, "base of CODE + 4", nullptr},
        {K::Symbol, 235, "@x", nullptr},  // a name the linker reads; whether it is defined only the link can tell
        {K::Symbol, 235, "a\"b",
         "Symbol Definition value cannot hold a double quote (\"): the linker could not read it in a value."},
        {K::Symbol, 235, "1;2",
         "Symbol Definition value cannot hold the character ';': the linker could not read it in a value."},
        {K::Symbol, 235, "a=b", "Symbol Definition value cannot hold the character '=': the project could not keep it."},
        {K::Symbol, 235, "'1'",
         "Symbol Definition value cannot hold the character ''': the linker could not read it in a value."},
        {K::Symbol, 235, long300, "Symbol Definition value takes at most 128 characters: the project could not keep more."},
        {K::Symbol, 234, "n m", nullptr},  // trimmed and checked at OK
        {K::Symbol, 234, "n-m",
         "Symbol Definition name cannot hold the character '-': a linker name holds only letters, digits, '_' and '.'."},
        {K::Copy, 241, "base of RAM + 2", nullptr},
        {K::Copy, 241, "%E000", nullptr},
        {K::Copy, 241, "1@2", "Copies location cannot hold the character '@': the project could not keep it."},
        {K::Copy, 241, "1\t2", "Copies location cannot hold a tab: the project could not keep it."},
        {K::Group, 1369, "a, b,c", nullptr},
        {K::Group, 1369, "a;b", "Grouping sections cannot hold the character ';': the project could not keep it."},
        {K::Group, 1369, "a'b",
         "Grouping sections cannot hold the character ''': the linker reads section names separated by commas."},
        {K::Group, 1369, long300, "Grouping sections takes at most 212 characters: the project could not keep more."},
        {K::Noload, 1370, "a,b", nullptr},
        {K::Noload, 1370, "a b", "Noloading sections cannot hold the character ' ': the project could not keep it."},
        {K::Noload, 1370, long300, "Noloading sections takes at most 247 characters: the project could not keep more."},
        {K::Range, 1066, "1000", nullptr},
        {K::Range, 1066, "0x10", "Ranges start cannot hold the character 'x': it takes the digits of a number only."},
        {K::Range, 1060, long300, "Ranges end or length takes at most 32 characters: the project could not keep more."},
        {K::BankArea, 1084, "B%1",
         "Overlay Areas name cannot hold the character '%': a linker name holds only letters, digits, '_' and '.'."},
        {K::Bank, 1084, long300, "Overlays bank area takes at most 64 characters: the project could not keep more."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted + " into " + std::to_string(c.id));
        const auto rule = LnkDialogFieldRule(c.kind, c.id);
        ASSERT_TRUE(rule.has_value());
        // The empty second argument is the field's old value, so the pasted text is judged
        // entirely on its own.
        const auto said = TextFieldRefusal(*rule, "", c.pasted);
        if (!c.said) {
            EXPECT_EQ(said, std::nullopt);
            continue;
        }
        // The fallback "taken" makes a wrongly accepted paste show up as a readable mismatch. The
        // check after it starts from the refused text as the old value: 299 letters are still far
        // over a limit of 32, yet pass because the text got shorter.
        EXPECT_EQ(said.value_or("taken"), c.said);
        // An older value that holds what the field refuses stays editable: shortened, it is taken.
        EXPECT_EQ(TextFieldRefusal(*rule, c.pasted, c.pasted.substr(1)), std::nullopt);
    }
    // The lists take no typing.
    EXPECT_EQ(LnkDialogFieldRule(K::Assign, 1070), std::nullopt);
    // A refused character the old value holds does not block editing it; one more is refused.
    const auto value = LnkDialogFieldRule(K::Symbol, 235);
    ASSERT_TRUE(value.has_value());
    // One comma before and one after, so nothing refused was added. The next call goes from one
    // comma to two.
    EXPECT_EQ(TextFieldRefusal(*value, "a,b", "a,bc"), std::nullopt);
    EXPECT_EQ(TextFieldRefusal(*value, "a,b", "a,,b").value_or("taken"),
              "Symbol Definition value cannot hold the character ',': the linker could not read it in a value.");
}

// A symbol's value and a copy's location are read by the linker as one value;
// OK refuses a text it would not read whole, naming the field.
TEST(LinkerDialogs, ValuesAreCheckedAsTheLinkerReadsThem) {
    const struct {
        const char* text;
        // A character can be fine inside a name and wrong at its start: "a#b$" reads as a value,
        // "#7" does not. Digits followed by a stray letter, as in "12G", are neither a number nor
        // a name.
        bool reads;
    } cases[] = {
        {"8", true}, {"%FF", true}, {"0FFh", true}, {"17o", true}, {"1.5e3", true}, {"base of CODE + 4", true},
        {"top CODE - base CODE", true}, {"copy base table", true}, {"(a << 2) | ~b", true}, {"-(1)", true},
        {"a#b$", true}, {"@x", true}, {"lowaddr", false}, {"1 2", false}, {"#7", false}, {"(1", false},
        {"1 +", false}, {"", false}, {"12G", false}, {"a ? b", false}, {"1,2", false}, {"[1]", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LnkReadsAsValue(c.text), c.reads) << c.text;

    LnkDialogState state;
    state.name = "LIMIT";
    state.text = "1 2";
    LnkDialogAnswer answer = LnkDialogOk(K::Symbol, state);
    EXPECT_EQ(answer.end, E::Stay);
    EXPECT_EQ(answer.check.message, kLnkMsgUnreadableValue);
    EXPECT_EQ(answer.check.focus, 235);
    // With position 0, rfind can match only at the very start, so a result of 0 means the message
    // begins with the field's name.
    EXPECT_EQ(LnkMessageText(kLnkMsgUnreadableValue).rfind("Symbol Definition value: ", 0), 0u);
    state.text = " 8 ";
    EXPECT_EQ(LnkDialogOk(K::Symbol, state).end, E::Ok);
    // Cleared so that the name, text and location of one dialog do not carry over into the next.
    state = {};
    state.name = "TABLE";
    // Needed for the refusal below: the location text is read when a place is chosen.
    state.location = 1;
    state.text = "#7";
    answer = LnkDialogOk(K::Copy, state);
    EXPECT_EQ(answer.end, E::Stay);
    EXPECT_EQ(answer.check.message, kLnkMsgUnreadableLocation);
    state.location = 0;  // the linker chooses the place: nothing to read
    EXPECT_EQ(LnkDialogOk(K::Copy, state).end, E::Ok);

    // Section lists: names the linker reads, separated by commas.
    for (const char* list : {"a", ".text, _b ,c?", "@x,y#1$"}) EXPECT_TRUE(LnkReadsAsSectionList(list)) << list;
    // Blanks around a comma are accepted above, but a blank inside an item, an empty item as in
    // "a,,b" or "a,", and an item that starts with a digit are not.
    for (const char* list : {"1 2", "a b", "a,,b", "a,", "100", "0x10", ""}) EXPECT_FALSE(LnkReadsAsSectionList(list)) << list;
    state = {};
    state.name = "G";
    // The first item is good and the second starts with a digit; one bad item refuses the whole
    // list.
    state.text = "a, 1b";
    answer = LnkDialogOk(K::Group, state);
    EXPECT_EQ(answer.check.message, kLnkMsgUnreadableGroup);
    EXPECT_EQ(answer.check.focus, 1369);
    // The name "G" left from the Group check does not affect the result here. "10h" has the form
    // of a number, like "0FFh" among the values above, but a section list takes names.
    state.text = "10h";
    EXPECT_EQ(LnkDialogOk(K::Noload, state).check.message, kLnkMsgUnreadableNoload);
}

}  // namespace
}  // namespace nwb
