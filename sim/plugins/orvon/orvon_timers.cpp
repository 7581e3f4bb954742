// The OrvoN family's six programmable 16-bit timers: down-counters clocked from
// the processor's cycle count through a per-timer prescaler, one-shot or
// continuous, with optional reload, an end-of-count flag and an interrupt.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "sim/plugins/peek.h"
#include "sim/plugins/peripheral.h"
#include "sim/plugins/plugin_object.h"

namespace {

constexpr int kTimerCount = 6;
constexpr int kRowsPerTimer = 3;
// A row index is timer * 3 + Row, so the 18 rows take ports 0x80 to 0x91; timer 2's high data byte
// is row 8 at port 0x88.
constexpr uint16_t kRowCount = kTimerCount * kRowsPerTimer;
constexpr uint16_t kFirstPort = 0x80;

enum Row { kControl = 0, kDataLow = 1, kDataHigh = 2 };

constexpr uint8_t kEnable = 0x01;
constexpr uint8_t kReload = 0x02;
constexpr uint8_t kPrescaleShift = 2;
constexpr uint8_t kPrescaleMask = 0x03;
constexpr uint8_t kContinuous = 0x10;
constexpr uint8_t kInterruptEnable = 0x40;
constexpr uint8_t kEndOfCount = 0x80;
constexpr uint32_t kFirstRequest = 0x10;

// The iface member has to stay first, because self() casts the interface pointer straight to the
// object. The data rows in table hold the reload value while count holds the live one, so the two
// differ once a timer has counted.
struct TimerPeripheral {
    IPeripheral iface;
    IPeripheralPeek peek;  // the second interface: a debugger's look at a port
    PeripheralPort* table = nullptr;
    uint16_t count[kTimerCount] = {};
    uint32_t start[kTimerCount] = {};
    uint8_t running[kTimerCount] = {};
    std::atomic<uint32_t> refs{0};
    IPeripheralHost* host = nullptr;

    ~TimerPeripheral() { delete[] table; }

