// The control block of the host tests' plug-in: what the test asks the plug-in to do and what
// the plug-in saw. The plug-in library exports it beside CreateInstance.
#pragma once

#include <cstdint>

#include "sim/plugins/peripheral.h"

namespace testplugin {

inline constexpr int kMaxTicks = 64;
inline constexpr const char* kControlSymbol = "TestPluginControl";

struct Control {
  // Set before the host loads the plug-in.
  uint16_t statusWord = PERIPHERAL_STATUS_TICKED;
  // Asked for during the next Tick, then cleared.
  int32_t tickResult = 0;
  uint32_t requestBits = 0;
  bool writeMemory = false;
  uint32_t memoryAddress = 0;
  uint8_t memoryValue = 0;
  bool readMemory = false;
  int32_t memoryRead = -1;
  bool resetProcessor = false;
  int32_t requestAnswer = 0;
  // What the plug-in saw.
  IPeripheralHost* host = nullptr;
  int32_t hostQuery = -1;
  uint32_t refs = 0;  // the plug-in object's reference count
  uint32_t ticks[kMaxTicks] = {};
  int tickCount = 0;
  uint8_t lastAccessKind = 0;
  uint16_t lastAccessPort = 0;
};

// Ports of the plug-in's table; reads answer the row's value, writes store it.
inline constexpr uint16_t kPorts[] = {0x0C, 0x10, 0x14, 0x40};
inline constexpr uint8_t kInitialValue = 0xA5;

using ControlFn = Control* (*)();

}  // namespace testplugin
