// The debug-window slots, the window ids each family type creates and the View commands' rows.
#include "ide/views/window_slots.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ide/debug/commands/debug_menus.h"
#include "ide/res/commands.h"
#include "ide/views/window_commands.h"

namespace {

using nwb::SlotOfWindowId;
using nwb::SlotSpecOf;
using nwb::WindowKind;

TEST(WindowSlots, SpecsOfTheSlotsTheWindowsUse) {
    struct Case {
        int slot;
        WindowKind kind;
        const char* title;
        int id;
        nwb::DockSide dock;
        int height;
    };
    const Case cases[] = {
        {0, WindowKind::Memory, "Code Memory Viewer", 61326, nwb::DockSide::Right, 180},
        {11, WindowKind::Memory, "External Code Memory Viewer", 109, nwb::DockSide::Right, 180},
        {12, WindowKind::Register, "CPU Register Viewer", 61327, nwb::DockSide::Right, 200},
        {16, WindowKind::Watch, "Watch Window", 3921, nwb::DockSide::Bottom, 100},
        {25, WindowKind::CSymbolWatch, "C Symbol Watch Window", 61214, nwb::DockSide::Bottom, 100},
        {26, WindowKind::CallStack, "Call Stack Window", 61215, nwb::DockSide::Bottom, 100},
        {28, WindowKind::Register, "MAC16 Group Register Viewer", 65536, nwb::DockSide::Right, 150},
        {41, WindowKind::Register, "AR32 to AR63 Register Viewer", 45, nwb::DockSide::Right, 150},
        {42, WindowKind::Register, "Standard Register Viewer", 33311, nwb::DockSide::Right, 150},
    };
    for (const Case& c : cases) {
        const nwb::SlotSpec& s = SlotSpecOf(c.slot);
        EXPECT_EQ(s.slot, c.slot);
        EXPECT_EQ(s.kind, c.kind) << c.slot;
        EXPECT_STREQ(s.title, c.title);
        EXPECT_EQ(s.controlId, c.id) << c.slot;
        EXPECT_EQ(s.dock, c.dock) << c.slot;
        EXPECT_EQ(s.height, c.height) << c.slot;
    }
    // Memory windows carry their label, length and target codes; the disassembly is a code view.
    EXPECT_STREQ(SlotSpecOf(1).label, "Disassembly Address:");
    EXPECT_TRUE(SlotSpecOf(1).codeView);
    EXPECT_EQ(SlotSpecOf(9).length, 16u);
    EXPECT_EQ(SlotSpecOf(5).readCode, 84);
    EXPECT_EQ(SlotSpecOf(5).writeCode, 83);
    EXPECT_EQ(SlotSpecOf(10).base, 0u);
    EXPECT_EQ(SlotSpecOf(10).length, 0x10000u);
    // Slot 18 by family, and the two creation failures.
    EXPECT_STREQ(SlotSpecOf(18).title, "Internal IO Viewer");
    EXPECT_STREQ(SlotSpecOf(18, nwb::SlotVariant::OrvoNInternalIo).title, "Internal IO Viewer PD");
    EXPECT_EQ(SlotSpecOf(18, nwb::SlotVariant::OrvoNInternalIo).controlId, 887755);
    EXPECT_STREQ(SlotSpecOf(14).createFailure, "Failed to create memory window");
    EXPECT_STREQ(SlotSpecOf(15).createFailure, "Error creating memory window");
    EXPECT_EQ(SlotSpecOf(0).createFailure, nullptr);
    // Empty slots and numbers out of range.
    for (int n : {23, 43, 44, 45, 46, -1, 47}) EXPECT_EQ(SlotSpecOf(n).kind, WindowKind::None) << n;
}

TEST(WindowSlots, WindowIdsPerFamilyType) {
    // Every family's full row, as (window id -> slot).
    const std::map<int, std::map<int, int>> rows = {
        {1, {{1, 16}, {2, 0}, {3, 1}, {17, 13}, {18, 4}, {19, 14}, {20, 5}, {21, 8}, {22, 9}, {23, 6}, {24, 20},
             {25, 21}, {26, 22}, {27, 11}, {30, 25}, {31, 26}}},
        {2, {{1, 16}, {2, 0}, {3, 1}, {12, 2}, {13, 3}, {14, 15}, {15, 7}, {16, 12}}},
        {5, {{1, 16}, {2, 0}, {3, 1}, {10, 19}, {11, 4}, {24, 20}, {25, 21}, {26, 22}, {30, 25}, {31, 26}}},
        {6, {{1, 16}, {2, 0}, {3, 1}, {4, 17}, {5, 10}, {6, 18}, {30, 25}, {31, 26}}},
        {7, {{2, 0},   {3, 1},   {28, 28}, {30, 25}, {31, 26}, {33, 29}, {34, 30}, {35, 31}, {36, 32},
             {37, 33}, {38, 34}, {39, 35}, {40, 36}, {41, 37}, {42, 38}, {43, 39}, {44, 40}, {45, 41}}},
        {8, {{1, 16}, {2, 0}, {3, 1}, {5, 10}, {6, 18}, {29, 24}, {30, 25}, {31, 26}, {32, 27}}},
        {9, {{1, 16}, {2, 0}, {3, 1}, {5, 10}, {30, 25}, {31, 26}, {46, 42}, {47, 18}}},
    };
    for (int family = 0; family <= 10; ++family) {
        const auto row = rows.find(family);
        for (int id = 0; id <= 50; ++id) {
            const auto choice = SlotOfWindowId(family, id);
            if (row == rows.end() || !row->second.count(id)) {
                EXPECT_FALSE(choice) << "family " << family << " id " << id;
                continue;
            }
            ASSERT_TRUE(choice) << "family " << family << " id " << id;
            EXPECT_EQ(choice->slot, row->second.at(id)) << "family " << family << " id " << id;
        }
    }
    // Xtensa has no watch window even though id 1 may be listed; types 3 and 4 create nothing.
    EXPECT_FALSE(SlotOfWindowId(7, 1));
    // Only OrvoN's internal I/O is the OrvoN window.
    EXPECT_EQ(SlotOfWindowId(9, 47)->variant, nwb::SlotVariant::OrvoNInternalIo);
    EXPECT_EQ(SlotOfWindowId(6, 6)->variant, nwb::SlotVariant::Standard);
    EXPECT_EQ(SlotOfWindowId(8, 6)->variant, nwb::SlotVariant::Standard);
}

TEST(WindowCommands, EveryCommandTogglesItsSlot) {
    using K = nwb::ToggleKind;
    struct Case {
        unsigned id;
        int slot;
        K kind;
    };
    const Case cases[] = {{32809, 16, K::Watch},   {32811, 0, K::Memory},        {32981, 1, K::Memory},
                          {33006, 11, K::Memory},  {32814, 12, K::Bar},          {32931, 14, K::ExpandedBank},
                          {33054, 18, K::Bar},     {32991, 18, K::Bar},          {2316, 21, K::Bar},
                          {33032, 25, K::CSymbolWatch}, {33031, 26, K::CallStack}, {33051, 42, K::BarOnly},
                          {33035, 28, K::Xtensa},  {33043, 33, K::Xtensa},       {33041, 40, K::Xtensa},
                          {33042, 41, K::Xtensa}};
    for (const Case& c : cases) {
        const auto command = nwb::WindowCommandOf(c.id);
        ASSERT_TRUE(command) << c.id;
        EXPECT_EQ(command->slot, c.slot) << c.id;
        EXPECT_EQ(command->kind, c.kind) << c.id;
    }
    EXPECT_FALSE(nwb::WindowCommandOf(33036));
    EXPECT_FALSE(nwb::WindowCommandOf(0));
    // Every slot with a window has a command, and the command of a slot toggles it.
    for (int s = 0; s < nwb::kDebugWindowCount; ++s) {
        if (SlotSpecOf(s).kind == WindowKind::None) continue;
        const unsigned id = nwb::CommandOfSlot(s);
        ASSERT_NE(id, 0u) << s;
        EXPECT_EQ(nwb::WindowCommandOf(id)->slot, s);
    }
}

TEST(WindowCommands, TheViewMenusDebugWindowsFollowTheResourceAndTheDevice) {
    using namespace nwb::res;
    nwb::DEBUGMENUINFO orvoN;
    orvoN.familyType = 9;
    // Listed out of order, with an id the family lacks (4) and the OrvoN's own Internal IO (47).
    orvoN.windowIds = {31, 30, 1, 4, 2, 3, 47};
    struct Case {
        const char* name;
        int resource;
        std::vector<unsigned> want;
    };
    const Case cases[] = {
        {"outside a session", nwb::kViewMenuDefault, {}},
        {"connected", nwb::kViewMenuConnected, {ID_VIEW_CODE_MEMORY}},
        {"connected, character generator", nwb::kViewMenuConnectedCharGen, {ID_VIEW_CODE_MEMORY, ID_VIEW_CHAR_GENERATOR}},
        // The device's menu: its windows in the commands' order, the OrvoN's Internal IO command.
        {"the device's", 244,
         {ID_VIEW_WATCH, ID_VIEW_CODE_MEMORY, ID_VIEW_DISASSEMBLY, ID_VIEW_ORVON_INTERNAL_IO, ID_VIEW_C_SYMBOL_WATCH,
          ID_VIEW_CALL_STACK}},
    };
    for (const Case& c : cases) EXPECT_EQ(nwb::DebugWindowMenuCommands(c.resource, orvoN), c.want) << c.name;
    // The OrvoB's Internal IO is the other command of the same slot; a record without windows has none.
    nwb::DEBUGMENUINFO orvoB;
    orvoB.familyType = 6;
    orvoB.windowIds = {6, 31};
    EXPECT_EQ(nwb::DebugWindowMenuCommands(244, orvoB), (std::vector<unsigned>{ID_VIEW_INTERNAL_IO, ID_VIEW_CALL_STACK}));
    EXPECT_TRUE(nwb::DebugWindowMenuCommands(244, nwb::DEBUGMENUINFO{}).empty());
}

}  // namespace
