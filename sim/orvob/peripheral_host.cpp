/*
 * Connects plug-ins loaded from shared libraries to the simulated processor through COM-style
 * function tables. Loading builds the host object, opens the library, asks its factory for the
 * peripheral and passes the host interface to Init, where the plug-in can register its ports and
 * status word. Port accesses find their slot through the registered tables and give the plug-in
 * any tick it is owed before the call. Callbacks travel the other way, through the owner pointer
 * to the current slot or the processor bus.
 */
#include "sim/orvob/peripheral_host.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace orvob {

// The host's binary object: the interface first, so the interface pointer is the object pointer.
struct PeripheralHost::HostObject {
  IPeripheralHost iface;
  std::atomic<uint32_t> refs{0};
  PeripheralHost* owner = nullptr;

  // InitPeripheral hands out &object_->iface and the callbacks come back with that pointer; a
  // member placed before iface would make this cast point at the wrong address.
  static HostObject* Of(IPeripheralHost* self) { return reinterpret_cast<HostObject*>(self); }
  // Callbacks carry no slot number, so what a plug-in sets goes to the slot named by current_;
  // LoadPeripherals sets that before Init and TickPeripherals before each tick.
  static PeripheralSlot& Current(IPeripheralHost* self) {
    PeripheralHost* host = Of(self)->owner;
    return host->slots_[host->current_];
  }

  static int32_t QueryInterface(IPeripheralHost* self, const PeripheralGuid* iid, void** out) {
    if (PeripheralGuidEqual(iid, &PERIPHERAL_IID_UNKNOWN) || PeripheralGuidEqual(iid, &PERIPHERAL_IID_PERIPHERAL_HOST)) {
      AddRef(self);
      *out = self;
      return 0;
    }
    *out = nullptr;
    return PERIPHERAL_E_NOINTERFACE;
  }
  static uint32_t AddRef(IPeripheralHost* self) { return Of(self)->refs.fetch_add(1) + 1; }
  // The count starts at 0, so the first AddRef makes it 1 and the matching Release deletes the
  // object. Clearing owner->object_ first makes Interface() answer null and turns the delete in
  // the host's destructor into a no-op.
  static uint32_t Release(IPeripheralHost* self) {
    HostObject* object = Of(self);
    const uint32_t left = object->refs.fetch_sub(1) - 1;
    if (left == 0) {
      std::printf("Embedded COM destructor\n");
      object->owner->object_ = nullptr;
      delete object;
    }
    return left;
  }
  // Keeps the pointer, not a copy: the table must outlive its use, because FindPeripheralPort and
  // PeekPort read its rows later. A second call replaces the first table.
  static int32_t RegisterPorts(IPeripheralHost* self, PeripheralPort* table, uint16_t count) {
    PeripheralSlot& slot = Current(self);
    slot.ports = table;
    slot.portCount = count;
    return 0;
  }
  static int32_t SetStatusWord(IPeripheralHost* self, uint16_t value) {
    Current(self).statusWord = value;
    return 0;
  }
  static int32_t SetStatus(IPeripheralHost* self, uint8_t value) {
    Current(self).status = value;
    return 0;
  }
  static int32_t WriteMemory(IPeripheralHost* self, uint32_t address, uint8_t value) {
    Of(self)->owner->bus_.WriteMemory(address, value);
    return 0;
  }
  static int32_t ReadMemory(IPeripheralHost* self, uint32_t address) { return Of(self)->owner->bus_.ReadMemory(address); }
  static int32_t RequestInterrupt(IPeripheralHost* self, uint32_t bits) {
    Of(self)->owner->bus_.RequestInterrupt(bits);
    return static_cast<int32_t>(bits);
  }
  static int32_t ResetProcessor(IPeripheralHost* self) {
    Of(self)->owner->bus_.ResetProcessor();
    return 0;
  }

  static constexpr IPeripheralHostVtbl kTable = {
      QueryInterface, AddRef, Release, RegisterPorts, SetStatusWord, SetStatus, WriteMemory, ReadMemory,
      RequestInterrupt, ResetProcessor,
  };
};

// Each successful QueryInterface in InitPeripheral left one reference, so each non-null pointer is
// released once. The host object goes last because a plug-in may still call it from its own
// Release.
PeripheralHost::~PeripheralHost() {
  for (int i = 0; i < slotCount_; ++i) {
    if (slots_[i].peek != nullptr) slots_[i].peek->vtbl->Release(slots_[i].peek);
    if (slots_[i].schedule != nullptr) slots_[i].schedule->vtbl->Release(slots_[i].schedule);
    if (slots_[i].peripheral != nullptr) slots_[i].peripheral->vtbl->Release(slots_[i].peripheral);
  }
  // The plug-ins keep their host reference for their whole life, so the count never returns to 0.
  delete object_;
}

IPeripheralHost* PeripheralHost::Interface() { return object_ != nullptr ? &object_->iface : nullptr; }

uint32_t PeripheralHost::ReferenceCount() const { return object_ != nullptr ? object_->refs.load() : 0; }

void PeripheralHost::ReportTickError(const PeripheralSlot& slot) { std::printf("\n ERROR : in Peripheral %s\n", slot.name); }

// The host object, slotCount_ and current_ have to be in place before InitPeripheral, since Init
// may call back at once. When the library cannot be loaded the slot stays with no ports and status
// word 0, so no port matches it and it gets no tick.
int PeripheralHost::LoadPeripherals(const std::string& folder) {
  object_ = new (std::nothrow) HostObject;
  if (object_ == nullptr) {
    std::printf("error in creating the embedded COM object\n");
    return -1;
  }
  object_->iface.vtbl = &HostObject::kTable;
  object_->owner = this;
  PeripheralSlot& slot = slots_[0];
  std::snprintf(slot.name, sizeof slot.name, "%s", kTimerLibraryName);
  slotCount_ = 1;
  current_ = 0;
  // Never the current folder or a search path: an unknown folder loads nothing.
  IPeripheral* factory = LoadPeripheralLibrary(slot, folder.empty() ? std::string() : folder + slot.name);
  if (factory == nullptr) {
    std::printf("Error in creating the instance\n");
    return -1;
  }
  return InitPeripheral(factory, slot);
}

