// The OrvoBT family's two 16-bit reload timers: down-counters clocked from the
// processor's cycle count through a fixed prescale, each with a reload
// register, an end-of-count flag and an interrupt request.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "sim/plugins/peek.h"
#include "sim/plugins/peripheral.h"
#include "sim/plugins/plugin_object.h"
#include "sim/plugins/schedule.h"

namespace {

constexpr uint32_t kPrescale = 20;  // a constant divisor: the division below is a multiplication
constexpr uint16_t kRowCount = 9;
constexpr int kControlRow = 4;
constexpr uint16_t kControlPort = 0x10;
constexpr uint8_t kEndOfCountBits = 0xC0;

struct PortInit {
    uint16_t port;
    uint8_t value;
};
constexpr PortInit kInitialTable[kRowCount] = {
    {0x0C, 0xFF}, {0x0D, 0xFF}, {0x0E, 0xFF}, {0x0F, 0xFF}, {kControlPort, 0x00},
    {0x14, 0xFF}, {0x15, 0xFF}, {0x16, 0xFF}, {0x17, 0xFF},
};

// What tells the two timers apart: their rows and their control bits.
struct TimerLayout {
    int dataLow;
    int reloadLow;
    uint8_t enableBit;
    uint8_t interruptEnableBit;
    uint8_t endOfCountBit;
    uint32_t request;
};
constexpr TimerLayout kTimers[2] = {
    {0, 2, 0x01, 0x10, 0x40, 32},
    {5, 7, 0x02, 0x20, 0x80, 64},
};

struct TimerPeripheral {
    IPeripheral iface;
    IPeripheralSchedule schedule;  // the second interface: when the next tick matters
    IPeripheralPeek peek;          // the third: a debugger's look at a port
    PeripheralPort* table = nullptr;
    uint32_t start[2] = {0, 0};
    uint8_t running[2] = {0, 0};
    uint8_t controlRead = 0;
    std::atomic<uint32_t> refs{0};
    IPeripheralHost* host = nullptr;

    ~TimerPeripheral() { delete[] table; }

