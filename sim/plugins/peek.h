/* An optional interface of a peripheral plug-in: a debugger's look at a port.
 * Reading some registers has an effect in the chip (an end-of-count flag
 * acknowledged, a request cleared); a debugger that shows them must not cause
 * it, or the program reads something else with a window open than without.
 * Peek answers what a read of the port by the program would give now and
 * changes nothing. A host that finds it (QueryInterface with its identifier)
 * uses it for every read that is not the program's own; a plug-in without it
 * still loads, and such a host then shows the port's row value from the
 * registered table and does not call Access for the look.
 * The header compiles as C and as C++. */
#ifndef NV_SIM_PLUGINS_PEEK_H
#define NV_SIM_PLUGINS_PEEK_H

#include "sim/plugins/peripheral.h"

#ifdef __cplusplus
extern "C" {
#endif

static const PeripheralGuid PERIPHERAL_IID_PEEK = {
    0x8E31D2A4u, 0x6C0Fu, 0x4A7Bu, {0xB5, 0x12, 0x7E, 0x90, 0x3C, 0x41, 0xD8, 0x26}};

typedef struct IPeripheralPeek IPeripheralPeek;

typedef struct IPeripheralPeekVtbl {
    int32_t (*QueryInterface)(IPeripheralPeek* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(IPeripheralPeek* self);
    uint32_t (*Release)(IPeripheralPeek* self);
    /* As Access's read, without its effects: non-negative and the value in
     * *byte when the port is the plug-in's, negative (nothing written) when
     * it is not. */
    int32_t (*Peek)(IPeripheralPeek* self, uint16_t port, uint8_t* byte);
} IPeripheralPeekVtbl;

struct IPeripheralPeek {
    const IPeripheralPeekVtbl* vtbl;
};

#ifdef __cplusplus
}
#endif

#endif
