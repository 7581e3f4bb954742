/*
 * Answers questions about the debug window commands from one constant table, walked from the top
 * each time. Its row order therefore carries meaning: it is the order of the menu, and it decides
 * which command a slot with two rows reports. For a device menu, the record's window ids are first
 * turned into slots through SlotOfWindowId, and the table is then filtered by those slots. No
 * state is kept between calls.
 */
#include "ide/views/window_commands.h"

#include <algorithm>

#include "ide/debug/commands/debug_menus.h"
#include "ide/res/commands.h"
#include "ide/views/window_slots.h"

namespace nwb {
namespace {

using K = ToggleKind;
using namespace res;
// Rows that leave out the last value have groupRule false. A slot may appear twice, as the
// Internal IO slot does; command ids must stay unique, since WindowCommandOf stops at the first
// match.
constexpr WindowCommand kCommands[] = {
    {ID_VIEW_WATCH, slot::kWatch, K::Watch, true},
    {ID_VIEW_CODE_MEMORY, slot::kCodeMemory, K::Memory, true},
    {ID_VIEW_DISASSEMBLY, slot::kDisassembly, K::Memory},
    {ID_VIEW_DATA_BANK0, slot::kDataBank0, K::Memory, true},
    {ID_VIEW_DATA_BANK1, slot::kDataBank1, K::Memory, true},
    {ID_VIEW_REGISTER_FILE, slot::kRegisterFile, K::Memory},
    {ID_VIEW_DATA_MEMORY, slot::kDataMemory, K::Memory},
    {ID_VIEW_CHAR_GENERATOR, slot::kCharGenerator, K::Memory, true},
    {ID_VIEW_EXTERNAL_DATA, slot::kExternalData, K::Memory},
    {ID_VIEW_INTERNAL_DATA, slot::kInternalData, K::Memory},
    {ID_VIEW_EEPROM, slot::kEeprom, K::Memory},
    {ID_VIEW_EXTERNAL_IO, slot::kExternalIo, K::Memory, true},
    {ID_VIEW_EXTERNAL_CODE, slot::kExternalCode, K::Memory},
    {ID_VIEW_REGISTERS, slot::kDalenARegisters, K::Bar, true},
    {ID_VIEW_VELK_STANDARD_REGISTERS, slot::kVelkStandard, K::Bar},
    {ID_VIEW_VELK_EXPANDED_REGISTERS, slot::kVelkExpanded, K::ExpandedBank},
    {ID_VIEW_EXTERNAL_REGISTERS, slot::kDspExternal, K::Bar},
    {ID_VIEW_ORVOB_STANDARD_REGISTERS, slot::kOrvoBStandard, K::Bar},
    {ID_VIEW_INTERNAL_IO, slot::kInternalIo, K::Bar},
    {ID_VIEW_ORVON_INTERNAL_IO, slot::kInternalIo, K::Bar},
    {ID_VIEW_VELKPLUS_STANDARD_REGISTERS, slot::kVelkPlusStandard, K::Bar},
    {ID_VIEW_PORTS_REGISTERS, slot::kVelkPorts, K::Bar},
    {ID_VIEW_TIMER_COUNTER_REGISTERS, slot::kVelkTimerCounter, K::Bar},
    {ID_VIEW_WORKING_REGISTERS, slot::kVelkWorking, K::Bar},
    {ID_VIEW_ORVOD_WORKING_REGISTERS, slot::kOrvoDWorking, K::Bar},
    {ID_VIEW_C_SYMBOL_WATCH, slot::kCSymbolWatch, K::CSymbolWatch},
    {ID_VIEW_CALL_STACK, slot::kCallStack, K::CallStack},
    {ID_VIEW_ORVOD_REGISTER_SETS, slot::kOrvoDRegisterSets, K::Bar},
    {ID_VIEW_ORVON_STANDARD_REGISTERS, slot::kOrvoNStandard, K::BarOnly},
    // The Xtensa groups, in the order of their slots.
    {ID_VIEW_XT_MAC16, slot::kFirstXtensa, K::Xtensa},
    {ID_VIEW_XT_CORE, slot::kFirstXtensa + 1, K::Xtensa},
    {ID_VIEW_XT_DEBUG, slot::kFirstXtensa + 2, K::Xtensa},
    {ID_VIEW_XT_INTERRUPT, slot::kFirstXtensa + 3, K::Xtensa},
    {ID_VIEW_XT_WINDOWED, slot::kFirstXtensa + 4, K::Xtensa},
    {ID_VIEW_XT_GPIO, slot::kFirstXtensa + 5, K::Xtensa},
    {ID_VIEW_XT_PWM_SSP, slot::kFirstXtensa + 6, K::Xtensa},
    {ID_VIEW_XT_MEMORY_CONTROL, slot::kFirstXtensa + 7, K::Xtensa},
    {ID_VIEW_XT_RTC, slot::kFirstXtensa + 8, K::Xtensa},
    {ID_VIEW_XT_UZI0001, slot::kFirstXtensa + 9, K::Xtensa},
    {ID_VIEW_XT_UZI1011, slot::kFirstXtensa + 10, K::Xtensa},
    {ID_VIEW_XT_TIMER, slot::kFirstXtensa + 11, K::Xtensa},
    {ID_VIEW_XT_AR0_AR31, slot::kFirstXtensa + 12, K::Xtensa},
    {ID_VIEW_XT_AR32_AR63, slot::kFirstXtensa + 13, K::Xtensa},
};

// The Internal IO window's command on the OrvoN (its own variant) and elsewhere.
unsigned InternalIoCommand(SlotVariant variant) {
    return variant == SlotVariant::OrvoNInternalIo ? ID_VIEW_ORVON_INTERNAL_IO : ID_VIEW_INTERNAL_IO;
}

}  // namespace

// The fixed menus are answered before the device record is looked at. Ids the family type does not
// know are dropped, and an id listed twice still gives one command, because each table row is
// tested once. For a DalenA record listing 2 then 1, the result is ID_VIEW_WATCH, then
// ID_VIEW_CODE_MEMORY: table order, not record order.
std::vector<unsigned> DebugWindowMenuCommands(int viewMenu, const DEBUGMENUINFO& device) {
    if (viewMenu == kViewMenuDefault) return {};
    if (viewMenu == kViewMenuConnected) return {ID_VIEW_CODE_MEMORY};
    if (viewMenu == kViewMenuConnectedCharGen) return {ID_VIEW_CODE_MEMORY, ID_VIEW_CHAR_GENERATOR};
    std::vector<SlotChoice> windows;
    for (const int32_t id : device.windowIds)
        if (const auto choice = SlotOfWindowId(device.familyType, id)) windows.push_back(*choice);
    std::vector<unsigned> out;
    for (const WindowCommand& c : kCommands) {
        // The slot alone cannot separate the two Internal IO rows, so the variant decides. OrvoN
        // id 47 lists only ID_VIEW_ORVON_INTERNAL_IO, while OrvoB id 6 lists only
        // ID_VIEW_INTERNAL_IO.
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

// For the Internal IO slot this gives ID_VIEW_INTERNAL_IO even when the OrvoN variant occupies it,
// since a slot number carries no variant.
unsigned CommandOfSlot(int slot) {
    for (const WindowCommand& c : kCommands)
        if (c.slot == slot) return c.commandId;
    return 0;
}

}  // namespace nwb