    uint8_t& control() { return table[kControlRow].value; }
    // What a read of the row gives: every row reads as its value.
    uint8_t readValue(int row) const { return table[row].value; }
    void step(int t, uint32_t now);
    uint32_t cyclesToNextTick(int t, uint32_t now);
};

TimerPeripheral* self(IPeripheral* p) { return reinterpret_cast<TimerPeripheral*>(p); }
TimerPeripheral* self(IPeripheralSchedule* s) {
    return reinterpret_cast<TimerPeripheral*>(reinterpret_cast<char*>(s) - offsetof(TimerPeripheral, schedule));
}
TimerPeripheral* self(IPeripheralPeek* k) {
    return reinterpret_cast<TimerPeripheral*>(reinterpret_cast<char*>(k) - offsetof(TimerPeripheral, peek));
}

// The longest a counting timer is left without a tick.
constexpr uint32_t kLongestWait = 1u << 24;

void TimerPeripheral::step(int t, uint32_t now) {
    const TimerLayout& L = kTimers[t];
    if ((control() & L.enableBit) == 0) {
        running[t] = 0;
        start[t] = 0;
        return;
    }
    if (running[t] == 0) {
        running[t] = 1;
        start[t] = now;
    }
    const uint32_t diff = now - start[t];
    // The data rows hold an unsigned count: FFFFh counts 65535 periods.
    int64_t count = table[L.dataLow].value + 256 * table[L.dataLow + 1].value;
    if (diff >= kPrescale) {
        start[t] = now - diff % kPrescale;
        count -= diff / kPrescale;
    }
    if (count > 0) {
        table[L.dataLow + 1].value = static_cast<uint8_t>(count >> 8);
        table[L.dataLow].value = static_cast<uint8_t>(count);
        return;
    }
    // Elapsed periods beyond zero are not carried into the reloaded count.
    control() |= L.endOfCountBit;
    table[L.dataLow].value = table[L.reloadLow].value;
    table[L.dataLow + 1].value = table[L.reloadLow + 1].value;
    if ((control() & L.interruptEnableBit) != 0 && host != nullptr) {
        host->vtbl->RequestInterrupt(host, L.request);
    }
}

// Between two ticks a counting timer only loses whole periods, so one late
// tick leaves it as the ticks in between would have, until the tick at which
// its count runs out: that one must come on time. A timer that was just
// enabled starts counting at its next tick, so that one comes at once; a
// disabled timer is only stopped again by any later tick.
uint32_t TimerPeripheral::cyclesToNextTick(int t, uint32_t now) {
    const TimerLayout& L = kTimers[t];
    if ((control() & L.enableBit) == 0) {
        return kLongestWait;
    }
    if (running[t] == 0) {
        return 0;
    }
    const uint64_t count = table[L.dataLow].value + 256u * table[L.dataLow + 1].value;
    const uint64_t due = count * kPrescale - (now - start[t]);
    if (count == 0 || due == 0 || (now - start[t]) >= count * kPrescale) {
        return 0;
    }
    return due < kLongestWait ? static_cast<uint32_t>(due) : kLongestWait;
}

int32_t QueryInterface(IPeripheral* p, const PeripheralGuid* iid, void** out) {
    TimerPeripheral* t = self(p);
    if (iid != nullptr && PeripheralGuidEqual(iid, &PERIPHERAL_IID_SCHEDULE)) {
        return plugins::answerFurther(t, &t->schedule, out);
    }
    if (iid != nullptr && PeripheralGuidEqual(iid, &PERIPHERAL_IID_PEEK)) {
        return plugins::answerFurther(t, &t->peek, out);
    }
    return plugins::queryInterface(t, PERIPHERAL_IID_PERIPHERAL, iid, out);
}

using ScheduleSlots = plugins::FurtherInterface<TimerPeripheral, IPeripheralSchedule, self, QueryInterface>;
using PeekSlots = plugins::FurtherInterface<TimerPeripheral, IPeripheralPeek, self, QueryInterface>;

uint32_t CyclesToNextTick(IPeripheralSchedule* s, uint32_t now) {
    TimerPeripheral* t = self(s);
    const uint32_t first = t->cyclesToNextTick(0, now), second = t->cyclesToNextTick(1, now);
    return first < second ? first : second;
}
uint32_t AddRef(IPeripheral* p) { return plugins::addRef(self(p)); }
uint32_t Release(IPeripheral* p) { return plugins::release(self(p)); }

int32_t Init(IPeripheral* p, IPeripheralHost* host) {
    TimerPeripheral* t = self(p);
    return plugins::registerWithHost(host, t->table, kRowCount, &t->host);
}

int32_t Tick(IPeripheral* p, uint32_t now, uint32_t /*reserved*/) {
    self(p)->step(0, now);
    self(p)->step(1, now);
    return 0;
}

int32_t Access(IPeripheral* p, uint8_t kind, uint16_t port, uint8_t* byte) {
    TimerPeripheral* t = self(p);
    const int row = PeripheralFindRow(t->table, kRowCount, port);
    if (row < 0) {
        return -1;
    }
    if (kind == PERIPHERAL_ACCESS_WRITE) {
        // The end-of-count flags cannot be set by the program.
        if (row == kControlRow) {
            *byte &= static_cast<uint8_t>(~kEndOfCountBits);
        }
        t->table[row].value = *byte;
    } else if (kind == PERIPHERAL_ACCESS_READ) {
        // A flag is acknowledged by reading the control register and then its timer's data.
        if (row == kControlRow) {
            t->controlRead = 1;
        } else if (t->controlRead != 0) {
            for (const TimerLayout& L : kTimers) {
                if (row == L.dataLow || row == L.dataLow + 1) {
                    t->control() &= static_cast<uint8_t>(~L.endOfCountBit);
                    t->controlRead = 0;
                }
            }
        }
        *byte = t->readValue(row);
    }
    return 0;
}

// The acknowledgement above is the only effect of a read.
int32_t Peek(IPeripheralPeek* k, uint16_t port, uint8_t* byte) { return plugins::peekRow(self(k), kRowCount, port, byte); }

constexpr IPeripheralVtbl kVtbl = {QueryInterface, AddRef, Release, Init, Tick, Access};
constexpr IPeripheralScheduleVtbl kScheduleVtbl = {ScheduleSlots::QueryInterface, ScheduleSlots::AddRef,
                                                   ScheduleSlots::Release, CyclesToNextTick};
constexpr IPeripheralPeekVtbl kPeekVtbl = {PeekSlots::QueryInterface, PeekSlots::AddRef, PeekSlots::Release, Peek};

}  // namespace

extern "C" __attribute__((visibility("default"))) IPeripheral* CreateInstance(void) {
    auto* t = plugins::createTableObject<TimerPeripheral>(&kVtbl, kRowCount);
    if (t == nullptr) {
        return nullptr;
    }
    t->schedule.vtbl = &kScheduleVtbl;
    t->peek.vtbl = &kPeekVtbl;
    for (int i = 0; i < kRowCount; ++i) {
        t->table[i] = PeripheralPort{kInitialTable[i].port, kInitialTable[i].value, 0};
    }
    return &t->iface;
}