IPeripheral* PeripheralHost::LoadPeripheralLibrary(PeripheralSlot& slot, const std::string& path) {
  slot.module = path.empty() ? nullptr : platform::libraryOpen(path);
  if (slot.module == nullptr) {
    std::printf("\nComponent does not exist.\n");
    std::printf("Check whether the file %s exists in the path.\n", slot.name);
    return nullptr;
  }
  auto create = reinterpret_cast<PeripheralCreateInstanceFn>(
      platform::librarySymbol(slot.module, PERIPHERAL_CREATE_INSTANCE_NAME));
  if (create == nullptr) {
    std::printf("Error in getting the address of the CreateInstance function");
    return nullptr;
  }
  return create();
}

// The schedule and peek interfaces are optional: without the first, Reschedule asks for a tick
// after every instruction; without the second, PeekPort reads the port table.
int PeripheralHost::InitPeripheral(IPeripheral* factory, PeripheralSlot& slot) {
  slot.peripheral = nullptr;
  void* answer = nullptr;
  if (factory->vtbl->QueryInterface(factory, &PERIPHERAL_IID_PERIPHERAL, &answer) < 0) return -1;
  slot.peripheral = static_cast<IPeripheral*>(answer);
  // A failed Init leaves the status word unset, so the plug-in is never ticked.
  slot.peripheral->vtbl->Init(slot.peripheral, &object_->iface);
  void* schedule = nullptr;
  if (slot.peripheral->vtbl->QueryInterface(slot.peripheral, &PERIPHERAL_IID_SCHEDULE, &schedule) >= 0)
    slot.schedule = static_cast<IPeripheralSchedule*>(schedule);
  void* peek = nullptr;
  if (slot.peripheral->vtbl->QueryInterface(slot.peripheral, &PERIPHERAL_IID_PEEK, &peek) >= 0)
    slot.peek = static_cast<IPeripheralPeek*>(peek);
  factory->vtbl->Release(factory);
  // wait_ starts at 0, a tick at every instruction, until this replaces it with the wait that
  // suits the status word Init left.
  Reschedule(bus_.CycleTotal());
  return 0;
}

// The shortest wait wins. If a plug-in answers 120 at total 1000, AfterInstruction only notes the
// tick as owed up to 1119 and ticks from 1120 on. One ticked plug-in without a schedule sets the
// wait to 0, and no other can shorten that.
void PeripheralHost::Reschedule(uint32_t totalCycles) {
  // With nothing ticked the wait is long; it is only checked against the cycles run, so a long
  // wait costs one comparison an instruction.
  constexpr uint32_t kNothingDue = 1u << 30;
  lastTick_ = totalCycles;
  wait_ = kNothingDue;
  for (int i = 0; i < slotCount_; ++i) {
    const PeripheralSlot& slot = slots_[i];
    if (slot.statusWord != PERIPHERAL_STATUS_TICKED) continue;
    if (slot.schedule == nullptr) {
      wait_ = 0;
      return;
    }
    const uint32_t wait = slot.schedule->vtbl->CyclesToNextTick(slot.schedule, totalCycles);
    if (wait < wait_) wait_ = wait;
  }
}

int PeripheralHost::FindPeripheralPort(uint16_t port) const {
  for (int i = 0; i < slotCount_; ++i) {
    if (PeripheralFindRow(slots_[i].ports, slots_[i].portCount, port) >= 0) return i;
  }
  return -1;
}

bool PeripheralHost::ReadPort(uint16_t port, uint8_t& value) {
  const int index = FindPeripheralPort(port);
  if (index < 0 || slots_[index].peripheral == nullptr) return false;
  // The plug-in first catches up; what the access changes may move its next tick.
  const uint32_t total = bus_.CycleTotal();
  Settle(total);
  IPeripheral* p = slots_[index].peripheral;
  const bool answered = p->vtbl->Access(p, PERIPHERAL_ACCESS_READ, port, &value) >= 0;
  Reschedule(total);
  return answered;
}

bool PeripheralHost::PeekPort(uint16_t port, uint8_t& value) {
  const int index = FindPeripheralPort(port);
  if (index < 0 || slots_[index].peripheral == nullptr) return false;
  // The value shown is the one the program would read now, so the tick owed comes first.
  Settle(bus_.CycleTotal());
  const PeripheralSlot& slot = slots_[index];
  if (slot.peek != nullptr) return slot.peek->vtbl->Peek(slot.peek, port, &value) >= 0;
  // Relies on FindPeripheralPort having found the port in this table, so the row number is not
  // negative.
  value = slot.ports[PeripheralFindRow(slot.ports, slot.portCount, port)].value;
  return true;
}

bool PeripheralHost::WritePort(uint16_t port, uint8_t value) {
  const int index = FindPeripheralPort(port);
  if (index < 0 || slots_[index].peripheral == nullptr) return false;
  // The plug-in first catches up; what the access changes may move its next tick.
  const uint32_t total = bus_.CycleTotal();
  Settle(total);
  IPeripheral* p = slots_[index].peripheral;
  const bool answered = p->vtbl->Access(p, PERIPHERAL_ACCESS_WRITE, port, &value) >= 0;
  Reschedule(total);
  return answered;
}

}  // namespace orvob
