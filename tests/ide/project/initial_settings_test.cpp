/*
 * Checks the startup-value dialogs from the bottom up: reading and writing numbers in two bases,
 * then the forms built from such number fields, then the choice of form by chip name. A form is
 * filled from startup values, its field texts are edited as a user would, and Check turns the
 * texts into numbers or returns the index of the failing field, whose message is compared. The
 * OrvoN form adds state of its own, namely the selected chip select and the RAM checks, and runs
 * through Load, edits, Check and Store in that order. Its fixture supplies the frame whose startup
 * values the tests load.
 */
#include "dialog_fixture.h"
#include "ide/project/initial_settings.h"

namespace {

using nwb::kDecimalBase;
using nwb::kHexBase;
using nwb::NumberForm;

// An empty text is valid and reads as 0, and the limit itself is still accepted: FF passes a limit
// of 0xFF and 100 does not. Length alone is no reason to refuse, since eighteen digits with
// leading zeros read as 1. Signs, blanks, a 0x prefix and values past 32 bits are refused, not
// skipped or wrapped.
TEST(NumberTextTest, ReadingInABaseWithALimit) {
    struct Case {
        const char* text;
        int base;
        uint32_t limit;
        bool valid;
        uint32_t value;
    } cases[] = {
        {"", kHexBase, 0xFF, true, 0},
        {"1F", kHexBase, 0xFF, true, 0x1F},
        {"1f", kHexBase, 0xFF, true, 0x1F},
        {"FF", kHexBase, 0xFF, true, 0xFF},
        {"100", kHexBase, 0xFF, false, 0},
        {"1G", kHexBase, nwb::kNoLimit, false, 0},
        {"12A", kDecimalBase, nwb::kNoLimit, false, 0},
        {"255", kDecimalBase, 0xFF, true, 255},
        {"256", kDecimalBase, 0xFF, false, 0},
        {"FFFFFFFF", kHexBase, nwb::kNoLimit, true, 0xFFFFFFFF},
        {"100000000", kHexBase, nwb::kNoLimit, false, 0},
        {"4294967295", kDecimalBase, nwb::kNoLimit, true, 0xFFFFFFFF},
        {"4294967296", kDecimalBase, nwb::kNoLimit, false, 0},
        {"000000000000000001", kDecimalBase, 1, true, 1},
        {"-1", kDecimalBase, nwb::kNoLimit, false, 0},
        {" 1", kDecimalBase, nwb::kNoLimit, false, 0},
        {"1 ", kDecimalBase, nwb::kNoLimit, false, 0},
        {"0x10", kHexBase, nwb::kNoLimit, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " base " + std::to_string(c.base));
        // The value 77 is a marker: a refused text must leave the caller's variable untouched,
        // while an accepted empty text must overwrite it with 0.
        uint32_t value = 77;
        EXPECT_EQ(nwb::ReadNumber(c.text, c.base, c.limit, value), c.valid);
        EXPECT_EQ(value, c.valid ? c.value : 77u);
    }
}

TEST(NumberTextTest, WritingAndRebasing) {
    EXPECT_EQ(nwb::FormatNumber(0xABCDEF, kHexBase), "ABCDEF");
    EXPECT_EQ(nwb::FormatNumber(0xFFFFFFFF, kDecimalBase), "4294967295");
    // The digit count is a minimum width. 0xC is padded to 000C, but 0x12345 keeps its five digits
    // instead of being cut to four.
    EXPECT_EQ(nwb::FormatHexDigits(0xC, 4), "000C");
    EXPECT_EQ(nwb::FormatHexDigits(0x12345, 4), "12345");
    EXPECT_EQ(nwb::RebaseText("FF", kHexBase, kDecimalBase), "255");
    EXPECT_EQ(nwb::RebaseText("65535", kDecimalBase, kHexBase), "FFFF");
    // Text that is empty or cannot be read in the old base comes back unchanged, so switching the
    // base never destroys what the user typed.
    EXPECT_EQ(nwb::RebaseText("", kHexBase, kDecimalBase), "");
    EXPECT_EQ(nwb::RebaseText("zz", kHexBase, kDecimalBase), "zz");
}

// The generic dialog has no limit but 32 bits, and checks the program counter first.
TEST(PcStackFormTest, ChecksInOrder) {
    struct Case {
        int base;
        const char* pc;
        const char* stack;
        const char* failure;  // null: valid
    } cases[] = {
        {kHexBase, "100", "123456", nullptr},
        {kHexBase, "FFFFFFFF", "0", nullptr},
        {kHexBase, "100000000", "0", nwb::kInvalidProgramCounter},
        {kDecimalBase, "1A", "x", nwb::kInvalidProgramCounter},
        {kDecimalBase, "10", "1A", nwb::kInvalidStack},
        {kDecimalBase, "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pc) + "/" + c.stack);
        // The initial zeros do not matter, because both texts are replaced before the check. Field
        // 0 is the program counter and field 1 the stack.
        NumberForm form = nwb::PcStackForm(0, 0, c.base);
        form.fields[0].text = c.pc;
        form.fields[1].text = c.stack;
        std::vector<uint32_t> values;
        const int failure = form.Check(values);
        if (!c.failure) {
            ASSERT_EQ(failure, NumberForm::kAllValid);
            // Reading the texts again with ReadNumber gives the expected numbers, so an empty
            // field counts as 0 here too. The values must come out in field order, program counter
            // first.
            uint32_t pc = 0, stack = 0;
            nwb::ReadNumber(c.pc, c.base, nwb::kNoLimit, pc);
            nwb::ReadNumber(c.stack, c.base, nwb::kNoLimit, stack);
            EXPECT_EQ(values, (std::vector<uint32_t>{pc, stack}));
        } else {
            ASSERT_NE(failure, NumberForm::kAllValid);
            EXPECT_STREQ(form.fields[static_cast<size_t>(failure)].message, c.failure);
        }
    }
}

// The OrvoBT form: 16-bit program counter and stack, then ROMBR, RAMLBR,
// RAMUBR, SCR, PCR of 8 bits each, the first failure named.
TEST(OrvoBTFormTest, FirstFailureInCheckOrder) {
    struct Case {
        int base;
        // Fields not named in a row keep the valid texts the form was built with, so a failure can
        // only come from the listed ones. Rows with two bad fields pin the order: with both 1004
        // and 1005 at 100 (256, over 255), the RAMLBR message wins, so 1005 is checked before 1004
        // although its id is higher.
        std::vector<std::pair<const char*, const char*>> texts;  // id, text
        const char* failure;
    } cases[] = {
        {kHexBase, {{"1223", "100"}}, nwb::kInvalidRombr},
        {kHexBase, {{"1218", "10000"}, {"1223", "100"}}, nwb::kInvalidProgramCounter},
        {kHexBase, {{"1003", "1FFFF"}}, nwb::kInvalidStack},
        {kHexBase, {{"1004", "100"}, {"1005", "100"}}, nwb::kInvalidRamlbr},
        {kHexBase, {{"1004", "100"}, {"1006", "100"}}, nwb::kInvalidRamubr},
        {kHexBase, {{"1006", "1FF"}, {"1007", "1FF"}}, nwb::kInvalidScr},
        {kHexBase, {{"1007", "G"}}, nwb::kInvalidPcr},
        {kDecimalBase, {{"1218", "65535"}, {"1007", "255"}}, nullptr},
        {kDecimalBase, {{"1007", "256"}}, nwb::kInvalidPcr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure ? c.failure : "valid");
        NumberForm form = nwb::OrvoBTForm(0x100, 0xFF00, nwb::OrvoBTRegisters{}, c.base);
        for (const auto& [id, text] : c.texts) form.Field(id).text = text;
        std::vector<uint32_t> values;
        const int failure = form.Check(values);
        if (c.failure)
            EXPECT_STREQ(failure == NumberForm::kAllValid ? "" : form.fields[static_cast<size_t>(failure)].message,
                         c.failure);
        else
            EXPECT_EQ(failure, NumberForm::kAllValid);
    }
}

TEST(OrvoBTFormTest, ValuesAndBaseSwitch) {
    // The braces fill the registers as ROMBR, RAMUBR, RAMLBR, SCR, PCR, whereas the check order
    // has RAMLBR before RAMUBR. The distinct values 1 to 5 reveal a swap of the two when
    // OrvoBTValues maps the checked list back.
    NumberForm form = nwb::OrvoBTForm(0x1234, 0xFFEE, {1, 2, 3, 4, 5}, kHexBase);
    EXPECT_EQ(form.Field("1223").text, "1");  // ROMBR
    EXPECT_EQ(form.Field("1004").text, "2");  // RAMUBR
    // A blank field has to stay blank through a base switch and not turn into 0.
    form.Field("1006").text = "";
    form.SetBase(kDecimalBase);
    EXPECT_EQ(form.Field("1218").text, "4660");
    EXPECT_EQ(form.Field("1003").text, "65518");
    EXPECT_EQ(form.Field("1006").text, "");
    // Typed while the form is decimal, 200 must be shown as C8 after the switch to hex and come
    // back as 200 in SCR.
    form.Field("1006").text = "200";
    form.SetBase(kHexBase);
    EXPECT_EQ(form.Field("1006").text, "C8");
    std::vector<uint32_t> values;
    ASSERT_EQ(form.Check(values), NumberForm::kAllValid);
    uint32_t pc = 0, stack = 0;
    nwb::OrvoBTRegisters r;
    nwb::OrvoBTValues(values, pc, stack, r);
    EXPECT_EQ(pc, 0x1234u);
    EXPECT_EQ(stack, 0xFFEEu);
    EXPECT_EQ(r.rombr, 1);
    EXPECT_EQ(r.ramubr, 2);
    EXPECT_EQ(r.ramlbr, 3);
    EXPECT_EQ(r.scr, 200);
    EXPECT_EQ(r.pcr, 5);
}

TEST(InitialSettingsKindTest, ChipPicksTheDialog) {
    using K = nwb::InitialSettingsKind;
    // Letter case matters for some names and not for others: orvona still picks the OrvoN dialog,
    // but orvonb and orvobtl fall back to the plain one, as do an empty name and Velk.
    const std::pair<const char*, K> cases[] = {
        {"OrvoBTL", K::OrvoBT}, {"orvobtl", K::PcStack}, {"OrvoNB", K::OrvoN}, {"orvonb", K::PcStack},
        {"OrvoNA", K::OrvoN},   {"orvona", K::OrvoN},    {"Velk", K::PcStack}, {"", K::PcStack},
    };
    for (const auto& [chip, kind] : cases) EXPECT_EQ(nwb::InitialSettingsKindOf(chip), kind) << chip;
}

class OrvoNFormTest : public nwbtest::DialogTest {
protected:
    OrvoNFormTest() {
        frame_.startup.pc = 0x123456;
        frame_.startup.stack = 0xFFEE;
        frame_.startup.spl = 0xABCDEF;
        // Three numbers belong to each chip select, in the order lower bound, upper bound,
        // control. Chip select 0 therefore shows 1, 2, 3 and chip select 1 shows 4, 5, 6.
        frame_.startup.chipSelects = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // No RAM is mapped although a page of 0x12 is given, which lets the tests see the page
        // being dropped.
        frame_.startup.ramCtrl1 = 0;
        frame_.startup.pageMap = 0x12;
        frame_.startup.adlMode = 0;
    }
    // Returns a reference, so a test can assign to it as if the user had typed into the field.
    std::string& Text(const char* id) { return form_.form.Field(id).text; }
    nwb::OrvoNForm form_;
};

TEST_F(OrvoNFormTest, OpensWithTheGivenValuesAndHandsThemBack) {
    form_.Load(nwb::GetStartupValues(frame_));
    EXPECT_EQ(Text("1218"), "123456");
    EXPECT_EQ(Text("1366"), "FFEE");
    EXPECT_EQ(Text("1008"), "ABCDEF");
    EXPECT_EQ(Text("1370"), "1");
    EXPECT_EQ(Text("1371"), "2");
    EXPECT_EQ(Text("1372"), "3");
    EXPECT_EQ(Text("1376"), "");  // no RAM mapped: no page
    EXPECT_FALSE(form_.adl);
    form_.SetBase(kDecimalBase);
    EXPECT_EQ(Text("1218"), "1193046");
    // The form is decimal by now, so this is the number 20 and not 0x20. It replaces the lower
    // bound of chip select 0, the first of the twelve values.
    Text("1370") = "20";
    // Check has to come before Store: it moves the field texts into the form's values, which Store
    // then hands out.
    ASSERT_EQ(form_.Check(), NumberForm::kAllValid);
    nwb::StartupValues out;
    form_.Store(out);
    EXPECT_EQ(out.pc, 0x123456u);
    EXPECT_EQ(out.stack, 0xFFEEu);
    EXPECT_EQ(out.spl, 0xABCDEFu);
    EXPECT_EQ(out.chipSelects, (nwb::OrvoNChipSelects{20, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(out.ramCtrl1, 0);
    EXPECT_EQ(out.pageMap, 0);  // the page is only kept with RAM mapped
    EXPECT_EQ(out.adlMode, 0);
}

// RAM_CTRL1: 0x40 MACC RAM, 0x80 internal data RAM, 0xC0 both; either enables the page.
TEST_F(OrvoNFormTest, RamControlCombinations) {
    struct Case {
        uint8_t ramCtrl1;
        bool internal, macc;
    } cases[] = {{0x00, false, false}, {0x40, false, true}, {0x80, true, false}, {0xC0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.ramCtrl1));
        frame_.startup.ramCtrl1 = c.ramCtrl1;
        // A new form for each row keeps the checks and page of one combination from leaking into
        // the next.
        nwb::OrvoNForm form;
        form.Load(nwb::GetStartupValues(frame_));
        EXPECT_EQ(form.internalRam, c.internal);
        EXPECT_EQ(form.maccRam, c.macc);
        EXPECT_EQ(form.PageEnabled(), c.internal || c.macc);
        EXPECT_EQ(form.form.Field("1376").text, form.PageEnabled() ? "12" : "");
        ASSERT_EQ(form.Check(), NumberForm::kAllValid);
        nwb::StartupValues out;
        form.Store(out);
        EXPECT_EQ(out.ramCtrl1, c.ramCtrl1);
        EXPECT_EQ(out.pageMap, form.PageEnabled() ? 0x12 : 0);
    }
    // Clearing both checks empties the page.
    frame_.startup.ramCtrl1 = 0x40;
    nwb::OrvoNForm form;
    form.Load(nwb::GetStartupValues(frame_));
    // Changing the flag alone does not touch the page text. RamChecksChanged must follow it to
    // bring the field into line.
    form.maccRam = false;
    form.RamChecksChanged();
    EXPECT_EQ(form.form.Field("1376").text, "");
    EXPECT_EQ(form.RamCtrl1(), 0);
}

TEST_F(OrvoNFormTest, ChipSelectSwitchKeepsTheOldOneOnAnInvalidBound) {
    form_.Load(nwb::GetStartupValues(frame_));
    // 1FF is 511, over the 8-bit limit. The switch must be refused with chip select 0 still
    // selected and the bad text left for the user to correct.
    Text("1371") = "1FF";
    const int failure = form_.SelectChipSelect(1);
    ASSERT_NE(failure, NumberForm::kAllValid);
    EXPECT_STREQ(form_.form.fields[static_cast<size_t>(failure)].message, nwb::kInvalidUpperBound);
    EXPECT_EQ(form_.chipSelect, 0);
    EXPECT_EQ(Text("1371"), "1FF");
    // The lower bound before it was stored as read.
    Text("1370") = "30";
    Text("1371") = "31";
    EXPECT_EQ(form_.SelectChipSelect(1), NumberForm::kAllValid);
    EXPECT_EQ(form_.chipSelect, 1);
    EXPECT_EQ(Text("1370"), "4");
    EXPECT_EQ(Text("1371"), "5");
    EXPECT_EQ(Text("1372"), "6");
    // Going back shows 30 and 31, which proves that the earlier switch saved the edited bounds
    // before loading those of chip select 1.
    EXPECT_EQ(form_.SelectChipSelect(0), NumberForm::kAllValid);
    EXPECT_EQ(Text("1370"), "30");
    EXPECT_EQ(Text("1371"), "31");
}

// Checked in order; each valid value is kept as it is read, up to the first failure.
TEST_F(OrvoNFormTest, CheckOrderAndLimits) {
    struct Case {
        const char* id;
        const char* text;
        const char* failure;
    } cases[] = {
        {"1218", "1000000", nwb::kInvalidProgramCounter}, {"1218", "FFFFFF", nullptr},
        {"1008", "1000000", nwb::kInvalidStackSpl},       {"1366", "10000", nwb::kInvalidStackSps},
        {"1366", "FFFF", nullptr},                        {"1370", "100", nwb::kInvalidLowerBound},
        {"1371", "100", nwb::kInvalidUpperBound},         {"1372", "100", nwb::kInvalidControl},
        {"1376", "100", nwb::kInvalidPage},               {"1376", "FF", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "=" + c.text);
        nwb::OrvoNForm form;
        // Mapping the internal RAM enables the page field, which the rows for 1376 depend on.
        frame_.startup.ramCtrl1 = 0x80;
        form.Load(nwb::GetStartupValues(frame_));
        form.form.Field("1366").text = "1234";  // SPS, before the failing field for most rows
        // Set after the SPS text on purpose, so the rows for 1366 replace the 1234 with their own
        // value.
        form.form.Field(c.id).text = c.text;
        const int failure = form.Check();
        if (c.failure) {
            ASSERT_NE(failure, NumberForm::kAllValid);
            EXPECT_STREQ(form.form.fields[static_cast<size_t>(failure)].message, c.failure);
        } else {
            EXPECT_EQ(failure, NumberForm::kAllValid);
        }
    }
    // Stored as read: a failing upper bound leaves the new SPS in place.
    nwb::OrvoNForm form;
    form.Load(nwb::GetStartupValues(frame_));
    form.form.Field("1366").text = "1234";
    form.form.Field("1371").text = "100";
    form.Check();
    // A failed Check can leave the form partly updated, so after a failure its values cannot be
    // taken for the ones that were loaded.
    EXPECT_EQ(form.stack, 0x1234u);
}

TEST_F(OrvoNFormTest, DefaultComesFromTheDatabase) {
    // Starting with both RAM checks on and a page shown makes it visible that Default clears them.
    frame_.startup.ramCtrl1 = 0xC0;
    form_.Load(nwb::GetStartupValues(frame_));
    form_.Default(db_, "OrvoNB");
    EXPECT_EQ(form_.pc, 0u);
    EXPECT_EQ(form_.stack, 65535u);
    EXPECT_EQ(form_.spl, 16777215u);
    EXPECT_EQ(form_.chipSelects, nwb::OrvoNForm::kDefaultChipSelects);
    EXPECT_FALSE(form_.PageEnabled());
    EXPECT_EQ(Text("1376"), "");
    // Default also refreshes the texts, in the form's current base: 16777215 appears as FFFFFF
    // because the form is still in hex.
    EXPECT_EQ(Text("1008"), "FFFFFF");
    EXPECT_EQ(Text("1371"), "3F");
}

}  // namespace
