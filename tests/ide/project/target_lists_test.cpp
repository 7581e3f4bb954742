// The cascaded target selection lists of the project dialogs.
#include "fixture.h"

using namespace nwbtest;
using Items = std::vector<std::string>;

// With false as the last argument the call fills the first box, by application or not, and All
// closes the list. The chip is matched without regard to letter case: b2 selects Beta at index 1.
// An empty chip takes index 0.
TEST_F(DeviceDbTest, FirstBox) {
    struct Case {
        bool byApplication;
        std::string chip;
        Items items;
        int selected;
        std::string selection;
    } cases[] = {
        {false, "", {"Alpha", "Beta", "Gamma", "Delta", "Velk", "All"}, 0, "Alpha"},
        {false, "b2", {"Alpha", "Beta", "Gamma", "Delta", "Velk", "All"}, 1, "Beta"},
        {true, "", {"General", "Motors", "All"}, 0, "General"},
        {true, "A2", {"General", "Motors", "All"}, 1, "Motors"},
        {true, "G1", {"General", "Motors", "All"}, 0, "General"},  // its application is not listed
    };
    for (Case& c : cases) {
        RecordingCombo combo;
        // The stale text has to be gone in each row, so the call sets the selection itself,
        // whatever comes in.
        std::string selection = "stale";
        ASSERT_TRUE(db_.FillTargetCombo(combo, selection, c.chip, c.byApplication, false)) << c.chip;
        EXPECT_EQ(combo.items, c.items) << c.chip;
        EXPECT_EQ(combo.selected, c.selected) << c.chip;
        EXPECT_EQ(selection, c.selection) << c.chip;
    }
    EXPECT_TRUE(TakeBoxes().empty());
}

// With true as the last argument the box lists the chips of the selection; All, in whatever letter
// case, lists those of both kinds together. The chip goes in as a wish and comes out in the list's
// spelling: b1 becomes B1 at index 3.
TEST_F(DeviceDbTest, ChipList) {
    struct Case {
        bool byApplication;
        std::string selection, chip;
        Items items;
        int selected;
        std::string chipAfter;
    } cases[] = {
        {false, "Alpha", "A2", {"A1", "A2", "A3"}, 1, "A2"},
        {false, "Alpha", "zz", {"A1", "A2", "A3"}, 0, "A1"},  // not listed: the first chip
        {false, "all", "V1", {"A1", "A2", "A3", "B1", "B2", "V1"}, 5, "V1"},
        {true, "Motors", "", {"A2", "V1"}, 0, "A2"},
        {true, "ALL", "b1", {"A1", "A2", "A3", "B1", "B2", "V1"}, 3, "B1"},
    };
    for (Case& c : cases) {
        RecordingCombo combo;
        ASSERT_TRUE(db_.FillTargetCombo(combo, c.selection, c.chip, c.byApplication, true)) << c.selection;
        EXPECT_EQ(combo.items, c.items) << c.selection;
        EXPECT_EQ(combo.selected, c.selected) << c.selection;
        EXPECT_EQ(c.chip, c.chipAfter) << c.selection;
    }

    RecordingCombo combo;
    std::string selection = "Nope", chip = "A1";
    // An unknown selection fails and is said in one box.
    EXPECT_FALSE(db_.FillTargetCombo(combo, selection, chip, false, true));
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

TEST_F(DeviceDbTest, ComboHelpers) {
    RecordingCombo combo;
    EXPECT_FALSE(db_.FillComboFromRecordset(combo, "Name", true));  // nothing open
    EXPECT_TRUE(combo.items.empty());

    std::string text = "keep";
    EXPECT_EQ(db_.SelectComboText(combo, text), nwb::ComboBox::kNone);  // empty box
    EXPECT_EQ(text, "keep");

    combo.items = {"One", "Two"};
    text = "two";
    // The returned 3 is no index, since item 1 is selected; text takes the box's spelling.
    EXPECT_EQ(db_.SelectComboText(combo, text), 3);
    EXPECT_EQ(combo.selected, 1);
    EXPECT_EQ(text, "Two");

    std::string application = "stale";
    EXPECT_TRUE(db_.GetApplicationOfTarget(combo, "A1", "Alpha", application));
    EXPECT_EQ(application, "General");
    EXPECT_FALSE(db_.GetApplicationOfTarget(combo, "zz", "Alpha", application));
    // On failure the result is the box's first item, not the selected Two and not the General of
    // the call above.
    EXPECT_EQ(application, "One");
}
