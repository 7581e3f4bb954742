// The C-symbol watch list against a scripted evaluator: rows inserted and updated, members,
// changed values marked only after a change, a value that changes shape rebuilt in place,
// unknown symbols, name and value edits, offline refusals and drops.
#include "ide/views/watch_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using nwb::ExprValue;

// Only the first value word is set, which is enough for the int and char kinds the tests use.
std::unique_ptr<ExprValue> Scalar(const std::string& name, int kind, uint32_t value, uint32_t address = 0) {
    auto v = std::make_unique<ExprValue>();
    v->text = name;
    v->kind = kind;
    v->value[0] = value;
    v->address = address;
    return v;
}

// The members are moved in, so the new value owns the whole tree below it. Callers build the
// vector with push_back because a braced list would have to copy the unique_ptrs, which cannot be
// copied.
std::unique_ptr<ExprValue> Aggregate(const std::string& name, int kind, uint32_t address,
                                     std::vector<std::unique_ptr<ExprValue>> members) {
    auto v = std::make_unique<ExprValue>();
    v->text = name;
    v->kind = kind;
    v->address = address;
    v->children = std::move(members);
    return v;
}

// An unknown name is a value of its own kind with a message code, not a null pointer. The list
// turns it into the "symbol not found" text in the value column.
std::unique_ptr<ExprValue> NotFound(const std::string& name) {
    auto v = std::make_unique<ExprValue>();
    v->text = name;
    v->kind = nwb::kValueMessage;
    v->message = nwb::kMsgUnknownVariable;
    return v;
}

// A target whose variables are values the test sets; assignments are recorded and applied.
class ScriptedTarget : public nwb::WatchEvaluator {
public:
    std::unique_ptr<ExprValue> EvaluateExpression(const std::string& text) override {
        ++evaluations;
        const auto it = values.find(text);
        if (it == values.end()) return NotFound(text);
        // The stored function builds a new tree at each call, so a test changes what the target
        // holds simply by changing what the function reads.
        return it->second(text);
    }
    nwb::AssignResult AssignExpression(const std::string& path, const std::string& value, bool hex) override {
        // The attempt is recorded before it can be refused, so an empty list proves that the
        // target was never asked.
        assigned.push_back(path + "=" + value + (hex ? " hex" : ""));
        if (!acceptAssign) return {false, "refused"};
        // The text is read in the radix the list passes on: "1f" with hex set is stored as 31.
        // std::stoul throws on text that does not start with a number, so tests must pass digits.
        ints[path] = static_cast<uint32_t>(std::stoul(value, nullptr, hex ? 16 : 10));
        return {true, {}};
    }
    void RefreshAfterValueEdit() override { ++refreshes; }
    void ReportRefusedEdit(const std::string& text) override { reports.push_back(text); }

    // An int variable whose value lives in ints.
    void Int(const std::string& name, uint32_t value, uint32_t address) {
        ints[name] = value;
        // The function looks the number up in ints when it is called, not when it is made. Setting
        // ints[name] or an accepted assignment therefore shows at the next evaluation.
        values[name] = [this, address](const std::string& n) { return Scalar(n, nwb::kValueInt, ints[n], address); };
    }

    std::map<std::string, std::function<std::unique_ptr<ExprValue>(const std::string&)>> values;
    std::map<std::string, uint32_t> ints;
    std::vector<std::string> assigned, reports;
    bool acceptAssign = true;
    int refreshes = 0;
    int evaluations = 0;
};

// The list works on these same target and display objects, so a test can change them between
// calls. They are declared before the list so that they are built first and destroyed last.
class WatchTree : public testing::Test {
protected:
    ScriptedTarget target_;
    nwb::WatchDisplay display_;
    nwb::CWatchList list_{target_, display_};
};

