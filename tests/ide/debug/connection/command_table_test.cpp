// The command table's per-family rows as the connection reads them.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "ide/debug/connection/comm.h"
#include "ide/debug/connection/command_table.h"
#include "link/protocol.h"

namespace {

// The register sets the simulators' register read and write carry: each register's width on the
// link, in mask-bit order.
TEST(RegisterSets, RequestMaskAndWidthPerFamily) {
    struct Case {
        targetconn::Family family;
        uint8_t command;
        uint32_t mask;
        std::vector<int> widths;
    };
    const Case cases[] = {
        // AF..HL', IX, IY, then SPS (16 bits), SPL, PC, and the three byte registers I, R, mode.
        {targetconn::Family::OrvoN, simlink::registers::kSet, 0xFFFF, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 4, 4, 1, 1, 1}},
        // The sixteen 8-bit registers, I and R, then IX, IY, SP and PC.
        {targetconn::Family::OrvoB, simlink::registers::kMask, 0x3FFFFF, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                          1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.family));
        const targetconn::RegisterSet* set = targetconn::FindRegisterSet(c.family);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->command, c.command);
        EXPECT_EQ(set->allMask, c.mask);
        ASSERT_EQ(set->count, static_cast<int>(c.widths.size()));
        EXPECT_EQ(set->allMask, (c.widths.size() == 32 ? 0 : (1u << c.widths.size())) - 1);
        for (int bit = 0; bit < set->count; ++bit)
            EXPECT_EQ(set->widths[static_cast<size_t>(bit)], c.widths[static_cast<size_t>(bit)]) << bit;
    }
    // The OrvoN record holds one value per register of its set.
    EXPECT_EQ(targetconn::FindRegisterSet(targetconn::Family::OrvoN)->count, targetconn::kOrvoNRegisters);
    // Velk's registers are memory: no register set.
    EXPECT_EQ(targetconn::FindRegisterSet(targetconn::Family::Velk), nullptr);
}

}  // namespace

namespace {

// The link family of each emulator type, as the family codes relate them.
TEST(LinkFamilies, EmulatorTypesWithASimulatorLink) {
    struct Case {
        int type;
        std::optional<targetconn::Family> family;
    };
    const Case cases[] = {
        {nwb::emu::kVelk, targetconn::Family::Velk},   {nwb::emu::kVelkPlus, targetconn::Family::Velk},
        {nwb::emu::kOrvoB, targetconn::Family::OrvoB}, {nwb::emu::kOrvoN, targetconn::Family::OrvoN},
        {nwb::emu::kDalenA, std::nullopt},             {nwb::emu::kXtensa, std::nullopt},
        {nwb::emu::kPeripheral, std::nullopt},         {3, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(targetconn::FamilyOfEmulatorType(c.type), c.family) << c.type;
}

}  // namespace
