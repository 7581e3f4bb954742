// The three storage spaces of the simulated OrvoN: 16 MB of memory and 64 KB of I/O ports,
// both sparse in 256-byte pages made on first touch, and 256 internal registers (the shared
// store), with the OrvoN accesses of one to three bytes and their range stops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/common/store.h"

namespace orvon {

inline constexpr unsigned kMemoryBits = 24;
using Store = sim::Store<kMemoryBits>;

inline constexpr uint32_t kMemoryTop = Store::kMemoryTop;
inline constexpr uint32_t kIoTop = sim::kStoreIoTop;
inline constexpr uint32_t kInternalTop = sim::kStoreInternalTop;
inline constexpr uint32_t kPageSize = sim::kStorePageSize;
inline constexpr uint32_t kMemoryPages = Store::kMemoryPages;
inline constexpr uint32_t kIoPages = Store::kIoPages;

// Internal register numbers with a meaning of their own.
inline constexpr uint32_t kInternalInterruptRequest = 0x17;
inline constexpr uint32_t kInternalCbr = 0x38;
inline constexpr uint32_t kInternalBbr = 0x39;
inline constexpr uint32_t kInternalCbar = 0x3A;

// An out-of-range memory or port access ends the simulated program: the message is printed
// and the fatal handler runs. The program's handler exits with code 0; tests install one that throws.
using FatalHandler = void (*)(const char* message);
void SetFatalHandler(FatalHandler handler);
[[noreturn]] void Fatal(const char* message);

class Memory : public Store {
 public:
  bool ReadByte(uint32_t address, uint8_t& out);
  bool ReadWord(uint32_t address, uint32_t* out);
  bool ReadLong(uint32_t address, uint32_t* out);
  bool WriteByte(uint32_t address, uint8_t value);
  bool WriteWord(uint32_t address, uint32_t value);
  bool WriteLong(uint32_t address, uint32_t value);
  bool ReadIoByte(uint32_t port, uint8_t& out);
  bool WriteIoByte(uint32_t port, uint8_t value);
  bool ReadInternalByte(uint32_t number, uint8_t& out);
  bool WriteInternalByte(uint32_t number, uint8_t value);

 private:
  bool ReadMulti(uint32_t address, uint32_t* out, int count);
  bool WriteMulti(uint32_t address, uint32_t value, int count);
};

}  // namespace orvon
