#include "commands_fixture.h"

namespace cmdtest {

void CommandsTest::SetLoopCounts(uint8_t outer, uint16_t inner) {
    char type = 0, cls = 0;
    int value = 0, section = 0, flags = 0;
    std::string name;
    nwb::NrCommonDebugger* target = group_.GetDebugger();
    ASSERT_TRUE(target->GetSymbolInfo("_outer", &type, &cls, &value, &section, &name, &flags));
    const uint16_t bytes[3] = {outer, static_cast<uint16_t>(inner & 0xFF), static_cast<uint16_t>(inner >> 8)};
    ASSERT_TRUE(group_.WriteTargetMemory(bytes, static_cast<uint32_t>(value), 3u, code::kWriteCode));
}

}  // namespace cmdtest
