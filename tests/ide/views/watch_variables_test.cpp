// The watch variables window and its two dialogs against a scripted frame: rows filled and
// refreshed, the list's order, the radix switch, typed writes, the context menu's states, the
// symbol-list composer and the value editor.
#include "ide/views/watch_variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "ide/views/watch_dialogs.h"

namespace {

struct Symbol {
    int kind;
    uint32_t address;
    uint32_t value;  // the number, as the frame reads it
};

// The frame: symbols in a table; a write stores the value and refreshes the window as the frame
// does (through the list itself).
class ScriptedFrame : public nwb::WatchVariableSource {
public:
    bool ReadWatchVariable(nwb::WATCHVARIABLE* v) override {
        ++reads;
        const auto it = symbols.find(v->symbol);
        if (it == symbols.end()) return false;
        v->typeByte = static_cast<uint8_t>(it->second.kind);
        v->address = static_cast<int>(it->second.address);
        v->sectionName = "data";
        const uint32_t n = it->second.value;
        for (int i = 0; i < 4; ++i) v->value[i] = static_cast<uint8_t>(n >> (8 * i));
        return true;
    }
    bool WriteWatchVariable(const nwb::WATCHVARIABLE& v) override {
        written.push_back(v);
        if (refuses) return false;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(v.value[i]) << (8 * i);
        symbols[v.symbol].value = n & heldMask;
        if (list) list->RefreshValues();
        return true;
    }
    void ShowSourceOfAddress(int64_t address) override { shown.push_back(address); }
    std::vector<std::string> SymbolNames() override { return {}; }

