// A recording host of the plug-in interface, and the loading of a plug-in
// library the way a simulator does it: by file name, then CreateInstance.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "common/required.h"
#include "platform/dynlib.h"
#include "sim/plugins/peek.h"
#include "sim/plugins/peripheral.h"

namespace plugintest {

// The library stays loaded for the test process, as in a simulator.
template <typename Fn>
Fn loadCreateInstance(const char* path) {
    std::string error;
    platform::LibraryHandle handle = platform::libraryOpen(path, &error);
    if (handle == nullptr) throw testreq::Missing(std::string(path) + " (" + error + ")");
    void* symbol = platform::librarySymbol(handle, PERIPHERAL_CREATE_INSTANCE_NAME, &error);
    if (symbol == nullptr) throw testreq::Missing(std::string(PERIPHERAL_CREATE_INSTANCE_NAME) + " (" + error + ")");
    return reinterpret_cast<Fn>(symbol);
}

inline IPeripheral* createPeripheral(const char* path) {
    auto create = loadCreateInstance<PeripheralCreateInstanceFn>(path);
    return create == nullptr ? nullptr : create();
}

struct FakeHost {
    IPeripheralHost iface;
    std::atomic<uint32_t> refs{0};
    bool answersHost = true;
    int32_t registerResult = 0;
    int32_t statusWordResult = 0;
    int32_t statusResult = 0;
    PeripheralPort* table = nullptr;
    int registeredCount = -1;
    int statusWord = -1;
    int status = -1;
    std::vector<uint32_t> requests;

    FakeHost();
};

inline FakeHost* hostOf(IPeripheralHost* h) { return reinterpret_cast<FakeHost*>(h); }

inline const IPeripheralHostVtbl kFakeHostVtbl = {
    [](IPeripheralHost* h, const PeripheralGuid* iid, void** out) -> int32_t {
        FakeHost* f = hostOf(h);
        if (f->answersHost && (PeripheralGuidEqual(iid, &PERIPHERAL_IID_PERIPHERAL_HOST) ||
                               PeripheralGuidEqual(iid, &PERIPHERAL_IID_UNKNOWN))) {
            *out = h;
            ++f->refs;
            return 0;
        }
        *out = nullptr;
        return PERIPHERAL_E_NOINTERFACE;
    },
    [](IPeripheralHost* h) -> uint32_t { return ++hostOf(h)->refs; },
    [](IPeripheralHost* h) -> uint32_t { return --hostOf(h)->refs; },
    [](IPeripheralHost* h, PeripheralPort* table, uint16_t count) -> int32_t {
        hostOf(h)->table = table;
        hostOf(h)->registeredCount = count;
        return hostOf(h)->registerResult;
    },
    [](IPeripheralHost* h, uint16_t value) -> int32_t {
        hostOf(h)->statusWord = value;
        return hostOf(h)->statusWordResult;
    },
    [](IPeripheralHost* h, uint8_t value) -> int32_t {
        hostOf(h)->status = value;
        return hostOf(h)->statusResult;
    },
    [](IPeripheralHost*, uint32_t, uint8_t) -> int32_t { return 0; },
    [](IPeripheralHost*, uint32_t) -> int32_t { return 0; },
    [](IPeripheralHost* h, uint32_t bits) -> int32_t {
        hostOf(h)->requests.push_back(bits);
        return static_cast<int32_t>(bits);
    },
    [](IPeripheralHost*) -> int32_t { return 0; },
};

inline FakeHost::FakeHost() { iface.vtbl = &kFakeHostVtbl; }

// Calls through the interface tables, to keep the tests readable.
inline int32_t access(IPeripheral* p, uint8_t kind, uint16_t port, uint8_t* byte) {
    return p->vtbl->Access(p, kind, port, byte);
}
inline int32_t write(IPeripheral* p, uint16_t port, uint8_t value) {
    return access(p, PERIPHERAL_ACCESS_WRITE, port, &value);
}
inline int read(IPeripheral* p, uint16_t port) {
    uint8_t byte = 0;
    return access(p, PERIPHERAL_ACCESS_READ, port, &byte) < 0 ? -1 : byte;
}

// A debugger's look at the plug-in's ports through its optional interface, holding that
// interface's reference while it lives; `face` is null when the plug-in has none.
struct Look {
    explicit Look(IPeripheral* p) {
        void* out = nullptr;
        if (p->vtbl->QueryInterface(p, &PERIPHERAL_IID_PEEK, &out) >= 0) face = static_cast<IPeripheralPeek*>(out);
    }
    ~Look() {
        if (face != nullptr) face->vtbl->Release(face);
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    // The port's value, -1 when the port is not the plug-in's (the byte then left as it was).
    int at(uint16_t port) const {
        uint8_t byte = 0x5A;
        if (face->vtbl->Peek(face, port, &byte) < 0) return byte == 0x5A ? -1 : -2;
        return byte;
    }
    IPeripheralPeek* face = nullptr;
};

// One step of a driving script: a port write or a tick at a cycle count.
struct Step {
    enum Kind { kWrite, kTick } kind;
    uint16_t port;
    uint8_t value;
    uint32_t now;
};
inline Step W(uint16_t port, uint8_t value) { return {Step::kWrite, port, value, 0}; }
inline Step T(uint32_t now) { return {Step::kTick, 0, 0, now}; }

inline void run(IPeripheral* p, const std::vector<Step>& script) {
    for (const Step& s : script) {
        if (s.kind == Step::kWrite) {
            ASSERT_EQ(write(p, s.port, s.value), 0) << "port " << s.port;
        } else {
            ASSERT_EQ(p->vtbl->Tick(p, s.now, 0), 0);
        }
    }
}

}  // namespace plugintest
