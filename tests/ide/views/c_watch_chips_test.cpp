// The C-symbol watch list on each chip (OrvoB, OrvoN in ADL, Velk, VelkPlus) over the real
// expression engine and a typed program's memory: every row of every base type, member, element
// and pointer form shows, in decimal and in hexadecimal, the text its bytes give by the width
// table and byte order; each edit writes exactly its field's bytes, read back from target memory,
// and leaves every other byte; each refused edit is said with its reason and writes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ide/views/watch_texts.h"
#include "typed_watch_fixture.h"

namespace {

using typedwatch::Chip;
using typedwatch::Evaluator;
using typedwatch::Program;

class CWatchOnChip : public testing::TestWithParam<Chip> {
protected:
    Evaluator target_{GetParam()};
    nwb::WatchDisplay display_;
    nwb::CWatchList list_{target_, display_};

    // Every row without members, by its expression path.
    std::map<std::string, nwb::WatchRow*> Leaves() {
        std::map<std::string, nwb::WatchRow*> leaves;
        std::function<void(nwb::WatchRow&)> walk = [&](nwb::WatchRow& row) {
            if (!row.HasChildren()) leaves[nwb::CWatchList::PathOf(&row)] = &row;
            for (auto& child : row.children) walk(*child);
        };
        for (size_t k = 0; nwb::WatchRow* row = list_.Row(k); ++k) walk(*row);
        return leaves;
    }
};

TEST_P(CWatchOnChip, EveryRowShowsWhatItsBytesHold) {
    list_.AddExpressions({"c", "uc", "s", "us", "i", "ui", "l", "ul", "f", "d", "e", "st", "arr", "*ps", "ps->i",
                          "pi[1]", "*pi", "ps", "pi"});
    const std::set<std::string> expected{"c", "uc", "s", "us", "i", "ui", "l", "ul", "f", "d", "e", "st.a", "st.i",
                                         "st.c", "st.d", "arr[0]", "arr[1]", "arr[2]", "(*ps).a", "(*ps).i",
                                         "(*ps).c", "(*ps).d", "ps->i", "pi[1]", "*pi", "ps", "pi"};
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "hexadecimal" : "decimal");
        display_.hex = hex;
        list_.UpdateValues();
        std::set<std::string> seen;
        for (const auto& [path, row] : Leaves()) {
            SCOPED_TRACE(path);
            const auto place = target_.program.places.find(path);
            ASSERT_NE(place, target_.program.places.end());
            EXPECT_EQ(row->value, target_.program.Text(target_.memory.Bytes(), place->second, hex));
            seen.insert(path);
        }
        EXPECT_EQ(seen, expected);
    }
    // The reals as numbers, not only as the same sum twice.
    display_.hex = false;
    list_.UpdateValues();
    EXPECT_EQ(Leaves().at("f")->value, "2.500000");
    EXPECT_EQ(Leaves().at("d")->value, "-0.750000");
    EXPECT_EQ(Leaves().at("(*ps).d")->value, "1.500000");
}

struct Edit {
    const char* row;   // the top-level expression
    const char* path;  // the edited row's path
    bool hex;
    const char* text;
    int64_t value;       // what lands in the field, cut to its width
    const char* reason;  // null: written
};

