#include "ide/debug/family_rows.h"

#include <algorithm>
#include <iterator>


namespace nwb {

namespace {

constexpr int8_t Z = kZeroByte;
constexpr std::array<int8_t, 4> kAsFilled = {0, 1, 2, 3};

// Watch bytes of the families whose units are bytes of a little-endian value.
constexpr WatchBytes kLittleEndianWatch{
    1, 2, {{kAsFilled, {1, 0, Z, Z}, {3, 2, 1, 0}, {Z, Z, 1, 0}}}, kAsFilled, false};
// The byte-unit families that keep the read order (a wide value's two units high first).
constexpr WatchBytes kByteWatch{1, 2, {{kAsFilled, kAsFilled, kAsFilled, {Z, Z, 0, 1}}}, kAsFilled, false};
// Velk: as the byte families, and a write sends units swapped in pairs; a wide value's upper
// half is what a Velk write sends.
constexpr WatchBytes kVelkWatch{1, 2, {{kAsFilled, kAsFilled, kAsFilled, {Z, Z, 0, 1}}}, {2, 3, Z, Z}, true};
constexpr WatchBytes kVelkPlusWatch{1, 2, {{kAsFilled, kAsFilled, kAsFilled, {Z, Z, 0, 1}}}, kAsFilled, true};
// DalenA: 16-bit units; a wide value is four units with its halves swapped.
constexpr WatchBytes kDalenAWatch{2, 4, {{kAsFilled, kAsFilled, kAsFilled, {2, 3, 0, 1}}}, kAsFilled, false};

const FamilyRow kRows[] = {
    {emu::kVelk, kVelkWatch, ExternalBank::None, {}, nullptr, kVelkRegisterPointer},
    {emu::kDalenA, kDalenAWatch, ExternalBank::DspBank, {}, nullptr},
    {emu::kVelkPlus, kVelkPlusWatch, ExternalBank::None, {}, nullptr},
    {emu::kOrvoB, kLittleEndianWatch, ExternalBank::ExpandedRange, {2, 2, 2, 0xFFFFFFFF}, ".ovlhf"},
    {emu::kXtensa, kByteWatch, ExternalBank::None, {}, nullptr},
    {emu::kPeripheral, kLittleEndianWatch, ExternalBank::PeripheralBlock, {4, 4, 4, 0xFFFFFFFF},
     nullptr},
    // The saved frame is three units of which the walk keeps the first two.
    {emu::kOrvoN, kLittleEndianWatch, ExternalBank::None, {3, 3, 3, 0xFFFF}, nullptr},
};
// A type without a row of its own: no external bank, no frames, the byte families' watch bytes.
const FamilyRow kNoRules{0, kByteWatch, ExternalBank::None, {}, nullptr};

int WatchSlot(int typeByte) {
    const auto* at = std::find(kWatchTypeBytes.begin(), kWatchTypeBytes.end(), typeByte);
    return at == kWatchTypeBytes.end() ? -1 : static_cast<int>(at - kWatchTypeBytes.begin());
}

// The bytes in the positions an order names.
void Arrange(const std::array<int8_t, 4>& order, const uint8_t from[4], uint8_t to[4]) {
    for (int i = 0; i < 4; ++i) to[i] = order[static_cast<size_t>(i)] == kZeroByte ? 0 : from[order[static_cast<size_t>(i)]];
}

}  // namespace

const FamilyRow& FamilyRowOf(int emulatorType) {
    for (const FamilyRow& row : kRows)
        if (row.emulatorType == emulatorType) return row;
    return kNoRules;
}

const FamilyRow& FamilyRowOfProcessor(int processorCode) {
    const int type = EmulatorTypeOfProcessor(processorCode);
    return type == 0 ? kNoRules : FamilyRowOf(type);
}

int WatchUnitCount(const FamilyRow& row, int typeByte) {
    switch (typeByte) {
        case 1: return 1;
        case 2: return 2;
        case 4: return 4;
        case 5: return row.watch.wideUnits;
        default: return 0;
    }
}

void WatchValueFromUnits(const FamilyRow& row, int typeByte, const uint16_t* units, int count, uint8_t value[4]) {
    // The units fill the bytes from the highest index down.
    uint8_t filled[4] = {};
    int index = 3;
    for (int u = 0; u < count && index >= 0; ++u) {
        if (row.watch.bytesPerUnit == 2 && index > 0) filled[index--] = static_cast<uint8_t>(units[u] >> 8);
        if (index >= 0) filled[index--] = static_cast<uint8_t>(units[u]);
    }
    const int slot = WatchSlot(typeByte);
    Arrange(slot < 0 ? kAsFilled : row.watch.readOrder[static_cast<size_t>(slot)], filled, value);
}

int WatchUnitsFromValue(const FamilyRow& row, int typeByte, const uint8_t value[4], uint16_t units[4]) {
    const int count = WatchUnitCount(row, typeByte);
    uint8_t bytes[4];
    Arrange(typeByte == kWatchTypeBytes.back() ? row.watch.wideWriteOrder : kAsFilled, value, bytes);
    std::fill(units, units + 4, 0);
    int built = 0, position = 0;
    while (position < count && position < 4) {
        if (row.watch.bytesPerUnit == 2) {
            units[built++] = static_cast<uint16_t>(bytes[position] | (position + 1 < 4 ? bytes[position + 1] << 8 : 0));
            position += 2;
        } else {
            units[built++] = bytes[position++];
        }
    }
    if (row.watch.swapUnitPairs && count > 1) {
        std::swap(units[0], units[1]);
        std::swap(units[2], units[3]);
    }
    return built;
}

}  // namespace nwb
