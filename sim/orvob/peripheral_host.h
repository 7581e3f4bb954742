// The simulator's side of the peripheral plug-in interface: the host object that plug-ins call
// back, the table of loaded plug-ins, their loading at start, the tick after every instruction
// and the routing of internal I/O ports to the plug-in that registered them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dynlib.h"
#include "sim/plugins/peek.h"
#include "sim/plugins/peripheral.h"
#include "sim/plugins/schedule.h"

namespace orvob {

// What the host reaches in the simulated processor on behalf of its plug-ins.
class PeripheralBus {
 public:
  virtual ~PeripheralBus() = default;
  // One byte of physical memory.
  virtual void WriteMemory(uint32_t address, uint8_t value) = 0;
  virtual uint8_t ReadMemory(uint32_t address) = 0;
  // ORs the bits into the pending internal interrupt requests.
  virtual void RequestInterrupt(uint32_t bits) = 0;
  virtual void ResetProcessor() = 0;
  // The processor's cycle total: what a plug-in owed a tick is ticked with.
  virtual uint32_t CycleTotal() { return 0; }
};

inline constexpr int kMaxPeripheralSlots = 20;
inline constexpr size_t kPeripheralNameSize = 50;
// The one plug-in the simulator loads, from its own folder only.
inline constexpr const char* kTimerLibraryName = "OrvoBTTimers.so";

struct PeripheralSlot {
  char name[kPeripheralNameSize] = {};
  uint8_t status = 0;              // set by the plug-in, read by nothing
  uint16_t portCount = 0;
  PeripheralPort* ports = nullptr;  // owned by the plug-in
  uint16_t statusWord = 0;         // the plug-in is ticked while it is 1
  IPeripheral* peripheral = nullptr;
  IPeripheralSchedule* schedule = nullptr;  // when the plug-in answers it
  IPeripheralPeek* peek = nullptr;          // when the plug-in answers it
  platform::LibraryHandle module = nullptr;
};

class PeripheralHost {
 public:
  explicit PeripheralHost(PeripheralBus& bus) : bus_(bus) {}
  // Releases the plug-ins' references and the host object (the program never destroys its host).
  ~PeripheralHost();
  PeripheralHost(const PeripheralHost&) = delete;
  PeripheralHost& operator=(const PeripheralHost&) = delete;

  // Loads the timer library from the folder (with its trailing '/'): 0, or -1 after the failure's
  // message; the simulator then runs without plug-ins.
  int LoadPeripherals(const std::string& folder);
  // Ticks every plug-in whose status word is 1, in loading order; a non-zero answer is reported.
  void TickPeripherals(uint32_t totalCycles, uint32_t reserved) {
    for (int i = 0; i < slotCount_; ++i) {
      current_ = i;
      PeripheralSlot& slot = slots_[i];
      if (slot.statusWord == PERIPHERAL_STATUS_TICKED &&
          slot.peripheral->vtbl->Tick(slot.peripheral, totalCycles, reserved) != 0) {
        ReportTickError(slot);
      }
    }
  }
  // After an executed instruction: ticks the plug-ins when one of them needs its tick now (a
  // plug-in that does not say when is ticked every time), else notes the tick owed. What the
  // plug-ins see is the same as ticking them after every instruction.
  void AfterInstruction(uint32_t totalCycles) {
    if (totalCycles - lastTick_ >= wait_) {
      TickNow(totalCycles);
    } else {
      owed_ = true;
    }
  }
  // For a run loop that checks the schedule itself: the cycle total of the last tick, and the
  // cycles after it when the next is due.
  uint32_t TickFrom() const { return lastTick_; }
  uint32_t TickWait() const { return wait_; }
  // Gives the plug-ins the tick owed for the last instruction, if any: before anything else
  // reaches them, and when a run ends.
  void Settle(uint32_t totalCycles) {
    if (owed_) TickNow(totalCycles);
  }
  // The slot whose port table holds the port (the first in loading order), or -1.
  int FindPeripheralPort(uint16_t port) const;
  // An internal port through its plug-in: false when no plug-in holds the port or it refuses.
  bool ReadPort(uint16_t port, uint8_t& value);
  bool WritePort(uint16_t port, uint8_t value);
  // A debugger's read of the port: what the program's read would give, without its effects (a
  // plug-in that cannot peek shows its table's row); false as for ReadPort.
  bool PeekPort(uint16_t port, uint8_t& value);

  int SlotCount() const { return slotCount_; }
  const PeripheralSlot& Slot(int index) const { return slots_[index]; }
  // The host's interface as plug-ins see it; null after the last reference went.
  IPeripheralHost* Interface();
  uint32_t ReferenceCount() const;

 private:
  struct HostObject;
  friend struct HostObject;
  static void ReportTickError(const PeripheralSlot& slot);
  void TickNow(uint32_t totalCycles) {
    TickPeripherals(totalCycles, 0);
    owed_ = false;
    Reschedule(totalCycles);
  }
  // The cycles after `totalCycles` within which the next tick must come.
  void Reschedule(uint32_t totalCycles);
  IPeripheral* LoadPeripheralLibrary(PeripheralSlot& slot, const std::string& path);
  int InitPeripheral(IPeripheral* factory, PeripheralSlot& slot);

  PeripheralBus& bus_;
  HostObject* object_ = nullptr;
  PeripheralSlot slots_[kMaxPeripheralSlots];
  int slotCount_ = 0;
  int current_ = 0;
  uint32_t lastTick_ = 0;  // the cycle total of the last tick (or schedule)
  uint32_t wait_ = 0;      // cycles after it when the next tick is due; 0: every instruction
  bool owed_ = false;      // instructions ran since the last tick
};

}  // namespace orvob