TEST_F(WatchTree, RowsShowValuesAndMarkOnlyAChange) {
    target_.Int("total", 5, 0x100);
    list_.AddExpressions({"total"});
    ASSERT_EQ(list_.Rows().size(), 1u);
    // Adding a row does not evaluate it, so its value stays empty until UpdateValues runs.
    EXPECT_EQ(list_.Rows()[0]->value, "");
    list_.UpdateValues();
    const nwb::WatchRow& row = *list_.Rows()[0];
    EXPECT_EQ(row.value, "5");
    EXPECT_EQ(row.address, "0X100");
    EXPECT_FALSE(row.changed);  // the first value is no change
    target_.ints["total"] = 6;
    list_.UpdateValues();
    EXPECT_EQ(list_.Rows()[0]->value, "6");
    EXPECT_TRUE(list_.Rows()[0]->changed);
    list_.UpdateValues();
    // A mark lasts for one pass: an update that finds the same value clears it.
    EXPECT_FALSE(list_.Rows()[0]->changed);
    // The radix switch marks nothing, and the rows keep their marks.
    target_.ints["total"] = 7;
    // This pass goes from 6 to 7 and sets the mark that must survive the radix switch.
    list_.UpdateValues();
    display_.hex = true;
    // The switch turns the text from 7 into 0x7 while the number stands still. With this flag up,
    // the pass neither sets nor clears marks, and the test lowers it again before any later
    // update.
    display_.noChangeTracking = true;
    list_.UpdateValues();
    display_.noChangeTracking = false;
    EXPECT_EQ(list_.Rows()[0]->value, "0x7");
    EXPECT_TRUE(list_.Rows()[0]->changed);
    EXPECT_EQ(list_.GetExpressions(), std::vector<std::string>{"total"});
}

TEST_F(WatchTree, MembersHaveNoAddressAndUpdateInPlace) {
    // The function below holds a reference to this local, so setting y changes the target's value.
    // It is valid only while this test body runs.
    uint32_t y = 1;
    target_.values["v"] = [&y](const std::string& n) {
        std::vector<std::unique_ptr<ExprValue>> inner;
        inner.push_back(Scalar("y", nwb::kValueInt, y, 0x206));
        std::vector<std::unique_ptr<ExprValue>> members;
        members.push_back(Scalar("x", nwb::kValueChar, 65, 0x200));
        members.push_back(Aggregate("s", nwb::kValueStruct, 0x204, std::move(inner)));
        return Aggregate(n, nwb::kValueStruct, 0x200, std::move(members));
    };
    list_.AddExpressions({"v"});
    list_.UpdateValues();
    const nwb::WatchRow& v = *list_.Rows()[0];
    EXPECT_EQ(v.address, "0X200");
    EXPECT_EQ(v.value, "");
    ASSERT_EQ(v.children.size(), 2u);
    EXPECT_EQ(v.children[0]->value, "65  'A'");
    // Only the top-level row shows an address, although the members carry their own, 0x200 and
    // 0x204.
    EXPECT_EQ(v.children[0]->address, "");
    const nwb::WatchRow& s = *v.children[1];
    ASSERT_EQ(s.children.size(), 1u);
    EXPECT_EQ(s.address, "");
    EXPECT_EQ(s.children[0]->address, "");
    // The bare pointer is kept across the next update to prove that the row object itself survives
    // it. That matters to whoever holds a row while values refresh.
    const nwb::WatchRow* yRow = s.children[0].get();
    // The path is built by climbing from the row through its parents, so a member can be evaluated
    // or assigned by name.
    EXPECT_EQ(nwb::CWatchList::PathOf(yRow), "v.s.y");
    y = 2;
    list_.UpdateValues();
    // The same row objects, updated in place, the changed member marked.
    EXPECT_EQ(list_.Rows()[0]->children[1]->children[0].get(), yRow);
    EXPECT_EQ(yRow->value, "2");
    EXPECT_TRUE(yRow->changed);
    // Marks belong to single rows: y went from 1 to 2, while its neighbour x kept its value and
    // stays unmarked.
    EXPECT_FALSE(list_.Rows()[0]->children[0]->changed);
}

