#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ide/settings/linker_pages.h"

namespace nwb {
namespace {

LnkList<LnkRangeNode> threeRanges() {
    LnkList<LnkRangeNode> list;
    const struct {
        uint32_t start, length;
        const char* name;
    } rows[] = {{0x100, 0x10, "CODE"}, {0x8000, 0, "DATA"}, {0, 0xFFFFFFFF, "ROM"}};
    for (const auto& r : rows) {
        LnkRangeNode* n = list.Append();
        n->start = r.start;
        n->length = r.length;
        EXPECT_TRUE(SetField(n->name, r.name));
    }
    return list;
}

TEST(LinkerRecords, APageCopyAndItsTakeBackAreEqualDistinctAndKeepLengthZero) {
    LnkList<LnkRangeNode> driver = threeRanges();
    LnkRangesPage page;
    page.Set(driver.Head());
    ASSERT_EQ(page.list.Size(), 3u);
    const LnkRangeNode* d = driver.Head();
    for (const LnkRangeNode* p = page.list.Head(); p; p = p->next, d = d->next) {
        EXPECT_NE(p, d);  // distinct records
        EXPECT_EQ(p->start, d->start);
        EXPECT_EQ(p->length, d->length);
        EXPECT_STREQ(p->name, d->name);
    }
    EXPECT_EQ(page.list.Head()->next->length, 0u);

    // The given list is not changed by the copy, nor the copy by a later change of it.
    SetField(driver.Head()->name, "OTHER");
    EXPECT_STREQ(page.list.Head()->name, "CODE");

    // An empty list empties the page; a page copied into itself stays.
    page.Set(page.list.Head());
    EXPECT_EQ(page.list.Size(), 3u);
    page.Set(nullptr);
    EXPECT_TRUE(page.list.Empty());
    EXPECT_EQ(page.list.Append()->next, nullptr);  // the tail is right after emptying
    EXPECT_EQ(page.list.Size(), 1u);
}

TEST(LinkerRecords, AFieldTakesAtMostItsSizeLessOneCharactersAndIsNeverCut) {
    LnkAssignNode node{};
    const std::string fits(64, 's');
    EXPECT_TRUE(SetField(node.section, fits));
    EXPECT_EQ(std::strlen(node.section), 64u);
    EXPECT_FALSE(SetField(node.section, fits + "x"));
    EXPECT_EQ(std::string(node.section), fits);  // unchanged
    EXPECT_TRUE(SetField(node.section, ""));
    EXPECT_STREQ(node.section, "");
}

TEST(LinkerRecords, ALongListIsFreedWithoutRecursion) {
    LnkList<LnkNoloadNode> list;
    for (int i = 0; i < 200000; ++i) SetField(list.Append()->section, "s");
    LnkList<LnkNoloadNode> copy(list);
    EXPECT_EQ(copy.Size(), 200000u);
    list.Clear();
    EXPECT_TRUE(list.Empty());
}

TEST(LinkerRecords, TheMemoryMapPageStoresIntoTheTargetsSpacesInPlace) {
    TARGETINFO target;
    target.addressRanges = std::make_unique<ADDRRANGE>();
    target.addressRanges->name = "ROM";
    target.addressRanges->next = std::make_unique<ADDRRANGE>();
    target.addressRanges->next->name = "RAM";
    LnkMemoryPage page;
    page.LoadMemoryMap(target);
    ASSERT_EQ(page.rows.size(), 2u);
    page.rows[1].start = 0xE000;
    page.rows[1].length = 0x2000;
    page.StoreMemoryMap(target);
    EXPECT_EQ(target.addressRanges->next->start, 0xE000u);
    EXPECT_EQ(target.addressRanges->next->length, 0x2000u);
    EXPECT_EQ(target.addressRanges->start, 0u);
}

}  // namespace
}  // namespace nwb
