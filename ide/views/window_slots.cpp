/*
 * Describes the debugger windows as constant data and answers two lookups over it. SlotOfWindowId
 * turns a family type and a window id into a slot and variant; SlotSpecOf turns those into the
 * spec a window is created from. Window ids and slot numbers are separate numberings, joined only
 * by the family table. The specs are built once and not changed afterwards, so the references
 * handed out stay valid while the program runs.
 */
#include "ide/views/window_slots.h"

#include <array>

#include "ide/debug/connection/command_codes.h"
#include "ide/project/families.h"
#include "ide/res/commands.h"

namespace nwb {
namespace {

namespace code = targetconn::code;

// The wording differs by slot. Only some Bar slots pass one of these; the other Bar slots carry a
// null text, and Memory leaves the field at its default.
constexpr const char* kFailedMemoryWindow = "Failed to create memory window";
constexpr const char* kErrorMemoryWindow = "Error creating memory window";

// The dock side is not set here, so memory windows keep the default of SlotSpec. The read and
// write codes are what make two otherwise similar windows show different memories.
SlotSpec Memory(int n, const char* title, int id, const char* label, uint32_t length, int read, int write) {
    SlotSpec s;
    s.slot = n;
    s.kind = WindowKind::Memory;
    s.title = title;
    s.controlId = id;
    s.height = 180;
    s.label = label;
    s.length = length;
    s.readCode = read;
    s.writeCode = write;
    return s;
}

// Also builds the watch, C-symbol and call-stack slots, not just register bars. The memory fields
// (label, length, codes) stay at their defaults.
SlotSpec Bar(int n, WindowKind kind, const char* title, int id, DockSide dock, int height,
             const char* failure = nullptr) {
    SlotSpec s;
    s.slot = n;
    s.kind = kind;
    s.title = title;
    s.controlId = id;
    s.dock = dock;
    s.height = height;
    s.createFailure = failure;
    return s;
}

// The array index and the number passed as first argument must agree: lookups go by the index,
// while the spec carries the number. The array starts value-initialised, so an index without a
// line below, such as 23, holds a default spec rather than garbage.
std::array<SlotSpec, kDebugWindowCount> MakeSlots() {
    std::array<SlotSpec, kDebugWindowCount> t{};
    const auto R = WindowKind::Register;
    const auto right = DockSide::Right;
    // Slots 0, 1 and 11 use the same read and write codes; they differ in texts, control id,
    // length and, for slot 1, the code view.
    t[0] = Memory(0, "Code Memory Viewer", res::IDW_CODE_MEMORY_VIEWER, "Code Address:", 4096, code::kReadCode,
                  code::kWriteCode);
    t[1] = Memory(1, "Disassembly Viewer", res::IDW_DISASSEMBLY_VIEWER, "Disassembly Address:", 4096, code::kReadCode,
                  code::kWriteCode);
    // The only slot marked so: it is created as a code listing, not as a plain memory window.
    t[1].codeView = true;
    t[2] = Memory(2, "Data Memory Bank0 Viewer", res::IDW_DATA_BANK0_VIEWER, "Bank 0 Address:", 256,
                  code::kReadDataBank0, code::kWriteDataBank0);
    t[3] = Memory(3, "Data Memory Bank1 Viewer", res::IDW_DATA_BANK1_VIEWER, "Bank 1 Address:", 256,
                  code::kReadDataBank1, code::kWriteDataBank1);
    t[4] = Memory(4, "Registers Viewer", res::IDW_REGISTERS_VIEWER, "Register:", 256, code::kReadRegisterFile,
                  code::kWriteRegisterFile);
    t[5] = Memory(5, "Data Memory Viewer", res::IDW_DATA_MEMORY_VIEWER, "Data Address:", 256, code::kReadData,
                  code::kWriteData);
    t[6] = Memory(6, "Character Generator Memory Viewer", res::IDW_CHAR_GENERATOR_VIEWER, "CGRom Address:", 4096,
                  code::kReadCharGenerator, code::kWriteCharGenerator);
    t[7] = Memory(7, "External Data Memory Viewer", res::IDW_EXTERNAL_DATA_VIEWER, "External Memory Address:", 4096,
                  code::kReadExternalData, code::kWriteExternalData);
    t[8] = Memory(8, "Internal Data Memory Viewer", res::IDW_INTERNAL_DATA_VIEWER,
                  "Internal Data Memory Address:", 4096, code::kReadInternalData, code::kWriteInternalData);
    t[9] = Memory(9, "EEPROM Memory Viewer", res::IDW_EEPROM_VIEWER, "EEPROM Address:", 16, code::kReadEeprom,
                  code::kWriteEeprom);
    t[10] = Memory(10, "External IO Memory Viewer", res::IDW_EXTERNAL_IO_VIEWER, "Ext IO Address:", 0x10000,
                   code::kReadInternal, code::kWriteInternal);
    // No other slot sets its base here; they keep the default of SlotSpec.
    t[10].base = 0;
    t[11] = Memory(11, "External Code Memory Viewer", res::IDW_EXTERNAL_CODE_VIEWER, "External Code Address:", 256,
                   code::kReadCode, code::kWriteCode);
    t[12] = Bar(12, R, "CPU Register Viewer", res::IDW_CPU_REGISTER_VIEWER, right, 200);
    t[13] = Bar(13, R, "Standard Register Viewer", res::IDW_STANDARD_REGISTER_VIEWER, right, 150);
    t[14] = Bar(14, R, "Velk Expanded Register Viewer", res::IDW_VELK_EXPANDED_REGISTER_VIEWER, right, 180,
                kFailedMemoryWindow);
    t[15] = Bar(15, R, "Dsp External Register Viewer", res::IDW_DSP_EXTERNAL_REGISTER_VIEWER, right, 180,
                kErrorMemoryWindow);
    // This slot and slots 25 and 26 are the ones that are not of the Register kind; they dock at
    // the bottom with height 100, while the register bars go to the right.
    t[16] = Bar(16, WindowKind::Watch, "Watch Window", res::IDW_WATCH_WINDOW, DockSide::Bottom, 100);
    t[17] = Bar(17, R, "OrvoB Standard Register Viewer", res::IDW_ORVOB_STANDARD_REGISTER_VIEWER, right, 150);
    t[18] = Bar(18, R, "Internal IO Viewer", res::IDW_INTERNAL_IO_VIEWER, right, 180, kErrorMemoryWindow);
    t[19] = Bar(19, R, "VelkPlus Standard Register Viewer", res::IDW_VELKPLUS_STANDARD_REGISTER_VIEWER, right, 150);
    t[20] = Bar(20, R, "Ports Register Viewer", res::IDW_PORTS_REGISTER_VIEWER, right, 150);
    t[21] = Bar(21, R, "Timer/Counter Register Viewer", res::IDW_TIMER_COUNTER_REGISTER_VIEWER, right, 150);
    t[22] = Bar(22, R, "Working Register Viewer", res::IDW_WORKING_REGISTER_VIEWER, right, 150);
    // Number 23 is passed over. The numbers that follow must not be closed up, because commands
    // and family rows refer to slots by number.
    t[24] = Bar(24, R, "Current Working Register Viewer", res::IDW_CURRENT_WORKING_REGISTER_VIEWER, right, 150);
    t[25] = Bar(25, WindowKind::CSymbolWatch, "C Symbol Watch Window", res::IDW_C_SYMBOL_WATCH_WINDOW, DockSide::Bottom,
                100);
    t[26] = Bar(26, WindowKind::CallStack, "Call Stack Window", res::IDW_CALL_STACK_WINDOW, DockSide::Bottom, 100);
    t[27] = Bar(27, R, "OrvoD Register Sets Viewer", res::IDW_ORVOD_REGISTER_SETS_VIEWER, right, 150);
    // Position decides the slot: entry i goes to slot 28 + i, so the GPIO group at index 5 lands
    // in slot 33. The command table and the Xtensa family rows count from slot::kFirstXtensa in
    // the same order, so an entry moved here must be moved there too, and kFirstXtensa has to be
    // 28.
    static constexpr struct {
        const char* title;
        int id;
    } kXtensa[] = {
        {"MAC16 Group Register Viewer", res::IDW_XT_MAC16_VIEWER},
        {"Core Group Register Viewer", res::IDW_XT_CORE_VIEWER},
        {"Debug Group Register Viewer", res::IDW_XT_DEBUG_VIEWER},
        {"Interrupt Group Register Viewer", res::IDW_XT_INTERRUPT_VIEWER},
        {"Windowed Group Register Viewer", res::IDW_XT_WINDOWED_VIEWER},
        {"GPIO Group Register Viewer", res::IDW_XT_GPIO_VIEWER},
        {"PWM/SSP Group Register Viewer", res::IDW_XT_PWM_SSP_VIEWER},
        {"Memory Control Group Register Viewer", res::IDW_XT_MEMORY_CONTROL_VIEWER},
        {"RTC Group Register Viewer", res::IDW_XT_RTC_VIEWER},
        {"UZI 00/01 Group Register Viewer", res::IDW_XT_UZI0001_VIEWER},
        {"UZI 10/11 Group Register Viewer", res::IDW_XT_UZI1011_VIEWER},
        {"Timer Group Register Viewer", res::IDW_XT_TIMER_VIEWER},
        {"AR0 to AR31 Register Viewer", res::IDW_XT_AR0_AR31_VIEWER},
        {"AR32 to AR63 Register Viewer", res::IDW_XT_AR32_AR63_VIEWER},
    };
    // The bound is the length of kXtensa and fills slots 28 to 41. Slot 42 is already taken, so a
    // further group cannot simply be appended.
    for (int i = 0; i < 14; ++i) t[28 + i] = Bar(28 + i, R, kXtensa[i].title, kXtensa[i].id, right, 150);
    // Has the same title as slot 13; the control id is what tells the two apart.
    t[42] = Bar(42, R, "Standard Register Viewer", res::IDW_ORVON_STANDARD_REGISTER_VIEWER, right, 150);
    return t;
}

const std::array<SlotSpec, kDebugWindowCount>& Slots() {
    // Built on the first call, so a caller that runs during static initialisation still gets a
    // filled table. The language makes this initialisation thread-safe.
    static const auto slots = MakeSlots();
    return slots;
}

// A second spec for slot 18, with its own title and control id. The table has room for one spec
// per number, so this one lives outside it and is picked by variant.
SlotSpec OrvoNInternalIo() {
    SlotSpec s = Bar(18, WindowKind::Register, "Internal IO Viewer PD", res::IDW_ORVON_INTERNAL_IO_VIEWER,
                     DockSide::Right, 180, kErrorMemoryWindow);
    s.variant = SlotVariant::OrvoNInternalIo;
    return s;
}
const SlotSpec kOrvoNInternalIo = OrvoNInternalIo();
// Stands for "no such slot", so SlotSpecOf can return a reference in every case. It equals the
// spec of an unfilled slot such as 23; a caller has to recognise it by its fields, not by a null.
const SlotSpec kNoSlot{};

// One row per window id a family type knows.
struct IdSlot {
    int familyType;
    // The number a device's debug-menu record lists, meaningful only together with the family
    // type.
    int windowId;
    int slot;
    // Defaulted so that rows name a variant only where it matters; the last OrvoN row is the one
    // that does.
    SlotVariant variant = SlotVariant::Standard;
};

// A family without a row for an id does not have that window: Xtensa has none for 1, DalenA none
// for 30 or 31. Different ids may lead to one slot, as 18 on Velk and 11 on VelkPlus both give the
// register file. The Xtensa groups run from id 33 to 45 as kFirstXtensa plus id minus 32, so 37
// gives + 5; the first group stands apart at id 28. Keep each pair of family and id unique,
// because the first match wins.
const IdSlot kFamilyWindows[] = {
    // Velk
    {emu::kVelk, 1, slot::kWatch},
    {emu::kVelk, 2, slot::kCodeMemory},
    {emu::kVelk, 3, slot::kDisassembly},
    {emu::kVelk, 17, slot::kVelkStandard},
    {emu::kVelk, 18, slot::kRegisterFile},
    {emu::kVelk, 19, slot::kVelkExpanded},
    {emu::kVelk, 20, slot::kDataMemory},
    {emu::kVelk, 21, slot::kInternalData},
    {emu::kVelk, 22, slot::kEeprom},
    {emu::kVelk, 23, slot::kCharGenerator},
    {emu::kVelk, 24, slot::kVelkPorts},
    {emu::kVelk, 25, slot::kVelkTimerCounter},
    {emu::kVelk, 26, slot::kVelkWorking},
    {emu::kVelk, 27, slot::kExternalCode},
    {emu::kVelk, 30, slot::kCSymbolWatch},
    {emu::kVelk, 31, slot::kCallStack},
    // DalenA
    {emu::kDalenA, 1, slot::kWatch},
    {emu::kDalenA, 2, slot::kCodeMemory},
    {emu::kDalenA, 3, slot::kDisassembly},
    {emu::kDalenA, 12, slot::kDataBank0},
    {emu::kDalenA, 13, slot::kDataBank1},
    {emu::kDalenA, 14, slot::kDspExternal},
    {emu::kDalenA, 15, slot::kExternalData},
    {emu::kDalenA, 16, slot::kDalenARegisters},
    // VelkPlus
    {emu::kVelkPlus, 1, slot::kWatch},
    {emu::kVelkPlus, 2, slot::kCodeMemory},
    {emu::kVelkPlus, 3, slot::kDisassembly},
    {emu::kVelkPlus, 10, slot::kVelkPlusStandard},
    {emu::kVelkPlus, 11, slot::kRegisterFile},
    {emu::kVelkPlus, 24, slot::kVelkPorts},
    {emu::kVelkPlus, 25, slot::kVelkTimerCounter},
    {emu::kVelkPlus, 26, slot::kVelkWorking},
    {emu::kVelkPlus, 30, slot::kCSymbolWatch},
    {emu::kVelkPlus, 31, slot::kCallStack},
    // OrvoB
    {emu::kOrvoB, 1, slot::kWatch},
    {emu::kOrvoB, 2, slot::kCodeMemory},
    {emu::kOrvoB, 3, slot::kDisassembly},
    {emu::kOrvoB, 4, slot::kOrvoBStandard},
    {emu::kOrvoB, 5, slot::kExternalIo},
    {emu::kOrvoB, 6, slot::kInternalIo},
    {emu::kOrvoB, 30, slot::kCSymbolWatch},
    {emu::kOrvoB, 31, slot::kCallStack},
    // Xtensa
    {emu::kXtensa, 2, slot::kCodeMemory},
    {emu::kXtensa, 3, slot::kDisassembly},
    {emu::kXtensa, 28, slot::kFirstXtensa},
    {emu::kXtensa, 30, slot::kCSymbolWatch},
    {emu::kXtensa, 31, slot::kCallStack},
    {emu::kXtensa, 33, slot::kFirstXtensa + 1},
    {emu::kXtensa, 34, slot::kFirstXtensa + 2},
    {emu::kXtensa, 35, slot::kFirstXtensa + 3},
    {emu::kXtensa, 36, slot::kFirstXtensa + 4},
    {emu::kXtensa, 37, slot::kFirstXtensa + 5},
    {emu::kXtensa, 38, slot::kFirstXtensa + 6},
    {emu::kXtensa, 39, slot::kFirstXtensa + 7},
    {emu::kXtensa, 40, slot::kFirstXtensa + 8},
    {emu::kXtensa, 41, slot::kFirstXtensa + 9},
    {emu::kXtensa, 42, slot::kFirstXtensa + 10},
    {emu::kXtensa, 43, slot::kFirstXtensa + 11},
    {emu::kXtensa, 44, slot::kFirstXtensa + 12},
    {emu::kXtensa, 45, slot::kFirstXtensa + 13},
    // Peripheral
    {emu::kPeripheral, 1, slot::kWatch},
    {emu::kPeripheral, 2, slot::kCodeMemory},
    {emu::kPeripheral, 3, slot::kDisassembly},
    {emu::kPeripheral, 5, slot::kExternalIo},
    {emu::kPeripheral, 6, slot::kInternalIo},
    {emu::kPeripheral, 29, slot::kOrvoDWorking},
    {emu::kPeripheral, 30, slot::kCSymbolWatch},
    {emu::kPeripheral, 31, slot::kCallStack},
    {emu::kPeripheral, 32, slot::kOrvoDRegisterSets},
    // OrvoN
    {emu::kOrvoN, 1, slot::kWatch},
    {emu::kOrvoN, 2, slot::kCodeMemory},
    {emu::kOrvoN, 3, slot::kDisassembly},
    {emu::kOrvoN, 5, slot::kExternalIo},
    {emu::kOrvoN, 30, slot::kCSymbolWatch},
    {emu::kOrvoN, 31, slot::kCallStack},
    {emu::kOrvoN, 46, slot::kOrvoNStandard},
    {emu::kOrvoN, 47, slot::kInternalIo, SlotVariant::OrvoNInternalIo},
};

}  // namespace

const SlotSpec& SlotSpecOf(int slotNumber, SlotVariant variant) {
    // Checked before the cast below, which would turn a negative number into a huge index.
    if (slotNumber < 0 || slotNumber >= kDebugWindowCount) return kNoSlot;
    // The variant counts only for this slot; with any other number it is ignored and the table's
    // spec is returned.
    if (slotNumber == slot::kInternalIo && variant == SlotVariant::OrvoNInternalIo) return kOrvoNInternalIo;
    return Slots()[static_cast<size_t>(slotNumber)];
}

// Both values must match. On OrvoN, id 47 gives the Internal IO slot with the OrvoN variant; on
// OrvoB the same id gives nothing, and DebugWindowMenuCommands then skips it.
std::optional<SlotChoice> SlotOfWindowId(int familyType, int windowId) {
    for (const IdSlot& row : kFamilyWindows)
        if (row.familyType == familyType && row.windowId == windowId) return SlotChoice{row.slot, row.variant};
    return std::nullopt;
}

}  // namespace nwb