TEST_F(WatchTree, AValueThatChangesShapeIsRebuiltInItsPlace) {
    target_.Int("a", 1, 0x10);
    // Neither p nor b exists in the target yet. Names are looked up at update time, so b, defined
    // on the next line, is found, while p shows the error text.
    list_.AddExpressions({"a", "p", "b"});
    target_.Int("b", 2, 0x12);
    list_.UpdateValues();
    EXPECT_EQ(list_.Rows()[1]->value, "Error: symbol \" p \" not found");
    EXPECT_EQ(list_.Rows()[1]->address, "");
    // The unknown symbol becomes a structure.
    target_.values["p"] = [](const std::string& n) {
        std::vector<std::unique_ptr<ExprValue>> members;
        members.push_back(Scalar("m", nwb::kValueInt, 9, 0x20));
        return Aggregate(n, nwb::kValueStruct, 0x20, std::move(members));
    };
    list_.UpdateValues();
    // The rebuilt row must take the old one's index, with b still after it, or the user's order of
    // expressions would change.
    ASSERT_EQ(list_.Rows().size(), 3u);
    EXPECT_EQ(list_.Rows()[1]->name, "p");
    ASSERT_EQ(list_.Rows()[1]->children.size(), 1u);
    EXPECT_EQ(list_.Rows()[1]->children[0]->value, "9");
    EXPECT_EQ(list_.Rows()[2]->name, "b");
    // And back to a scalar: the members go.
    target_.Int("p", 3, 0x20);
    list_.UpdateValues();
    EXPECT_FALSE(list_.Rows()[1]->HasChildren());
    EXPECT_EQ(list_.Rows()[1]->value, "3");
    EXPECT_EQ(list_.GetExpressions(), (std::vector<std::string>{"a", "p", "b"}));
}

TEST_F(WatchTree, NameEditsAddReplaceAndRemoveRows) {
    target_.Int("a", 1, 0x10);
    target_.Int("b", 2, 0x12);
    // Add appends a row without a name and returns its index, or nothing when adding is refused.
    // The name edit that follows either fills the row or removes it.
    const auto added = list_.Add();
    ASSERT_TRUE(added);
    // An empty name removes the row again; so does a cancelled edit.
    EXPECT_FALSE(list_.EndNameEdit(list_.Row(*added), std::string{}));
    EXPECT_TRUE(list_.Rows().empty());
    list_.Add();
    // The missing optional stands for a cancelled edit, as distinct from an empty name. On a row
    // just added, both take the row away.
    EXPECT_FALSE(list_.EndNameEdit(list_.Row(0), std::nullopt));
    EXPECT_TRUE(list_.Rows().empty());
    list_.Add();
    // A new name is evaluated at once, so the value is there without a call to UpdateValues. The
    // result is true when the edit put a new expression in the list.
    EXPECT_TRUE(list_.EndNameEdit(list_.Row(0), std::string("a")));
    EXPECT_EQ(list_.Rows()[0]->value, "1");
    // The same name changes nothing; another replaces the row in its place.
    list_.AddExpressions({"z"});
    EXPECT_FALSE(list_.EndNameEdit(list_.Row(0), std::string("a")));
    EXPECT_TRUE(list_.EndNameEdit(list_.Row(0), std::string("b")));
    EXPECT_EQ(list_.GetExpressions(), (std::vector<std::string>{"b", "z"}));
    // Member rows' names cannot be edited.
    target_.values["s"] = [](const std::string& n) {
        std::vector<std::unique_ptr<ExprValue>> members;
        members.push_back(Scalar("m", nwb::kValueInt, 9, 0x20));
        return Aggregate(n, nwb::kValueStruct, 0x20, std::move(members));
    };
    list_.AddExpressions({"s"});
    list_.UpdateValues();
    EXPECT_TRUE(list_.CanEditName(list_.Row(2)));
    EXPECT_FALSE(list_.CanEditName(list_.Row(2)->children[0].get()));
    // A structure has no single value to type over, so only its member can be edited. Names work
    // the other way round: the parent's can be edited and the member's cannot.
    EXPECT_FALSE(list_.CanEditValue(list_.Row(2)));
    EXPECT_TRUE(list_.CanEditValue(list_.Row(2)->children[0].get()));
    // Remove takes only top-level rows.
    EXPECT_FALSE(list_.Remove(list_.Row(2)->children[0].get()));
    EXPECT_TRUE(list_.Remove(list_.Row(0)));
    EXPECT_EQ(list_.GetExpressions(), (std::vector<std::string>{"z", "s"}));
    list_.RemoveAll();
    EXPECT_TRUE(list_.Rows().empty());
}

