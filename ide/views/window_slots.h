// The 47 debug-window slots as data: each slot's window kind, title, control
// id, dock side and height, and the memory windows' setup; and which slot a
// device's window id creates on each family type.
#pragma once
#include <cstdint>
#include <optional>

namespace nwb {

inline constexpr int kDebugWindowCount = 47;
inline constexpr int kMemoryWindowCount = 12;

// Slots the frame's functions name.
namespace slot {
inline constexpr int kCodeMemory = 0;
inline constexpr int kDisassembly = 1;
inline constexpr int kDataBank0 = 2;
inline constexpr int kDataBank1 = 3;
inline constexpr int kRegisterFile = 4;
inline constexpr int kDataMemory = 5;
inline constexpr int kCharGenerator = 6;
inline constexpr int kExternalData = 7;
inline constexpr int kInternalData = 8;
inline constexpr int kEeprom = 9;
inline constexpr int kExternalIo = 10;
inline constexpr int kExternalCode = 11;
inline constexpr int kDalenARegisters = 12;
inline constexpr int kVelkStandard = 13;
inline constexpr int kVelkExpanded = 14;
inline constexpr int kDspExternal = 15;
inline constexpr int kWatch = 16;
inline constexpr int kOrvoBStandard = 17;
inline constexpr int kInternalIo = 18;
inline constexpr int kVelkPlusStandard = 19;
inline constexpr int kVelkPorts = 20;
inline constexpr int kVelkTimerCounter = 21;
inline constexpr int kVelkWorking = 22;
inline constexpr int kOrvoDWorking = 24;
inline constexpr int kCSymbolWatch = 25;
inline constexpr int kCallStack = 26;
inline constexpr int kOrvoDRegisterSets = 27;
inline constexpr int kFirstXtensa = 28;
inline constexpr int kLastXtensa = 41;
inline constexpr int kOrvoNStandard = 42;
}  // namespace slot

enum class WindowKind {
    None,
    Memory,        // slots 0-11 (slot 1 is the code view)
    Register,      // the register windows of every family
    Watch,         // the watch variables
    CSymbolWatch,  // the C-symbol watch tabs
    CallStack,
};

enum class DockSide { Right, Bottom };

// The window of slot 18 differs by family.
enum class SlotVariant { Standard, OrvoNInternalIo };

struct SlotSpec {
    int slot = -1;
    SlotVariant variant = SlotVariant::Standard;
    WindowKind kind = WindowKind::None;
    const char* title = "";
    int controlId = 0;
    DockSide dock = DockSide::Right;
    int height = 0;
    // Memory windows: the address label, length, base, target read and write codes.
    const char* label = nullptr;
    uint32_t length = 0;
    std::optional<uint32_t> base;
    int readCode = 0;
    int writeCode = 0;
    bool codeView = false;
    // The message a failed creation shows; null: none.
    const char* createFailure = nullptr;
};

// The spec of a slot (of slot 18's variant); kind None for an empty slot or one out of range.
const SlotSpec& SlotSpecOf(int slotNumber, SlotVariant variant = SlotVariant::Standard);

struct SlotChoice {
    int slot = -1;
    SlotVariant variant = SlotVariant::Standard;
};

// The slot a device's window id creates on a family type; none when the family has no row or
// does not know the id.
std::optional<SlotChoice> SlotOfWindowId(int familyType, int windowId);

// The slots a refresh after a stop (or after an edit wrote the target) runs through
// RefreshDebugBar first, in order.
inline constexpr int kStopRefreshBars[] = {13, 22, 19, 20, 21, 12, 15, 17, 18, 28, 29, 30, 31,
                                           32, 40, 41, 33, 34, 35, 36, 37, 38, 39, 27, 24};

}  // namespace nwb
