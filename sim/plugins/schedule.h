/* An optional second interface of a peripheral plug-in: when it next needs a
 * tick. A host that finds it (QueryInterface with its identifier) may leave
 * out the ticks before that point and tick once with the cycle total then
 * reached, which the plug-in must answer exactly as it would the ticks left
 * out; a plug-in without it is ticked after every instruction. Before any
 * other call into the plug-in the host first gives it the tick it owes.
 * The header compiles as C and as C++. */
#ifndef NV_SIM_PLUGINS_SCHEDULE_H
#define NV_SIM_PLUGINS_SCHEDULE_H

#include "sim/plugins/peripheral.h"

#ifdef __cplusplus
extern "C" {
#endif

static const PeripheralGuid PERIPHERAL_IID_SCHEDULE = {
    0x5C7A3E10u, 0x4B2Du, 0x4E61u, {0x9A, 0x1F, 0x3D, 0x62, 0x08, 0xB4, 0x7C, 0x55}};

typedef struct IPeripheralSchedule IPeripheralSchedule;

typedef struct IPeripheralScheduleVtbl {
    int32_t (*QueryInterface)(IPeripheralSchedule* self, const PeripheralGuid* iid, void** out);
    uint32_t (*AddRef)(IPeripheralSchedule* self);
    uint32_t (*Release)(IPeripheralSchedule* self);
    /* Given the cycle total of its last tick: how many cycles later the next
     * tick must come at the latest, the first instruction that ends at or
     * past that point; 0 asks for a tick after every instruction. */
    uint32_t (*CyclesToNextTick)(IPeripheralSchedule* self, uint32_t totalCycles);
} IPeripheralScheduleVtbl;

struct IPeripheralSchedule {
    const IPeripheralScheduleVtbl* vtbl;
};

#ifdef __cplusplus
}
#endif

#endif