    uint8_t& reg(int k, Row r) { return table[k * kRowsPerTimer + r].value; }
    void step(int k, uint32_t now);
    // What a read of the row gives: the data rows read the live count, not the reload.
    uint8_t readValue(int row) const;
};

TimerPeripheral* self(IPeripheral* p) { return reinterpret_cast<TimerPeripheral*>(p); }
TimerPeripheral* self(IPeripheralPeek* k) {
    return reinterpret_cast<TimerPeripheral*>(reinterpret_cast<char*>(k) - offsetof(TimerPeripheral, peek));
}

uint8_t TimerPeripheral::readValue(int row) const {
    const int k = row / kRowsPerTimer;
    switch (static_cast<Row>(row % kRowsPerTimer)) {
    case kControl: return table[row].value;
    case kDataLow: return static_cast<uint8_t>(count[k]);
    default: return static_cast<uint8_t>(count[k] >> 8);
    }
}

// Settles timer k up to the cycle total now, however many cycles have passed since the last call,
// and handles at most one end of count per call.
void TimerPeripheral::step(int k, uint32_t now) {
    uint8_t& control = reg(k, kControl);
    if ((control & kEnable) == 0) {
        // Dropping the running mark makes the next enabled step take its own now as the starting
        // point, so cycles spent disabled are not counted. The live count is kept.
        running[k] = 0;
        start[k] = 0;
        return;
    }
    if (running[k] == 0) {
        running[k] = 1;
        start[k] = now;
    }
    // Two control bits pick 2, 4, 8 or 16 cycles per count; control 0x09 has 2 in that field and
    // so gives 8.
    const uint32_t prescale = 2u << ((control >> kPrescaleShift) & kPrescaleMask);
    // Unsigned subtraction stays right when the cycle total wraps past 32 bits between two steps.
    const uint32_t diff = now - start[k];
    if (diff >= prescale) {
        const uint32_t elapsed = diff / prescale;
        // Reaching or passing zero ends the count; it never wraps past it.
        count[k] = elapsed >= count[k] ? 0 : static_cast<uint16_t>(count[k] - elapsed);
        // Leftover cycles carry into the next step: with prescale 8 and diff 21, two counts are
        // taken and start lands 5 cycles before now.
        start[k] = now - diff % prescale;
    }
    if (count[k] != 0) {
        return;
    }
    control |= kEndOfCount;
    if ((control & kContinuous) == 0) {
        control &= static_cast<uint8_t>(~kEnable);
    }
    // Reload works for one-shot timers too, leaving the full value ready for the next enable.
    // Counts beyond zero are not taken off the new value.
    if ((control & kReload) != 0) {
        count[k] = static_cast<uint16_t>(reg(k, kDataHigh) * 256 + reg(k, kDataLow));
    }
    // Timer k requests 16 times (k + 1): 16, 32, 48, 64, 80, 96.
    if ((control & kInterruptEnable) != 0 && host != nullptr) {
        host->vtbl->RequestInterrupt(host, kFirstRequest * static_cast<uint32_t>(k + 1));
    }
}

int32_t QueryInterface(IPeripheral* p, const PeripheralGuid* iid, void** out) {
    TimerPeripheral* t = self(p);
    if (iid != nullptr && PeripheralGuidEqual(iid, &PERIPHERAL_IID_PEEK)) {
        return plugins::answerFurther(t, &t->peek, out);
    }
    return plugins::queryInterface(t, PERIPHERAL_IID_PERIPHERAL, iid, out);
}
using PeekSlots = plugins::FurtherInterface<TimerPeripheral, IPeripheralPeek, self, QueryInterface>;
uint32_t AddRef(IPeripheral* p) { return plugins::addRef(self(p)); }
uint32_t Release(IPeripheral* p) { return plugins::release(self(p)); }

int32_t Init(IPeripheral* p, IPeripheralHost* host) {
    TimerPeripheral* t = self(p);
    return plugins::registerWithHost(host, t->table, kRowCount, &t->host);
}

int32_t Tick(IPeripheral* p, uint32_t now, uint32_t /*reserved*/) {
    for (int k = 0; k < kTimerCount; ++k) {
        self(p)->step(k, now);
    }
    return 0;
}

int32_t Access(IPeripheral* p, uint8_t kind, uint16_t port, uint8_t* byte) {
    TimerPeripheral* t = self(p);
    const int row = PeripheralFindRow(t->table, kRowCount, port);
    if (row < 0) {
        return -1;
    }
    const int k = row / kRowsPerTimer;
    const Row r = static_cast<Row>(row % kRowsPerTimer);
    uint16_t& count = t->count[k];
    if (kind == PERIPHERAL_ACCESS_WRITE) {
        if (r == kControl) {
            *byte &= static_cast<uint8_t>(~kEndOfCount);  // the flag is read-only
        } else if (r == kDataLow) {
            // A data write changes the live count at once, as well as the reload byte stored
            // below: writing 0x56 to the low row over 0x1234 gives 0x1256.
            count = static_cast<uint16_t>((count & 0xFF00) | *byte);
        } else {
            count = static_cast<uint16_t>((count & 0x00FF) | (*byte << 8));
        }
        t->table[row].value = *byte;
    } else if (kind == PERIPHERAL_ACCESS_READ) {
        *byte = t->readValue(row);
        // Reading the control register acknowledges the end of count.
        if (r == kControl) {
            // The byte was fetched before this, so the program still sees the flag it is clearing.
            // Peek shares readValue but has no such step.
            t->table[row].value &= static_cast<uint8_t>(~kEndOfCount);
        }
    }
    return 0;
}

int32_t Peek(IPeripheralPeek* k, uint16_t port, uint8_t* byte) { return plugins::peekRow(self(k), kRowCount, port, byte); }

constexpr IPeripheralVtbl kVtbl = {QueryInterface, AddRef, Release, Init, Tick, Access};
constexpr IPeripheralPeekVtbl kPeekVtbl = {PeekSlots::QueryInterface, PeekSlots::AddRef, PeekSlots::Release, Peek};

}  // namespace

// The caller receives the first reference, taken in createTableObject, and gives it up through
// Release.
extern "C" __attribute__((visibility("default"))) IPeripheral* CreateInstance(void) {
    auto* t = plugins::createTableObject<TimerPeripheral>(&kVtbl, kRowCount);
    if (t == nullptr) {
        return nullptr;
    }
    t->peek.vtbl = &kPeekVtbl;
    // Ports must ascend, as PeripheralFindRow does a binary search. Zero control values leave the
    // timers disabled until the program enables them.
    for (int i = 0; i < kRowCount; ++i) {
        t->table[i] = PeripheralPort{static_cast<uint16_t>(kFirstPort + i), 0, 0};
    }
    return &t->iface;
}
