#include "ide/views/window_slots.h"

#include <array>

namespace nwb {
namespace {

constexpr const char* kFailedMemoryWindow = "Failed to create memory window";
constexpr const char* kErrorMemoryWindow = "Error creating memory window";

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

std::array<SlotSpec, kDebugWindowCount> MakeSlots() {
    std::array<SlotSpec, kDebugWindowCount> t{};
    const auto R = WindowKind::Register;
    const auto right = DockSide::Right;
    t[0] = Memory(0, "Code Memory Viewer", 61326, "Code Address:", 4096, 65, 71);
    t[1] = Memory(1, "Disassembly Viewer", 65520, "Disassembly Address:", 4096, 65, 71);
    t[1].codeView = true;
    t[2] = Memory(2, "Data Memory Bank0 Viewer", 61334, "Bank 0 Address:", 256, 66, 72);
    t[3] = Memory(3, "Data Memory Bank1 Viewer", 61335, "Bank 1 Address:", 256, 67, 73);
    t[4] = Memory(4, "Registers Viewer", 65525, "Register:", 256, 80, 81);
    t[5] = Memory(5, "Data Memory Viewer", 65526, "Data Address:", 256, 84, 83);
    t[6] = Memory(6, "Character Generator Memory Viewer", 65521, "CGRom Address:", 4096, 95, 96);
    t[7] = Memory(7, "External Data Memory Viewer", 65524, "External Memory Address:", 4096, 98, 99);
    t[8] = Memory(8, "Internal Data Memory Viewer", 65522, "Internal Data Memory Address:", 4096, 104, 105);
    t[9] = Memory(9, "EEPROM Memory Viewer", 65523, "EEPROM Address:", 16, 102, 103);
    t[10] = Memory(10, "External IO Memory Viewer", 65527, "Ext IO Address:", 0x10000, 108, 109);
    t[10].base = 0;
    t[11] = Memory(11, "External Code Memory Viewer", 109, "External Code Address:", 256, 65, 71);
    t[12] = Bar(12, R, "CPU Register Viewer", 61327, right, 200);
    t[13] = Bar(13, R, "Standard Register Viewer", 61343, right, 150);
    t[14] = Bar(14, R, "Velk Expanded Register Viewer", 65528, right, 180, kFailedMemoryWindow);
    t[15] = Bar(15, R, "Dsp External Register Viewer", 65529, right, 180, kErrorMemoryWindow);
    t[16] = Bar(16, WindowKind::Watch, "Watch Window", 3921, DockSide::Bottom, 100);
    t[17] = Bar(17, R, "OrvoB Standard Register Viewer", 65531, right, 150);
    t[18] = Bar(18, R, "Internal IO Viewer", 65530, right, 180, kErrorMemoryWindow);
    t[19] = Bar(19, R, "VelkPlus Standard Register Viewer", 65532, right, 150);
    t[20] = Bar(20, R, "Ports Register Viewer", 65534, right, 150);
    t[21] = Bar(21, R, "Timer/Counter Register Viewer", 65533, right, 150);
    t[22] = Bar(22, R, "Working Register Viewer", 65535, right, 150);
    t[24] = Bar(24, R, "Current Working Register Viewer", 61213, right, 150);
    t[25] = Bar(25, WindowKind::CSymbolWatch, "C Symbol Watch Window", 61214, DockSide::Bottom, 100);
    t[26] = Bar(26, WindowKind::CallStack, "Call Stack Window", 61215, DockSide::Bottom, 100);
    t[27] = Bar(27, R, "OrvoD Register Sets Viewer", 65531, right, 150);
    static constexpr struct {
        const char* title;
        int id;
    } kXtensa[] = {
        {"MAC16 Group Register Viewer", 65536},       {"Core Group Register Viewer", 33},
        {"Debug Group Register Viewer", 34},          {"Interrupt Group Register Viewer", 35},
        {"Windowed Group Register Viewer", 36},       {"GPIO Group Register Viewer", 37},
        {"PWM/SSP Group Register Viewer", 38},        {"Memory Control Group Register Viewer", 39},
        {"RTC Group Register Viewer", 40},            {"UZI 00/01 Group Register Viewer", 41},
        {"UZI 10/11 Group Register Viewer", 42},      {"Timer Group Register Viewer", 43},
        {"AR0 to AR31 Register Viewer", 44},          {"AR32 to AR63 Register Viewer", 45},
    };
    for (int i = 0; i < 14; ++i) t[28 + i] = Bar(28 + i, R, kXtensa[i].title, kXtensa[i].id, right, 150);
    t[42] = Bar(42, R, "Standard Register Viewer", 33311, right, 150);
    return t;
}

const std::array<SlotSpec, kDebugWindowCount>& Slots() {
    static const auto slots = MakeSlots();
    return slots;
}

SlotSpec OrvoNInternalIo() {
    SlotSpec s = Bar(18, WindowKind::Register, "Internal IO Viewer PD", 887755, DockSide::Right, 180, kErrorMemoryWindow);
    s.variant = SlotVariant::OrvoNInternalIo;
    return s;
}
const SlotSpec kOrvoNInternalIo = OrvoNInternalIo();
const SlotSpec kNoSlot{};

// One row per window id a family type knows.
struct IdSlot {
    int familyType;
    int windowId;
    int slot;
    SlotVariant variant = SlotVariant::Standard;
};

const IdSlot kFamilyWindows[] = {
    // family type 1
    {1, 1, 16}, {1, 2, 0}, {1, 3, 1}, {1, 17, 13}, {1, 18, 4}, {1, 19, 14}, {1, 20, 5}, {1, 21, 8}, {1, 22, 9}, {1, 23, 6}, {1, 24, 20}, {1, 25, 21}, {1, 26, 22}, {1, 27, 11}, {1, 30, 25}, {1, 31, 26},
    // family type 2
    {2, 1, 16}, {2, 2, 0}, {2, 3, 1}, {2, 12, 2}, {2, 13, 3}, {2, 14, 15}, {2, 15, 7}, {2, 16, 12},
    // family type 5
    {5, 1, 16}, {5, 2, 0}, {5, 3, 1}, {5, 10, 19}, {5, 11, 4}, {5, 24, 20}, {5, 25, 21}, {5, 26, 22}, {5, 30, 25}, {5, 31, 26},
    // family type 6
    {6, 1, 16}, {6, 2, 0}, {6, 3, 1}, {6, 4, 17}, {6, 5, 10}, {6, 6, 18}, {6, 30, 25}, {6, 31, 26},
    // family type 7
    {7, 2, 0}, {7, 3, 1}, {7, 28, 28}, {7, 30, 25}, {7, 31, 26}, {7, 33, 29}, {7, 34, 30}, {7, 35, 31}, {7, 36, 32}, {7, 37, 33}, {7, 38, 34}, {7, 39, 35}, {7, 40, 36}, {7, 41, 37}, {7, 42, 38}, {7, 43, 39}, {7, 44, 40}, {7, 45, 41},
    // family type 8
    {8, 1, 16}, {8, 2, 0}, {8, 3, 1}, {8, 5, 10}, {8, 6, 18}, {8, 29, 24}, {8, 30, 25}, {8, 31, 26}, {8, 32, 27},
    // family type 9
    {9, 1, 16}, {9, 2, 0}, {9, 3, 1}, {9, 5, 10}, {9, 30, 25}, {9, 31, 26}, {9, 46, 42}, {9, 47, 18, SlotVariant::OrvoNInternalIo},
};

}  // namespace

const SlotSpec& SlotSpecOf(int slotNumber, SlotVariant variant) {
    if (slotNumber < 0 || slotNumber >= kDebugWindowCount) return kNoSlot;
    if (slotNumber == slot::kInternalIo && variant == SlotVariant::OrvoNInternalIo) return kOrvoNInternalIo;
    return Slots()[static_cast<size_t>(slotNumber)];
}

std::optional<SlotChoice> SlotOfWindowId(int familyType, int windowId) {
    for (const IdSlot& row : kFamilyWindows)
        if (row.familyType == familyType && row.windowId == windowId) return SlotChoice{row.slot, row.variant};
    return std::nullopt;
}

}  // namespace nwb
