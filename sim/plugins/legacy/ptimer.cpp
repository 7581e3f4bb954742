// A single 8-bit down-counter of the older plug-in family. The counter and its
// control register live in the host's register file; the plug-in only moves
// them on by the cycles elapsed between ticks.
#include <atomic>
#include <cstdint>
#include <new>

#include "sim/plugins/peripheral.h"
#include "sim/plugins/plugin_object.h"

namespace {

constexpr uint32_t kControlRegister = 10;
constexpr uint32_t kCounterRegister = 11;
constexpr uint32_t kEnable = 0x01;
constexpr uint32_t kUnderflow = 0x08;
constexpr uint32_t kRegisterFlag = 1;
constexpr int32_t kNoHost = -1;

struct LegacyPeripheral {
    ILegacyPeripheral iface;
    std::atomic<uint32_t> refs{0};
};

// One host and one time base per library, whichever object is ticked.
ILegacyPeripheralHost* g_host = nullptr;
uint32_t g_previousCycles = 0;

LegacyPeripheral* self(ILegacyPeripheral* p) { return reinterpret_cast<LegacyPeripheral*>(p); }

int32_t QueryInterface(ILegacyPeripheral* p, const PeripheralGuid* iid, void** out) {
    return plugins::queryInterface(self(p), PERIPHERAL_IID_LEGACY_PERIPHERAL, iid, out);
}
uint32_t AddRef(ILegacyPeripheral* p) { return plugins::addRef(self(p)); }
uint32_t Release(ILegacyPeripheral* p) { return plugins::release(self(p)); }

int32_t Init(ILegacyPeripheral* /*p*/, ILegacyPeripheralHost* host, uint32_t a, uint32_t b) {
    g_host = nullptr;
    if (host == nullptr) {
        return kNoHost;
    }
    void* asked = nullptr;
    const int32_t answer = host->vtbl->QueryInterface(host, &PERIPHERAL_IID_LEGACY_PERIPHERAL_HOST, &asked);
    if (answer < 0) {
        return answer;
    }
    g_host = static_cast<ILegacyPeripheralHost*>(asked);
    return g_host->vtbl->RegisterPeripheral(g_host, a, b, kRegisterFlag);
}

int32_t Tick(ILegacyPeripheral* /*p*/, uint32_t cycles, uint32_t /*reserved*/) {
    const uint32_t delta = cycles - g_previousCycles;
    g_previousCycles = cycles;  // consumed also while disabled
    if (g_host == nullptr) {
        return kNoHost;
    }
    const int32_t control = g_host->vtbl->ReadRegister(g_host, kControlRegister);
    if ((control & kEnable) == 0) {
        return control;
    }
    const uint32_t counter = static_cast<uint32_t>(g_host->vtbl->ReadRegister(g_host, kCounterRegister)) & 0xFF;
    const uint32_t next = (counter - delta) & 0xFF;
    // Any elapsed count beyond the counter passes below zero, however far it wraps.
    if (delta > counter) {
        g_host->vtbl->WriteRegister(g_host, kControlRegister, static_cast<uint32_t>(control) | kUnderflow);
    }
    return g_host->vtbl->WriteRegister(g_host, kCounterRegister, next);
}

constexpr ILegacyPeripheralVtbl kVtbl = {QueryInterface, AddRef, Release, Init, Tick};

}  // namespace

extern "C" __attribute__((visibility("default"))) ILegacyPeripheral* CreateInstance(void) {
    auto* t = new (std::nothrow) LegacyPeripheral;
    if (t == nullptr) {
        return nullptr;
    }
    t->iface.vtbl = &kVtbl;
    plugins::addRef(t);
    return &t->iface;
}
