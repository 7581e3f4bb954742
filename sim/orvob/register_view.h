// Where each register handle lives among the processor's 16-bit slots (internal to the model).
#pragma once

#include <cstdint>

#include "sim/orvob/cpu.h"

namespace orvob {

// A register as a slot, a shift (8: high byte) and a width in bytes; width 0 when the handle has
// no slot (PC, CBR, BBR, CBAR, ITC, SR and the invalid ones).
struct RegisterView {
    uint8_t slot = 0;
    uint8_t shift = 0;
    uint8_t width = 0;
};

// Slot numbers as the processor orders them.
inline constexpr uint8_t kViewSlotAF = 0, kViewSlotBC = 1, kViewSlotDE = 2, kViewSlotHL = 3, kViewSlotIX = 4,
                         kViewSlotIY = 5, kViewSlotSP = 6, kViewSlotAFAlt = 7, kViewSlotI = 11, kViewSlotR = 12;

constexpr RegisterView ViewOf(uint32_t handle) {
    if (handle <= kLAlt && handle != kIX && handle != kIY) {
        const bool alternate = handle >= kAlternateOffset;
        const uint32_t h = alternate ? handle - kAlternateOffset : handle;
        const uint8_t slot = static_cast<uint8_t>(h / 3 + (alternate ? kViewSlotAFAlt : 0));
        switch (h % 3) {
        case 0: return {slot, 0, 2};
        case 1: return {slot, 8, 1};
        default: return {slot, 0, 1};
        }
    }
    switch (handle) {
    case kIX: return {kViewSlotIX, 0, 2};
    case kIY: return {kViewSlotIY, 0, 2};
    case kSP: return {kViewSlotSP, 0, 2};
    case kI: return {kViewSlotI, 0, 1};
    case kR: return {kViewSlotR, 0, 1};
    default: return {};
    }
}

}  // namespace orvob