TEST_P(CWatchOnChip, EachEditWritesItsFieldOrIsSaidRefused) {
    const Edit edits[] = {
        // Whole numbers in decimal, and in hexadecimal as bit patterns (a negative as the row shows it).
        {"c", "c", false, "-128", 0x80, nullptr},
        {"c", "c", true, "ffffff80", 0x80, nullptr},
        {"uc", "uc", false, "255", 0xFF, nullptr},
        {"s", "s", true, "ffff8000", 0x8000, nullptr},
        {"s", "s", true, "8000", 0x8000, nullptr},
        {"s", "s", false, "-2", -2, nullptr},
        {"us", "us", true, "ffff", 0xFFFF, nullptr},
        {"i", "i", false, "-1", -1, nullptr},
        {"i", "i", true, "ffffffff", -1, nullptr},
        {"ui", "ui", false, "1234", 1234, nullptr},
        {"l", "l", true, "ffffffff", -1, nullptr},
        {"l", "l", false, "-2", -2, nullptr},
        {"ul", "ul", false, "4000000000", 4000000000, nullptr},
        // Reals: the single-precision bits, in either display.
        {"f", "f", false, "-0.75", Program::Bits(-0.75f), nullptr},
        {"d", "d", false, "1.25", Program::Bits(1.25f), nullptr},
        {"d", "d", true, "2.5", Program::Bits(2.5f), nullptr},
        // An enumeration takes an integer of its width.
        {"e", "e", false, "1", 1, nullptr},
        {"e", "e", true, "ffffffff", -1, nullptr},
        // Members, under a structure, under `*ps` and through `ps->`; elements and pointers.
        {"st", "st.c", true, "ffffff80", 0x80, nullptr},
        {"st", "st.i", false, "300", 300, nullptr},
        {"st", "st.d", false, "3.5", Program::Bits(3.5f), nullptr},
        {"*ps", "(*ps).a", false, "7", 7, nullptr},
        {"*ps", "(*ps).i", true, "ffffffff", -1, nullptr},
        {"*ps", "(*ps).d", false, "-2", Program::Bits(-2.0f), nullptr},
        {"ps->i", "ps->i", false, "5", 5, nullptr},
        {"arr", "arr[1]", false, "-3", -3, nullptr},
        {"*pi", "*pi", false, "9", 9, nullptr},
        {"pi[1]", "pi[1]", true, "7fff", 0x7FFF, nullptr},
        {"ps", "ps", true, "50", 0x50, nullptr},
        // Refused, each with its reason.
        {"c", "c", false, "200", 0, nwb::kMsgValueOutOfRange},
        {"c", "c", true, "180", 0, nwb::kMsgValueOutOfRange},
        {"uc", "uc", true, "ffffff80", 0, nwb::kMsgValueOutOfRange},
        {"us", "us", false, "-1", 0, nwb::kMsgValueOutOfRange},
        {"s", "s", true, "10000", 0, nwb::kMsgValueOutOfRange},
        {"st", "st.a", false, "32768", 0, nwb::kMsgValueOutOfRange},
        {"i", "i", false, "abc", 0, nwb::kMsgValueNotValid},
        {"l", "l", true, "xyz", 0, nwb::kMsgValueNotValid},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(std::string(edit.path) + (edit.hex ? " hex := " : " := ") + edit.text);
        Evaluator target(GetParam());
        nwb::WatchDisplay display;
        display.hex = edit.hex;
        nwb::CWatchList list(target, display);
        list.AddExpressions({edit.row});
        list.UpdateValues();
        nwb::WatchRow* row = list.Row(0);
        while (row && nwb::CWatchList::PathOf(row) != edit.path) {
            nwb::WatchRow* next = nullptr;
            for (auto& child : row->children)
                if (std::string(edit.path).rfind(nwb::CWatchList::PathOf(child.get()), 0) == 0) next = child.get();
            row = next;
        }
        ASSERT_NE(row, nullptr);
        const typedwatch::Place& place = target.program.places.at(edit.path);
        const typedwatch::Memory before = target.memory.Bytes();
        const std::string shownBefore = row->value;

        const bool accepted = list.EndValueEdit(row, edit.text);
        const typedwatch::Memory& after = target.memory.Bytes();
        if (edit.reason) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(after, before);
            EXPECT_EQ(row->value, shownBefore);
            EXPECT_EQ(target.debugPane, std::vector<std::string>{nwb::RefusedEditText(edit.path, edit.text, edit.reason)});
            continue;
        }
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(target.debugPane.empty());
        // The field holds the value in the chip's order; every other byte is as it was.
        const std::vector<uint8_t> bytes = target.program.Bytes(place, static_cast<uint64_t>(edit.value));
        typedwatch::Memory expected = before;
        for (size_t k = 0; k < bytes.size(); ++k) expected[place.address + static_cast<uint32_t>(k)] = bytes[k];
        EXPECT_EQ(after, expected);
        EXPECT_EQ(row->value, target.program.Text(after, place, edit.hex));
        EXPECT_EQ(target.refreshes, 1);
    }

    // A place the target does not take a write to: said, and the row keeps the value it holds.
    Evaluator target(GetParam());
    target.memory.refuseWrites = true;
    nwb::CWatchList list(target, display_);
    list.AddExpressions({"s"});
    list.UpdateValues();
    const std::string shown = list.Row(0)->value;
    EXPECT_FALSE(list.EndValueEdit(list.Row(0), "5"));
    EXPECT_EQ(list.Row(0)->value, shown);
    EXPECT_EQ(target.debugPane, std::vector<std::string>{nwb::RefusedEditText("s", "5", nwb::kMsgTargetRefused)});
    EXPECT_EQ(target.refreshes, 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, CWatchOnChip, testing::ValuesIn(typedwatch::kChips),
                         [](const testing::TestParamInfo<Chip>& info) { return std::string(info.param.name); });

}  // namespace
