#include "ide/views/window_commands.h"

#include <algorithm>

#include "ide/debug/commands/debug_menus.h"
#include "ide/res/commands.h"
#include "ide/views/window_slots.h"

namespace nwb {
namespace {

using K = ToggleKind;
using namespace res;
constexpr WindowCommand kCommands[] = {
    {ID_VIEW_WATCH, 16, K::Watch},
    {ID_VIEW_CODE_MEMORY, 0, K::Memory},
    {ID_VIEW_DISASSEMBLY, 1, K::Memory},
    {ID_VIEW_DATA_BANK0, 2, K::Memory},
    {ID_VIEW_DATA_BANK1, 3, K::Memory},
    {ID_VIEW_REGISTER_FILE, 4, K::Memory},
    {ID_VIEW_DATA_MEMORY, 5, K::Memory},
    {ID_VIEW_CHAR_GENERATOR, 6, K::Memory},
    {ID_VIEW_EXTERNAL_DATA, 7, K::Memory},
    {ID_VIEW_INTERNAL_DATA, 8, K::Memory},
    {ID_VIEW_EEPROM, 9, K::Memory},
    {ID_VIEW_EXTERNAL_IO, 10, K::Memory},
    {ID_VIEW_EXTERNAL_CODE, 11, K::Memory},
    {ID_VIEW_REGISTERS, 12, K::Bar},
    {ID_VIEW_VELK_STANDARD_REGISTERS, 13, K::Bar},
    {ID_VIEW_VELK_EXPANDED_REGISTERS, 14, K::ExpandedBank},
    {ID_VIEW_EXTERNAL_REGISTERS, 15, K::Bar},
    {ID_VIEW_ORVOB_STANDARD_REGISTERS, 17, K::Bar},
    {ID_VIEW_INTERNAL_IO, 18, K::Bar},
    {ID_VIEW_ORVON_INTERNAL_IO, 18, K::Bar},
    {ID_VIEW_VELKPLUS_STANDARD_REGISTERS, 19, K::Bar},
    {ID_VIEW_PORTS_REGISTERS, 20, K::Bar},
    {ID_VIEW_TIMER_COUNTER_REGISTERS, 21, K::Bar},
    {ID_VIEW_WORKING_REGISTERS, 22, K::Bar},
    {ID_VIEW_ORVOD_WORKING_REGISTERS, 24, K::Bar},
    {ID_VIEW_C_SYMBOL_WATCH, 25, K::CSymbolWatch},
    {ID_VIEW_CALL_STACK, 26, K::CallStack},
    {ID_VIEW_ORVOD_REGISTER_SETS, 27, K::Bar},
    {ID_VIEW_ORVON_STANDARD_REGISTERS, 42, K::BarOnly},
    // The Xtensa groups, in the order of their slots.
    {ID_VIEW_XT_MAC16, 28, K::Xtensa},
    {ID_VIEW_XT_CORE, 29, K::Xtensa},
    {ID_VIEW_XT_DEBUG, 30, K::Xtensa},
    {ID_VIEW_XT_INTERRUPT, 31, K::Xtensa},
    {ID_VIEW_XT_WINDOWED, 32, K::Xtensa},
    {ID_VIEW_XT_GPIO, 33, K::Xtensa},
    {ID_VIEW_XT_PWM_SSP, 34, K::Xtensa},
    {ID_VIEW_XT_MEMORY_CONTROL, 35, K::Xtensa},
    {ID_VIEW_XT_RTC, 36, K::Xtensa},
    {ID_VIEW_XT_UZI0001, 37, K::Xtensa},
    {ID_VIEW_XT_UZI1011, 38, K::Xtensa},
    {ID_VIEW_XT_TIMER, 39, K::Xtensa},
    {ID_VIEW_XT_AR0_AR31, 40, K::Xtensa},
    {ID_VIEW_XT_AR32_AR63, 41, K::Xtensa},
};

// The Internal IO window's command on the OrvoN (its own variant) and elsewhere.
unsigned InternalIoCommand(SlotVariant variant) {
    return variant == SlotVariant::OrvoNInternalIo ? ID_VIEW_ORVON_INTERNAL_IO : ID_VIEW_INTERNAL_IO;
}

}  // namespace

std::vector<unsigned> DebugWindowMenuCommands(int viewMenu, const DEBUGMENUINFO& device) {
    if (viewMenu == kViewMenuDefault) return {};
    if (viewMenu == kViewMenuConnected) return {ID_VIEW_CODE_MEMORY};
    if (viewMenu == kViewMenuConnectedCharGen) return {ID_VIEW_CODE_MEMORY, ID_VIEW_CHAR_GENERATOR};
    std::vector<SlotChoice> windows;
    for (const int32_t id : device.windowIds)
        if (const auto choice = SlotOfWindowId(device.familyType, id)) windows.push_back(*choice);
    std::vector<unsigned> out;
    for (const WindowCommand& c : kCommands) {
        const bool listed = std::any_of(windows.begin(), windows.end(), [&](const SlotChoice& w) {
            return w.slot == c.slot && (c.slot != slot::kInternalIo || InternalIoCommand(w.variant) == c.commandId);
        });
        if (listed) out.push_back(c.commandId);
    }
    return out;
}

std::optional<WindowCommand> WindowCommandOf(unsigned commandId) {
    for (const WindowCommand& c : kCommands)
        if (c.commandId == commandId) return c;
    return std::nullopt;
}

unsigned CommandOfSlot(int slot) {
    for (const WindowCommand& c : kCommands)
        if (c.slot == slot) return c.commandId;
    return 0;
}

}  // namespace nwb