    std::map<std::string, Symbol> symbols{{"count", {1, 0x80, 7}},
                                          {"total", {2, 0x82, 0x1234}},
                                          {"big", {4, 0x84, 0xFFFFFFFF}},
                                          {"ratio", {5, 0x88, 0}},
                                          {"start", {0, 0x10, 0}}};
    std::vector<nwb::WATCHVARIABLE> written;
    std::vector<int64_t> shown;
    nwb::WatchVariableList* list = nullptr;
    int reads = 0;
    bool refuses = false;          // the target takes no write
    uint32_t heldMask = ~0u;       // the bits of a written value the target keeps
};

class WatchVariables : public testing::Test {
protected:
    WatchVariables() { frame_.list = &list_; }
    ScriptedFrame frame_;
    nwb::WatchVariableList list_{frame_};
    std::string Value(size_t row) const { return list_.Rows()[row].texts.value; }
};

TEST_F(WatchVariables, RowsAreFilledInReverseOfTheListAndReadBackInRowOrder) {
    list_.SetSymbolNames({"count", "total", "missing"});
    EXPECT_EQ(list_.GetSymbolNames(), (std::vector<std::string>{"missing", "total", "count"}));
    const nwb::WatchRowTexts& missing = list_.Rows()[0].texts;
    EXPECT_EQ(missing.value + missing.type + missing.address + missing.section, "????????????????");
    EXPECT_EQ(Value(1), "4660");
    EXPECT_EQ(list_.Rows()[1].texts.type, "WORD");
    EXPECT_EQ(list_.Rows()[1].texts.address, "0X000082");
    EXPECT_EQ(list_.Rows()[1].texts.section, "DATA");
    EXPECT_EQ(Value(2), "7");
    // Offline: the values show "????" at the next refresh, the rest is still filled.
    list_.SetOffline(true);
    EXPECT_EQ(list_.RefreshValues(), 3);
    EXPECT_EQ(Value(2), "????");
    EXPECT_EQ(list_.Rows()[2].texts.type, "BYTE");
    // Added rows: empty first ("????"), filled when the name edit ends.
    list_.SetOffline(false);
    const size_t added = list_.Add();
    EXPECT_EQ(Value(added), "????");
    list_.EndAdd(added, "big");
    EXPECT_EQ(Value(added), "-1");
    list_.Remove(0);
    EXPECT_EQ(list_.GetSymbolNames(), (std::vector<std::string>{"total", "count", "big"}));
    list_.RemoveAll();
    EXPECT_TRUE(list_.Rows().empty());
}

TEST_F(WatchVariables, HexadecimalSwitchesBackAndForth) {
    list_.SetSymbolNames({"ratio", "big", "start", "total"});
    list_.ToggleHex();
    EXPECT_TRUE(list_.IsHex());
    EXPECT_EQ(Value(0), "1234");
    EXPECT_EQ(Value(1), "????");  // a label
    EXPECT_EQ(Value(2), "FFFFFFFF");
    EXPECT_EQ(Value(3), "0.000000");  // a FLOAT is not converted
    // A refresh in hexadecimal writes hexadecimal.
    list_.RefreshValues();
    EXPECT_EQ(Value(2), "FFFFFFFF");
    list_.ToggleHex();
    EXPECT_EQ(Value(2), "-1");
    EXPECT_EQ(Value(0), "4660");
}

TEST_F(WatchVariables, WritesAreTypedAndReachEveryRowOfTheSymbol) {
    list_.SetSymbolNames({"total", "count", "total"});
    EXPECT_EQ(list_.WriteValue("total", "65535", true), nwb::WatchWrite::kWritten);
    ASSERT_EQ(frame_.written.size(), 2u);
    EXPECT_EQ(frame_.written[0].address, 0x82);
    EXPECT_EQ(frame_.written[0].typeByte, 2);
    EXPECT_EQ(frame_.written[0].value[0], 0xFF);
    EXPECT_EQ(frame_.written[0].value[1], 0xFF);
    EXPECT_EQ(Value(0), "65535");
    EXPECT_EQ(Value(2), "65535");
    // A value the kind cannot hold is not written; a label is never written.
    EXPECT_EQ(list_.WriteValue("count", "300", true), nwb::WatchWrite::kNotValid);
    EXPECT_EQ(list_.WriteValue("nothing", "1", true), nwb::WatchWrite::kNotValid);
    list_.SetSymbolNames({"start"});
    EXPECT_EQ(list_.WriteValue("start", "1", true), nwb::WatchWrite::kNotValid);
    EXPECT_EQ(frame_.written.size(), 2u);
}

// The target does not take the value: every row of the symbol shows what it holds, read back
// after the write, never the value typed; the edit dialog's Apply answers the refusal. A value it
// takes is shown as read back too.
TEST_F(WatchVariables, AValueIsShownOnlyAsTheTargetHoldsIt) {
    list_.SetSymbolNames({"total", "count", "total"});
    frame_.refuses = true;
    EXPECT_EQ(list_.WriteValue("total", "65535", true), nwb::WatchWrite::kRefused);
    EXPECT_EQ(frame_.written.size(), 2u);
    EXPECT_EQ(Value(0), "4660");
    EXPECT_EQ(Value(2), "4660");
    nwb::WatchEditModel edit(list_, list_.GetSymbolNames(), "total", "4660", true, true);
    edit.SetValue("1");
    EXPECT_EQ(edit.Apply(), nwb::WatchWrite::kRefused);
    EXPECT_EQ(Value(0), "4660");
    // Taken, but the target holds another value (a byte of it is fixed): that one is shown.
    frame_.refuses = false;
    frame_.list = nullptr;  // no refresh by the frame: the list reads back by itself
    frame_.heldMask = 0xFF00;
    EXPECT_EQ(list_.WriteValue("total", "4661", true), nwb::WatchWrite::kWritten);
    EXPECT_EQ(Value(0), std::to_string(4661 & 0xFF00));
    EXPECT_EQ(Value(2), std::to_string(4661 & 0xFF00));
}

TEST_F(WatchVariables, LookupMenuAndEditCode) {
    list_.SetSymbolNames({"big", "start"});
    const nwb::WatchLookup label = list_.LookupRow("start");
    EXPECT_TRUE(label.found);
    EXPECT_FALSE(label.editable);
    EXPECT_TRUE(label.decimal);
    const nwb::WatchLookup big = list_.LookupRow("big");
    EXPECT_TRUE(big.editable);
    EXPECT_EQ(big.value, "-1");
    EXPECT_FALSE(list_.LookupRow("Big").found);  // case matters
    // The menu: without a row nothing to remove or open; a label opens its source.
    nwb::WatchMenuState none = list_.MenuState(std::nullopt);
    EXPECT_FALSE(none.removeEnabled);
    EXPECT_FALSE(none.editCodeEnabled);
    EXPECT_TRUE(none.editValueEnabled);
    EXPECT_TRUE(list_.MenuState(0).editCodeEnabled);
    EXPECT_FALSE(list_.MenuState(1).editCodeEnabled);
    EXPECT_TRUE(list_.MenuState(1).removeEnabled);
    list_.SetOffline(true);
    EXPECT_FALSE(list_.MenuState(0).editValueEnabled);
    EXPECT_TRUE(list_.EditCode(0));
    EXPECT_EQ(frame_.shown, std::vector<int64_t>{0x10});
    EXPECT_FALSE(list_.EditCode(1));
}

TEST(WatchAddDialog, ComposesTheListAndAnswersItReversed) {
    nwb::WatchAddModel model({"total", "count", "Count2", "big"}, {"count"});
    EXPECT_EQ(model.Symbols(), (std::vector<std::string>{"big", "count", "Count2", "total"}));
    EXPECT_TRUE(model.IsListed("count"));
    EXPECT_FALSE(model.IsListed("coun"));  // the first entry beginning with it is not it
    model.AddSymbol("count");
    EXPECT_EQ(model.WatchList().size(), 1u);
    model.AddSymbol("total");
    model.AddAll();
    EXPECT_EQ(model.WatchList(), (std::vector<std::string>{"big", "count", "Count2", "total"}));
    EXPECT_EQ(model.Result(), (std::vector<std::string>{"total", "Count2", "count", "big"}));
    // Remove keeps the selection at the index; at the last entry none is left.
    EXPECT_EQ(model.Remove(1), std::optional<size_t>(1));
    EXPECT_EQ(model.Remove(2), std::nullopt);
    EXPECT_EQ(model.Remove(std::nullopt), std::nullopt);
    EXPECT_EQ(model.WatchList(), (std::vector<std::string>{"big", "Count2"}));
    model.RemoveAll();
    EXPECT_TRUE(model.Result().empty());
}

TEST_F(WatchVariables, EditDialogConvertsValidatesAndWrites) {
    list_.SetSymbolNames({"total", "big", "start"});
    nwb::WatchEditModel edit(list_, list_.GetSymbolNames(), "total", "4660", true, true);
    edit.SetRadix(false);
    EXPECT_EQ(edit.Value(), "1234");
    edit.SetRadix(false);  // the radix in force changes nothing
    EXPECT_EQ(edit.Value(), "1234");
    edit.SetRadix(true);
    EXPECT_EQ(edit.Value(), "4660");
    edit.SetValue("1.5");
    edit.SetRadix(false);
    EXPECT_EQ(edit.Value(), "1.5");
    // Apply refuses what is not a whole number in the radix, or does not fit the kind.
    edit.SetRadix(true);
    EXPECT_EQ(edit.Apply(), nwb::WatchWrite::kNotValid);
    edit.SetValue("");
    EXPECT_EQ(edit.Apply(), nwb::WatchWrite::kNotValid);
    edit.SetValue("70000");
    EXPECT_EQ(edit.Apply(), nwb::WatchWrite::kNotValid);
    EXPECT_TRUE(frame_.written.empty());
    edit.SetValue("ff");
    edit.SetRadix(false);
    edit.SetValue("ff");
    EXPECT_EQ(edit.Apply(), nwb::WatchWrite::kWritten);
    EXPECT_EQ(Value(2), "255");
    // Choosing another symbol shows its value in the dialog's radix, editable or not.
    edit.ChooseSymbol("big");
    EXPECT_EQ(edit.Value(), "FFFFFFFF");
    EXPECT_TRUE(edit.IsEditable());
    edit.ChooseSymbol("start");
    EXPECT_FALSE(edit.IsEditable());
}

}  // namespace