TEST_F(WatchTree, ValueEditsAssignThePathAndShowTheNewValue) {
    // The elements are named [0] to [3] but read ints under their full path, such as a[3]. That is
    // the key an assignment writes, so an edit and a later evaluation meet in the same entry.
    target_.values["a"] = [this](const std::string& n) {
        std::vector<std::unique_ptr<ExprValue>> elements;
        for (int i = 0; i < 4; ++i) {
            const std::string e = "a[" + std::to_string(i) + "]";
            elements.push_back(Scalar("[" + std::to_string(i) + "]", nwb::kValueInt, target_.ints[e], 0x40 + 2 * i));
        }
        return Aggregate(n, nwb::kValueArray, 0x40, std::move(elements));
    };
    // The edited row shows its new value without a call to UpdateValues, so the path must also be
    // answerable alone. The address agrees with the array's: 0x40 + 2 * 3 is 0x46.
    target_.values["a[3]"] = [this](const std::string& n) { return Scalar(n, nwb::kValueInt, target_.ints[n], 0x46); };
    list_.AddExpressions({"a"});
    list_.UpdateValues();
    // The pointer is used through every edit below, so an edit must update this row in place and
    // not rebuild the array's rows.
    nwb::WatchRow* element = list_.Row(0)->children[3].get();
    // The same text as shown is no edit.
    EXPECT_FALSE(list_.EndValueEdit(element, "0"));
    EXPECT_TRUE(target_.assigned.empty());
    EXPECT_TRUE(list_.EndValueEdit(element, "12"));
    EXPECT_EQ(target_.assigned, std::vector<std::string>{"a[3]=12"});
    EXPECT_EQ(target_.refreshes, 1);
    EXPECT_EQ(element->value, "12");
    // In hexadecimal the target is told so and the value comes back in hexadecimal.
    display_.hex = true;
    // The user types the digits without a prefix, and the row then shows them with one, as 0x1f.
    EXPECT_TRUE(list_.EndValueEdit(element, "1f"));
    EXPECT_EQ(target_.assigned.back(), "a[3]=1f hex");
    EXPECT_EQ(element->value, "0x1f");
    // A failed assignment keeps the old value and is said with the target's reason.
    EXPECT_TRUE(target_.reports.empty());
    target_.acceptAssign = false;
    EXPECT_FALSE(list_.EndValueEdit(element, "2"));
    EXPECT_EQ(element->value, "0x1f");
    // The count stays at two, one for each accepted edit: a refused one changes nothing in the
    // target, so no refresh is asked for.
    EXPECT_EQ(target_.refreshes, 2);
    EXPECT_EQ(target_.reports, std::vector<std::string>{"Value \"2\" not written to a[3]: refused"});
}

TEST_F(WatchTree, OfflineRefusesAddingAndEditingButNotRemoving) {
    target_.Int("a", 1, 0x10);
    list_.AddExpressions({"a"});
    list_.UpdateValues();
    list_.SetOffline(true);
    EXPECT_FALSE(list_.Add());
    EXPECT_FALSE(list_.CanEditName(list_.Row(0)));
    EXPECT_FALSE(list_.CanEditValue(list_.Row(0)));
    // The edit stops in the list itself: the target records every attempt, and its record stays
    // empty.
    EXPECT_FALSE(list_.EndValueEdit(list_.Row(0), "5"));
    EXPECT_TRUE(target_.assigned.empty());
    // Removing a row needs nothing from the target, so it still works offline.
    EXPECT_TRUE(list_.Remove(list_.Row(0)));
}

TEST_F(WatchTree, ADropAddsARowPerNonEmptyLine) {
    target_.Int("a", 1, 0x10);
    target_.Int("b", 2, 0x12);
    list_.AddExpressions({"x"});
    // The text mixes line ends on purpose: the carriage return must not become part of the name a,
    // and the blank line must not make a row.
    const auto first = list_.AddDropped("a\r\n\nb\nc\n");
    ASSERT_TRUE(first);
    // The result is the index of the first row added, here 1 because x already holds 0.
    EXPECT_EQ(*first, 1u);
    EXPECT_EQ(list_.GetExpressions(), (std::vector<std::string>{"x", "a", "b", "c"}));
    // Dropped expressions are evaluated at once, with no call to UpdateValues.
    EXPECT_EQ(list_.Rows()[1]->value, "1");
    EXPECT_EQ(list_.Rows()[2]->value, "2");
    EXPECT_FALSE(list_.AddDropped("\n\n"));
    // Two drops both arrive.
    list_.AddDropped("a");
    list_.AddDropped("b");
    // Four rows and two more make six. A name already in the list is added again, so a and b now
    // stand there twice.
    EXPECT_EQ(list_.Rows().size(), 6u);
}

}  // namespace
