// The three storage spaces of the simulated OrvoN: 16 MB of memory and 64 KB of I/O ports,
// both sparse in 256-byte pages made on first touch, and 256 internal registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvon {

inline constexpr uint32_t kMemoryTop = 0xFFFFFF;
inline constexpr uint32_t kIoTop = 0xFFFF;
inline constexpr uint32_t kInternalTop = 0xFF;
inline constexpr uint32_t kPageSize = 256;
inline constexpr uint32_t kMemoryPages = (kMemoryTop + 1) / kPageSize;
inline constexpr uint32_t kIoPages = (kIoTop + 1) / kPageSize;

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

class Memory {
 public:
  Memory() = default;
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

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

  // Page access without range messages; nullptr when the page cannot be allocated.
  uint8_t* MemoryPage(uint32_t pageNumber) {
    uint8_t* page = pages_[pageNumber];
    return page != nullptr ? page : AllocateMemoryPage(pageNumber);
  }
  uint8_t* IoPage(uint32_t pageNumber);
  // Fast byte access for the decoder and executors: address already within 24 bits.
  bool Peek(uint32_t address, uint8_t& out) {
    uint8_t* page = MemoryPage(address >> 8);
    if (page == nullptr) return false;
    out = page[address & 0xFF];
    return true;
  }
  size_t MemoryPageCount() const { return memoryPageCount_; }

  // Pages that hold decoded instructions: a write to one of them moves the code generation on,
  // which retires every cached decode.
  void MarkCodePage(uint32_t pageNumber) { codePages_[pageNumber & (kMemoryPages - 1)] = 1; }
  uint32_t CodeGeneration() const { return codeGeneration_; }
  uint8_t& Internal(uint32_t number) { return internal_[number & kInternalTop]; }

 private:
  uint8_t* AllocateMemoryPage(uint32_t pageNumber);
  bool ReadMulti(uint32_t address, uint32_t* out, int count);
  bool WriteMulti(uint32_t address, uint32_t value, int count);

  std::array<uint8_t*, kMemoryPages> pages_{};
  std::array<uint8_t*, kIoPages> ioPages_{};
  std::array<uint8_t, kInternalTop + 1> internal_{};
  std::array<uint8_t, kMemoryPages> codePages_{};
  uint32_t codeGeneration_ = 0;
  void NoteWrite(uint32_t address) {
    if (codePages_[(address & kMemoryTop) >> 8]) ++codeGeneration_;
  }
  size_t memoryPageCount_ = 0;
};

}  // namespace orvon
