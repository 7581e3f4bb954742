// A plug-in for the host tests, built in three forms: a working one that does what its control
// block asks, one without CreateInstance, and one whose CreateInstance gives no object.
#include <atomic>

#include "test_plugin.h"

namespace {

// One block per loaded library, outside the object, so the test can still read the last reference
// count after the object has been deleted.
testplugin::Control g_control;

// iface must stay the first member, because Of turns an interface pointer back into the object
// with a bare cast.
struct TestObject {
  IPeripheral iface;
  std::atomic<uint32_t> refs{0};
  PeripheralPort table[sizeof testplugin::kPorts / sizeof testplugin::kPorts[0]];
};

// Row count of the port table, 4 with the present kPorts; Init and Access both pass it to the host
// interface, so it must match the array in TestObject.
constexpr int kRows = sizeof testplugin::kPorts / sizeof testplugin::kPorts[0];

TestObject* Of(IPeripheral* self) { return reinterpret_cast<TestObject*>(self); }

uint32_t AddRef(IPeripheral* self) {
  g_control.refs = Of(self)->refs.fetch_add(1) + 1;
  return g_control.refs;
}

// The new count is kept in a local because the object may be gone by the return: with one
// reference held, fetch_sub yields 1, left is 0 and the object is deleted.
uint32_t Release(IPeripheral* self) {
  const uint32_t left = Of(self)->refs.fetch_sub(1) - 1;
  g_control.refs = left;
  if (left == 0) delete Of(self);
  return left;
}

// A successful query adds a reference that the caller then owns; an unknown interface id leaves
// the count alone and hands back null.
int32_t QueryInterface(IPeripheral* self, const PeripheralGuid* iid, void** out) {
  if (PeripheralGuidEqual(iid, &PERIPHERAL_IID_UNKNOWN) || PeripheralGuidEqual(iid, &PERIPHERAL_IID_PERIPHERAL)) {
    AddRef(self);
    *out = self;
    return 0;
  }
  *out = nullptr;
  return PERIPHERAL_E_NOINTERFACE;
}

// The query result is recorded before it is tested, so the test sees a refusal too. The host
// pointer is stored before the registrations because Tick works through it later.
int32_t Init(IPeripheral* self, IPeripheralHost* host) {
  void* answer = nullptr;
  g_control.hostQuery = host->vtbl->QueryInterface(host, &PERIPHERAL_IID_PERIPHERAL_HOST, &answer);
  if (g_control.hostQuery != 0) return -1;
  g_control.host = static_cast<IPeripheralHost*>(answer);
  IPeripheralHost* h = g_control.host;
  if (h->vtbl->RegisterPorts(h, Of(self)->table, kRows) != 0) return -1;
  if (h->vtbl->SetStatusWord(h, g_control.statusWord) != 0) return -1;
  return h->vtbl->SetStatus(h, 1) != 0 ? -1 : 0;
}

// Requests run in a fixed order, each cleared once done: the write precedes the read, so asking
// for both at one address reads back the new value. tickCount keeps rising past kMaxTicks while
// the array stops filling.
int32_t Tick(IPeripheral*, uint32_t totalCycles, uint32_t) {
  testplugin::Control& c = g_control;
  if (c.tickCount < testplugin::kMaxTicks) c.ticks[c.tickCount] = totalCycles;
  ++c.tickCount;
  IPeripheralHost* h = c.host;
  if (c.requestBits != 0) {
    c.requestAnswer = h->vtbl->RequestInterrupt(h, c.requestBits);
    c.requestBits = 0;
  }
  if (c.writeMemory) {
    h->vtbl->WriteMemory(h, c.memoryAddress, c.memoryValue);
    c.writeMemory = false;
  }
  if (c.readMemory) {
    c.memoryRead = h->vtbl->ReadMemory(h, c.memoryAddress);
    c.readMemory = false;
  }
  if (c.resetProcessor) {
    h->vtbl->ResetProcessor(h);
    c.resetProcessor = false;
  }
  const int32_t result = c.tickResult;
  c.tickResult = 0;
  return result;
}

// An unknown port is refused before anything is recorded, so the last access fields keep
// describing the last port that matched a row.
int32_t Access(IPeripheral* self, uint8_t kind, uint16_t port, uint8_t* byte) {
  const int row = PeripheralFindRow(Of(self)->table, kRows, port);
  if (row < 0) return -1;
  g_control.lastAccessKind = kind;
  g_control.lastAccessPort = port;
  if (kind == PERIPHERAL_ACCESS_READ) *byte = Of(self)->table[row].value;
  if (kind == PERIPHERAL_ACCESS_WRITE) Of(self)->table[row].value = *byte;
  return 0;
}

constexpr IPeripheralVtbl kTable = {QueryInterface, AddRef, Release, Init, Tick, Access};

}  // namespace

extern "C" __attribute__((visibility("default"))) testplugin::Control* TestPluginControl() { return &g_control; }

#if TEST_PLUGIN_FORM == 0
extern "C" __attribute__((visibility("default"))) IPeripheral* CreateInstance() {
  auto* object = new TestObject;
  object->iface.vtbl = &kTable;
  for (int i = 0; i < kRows; ++i) object->table[i] = PeripheralPort{testplugin::kPorts[i], testplugin::kInitialValue, 0};
  // The count starts at 0, so this call gives the caller the first reference, and one Release
  // deletes the object.
  AddRef(&object->iface);
  return &object->iface;
}
#elif TEST_PLUGIN_FORM == 2
extern "C" __attribute__((visibility("default"))) IPeripheral* CreateInstance() { return nullptr; }
#else
// No CreateInstance at all; the object table is kept so the library still builds warning-free.
extern "C" __attribute__((visibility("default"))) const IPeripheralVtbl* PluginTable() { return &kTable; }
#endif
