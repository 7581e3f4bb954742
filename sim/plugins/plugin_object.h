// Reference counting, identifier answers and the start-up handshake that
// every plug-in object of this folder shares. An object type `Obj` begins
// with its interface (so the interface pointer is the object pointer) and
// has an atomic `refs` member.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>

#include "sim/plugins/peripheral.h"

namespace plugins {

template <typename Obj>
uint32_t addRef(Obj* self) {
    return self->refs.fetch_add(1) + 1;
}

// At 0 the object destroys itself; the caller's pointer is dead afterwards.
template <typename Obj>
uint32_t release(Obj* self) {
    const uint32_t left = self->refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete self;
    }
    return left;
}

// Makes a table-owning plug-in object with its first reference and a port
// table of `rows` rows for the caller to fill; null when memory runs out.
template <typename Obj>
Obj* createTableObject(const IPeripheralVtbl* vtbl, int rows) {
    auto* t = new (std::nothrow) Obj;
    if (t == nullptr) {
        return nullptr;
    }
    t->iface.vtbl = vtbl;
    t->table = new (std::nothrow) PeripheralPort[rows];
    if (t->table == nullptr) {
        delete t;
        return nullptr;
    }
    addRef(t);
    return t;
}

// Answers the standard identifier and the object's own one, adding a reference.
template <typename Obj>
int32_t queryInterface(Obj* self, const PeripheralGuid& own, const PeripheralGuid* iid, void** out) {
    if (iid != nullptr &&
        (PeripheralGuidEqual(iid, &PERIPHERAL_IID_UNKNOWN) || PeripheralGuidEqual(iid, &own))) {
        *out = self;
        addRef(self);
        return 0;
    }
    *out = nullptr;
    return PERIPHERAL_E_NOINTERFACE;
}

// Answers a further interface of the object (`face`, a member of it), adding a reference.
template <typename Obj, typename Face>
int32_t answerFurther(Obj* self, Face* face, void** out) {
    *out = face;
    addRef(self);
    return 0;
}

// The first three slots of a further interface of a plug-in object: they act on the object as
// its first interface's do. `objectOf` finds the object from the interface, `query` is the
// object's QueryInterface.
template <typename Obj, typename Face, Obj* (*objectOf)(Face*),
          int32_t (*query)(IPeripheral*, const PeripheralGuid*, void**)>
struct FurtherInterface {
    static int32_t QueryInterface(Face* face, const PeripheralGuid* iid, void** out) {
        return query(&objectOf(face)->iface, iid, out);
    }
    static uint32_t AddRef(Face* face) { return addRef(objectOf(face)); }
    static uint32_t Release(Face* face) { return release(objectOf(face)); }
};

// A debugger's look at a port of a table-owning plug-in: what its `readValue(row)` gives for the
// port's row; negative, the byte left alone, when the port is not in its table.
template <typename Obj>
int32_t peekRow(Obj* self, int rows, uint16_t port, uint8_t* byte) {
    const int row = PeripheralFindRow(self->table, rows, port);
    if (row < 0) {
        return -1;
    }
    *byte = self->readValue(row);
    return 0;
}

inline constexpr int32_t kInitFailed = -1;

// Init of a table-owning plug-in: keep the host, register the table, ask to be ticked.
inline int32_t registerWithHost(IPeripheralHost* host, PeripheralPort* table, uint16_t count,
                                IPeripheralHost** kept) {
    void* asked = nullptr;
    if (host == nullptr ||
        host->vtbl->QueryInterface(host, &PERIPHERAL_IID_PERIPHERAL_HOST, &asked) < 0 ||
        asked == nullptr) {
        return kInitFailed;
    }
    *kept = static_cast<IPeripheralHost*>(asked);
    IPeripheralHost* h = *kept;
    if (h->vtbl->RegisterPorts(h, table, count) != 0) {
        std::printf("Error occured in adding addresses to the peripheral table\n");
        return kInitFailed;
    }
    if (h->vtbl->SetStatusWord(h, PERIPHERAL_STATUS_TICKED) != 0) {
        std::printf("Error occured in writing the status word to the peripheral table\n");
        return kInitFailed;
    }
    if (h->vtbl->SetStatus(h, 1) != 0) {
        std::printf("Error occured in writing the status to the peripheral table");
        return kInitFailed;
    }
    return 0;
}

}  // namespace plugins
