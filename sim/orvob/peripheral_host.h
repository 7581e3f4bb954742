// The simulator's side of the peripheral plug-in interface: the host object that plug-ins call
// back, the table of loaded plug-ins, their loading at start, the tick after every instruction
// and the routing of internal I/O ports to the plug-in that registered them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dynlib.h"
#include "sim/plugins/peripheral.h"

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
  // The slot whose port table holds the port (the first in loading order), or -1.
  int FindPeripheralPort(uint16_t port) const;
  // An internal port through its plug-in: false when no plug-in holds the port or it refuses.
  bool ReadPort(uint16_t port, uint8_t& value);
  bool WritePort(uint16_t port, uint8_t value);

  int SlotCount() const { return slotCount_; }
  const PeripheralSlot& Slot(int index) const { return slots_[index]; }
  // The host's interface as plug-ins see it; null after the last reference went.
  IPeripheralHost* Interface();
  uint32_t ReferenceCount() const;

 private:
  struct HostObject;
  friend struct HostObject;
  static void ReportTickError(const PeripheralSlot& slot);
  IPeripheral* LoadPeripheralLibrary(PeripheralSlot& slot, const std::string& path);
  int InitPeripheral(IPeripheral* factory, PeripheralSlot& slot);

  PeripheralBus& bus_;
  HostObject* object_ = nullptr;
  PeripheralSlot slots_[kMaxPeripheralSlots];
  int slotCount_ = 0;
  int current_ = 0;
};

}  // namespace orvob
