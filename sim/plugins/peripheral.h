/* The peripheral plug-in interface, shared by simulator hosts and plug-ins.
 *
 * Objects have the layout of a reference-counted binary interface: the first
 * word points to a table of plain C functions, each taking the interface
 * pointer first; slots 0-2 are QueryInterface, AddRef and Release.
 * Identifiers are 16 bytes, compared as four 32-bit words by both sides.
 * The header compiles as C and as C++ so that a host or plug-in in either
 * language sees the same layout. */
#ifndef NV_SIM_PLUGINS_PERIPHERAL_H
#define NV_SIM_PLUGINS_PERIPHERAL_H

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A 32-bit, two 16-bit and eight single bytes, integers little-endian. */
typedef struct PeripheralGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} PeripheralGuid;

static const PeripheralGuid PERIPHERAL_IID_UNKNOWN = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const PeripheralGuid PERIPHERAL_IID_PERIPHERAL = {
    0x71EF6721u, 0x7FB4u, 0x11D3u, {0x8E, 0x93, 0x00, 0x80, 0xC8, 0x04, 0x27, 0x18}};
static const PeripheralGuid PERIPHERAL_IID_PERIPHERAL_HOST = {
    0xD44E5C21u, 0x7FB6u, 0x11D3u, {0x8E, 0x93, 0x00, 0x80, 0xC8, 0x04, 0x27, 0x18}};
static const PeripheralGuid PERIPHERAL_IID_LEGACY_PERIPHERAL = {
    0x32BB8322u, 0xB41Bu, 0x11CFu, {0xA6, 0xBB, 0x00, 0x80, 0xC7, 0xB2, 0xD6, 0x82}};
static const PeripheralGuid PERIPHERAL_IID_LEGACY_PERIPHERAL_HOST = {
    0x32BB8321u, 0xB41Bu, 0x11CFu, {0xA6, 0xBB, 0x00, 0x80, 0xC7, 0xB2, 0xD6, 0x82}};
/* Defined beside the other two of the older family; nothing answers it. */
static const PeripheralGuid PERIPHERAL_IID_LEGACY_UNUSED = {
    0x32BB8320u, 0xB41Bu, 0x11CFu, {0xA6, 0xBB, 0x00, 0x80, 0xC7, 0xB2, 0xD6, 0x82}};

/* QueryInterface's answer for an identifier the object does not implement. */
#define PERIPHERAL_E_NOINTERFACE ((int32_t)0x80004002u)

/* Access kinds. */
#define PERIPHERAL_ACCESS_READ ((uint8_t)1)
#define PERIPHERAL_ACCESS_WRITE ((uint8_t)2)

/* The status word a plug-in registers to have its Tick called. */
#define PERIPHERAL_STATUS_TICKED ((uint16_t)1)

/* The one export of every plug-in library. */
#define PERIPHERAL_CREATE_INSTANCE_NAME "CreateInstance"

static inline int PeripheralGuidEqual(const PeripheralGuid* a, const PeripheralGuid* b) {
    uint32_t wa[4];
    uint32_t wb[4];
    memcpy(wa, a, sizeof wa);
    memcpy(wb, b, sizeof wb);
    return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}

/* One row of a plug-in's register table, sorted by ascending port. */
typedef struct PeripheralPort {
    uint16_t port;
    uint8_t value;
    uint8_t unused;
} PeripheralPort;

/* Binary search over rows 0 to count-1: the row index holding `port`, or -1. */
static inline int PeripheralFindRow(const PeripheralPort* table, int count, uint16_t port) {
    int low = 0;
    int high = count - 1;
    if (table == NULL) {
        return -1;
    }
    while (low <= high) {
        int middle = (low + high) / 2;
        if (table[middle].port == port) {
            return middle;
        }
        if (table[middle].port > port) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

typedef struct IPeripheral IPeripheral;
typedef struct IPeripheralHost IPeripheralHost;
typedef struct ILegacyPeripheral ILegacyPeripheral;
typedef struct ILegacyPeripheralHost ILegacyPeripheralHost;

typedef struct IPeripheralVtbl {
    int32_t (*QueryInterface)(IPeripheral* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(IPeripheral* self);
    uint32_t (*Release)(IPeripheral* self);
    int32_t (*Init)(IPeripheral* self, IPeripheralHost* host);
    int32_t (*Tick)(IPeripheral* self, uint32_t totalCycles, uint32_t reserved);
    int32_t (*Access)(IPeripheral* self, uint8_t kind, uint16_t port, uint8_t* byte);
} IPeripheralVtbl;

struct IPeripheral {
    const IPeripheralVtbl* vtbl;
};

typedef struct IPeripheralHostVtbl {
    int32_t (*QueryInterface)(IPeripheralHost* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(IPeripheralHost* self);
    uint32_t (*Release)(IPeripheralHost* self);
    int32_t (*RegisterPorts)(IPeripheralHost* self, PeripheralPort* table, uint16_t count);
    int32_t (*SetStatusWord)(IPeripheralHost* self, uint16_t value);
    int32_t (*SetStatus)(IPeripheralHost* self, uint8_t value);
    int32_t (*WriteMemory)(IPeripheralHost* self, uint32_t address, uint8_t value);
    int32_t (*ReadMemory)(IPeripheralHost* self, uint32_t address);
    int32_t (*RequestInterrupt)(IPeripheralHost* self, uint32_t bits);
    int32_t (*ResetProcessor)(IPeripheralHost* self);
} IPeripheralHostVtbl;

struct IPeripheralHost {
    const IPeripheralHostVtbl* vtbl;
};

/* The older family: the plug-in keeps its registers in the host. */
typedef struct ILegacyPeripheralVtbl {
    int32_t (*QueryInterface)(ILegacyPeripheral* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(ILegacyPeripheral* self);
    uint32_t (*Release)(ILegacyPeripheral* self);
    int32_t (*Init)(ILegacyPeripheral* self, ILegacyPeripheralHost* host, uint32_t a, uint32_t b);
    int32_t (*Tick)(ILegacyPeripheral* self, uint32_t totalCycles, uint32_t reserved);
} ILegacyPeripheralVtbl;

struct ILegacyPeripheral {
    const ILegacyPeripheralVtbl* vtbl;
};

typedef struct ILegacyPeripheralHostVtbl {
    int32_t (*QueryInterface)(ILegacyPeripheralHost* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(ILegacyPeripheralHost* self);
    uint32_t (*Release)(ILegacyPeripheralHost* self);
    /* Registration of a plug-in: Init passes its two arguments and 1. */
    int32_t (*RegisterPeripheral)(ILegacyPeripheralHost* self, uint32_t a, uint32_t b, uint32_t flag);
    /* Slots 4 and 5 are used by no plug-in; they only hold their places. */
    int32_t (*Reserved4)(ILegacyPeripheralHost* self);
    int32_t (*Reserved5)(ILegacyPeripheralHost* self);
    int32_t (*WriteRegister)(ILegacyPeripheralHost* self, uint32_t index, uint32_t value);
    int32_t (*ReadRegister)(ILegacyPeripheralHost* self, uint32_t index);
} ILegacyPeripheralHostVtbl;

struct ILegacyPeripheralHost {
    const ILegacyPeripheralHostVtbl* vtbl;
};

typedef IPeripheral* (*PeripheralCreateInstanceFn)(void);
typedef ILegacyPeripheral* (*LegacyPeripheralCreateInstanceFn)(void);

#ifdef __cplusplus
}
#endif

#endif
