// Every opcode with every first operand byte and a few second ones, at and
// near the ROM top, with RP in every bank: each executes or fails with a
// known code and never reaches outside the machine's arrays (the sanitizer
// build watches that).
#include <gtest/gtest.h>

#include "sim/velk/velk_fixture.h"

namespace velk::test {
namespace {

struct SweepSetup {
    const char* name;
    uint8_t chip;
    bool console;
    uint16_t romTop;
};

TEST(VelkSweep, AllOpcodesAndOperandsNearTheRomTop) {
    const SweepSetup setups[] = {
        {"Velk", kChipVelk, false, 0xFFFF},
        {"VelkPlus", kChipVelkPlus, false, 0xFFFF},
        {"Velk on console settings, lowered ROM top", kChipVelk, true, 0x7FFF},
    };
    const uint8_t seconds[] = {0x00, 0xFF};
    for (const auto& s : setups) {
        SCOPED_TRACE(s.name);
        auto core = MakeCore(s.chip, s.console);
        core->Settings().romTop = s.romTop;
        // Registers hold a spread of values so that indirect forms reach far.
        for (uint32_t a = 0; a < kRegisterFileBytes; ++a)
            core->RegisterFile()[a] = static_cast<uint8_t>(a * 37 + 11);
        uint32_t n = 0;
        for (uint32_t op = 0; op < 256; ++op)
            for (uint32_t b = 0; b < 256; ++b)
                for (uint8_t x : seconds)
                    for (int back = 0; back < 3; ++back, ++n) {
                        const uint16_t at = static_cast<uint16_t>(s.romTop - back);
                        uint8_t* mem = core->ProgramMemory();
                        mem[at] = static_cast<uint8_t>(op);
                        mem[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(b);
                        mem[static_cast<uint16_t>(at + 2)] = x;
                        // RP walks through every bank and group.
                        core->RegisterFile()[kRegRp] = static_cast<uint8_t>(n * 7 + b);
                        // Stack pointer anywhere, including 0 and the top.
                        core->RegisterFile()[kRegSpHigh] = static_cast<uint8_t>(n >> 3);
                        core->RegisterFile()[kRegSpLow] = static_cast<uint8_t>(b ^ x);
                        core->SetHalted(0);
                        core->SetStopped(0);
                        core->SetPc(at);
                        const int r = core->ExecuteInstruction();
                        ASSERT_GE(r, -1) << std::hex << op << " " << b;
                        ASSERT_LE(r, 15) << std::hex << op << " " << b;
                        if (r > 0) {
                            ASSERT_EQ(core->Pc(), at);
                        }
                    }
    }
}

}  // namespace
}  // namespace velk::test
